// The team and objective rule sets run by the program, each a split-screen
// round on alpha ended by its point limit: in team deathmatch a team mate
// cannot make a kill and a kill of the other team scores for the killer and
// its team; a capture of two flags adds 2 in capture the flag; each capture
// of flag chase adds 1; the bounty earns a point every 10 seconds held, in
// bounty and team bounty. The developer commands setteam, carry, gotogoal,
// killplayer and listscores stand in for riders at the keys; every step
// waits on what the program prints.
#include "ProgramKeys.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace teamModesProgram {

using namespace programRun;

constexpr const char* kRoundEnded = "zoxPlayLoop: the round ended in tick ";
constexpr const char* kFadedOut = "zoxPlayLoop: the round's end faded out in tick ";
constexpr const char* kTitle = "Game state: title screen\n";
constexpr int kTicksPerBountyPoint = 600;

class TeamModesProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxTeamModesXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	}
	void TearDown() override {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// The round of a mode on alpha with local players, its limit and binds,
	// started and faded in; F1/F2 answer (kAnswerKeys), F6 lists the scores.
	void StartRound(int mode, int players, int pointLimit, const std::string& binds) {
		WriteFile(folder / "xdg" / "Quorrin Studios" / "Morvaneth" / "autoexec.cfg",
			kAnswerKeys + "developer 1\nsv_gamemode " + std::to_string(mode) + "\nsv_pointlimit " +
				std::to_string(pointLimit) + "\nsv_timelimit 0\nbind f6 listscores\n" + binds + "netmap alpha " +
				std::to_string(players) + "\n");
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
		ASSERT_TRUE(WaitForText(Output(), kFadedIn, 180)) << Said();
	}
	fs::path Output() const { return folder / "stdout.capture"; }
	std::string Said() const { return ReadFile(Output()); }
	// Presses the key until the output holds text after its first marker (the
	// whole output for an empty marker), again only once the program took the
	// last press and ticked without it (PressUntilSaid): for a command whose
	// second run changes nothing; false after kWaitSeconds.
	bool PressUntil(const char* key, const std::string& text, const std::string& marker = "") const {
		return PressUntilSaid(folder, display.name, key, [&] {
			const std::string output = Said();
			const size_t at = marker.empty() ? 0 : output.find(marker);
			return at != std::string::npos && output.find(text, at) != std::string::npos;
		});
	}
	// Presses the key once the program takes keys and waits for text once
	// more: for a command that scores (a kill, a capture), run once.
	bool PressOnce(const char* key, const std::string& text) const {
		return programRun::PressOnce(folder, display.name, key, text);
	}
	// The scores listed once the output holds text after marker.
	std::string ScoresOnce(const std::string& text, const std::string& marker = "") const {
		return PressUntil("F6", text, marker) ? LastScores(Said()) : "(never listed: " + text + ")\n" + Said();
	}
	// The round ends, fades and goes back to the title; the program stops cleanly.
	void ExpectEndAndTitle() {
		EXPECT_TRUE(WaitForText(Output(), kTitle, kWaitSeconds)) << Said();
		ExpectInOrder(Said(), {kRoundEnded, kFadedOut, kTitle}, "the round ends, fades and leaves");
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
		program = -1;
	}

	fs::path folder;
	privateDisplay_t display;
	pid_t program = -1;
};

TEST_F(TeamModesProgram, InTeamDeathmatchATeamMateCannotKillAndAKillOfTheOtherTeamScoresAndEndsTheRound) {
	// Rider 0 is on team 0 and rider 1 on team 2 (the other side).
	StartRound(5, 2, 1,
		"bind f5 \"killplayer 1 0\"\nbind f7 \"setteam 1 0\"\nbind f8 \"setteam 1 2\"\n");
	EXPECT_EQ(ScoresOnce("team scores: "), "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n");
	ASSERT_TRUE(PressUntil("F7", "setteam: player 1 is on team 0")) << Said();
	// Rider 0's bike hits its team mate's: the hit is refused, nobody scores
	// and the round goes on.
	ASSERT_TRUE(PressKeys(display.name, {"F5"}) && TakeKeys(folder, display.name)) << Said();
	EXPECT_EQ(ScoresOnce("team scores: ", "setteam: player 1 is on team 0"),
		"player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n");
	EXPECT_EQ(Said().find(kRoundEnded), std::string::npos) << Said();
	// On the other team again, the same hit kills: a kill and a team point,
	// which reach the limit of 1.
	ASSERT_TRUE(PressUntil("F8", "setteam: player 1 is on team 2")) << Said();
	ASSERT_TRUE(PressOnce("F5", kRoundEnded)) << Said();
	EXPECT_EQ(ScoresOnce("team scores: ", kRoundEnded), "player 0: 1 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n");
	ExpectEndAndTitle();
}

TEST_F(TeamModesProgram, InCaptureTheFlagACaptureOfTwoFlagsAddsTwoAndReachesTheLimit) {
	// Three riders on teams 0, 1 and 2; rider 0 takes the green and blue
	// flags to its own goal, where its own flag stands.
	StartRound(6, 3, 2,
		"bind f5 \"setteam 1 1\"\nbind f7 \"setteam 2 2\"\nbind f8 \"carry 0 green\"\nbind f9 \"carry 0 blue\"\n"
		"bind f10 \"gotogoal 0\"\n");
	ASSERT_TRUE(PressUntil("F5", "setteam: player 1 is on team 1")) << Said();
	ASSERT_TRUE(PressUntil("F7", "setteam: player 2 is on team 2")) << Said();
	ASSERT_TRUE(PressUntil("F8", "carry: player 0 carries the green")) << Said();
	ASSERT_TRUE(PressUntil("F9", "carry: player 0 carries the blue")) << Said();
	EXPECT_EQ(Said().find(kRoundEnded), std::string::npos) << "carrying is not scoring";
	ASSERT_TRUE(PressOnce("F10", kRoundEnded)) << Said();
	EXPECT_EQ(ScoresOnce("team scores: ", kRoundEnded),
		"player 0: 0 kills\nplayer 1: 0 kills\nplayer 2: 0 kills\nteam scores: 2 0 0 0\n");
	ExpectEndAndTitle();
}

TEST_F(TeamModesProgram, InFlagChaseEachCaptureAddsOne) {
	StartRound(2, 2, 2, "bind f5 \"carry 0 flag\"\nbind f7 \"gotogoal 0\"\n");
	ASSERT_TRUE(PressUntil("F5", "carry: player 0 carries the flag")) << Said();
	ASSERT_TRUE(PressOnce("F7", "gotogoal: player 0 is at the goal of team 0")) << Said();
	EXPECT_EQ(ScoresOnce("team scores: 1 0 0 0"), "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 1 0 0 0\n");
	EXPECT_EQ(Said().find(kRoundEnded), std::string::npos) << Said();
	// Still in its goal, the bike brings the flag in again at once: the second
	// point, the limit.
	ASSERT_TRUE(PressOnce("F5", kRoundEnded)) << Said();
	EXPECT_EQ(ScoresOnce("team scores: ", kRoundEnded), "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 2 0 0 0\n");
	ExpectEndAndTitle();
}

TEST_F(TeamModesProgram, TheBountyHeldTwentySecondsIsTwoPointsAndTheLimitInBothBountyGames) {
	const struct {
		int mode;
		const char* scores;
	} cases[] = {
		{3, "player 0: 2 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n"},
		{4, "player 0: 2 kills\nplayer 1: 0 kills\nteam scores: 2 0 0 0\n"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mode);
		StartRound(c.mode, 2, 2, "bind f5 \"carry 0 bounty\"\n");
		// Once: the holding is timed from the first carry.
		ASSERT_TRUE(PressOnce("F5", "carry: player 0 carries the bounty from tick ")) << Said();
		ASSERT_TRUE(WaitForText(Output(), kRoundEnded, 180)) << Said();
		const std::string output = Said();
		const int from = NumberAfter(output, "carry: player 0 carries the bounty from tick ");
		// The command runs between ticks and names the next one, the first of
		// holding; the 1200th is from + 1199.
		EXPECT_EQ(NumberAfter(output, kRoundEnded), from + 2 * kTicksPerBountyPoint - 1) << output;
		EXPECT_EQ(ScoresOnce("team scores: ", kRoundEnded), c.scores);
		ExpectEndAndTitle();
		std::error_code ignored;
		fs::remove(Output(), ignored);
	}
}

}
