// The engine's screenshots and problem reports: the window's pixels written
// as PNG or JPEG into the base folder. The commands only ask; the pixels are
// read inside the next frame's drawing, on the thread that runs its commands.
#include "core/zoxEngineLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxGameLoop.h"
#include "core/zoxScreenshot.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImage.h"

#include <cstdio>

namespace {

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
	m_bScreenShotRequested.store(true);
}

void zoxEngineLocal::CaptureRequestedScreenShot() {
	if (m_bScreenShotRequested.exchange(false)) {
		WriteScreenShot();
	}
}

void zoxEngineLocal::WriteScreenShot() {
	// Read once: the name's extension and the file's format must agree.
	const bool jpeg = cl_saveScreenshotsAsJPEG.GetBool();
	zoxStr path;
	if (!zoxScreenshot::NextScreenshotPath(jpeg ? ".jpg" : ".png", path)) {
		return;
	}
	std::FILE* file = std::fopen(path.c_str(), "wb");
	if (!file) {
		return;
	}
	WriteScreen(file, jpeg);
	std::fclose(file);
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf("Saved Screenshot %s\n", path.c_str());
	}
}

void zoxEngineLocal::DoBugReport(const zoxStr& title) {
	// The title names files in the base folder: it must not lead anywhere else.
	if (!zoxScreenshot::IsPlainReportTitle(title.c_str())) {
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->Warning("zoxEngineLocal::DoBugReport: \"%s\" is not a plain file name\n", title.c_str());
		}
		return;
	}
	const zoxStr textPath = zoxScreenshot::ReportPath(title.c_str(), ".txt");
	std::FILE* text = std::fopen(textPath.c_str(), "w");
	if (!text) {
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->Warning("Unable to open %s\n", textPath.c_str());
		}
		return;
	}
	if (zox::cGame) {
		zox::cGame->PrintInfo(text);
	}
	std::fclose(text);
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->Printf("Wrote %s\n", textPath.c_str());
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
	if (std::FILE* picture = std::fopen(picturePath.c_str(), "wb")) {
		WriteScreen(picture, true);
		std::fclose(picture);
	}
}
