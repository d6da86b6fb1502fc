#pragma once
// A platform application for tests: message boxes answer from a script and
// everything printed is recorded instead of reaching a real window or stdout.
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// The message box answer that lets a load go on past a reported problem.
inline constexpr int CONTINUE_ANSWER = 1;

class FakePlatformApp : public zoxPlatformApp {
public:
	struct shownBox_s {
		uint32_t flags;
		std::string title;
		std::string message;
		std::vector<msgBoxButton_s> buttons;
		std::vector<std::string> buttonTexts;
	};

	int nextAnswer = -2;
	std::vector<shownBox_s> boxes;
	std::string printed;

	void LowLevelPrint(const char* text) override { printed += text; }
	int ShowMessageBox(const msgBoxData_s& box) override;
};

// A user folder of the test's own: the saves, the profile and the settings
// the code under test writes go there.
class UserFolderApp : public FakePlatformApp {
public:
	std::string folder;
	zoxStr GetUserAppDirectory(const char*, const char*) override { return zoxStr(folder.c_str()); }
};

// The text of a fatal report, thrown by ThrowingFakeApp.
struct fakeFatal_t : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// A fake whose fatal error throws instead of ending the program, so a test
// can catch it and read the message.
class ThrowingFakeApp : public FakePlatformApp {
public:
	[[noreturn]] void Error(const char* fmt, ...) override {
		char text[8192];
		va_list args;
		va_start(args, fmt);
		std::vsnprintf(text, sizeof(text), fmt, args);
		va_end(args);
		throw fakeFatal_t(text);
	}
};

// Installs a fake as zoxPlatform::cApp for the scope's lifetime.
class ScopedFakePlatformApp {
public:
	ScopedFakePlatformApp() : m_previous(zoxPlatform::cApp) { zoxPlatform::cApp = &app; }
	~ScopedFakePlatformApp() { zoxPlatform::cApp = m_previous; }
	FakePlatformApp app;

private:
	zoxPlatformApp* m_previous;
};
