#pragma once
// What the script tests share: a virtual file system of their own (from the
// parser tests' fixture) holding "scripts/main.txt", the script manager
// started over it and stopped after the test, and ways to run a core function
// and read a script global back.
#include "core/zoxParserTestUtil.h"
#include "script/zoxScriptManagerLocal.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

// An application for the paths that end the program or ask the user: Error
// ends the process (status 42, text on standard error) as the engine's does
// without a window; Shutdown ends it with status 3; boxes run a hook.
class ScriptExitApp : public FakePlatformApp {
public:
	std::function<int(const msgBoxData_s&)> onBox;
	int ShowMessageBox(const msgBoxData_s& box) override {
		FakePlatformApp::ShowMessageBox(box);
		return onBox ? onBox(box) : MSGBOX_ID_NOT_SHOWN;
	}
	void Shutdown() override { std::_Exit(3); }
};

class ScriptTest : public ParserFileSystemTest {
protected:
	void TearDown() override {
		if (g_cScriptManagerLocal.Engine()) {
			g_cScriptManagerLocal.Shutdown();
		}
		g_cScriptManagerLocal.SetCallTimeLimit(zoxScriptManagerLocal::DEFAULT_CALL_TIME_LIMIT);
		ParserFileSystemTest::TearDown();
	}

	// Mounts main as "scripts/main.txt" and starts the manager.
	void Boot(const std::string& main) {
		Mount("scripts.zpf", {{"scripts/main.txt", main}});
		g_cScriptManagerLocal.Init();
	}

	// Runs a core function by declaration; false when it is missing.
	bool Run(const char* declaration) {
		if (!g_cScriptManagerLocal.PrepareFunction(declaration)) {
			return false;
		}
		return g_cScriptManagerLocal.Execute();
	}

	// The address of a global variable of the core module, or null.
	template <typename T>
	T* Global(const char* name) {
		AngelScript::asIScriptModule* module = g_cScriptManagerLocal.CoreModule();
		const int index = module ? module->GetGlobalVarIndexByName(name) : -1;
		return index < 0 ? nullptr : static_cast<T*>(module->GetAddressOfGlobalVar(index));
	}

	// Everything printed, in order.
	std::string Printed() const {
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : m_prints.lines()) {
			text += line.text;
		}
		return text;
	}
};
