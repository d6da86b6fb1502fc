// The engine's screenshots and problem reports: the window's pixels written
// as PNG or JPEG into the base folder. Both run from console commands on the
// main thread while the game thread is idle, so they may read the frame
// buffer and, for reports, draw directly.
#include "core/engine/zoxEngineLocal.h"

#include "core/zoxCvar.h"
#include "core/zoxGameLoop.h"
#include "core/zoxScreenshot.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImage.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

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
	zoxPlatform::Print("Saved Screenshot %s\n", path.c_str());
}

void zoxEngineLocal::DoBugReport(const zoxStr& title) {
	// The title names files in the base folder: it must not lead anywhere else.
	if (!zoxScreenshot::IsPlainReportTitle(title.c_str())) {
		zoxPlatform::Warn("zoxEngineLocal::DoBugReport: \"%s\" is not a plain file name\n", title.c_str());
		return;
	}
	const zoxStr textPath = zoxScreenshot::ReportPath(title.c_str(), ".txt");
	std::FILE* text = std::fopen(textPath.c_str(), "w");
	if (!text) {
		zoxPlatform::Warn("Unable to open %s\n", textPath.c_str());
		return;
	}
	if (zox::cGame) {
		zox::cGame->PrintInfo(text);
	}

	// The scene drawn once more, here; it is read back before the swap, while
	// the back buffer still holds it.
	const zoxStr picturePath = zoxScreenshot::ReportPath(title.c_str(), ".jpg");
	if (zoxRHI::cState) {
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	}
	if (zox::cGame) {
		zox::cGame->Draw();
	}
	if (std::FILE* picture = std::fopen(picturePath.c_str(), "wb")) {
		WriteScreen(picture, true);
		std::fclose(picture);
	}
	if (zoxRHI::cState) {
		zoxRHI::cState->SwapBuffers();
	}
	std::fclose(text);
	zoxPlatform::Print("Wrote %s\n", textPath.c_str());
}
