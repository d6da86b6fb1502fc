// The application's settings and commands as the console sees them: the
// video settings record read from and stored into the variables, and the
// commands restart, testerror, listresolutions, exec and writeuserconfig.
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxPlatformAppCvars.h"
#include "framework/zoxArray.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Writes each call down as one string, method name and argument together, so a test can compare
// calls, arguments and order with a single vector. A command that should not reach the application
// shows up as an extra entry.
class CommandApp : public ThrowingFakeApp {
public:
	void Restart() override { calls.push_back("Restart"); }
	void SetVSync(int interval) override { calls.push_back("SetVSync " + std::to_string(interval)); }
	// No file is opened; the result stands for a script that was found and read.
	bool ReadConfigFile(const char* name) override {
		calls.push_back(std::string("ReadConfigFile ") + name);
		return true;
	}
	void WriteConfigFile(const char* name) override { calls.push_back(std::string("WriteConfigFile ") + name); }
	// Two fixed modes make the listing predictable: {800, 600, 60, 0.0f} is expected as "800x600
	// (60)", so the fourth value does not appear in the text.
	void GetAvailableDisplayModes(zoxArray<videoDisplayInfo_s>& modes) override {
		modes.Add({800, 600, 60, 0.0f});
		modes.Add({1920, 1080, 144, 0.0f});
	}

	std::vector<std::string> calls;
};

class PlatformAppCvars : public ::testing::Test {
protected:
	void SetUp() override {
		// Kept for TearDown, since the global would otherwise go on pointing at a member of a
		// destroyed fixture.
		m_previous = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		// The window's settings as the program's imports hand them to the platform.
		m_imports.imports.video.readSettings = &zoxPlatformAppCvars::ReadVideoSettings;
		m_imports.imports.video.storeSettings = &zoxPlatformAppCvars::StoreVideoSettings;
		m_imports.Install();
	}
	void TearDown() override {
		// The variables are global and would carry their values into later tests. They are reset
		// while cApp still points at the live fake, because a change of v_vsync reaches the
		// application through its callback.
		for (zoxCvar* variable : {&v_width, &v_height, &v_windowed, &v_borderless, &v_refresh, &v_vsync,
				 &v_displaymonitor, &v_displayrestart}) {
			variable->Force(variable->GetDefault());
		}
		zoxPlatform::cApp = m_previous;
	}

	CommandApp app;

private:
	zoxPlatformApp* m_previous = nullptr;
	ScopedPlatformImports m_imports;
};

TEST_F(PlatformAppCvars, TheSettingsRecordReadsTheVariables) {
	v_width.Set("640");
	v_height.Set("480");
	v_windowed.Set("1");
	v_refresh.Set("75");
	v_vsync.Force("-1");
	v_displaymonitor.Set("2");
	// v_borderless and v_displayrestart are not set above, so the false and -1 expected for them
	// are their defaults.
	const zoxPlatformApp::videoSettings_s settings = zoxPlatformApp::ReadVideoSettings();
	EXPECT_EQ(settings.width, 640);
	EXPECT_EQ(settings.height, 480);
	EXPECT_TRUE(settings.windowed);
	EXPECT_FALSE(settings.borderless);
	EXPECT_EQ(settings.refresh, 75);
	EXPECT_EQ(settings.vsync, -1);
	EXPECT_EQ(settings.displayMonitor, 2);
	EXPECT_EQ(settings.displayRestart, -1);
	EXPECT_TRUE(settings.openGL) << "without a graphics device in the program OpenGL is the family";
}

TEST_F(PlatformAppCvars, StoringTheRecordChangesOnlyWhatDiffers) {
	// Starting from the record as it stands means that just the edited fields differ from the
	// variables. The unchanged vsync is stored along with them and must not set off its callback.
	zoxPlatformApp::videoSettings_s settings = zoxPlatformApp::ReadVideoSettings();
	settings.width = 1280;
	settings.borderless = true;
	zoxPlatformApp::StoreVideoSettings(settings);
	EXPECT_EQ(v_width.GetInt(), 1280);
	EXPECT_TRUE(v_borderless.GetBool());
	EXPECT_TRUE(app.calls.empty()) << "v_vsync did not change, so its callback did not run";

	// Width and borderless now match their variables, so one call is expected. This also relies on
	// v_vsync not being 0 at its default.
	settings.vsync = 0;
	zoxPlatformApp::StoreVideoSettings(settings);
	EXPECT_EQ(app.calls, std::vector<std::string>{"SetVSync 0"}) << "a change of v_vsync applies at once";
}

TEST_F(PlatformAppCvars, CommandsReachTheApplication) {
	struct case_s {
		const char* command;
		std::vector<std::string> calls;
		const char* printed;
	};
	// exec without a name prints its usage and reads nothing, while writeuserconfig without a name
	// falls back to zoxengine.cfg.
	const case_s cases[] = {
		{"restart", {"Restart"}, ""},
		{"exec", {}, "exec <file.cfg>\n"},
		{"exec video.cfg", {"ReadConfigFile video.cfg"}, ""},
		{"writeuserconfig", {"WriteConfigFile zoxengine.cfg"}, ""},
		{"listresolutions", {}, "\nAvailable Resolutions:\n800x600 (60)\n1920x1080 (144)\n"},
	};
	for (const case_s& c : cases) {
		// The fixture's app lives through the whole loop, so both records are emptied or a row
		// would see the calls of the one before.
		app.calls.clear();
		app.printed.clear();
		zox::cCommands->Execute(c.command);
		EXPECT_EQ(app.calls, c.calls) << c.command;
		EXPECT_EQ(app.printed, c.printed) << c.command;
	}
}

TEST_F(PlatformAppCvars, TestErrorEndsTheProgramWithItsText) {
	struct case_s {
		const char* command;
		const char* message;
	};
	// Without an argument the command supplies a text of its own; the quotes make two words arrive
	// as one argument.
	const case_s cases[] = {{"testerror", "Test error"}, {"testerror \"it broke\"", "it broke"}};
	for (const case_s& c : cases) {
		// The fake application turns the fatal error into a thrown fakeFatal_t, so the test
		// process goes on and can read the text. ADD_FAILURE does not leave the loop, and the
		// second row still runs if the first one returns normally.
		try {
			zox::cCommands->Execute(c.command);
			ADD_FAILURE() << c.command << " did not end the program";
		} catch (const fakeFatal_t& error) {
			EXPECT_STREQ(error.what(), c.message) << c.command;
		}
	}
}

}

// Configuration scripts read from the user folder and run through the
// command executor, as the program runs them at start-up.
namespace {

namespace fs = std::filesystem;

// Arguments of the scriptline commands in the order they ran. It is global because the command's
// callback is a plain function with no object to write to, so a test clears it before each run.
std::vector<std::string> s_ran;

void RecordScriptLine() {
	s_ran.emplace_back(zox::cCommands->GetArgv(1));
}

zoxCommandItem s_scriptLine("scriptline", &RecordScriptLine);

class ConfigurationScripts : public ::testing::Test {
protected:
	void SetUp() override {
		// mkdtemp replaces the X characters in place, which needs a writable array and not a
		// pointer to a literal.
		char pattern[] = "/tmp/zoxScriptsXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		root = pattern;
		app.folder = root.string() + "/";
		m_previous = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		// Scripts run as the program runs them: through the command executor.
		m_imports.imports.configuration = {&zoxPlatformAppCvars::ExecuteScript, &zoxPlatformAppCvars::OpenDataFile,
			&zoxPlatformAppCvars::ReleaseDataFile, &zoxPlatformAppCvars::WriteConfiguration};
		m_imports.Install();
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previous;
		// The overload taking an error code does not throw for file system errors, so a failed
		// clean-up cannot fail the test.
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	void Write(const std::string& name, const std::string& text) {
		// Binary mode keeps line ends and a NUL byte as given. Opening the file also empties it,
		// so a later case can reuse the name.
		std::ofstream(root / name, std::ios::binary) << text;
	}
	size_t Count(const std::string& text) const {
		size_t count = 0;
		// The search goes on one character after the last match, so overlapping matches count too:
		// "aa" is found twice in "aaa".
		for (size_t at = app.printed.find(text); at != std::string::npos; at = app.printed.find(text, at + 1)) {
			++count;
		}
		return count;
	}

	fs::path root;
	UserFolderApp app;

private:
	zoxPlatformApp* m_previous = nullptr;
	ScopedPlatformImports m_imports;
};

}

TEST_F(ConfigurationScripts, ABadLineCostsThatLineOnly) {
	struct case_s {
		const char* what;
		std::string script;
		const char* warning;
	};
	// 11 characters for "scriptline " and 1100 more make 1111, past the limit of 1024.
	const std::string overlong = "scriptline " + std::string(1100, 'x');
	const std::vector<case_s> cases = {
		{"an unclosed quote", "scriptline 1\nscriptline \"2\nscriptline 3\nscriptline 4\n",
			"Command contains incomplete quote\n"},
		{"a line past the length limit", "scriptline 1\n" + overlong + "\nscriptline 3\nscriptline 4",
			"Command string is too long (1024 limit)\n"},
		{"a NUL byte", std::string("scriptline 1\nscriptline 2") + '\0' + "junk\nscriptline 3\nscriptline 4\n",
			"zoxengine.cfg: line 2 holds a NUL byte and was skipped\n"},
	};
	for (const case_s& c : cases) {
		Write("zoxengine.cfg", c.script);
		s_ran.clear();
		app.printed.clear();
		EXPECT_TRUE(app.ReadConfigFile("zoxengine.cfg")) << c.what;
		EXPECT_EQ(s_ran, (std::vector<std::string>{"1", "3", "4"})) << c.what;
		// Comparing the whole output shows that the warning came once and nothing else was
		// printed.
		EXPECT_EQ(app.printed, c.warning) << c.what;
	}
}

TEST_F(ConfigurationScripts, ScriptsThatExecThemselvesStopAtTheNestingBound) {
	struct case_s {
		const char* what;
		std::vector<std::pair<std::string, std::string>> scripts;
		size_t ran;
	};
	const int bound = zoxPlatformApp::MAX_CONFIG_NESTING;
	// Each script that runs adds one entry before it execs the next, so the entries equal the
	// depth reached. The two scripts share one count: were the bound 4, a, b, a, b would run and
	// the fifth exec would be refused.
	const case_s cases[] = {
		{"a script that execs itself", {{"a.cfg", "scriptline a\nexec a.cfg\n"}}, size_t(bound)},
		{"two scripts that exec each other",
			{{"a.cfg", "scriptline a\nexec b.cfg\n"}, {"b.cfg", "scriptline b\nexec a.cfg\n"}}, size_t(bound)},
	};
	for (const case_s& c : cases) {
		for (const auto& [name, text] : c.scripts) {
			Write(name, text);
		}
		s_ran.clear();
		app.printed.clear();
		EXPECT_TRUE(app.ReadConfigFile("a.cfg")) << c.what;
		EXPECT_EQ(s_ran.size(), c.ran) << c.what;
		EXPECT_EQ(Count("scripts nested " + std::to_string(bound) + " deep; not run (does a script exec itself?)\n"),
			1u)
			<< c.what << ": " << app.printed;
	}

	// Scripts nested as deep as the bound allows all run.
	for (int i = 1; i < bound; ++i) {
		// Script n1 execs n2 and so on. The loop stops one short of the bound because the last
		// script, written below it, must not exec another.
		Write("n" + std::to_string(i) + ".cfg", "scriptline " + std::to_string(i) + "\nexec n" + std::to_string(i + 1) +
			".cfg\n");
	}
	Write("n" + std::to_string(bound) + ".cfg", "scriptline last\n");
	s_ran.clear();
	app.printed.clear();
	EXPECT_TRUE(app.ReadConfigFile("n1.cfg"));
	// Fatal on purpose, since back() needs a vector that is not empty.
	ASSERT_EQ(s_ran.size(), size_t(bound));
	EXPECT_EQ(s_ran.back(), "last");
	EXPECT_EQ(app.printed, "");
}

