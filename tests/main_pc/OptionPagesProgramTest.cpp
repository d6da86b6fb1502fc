// The options pages in the running program, driven by keys as a player
// drives them: the lit tab is the page shown however the page was reached,
// Right from a tab enters the page at its first setting, restoring the
// default bindings shows them at once, and the video page shows the window
// in force. With developer 1 the screens say what they open, show and where
// their cursor stands; each step waits on that.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class OptionPagesProgram : public ProgramFolderTest {
protected:
	// Starts the program with F5 opening the options and the console's one
	// line of history dumping the active screen.
	void Start(const std::vector<std::string>& arguments, const std::string& script = "") {
		WriteFile(userFolder / "autoexec.cfg",
			kAnswerKeys + "developer 1\nbind f5 \"menu_push zoxUIOptionMenuInstance\"\n" + script);
		WriteFile(userFolder / "consoleHistory.txt", "menu_dump; menu_videoMode; menu_videoResolution\r\n");
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		program = StartProgram(folder, arguments, display.name);
		ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	}
	// Presses the key (the menus take it; no answer key would be answered)
	// and waits for the output to say text once more.
	bool Step(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
	// Presses the key that opens a page and answers where the page's cursor
	// stands once it is open ("c, r").
	std::string Open(const char* key, const std::string& page) {
		const std::string opened = "Menu opened: " + page + "\n";
		const size_t cursors = TimesSaid(folder, "Menu cursor: ");
		if (!Step(key, opened) || !WaitUntilSaidMore(folder, "Menu cursor: ", cursors)) {
			return "not opened";
		}
		const std::string text = Output();
		const size_t at = text.find("Menu cursor: ", text.rfind(opened));
		return at == std::string::npos ? "" : text.substr(at + 13, text.find('\n', at) - at - 13);
	}
	// The active screen as menu_dump gives it, from the console.
	std::string Dump(const std::string& screen) {
		const std::string heading = "Active menu: " + screen + " at ";
		const size_t before = TimesSaid(folder, heading);
		PressKeys(display.name, {"grave", "Up", "Return"});
		const bool dumped = WaitUntilSaidMore(folder, heading, before);
		PressKeys(display.name, {"grave"});
		if (!dumped) {
			return "";
		}
		const std::string text = Output();
		return text.substr(text.rfind(heading));
	}
	// Moves the cursor in the page's column from the row it stands on to
	// the row wanted, a key at a time, each waited for.
	bool MoveRow(int from, int to) {
		for (int at = from; at != to;) {
			const int next = at < to ? at + 1 : at - 1;
			if (!Step(at < to ? "Down" : "Up", "Menu cursor: 1, " + std::to_string(next) + "\n")) {
				return false;
			}
			at = next;
		}
		return true;
	}
};

}

// Each page opened by its tab starts on that tab, whatever cursor it kept
// from an earlier visit; Right from a tab lands on the page's first
// setting, never on a heading nor on the row level with the tab.
TEST_F(OptionPagesProgram, TheLitTabIsThePageShownAndRightEntersThePageAtItsFirstSetting) {
	Start({"-window", "+g_showintromovie", "0"});
	ASSERT_EQ(Open("F5", "zoxUIOptionInputMenuInstance"), "0, 0") << Output();
	for (int row = 1; row <= 3; ++row) {
		ASSERT_TRUE(Step("Down", "Menu cursor: 0, " + std::to_string(row) + "\n")) << Output();
	}
	EXPECT_EQ(Open("Return", "zoxUIOptionGraphicsMenuInstance"), "0, 3") << "Graphics from its tab";
	ASSERT_TRUE(Step("Up", "Menu cursor: 0, 2\n")) << Output();
	EXPECT_EQ(Open("Return", "zoxUIOptionGameplayMenuInstance"), "0, 2") << "Gameplay from its tab";
	// Graphics again: it was left by the Gameplay tab.
	ASSERT_TRUE(Step("Down", "Menu cursor: 0, 3\n")) << Output();
	EXPECT_EQ(Open("Return", "zoxUIOptionGraphicsMenuInstance"), "0, 3") << "Graphics a second time";
	for (int row = 2; row >= 0; --row) {
		ASSERT_TRUE(Step("Up", "Menu cursor: 0, " + std::to_string(row) + "\n")) << Output();
	}
	// Input again: it was left by the Graphics tab.
	EXPECT_EQ(Open("Return", "zoxUIOptionInputMenuInstance"), "0, 0") << "Input a second time";
	// The Mouse heading stands level with the tab; the first setting under it.
	EXPECT_TRUE(Step("Right", "Menu cursor: 1, 1\n")) << LastLines(Output());

	// Reopened, the options show the page last shown on the row the player
	// left it by; the heading above, then the tabs.
	ASSERT_TRUE(Step("Escape", "Menu closed: zoxUIOptionInputMenuInstance")) << Output();
	EXPECT_EQ(Open("F5", "zoxUIOptionInputMenuInstance"), "1, 1") << "the row left";
	ASSERT_TRUE(Step("Up", "Menu cursor: 1, 0\n")) << Output();
	ASSERT_TRUE(Step("Left", "Menu cursor: 0, 0\n")) << Output();
	for (int row = 1; row <= 5; ++row) {
		ASSERT_TRUE(Step("Down", "Menu cursor: 0, " + std::to_string(row) + "\n")) << Output();
	}
	EXPECT_EQ(Open("Return", "zoxUIOptionAudioMenuInstance"), "0, 5") << "Audio from its tab";
	// Level with the Audio tab stands the sixth setting; the first is the top.
	EXPECT_TRUE(Step("Right", "Menu cursor: 1, 0\n")) << LastLines(Output());

	// The bikers' screen, left by its back key, and the options opened again:
	// the tab lit is the page shown.
	// (Left on the lit volume would step it: the tabs are left from the
	// check box below.)
	for (int row = 1; row <= 4; ++row) {
		ASSERT_TRUE(Step("Down", "Menu cursor: 1, " + std::to_string(row) + "\n")) << Output();
	}
	ASSERT_TRUE(Step("Left", "Menu cursor: 0, 4\n")) << Output();
	ASSERT_TRUE(Step("Down", "Menu cursor: 0, 5\n")) << Output();
	ASSERT_TRUE(Step("Down", "Menu cursor: 0, 6\n")) << Output();
	ASSERT_NE(Open("Return", "zoxUIOptionSkinSelectionMenuInstance"), "not opened") << Output();
	ASSERT_TRUE(Step("Escape", "Menu closed: zoxUIOptionSkinSelectionMenuInstance")) << Output();
	const std::string text = Output();
	const size_t reopened = text.rfind("Menu opened: ");
	std::string page = text.substr(reopened + 13, text.find('\n', reopened) - reopened - 13);
	if (reopened < text.rfind("Menu closed: zoxUIOptionSkinSelectionMenuInstance")) {
		// The options closed with it: opened again.
		const size_t cursors = TimesSaid(folder, "Menu cursor: ");
		ASSERT_TRUE(Step("F5", "Menu opened: ")) << Output();
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: ", cursors)) << Output();
		const std::string after = Output();
		const size_t at = after.rfind("Menu opened: ");
		page = after.substr(at + 13, after.find('\n', at) - at - 13);
	}
	const std::string dump = Dump(page);
	ASSERT_FALSE(dump.empty()) << Output();
	// The cursor on a page row, or on the tab whose page this is.
	const size_t at = dump.find(" at ");
	const int col = std::atoi(dump.c_str() + at + 4);
	const int row = std::atoi(dump.c_str() + dump.find(", ", at) + 2);
	const struct {
		const char* page;
		int tab;
	} kTabs[] = {{"zoxUIOptionInputMenuInstance", 0}, {"zoxUIOptionBindingMenuInstance", 1},
		{"zoxUIOptionGameplayMenuInstance", 2}, {"zoxUIOptionGraphicsMenuInstance", 3},
		{"zoxUIOptionVideoMenuInstance", 4}, {"zoxUIOptionAudioMenuInstance", 5},
		{"zoxUIOptionSkinSelectionMenuInstance", 6}};
	int tab = -1;
	for (const auto& entry : kTabs) {
		if (page == entry.page) {
			tab = entry.tab;
		}
	}
	EXPECT_TRUE(col == 1 || (col == 0 && row == tab)) << page << " with the cursor at " << col << ", " << row << "\n"
													  << dump;

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

// Restore defaults answered Yes: the page shows the default bindings at
// once, not the ones it showed before the question.
TEST_F(OptionPagesProgram, RestoringTheDefaultBindingsShowsThemOnThePageAtOnce) {
	Start({"-window", "+g_showintromovie", "0"}, "bind g headlights\nbind f6 \"menu_push zoxUIOptionBindingMenuInstance\"\n");
	ASSERT_NE(Open("F6", "zoxUIOptionBindingMenuInstance"), "not opened") << Output();
	const std::string before = Dump("zoxUIOptionBindingMenuInstance");
	ASSERT_NE(before.find(": F + G\n"), std::string::npos) << "the headlights on two keys\n" << before;
	// Delete asks, the cursor on No; Yes is above it.
	ASSERT_TRUE(Step("Delete", "Menu opened: zoxUIConfirmMenuInstance")) << Output();
	ASSERT_TRUE(Step("Up", "Menu cursor: 0, 0\n")) << Output();
	ASSERT_TRUE(Step("Return", "Menu opened: zoxUIOptionBindingMenuInstance")) << Output();
	const std::string after = Dump("zoxUIOptionBindingMenuInstance");
	ASSERT_FALSE(after.empty()) << Output();
	EXPECT_EQ(after.find(": F + G\n"), std::string::npos) << "the old bindings still shown\n" << after;
	EXPECT_NE(after.find(": F\n"), std::string::npos) << "the default headlights key\n" << after;

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}
