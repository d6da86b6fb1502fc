// A menu screen keeps a lit row whatever the pointer does off its rows: the
// pointer moved onto nothing (or left where the program put it) takes the
// light from no row, and Enter goes on acting on the lit one.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class ScreensPointerProgram : public ProgramFolderTest {
protected:
	// Waits until the program has taken what was sent before: a line of the
	// console's history (its key comes before the screens') answers in the
	// output; the game's own keys do not reach it under a screen.
	bool Settle() {
		const size_t before = TimesSaid(folder, "v_width: ");
		PressKeys(display.name, {"grave", "Up", "Return"});
		const bool answered = WaitUntilSaidMore(folder, "v_width: ", before);
		PressKeys(display.name, {"grave"});
		return answered;
	}
};

TEST_F(ScreensPointerProgram, ThePointerOnNothingLeavesTheLitRowToTheKeys) {
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nbind f5 \"menu_push zoxUIOptionMenuInstance\"\n");
	WriteFile(userFolder / "consoleHistory.txt", "v_width\r\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();

	// The options' second entry (key bindings) lit by a key.
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu opened: zoxUIOptionInputMenuInstance\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, ", 0)) << Output();
	const size_t moved = TimesSaid(folder, "Menu cursor: 0, 1\n");
	ASSERT_TRUE(TapKey(display.name, "Down"));
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, 1\n", moved)) << Output();

	// The pointer moved by the player to the window's corner, off every row,
	// and about there: Enter still opens what the lit row names.
	for (const int at : {4, 8, 2}) {
		ASSERT_TRUE(FakePointer(display.name, at, at, false));
		ASSERT_TRUE(Settle()) << Output();
	}
	ASSERT_TRUE(TapKey(display.name, "Return"));
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUIOptionBindingMenuInstance\n", 0, 60))
		<< LastLines(Output());

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

// A band of a picture: rows y1 to y2, columns x1 to x2.
struct band_s {
	int x1, y1, x2, y2;
	int MiddleX() const { return (x1 + x2) / 2; }
	int MiddleY() const { return (y1 + y2) / 2; }
};

// The highlight's green (it pulses between 64 and 128), apart from the rows'
// faint backgrounds, the room behind the screen (blue and grey) and the
// texts (white and yellow).
bool Green(const unsigned char* pixel) {
	return pixel[1] > 40 && pixel[1] > pixel[0] + 30 && pixel[1] > pixel[2] + 30;
}

// The bands of rows in which one of two pictures of one size is green and
// the other not (a highlight that moved), top down, each with the span of
// its columns; none when either is missing.
std::vector<band_s> Differences(const fs::path& first, const fs::path& second) {
	int width = 0, height = 0, secondWidth = 0, secondHeight = 0;
	const std::vector<unsigned char> a = ReadPngPixels(first, width, height);
	const std::vector<unsigned char> b = ReadPngPixels(second, secondWidth, secondHeight);
	std::vector<band_s> bands;
	if (a.empty() || a.size() != b.size() || width != secondWidth) {
		return bands;
	}
	for (int y = 0; y < height; ++y) {
		int left = width, right = -1;
		for (int x = 0; x < width; ++x) {
			const size_t at = (static_cast<size_t>(y) * width + x) * 4;
			if (Green(&a[at]) != Green(&b[at])) {
				left = std::min(left, x);
				right = std::max(right, x);
			}
		}
		if (right < 0) {
			continue;
		}
		// A row or two alike within a band (the gaps of a text) keeps it one.
		if (!bands.empty() && y - bands.back().y2 <= 3) {
			band_s& band = bands.back();
			band = {std::min(band.x1, left), band.y1, std::max(band.x2, right), y};
		} else {
			bands.push_back({left, y, right, y});
		}
	}
	// A highlight spans a row or a tab; a few pixels that differ elsewhere
	// are no highlight.
	std::erase_if(bands, [](const band_s& band) { return band.x2 - band.x1 < 24 || band.y2 - band.y1 < 6; });
	return bands;
}

// The options' page tabs and rows as a player uses them, with the real
// pointer: one click on a tab opens its page however the pointer came onto
// it, and the pointer passing over a heading (Mouse) takes the focus from
// no row. Where the tabs and rows are is read off pictures of them lit by
// the keys.
class OptionsPointerProgram : public ScreensPointerProgram {
protected:
	// The console's one line: the screen's texts (the row described last
	// among them), and a picture armed for the next cursor line.
	void RunConsoleLine() {
		const size_t dumps = TimesSaid(folder, "Active menu: ");
		const size_t armed = TimesSaid(folder, kArmed);
		PressKeys(display.name, {"grave", "Up", "Return"});
		WaitUntilSaidMore(folder, kArmed, armed);
		PressKeys(display.name, {"grave"});
		EXPECT_GT(TimesSaid(folder, "Active menu: "), dumps) << LastLines(Output());
	}
	// The key pressed once the console has armed a picture; the picture of
	// the cursor line it is answered with.
	fs::path ShotOfKey(const char* key, const std::string& cursor) {
		RunConsoleLine();
		const size_t shots = TimesSaid(folder, kSaved);
		const size_t moved = TimesSaid(folder, cursor);
		if (!TapKey(display.name, key) || !WaitUntilSaidMore(folder, cursor, moved) ||
			!WaitUntilSaidMore(folder, kSaved, shots)) {
			return {};
		}
		const std::string text = Output();
		const size_t line = text.rfind(kSaved) + kSaved.size();
		return fs::path(text.substr(line, text.find('\n', line) - line));
	}
	// The keys pressed one at a time, each waited on by the cursor it moves to.
	bool Keys(const std::vector<std::pair<const char*, const char*>>& steps) {
		for (const auto& [key, cursor] : steps) {
			const size_t before = TimesSaid(folder, cursor);
			if (!TapKey(display.name, key) || !WaitUntilSaidMore(folder, cursor, before)) {
				return false;
			}
		}
		return true;
	}
	// The screen's texts from the last dump on.
	std::string LastDump() {
		const std::string text = Output();
		const size_t at = text.rfind("Active menu: ");
		return at == std::string::npos ? "" : text.substr(at);
	}

	const std::string kSaved = "Saved Screenshot ";
	const std::string kArmed = "A screenshot waits for a line holding ";
};

TEST_F(OptionsPointerProgram, OneClickOpensAPageTabAndThePointerOverAHeadingTakesNoRowsFocus) {
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nbind f5 \"menu_push zoxUIOptionMenuInstance\"\n");
	WriteFile(userFolder / "consoleHistory.txt", "menu_dump; screenshotonprint Menu cursor: \r\n");
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	const std::string input = "Menu opened: zoxUIOptionInputMenuInstance\n";
	const std::string bindings = "Menu opened: zoxUIOptionBindingMenuInstance\n";
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", input)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu cursor: 0, 0\n", 0)) << Output();

	// The first two tabs, Input and Key bindings, lit in turn by the keys;
	// then the Mouse heading and Invert look, four rows below it. The
	// pointer waits in the window's corner, off every row.
	ASSERT_TRUE(FakePointer(display.name, 4, 4, false));
	const fs::path bindingsLit = ShotOfKey("Down", "Menu cursor: 0, 1\n");
	const fs::path inputLit = ShotOfKey("Up", "Menu cursor: 0, 0\n");
	// Right enters the page at its first setting; the heading is above it.
	ASSERT_TRUE(Keys({{"Right", "Menu cursor: 1, 1\n"}})) << Output();
	const fs::path headingLit = ShotOfKey("Up", "Menu cursor: 1, 0\n");
	ASSERT_TRUE(Keys({{"Down", "Menu cursor: 1, 1\n"}, {"Down", "Menu cursor: 1, 2\n"}, {"Down", "Menu cursor: 1, 3\n"}}))
		<< Output();
	const fs::path invertLit = ShotOfKey("Down", "Menu cursor: 1, 4\n");
	ASSERT_FALSE(bindingsLit.empty() || inputLit.empty() || headingLit.empty() || invertLit.empty()) << Output();
	const std::vector<band_s> tabs = Differences(inputLit, bindingsLit);
	const std::vector<band_s> rows = Differences(headingLit, invertLit);
	ASSERT_EQ(tabs.size(), 2u) << "the two tabs' highlights";
	ASSERT_EQ(rows.size(), 2u) << "the two rows' highlights";
	const band_s& inputTab = tabs[0];
	const band_s& bindingsTab = tabs[1];
	const band_s& heading = rows[0];
	const band_s& invert = rows[1];

	// A tab the cursor is not on opens its page at the first click.
	const struct {
		const char* tab;
		const band_s& at;
		const std::string& opened;
	} clicks[] = {
		{"Key bindings", bindingsTab, bindings},
		{"Input", inputTab, input},
	};
	for (const auto& click : clicks) {
		SCOPED_TRACE(click.tab);
		const size_t before = TimesSaid(folder, click.opened);
		ASSERT_TRUE(FakePointer(display.name, click.at.MiddleX(), click.at.MiddleY(), true));
		EXPECT_TRUE(WaitUntilSaidMore(folder, click.opened, before)) << LastLines(Output());
	}

	// Invert look pointed at and clicked, then the pointer over the Mouse
	// heading, as the hand goes up the page: the row clicked keeps the
	// focus, its description shown under the page. (The program reads the
	// pointer once a frame, after the keys: each place is held until a
	// console line has been answered, the console passing the pointer on to
	// the screen, and the texts are those of a second line.)
	const int left = invert.x1 + (invert.x2 - invert.x1) / 4;
	ASSERT_TRUE(FakePointer(display.name, left, invert.MiddleY(), false));
	RunConsoleLine();
	ASSERT_TRUE(FakePointer(display.name, left, invert.MiddleY(), true));
	RunConsoleLine();
	ASSERT_TRUE(FakePointer(display.name, left, heading.MiddleY(), false));
	RunConsoleLine();
	RunConsoleLine();
	const std::string dump = LastDump();
	EXPECT_NE(dump.find("Active menu: zoxUIOptionInputMenuInstance"), std::string::npos) << dump;
	EXPECT_NE(dump.find("  label: Invert mouse-look\n"), std::string::npos)
		<< "the heading under the pointer took the focus from the row clicked:\n" << dump;

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
}

}
