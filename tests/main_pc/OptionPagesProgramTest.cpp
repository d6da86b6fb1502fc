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

namespace {

// The choice a cycle row shows: a dump lists the row's caption then every
// choice in order ("  entry 1, 9: Resolution", "  entry 1, 9: 800x600 60Hz"
// ...), and the row's variable, printed after it, is the index shown.
std::string RowValue(const std::string& texts, const std::string& caption, const std::string& variable) {
	const size_t at = texts.find(": " + caption + "\n");
	const size_t said = texts.rfind(variable + ": ");
	if (at == std::string::npos || said == std::string::npos) {
		return "";
	}
	const int index = std::atoi(texts.c_str() + said + variable.size() + 2);
	const std::string cell = texts.substr(texts.rfind('\n', at) + 1, at - texts.rfind('\n', at) - 1);
	size_t line = texts.find('\n', at) + 1;
	for (int i = 0; i < index; ++i) {
		line = texts.find('\n', line) + 1;
	}
	if (texts.compare(line, cell.size(), cell) != 0) {
		return "";
	}
	return texts.substr(line + cell.size() + 2, texts.find('\n', line) - line - cell.size() - 2);
}

}

// Started in an 800 x 600 window over settings that say full screen, the
// video page shows the window the player has; Apply with nothing changed
// keeps it, and a resolution chosen is the one Apply makes.
TEST_F(OptionPagesProgram, TheVideoPageShowsTheWindowInForceAndApplyKeepsItUnlessAValueChanged) {
	// The pictures go to the base folder.
	const fs::path shots = BaseFolderWithPack(folder / "videoBase");
	Start({"-window", "-width", "800", "-height", "600", "+g_showintromovie", "0", "-basepath", shots.string()},
		"bind f6 \"menu_push zoxUIOptionVideoMenuInstance\"\nbind f8 screenshot\n");
	const std::string video = "zoxUIOptionVideoMenuInstance";
	// To the Apply entry below the rows: Right into the page, then down.
	const auto apply = [&] {
		if (!Step("Right", "Menu cursor: 1, 0\n") || !MoveRow(0, 11)) {
			return false;
		}
		const size_t starts = TimesSaid(folder, "Video Initialized\n");
		return Step("Return", "-----------RESTARTING VIDEO-----------") &&
			WaitUntilSaidMore(folder, "Video Initialized\n", starts);
	};
	const auto shotSize = [&](int& width, int& height) {
		const std::string name = TakeShot(folder, display.name, "F8", shots);
		width = height = 0;
		return !name.empty() && !ReadPngPixels(shots / name, width, height).empty();
	};

	ASSERT_NE(Open("F6", video), "not opened") << Output();
	std::string texts = Dump(video);
	EXPECT_EQ(RowValue(texts, "Window", "menu_videoMode"), "Windowed") << texts;
	EXPECT_EQ(RowValue(texts, "Resolution", "menu_videoResolution").rfind("800x600 ", 0), 0u) << texts;
	ASSERT_TRUE(apply()) << LastLines(Output());
	ASSERT_TRUE(Step("Escape", "Menu closed: " + video)) << Output();
	int width = 0, height = 0;
	ASSERT_TRUE(shotSize(width, height)) << Output();
	EXPECT_EQ(width, 800);
	EXPECT_EQ(height, 600);

	// Another resolution chosen: Apply makes it, still in a window. The
	// page reopens on Apply, where it was left.
	ASSERT_EQ(Open("F6", video), "1, 11") << Output();
	ASSERT_TRUE(MoveRow(11, 9)) << Output();
	texts = Dump(video);
	const std::string kept = RowValue(texts, "Resolution", "menu_videoResolution");
	PressKeys(display.name, {"Right"});
	texts = Dump(video);
	const std::string chosen = RowValue(texts, "Resolution", "menu_videoResolution");
	ASSERT_NE(chosen, kept) << "a second resolution to choose\n" << texts;
	ASSERT_TRUE(MoveRow(9, 11)) << Output();
	const size_t starts = TimesSaid(folder, "Video Initialized\n");
	ASSERT_TRUE(Step("Return", "-----------RESTARTING VIDEO-----------")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Video Initialized\n", starts)) << Output();
	ASSERT_TRUE(Step("Escape", "Menu closed: " + video)) << Output();
	ASSERT_TRUE(shotSize(width, height)) << Output();
	EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height) + " ", chosen.substr(0, chosen.find(' ') + 1));
	ASSERT_NE(Open("F6", video), "not opened") << Output();
	texts = Dump(video);
	EXPECT_EQ(RowValue(texts, "Window", "menu_videoMode"), "Windowed") << texts;
	EXPECT_EQ(RowValue(texts, "Resolution", "menu_videoResolution"), chosen) << texts;

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}
