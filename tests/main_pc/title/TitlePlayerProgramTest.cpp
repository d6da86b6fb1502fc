// Who the player is, as the title shows it: signed in under the name the
// "playername" setting gives, else the system user's (Linux sets no
// USERNAME), with that name and a picture at the bottom right of the room;
// a plate of one colour stands for the picture the service has none of.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class TitlePlayerProgram : public ProgramFolderTest {};

// The share of the square's pixels that are its commonest colour.
double CommonestShare(const std::vector<unsigned char>& pixels, int width, int left, int top, int side) {
	std::map<uint32_t, int> counts;
	int most = 0;
	for (int y = top; y < top + side; ++y) {
		for (int x = left; x < left + side; ++x) {
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			const int n = ++counts[(uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]];
			most = std::max(most, n);
		}
	}
	return static_cast<double>(most) / (side * side);
}

TEST_F(TitlePlayerProgram, TheTitleNamesThePlayerAndShowsAPictureOfThem) {
	const passwd* account = getpwuid(getuid());
	ASSERT_NE(account, nullptr);
	// In a small window the name is still as tall as the menus' own text
	// there, never below their floor: its lit rows span at least this many
	// of the window's pixels.
	const struct {
		std::vector<std::string> arguments;
		std::string name;
		std::string shot;
		int nameRows;
	} cases[] = {
		{{}, account->pw_name, account->pw_name, 8},
		{{"+playername", "Tess"}, "Tess", "Tess", 8},
		{{"+playername", "Tess", "-width", "640", "-height", "480"}, "Tess", "Tess-640x480", 7},
		{{"+playername", "Tess", "-width", "1024", "-height", "640"}, "Tess", "Tess-1024x640", 9},
	};
	// As on a Debian desktop: no USERNAME.
	const char* username = std::getenv("USERNAME");
	const std::string savedUsername = username ? username : "";
	unsetenv("USERNAME");
	for (const auto& c : cases) {
		SCOPED_TRACE(c.shot);
		WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f12 screenshot\n");
		const fs::path base = folder / ("base-" + c.shot);
		fs::remove_all(base);
		BaseFolderWithPack(base);
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0", "-basepath", base.string()};
		arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
		program = StartProgram(folder, arguments, display.name);
		ASSERT_TRUE(SignIn(folder, display.name)) << Output();
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", 120)) << Output();
		EXPECT_NE(Output().find("Online: signed in as '" + c.name + "'"), std::string::npos) << Output();

		const std::string shot = TakeShot(folder, display.name, "F12", base);
		ASSERT_FALSE(shot.empty()) << Output();
		KeepShot(base / shot, ("title-player-" + c.shot + ".png").c_str());
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		ASSERT_FALSE(pixels.empty()) << shot;
		// The picture's square (64 pixels of a screen 1080 high, its corner at
		// 92.5% of the window), inside its letter's reach.
		const double scale = height / 1080.0;
		const int side = static_cast<int>(64.0 * scale);
		const int left = static_cast<int>(0.925 * width) - side;
		const int top = static_cast<int>(0.925 * height) - side;
		EXPECT_GT(CommonestShare(pixels, width, left + 2, top + 2, side - 4), 0.5) << "a plate for the picture";
		// The name left of it: light letters over the dark room.
		int light = 0, firstRow = height, lastRow = -1;
		for (int y = top + side / 4; y < std::min(top + 2 * side, height); ++y) {
			for (int x = std::max(left - side * 4, 0); x < left - 4; ++x) {
				const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
				const bool lit = p[0] > 200 && p[1] > 200 && p[2] > 200;
				light += lit ? 1 : 0;
				firstRow = lit ? std::min(firstRow, y) : firstRow;
				lastRow = lit ? std::max(lastRow, y) : lastRow;
			}
		}
		EXPECT_GT(light, 20) << "the player's name beside the picture";
		EXPECT_GE(lastRow - firstRow + 1, c.nameRows) << "the name's height in a " << width << " x " << height << " window";
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, 120), 0) << ReadFile(folder / "stderr.txt");
		program = -1;
	}
	if (!savedUsername.empty()) {
		setenv("USERNAME", savedUsername.c_str(), 1);
	}
}

}
