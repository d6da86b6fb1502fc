#include "core/zoxScreenshot.h"

#include "core/zoxCommand.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <atomic>
#include <cstring>
#include <mutex>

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

// The text a printed line must hold; the flag keeps every other print from
// taking the lock.
constexpr size_t SHOT_TEXT_SIZE = 256;
std::atomic<bool> s_shotArmed{false};
std::mutex s_shotTextLock;
char s_shotText[SHOT_TEXT_SIZE];

}

bool zoxScreenshot::ArmShotOnPrint(const char* text) {
	if (!text || text[0] == '\0') {
		return false;
	}
	std::lock_guard<std::mutex> guard(s_shotTextLock);
	std::strncpy(s_shotText, text, SHOT_TEXT_SIZE - 1);
	s_shotText[SHOT_TEXT_SIZE - 1] = '\0';
	s_shotArmed.store(true);
	return true;
}

bool zoxScreenshot::TakeShotOnPrint(const char* printed) {
	if (!s_shotArmed.load(std::memory_order_relaxed) || !printed) {
		return false;
	}
	std::lock_guard<std::mutex> guard(s_shotTextLock);
	if (!s_shotArmed.load() || !std::strstr(printed, s_shotText)) {
		return false;
	}
	s_shotArmed.store(false);
	return true;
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

void ScreenshotOnPrintCommand() {
	if (!zoxEngineCvars::DeveloperMode()) {
		zoxPlatform::cApp->Warning("screenshotonprint needs developer mode\n");
		return;
	}
	const int32_t count = zox::cCommands->GetArgc();
	if (count < 2) {
		zoxPlatform::Print("screenshotonprint <text a printed line will hold>\n");
		return;
	}
	// The words are one text, so a key binding needs no quotes inside quotes.
	zoxStr text(zox::cCommands->GetArgv(1));
	for (int32_t word = 2; word < count; ++word) {
		text += " ";
		text += zox::cCommands->GetArgv(word);
	}
	// Said before arming: this line holds the text too.
	zoxPlatform::Print("A screenshot waits for a line holding \"%s\"\n", text.c_str());
	zoxScreenshot::ArmShotOnPrint(text.c_str());
}

zoxCommandItem s_screenshot("screenshot", &ScreenshotCommand);
zoxCommandItem s_screenshotOnPrint("screenshotonprint", &ScreenshotOnPrintCommand);
zoxCommandItem s_bugit("bugit", &BugItCommand);

}
