/*
 * Checks the input service that turns key, mouse and controller events into action states and
 * console commands. Device buttons are mapped onto one range of slots, bindings hang on slots, and
 * an event runs the bindings of its slot for one of eight sets. A binding whose text names a
 * declared action sets that action's state; other text is run as a command, which the tests record
 * in g_runs. Most tests share the global service, so the fixture declares the actions once and
 * clears bindings, states and records before each test. The last tests cover writing bindings out,
 * reading them back and restoring missing defaults.
 */
#include "core/zoxInputAction.h"

#include "core/zoxCommand.h"
#include "framework/zoxArray.h"
#include "platform/zoxPlatformFile.h"
#include "support/AssertRecorder.h"
#include "support/ConsolePrintRecorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The actions the game declares, in its order.
const char* const kGameActions[] = {
	"fireprimary", "firesecondary", "forward", "backward", "strafeleft", "straferight", "moveup", "movedown",
	"nitro", "rollleft", "rollright", "headlights", "primaryselect", "secondaryselect", "rearview",
};

// Every run of the recording commands: "name args...@owner".
std::vector<std::string> g_runs;

// Argument 0 is the command's own name, so a run of "menu_select 0" for set 1 is recorded as
// "menu_select 0@1".
void RecordInputAction() {
	std::string line;
	for (int32_t i = 0; i < zox::cCommands->GetArgc(); ++i) {
		line += (i ? " " : "") + std::string(zox::cCommands->GetArgv(i));
	}
	g_runs.push_back(line + "@" + std::to_string(zox::cCommands->GetOwner()));
}

// A bound command that unbinds every key while its own key's bindings run.
void UnbindEverything() {
	RecordInputAction();
	zox::cActions->ClearAllBinds();
}

// Objects at namespace scope, so the commands are registered before a test binds or executes them
// by name.
zoxCommandItem menu_select("menu_select", &RecordInputAction);
zoxCommandItem bindrec("bindrec", &RecordInputAction);
zoxCommandItem clearbinds_test("clearbinds_test", &UnbindEverything);

class InputActionTest : public testing::Test {
protected:
	void SetUp() override {
		// The service outlives each test, so the actions are added on the first SetUp and found in
		// place afterwards. The numbers follow the array: fireprimary is 0, forward 2, nitro 8,
		// rollleft 9 and rearview 14, and the tests below use these numbers directly.
		if (zox::cActions->ActionCount() == 0) {
			unsigned char number = 0;
			for (const char* name : kGameActions) {
				zox::cActions->AddAction(number++, name);
			}
		}
		zox::cActions->ClearAllBinds();
		zox::cActions->ZeroActions();
		g_runs.clear();
	}
	void TearDown() override { zox::cActions->ClearAllBinds(); }

	static void Exec(const char* text) { zox::cCommands->Execute(text); }
	// One "bind key "command"" line for each binding in slot order, which lets a test compare the
	// whole state at once.
	static std::string Bindings() {
		zoxStr text;
		zox::cActions->BindingsToString(text);
		return text.c_str();
	}
};

// ---------------------------------------------------------------------------
// Names and codes

TEST(InputActionNames, NamesFindTheirSlotsWhateverTheirCase) {
	struct case_s {
		const char* name;
		int32_t slot;
	};
	// Character keys sit at their ASCII codes, the other keyboard keys run from 256 to 306, mouse
	// buttons from 308 to 315 and controller buttons from 316 to 347. So joy_31 is 316 + 31 = 347,
	// and joy_32 falls off the end and gives -1. The whole name must match: "left" is the arrow
	// key, "left brack" the bracket, and "left bracket" is nothing, although it is the pretty form
	// of that key.
	const case_s cases[] = {
		{"a", 97}, {"A", 97}, {"ENTER", 13}, {"escape", 27}, {"space", 32}, {"0", 48}, {"9", 57},
		{"question mark", 63}, {"Left Brack", 91}, {"caret", 94}, {"quote", 39}, {"caps_lock", 256}, {"F12", 268},
		{"delete", 275}, {"kp_enter", 287}, {"kp_0", 297}, {"ralt", 304}, {"isokey2", 306}, {"mouse_left", 308},
		{"MOUSE_WHEEL_DOWN", 312}, {"mouse_misc3", 315}, {"joy_0", 316}, {"Joy_16", 332}, {"joy_31", 347},
		{"joy_32", -1}, {"mouse_misc4", -1}, {"backquote", -1}, {"", -1}, {"left", 279}, {"left bracket", -1},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxInputAction::GetKeyCode(c.name), c.slot) << "\"" << c.name << "\"";
	}
	EXPECT_EQ(zoxInputAction::GetKeyCode(nullptr), -1);
}

TEST(InputActionNames, SlotsHaveNamesAndPrettyNames) {
	struct case_s {
		int32_t slot;
		const char* name;     // null: none
		const char* pretty;
	};
	// Pretty names fall back to the plain name where there is nothing better to show, as for enter
	// and for controller buttons from joy_17 on. Slots without a name, such as 96, the gap at 307
	// and those outside the range, give null for both.
	const case_s cases[] = {
		{13, "enter", "enter"}, {97, "a", "a"}, {91, "left brack", "Left Bracket"}, {256, "caps_lock", "Caps Lock"},
		{269, "prnscreen", "Print Screen"}, {287, "kp_enter", "NumPad Enter"}, {288, "kp_1", "NumPad 1"},
		{296, "kp_9", "NumPad 9"}, {300, "lshift", "Left Shift"}, {305, "isokey1", "ISO Key 1"},
		{308, "mouse_left", "Mouse Left"}, {311, "mouse_wheel_up", "Mouse Wheel Up"}, {314, "mouse_misc2", "Mouse X2"},
		{316, "joy_0", "Gamepad A"}, {320, "joy_4", "Back"}, {330, "joy_14", "D-Pad Right"},
		{331, "joy_15", "Left Trigger"}, {332, "joy_16", "Right Trigger"}, {333, "joy_17", "joy_17"},
		{340, "joy_24", "joy_24"}, {347, "joy_31", "joy_31"},
		{0, nullptr, nullptr}, {96, nullptr, nullptr}, {255, nullptr, nullptr}, {307, nullptr, nullptr},
		{348, nullptr, nullptr}, {-1, nullptr, nullptr},
	};
	for (const case_s& c : cases) {
		const char* name = zoxInputAction::GetKeyName(c.slot);
		const char* pretty = zoxInputAction::GetPrettyKeyName(c.slot);
		if (!c.name) {
			EXPECT_EQ(name, nullptr) << "slot " << c.slot;
			EXPECT_EQ(pretty, nullptr) << "slot " << c.slot;
			continue;
		}
		ASSERT_NE(name, nullptr) << "slot " << c.slot;
		ASSERT_NE(pretty, nullptr) << "slot " << c.slot;
		EXPECT_STREQ(name, c.name) << "slot " << c.slot;
		// This lookup takes slots of every device, mouse_left at 308 included, whereas
		// GetKeyboardCode() below refuses the mouse slots.
		EXPECT_STREQ(zoxInputAction::GetKeyboardKey(c.slot), c.name) << "slot " << c.slot;
		EXPECT_STREQ(pretty, c.pretty) << "slot " << c.slot;
	}
}

TEST(InputActionNames, EveryNamedSlotReadsBackToItself) {
	int32_t named = 0;
	for (int32_t slot = 0; slot < zoxInputAction::NUM_KEYS; ++slot) {
		const char* name = zoxInputAction::GetKeyName(slot);
		if (name) {
			++named;
			// Also proves the names distinct: if two slots shared one, the name would read back to
			// a single slot and the other would fail here.
			EXPECT_EQ(zoxInputAction::GetKeyCode(name), slot) << name;
		}
	}
	// Keyboard keys, mouse buttons and controller buttons, in that order.
	EXPECT_EQ(named, 106 + 8 + 32);
}

TEST(InputActionNames, DeviceButtonsAndCodes) {
	struct case_s {
		const char* what;
		int32_t got;
		int32_t expected;
	};
	// Mouse buttons count from 1 and controller buttons from 0, so mouse 1 is 307 + 1 = 308 while
	// controller 0 is 316 itself. Keyboard codes are the slots themselves, and are refused when
	// the slot has no name or belongs to another device.
	const case_s codes[] = {
		{"keyboard a", zoxInputAction::GetKeyboardCode(97), 97},
		{"keyboard isokey2", zoxInputAction::GetKeyboardCode(306), 306},
		{"keyboard backquote", zoxInputAction::GetKeyboardCode(96), -1},
		{"keyboard 307", zoxInputAction::GetKeyboardCode(307), -1},
		{"keyboard mouse slot", zoxInputAction::GetKeyboardCode(308), -1},
		{"mouse 1", zoxInputAction::GetMouseCode(1), 308},
		{"mouse 8", zoxInputAction::GetMouseCode(8), 315},
		{"mouse 0", zoxInputAction::GetMouseCode(0), -1},
		{"mouse 9", zoxInputAction::GetMouseCode(9), -1},
		{"controller 0", zoxInputAction::GetJoystickCode(0), 316},
		{"controller 31", zoxInputAction::GetJoystickCode(31), 347},
		{"controller 32", zoxInputAction::GetJoystickCode(32), -1},
		{"controller -1", zoxInputAction::GetJoystickCode(-1), -1},
	};
	for (const case_s& c : codes) {
		EXPECT_EQ(c.got, c.expected) << c.what;
	}
	EXPECT_STREQ(zoxInputAction::GetMouseKey(1), "mouse_left");
	EXPECT_STREQ(zoxInputAction::GetMouseKey(8), "mouse_misc3");
	EXPECT_EQ(zoxInputAction::GetMouseKey(0), nullptr);
	EXPECT_EQ(zoxInputAction::GetMouseKey(9), nullptr);
	EXPECT_STREQ(zoxInputAction::GetJoystickKey(0), "joy_0");
	EXPECT_STREQ(zoxInputAction::GetJoystickKey(31), "joy_31");
	EXPECT_EQ(zoxInputAction::GetJoystickKey(32), nullptr);
}

// ---------------------------------------------------------------------------
// Actions

TEST_F(InputActionTest, ActionsAreFoundByExactName) {
	EXPECT_EQ(zox::cActions->FindAction("fireprimary"), 0);
	EXPECT_EQ(zox::cActions->FindAction("rearview"), 14);
	EXPECT_EQ(zox::cActions->FindAction("Forward"), -1) << "names are case-sensitive";
	EXPECT_EQ(zox::cActions->FindAction("jump"), -1);
	EXPECT_TRUE(zox::cActions->ActionExists("nitro"));
	EXPECT_FALSE(zox::cActions->ActionExists("NITRO"));
	EXPECT_FALSE(zox::cActions->ActionExists(nullptr));
}

TEST_F(InputActionTest, CommandRegistryRefusesActionNames) {
	ConsolePrintRecorder printed;
	// Actions and commands share one set of names as far as a binding's text goes, so a name taken
	// by an action cannot become a command. SetUp has already declared forward.
	EXPECT_FALSE(zox::cCommands->Add("forward", &RecordInputAction));
	ASSERT_FALSE(printed.lines().empty());
	EXPECT_EQ(printed.lines().back().text, "forward is already added as an action\n");
}

TEST_F(InputActionTest, StateSetOutsideTheEightIsAssertedAndReadsZero) {
	zox::cActions->BindCommand(97, "forward");
	// Must exist before the two calls below, which pass sets outside 0 to 7 on purpose: 8 is one
	// past the end and -1 one before the start. Each call has to report one failed condition and
	// then carry on.
	AssertRecorder asserts;
	zox::cActions->ExecuteCommand(97, false, 0, 8);
	EXPECT_EQ(zox::cActions->GetAction(2, -1), 0);
	EXPECT_EQ(asserts.Conditions(), (std::vector<std::string>{"device >= 0 && device < MAX_SETS",
		"device >= 0 && device < MAX_SETS"}));
	// The refused key press must not have landed in a neighbouring set either.
	for (int32_t set = 0; set < zoxInputAction::MAX_SETS; ++set) {
		EXPECT_EQ(zox::cActions->GetAction(2, set), 0) << "set " << set;
	}
	// The last declared action is 14, so 15 is the first number past the list.
	EXPECT_EQ(zox::cActions->GetAction(15, 0), 0) << "an undeclared action reads 0";
}

// ---------------------------------------------------------------------------
// Events

struct state_s {
	int32_t action;
	int32_t set;
	int32_t value;
};

TEST_F(InputActionTest, EventsDriveTheirSetsAndCommands) {
	zox::cActions->BindCommand(97, "forward");
	zox::cActions->BindCommand(308, "fireprimary");
	zox::cActions->BindCommand(311, "rollleft");
	// The leading star makes the command run on press and on release, with 0 added for down and 1
	// for up. Without it, as for bindrec below, the command runs on the press alone.
	zox::cActions->BindCommand(316, "*menu_select");
	zox::cActions->BindCommand(107, "bindrec hello");
	zox::cActions->BindCommand(332, "nitro");

	struct step_s {
		const char* what;
		int32_t key;
		bool up;
		int32_t type;
		int32_t set;
		std::vector<std::string> runs;
		std::vector<state_s> states;
	};
	// The key is numbered as its device counts, and the type says which device that is. Mouse
	// button 4 is slot 311, the wheel step bound to rollleft, and controller button 16 is slot
	// 332, bound to nitro. Numbers outside a device's range and keys without a binding must pass
	// without any effect. The set of the event is also the owner that a command sees, as in
	// "bindrec hello@4".
	const step_s steps[] = {
		{"a down for player 3", 97, false, 0, 2, {}, {{2, 2, 1}, {2, 0, 0}, {2, 1, 0}}},
		{"a up for player 3", 97, true, 1, 2, {}, {{2, 2, 0}}},
		{"left button down", 1, false, 3, 0, {}, {{0, 0, 1}, {0, 2, 0}}},
		{"left button up", 1, true, 4, 0, {}, {{0, 0, 0}}},
		{"mouse button 9", 9, false, 3, 0, {}, {{0, 0, 0}}},
		{"wheel up step", 4, false, 3, 5, {}, {{9, 5, 1}}},
		{"controller A down", 0, false, 7, 1, {"menu_select 0@1"}, {}},
		{"controller A up", 0, true, 6, 1, {"menu_select 1@1"}, {}},
		{"right trigger down", 16, false, 7, 7, {}, {{8, 7, 1}}},
		{"controller button 32", 32, false, 7, 0, {}, {}},
		{"k down", 107, false, 0, 4, {"bindrec hello@4"}, {}},
		{"k up", 107, true, 1, 4, {}, {}},
		{"key beyond the slots", 348, false, 0, 0, {}, {}},
		{"negative key", -1, false, 0, 0, {}, {}},
		{"unbound key", 98, false, 0, 0, {}, {}},
	};
	for (const step_s& step : steps) {
		// The recorded runs start afresh for each step, but action states carry over: the release
		// steps need the press before them to have set the state to 1.
		g_runs.clear();
		zox::cActions->ExecuteCommand(step.key, step.up, step.type, step.set);
		EXPECT_EQ(g_runs, step.runs) << step.what;
		for (const state_s& state : step.states) {
			EXPECT_EQ(zox::cActions->GetAction(state.action, state.set), state.value)
				<< step.what << ": action " << state.action << " of set " << state.set;
		}
	}
}

// Unlike the bind console command, which refuses a command the key already has, BindCommand()
// keeps repeats, and each of them runs.
TEST_F(InputActionTest, DuplicateBindingsBothRun) {
	zox::cActions->BindCommand(107, "bindrec twice");
	zox::cActions->BindCommand(107, "bindrec twice");
	zox::cActions->BindCommand(107, "forward");
	EXPECT_EQ(zox::cActions->BindingCount(107), 3);
	zox::cActions->ExecuteCommand(107, false, 0, 0);
	EXPECT_EQ(g_runs, (std::vector<std::string>{"bindrec twice@0", "bindrec twice@0"}));
	EXPECT_EQ(zox::cActions->GetAction(2, 0), 1);
}

TEST_F(InputActionTest, CommandThatUnbindsItsOwnKeyFinishesTheEvent) {
	// Bound first, so the key's list is emptied while two of its bindings are still waiting to
	// run. An event that walked the live list would lose them or read removed entries.
	zox::cActions->BindCommand(107, "clearbinds_test");
	zox::cActions->BindCommand(107, "bindrec after");
	zox::cActions->BindCommand(107, "forward");
	zox::cActions->ExecuteCommand(107, false, 0, 0);
	EXPECT_EQ(g_runs, (std::vector<std::string>{"clearbinds_test@0", "bindrec after@0"}))
		<< "the bindings taken when the key went down all run";
	EXPECT_EQ(zox::cActions->GetAction(2, 0), 1);
	EXPECT_EQ(zox::cActions->BindingCount(107), 0);
}

TEST_F(InputActionTest, ZeroActionsClearsEverySet) {
	zox::cActions->BindCommand(97, "forward");
	for (int32_t set = 0; set < zoxInputAction::MAX_SETS; ++set) {
		zox::cActions->ExecuteCommand(97, false, 0, set);
	}
	zox::cActions->ZeroActions();
	for (int32_t set = 0; set < zoxInputAction::MAX_SETS; ++set) {
		EXPECT_EQ(zox::cActions->GetAction(2, set), 0) << "set " << set;
	}
}

TEST(InputActionOwnService, BindingsKeepTheirActionWhenTheListGrows) {
	// A service of its own, so the filler actions do not end up in the global one.
	zoxInputAction local;
	local.AddAction(0, "first");
	local.BindCommand(97, "first");
	// No action is called "late" yet, so this text is stored as a command and is not linked when
	// action 150 takes the name further down.
	local.BindCommand(98, "late");
	// Enough declarations to move the action list's storage.
	for (int32_t number = 1; number < 200; ++number) {
		// Action numbers are a single byte, and 199 still fits.
		local.AddAction(static_cast<unsigned char>(number), number == 150 ? "late" : "filler");
	}
	local.ExecuteCommand(97, false, 0, 3);
	EXPECT_EQ(local.GetAction(0, 3), 1);
	zoxStr text;
	local.BindingsToString(text);
	EXPECT_STREQ(text.c_str(), "bind a \"first\"\nbind b \"late\"\n");
	local.ExecuteCommand(98, false, 0, 3);
	EXPECT_EQ(local.GetAction(150, 3), 0) << "a binding made before its action existed stays a command";
}

// ---------------------------------------------------------------------------
// Commands

TEST_F(InputActionTest, BindCommandReportsAndBinds) {
	struct case_s {
		const char* command;
		const char* printed;   // "" when nothing is printed
		bool warning;
	};
	// The cases build on each other: "bind A forward" takes slot 97 whatever the letter's case, so
	// "bind a forward" after it is refused as a repeat. The words after the key are joined again
	// with single spaces, which turns "one two  three" into "one two three". The usage text counts
	// as plain output, in white, and the refusals as warnings, in yellow.
	const case_s cases[] = {
		{"bind", "bind <key> <command>\n", false},
		{"bind a", "bind <key> <command>\n", false},
		{"bind nokey forward", "\"nokey\" isn't a valid key\n", true},
		{"bind A forward", "", false},
		{"bind a forward", "\"a\" is already binded to forward\n", true},
		{"bind k bindrec one two  three", "", false},
		{"bind \"left brack\" backward", "", false},
		{"bind joy_4 \"*menu_select\"", "", false},
	};
	for (const case_s& c : cases) {
		ConsolePrintRecorder printed;
		Exec(c.command);
		if (!*c.printed) {
			EXPECT_TRUE(printed.lines().empty()) << c.command << " printed " << printed.lines().front().text;
			continue;
		}
		ASSERT_EQ(printed.lines().size(), 1u) << c.command;
		EXPECT_EQ(printed.lines()[0].text, c.printed) << c.command;
		const zoxColor expected = c.warning ? zoxColor::yellow : zoxColor::white;
		EXPECT_TRUE(printed.lines()[0].colour == expected) << c.command << " printed in the wrong colour";
	}
	// The order is by slot, 91, 97, 107 and 320, not the order in which the keys were bound.
	EXPECT_EQ(Bindings(),
		"bind \"left brack\" \"backward\"\n"
		"bind a \"forward\"\n"
		"bind k \"bindrec one two three\"\n"
		"bind joy_4 \"*menu_select\"\n");
}

TEST_F(InputActionTest, UnbindIgnoresCaseButBoundTestsDoNot) {
	Exec("bind a forward; bind a bindrec x; bind b forward");
	EXPECT_FALSE(zox::cActions->IsKeyBoundToAction(97, "FORWARD"));
	EXPECT_TRUE(zox::cActions->IsKeyBoundToAction(97, "forward"));

	struct case_s {
		const char* command;
		const char* printed;
	};
	// Unbind takes exactly a key and one command, so a third word brings up the usage text, where
	// bind would join it to the command. A command the key does not have is passed over in
	// silence. The last case drops forward from a alone; the binding on b stays.
	const case_s cases[] = {
		{"unbind a", "unbind <key> <command>\n"},
		{"unbind a forward extra", "unbind <key> <command>\n"},
		{"unbind zz forward", "\"zz\" isn't a valid key\n"},
		{"unbind a nothing", ""},
		{"unbind a FORWARD", ""},
	};
	for (const case_s& c : cases) {
		ConsolePrintRecorder printed;
		Exec(c.command);
		if (!*c.printed) {
			EXPECT_TRUE(printed.lines().empty()) << c.command;
			continue;
		}
		ASSERT_EQ(printed.lines().size(), 1u) << c.command;
		EXPECT_EQ(printed.lines()[0].text, c.printed) << c.command;
	}
	EXPECT_EQ(Bindings(), "bind a \"bindrec x\"\nbind b \"forward\"\n");
}

TEST_F(InputActionTest, ListBindsPrintsEveryBindingInGreen) {
	Exec("bind mouse_right firesecondary; bind a forward; bind a \"bindrec y\"");
	ConsolePrintRecorder printed;
	Exec("listbinds");
	std::vector<std::string> texts;
	for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
		texts.push_back(line.text);
		EXPECT_TRUE(line.colour == zoxColor::green) << line.text;
	}
	// An empty line comes first, then the bindings by slot; the two on a keep the order in which
	// they were bound.
	EXPECT_EQ(texts, (std::vector<std::string>{"\n", "a : \"forward\"\n", "a : \"bindrec y\"\n",
		"mouse_right : \"firesecondary\"\n"}));
}

// ---------------------------------------------------------------------------
// Queries for the menus

TEST_F(InputActionTest, BoundKeysAreFoundByActionAndByCommand) {
	// The controller key for the menu command is bound before enter, and enter's command is in
	// capitals. The queries must still list enter first, because they go through the slots in
	// order, and must find both, because command text compares without regard to case.
	Exec("bind w forward; bind up forward; bind joy_11 forward; bind joy_0 \"*menu_select\"; bind enter "
		 "\"*MENU_SELECT\"; bind joy_10 nitro");
	struct case_s {
		const char* what;
		std::vector<std::string> got;
		std::vector<std::string> expected;
	};
	const auto actionBinds = [](int32_t action, bool pretty) {
		zoxArray<zoxStr> out;
		zox::cActions->GetActionBinds(out, action, pretty);
		std::vector<std::string> names;
		for (const zoxStr& name : out) {
			names.emplace_back(name.c_str());
		}
		return names;
	};
	const auto commandBinds = [](const char* text, bool pretty) {
		zoxArray<zoxStr> out;
		zox::cActions->GetCommandBinds(out, text, pretty);
		std::vector<std::string> names;
		for (const zoxStr& name : out) {
			names.emplace_back(name.c_str());
		}
		return names;
	};
	const case_s cases[] = {
		{"forward by name", actionBinds(2, false), {"w", "up", "joy_11"}},
		{"forward pretty", actionBinds(2, true), {"w", "up", "D-Pad Up"}},
		{"nitro", actionBinds(8, true), {"Right Bumper"}},
		{"unbound action", actionBinds(0, false), {}},
		{"menu select ignoring case", commandBinds("*menu_select", false), {"enter", "joy_0"}},
		{"menu select pretty", commandBinds("*Menu_Select", true), {"enter", "Gamepad A"}},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(c.got, c.expected) << c.what;
	}
	struct first_s {
		const char* what;
		const char* got;
		const char* expected;
	};
	// The flag asks for the first controller button, skipping keyboard keys: forward gives w
	// without it and joy_11, shown as "D-Pad Up", with it. Null means that nothing is bound.
	const first_s firsts[] = {
		{"first key of forward", zox::cActions->GetFirstBoundActionKey(2, false), "w"},
		{"first controller key of forward", zox::cActions->GetFirstBoundActionKey(2, true), "D-Pad Up"},
		{"first key of menu select", zox::cActions->GetFirstBoundCommandKey("*menu_select", false), "enter"},
		{"first controller key of menu select", zox::cActions->GetFirstBoundCommandKey("*menu_select", true),
			"Gamepad A"},
		{"unbound action", zox::cActions->GetFirstBoundActionKey(1, false), nullptr},
		{"unbound command", zox::cActions->GetFirstBoundCommandKey("*menu_back", false), nullptr},
	};
	for (const first_s& f : firsts) {
		if (!f.expected) {
			EXPECT_EQ(f.got, nullptr) << f.what;
		} else {
			ASSERT_NE(f.got, nullptr) << f.what;
			EXPECT_STREQ(f.got, f.expected) << f.what;
		}
	}
}

// ---------------------------------------------------------------------------
// Writing and reading back

class InputActionFileTest : public InputActionTest {
protected:
	void SetUp() override {
		InputActionTest::SetUp();
		// The name joins the run's seed with the fixture's address, to keep tests from sharing a
		// file in the common temporary folder.
		m_path = (std::filesystem::temp_directory_path() /
			("zoxbinds" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
				std::to_string(reinterpret_cast<uintptr_t>(this)) + ".cfg"))
					 .string();
	}
	void TearDown() override {
		std::remove(m_path.c_str());
		InputActionTest::TearDown();
	}

	// Returns the file's exact bytes, carriage returns included, or an empty string when the file
	// cannot be opened or holds nothing.
	std::string WriteAndRead() {
		zoxFileHandle* file = zoxPlatform::cFile->OpenWrite(m_path.c_str());
		EXPECT_NE(file, nullptr);
		if (!file) {
			return "";
		}
		zox::cActions->WriteBindings(file);
		// The handle is released before the file is opened again, so the read does not meet a
		// writer still holding it.
		delete file;
		unsigned char* buffer = nullptr;
		const int64_t size = zoxPlatform::cFile->OpenAndReadToBuffer(m_path.c_str(), &buffer);
		std::string text = size > 0 ? std::string(reinterpret_cast<char*>(buffer), static_cast<size_t>(size)) : "";
		std::free(buffer);
		return text;
	}

	std::string m_path;
};

TEST_F(InputActionFileTest, BindLinesInSlotOrderWithCarriageReturns) {
	zox::cActions->BindCommand(287, "nitro");
	zox::cActions->BindCommand(97, "forward");
	zox::cActions->BindCommand(97, "bindrec a b");
	zox::cActions->BindCommand(63, "headlights");
	zox::cActions->BindCommand(312, "*menu_select");
	// Slots without a name are never written.
	zox::cActions->BindCommand(96, "rearview");
	// Six bindings were made and five lines come out, by slot: 63, 97 twice, 287 and 312. A key
	// name with a space in it is quoted so that it reads back as one argument.
	EXPECT_EQ(WriteAndRead(),
		"bind \"question mark\" \"headlights\"\r\n"
		"bind a \"forward\"\r\n"
		"bind a \"bindrec a b\"\r\n"
		"bind kp_enter \"nitro\"\r\n"
		"bind mouse_wheel_down \"*menu_select\"\r\n");
}

TEST_F(InputActionFileTest, WrittenBindingsReadBackTheSame) {
	// The quotes around q;m keep the semicolon from ending the command; the stored text is then
	// "bindrec q;m" without them, and must survive being written and executed again.
	Exec("bind \"left brack\" rollleft; bind \"right brack\" rollright; bind \"question mark\" bindrec \"q;m\";"
		 "bind a forward; bind a strafeleft; bind kp_enter nitro; bind joy_15 fireprimary; bind joy_0 \"*menu_select\"");
	const std::string before = Bindings();
	ASSERT_EQ(before,
		"bind \"question mark\" \"bindrec q;m\"\n"
		"bind \"left brack\" \"rollleft\"\n"
		"bind \"right brack\" \"rollright\"\n"
		"bind a \"forward\"\n"
		"bind a \"strafeleft\"\n"
		"bind kp_enter \"nitro\"\n"
		"bind joy_0 \"*menu_select\"\n"
		"bind joy_15 \"fireprimary\"\n");
	const std::string written = WriteAndRead();
	zox::cActions->ClearAllBinds();
	// Without an empty start, bindings left from before could make the comparison below pass.
	ASSERT_EQ(Bindings(), "");
	ConsolePrintRecorder printed;
	Exec(written.c_str());
	EXPECT_TRUE(printed.lines().empty()) << printed.lines().front().text;
	EXPECT_EQ(Bindings(), before);
	// Equal text would not show whether rollleft came back as an action or as a command, so the
	// key is pressed and action 9 is read.
	zox::cActions->ExecuteCommand(91, false, 0, 0);
	EXPECT_EQ(zox::cActions->GetAction(9, 0), 1) << "the read-back binding is linked to its action";
}

TEST_F(InputActionFileTest, NullFileWritesNothing) {
	zox::cActions->BindCommand(97, "forward");
	zox::cActions->WriteBindings(nullptr);
	EXPECT_EQ(Bindings(), "bind a \"forward\"\n");
}

}

// A configuration cut short (an editor, a sync tool) holds some of the
// bindings: a default binding comes back unless the file binds its key, or
// its command to another key.
TEST(InputActionBindings, ADefaultBindingTheConfigurationDoesNotMentionComesBack) {
	const char* const defaults =
		"bind w \"forward\"\nbind s \"backward\"\nbind \"left brack\" \"prevweapon\"\nbind mouse1 \"fireprimary\"\n";
	struct case_s {
		const char* what;
		const char* own;
		const char* missing;
	};
	// A default is left out when its key is bound in the own text or when its command is bound
	// there to another key. In "a key given another command", w drops "forward" because the key is
	// taken and mouse1 drops "fireprimary" because w now has it, leaving s and the bracket. A line
	// cut inside its quotes counts as no mention, so all the defaults return. What comes back
	// keeps the order of the defaults.
	const case_s cases[] = {
		{"nothing", "", defaults},
		{"every binding", defaults, ""},
		{"cut after the first line", "bind w \"forward\"\r\n",
			"bind s \"backward\"\nbind \"left brack\" \"prevweapon\"\nbind mouse1 \"fireprimary\"\n"},
		{"a command moved to another key", "bind uparrow \"forward\"\nbind s \"backward\"\n",
			"bind \"left brack\" \"prevweapon\"\nbind mouse1 \"fireprimary\"\n"},
		{"a key given another command", "bind w \"fireprimary\"\n",
			"bind s \"backward\"\nbind \"left brack\" \"prevweapon\"\n"},
		{"a quoted key name", "bind \"left brack\" \"echo x\"\n",
			"bind w \"forward\"\nbind s \"backward\"\nbind mouse1 \"fireprimary\"\n"},
		{"a line cut inside", "bind w \"forw", defaults},
	};
	for (const case_s& c : cases) {
		EXPECT_STREQ(zoxInputAction::BindingsNotMentioned(c.own, defaults).c_str(),
			c.missing)
			<< c.what;
	}
}

// The controller's buttons and the keyboard with the mouse are two sets: a
// cut that keeps a command's keyboard key still gives back its controller
// button, and a command moved within one set stays moved.
TEST(InputActionBindings, AControllerDefaultComesBackWhenOnlyTheKeyboardKeepsItsCommand) {
	const char* const defaults = "bind enter \"*menu_select\"\nbind joy_0 \"*menu_select\"\nbind r \"rearview\"\n"
								 "bind joy_4 \"rearview\"\n";
	struct case_s {
		const char* what;
		const char* own;
		const char* missing;
	};
	// The rule about a moved command holds within one set of devices. In the second case joy_7 has
	// "rearview", so joy_4 stays away, but "*menu_select" is bound on the keyboard alone, so joy_0
	// returns. In the third, joy_0 is taken and its new command covers joy_4, while neither
	// keyboard line is affected and both come back.
	const case_s cases[] = {
		{"the keyboard lines only", "bind enter \"*menu_select\"\nbind r \"rearview\"\n",
			"bind joy_0 \"*menu_select\"\nbind joy_4 \"rearview\"\n"},
		{"a button moved to another button", "bind enter \"*menu_select\"\nbind r \"rearview\"\nbind joy_7 \"rearview\"\n",
			"bind joy_0 \"*menu_select\"\n"},
		{"a button given another command", "bind joy_0 \"rearview\"\n",
			"bind enter \"*menu_select\"\nbind r \"rearview\"\n"},
		{"the controller lines only", "bind joy_0 \"*menu_select\"\nbind joy_4 \"rearview\"\n",
			"bind enter \"*menu_select\"\nbind r \"rearview\"\n"},
	};
	for (const case_s& c : cases) {
		EXPECT_STREQ(zoxInputAction::BindingsNotMentioned(c.own, defaults).c_str(), c.missing) << c.what;
	}
}
