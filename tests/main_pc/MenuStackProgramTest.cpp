// The menu stack in the running program, driven as a player drives it: keys
// bound to the menu console commands open screens while no menu is shown,
// the menu keys answer them, and lines of the console's history (its key
// comes before the menus') open prompts over a screen. With developer 1 the
// stack says what it opens and closes; each step waits on that.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class MenuStackProgram : public ProgramFolderTest {
protected:
	// Opens the console and runs a line of its history, chosen by the
	// history keys; closing it is a press of its own (CloseConsole): a
	// release and a press of one key in one go read as the key held.
	void RunHistoryLine(const std::vector<const char*>& historyKeys) {
		std::vector<const char*> keys = {"grave"};
		keys.insert(keys.end(), historyKeys.begin(), historyKeys.end());
		keys.push_back("Return");
		PressKeys(display.name, keys);
	}
	void CloseConsole() { PressKeys(display.name, {"grave"}); }
	// The output after the last occurrence of marker.
	std::string After(const std::string& marker) {
		const std::string output = Output();
		const size_t at = output.rfind(marker);
		return at == std::string::npos ? "" : output.substr(at);
	}
	// Presses the key and waits for the output to say text once more.
	bool Step(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
	// The number printed after the last occurrence of marker; -1 for none.
	int LastNumber(const std::string& marker) {
		const std::string output = Output();
		const size_t at = output.rfind(marker);
		return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + marker.size());
	}
	// Where the cursor stood when the screen last opened; -1 for no row said.
	int RowWhenOpened(const std::string& screen) {
		const std::string opened = After("Menu opened: " + screen + "\n");
		const size_t at = opened.find("Menu cursor: 0, ");
		return at == std::string::npos ? -1 : std::atoi(opened.c_str() + at + std::string("Menu cursor: 0, ").size());
	}
	// The cursor from where it was last said to the row wanted in its
	// column, a key at a time, each waited for.
	bool MoveRow(int col, int row) {
		const std::string prefix = "Menu cursor: " + std::to_string(col) + ", ";
		// A screen says where its cursor is a frame or more after it says it
		// opened; on a loaded machine the test reads in between.
		if (!WaitUntilSaidMore(folder, prefix, 0)) {
			return false;
		}
		for (int at = LastNumber(prefix); at != row;) {
			if (at < 0) {
				return false;
			}
			const int next = at < row ? at + 1 : at - 1;
			if (!Step(at < row ? "Down" : "Up", prefix + std::to_string(next) + "\n")) {
				return false;
			}
			at = next;
		}
		return true;
	}
};

TEST_F(MenuStackProgram, PromptsOverAScreenAnswerByKeysAndTheBindingPromptBindsOrTimesOut) {
	// The screen is the pause menu (Resume, Quit), opened from the title.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\n"
					  "menu_push NoSuchScreen\n"
					  "menu_dump\n"
					  "bind f5 \"menu_push zoxUIInGameMenuInstance\"\n"
					  "bind f6 \"menu_notify 2 Wait\"\n"
					  "bind f7 \"menu_bind g_showintromovie\"\n");
	// The one line of the console's history: up brings it back.
	WriteFile(userFolder / "consoleHistory.txt",
		"menu_dump; menu_confirm Sure? \"g_showintromovie; menu_dump; menu_notify 2 Wait\"\r\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	EXPECT_NE(Output().find("menu_push: NoSuchScreen is not a menu screen class"), std::string::npos) << Output();
	EXPECT_NE(Output().find("Menu stack: 0\nActive menu: none\n"), std::string::npos) << Output();

	// A confirmation over the screen, its cursor on the second entry, answered
	// Yes: the screen comes back with its cursor, then the reaction runs and
	// opens a notice without an entry.
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: zoxUIInGameMenuInstance")) << Output();
	PressKeys(display.name, {"Down"});
	RunHistoryLine({"Up"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIConfirmMenuInstance", 0)) << Output();
	CloseConsole();
	PressKeys(display.name, {"Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUINotifyMenuInstance", 0)) << Output();
	ExpectInOrder(After("Active menu: none"),
		{"Active menu: zoxUIInGameMenuInstance at 0, 1\n", "Menu opened: zoxUIConfirmMenuInstance",
			"Menu closed: zoxUIConfirmMenuInstance", "Menu opened: zoxUIInGameMenuInstance", "g_showintromovie: ",
			"Menu stack: 0\n", "Active menu: zoxUIInGameMenuInstance at 0, 1\n", "Menu opened: zoxUINotifyMenuInstance"},
		"the answer returns to the screen, cursor kept, then runs its reaction");
	EXPECT_EQ(TimesSaid(folder, "g_showintromovie: "), 1u) << "the reaction runs once";

	// The back keys leave the notice open; a confirmation over it, backed out
	// of, runs neither reaction and returns past the notice to the screen.
	// (Not the select key: pressed again soon by the console, the display
	// would pass the second press as the first one held.)
	PressKeys(display.name, {"Escape", "BackSpace"});
	RunHistoryLine({"Up"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIConfirmMenuInstance", 1)) << Output();
	CloseConsole();
	ExpectInOrder(After("Menu opened: zoxUINotifyMenuInstance"),
		{"Menu stack: 1\n", "Active menu: zoxUINotifyMenuInstance at ", "Menu opened: zoxUIConfirmMenuInstance"},
		"the back keys left the notice open");
	PressKeys(display.name, {"Escape"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIInGameMenuInstance", 1)) << Output();
	EXPECT_EQ(TimesSaid(folder, "Menu opened: zoxUINotifyMenuInstance"), 1u) << Output();
	EXPECT_EQ(TimesSaid(folder, "g_showintromovie: "), 1u) << "backing out runs no reaction";
	PressKeys(display.name, {"BackSpace"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu closed: zoxUIInGameMenuInstance", 0)) << Output();

	// The binding prompt binds the key pressed after the one that opened it is up.
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Menu opened: zoxUIBindPromptMenuInstance")) << Output();
	// Once, once the prompt says it is armed (a key in its first tenth of a
	// second is taken for the opener still held): a second F3 after the
	// binding would run the setting before it is counted below.
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Binding prompt armed for ", 0)) << Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "F3", "Bound f3 to g_showintromovie\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu closed: zoxUIBindPromptMenuInstance", 0)) << Output();
	const size_t shown = TimesSaid(folder, "g_showintromovie: ");
	ASSERT_TRUE(PressOnce(folder, display.name, "F3", "g_showintromovie: ")) << Output();
	EXPECT_EQ(TimesSaid(folder, "g_showintromovie: "), shown + 1) << "f3 runs what it was bound to";

	// Without a key it closes itself after five seconds, binding nothing.
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Menu opened: zoxUIBindPromptMenuInstance")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu closed: zoxUIBindPromptMenuInstance", 1)) << Output();
	EXPECT_EQ(TimesSaid(folder, "Bound "), 1u) << Output();
	EXPECT_EQ(TimesSaid(folder, "Unbound "), 0u) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

TEST_F(MenuStackProgram, BackOnAScreenLightsTheEntryItWasLeftByAndAFreshOpenItsOwnFirstEntry) {
	const std::string multiplayer = "zoxUIMultiplayerInstance";
	const std::string pause = "zoxUIInGameMenuInstance";
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\n"
														 "bind f5 \"menu_push " + multiplayer + "\"\n"
														 "bind f6 \"menu_push " + pause + "\"\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();

	// The multiplayer screen opens on hosting; back from each screen it
	// opens, on the entry that opened it (Enter there must not host).
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: " + multiplayer + "\n")) << Output();
	EXPECT_EQ(RowWhenOpened(multiplayer), 4) << "opened on Host a new lobby\n" << After("Menu opened: ");
	const struct {
		int row;
		const char* screen;
	} entries[] = {
		{3, "zoxUIJoinAddressInstance"},
		{2, "zoxUIPublicLobbyTypeInstance"},
		{5, "zoxUISplitscreenSelectInstance"},
	};
	for (const auto& entry : entries) {
		SCOPED_TRACE(entry.screen);
		ASSERT_TRUE(MoveRow(0, entry.row)) << Output();
		ASSERT_TRUE(Step("Return", std::string("Menu opened: ") + entry.screen + "\n")) << Output();
		ASSERT_TRUE(Step("Escape", "Menu opened: " + multiplayer + "\n")) << Output();
		EXPECT_EQ(RowWhenOpened(multiplayer), entry.row) << After("Menu opened: " + multiplayer + "\n");
	}
	ASSERT_TRUE(Step("Escape", "Menu closed: " + multiplayer + "\n")) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: " + multiplayer + "\n")) << Output();
	EXPECT_EQ(RowWhenOpened(multiplayer), 4) << "opened afresh, on Host a new lobby again";
	ASSERT_TRUE(Step("Escape", "Menu closed: " + multiplayer + "\n")) << Output();

	// The pause menu: back from the options on Options, but every pause
	// starts on Resume, whatever the last one ended on. (No bike at the
	// title: no Save row between Load and the briefing.)
	ASSERT_TRUE(PressOnce(folder, display.name, "F6", "Menu opened: " + pause + "\n")) << Output();
	EXPECT_EQ(RowWhenOpened(pause), 0) << After("Menu opened: " + pause + "\n");
	for (const char* row : {"1", "3", "4"}) {
		ASSERT_TRUE(Step("Down", std::string("Menu cursor: 0, ") + row + "\n")) << Output();
	}
	ASSERT_TRUE(Step("Return", "Menu opened: zoxUIOption")) << Output();
	ASSERT_TRUE(Step("Escape", "Menu opened: " + pause + "\n")) << Output();
	EXPECT_EQ(RowWhenOpened(pause), 4) << "back from the options on Options\n" << After("Menu opened: " + pause + "\n");
	ASSERT_TRUE(Step("Escape", "Menu closed: " + pause + "\n")) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F6", "Menu opened: " + pause + "\n")) << Output();
	EXPECT_EQ(RowWhenOpened(pause), 0) << "a new pause opens on Resume\n" << After("Menu opened: " + pause + "\n");

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

TEST_F(MenuStackProgram, TheOptionsStepAVolumeByAFractionAndKeepEachPagesRowAndScrollOverASwitchAndAClose) {
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nsnd_volume 0.5\n"
														 "bind f5 \"menu_push zoxUIOptionMenuInstance\"\n"
														 "bind f6 snd_volume\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	const std::string bindings = "zoxUIOptionBindingMenuInstance";
	const std::string audio = "zoxUIOptionAudioMenuInstance";

	// Open, then the bindings page, far down its rows: its list scrolls.
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: zoxUIOptionInputMenuInstance\n")) << Output();
	ASSERT_TRUE(MoveRow(0, 1)) << Output();
	ASSERT_TRUE(Step("Return", "Menu opened: " + bindings + "\n")) << Output();
	ASSERT_TRUE(Step("Right", "Menu cursor: 1, ")) << Output();
	ASSERT_TRUE(MoveRow(1, 14)) << Output();

	// Over to the audio page: the bindings page is left scrolled.
	ASSERT_TRUE(Step("Left", "Menu cursor: 0, ")) << Output();
	ASSERT_TRUE(MoveRow(0, 5)) << Output();
	ASSERT_TRUE(Step("Return", "Menu opened: " + audio + "\n")) << Output();
	const int scrolled = LastNumber("Option page left: " + bindings + " at ");
	EXPECT_GT(scrolled, 0) << Output();

	// The volume lit: Left steps it down a twentieth of its range at once,
	// the cursor staying on it (Down then moves it within the page). After
	// Enter, Right twice steps it up; one back key ends the editing and keeps
	// the page, a second closes the options; with no menu open the volume's
	// key answers. (Keys bound to commands do not answer while a menu is
	// open: each step waits on the cursor.)
	ASSERT_TRUE(Step("Right", "Menu cursor: 1, ")) << Output();
	ASSERT_TRUE(MoveRow(1, 0)) << Output();
	PressKeys(display.name, {"Left"});
	ASSERT_TRUE(Step("Down", "Menu cursor: ")) << Output();
	EXPECT_EQ(LastNumber("Menu cursor: "), 1) << "Left on a lit slider left its column:\n" << After("Menu cursor: 1, 0");
	ASSERT_TRUE(MoveRow(1, 0)) << Output();
	PressKeys(display.name, {"Return", "Right", "Right", "Escape"});
	ASSERT_TRUE(Step("Down", "Menu cursor: 1, 1\n")) << "one back key closed the page:\n" << After("Menu cursor: 1, 0");
	EXPECT_EQ(TimesSaid(folder, "Menu closed: " + audio + "\n"), 0u) << Output();
	ASSERT_TRUE(Step("Up", "Menu cursor: 1, 0\n")) << Output();
	ASSERT_TRUE(Step("Escape", "Menu closed: " + audio + "\n")) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F6", "snd_volume: ")) << Output();
	EXPECT_NE(After("snd_volume: ").find("snd_volume: 0.55"), std::string::npos) << After("snd_volume: ");

	// Open the options again: the audio page on the volume's row.
	const size_t onVolume = TimesSaid(folder, "Menu cursor: 1, 0\n");
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: " + audio + "\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 1, 0\n", onVolume)) << "the audio page on the volume's row\n"
																			<< After("Menu opened: " + audio);

	// And the bindings page as it was left: scrolled down its rows, opened
	// from its tab with that tab lit, not the audio tab it was left by.
	// (Left on the lit volume moves the volume: the tabs are left from the
	// check box below it.)
	ASSERT_TRUE(MoveRow(1, 4)) << Output();
	ASSERT_TRUE(Step("Left", "Menu cursor: 0, ")) << Output();
	ASSERT_TRUE(MoveRow(0, 1)) << Output();
	const size_t onEntry = TimesSaid(folder, "Menu cursor: 0, 1\n");
	ASSERT_TRUE(Step("Return", "Menu opened: " + bindings + "\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, 1\n", onEntry)) << "the bindings page on its tab\n"
																		   << After("Menu opened: " + bindings);
	EXPECT_EQ(LastNumber("Option page scroll: " + bindings + " at "), scrolled) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
