/*
 * Checks the console variables behind the input service and the hooks through which the platform
 * side reads and writes them. The cases compare a table of names, flags and defaults, then change
 * variables by console command and read the result back through the imports that InputImports
 * installs. Others put a scripted controller list behind listjoysticks, feed button events to
 * ProfileButton and load a mapping file from a temporary directory. The variables, the command
 * system and the platform's pointers are shared by the whole process, so the cases that change
 * them set them back.
 */
#include "core/zoxInputCvars.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The input service's side of the platform's imports, as the program fills it.
class InputImports {
public:
	InputImports() {
		// The entries are matched by position, so their order has to follow the members of
		// input_s: settings, gamepad name, storing that name, opening a file, releasing it.
		m_scope.imports.input = {&zoxInputCvars::ReadSettings, &zoxInputCvars::GamepadName,
			&zoxInputCvars::StoreGamepadName, &zoxInputCvars::OpenFile, &zoxInputCvars::ReleaseFile};
		m_scope.Install();
	}

private:
	ScopedPlatformImports m_scope;
};

TEST(InputCvars, VariablesAsConfigurationsNameThem) {
	struct case_s {
		const char* name;
		uint32_t flags;
		const char* defaultValue;
		const char* description;
	};
	const case_s cases[] = {
		{"in_joystick_xaxis", CVF_INT | CVF_CONFIG, "2", "Specifies the joystick 'x' axis"},
		{"in_joystick_xinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick 'x' axis"},
		{"in_joystick_yaxis", CVF_INT | CVF_CONFIG, "1", "Specifies the joystick 'y' axis"},
		{"in_joystick_yinvert", CVF_INT | CVF_CONFIG, "1", "Inverts joystick 'y' axis"},
		{"in_joystick_strafeaxis", CVF_INT | CVF_CONFIG, "0", "Specifies the joystick axis for left/right"},
		{"in_joystick_strafeinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick left/right"},
		{"in_joystick_lookaxis", CVF_INT | CVF_CONFIG, "3", "Specifies the joystick axis for up/down"},
		{"in_joystick_lookinvert", CVF_INT | CVF_CONFIG, "0", "Inverts joystick up/down"},
		{"in_joystick_laxisdeadzone", CVF_FLOAT | CVF_CONFIG, "0.24", "Sets dead zone threshold for left axis"},
		{"in_joystick_raxisdeadzone", CVF_FLOAT | CVF_CONFIG, "0.265", "Sets dead zone threshold for right axis"},
		{"in_profilejoybuttons", CVF_BOOL, "0", "Display joystick button ID in console when pressed"},
		{"in_nojoy", CVF_BOOL | CVF_CONFIG, "0", "Disables joystick activation"},
		{"in_gamepad", CVF_STRING | CVF_CONFIG, "",
			"SDL GameController device name (use \"-\" to prevent assignment for local player 1)"},
	};
	for (const case_s& c : cases) {
		// Looked up by its text name rather than through the C++ variable, so a misspelt name
		// fails here. A null result ends the test before the lines below dereference it.
		const zoxCvar* variable = zox::cCvars->Get(c.name);
		ASSERT_NE(variable, nullptr) << c.name;
		// Compared as a whole, so an extra flag fails just as a missing one does.
		EXPECT_EQ(variable->GetFlags(), c.flags) << c.name;
		EXPECT_STREQ(variable->GetDefault(), c.defaultValue) << c.name;
		EXPECT_STREQ(variable->GetDescription(), c.description) << c.name;
	}
	// The upper bound of 1 matters again in the settings test, where a dead zone of 1.5 has to
	// come back as 1.0.
	EXPECT_TRUE(in_joystick_laxisdeadzone.Clamps());
	EXPECT_FLOAT_EQ(in_joystick_laxisdeadzone.GetMin(), 0.0f);
	EXPECT_FLOAT_EQ(in_joystick_raxisdeadzone.GetMax(), 1.0f);
}

class InputCvarsSettings : public testing::Test {
protected:
	// Runs after a failed case too, so values set by one case's commands do not reach the next
	// test.
	void TearDown() override { Reset(); }
	InputImports m_imports;
	static void Reset() {
		// in_profilejoybuttons is not in this list; the test that sets it puts it back itself.
		for (zoxCvar* variable : {&in_joystick_xaxis, &in_joystick_xinvert, &in_joystick_yaxis, &in_joystick_yinvert,
				 &in_joystick_strafeaxis, &in_joystick_strafeinvert, &in_joystick_lookaxis, &in_joystick_lookinvert,
				 &in_joystick_laxisdeadzone, &in_joystick_raxisdeadzone, &in_nojoy, &in_gamepad}) {
			variable->Force(variable->GetDefault());
		}
	}
};

TEST_F(InputCvarsSettings, InputServiceReadsTheVariables) {
	struct case_s {
		const char* commands;
		zoxPlatformInput::settings_s expected;
	};
	// Each expected value starts as a default settings_s and names just the fields its commands
	// change, so the comparisons below also catch a command that disturbs another field.
	zoxPlatformInput::settings_s swapped;
	swapped.xAxis = 0;
	swapped.strafeAxis = 2;
	swapped.xInvert = 1;
	swapped.yInvert = 0;
	zoxPlatformInput::settings_s zones;
	zones.leftDeadZone = 0.5f;
	// The command asks for 1.5, and the variable's clamp lowers it to its maximum of 1.
	zones.rightDeadZone = 1.0f;
	zones.noJoystick = true;
	zoxPlatformInput::settings_s look;
	look.lookAxis = 7;
	look.lookInvert = 1;
	look.yAxis = 3;
	const case_s cases[] = {
		{"", zoxPlatformInput::settings_s()},
		{"in_joystick_xaxis 0; in_joystick_strafeaxis 2; in_joystick_xinvert 1; in_joystick_yinvert 0", swapped},
		{"in_joystick_laxisdeadzone 0.5; in_joystick_raxisdeadzone 1.5; in_nojoy 1", zones},
		{"in_joystick_lookaxis 7; in_joystick_lookinvert 1; in_joystick_yaxis 3", look},
	};
	for (const case_s& c : cases) {
		// Commands add up on the shared variables: without this, the swapped axes of one case
		// would still be in force in the dead zone case after it.
		Reset();
		zox::cCommands->Execute(c.commands);
		// Through the platform's hook, as the input service asks.
		const zoxPlatformInput::settings_s got = zoxPlatformInput::ReadSettings();
		const zoxPlatformInput::settings_s& e = c.expected;
		EXPECT_EQ(got.xAxis, e.xAxis) << c.commands;
		EXPECT_EQ(got.xInvert, e.xInvert) << c.commands;
		EXPECT_EQ(got.yAxis, e.yAxis) << c.commands;
		EXPECT_EQ(got.yInvert, e.yInvert) << c.commands;
		EXPECT_EQ(got.strafeAxis, e.strafeAxis) << c.commands;
		EXPECT_EQ(got.strafeInvert, e.strafeInvert) << c.commands;
		EXPECT_EQ(got.lookAxis, e.lookAxis) << c.commands;
		EXPECT_EQ(got.lookInvert, e.lookInvert) << c.commands;
		EXPECT_FLOAT_EQ(got.leftDeadZone, e.leftDeadZone) << c.commands;
		EXPECT_FLOAT_EQ(got.rightDeadZone, e.rightDeadZone) << c.commands;
		EXPECT_EQ(got.noJoystick, e.noJoystick) << c.commands;
	}
}

TEST_F(InputCvarsSettings, GamepadNameIsReadAndWrittenThroughTheHooks) {
	const zoxPlatformImports::input_s& hooks = zoxPlatform::Imports().input;
	EXPECT_STREQ(hooks.gamepad(), "");
	zox::cCommands->Execute("in_gamepad -");
	EXPECT_STREQ(hooks.gamepad(), "-");
	// Stored through one hook, then read from the variable and through the other hook, which shows
	// that both work on in_gamepad and keep no copy of their own.
	hooks.storeGamepad("Xbox Series Controller");
	EXPECT_EQ(in_gamepad.GetString(), "Xbox Series Controller");
	EXPECT_STREQ(hooks.gamepad(), "Xbox Series Controller");
}

// A controller list scripted for listjoysticks.
class ScriptedJoysticks : public zoxPlatformInput {
public:
	struct device_s {
		const char* name;
		bool valid;
	};
	std::vector<device_s> devices;

	int32_t GetNumberOfJoysticks() override { return static_cast<int32_t>(devices.size()); }
	// The device number is the index into the list and is not range checked, so a caller has to
	// stay below GetNumberOfJoysticks. The name may be null, as in the unnamed case.
	const char* GetJoystickName(int32_t device) override { return devices[static_cast<size_t>(device)].name; }
	bool IsValidGamepad(int32_t device) override { return devices[static_cast<size_t>(device)].valid; }
};

TEST(InputCvarsListJoysticks, EveryDeviceInTheColourOfItsValidity) {
	struct line_s {
		zoxColor colour;
		std::string text;
	};
	struct case_s {
		const char* what;
		std::vector<ScriptedJoysticks::device_s> devices;
		std::vector<line_s> lines;
	};
	// Validity is padded to one width, so the names line up: "(valid)" has two characters fewer
	// than "(invalid)" and gets two more spaces before it. A null name prints as nothing, but its
	// line still appears.
	const case_s cases[] = {
		{"none", {}, {{zoxColor::yellow, "No Joysticks\n"}}},
		{"two",
			{{"Pad One", true}, {"Wheel", false}},
			{{zoxColor::green, "0   (valid)    Pad One\n"}, {zoxColor::red, "1 (invalid)    Wheel\n"}}},
		{"unnamed", {{nullptr, false}}, {{zoxColor::red, "0 (invalid)    \n"}}},
	};
	zoxPlatformInput* previous = zoxPlatform::cInput;
	for (const case_s& c : cases) {
		ScriptedJoysticks input;
		input.devices = c.devices;
		// listjoysticks asks whatever service this pointer names, so the scripted one is in place
		// just for the command. The old pointer returns before the checks, because a failing
		// ASSERT_EQ leaves the function and would otherwise leave the global pointing at a
		// destroyed local.
		zoxPlatform::cInput = &input;
		ConsolePrintRecorder printed;
		zox::cCommands->Execute("listjoysticks");
		zoxPlatform::cInput = previous;
		// Has to be an ASSERT: the loop indexes the printed lines by the expected count.
		ASSERT_EQ(printed.lines().size(), c.lines.size()) << c.what;
		for (size_t i = 0; i < c.lines.size(); ++i) {
			EXPECT_EQ(printed.lines()[i].text, c.lines[i].text) << c.what;
			EXPECT_TRUE(printed.lines()[i].colour == c.lines[i].colour) << c.what << ": " << c.lines[i].text;
		}
	}
}

// With in_profilejoybuttons on, each controller button pressed is printed
// with the key name that binds it; releases, keys and a setting left off
// print nothing.
TEST(InputCvarsProfileButtons, APressedControllerButtonIsPrintedWithItsBindingName) {
	const struct {
		const char* what;
		const char* setting;
		int32_t type;
		int32_t button;
		int32_t slot;
		const char* printed;
	} cases[] = {
		{"a press", "1", inputEvent_s::CONTROLLER_DOWN, 3, 0, "Joystick button 3 (joy_3), controller 0\n"},
		{"the second controller", "1", inputEvent_s::CONTROLLER_DOWN, 12, 1,
			"Joystick button 12 (joy_12), controller 1\n"},
		{"a release", "1", inputEvent_s::CONTROLLER_UP, 3, 0, ""},
		{"a key", "1", inputEvent_s::KEY_DOWN, 'a', -1, ""},
		{"the setting off", "0", inputEvent_s::CONTROLLER_DOWN, 3, 0, ""},
	};
	for (const auto& c : cases) {
		in_profilejoybuttons.Set(c.setting);
		inputEvent_s event;
		event.type = c.type;
		event.data1 = c.button;
		event.slot = c.slot;
		ConsolePrintRecorder printed;
		zoxInputCvars::ProfileButton(event);
		// Joining the lines lets one comparison serve both kinds of case: the exact text for a
		// press, and no text at all for the events to be ignored.
		std::string text;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			text += line.text;
		}
		EXPECT_EQ(text, c.printed) << c.what;
	}
	in_profilejoybuttons.Force("0");
}

// The mapping file comes through the virtual file system into "static"; a
// loose file stands in for an archive entry (developer mode).
TEST(InputCvarsMappingFile, ReadThroughTheFileSystem) {
	namespace fs = std::filesystem;
	// The process id keeps two runs at the same time out of each other's directory.
	const fs::path base = fs::temp_directory_path() / ("zoxInputCvarsTest_" + std::to_string(::getpid()));
	fs::create_directories(base);
	const std::string text = "03000000aabb0000ccdd000000000000,Pad,a:b0,platform:Linux,\n";
	// The unnamed stream is destroyed at the end of this statement, which flushes and closes the
	// file before it is read. Binary mode stops newline translation, so the size on disk equals
	// text.size().
	std::ofstream(base / "gameControllerDB.txt", std::ios::binary) << text;

	// A named string, because argv keeps a pointer into it; a temporary would be gone before Init
	// runs.
	const std::string baseText = base.string();
	const char* argv[] = {"morvaneth", "-basepath", baseText.c_str()};
	ScopedFakePlatformApp app;
	app.app.m_iArgc = 3;
	app.app.m_ppArgv = argv;
	developer.Force("1");
	// The command line and developer are set before this call, so the base path and developer mode
	// are already in force when the file system starts.
	zox::cPakFiles->Init();

	InputImports imports;
	const zoxPlatformImports::input_s& hooks = zoxPlatform::Imports().input;
	uint8_t* buffer = nullptr;
	const int64_t size = hooks.openFile("gameControllerDB.txt", &buffer);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(size, static_cast<int64_t>(text.size()));
	// Built from pointer and size, so the comparison does not count on a terminating zero in the
	// buffer.
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size)), text);
	hooks.releaseFile(buffer);

	// Starts at some address other than null, so the null check below proves that the failed call
	// cleared the pointer and did not just leave it alone.
	buffer = reinterpret_cast<uint8_t*>(&app);
	EXPECT_EQ(hooks.openFile("missing/gameControllerDB.txt", &buffer), -1);
	EXPECT_EQ(buffer, nullptr) << "a missing file hands back no buffer";

	// The file system is shut down before the directory it was pointed at is deleted.
	zox::cPakFiles->Shutdown();
	developer.Force("0");
	fs::remove_all(base);
}

}
