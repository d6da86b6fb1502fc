// The pointer on the title's discs picks what the player sees: pointed at
// the middle of a disc's label (found in a picture of the title, where the
// lit label is the only full cyan), it lights that disc, not the one the
// words hang over; a click there chooses it. At the window sizes where the
// labels hang lowest over the next disc.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramFakeKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class TitlePointerProgram : public ProgramFolderTest {};

// The middle of the lit label's full cyan in the picture; false when there
// is none.
bool LitLabelMiddle(const fs::path& picture, int& x, int& y) {
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(picture, width, height);
	int left = width, right = -1, top = height, bottom = -1;
	for (int row = 0; row < height; ++row) {
		for (int column = 0; column < width; ++column) {
			const unsigned char* p = &pixels[(static_cast<size_t>(row) * width + column) * 4];
			if (p[0] < 60 && p[1] > 225 && p[2] > 225) {
				left = std::min(left, column);
				right = std::max(right, column);
				top = std::min(top, row);
				bottom = std::max(bottom, row);
			}
		}
	}
	x = (left + right) / 2;
	y = (top + bottom) / 2;
	return right >= left && bottom >= top;
}

TEST_F(TitlePointerProgram, PointingAtALabelLightsAndChoosesItsOwnDisc) {
	const char* const labels[] = {"$wheel_main_startgame", "$wheel_main_options", "$wheel_main_extras",
		"$wheel_main_changelog", "$wheel_main_credits", "$wheel_main_exitgame"};
	const struct {
		const char* width;
		const char* height;
	} sizes[] = {{"1280", "1024"}, {"1280", "720"}};
	for (const auto& size : sizes) {
		SCOPED_TRACE(std::string(size.width) + "x" + size.height);
		WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f12 screenshot\n");
		const fs::path base = folder / (std::string("base-") + size.height);
		BaseFolderWithPack(base);
		program = StartProgram(folder,
			{"-window", "-width", size.width, "-height", size.height, "+g_showintromovie", "0", "+developer", "1",
				"-basepath", base.string()},
			display.name);
		ASSERT_TRUE(SignIn(folder, display.name)) << Output();
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", 120)) << Output();

		// Each label's middle, lit in turn by the keys.
		int middleX[6] = {}, middleY[6] = {};
		for (int disc = 0; disc < 6; ++disc) {
			if (disc > 0) {
				const std::string lit = std::string("Title disc lit: ") + labels[disc] + "\n";
				const size_t before = TimesSaid(folder, lit);
				ASSERT_TRUE(TapKey(display.name, "Down"));
				ASSERT_TRUE(WaitUntilSaidMore(folder, lit, before)) << Output();
			}
			const std::string shot = TakeShot(folder, display.name, "F12", base);
			ASSERT_FALSE(shot.empty()) << Output();
			ASSERT_TRUE(LitLabelMiddle(base / shot, middleX[disc], middleY[disc])) << labels[disc] << " in " << shot;
			if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep && disc == 2) {
				std::error_code ignored;
				fs::copy_file(base / shot, fs::path(keep) / (std::string("title-extras-") + size.height + ".png"),
					fs::copy_options::overwrite_existing, ignored);
			}
		}

		// Pointed at, each label lights its own disc (Exit game is lit: from
		// the top down, every one is a change).
		for (int disc = 0; disc < 6; ++disc) {
			SCOPED_TRACE(labels[disc]);
			const std::string lit = std::string("Title disc lit: ") + labels[disc] + "\n";
			const size_t before = TimesSaid(folder, lit);
			const size_t anyBefore = TimesSaid(folder, "Title disc lit: ");
			ASSERT_TRUE(FakePointer(display.name, middleX[disc], middleY[disc], false));
			ASSERT_TRUE(WaitUntilSaidMore(folder, "Title disc lit: ", anyBefore)) << LastLines(Output());
			ASSERT_TRUE(TakeKeys(folder, display.name, 1)) << Output();
			EXPECT_EQ(TimesSaid(folder, lit), before + 1) << "pointed at at " << middleX[disc] << ", " << middleY[disc]
														  << "\n" << LastLines(Output(), 8);
		}

		// A click on extras chooses extras.
		const size_t chosen = TimesSaid(folder, "Title disc chosen at tick ");
		ASSERT_TRUE(FakePointer(display.name, middleX[2], middleY[2], true));
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Title disc chosen at tick ", chosen)) << Output();
		const std::string output = Output();
		const size_t last = output.rfind("Title disc chosen at tick ");
		EXPECT_NE(output.find(": $wheel_main_extras\n", last), std::string::npos)
			<< output.substr(last, output.find('\n', last) - last);
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
		program = -1;
	}
}

}
