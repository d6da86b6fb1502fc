// The campaign played from its first level to the credits in the running
// program, at the smallest window the game offers and at a wide one: each
// level is ended at once (a developer's trigger), each intermission is
// continued by one Return, each following level started from its
// description, and the last level's ending leads to the credits. A first
// completion's intermission holds its unlock row: at 640 x 480 its Continue
// fell off the window and no key left it. Each step waits on what the
// program printed (developer 1).
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

struct windowSize_s {
	int width;
	int height;
};

// The campaign in order, as the level list chains it.
const char* const kCampaign[] = {"deepshaft", "ironworks", "floodgate", "cinderhold", "reactor"};

class CampaignToCreditsProgram : public ProgramFolderTest, public ::testing::WithParamInterface<windowSize_s> {
protected:
	// Presses the key (a menu takes it) and waits for the output to say text
	// once more.
	bool Step(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
};

}

TEST_P(CampaignToCreditsProgram, EachIntermissionContinuedByReturnLeadsOnToTheCredits) {
	const windowSize_s size = GetParam();
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f7 \"settriggervar LEVEL_END 1\"\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder,
		{"-window", "-width", std::to_string(size.width), "-height", std::to_string(size.height), "+g_showintromovie",
			"0", "+developer", "1"},
		display.name);
	// Start game, single player, normal; the first level from its description.
	ASSERT_TRUE(ReachTheLevelSelect(folder, display.name)) << Output();
	ASSERT_TRUE(StartTheLitLevel(folder, display.name)) << Output();

	const std::string description = "Menu opened: zoxUILevelDescriptionInstance\n";
	const std::string fitted = "Level briefing fitted to ";
	for (size_t level = 0; level < std::size(kCampaign); ++level) {
		SCOPED_TRACE(kCampaign[level]);
		ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, level)) << LastLines(Output());
		const std::string intermission = std::string("Intermission of ") + kCampaign[level] + ": time ";
		const size_t laidOut = TimesSaid(folder, "Intermission rows ");
		ASSERT_TRUE(PressOnce(folder, display.name, "F7", intermission)) << LastLines(Output());
		// Once the screen is laid out and takes keys: one Return.
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Intermission rows ", laidOut)) << LastLines(Output());
		const size_t descriptions = TimesSaid(folder, description);
		const size_t fits = TimesSaid(folder, fitted);
		ASSERT_TRUE(Step("Return", "Menu closed: zoxUIIntermissionInstance\n")) << LastLines(Output());
		if (level + 1 == std::size(kCampaign)) {
			break;
		}
		// The level this one unlocked, started from its description (the
		// developer's trigger turned the achievements off: the question
		// before the start is answered on its first row).
		ASSERT_TRUE(WaitUntilSaidMore(folder, description, descriptions)) << LastLines(Output());
		ASSERT_TRUE(WaitUntilSaidMore(folder, fitted, fits)) << LastLines(Output());
		const size_t loads = TimesSaid(folder, "Game state: change level\n");
		const size_t questions = TimesSaid(folder, "Menu opened: zoxUIConfirmMenuInstance\n");
		ASSERT_TRUE(PressKeys(display.name, {"Return"}));
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Game state: change level\n", loads, 10) ||
			(TimesSaid(folder, "Menu opened: zoxUIConfirmMenuInstance\n") > questions &&
				Step("Return", "Game state: change level\n")))
			<< LastLines(Output());
	}
	// The last level's ending, then the credits.
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Game state: credits\n", 0)) << LastLines(Output());

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, CampaignToCreditsProgram,
	::testing::Values(windowSize_s{640, 480}, windowSize_s{1280, 720}),
	[](const ::testing::TestParamInfo<windowSize_s>& info) {
		return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
	});
