// The menu stack in the running program, driven as a player drives it: keys
// bound to the menu console commands open screens while no menu is shown,
// the menu keys answer them, and lines of the console's history (its key
// comes before the menus') open prompts over a screen. With developer 1 the
// stack says what it opens and closes; each step waits on that.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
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
	ASSERT_TRUE(PressUntil(folder, display.name, "F3", "Bound f3 to g_showintromovie\n")) << Output();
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
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

}
