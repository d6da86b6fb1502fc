// Statistics and achievements of an unmodded run signed in to the loopback
// lobby broker: deep shaft started from the level select, its gold bars
// taken one by one raise the service's "gold" from the stored 4 to 5, 6 and
// 7 (each store rewrites the service's file), and the achievement its end
// earns is recorded once though the next level's end earns it again. The bike is
// carried to the bars by bugitgo, which is no cheat: a cheat would turn the
// statistics off. Every step waits on what the program prints or writes.
#include "main_pc/ProgramRun.h"
// Xlib, compiled into the same unit by the key-pressing tests, names a type
// Status by a macro.
#ifdef Status
#undef Status
#endif
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "main_pc/ProgramKeys.h"

namespace achievementsProgram {

using namespace programRun;

class AchievementsProgram : public ProgramFolderTest {
protected:
	std::string Stats() { return ReadFile(userFolder / "onlinestats.txt"); }
	// Waits for the service's file to hold the line.
	bool StatsHold(const std::string& line) { return WaitForText(userFolder / "onlinestats.txt", line, kWaitSeconds); }
	// The game started as alice on the broker that printed listening, signed
	// in and at the title screen.
	void StartSignedInOnTheBroker(const std::string& listening) {
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		setenv("ZOX_ONLINE", ("broker:" + listening.substr(std::strlen("BROKER listening "))).c_str(), 1);
		setenv("ZOX_ONLINE_USER", "alice", 1);
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "+developer", "1"}, display.name);
		unsetenv("ZOX_ONLINE");
		unsetenv("ZOX_ONLINE_USER");
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds))
			<< Output();
		ASSERT_TRUE(SignIn(folder, display.name)) << Output();
	}
	// From the title screen through start game, single player and normal to
	// deep shaft's description, then into the level.
	void StartDeepShaft() {
		// Each key once: the discs keep a key that comes in a flight for its
		// end, and the screens take theirs once open.
		const std::string chosen = "Title disc chosen at tick ";
		const std::string listed = "Menu opened: zoxUILevelSelectInstance";
		const size_t lists = TimesSaid(folder, listed);
		for (size_t step = 1; step <= 3; ++step) {
			ASSERT_TRUE(PressAndWait(folder, display.name, "Return", chosen)) << Output();
		}
		ASSERT_TRUE(WaitUntilSaidMore(folder, listed, lists)) << Output();
		const std::string described = "Menu opened: zoxUILevelDescriptionInstance";
		ASSERT_TRUE(PressAndWait(folder, display.name, "Return", described)) << Output();
		ASSERT_NE(Output().find(described + "\n  label: Deep Shaft\n"), std::string::npos) << Output();
		const size_t fadedIn = TimesSaid(folder, kFadedIn);
		ASSERT_TRUE(PressAndWait(folder, display.name, "Return", "Game state: change level\n")) << Output();
		ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << Output();
	}
};

TEST_F(AchievementsProgram, GoldBarsRaiseTheStoredGoldOneByOneAndTheLevelsAchievementIsRecordedOnce) {
	ChildProgram broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600"});
	const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
	ASSERT_FALSE(listening.empty()) << broker.Seen();

	// The service's stored figures: gold 4, nothing unlocked.
	WriteFile(userFolder / "onlinestats.txt", "stat gold 4\n");
	// Every other campaign level played with its secrets found: deep shaft's
	// secret is the last one, and ending the level then earns the achievement.
	std::string profile = "profile\n{\n";
	for (const char* level : {"ironworks", "floodgate", "cinderhold", "reactor", "crystalvault"}) {
		const std::string key = std::string("\t\"stat.") + level;
		profile += key + ".bUnlocked\" \"1\"\n" + key + ".bPlayed\" \"1\"\n" + key + ".secrets\" \"99\"\n";
	}
	WriteFile(userFolder / "profile.zdict", profile + "}\n");
	// Positions in game units (the level's source units times 256).
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys +
											   "bind f5 \"bugitgo -1536 0 768 0 0 0 0\"\n"        // the secret alcove
											   "bind f6 \"bugitgo -4096 2304 -3328 0 0 0 0\"\n"   // the first bar
											   "bind f7 \"bugitgo -4096 3328 -3328 0 0 0 0\"\n"   // the second
											   "bind f8 \"bugitgo -1280 8960 256 0 0 0 0\"\n"     // the third, at the exit
											   "bind f9 \"bugitgo 2048 13824 512 0 0 0 0\"\n");   // ironworks' exit
	StartSignedInOnTheBroker(listening);
	if (HasFatalFailure()) {
		return;
	}
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Online: statistics and achievements read\n", kWaitSeconds))
		<< Output();

	StartDeepShaft();
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", "A hidden alcove")) << Output();
	const struct {
		const char* key;
		const char* stored;
	} bars[] = {{"F6", "stat gold 5\n"}, {"F7", "stat gold 6\n"}, {"F8", "stat gold 7\n"}};
	for (const auto& bar : bars) {
		ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
		PressKeys(display.name, {bar.key});
		EXPECT_TRUE(StatsHold(bar.stored)) << bar.stored << Stats() << Output();
	}
	const std::string unlocked = "Unlocked achievement: mv_secrets\n";
	ASSERT_TRUE(WaitUntilSaidMore(folder, unlocked, 0)) << Output();
	EXPECT_TRUE(StatsHold("ach mv_secrets ")) << Stats();

	// The next level's end meets the achievement's condition again: nothing
	// more is recorded.
	const std::string ended = "zoxGameModeSP::LevelEnded: ";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title screen opens zoxUIIntermissionInstance", kWaitSeconds))
		<< Output();
	const std::string next = "Menu opened: zoxUILevelDescriptionInstance\n  label: Ironworks\n";
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUIIntermissionInstance", kWaitSeconds))
		<< Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Return", next)) << Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Return", kFadedIn)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F9", ended)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Title screen opens zoxUIIntermissionInstance", 1)) << Output();
	ExpectInOrder(Output(), {ended, unlocked, ended, "Title screen opens zoxUIIntermissionInstance"}, "two level ends");

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
	EXPECT_EQ(TimesSaid(folder, unlocked), 1u) << Output();
	// Crystal vault played: every bonus level is, which the first end also earned.
	EXPECT_EQ(TimesSaid(folder, "Unlocked achievement: mv_bonuslevels\n"), 1u) << Output();
	const std::string stats = Stats();
	EXPECT_NE(stats.find("stat gold 7\n"), std::string::npos) << stats;
	const size_t first = stats.find("ach mv_secrets ");
	EXPECT_NE(first, std::string::npos) << stats;
	EXPECT_EQ(stats.find("ach mv_secrets ", first + 1), std::string::npos) << stats;
	EXPECT_EQ(Output().find("All achievements will be disabled"), std::string::npos) << "no cheat was used:\n"
																					  << Output();
}

// The campaign's end in one run: Reactor ended, its intermission's continue
// plays the ending demo and the credits, then the Crystal Vault ended earns
// the bonus levels' achievement. The game's own ending is no cheat: the
// achievements stay on after it.
TEST_F(AchievementsProgram, TheCampaignsEndingKeepsTheAchievementsOnForTheCrystalVault) {
	ChildProgram broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600"});
	const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
	ASSERT_FALSE(listening.empty()) << broker.Seen();

	// The campaign played up to Reactor; the Crystal Vault unlocked, not played.
	std::string profile = "profile\n{\n";
	for (const char* level : {"deepshaft", "ironworks", "floodgate", "cinderhold"}) {
		const std::string key = std::string("\t\"stat.") + level;
		profile += key + ".bUnlocked\" \"1\"\n" + key + ".bPlayed\" \"1\"\n";
	}
	profile += "\t\"stat.reactor.bUnlocked\" \"1\"\n\t\"stat.crystalvault.bUnlocked\" \"1\"\n";
	WriteFile(userFolder / "profile.zdict", profile + "}\n");
	// Unlocked levels cost nothing from the console; the exits in game units.
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys +
											   "bind f5 \"map reactor\"\n"
											   "bind f6 \"bugitgo 0 17408 512 0 0 0 0\"\n"   // reactor's exit
											   "bind f7 \"map crystalvault\"\n"
											   "bind f8 \"bugitgo 0 18944 512 0 0 0 0\"\n"); // the vault's exit
	StartSignedInOnTheBroker(listening);
	if (HasFatalFailure()) {
		return;
	}
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Online: statistics and achievements read\n", kWaitSeconds))
		<< Output();

	const std::string ended = "zoxGameModeSP::LevelEnded: ";
	const std::string intermission = "Title screen opens zoxUIIntermissionInstance";
	ASSERT_TRUE(PressOnce(folder, display.name, "F5", kFadedIn)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F6", ended)) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, intermission, 0)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUIIntermissionInstance", kWaitSeconds))
		<< Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Return", "Menu closed: zoxUIIntermissionInstance")) << Output();
	// The ending plays to its end and leads to the credits, which the back
	// key leaves once they have faded in (the first key only).
	ASSERT_TRUE(WaitUntilSaidMore(folder, "Game state: credits\n", 0)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneCredits: faded in after ", kWaitSeconds)) << Output();
	ASSERT_TRUE(PressAndWait(folder, display.name, "Escape", "Game state: title screen\n")) << Output();
	EXPECT_EQ(TimesSaid(folder, "Game state: title screen\n"), 3u) << Output();

	const size_t fadedIn = TimesSaid(folder, kFadedIn);
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Game state: change level\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << Output();
	ASSERT_TRUE(PressOnce(folder, display.name, "F8", ended)) << Output();
	const std::string bonus = "Unlocked achievement: mv_bonuslevels\n";
	EXPECT_TRUE(WaitUntilSaidMore(folder, bonus, 0)) << Output();
	EXPECT_TRUE(StatsHold("ach mv_bonuslevels ")) << Stats();
	ExpectInOrder(Output(),
		{ended, "Game state: play loop\n", "Game state: credits\n", "Game state: title screen\n", ended, bonus},
		"reactor, its ending, the credits, the vault");
	EXPECT_EQ(Output().find("All achievements will be disabled"), std::string::npos) << "no cheat was used:\n"
																					  << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	program = -1;
}

}
