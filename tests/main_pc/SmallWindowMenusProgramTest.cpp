// Every menu screen in the running program at 640 x 480, the smallest window
// the game offers, holding the most rows it can: each entry lies inside the
// window (or in a scroll list's reach) and answers its key. The intermission
// comes from a level's real end with its unlock and reward rows; the other
// screens are pushed from the console over it. The menu stack's dump says
// where each entry stands ("shown", "scrolled", "hidden" or "cut"); each step
// waits on what the program printed (developer 1).
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "main_pc/ProgramKeys.h"

namespace {

namespace fs = std::filesystem;
using namespace programRun;

class SmallWindowMenusProgram : public ProgramFolderTest {
protected:
	// Runs a console line over whatever is shown: the console's one line of
	// history execs "step.cfg", written here first. Closing the console is a
	// press of its own: a release and a press of one key in one go read as
	// the key held.
	bool RunLine(const std::string& line, const std::string& answer) {
		WriteFile(userFolder / "step.cfg", line + "\n");
		const size_t before = TimesSaid(folder, answer);
		PressKeys(display.name, {"grave", "Up", "Return"});
		const bool answered = WaitUntilSaidMore(folder, answer, before);
		PressKeys(display.name, {"grave"});
		return answered;
	}
	// Presses the key and waits for the output to say text once more.
	bool Step(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return PressKeys(display.name, {key}) && WaitUntilSaidMore(folder, text, before);
	}
	// The dump of the active screen, from its "Active menu" line on.
	std::string Dump(const std::string& screen) {
		const std::string heading = "Active menu: " + screen + " at ";
		if (!RunLine("menu_dump", heading)) {
			return "";
		}
		// The heading, then its lines, each indented.
		const std::string text = Output();
		size_t end = text.find('\n', text.rfind(heading));
		while (end != std::string::npos && text.compare(end + 1, 2, "  ") == 0) {
			end = text.find('\n', end + 1);
		}
		const size_t at = text.rfind(heading);
		return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
	}
	// Every entry line of a dump that does not stand where the player can
	// reach it, and the number of entries.
	static std::vector<std::string> CutEntries(const std::string& dump, size_t& entries) {
		std::vector<std::string> cut;
		entries = 0;
		for (size_t at = dump.find("  cell "); at != std::string::npos; at = dump.find("  cell ", at + 1)) {
			const std::string line = dump.substr(at, dump.find('\n', at) - at);
			++entries;
			const bool reachable = line.size() > 6 &&
				(line.compare(line.size() - 6, 6, " shown") == 0 || line.compare(line.size() - 9, 9, " scrolled") == 0 ||
					line.compare(line.size() - 7, 7, " hidden") == 0);
			if (!reachable) {
				cut.push_back(line);
			}
		}
		return cut;
	}
};

// The screens a player meets, each pushed over the intermission. The
// lobby lists all its rows whoever is in it; the long name is the player's.
// The lobby asks before its back key leaves it.
const char* const kAskingToLeave = "zoxUILobbyInstance";
const char* const kScreens[] = {
	"zoxUIInGameMenuInstance",
	"zoxUIOptionInputMenuInstance",
	"zoxUIOptionBindingMenuInstance",
	"zoxUIOptionAudioMenuInstance",
	"zoxUIOptionGameplayMenuInstance",
	"zoxUIOptionGraphicsMenuInstance",
	"zoxUIOptionVideoMenuInstance",
	"zoxUIOptionBrightnessMenuInstance",
	"zoxUIOptionBikeComputerDlg",
	"zoxUIOptionSkinSelectionMenuInstance",
	"zoxUIOptionEnterCheatMenuInstance",
	"zoxUICheatsMenuInstance",
	"zoxUIUnlockablesInstance",
	"zoxUIGalleryInstance",
	"zoxUIMissionInstance",
	"zoxUILevelSelectInstance",
	"zoxUILevelDescriptionInstance",
	"zoxUIMultiplayerInstance",
	"zoxUIJoinAddressInstance",
	"zoxUIPublicLobbyTypeInstance",
	"zoxUISplitscreenSelectInstance",
	"zoxUILobbyInstance",
	"zoxUILobbyOptionsMenuInstance",
	"zoxUIMPLevelSelectInstance",
	"zoxMPItemMenuInstance",
	"zoxUITeamInstance",
	"zoxUILanguageMenuInstance",
	"zoxUIChangeLogMenuInstance",
	"zoxUISaveMenuInstance",
	"zoxUILoadMenuInstance",
};

}

TEST_F(SmallWindowMenusProgram, EveryScreenAt640x480KeepsEachEntryInsideTheWindowAndAnsweringItsKey) {
	// A second level that the first unlocks, and the first's one secret
	// found before its end: the intermission's unlock and reward rows. The
	// picture of the intermission is taken once its layout has settled.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "bind f7 \"settriggervar secret1 1; settriggervar LEVEL_END 1\"\n"
					  "screenshotonprint Intermission rows \n");
	WriteFile(userFolder / "consoleHistory.txt", "exec step.cfg\r\n");
	const fs::path base = BaseFolderWithPack(folder / "smallBase");
	WriteFile(base / "defs" / "levels.txt",
		"SP_Level 0 { filename alpha bUnlocked 1 }\nSP_Level 1 { filename crossfire requiredMapCompletion 0 }\n");
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	// The player's name as the lobby shows it: a long one.
	setenv("USERNAME", "Sir Reginald Wolfgang Bartholomew-Featherstonehaugh III", 1);
	program = StartProgram(folder,
		{"-window", "-width", "640", "-height", "480", "+g_showintromovie", "0", "+developer", "1", "-basepath",
			base.string()},
		display.name);
	unsetenv("USERNAME");
	// Start game, single player, normal; the first level from its description.
	ASSERT_TRUE(ReachTheLevelSelect(folder, display.name)) << Output();
	ASSERT_TRUE(StartTheLitLevel(folder, display.name)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", kFadedIn, kWaitSeconds)) << Output();

	// The first completion: six stat rows under the level's name, the
	// unlock and the reward among them, and Continue under them.
	const std::string shotName = NextShotName(base);
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Exit reached.\n")) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Intermission of alpha", kWaitSeconds)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Saved Screenshot " + (base / shotName).string(), 0)) << Output();
	const std::string spaced = "Intermission rows ";
	EXPECT_LT(std::atoi(Output().c_str() + Output().rfind(spaced) + spaced.size()), 32)
		<< "seven rows fit 640x480 only closer than 32 pixels";
	KeepShot(base / shotName, "intermission-640x480.png");
	const std::string intermission = Dump("zoxUIIntermissionInstance");
	ASSERT_FALSE(intermission.empty()) << Output();
	for (const char* row : {"Level unlocked", "Cheat code found", "entry 0, 0: Continue"}) {
		EXPECT_NE(intermission.find(row), std::string::npos) << row << " in\n" << intermission;
	}
	size_t entries = 0;
	EXPECT_EQ(CutEntries(intermission, entries), std::vector<std::string>{}) << intermission;
	EXPECT_EQ(entries, 1u) << intermission;

	// Every other screen over it, then closed by its back key, which brings
	// the intermission back (its own back keys do not close it).
	for (const char* screen : kScreens) {
		SCOPED_TRACE(screen);
		const std::string opened = std::string("Menu opened: ") + screen + "\n";
		ASSERT_TRUE(RunLine(std::string("menu_push ") + screen, opened)) << Output();
		const std::string dump = Dump(screen);
		ASSERT_FALSE(dump.empty()) << LastLines(Output());
		EXPECT_EQ(CutEntries(dump, entries), std::vector<std::string>{}) << dump;
		const std::string back = "Menu opened: zoxUIIntermissionInstance\n";
		const size_t returns = TimesSaid(folder, back);
		if (std::string(screen) == kAskingToLeave) {
			// Yes, above the No the question starts on.
			ASSERT_TRUE(Step("Escape", "Menu opened: zoxUIConfirmMenuInstance\n")) << LastLines(Output());
			ASSERT_TRUE(Step("Up", "Menu cursor: 0, 0\n")) << LastLines(Output());
			ASSERT_TRUE(PressKeys(display.name, {"Return"}));
		} else {
			ASSERT_TRUE(PressKeys(display.name, {"Escape"}));
		}
		ASSERT_TRUE(WaitUntilSaidMore(folder, back, returns)) << LastLines(Output());
	}

	// Continue, lit on its own row, answers Return: the level it unlocked.
	const size_t descriptions = TimesSaid(folder, "Menu opened: zoxUILevelDescriptionInstance\n");
	ASSERT_TRUE(PressKeys(display.name, {"Return"}));
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Menu opened: zoxUILevelDescriptionInstance\n", descriptions))
		<< LastLines(Output());

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}
