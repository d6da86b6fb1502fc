// The engine's screenshots and problem reports: the window's pixels written
// as PNG or JPEG into the base folder. The commands only ask; the pixels are
// read inside the drawing of the next frame drawn after the ask, on the thread
// that runs its commands.
#include "engine/zoxEngineLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxGameLoop.h"
#include "core/zoxScreenshot.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "renderer/zoxImage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Pictures and reports replace an older file of the same name only once
// they are whole; null, said with the file and the reason, when the folder
// cannot take the file.
zoxFileHandle* OpenUserFile(const zoxStr& path, const char* writer) {
	if (!zoxPlatform::cFile) {
		return nullptr;
	}
	zoxFileHandle* file = zoxPlatform::cFile->OpenReplace(path.c_str());
	if (!file) {
		const int error = errno;
		zoxPlatform::Warn("%s: Unable to write %s (%s)\n", writer, path.c_str(), std::strerror(error));
	}
	return file;
}

// The window as it is now, opaque.
void WriteScreen(std::FILE* file, bool jpeg) {
	zoxImage image;
	image.LoadFromScreenBuffer();
	image.FillAlpha(255);
	if (jpeg) {
		image.WriteJPG(file);
	} else {
		image.WritePNG(file);
	}
}

}

void zoxEngineLocal::ScreenShot() {
	// Asked from the game thread while the main thread still runs the frame
	// recorded before: that frame shows the ticks before the ask.
	m_iScreenShotFrame.store(m_iFramesDrawn.load());
}

void zoxEngineLocal::CaptureRequestedScreenShot(int32_t frame) {
	int32_t asked = m_iScreenShotFrame.load();
	if (asked >= 0 && frame >= asked && m_iScreenShotFrame.compare_exchange_strong(asked, -1)) {
		WriteScreenShot();
	}
}

void zoxEngineLocal::WriteScreenShot() {
	// Read once: the name's extension and the file's format must agree.
	const bool jpeg = cl_saveScreenshotsAsJPEG.GetBool();
	zoxStr path;
	if (!zoxScreenshot::NextScreenshotPath(jpeg ? ".jpg" : ".png", path)) {
		if (zoxPlatform::cFile) {
			zoxPlatform::Warn("zoxEngineLocal::WriteScreenShot: shot000 to shot999 are all taken in %s; no "
							  "screenshot was written\n",
				zoxStr::FormatPath("").c_str());
		}
		return;
	}
	std::unique_ptr<zoxFileHandle> file(OpenUserFile(path, "zoxEngineLocal::WriteScreenShot"));
	if (!file) {
		return;
	}
	WriteScreen(file->Stream(), jpeg);
	if (file->Finish()) {
		zoxPlatform::Print("Saved Screenshot %s\n", path.c_str());
	}
}

void zoxEngineLocal::DoBugReport(const zoxStr& title) {
	// The title names files in the base folder: it must not lead anywhere else.
	if (!zoxScreenshot::IsPlainReportTitle(title.c_str())) {
		zoxPlatform::Warn("zoxEngineLocal::DoBugReport: \"%s\" is not a plain file name\n", title.c_str());
		return;
	}
	const zoxStr textPath = zoxScreenshot::ReportPath(title.c_str(), ".txt");
	std::unique_ptr<zoxFileHandle> text(OpenUserFile(textPath, "zoxEngineLocal::DoBugReport"));
	if (!text) {
		return;
	}
	if (zox::cGame) {
		zox::cGame->PrintInfo(text->Stream());
	}
	if (text->Finish()) {
		zoxPlatform::Print("Wrote %s\n", textPath.c_str());
	}

	// The back buffer holds a finished scene only inside a frame's drawing
	// (and nothing at all before the first frame): the picture waits for the
	// next one. A second report before then takes the place of the first.
	{
		std::lock_guard<std::mutex> guard(m_reportLock);
		m_reportPicturePath = zoxScreenshot::ReportPath(title.c_str(), ".jpg");
	}
	m_bReportRequested.store(true);
}

void zoxEngineLocal::CaptureRequestedReportPicture() {
	if (!m_bReportRequested.exchange(false)) {
		return;
	}
	zoxStr picturePath;
	{
		std::lock_guard<std::mutex> guard(m_reportLock);
		picturePath = m_reportPicturePath;
	}
	if (std::unique_ptr<zoxFileHandle> picture{OpenUserFile(picturePath, "zoxEngineLocal::CaptureRequestedReportPicture")}) {
		WriteScreen(picture->Stream(), true);
		picture->Finish();
	}
}
