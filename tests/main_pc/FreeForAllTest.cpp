// Free for all run by the program: a split-screen round on alpha that the
// clock ends and that fades back to the title, a kill by the second rider's
// bike scoring its frag and ending the round at a point limit of 1, and the
// same round between two instances on loopback agreeing on the scores.
// Kills are made with the developer command killplayer; every step waits on
// what the programs print.
#include "ProgramKeys.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace freeForAllProgram {

using namespace programRun;

constexpr const char* kRoundEnded = "zoxPlayLoop: the round ended in tick ";
constexpr const char* kFadedOut = "zoxPlayLoop: the round's end faded out in tick ";
constexpr const char* kTitle = "Game state: title screen\n";
// The play loop's first ticks only count; the rules run from the next one.
constexpr int kCountingTicks = 5;
// The end's fade climbs from its hold (-2) to black (1) by 1/240 a tick.
constexpr int kFadeOutTicks = 720;

struct roundInstance_s : programInstance_s {
	std::string Said() const { return ReadFile(Output()); }
	// Waits until the program said text after it said marker; false on time-out.
	bool SaysAfter(const std::string& marker, const std::string& text, int seconds = kWaitSeconds) const {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		auto said = [&] {
			const std::string output = Said();
			const size_t at = output.find(marker);
			return at != std::string::npos && output.find(text, at + marker.size()) != std::string::npos;
		};
		while (!said() && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
		return said();
	}
	// Presses the key until the program said text, again only once it took
	// the last press and ticked without it (a listing: a second changes
	// nothing); false on time-out.
	bool PressUntil(const char* key, const std::string& text) const {
		return programRun::PressUntil(folder, display.name, key, text);
	}
	// Presses the key once the program takes keys and waits for text once
	// more: for a kill, which must run once.
	bool PressOnce(const char* key, const std::string& text) const {
		return programRun::PressOnce(folder, display.name, key, text);
	}
};

using FreeForAllProgram = ProgramRootTest;

TEST_F(FreeForAllProgram, ASplitScreenRoundEndsWhenItsFiveSecondsAreUpAndFadesBackToTheTitle) {
	roundInstance_s game;
	game.folder = root / "game";
	ASSERT_FALSE(game.display.name.empty()) << "Xvfb did not start";
	game.Start("developer 1\nsv_gamemode 1\nsv_timelimit 5\nnetmap alpha 2\n", {});
	ASSERT_TRUE(WaitForText(game.Output(), kTitle, 180)) << game.Said();
	const std::string output = game.Said();
	ExpectInOrder(output, {"Game state: play loop\n", "-----zoxGameModeDM::NewGame: Initializing a new game-----\n",
		kRoundEnded, kFadedOut, kTitle}, "the round runs, ends, fades and leaves");
	const int ended = NumberAfter(output, kRoundEnded);
	EXPECT_EQ(ended, kCountingTicks + 5 * 60 - 1) << "the 300th tick of the rules";
	EXPECT_EQ(NumberAfter(output, kFadedOut), ended + kFadeOutTicks - 1) << output;
	EXPECT_EQ(game.End(), 0) << ReadFile(game.folder / "stderr.txt");
}

TEST_F(FreeForAllProgram, TheSecondRidersKillIsOneFragAndAPointLimitOfOneEndsTheRoundOnIt) {
	roundInstance_s game;
	game.folder = root / "game";
	ASSERT_FALSE(game.display.name.empty()) << "Xvfb did not start";
	game.Start(kAnswerKeys + "developer 1\nsv_gamemode 1\nsv_pointlimit 1\nsv_timelimit 0\nbind f5 \"killplayer 0 1\"\n"
			   "bind f6 listscores\nnetmap alpha 2\n",
		{});
	ASSERT_TRUE(WaitForText(game.Output(), "zoxPlayLoop: the level has faded in\n", kWaitSeconds)) << game.Said();
	ASSERT_TRUE(game.PressUntil("F6", "team scores: ")) << game.Said();
	EXPECT_EQ(LastScores(game.Said()), "player 0: 0 kills\nplayer 1: 0 kills\nteam scores: 0 0 0 0\n");
	EXPECT_EQ(game.Said().find(kRoundEnded), std::string::npos) << "no time limit";
	ASSERT_TRUE(game.PressOnce("F5", kRoundEnded)) << game.Said();
	ASSERT_TRUE(game.PressUntil("F6", "player 1: 1 kills\n")) << game.Said();
	EXPECT_EQ(LastScores(game.Said()), "player 0: 0 kills\nplayer 1: 1 kills\nteam scores: 0 0 0 0\n");
	EXPECT_TRUE(game.SaysAfter(kFadedOut, kTitle)) << game.Said();
	EXPECT_EQ(game.End(), 0) << ReadFile(game.folder / "stderr.txt");
}

TEST_F(FreeForAllProgram, TheServerAndItsClientAgreeOnTheScoresOfTheRoundAndBothLeaveIt) {
	roundInstance_s server;
	server.folder = root / "server";
	ASSERT_FALSE(server.display.name.empty()) << "Xvfb did not start";
	server.Start(kAnswerKeys + "developer 1\nsv_gamemode 1\nsv_pointlimit 1\nsv_timelimit 0\nbind f5 \"killplayer 0 1\"\n"
				 "bind f6 listscores\nnetmap alpha\nspawnipserver\n",
		{});
	ASSERT_TRUE(WaitForText(server.Output(), "Server spawned on port ", kWaitSeconds)) << server.Said();
	const std::string address = "127.0.0.1:" + std::to_string(NumberAfter(server.Said(), "Server spawned on port "));

	roundInstance_s client;
	client.folder = root / "client";
	ASSERT_FALSE(client.display.name.empty()) << "Xvfb did not start";
	client.Start(kAnswerKeys + "developer 1\nbind f6 listscores\n", {"-connect", address});
	ASSERT_TRUE(WaitForText(client.Output(), "I am node 1\n", kWaitSeconds)) << client.Said();
	// Both know both riders before the kill.
	const std::string before = "player 0: 0 kills\nplayer 1: 0 kills\n";
	ASSERT_TRUE(server.PressUntil("F6", before)) << server.Said();
	ASSERT_TRUE(client.PressUntil("F6", before)) << client.Said();

	// The client's rider kills the server's: the server ends the round and
	// tells the client.
	ASSERT_TRUE(server.PressOnce("F5", kRoundEnded)) << server.Said();
	EXPECT_TRUE(WaitForText(client.Output(), kRoundEnded, 60)) << client.Said();
	const std::string after = "player 0: 0 kills\nplayer 1: 1 kills\n";
	EXPECT_TRUE(server.PressUntil("F6", after)) << server.Said();
	EXPECT_TRUE(client.PressUntil("F6", after)) << client.Said();
	EXPECT_EQ(LastScores(client.Said()), LastScores(server.Said()));
	// The client came from the title screen: it goes back there after the round.
	EXPECT_TRUE(server.SaysAfter(kRoundEnded, kTitle)) << server.Said();
	EXPECT_TRUE(client.SaysAfter(kRoundEnded, kTitle)) << client.Said();
	EXPECT_EQ(client.End(), 0) << ReadFile(client.folder / "stderr.txt");
	EXPECT_EQ(server.End(), 0) << ReadFile(server.folder / "stderr.txt");
}

}
