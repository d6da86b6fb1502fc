#include "core/zoxScreenshot.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cstring>

bool zoxScreenshot::NextScreenshotPath(const char* extension, zoxStr& path) {
	// Without the file service no number can be known to be free.
	if (!zoxPlatform::cFile) {
		return false;
	}
	for (int32_t number = 0; number < 1000; ++number) {
		zoxStr candidate = zoxStr::FormatPath(zoxStr::Format("shot%03d%s", number, extension));
		if (!zoxPlatform::cFile->FileExists(candidate.c_str())) {
			path = candidate;
			return true;
		}
	}
	return false;
}

bool zoxScreenshot::IsPlainReportTitle(const char* title) {
	return title && title[0] != '\0' && !std::strchr(title, '/') && !std::strchr(title, '\\') &&
		!std::strstr(title, "..");
}

zoxStr zoxScreenshot::ReportPath(const char* title, const char* extension) {
	return zoxStr::FormatPath(zoxStr::Format("%s%s", title, extension));
}

namespace {

void ScreenshotCommand() {
	if (zox::cEngine) {
		zox::cEngine->ScreenShot();
	}
}

void BugItCommand() {
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::Print("bugit <title for the bug to report>\n");
		return;
	}
	// Copied before the engine runs anything that could reuse the argument slots.
	const zoxStr title(zox::cCommands->GetArgv(1));
	if (zox::cEngine) {
		zox::cEngine->DoBugReport(title);
	}
}

zoxCommandItem s_screenshot("screenshot", &ScreenshotCommand);
zoxCommandItem s_bugit("bugit", &BugItCommand);

}
