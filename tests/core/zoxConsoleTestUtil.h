#pragma once
// Fakes around the in-game console: the platform services it reads (input
// modifiers, the millisecond clock, the standard-output console, clipboard
// and user folder) installed for a scope, and a console of its own on the heap.
#include "support/NullEngine.h"
#include "core/zoxConsole.h"
#include "core/zoxEngine.h"
#include "platform/zoxPlatformConsole.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

class ConsoleFakeInput : public zoxPlatformInput {
public:
	bool shift = false;
	bool ctrl = false;
	bool caps = false;
	bool nativeText = true;

	bool IsShiftDown(int32_t) override { return shift; }
	bool IsCtrlDown(int32_t) override { return ctrl; }
	bool CapslockOn() override { return caps; }
	bool NativeTextInput() override { return nativeText; }
};

class ConsoleFakeTimer : public zoxPlatformTimer {
public:
	uint64_t now = 0;
	uint64_t GetMilliseconds() override { return now; }
};

// An engine whose tick count and frame rate the test sets; nothing else runs.
class ConsoleFakeEngine : public NullEngine {
public:
	bool InGameThread() override { return true; }
};

// Keeps what the console echoes to standard output (called under the print lock).
class ConsoleFakeStdout : public zoxPlatformConsole {
public:
	bool valid = true;
	// Standard output itself, as on the desktop, unless a test says otherwise.
	bool native = true;
	std::string written;
	int writes = 0;

	void Init() override {}
	bool IsValid() override { return valid; }
	bool Check() override { return true; }
	bool IsNative() override { return native; }
	void Write(const char* text, size_t length) override {
		written.append(text, length);
		++writes;
	}
	zoxStr GetInput() override { return zoxStr(); }
};

class ConsoleFakeApp : public FakePlatformApp {
public:
	std::string clipboard;
	std::string userFolder = "./";

	zoxStr GetClipboardText() override { return zoxStr(clipboard.c_str()); }
	zoxStr GetUserAppDirectory(const char*, const char*) override { return zoxStr(userFolder.c_str()); }
};

// Installs the fakes for its lifetime and gives a fresh console and an empty
// user folder of its own.
class ConsoleEnvironment {
public:
	ConsoleEnvironment()
		: m_previousApp(zoxPlatform::cApp), m_previousInput(zoxPlatform::cInput), m_previousTimer(zoxPlatform::cTimer),
		  m_previousStdout(zoxPlatform::cConsole), m_previousEngine(zox::cEngine), console(std::make_unique<zoxConsole>()) {
		zoxPlatform::cApp = &app;
		zoxPlatform::cInput = &input;
		zoxPlatform::cTimer = &timer;
		zoxPlatform::cConsole = &stdoutConsole;
		zox::cEngine = &engine;
		folder = std::filesystem::temp_directory_path() /
			("zoxConsoleTest_" + std::to_string(::getpid()) + "_" + std::to_string(s_counter++));
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder);
		app.userFolder = folder.string() + "/";
		// The print family hands its texts to zox::cConsole, as in the program.
		m_imports.imports.console.print = &zoxConsole::PrintFromPlatform;
		m_imports.Install();
	}
	~ConsoleEnvironment() {
		zoxPlatform::cApp = m_previousApp;
		zoxPlatform::cInput = m_previousInput;
		zoxPlatform::cTimer = m_previousTimer;
		zoxPlatform::cConsole = m_previousStdout;
		zox::cEngine = m_previousEngine;
		std::error_code ignored;
		std::filesystem::remove_all(folder, ignored);
	}

	ConsoleFakeApp app;
	ConsoleFakeInput input;
	ConsoleFakeTimer timer;
	ConsoleFakeStdout stdoutConsole;
	ConsoleFakeEngine engine;
	std::filesystem::path folder;

private:
	zoxPlatformApp* m_previousApp;
	zoxPlatformInput* m_previousInput;
	zoxPlatformTimer* m_previousTimer;
	zoxPlatformConsole* m_previousStdout;
	zoxEngine* m_previousEngine;
	ScopedPlatformImports m_imports;
	static inline int s_counter = 0;

public:
	std::unique_ptr<zoxConsole> console;
};
