// The campaign's screens and the cheat screens in the running program,
// driven by keys: the title screen's single-player discs open the level
// select, which lists the unlocked level and starts it from its
// description; the finished level comes back to the title screen and its
// intermission, whose "continue" after the campaign's last level rolls the
// credits; a code typed on the cheat entry's keyboard unlocks its
// cheat, which the cheats menu then offers and switches. The level list is
// a loose one over the pack's (developer mode), making the sample level the
// campaign's first. With developer 1 the screens say what they show; each
// step waits on that.
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "main_pc/ProgramKeys.h"
#include "main_pc/ride/RideTable.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class CampaignMenusProgram : public ProgramFolderTest {};

}

TEST_F(CampaignMenusProgram, TheLevelSelectStartsTheLevelItsEndShowsTheIntermissionAndACodeUnlocksItsCheat) {
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "bind f3 \"menu_push zoxUIOptionEnterCheatMenuInstance\"\n"
					  "bind f4 \"menu_push zoxUICheatsMenuInstance\"\n"
					  "bind f5 cvar_psychedelic\n"
					  "bind f7 \"settriggervar LEVEL_END 1\"\n"
					  // The campaign's end, pictured once the credits' first line in
					  // yellow stands whole on the screen (after their fade-in).
					  "screenshotonprint ticks: A Quorrin Studios game\n");
	const fs::path base = BaseFolderWithPack(folder / "campaignBase");
	WriteFile(base / "defs" / "levels.txt", "SP_Level 0 { filename alpha bUnlocked 1 }\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder,
		{"-window", "-width", "640", "-height", "480", "+g_showintromovie", "0", "+developer", "1", "-basepath",
			base.string()},
		display.name);
	// Start game, single player, normal: the level select lists level 0,
	// chosen, then started from its description.
	ASSERT_TRUE(ReachTheLevelSelect(folder, display.name, "Level select lists 1: Test Site Alpha\n")) << Output();
	ASSERT_TRUE(StartTheLitLevel(folder, display.name)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", kFadedIn, kWaitSeconds)) << Output();
	ExpectInOrder(Output(), {"Menu opened: zoxUILevelDescriptionInstance", "Game state: change level\n",
								"Game state: play loop\n", kFadedIn},
		"the description starts the level");

	// The level's end: back to the title screen, which shows the intermission.
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Exit reached.\n")) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title screen opens zoxUIIntermissionInstance", kWaitSeconds)) << Output();
	const std::string intermission = "Intermission of alpha: time 00:";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", intermission, kWaitSeconds)) << Output();
	const std::string text = Output();
	const size_t said = text.find(intermission);
	const std::string line = text.substr(said, text.find('\n', said) - said);
	EXPECT_NE(line.find(", kills 0 / "), std::string::npos) << line;
	const std::string measured = "zoxGameModeSP::LevelEnded: Level completion time - ";
	const size_t at = text.find(measured);
	ASSERT_NE(at, std::string::npos) << text;
	EXPECT_NE(line.find("time " + text.substr(at + measured.size(), 8) + ","), std::string::npos)
		<< "the time the rules measured: " << line;
	// The level's end and the screens that follow are news, not warnings.
	const std::string warnings = ReadFile(folder / "stderr.txt");
	for (const char* news : {measured.c_str(), "Title screen opens "}) {
		EXPECT_EQ(warnings.find(news), std::string::npos) << news << " went to the warnings:\n" << warnings;
	}
	// The campaign's only level: "continue" ends the campaign with the
	// credits, and a press leads from them back to the title screen.
	const std::string endShot = NextShotName(base);
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUIIntermissionInstance", kWaitSeconds)) << Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Return", "Game state: credits\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Saved Screenshot " + (base / endShot).string(), 0)) << Output();
	const rideTable::table_s credits = rideTable::ReadTable(
		"check end 0 240 639 479 colour 0 255 255 70 >= 100   # the credits' first heading in cyan\n"
		"check end 0 240 639 479 colour 255 255 0 80 >= 100   # a line in yellow\n");
	ASSERT_TRUE(credits.error.empty()) << credits.error;
	rideTable::ExpectShot(credits, "the campaign's end", "campaign", "end", base / endShot);
	const std::string title = "Game state: title screen\n";
	// Any key leaves the credits once they have faded in, the first only.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneCredits: faded in after ", kWaitSeconds)) << Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", title)) << Output();

	// A code typed on the keyboard: the cursor goes to Enter, which submits it.
	ASSERT_TRUE(PressOnce(folder, display.name, "F3", "Menu opened: zoxUIOptionEnterCheatMenuInstance")) << Output();
	// A code of letters all different: the display may pass a key pressed
	// again soon as the first press held.
	for (const char* letter : {"k", "a", "l", "e", "i", "d", "o"}) {
		PressKeys(display.name, {letter});
	}
	PressKeys(display.name, {"Return"});
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Cheat entry ", kWaitSeconds)) << Output();
	EXPECT_NE(Output().find("Cheat entry unlocks KALEIDO: Cheat unlocked: Psychedelic\n"), std::string::npos)
		<< Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", "Menu closed: zoxUIOptionEnterCheatMenuInstance")) << Output();

	// The cheats menu offers exactly that cheat; its box switches the setting.
	ASSERT_TRUE(PressOnce(folder, display.name, "F4", "Cheats menu offers 1: cb_psyc\n")) << Output();
	// Closed after the press, so the press has been taken; then the setting
	// answers its key.
	PressKeys(display.name, {"Return"});
	ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", "Menu closed: zoxUICheatsMenuInstance")) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "cvar_psychedelic: ")) << Output();
	EXPECT_NE(Output().find("cvar_psychedelic: 1"), std::string::npos) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

namespace {

// Every campaign level's briefing, as its level file words it.
const char* const kBriefings[][2] = {
	{"Deep Shaft", "Crystals glint in the rock: collect them all."},
	{"Ironworks", "The conveyor in the casting hall pushes hard: ride with it, not against it."},
	{"Floodgate", "The pumps in the bay beside the first lock can drain it."},
	{"Cinderhold", "The forge floor is molten: keep off it."},
	{"Reactor", "The coolant in the tank beside the turbines burns."},
	{"Crystal Vault", "The ram charges down the hangar: meet it from the side."},
};

struct briefingSize_s {
	int width;
	int height;
	bool keepShots;
};

const briefingSize_s kBriefingSizes[] = {
	{640, 480, true},
	{1024, 640, true},
	{1280, 720, false},
	{1280, 1024, false},
};

// The text with each run of spaces and line breaks as one space.
std::string OneLine(const std::string& text) {
	std::string out;
	for (char c : text) {
		const bool space = c == ' ' || c == '\n' || c == '\r';
		if (space && (out.empty() || out.back() == ' ')) {
			continue;
		}
		out += space ? ' ' : c;
	}
	return out;
}

class LevelBriefingProgram : public ProgramFolderTest, public ::testing::WithParamInterface<briefingSize_s> {};

}

// Each level's description shows its briefing whole, its last sentence
// included, at every window size a player may choose: the briefing is
// fitted to its box, and a box measured too short cut whole lines without
// a word. The screen says what its labels hold (developer 1); a picture of
// each description is kept at the two smallest sizes.
TEST_P(LevelBriefingProgram, EveryLevelsBriefingIsShownWhole) {
	const briefingSize_s size = GetParam();
	std::string profile = "profile\n{\n";
	for (const char* level : {"deepshaft", "ironworks", "floodgate", "cinderhold", "reactor", "crystalvault"}) {
		profile += std::string("\t\"stat.") + level + ".bUnlocked\" \"1\"\n";
	}
	WriteFile(userFolder / "profile.zdict", profile + "}\n");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 \"menu_push zoxUILevelSelectInstance\"\n");
	// The console's one line of history, brought back by Up over the screens.
	WriteFile(userFolder / "consoleHistory.txt", "screenshotonprint Level briefing fitted\r\n");
	const fs::path base = BaseFolderWithPack(folder / "briefingBase");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	program = StartProgram(folder,
		{"-window", "-width", std::to_string(size.width), "-height", std::to_string(size.height), "+g_showintromovie",
			"0", "+developer", "1", "-basepath", base.string()},
		display.name);
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds)) << Output();
	ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "Level select lists 6: ")) << Output();

	const std::string opened = "Menu opened: zoxUILevelDescriptionInstance\n";
	const std::string fitted = "Level briefing fitted to ";
	const std::string armed = "A screenshot waits for a line holding";
	const std::string saved = "Saved Screenshot ";
	for (size_t level = 0; level < std::size(kBriefings); ++level) {
		SCOPED_TRACE(kBriefings[level][0]);
		// A picture of the description as soon as its briefing is fitted,
		// armed from the console over the level list.
		const size_t arms = TimesSaid(folder, armed);
		PressKeys(display.name, {"grave", "Up", "Return"});
		ASSERT_TRUE(WaitUntilSaidMore(folder, armed, arms)) << Output();
		PressKeys(display.name, {"grave"});
		const size_t shots = TimesSaid(folder, saved);
		// Once: the list is open and takes it, and a second press would
		// start the level from the description it opened.
		ASSERT_TRUE(PressAndWait(folder, display.name, "Return", opened)) << Output();
		ASSERT_TRUE(WaitUntilSaidMore(folder, saved, shots)) << Output();
		// What the briefing's box showed last when the picture was taken.
		const std::string text = Output();
		const size_t line = text.rfind(saved);
		const size_t at = text.rfind(fitted, line);
		ASSERT_NE(at, std::string::npos) << text;
		ASSERT_GT(at, text.rfind(armed)) << "fitted before this screen was asked for";
		const std::string shown = OneLine(text.substr(at, text.rfind(saved) - at));
		EXPECT_NE(shown.find(kBriefings[level][1]), std::string::npos)
			<< size.width << "x" << size.height << " cut the briefing: " << shown;
		const fs::path shot = text.substr(line + saved.size(), text.find('\n', line) - line - saved.size());
		int width = 0, height = 0;
		EXPECT_FALSE(ReadPngPixels(shot, width, height).empty()) << shot;
		EXPECT_EQ(width, size.width) << shot;
		if (size.keepShots) {
			const std::string name = "briefing-" + std::to_string(size.width) + "x" + std::to_string(size.height) +
				"-" + std::to_string(level) + ".png";
			KeepShot(shot, name.c_str());
		}
		// Back to the list, on to the next level.
		const size_t lists = TimesSaid(folder, "Menu opened: zoxUILevelSelectInstance\n");
		ASSERT_TRUE(PressKeys(display.name, {"Escape"}));
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUILevelSelectInstance\n", lists)) << Output();
		if (level + 1 < std::size(kBriefings)) {
			const std::string next = "Menu cursor: 0, " + std::to_string(level + 1) + "\n";
			const size_t moves = TimesSaid(folder, next);
			ASSERT_TRUE(PressKeys(display.name, {"Down"}));
			ASSERT_TRUE(WaitUntilSaidMore(folder, next, moves)) << Output();
		}
	}

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LevelBriefingProgram, ::testing::ValuesIn(kBriefingSizes),
	[](const ::testing::TestParamInfo<briefingSize_s>& info) {
		return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
	});
