// The screens before play, run as a user runs the program: the sign-in
// screen comes first and prompts only after two and a half seconds of its
// ticks, a press leads to the title screen, the credits roll from it and a
// press after their fade-in leads back, and a level without its collision
// file goes back to the title screen saying which level and file.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <string>
#include <vector>

// Included last: the X headers define short macro names.
#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class FrontEndProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxFrontEndXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		userFolder = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}
	std::string Output() const { return ReadFile(folder / "stdout.capture"); }

	fs::path folder;
	fs::path userFolder;
};

TEST_F(FrontEndProgram, SignInPromptsThenTheTitleTheCreditsAndAMissingCollisionFileLeadBackToTheTitle) {
	// Loose files of the base folder beside the pack (developer 1): a level
	// with the sample level's geometry but no collision trees.
	const fs::path base = BaseFolderWithPack(folder / "base");
	fs::create_directories(base / "levels" / "nobsp");
	fs::copy_file(fs::path(ZOX_GENERATED_DIR) / "levels" / "alpha" / "alpha.mxv", base / "levels" / "nobsp" / "nobsp.mxv");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f5 showcredits\nbind f6 \"map nobsp\"\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program =
		StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);

	// The sign-in screen first; its prompt after 2.5 seconds of its own ticks.
	const std::string prompt = "zoxMorvaneSignIn: the prompt shows after ";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", prompt, kWaitSeconds)) << Output();
	EXPECT_GE(NumberAfter(Output(), prompt), 150) << "2.5 seconds of 60 ticks:\n" << Output();
	EXPECT_EQ(Output().find("Game state: title screen"), std::string::npos) << "nothing before the press:\n" << Output();
	ExpectInOrder(Output(), {"Game state: sign-in\n", prompt}, "the sign-in screen comes first");

	// The version lines stand at the bottom right: the engine's in red, the
	// game's in yellow under it.
	const std::string shot = TakeShot(folder, display.name, "F12", base);
	ASSERT_FALSE(shot.empty()) << Output();
	int width = 0;
	int height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
	ASSERT_FALSE(pixels.empty()) << shot;
	size_t red = 0;
	size_t yellow = 0;
	for (int y = height / 2; y < height; ++y) {
		for (int x = width / 2; x < width; ++x) {
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			red += p[0] > 150 && p[1] < 80 && p[2] < 80 ? 1 : 0;
			yellow += p[0] > 150 && p[1] > 150 && p[2] < 80 ? 1 : 0;
		}
	}
	EXPECT_GT(red, 20u) << "the engine's version line";
	EXPECT_GT(yellow, 20u) << "the game's version line";

	// Enter (menu_select) signs the player in: the title screen follows.
	EXPECT_TRUE(SignIn(folder, display.name)) << Output();

	// The credits, left with a press once they have faded in.
	EXPECT_TRUE(PressOnce(folder, display.name, "F5", "Game state: credits\n")) << Output();
	const std::string leaving = "zoxMorvaneCredits: asked to leave after ";
	EXPECT_TRUE(PressUntil(folder, display.name, "Return", leaving)) << Output();
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Game state: title screen\n", 1)) << Output();
	EXPECT_GE(NumberAfter(Output(), leaving), 60) << "presses in the first second are ignored:\n" << Output();

	// The level without its collision file never reaches the play loop.
	const std::string refused = "the level \"nobsp\" cannot be played (levels/nobsp/nobsp.bsp is missing)";
	EXPECT_TRUE(PressOnce(folder, display.name, "F6", refused)) << Output();
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Game state: title screen\n", 2)) << Output();
	ExpectInOrder(Output(), {"Game state: change level\n", refused, "Game state: title screen\n"},
		"the refused level goes back to the title screen");
	EXPECT_EQ(Output().find("Game state: play loop"), std::string::npos) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

// The share of a band of rows (from first, count many), or of columns, that
// is pure black: the void beside a picture, not its own dark ground.
double BlackShare(const std::vector<unsigned char>& pixels, int width, int height, bool columns, int first, int count) {
	size_t black = 0;
	const int across = columns ? height : width;
	for (int line = first; line < first + count; ++line) {
		for (int at = 0; at < across; ++at) {
			const int x = columns ? line : at;
			const int y = columns ? at : line;
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			black += p[0] < 6 && p[1] < 6 && p[2] < 6 ? 1 : 0;
		}
	}
	return static_cast<double>(black) / (static_cast<double>(across) * count);
}

TEST_F(FrontEndProgram, TheSignInAndCreditsPicturesFillTheWindowWhateverItsShape) {
	// Windows of other shapes than the pictures' (two to one), the whole
	// screen's 1280 x 1024 among them: no black bands at any edge. The
	// credits are reached from the title with showcredits.
	const struct {
		const char* width;
		const char* height;
		bool credits;
	} cases[] = {
		{"1280", "1024", false},
		{"1024", "640", false},
		{"640", "480", false},
		{"1280", "1024", true},
		{"1280", "720", true},
	};
	for (const auto& c : cases) {
		const std::string size = std::string(c.width) + "x" + c.height;
		const std::string screen = c.credits ? "credits" : "sign-in";
		SCOPED_TRACE(screen + " " + size);
		const fs::path base = BaseFolderWithPack(folder / ("base-" + screen + "-" + size));
		WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f7 showcredits\n");
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder,
			{"-window", "-width", c.width, "-height", c.height, "+g_showintromovie", "0", "-basepath", base.string()},
			display.name);
		// Each run writes its output afresh.
		ASSERT_TRUE(WaitUntilSaidMore(folder, "zoxMorvaneSignIn: the prompt shows after ", 0)) << Output();
		if (c.credits) {
			ASSERT_TRUE(PressOnce(folder, display.name, "Return", "Game state: title screen\n")) << Output();
			ASSERT_TRUE(PressOnce(folder, display.name, "F7", "zoxMorvaneCredits: faded in after ")) << Output();
		}
		const std::string shot = TakeShot(folder, display.name, "F12", base);
		ASSERT_FALSE(shot.empty()) << Output();
		KeepShot(base / shot, (screen + "-" + size + ".png").c_str());
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		ASSERT_FALSE(pixels.empty()) << shot;
		EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height), size);
		const int rows = std::max(height / 20, 1);
		const int columns = std::max(width / 20, 1);
		EXPECT_LT(BlackShare(pixels, width, height, false, 0, rows), 0.5) << "a black band over the picture";
		EXPECT_LT(BlackShare(pixels, width, height, false, height - rows, rows), 0.5) << "a black band under the picture";
		EXPECT_LT(BlackShare(pixels, width, height, true, 0, columns), 0.5) << "a black band left of the picture";
		EXPECT_LT(BlackShare(pixels, width, height, true, width - columns, columns), 0.5)
			<< "a black band right of the picture";
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	}
}

TEST_F(FrontEndProgram, AScreenOverTheSignInScreenStandsOnBlack) {
	// The options opened over the sign-in screen once its picture has faded
	// in and its prompt shows; the picture of the frame right after a key
	// in them holds none of the logo, the prompt (cyan) or the engine's
	// version line (red).
	const fs::path base = BaseFolderWithPack(folder / "base");
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nbind f5 \"menu_push zoxUIOptionMenuInstance\"\n");
	WriteFile(userFolder / "consoleHistory.txt", "screenshotonprint Menu cursor: \r\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program =
		StartProgram(folder, {"-window", "+g_showintromovie", "0", "-basepath", base.string()}, display.name);
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds))
		<< Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Menu cursor: 0, 0\n")) << Output();
	const std::string armed = "A screenshot waits for a line holding ";
	PressKeys(display.name, {"grave", "Up", "Return"});
	ASSERT_TRUE(WaitUntilSaidMore(folder, armed, 0)) << Output();
	PressKeys(display.name, {"grave"});
	const std::string saved = "Saved Screenshot ";
	ASSERT_TRUE(PressKeys(display.name, {"Down"}) && WaitUntilSaidMore(folder, saved, 0)) << Output();
	const std::string text = Output();
	const size_t line = text.find(saved) + saved.size();
	const fs::path shot(text.substr(line, text.find('\n', line) - line));
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(shot, width, height);
	ASSERT_FALSE(pixels.empty()) << shot;
	size_t cyan = 0;
	size_t red = 0;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			cyan += p[0] < 100 && p[1] > 120 && p[2] > 120 && std::abs(p[1] - p[2]) < 60 ? 1 : 0;
			red += p[0] > 60 && p[1] < 30 && p[2] < 30 ? 1 : 0;
		}
	}
	EXPECT_LT(cyan, 20u) << "the sign-in picture or prompt behind the options";
	EXPECT_LT(red, 20u) << "the engine's version line behind the options";
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

}
