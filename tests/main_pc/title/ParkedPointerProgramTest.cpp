// The pointer the program parks in the window's middle when play lets go of
// the mouse stands over whatever a screen shows there (the "No" of the end
// of the game's question, the intermission's values): it is not drawn until
// the player moves the mouse, and then it is drawn where the mouse put it. Read off the pictures, which
// are kept for a person to look at.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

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

// A screen over which the pointer is parked: what opens it from play, a
// key at a time, each waited on by what the program says.
struct parkedScreen_s {
	const char* what;
	// The line the picture of the screen waits for; with none, the picture
	// is taken through the console once the last step is said.
	const char* armed;
	std::vector<std::pair<const char*, std::string>> steps;
	const char* parkedShot;
	const char* movedShot;
};

const parkedScreen_s kParkedScreens[] = {
	// Escape in play lets go of the mouse, which the program puts in the
	// middle; the end of the game's question opens over the pause menu.
	{"the end of the game's question", "Menu opened: zoxUIConfirmMenuInstance",
		{{"Escape", "Menu opened: zoxUIInGameMenuInstance\n"}, {"Down", "Menu cursor: 0, 1\n"},
			{"Down", "Menu cursor: 0, 2\n"}, {"Down", "Menu cursor: 0, 3\n"}, {"Down", "Menu cursor: 0, 4\n"},
			{"Down", "Menu cursor: 0, 5\n"}, {"Down", "Menu cursor: 0, 6\n"},
			{"Return", "Menu opened: zoxUIConfirmMenuInstance\n"}},
		"pointer-parked-end-game.png", "pointer-moved-end-game.png"},
	// The level's end lets go of the mouse; the title flies to the
	// intermission, its Continue in the middle of the window. The title's
	// line of its words under a screen comes once the screen is drawn; the
	// picture is taken through the console (a key pressed, as a player
	// presses one to go on).
	{"the intermission", nullptr,
		{{"F7", "Menu opened: zoxUIIntermissionInstance\n"}, {nullptr, "Title words drawn: 0 disc labels, plate hidden"}},
		"pointer-parked-intermission.png", "pointer-moved-intermission.png"},
};

TEST_F(ParkedPointerProgram, ThePointerParkedInTheMiddleHidesNoChoiceUntilTheMouseMoves) {
	// The one line of the console's history: up brings it back.
	WriteFile(userFolder / "consoleHistory.txt", "screenshot\r\n");
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	for (const parkedScreen_s& screen : kParkedScreens) {
		SCOPED_TRACE(screen.what);
		const std::string arm = screen.armed ? std::string("bind f8 \"screenshotonprint ") + screen.armed + "\"\n" : "";
		WriteFile(userFolder / "autoexec.cfg",
			kAnswerKeys + "developer 1\n" + arm + "bind f7 \"settriggervar LEVEL_END 1\"\nmap alpha\n");
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
		ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << Output();
		ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
		if (screen.armed) {
			ASSERT_TRUE(PressOnce(folder, display.name, "F8", "A screenshot waits for a line holding ")) << Output();
		}
		for (const auto& [key, said] : screen.steps) {
			ASSERT_TRUE(key ? Press(key, said) : WaitUntilSaidMore(folder, said, 0)) << Output();
		}
		const std::string saved = "Saved Screenshot ";
		if (!screen.armed) {
			PressKeys(display.name, {"grave", "Up", "Return"});
		}
		ASSERT_TRUE(WaitUntilSaidMore(folder, saved, 0)) << Output();
		if (!screen.armed) {
			PressKeys(display.name, {"grave"});
		}
		const auto lastShot = [&] {
			const std::string text = Output();
			const size_t line = text.rfind(saved) + saved.size();
			return fs::path(text.substr(line, text.find('\n', line) - line));
		};
		const fs::path parked = lastShot();
		KeepShot(parked, screen.parkedShot);

		// The mouse moved to the lower left, off every choice: the pointer
		// shows there. Its picture through the console (its panel is drawn
		// under the pointer).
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
		KeepShot(moved, screen.movedShot);
		int movedWidth = 0, movedHeight = 0;
		const std::vector<unsigned char> movedPixels = ReadPngPixels(moved, movedWidth, movedHeight);
		ASSERT_FALSE(movedPixels.empty()) << moved;

		const struct {
			const char* what;
			const std::vector<unsigned char>& pixels;
			int x, y;
			bool drawn;
		} cases[] = {
			{"parked in the middle, over the screen's choices", parkedPixels, width / 2, height / 2, false},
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

}
