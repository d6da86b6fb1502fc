#include "framework/zoxAssert.h"

#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kButtonExit = 0;
constexpr int32_t kButtonContinue = 1;
}

void zoxAssertion::Assert(const char* condition, const char* file, int32_t line) {
	const zoxStr text(zoxStr::Format("Assertion failed.\n\nCondition: %s\nFile: %s\nLine: %d\n",
		condition ? condition : "", file ? file : "", line));

	const zoxPlatformApp::msgBoxButton_s buttons[] = {
		{zoxPlatformApp::MSGBOX_BUTTON_RETURNKEY_DEFAULT | zoxPlatformApp::MSGBOX_BUTTON_ESCAPEKEY_DEFAULT,
			kButtonExit, "Exit"},
		{0, kButtonContinue, "Continue"},
	};
	const zoxPlatformApp::msgBoxData_s box = {
		zoxPlatformApp::MSGBOX_ERROR, "Zox Assertion Failure", text.c_str(), 2, buttons};

	const int answer = zoxPlatform::cApp ? zoxPlatform::cApp->ShowMessageBox(box) : -2;
	if (answer == kButtonContinue) {
		return;
	}

	// The orderly shutdown would exit with status 0 and save state that may be
	// corrupt; a failed invariant ends the process as a failure instead.
	std::fputs(text.c_str(), stderr);
	std::fflush(stderr);
	std::abort();
}
