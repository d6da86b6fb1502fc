// The pause menu's screens over a level, as a player sees them: the pause
// menu itself stands over the level darkened, every screen it opens stands
// on black, with nothing of the level (the view, the rear-view mirror, the
// HUD's lines) showing through its rows. Pictures are taken from the
// console the moment the screen says where its cursor is (developer 1).
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

struct pauseScreen_s {
	const char* screen;
	// What it says it opened: the options open on a page of their own.
	const char* opened;
	int width;
	int height;
};

// Screens the pause menu opens, at the sizes players saw the level through them.
const pauseScreen_s kPauseScreens[] = {
	{"zoxUICheatsMenuInstance", "zoxUICheatsMenuInstance", 1280, 1024},
	{"zoxUIOptionMenuInstance", "zoxUIOption", 1280, 1024},
	{"zoxUIOptionMenuInstance", "zoxUIOption", 1024, 640},
	{"zoxUIMissionInstance", "zoxUIMissionInstance", 1024, 640},
};

class PauseScreensProgram : public ProgramFolderTest, public ::testing::WithParamInterface<pauseScreen_s> {};

// Pixels of the picture that are not black: what shows behind the screen
// in its margins, where the screen itself draws nothing.
struct lit_s {
	size_t lit = 0;
	size_t all = 0;
};

lit_s LitInMargins(const std::vector<unsigned char>& pixels, int width, int height) {
	lit_s count;
	// The outer twentieth of each side: no screen reaches it.
	const int marginX = width / 20;
	const int marginY = height / 20;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			if (x >= marginX && x < width - marginX && y >= marginY && y < height - marginY) {
				continue;
			}
			const unsigned char* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			count.all += 1;
			count.lit += pixel[0] > 8 || pixel[1] > 8 || pixel[2] > 8 ? 1 : 0;
		}
	}
	return count;
}

TEST_P(PauseScreensProgram, APauseMenusScreenShowsNothingOfTheLevel) {
	const pauseScreen_s row = GetParam();
	// The first cursor line of the run is the pause menu's.
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nscreenshotonprint Menu cursor: 0, 0\nmap alpha\n");
	WriteFile(userFolder / "consoleHistory.txt",
		std::string("screenshotonprint Menu cursor: ; menu_push ") + row.screen + "\r\n");
	const fs::path base = BaseFolderWithPack(folder / "base");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder,
		{"-window", "-width", std::to_string(row.width), "-height", std::to_string(row.height), "+g_showintromovie",
			"0", "-basepath", base.string()},
		display.name);
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << Output();
	const std::string saved = "Saved Screenshot ";
	ASSERT_TRUE(PressOnce(folder, display.name, "Escape", saved)) << Output();
	// The screen from the console's history, over the pause menu.
	PressKeys(display.name, {"grave", "Up", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, "A screenshot waits for a line holding \"Menu cursor:\"", 0)) << Output();
	PressKeys(display.name, {"grave"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, saved, 1)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, std::string("Menu opened: ") + row.opened, 0)) << Output();

	const std::string text = Output();
	const auto shotAt = [&text, &saved](size_t from) {
		const size_t at = text.find(saved, from);
		return fs::path(text.substr(at + saved.size(), text.find('\n', at) - at - saved.size()));
	};
	const fs::path pausePicture = shotAt(0);
	const fs::path screenPicture = shotAt(text.find(saved) + 1);
	int width = 0, height = 0;
	const std::vector<unsigned char> pause = ReadPngPixels(pausePicture, width, height);
	ASSERT_FALSE(pause.empty()) << pausePicture;
	const lit_s darkened = LitInMargins(pause, width, height);
	EXPECT_GT(darkened.lit, darkened.all / 2) << "the pause menu stands over the darkened level";
	const std::vector<unsigned char> screen = ReadPngPixels(screenPicture, width, height);
	ASSERT_FALSE(screen.empty()) << screenPicture;
	const lit_s behind = LitInMargins(screen, width, height);
	EXPECT_EQ(behind.lit, 0u) << row.screen << " at " << row.width << "x" << row.height << ": " << behind.lit
							  << " of its " << behind.all << " margin pixels show the level";
	const std::string name = std::string("pause-") + row.screen + "-" + std::to_string(row.width) + "x" +
		std::to_string(row.height) + ".png";
	KeepShot(screenPicture, name.c_str());

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(Screens, PauseScreensProgram, ::testing::ValuesIn(kPauseScreens),
	[](const ::testing::TestParamInfo<pauseScreen_s>& info) {
		return std::string(info.param.screen) + "_" + std::to_string(info.param.width) + "x" +
			std::to_string(info.param.height);
	});

}
