// The pointer the program parks in the window's middle when play lets go of
// the mouse stands over whatever a screen shows there (the "No" of the end
// of the game's question): it is not drawn until the player moves the mouse,
// and then it is drawn where the mouse put it. Read off the pictures, which
// are kept for a person to look at.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class ParkedPointerProgram : public ProgramFolderTest {
protected:
	// Under a screen the answer keys do not reach the program's bindings: a
	// key is waited on by what the screen says.
	bool Press(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
};

// How many of the arrow's rows 4 to 15 below a tip at (x, y) show its black
// outline on the left with white fill beside it: 12 where the arrow is drawn.
int ArrowRowsAt(const std::vector<unsigned char>& pixels, int width, int height, int x, int y) {
	int rows = 0;
	for (int row = 4; row <= 15; ++row) {
		if (x < 0 || x + 2 >= width || y + row >= height) {
			break;
		}
		const auto at = [&](int column) { return &pixels[(static_cast<size_t>(y + row) * width + column) * 4]; };
		const unsigned char* outline = at(x);
		const unsigned char* fill1 = at(x + 1);
		const unsigned char* fill2 = at(x + 2);
		const bool black = outline[0] < 40 && outline[1] < 40 && outline[2] < 40;
		const bool white = fill1[0] > 230 && fill1[1] > 230 && fill1[2] > 230 && fill2[0] > 230 && fill2[1] > 230 &&
			fill2[2] > 230;
		rows += black && white ? 1 : 0;
	}
	return rows;
}

TEST_F(ParkedPointerProgram, ThePointerParkedInTheMiddleHidesNoChoiceUntilTheMouseMoves) {
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nbind f8 \"screenshotonprint Menu opened: zoxUIConfirmMenuInstance\"\nmap alpha\n");
	// The one line of the console's history: up brings it back.
	WriteFile(userFolder / "consoleHistory.txt", "screenshot\r\n");
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << Output();
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F8", "A screenshot waits for a line holding ")) << Output();

	// Escape in play lets go of the mouse, which the program puts in the
	// middle; the end of the game's question opens over the pause menu.
	const std::string pause = "zoxUIInGameMenuInstance";
	ASSERT_TRUE(PressOnce(folder, display.name, "Escape", "Menu opened: " + pause + "\n")) << Output();
	for (int row = 1; row <= 6; ++row) {
		ASSERT_TRUE(Press("Down", "Menu cursor: 0, " + std::to_string(row) + "\n")) << Output();
	}
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUIConfirmMenuInstance\n")) << Output();
	const std::string saved = "Saved Screenshot ";
	ASSERT_TRUE(WaitUntilSaidMore(folder, saved, 0)) << Output();
	const auto lastShot = [&] {
		const std::string text = Output();
		const size_t line = text.rfind(saved) + saved.size();
		return fs::path(text.substr(line, text.find('\n', line) - line));
	};
	const fs::path parked = lastShot();
	KeepShot(parked, "pointer-parked-end-game.png");

	// The mouse moved to the lower left, off every choice: the pointer shows
	// there. Its picture through the console (its panel is drawn under the
	// pointer).
	int width = 0, height = 0;
	const std::vector<unsigned char> parkedPixels = ReadPngPixels(parked, width, height);
	ASSERT_FALSE(parkedPixels.empty()) << parked;
	const int movedX = 12, movedY = height - 60;
	ASSERT_TRUE(FakePointer(display.name, movedX, movedY, false));
	const size_t shots = TimesSaid(folder, saved);
	PressKeys(display.name, {"grave", "Up", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, saved, shots)) << Output();
	PressKeys(display.name, {"grave"});
	const fs::path moved = lastShot();
	KeepShot(moved, "pointer-moved-end-game.png");
	int movedWidth = 0, movedHeight = 0;
	const std::vector<unsigned char> movedPixels = ReadPngPixels(moved, movedWidth, movedHeight);
	ASSERT_FALSE(movedPixels.empty()) << moved;

	const struct {
		const char* what;
		const std::vector<unsigned char>& pixels;
		int x, y;
		bool drawn;
	} cases[] = {
		{"parked in the middle, over the question's choices", parkedPixels, width / 2, height / 2, false},
		{"moved by the mouse", movedPixels, movedX, movedY, true},
		{"the middle it left", movedPixels, width / 2, height / 2, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		const int rows = ArrowRowsAt(c.pixels, width, height, c.x, c.y);
		if (c.drawn) {
			EXPECT_GE(rows, 10) << "the pointer is drawn";
		} else {
			EXPECT_LE(rows, 2) << "the pointer is not drawn";
		}
	}

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
