// The developer commands for the team and objective rules: what each does
// to the player, its bike or the bike's place, what it says, and each
// refusal (no developer mode, no level in play, a client, a bad number, a
// player without a bike, a thing no bike carries, a team without a goal).
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include "zoxLevelHarness.h"

#include <optional>
#include <string>

namespace {

// Sends whole command lines through zox::cCommands to a real game and level, so the reading of the
// words is tested along with the effect. Network, platform and bike skins come from test support.
// Each test starts and ends on the title screen.
class ObjectiveDevCommandsTest : public ::testing::Test {
protected:
	void SetUp() override {
		withDeveloper.imports.console.developer = &zoxEngineCvars::DeveloperMode;
		withDeveloper.Install();
		developer.Force("1");
		// Built here and not along with the other members, so that it comes after the imports are
		// installed and developer mode is on.
		skins.emplace();
		// A fatal failure in SetUp keeps the test body from running, so no test tries to enter a
		// level that was not written.
		ASSERT_TRUE(levels.WriteTwoRoomLevel("alpha"));
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Reset();
		}
		developer.Force("0");
	}

	// The play loop of the two-room "alpha", player 0 on a bike; the goal of
	// team 1 in the second room.
	zoxPuppet* EnterLevel() {
		// The call only asks for the level; the play loop is reached after the two ticks.
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		game.Tick();
		game.Tick();
		zoxMorvaneGoalArray& goals = zoxMorvaneGame::GetLevel()->m_goals;
		// Replaces whatever goals the level brought. teamGoals[1] points into the array, so it is
		// set only after Init has made room. Team 2 gets no goal, which one of the refusals relies
		// on.
		goals.Clear();
		goals.goals.Init(1);
		goals.goals[0].origin = zoxVec3(1536.0f, 512.0f, 200.0f);
		goals.goals[0].group = 1;
		goals.goals[0].team = 1;
		goals.teamGoals[1] = &goals.goals[0];
		// Null when player 0 has no bike, so callers check it before use.
		return game.GetPlayer(0)->m_pActor.Get();
	}

	// What the line made the program say, in one text.
	std::string Say(const char* line) {
		// Cleared first, so that the text returned belongs to this line alone.
		app.app.printed.clear();
		zox::cCommands->Execute(line, 0);
		return app.app.printed;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ScopedPlatformImports withDeveloper;
	levelbuild::LevelHarness levels;
	ScopedFakeNetwork network;
	std::optional<ScopedBikeSkins> skins;
};

}

// The rows build on each other: the team set by the first one picks the goal in the last. Going
// from yellow to green, 0x800000 goes, 0x200000 comes and 0xC0000 stays, so one colour replaces
// the other.
TEST_F(ObjectiveDevCommandsTest, EachCommandActsOnThePlayerItNamesAndSaysSo) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	zoxPlayer* player = game.GetPlayer(0);
	const struct {
		const char* line;
		const char* said;
		int32_t team;
		uint32_t carried;
	} cases[] = {
		{"setteam 0 1", "setteam: player 0 is on team 1 in tick ", 1, 0},
		{"carry 0 bounty", "carry: player 0 carries the bounty from tick ", 1, 0x40000},
		{"carry 0 flag", "carry: player 0 carries the flag from tick ", 1, 0xC0000},
		{"carry 0 yellow", "carry: player 0 carries the yellow from tick ", 1, 0x8C0000},
		{"carry 0 green", "carry: player 0 carries the green from tick ", 1, 0xAC0000},
		{"gotogoal 0", "gotogoal: player 0 is at the goal of team 1 in tick ", 1, 0xAC0000},
	};
	bike->m_dwShipFlags = 0;
	for (const auto& c : cases) {
		const std::string said = Say(c.line);
		// Searching back from position 0 can match only at the start of the text. The expected
		// text stops before the tick number, which is not fixed.
		EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.line << " said: " << said;
		EXPECT_EQ(player->m_team, c.team) << c.line;
		// The mask keeps bits 18 to 23, so other ship flags may change without failing the row.
		EXPECT_EQ(bike->m_dwShipFlags & 0xFC0000, c.carried) << c.line;
	}
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(1536.0f, 512.0f, 200.0f)) << "the goal's middle";
	EXPECT_EQ(bike->m_dwGroup, 1u);
	EXPECT_EQ(bike->m_vVelocity, zoxVec3());
}

// With a run-up the bike is put short of its goal on the line from where it
// is, facing the goal and at rest; a run-up that leaves the level is refused.
TEST_F(ObjectiveDevCommandsTest, ARunUpPutsTheBikeShortOfItsGoalFacingIt) {
	// The bike starts at x 256 and the goal is at x 800 on the same line, so 128 units short is
	// 800 - 128 = 672. 4096 short would be x -3296, outside the level. Group 1 marks the row that
	// moves the bike; the refused rows keep group 0 and the starting place.
	const struct {
		const char* line;
		const char* said;
		zoxVec3 place;
		uint32_t group;
	} cases[] = {
		{"gotogoal 0 128", "gotogoal: player 0 is 128 units short of the goal of team 1 in tick ",
			zoxVec3(672.0f, 256.0f, 128.0f), 1},
		{"gotogoal 0 4096", "gotogoal: 4096 units short of the goal of team 1 is outside the level\n",
			zoxVec3(256.0f, 256.0f, 128.0f), 0},
		{"gotogoal 0 -5", "gotogoal: '-5' is not a number from 0 to 4096\n", zoxVec3(256.0f, 256.0f, 128.0f), 0},
	};
	for (const auto& c : cases) {
		zoxPuppet* bike = EnterLevel();
		ASSERT_NE(bike, nullptr) << c.line;
		game.GetPlayer(0)->m_team = 1;
		zoxMorvaneGoal& goal = zoxMorvaneGame::GetLevel()->m_goals.goals[0];
		goal.origin = zoxVec3(800.0f, 256.0f, 128.0f);
		bike->m_vOrigin = zoxVec3(256.0f, 256.0f, 128.0f);
		bike->SetAndLinkGroup(0);
		// Faces along y, at right angles to the goal, and is given some speed below. Facing along
		// x and at rest afterwards can then only be the command's doing, while a refusal must
		// leave both as they were.
		bike->SetRotation(zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f)));
		bike->m_vVelocity = zoxVec3(10.0f, 0.0f, 0.0f);
		const std::string said = Say(c.line);
		EXPECT_EQ(said.rfind(c.said, 0), 0u) << c.line << " said: " << said;
		EXPECT_LT(bike->m_vOrigin.Distance(c.place), 0.5f) << c.line;
		EXPECT_EQ(bike->m_dwGroup, c.group) << c.line;
		const bool moved = c.group == 1;
		// A dot product above 0.99 allows about 8 degrees of error.
		EXPECT_GT(bike->Forward().Dot(moved ? zoxVec3(1.0f, 0.0f, 0.0f) : zoxVec3(0.0f, 1.0f, 0.0f)), 0.99f) << c.line;
		EXPECT_EQ(bike->m_vVelocity == zoxVec3(), moved) << c.line;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

// The order of the checks shows as well: player 0 is on team 2, which has no goal, yet on a client
// gotogoal answers that the server decides.
TEST_F(ObjectiveDevCommandsTest, ARefusedCommandSaysWhyAndChangesNothing) {
	const struct {
		const char* what;
		const char* line;
		const char* said;
		bool inLevel;
		bool server;
		bool developerMode;
	} cases[] = {
		{"outside developer mode", "setteam 0 1", "setteam needs developer mode\n", true, true, false},
		{"outside a level", "carry 0 flag", "carry: no level is in play\n", false, true, true},
		{"on a client", "gotogoal 0", "gotogoal: the server decides that\n", true, false, true},
		{"a team beyond 3", "setteam 0 4", "setteam: '4' is not a number from 0 to 3\n", true, true, true},
		{"no player 16", "carry 16 flag", "carry: '16' is not a number from 0 to 15\n", true, true, true},
		{"not a number", "setteam x 1", "setteam: 'x' is not a number from 0 to 15\n", true, true, true},
		{"a player without a bike", "carry 3 flag", "carry: player 3 has no bike\n", true, true, true},
		{"nothing a bike carries", "carry 0 shield", "carry: a bike cannot carry 'shield'\n", true, true, true},
		{"a team without a goal", "gotogoal 0", "gotogoal: team 2 of player 0 has no goal\n", true, true, true},
		{"a word short", "carry 0", "carry <player> <bounty|flag|red|green|blue|yellow>\n", true, true, true},
	};
	for (const auto& c : cases) {
		zoxPuppet* bike = c.inLevel ? EnterLevel() : nullptr;
		if (c.inLevel) {
			ASSERT_NE(bike, nullptr) << c.what;
			bike->m_dwShipFlags = 0;
		}
		const zoxVec3 place = bike ? bike->m_vOrigin : zoxVec3();
		// Team 2 is none of the teams named in the setteam rows, so a refused command that took
		// effect after all would show.
		game.GetPlayer(0)->m_team = 2;
		network.net.localSim = c.server;
		developer.Force(c.developerMode ? "1" : "0");
		// Looks for the text anywhere in what was printed, unlike the tests above, which want it
		// at the start.
		EXPECT_NE(Say(c.line).find(c.said), std::string::npos) << c.what << ": " << c.line;
		// Developer mode and the server role are put back before the level is left, so the next
		// row enters its level under normal conditions.
		developer.Force("1");
		network.net.localSim = true;
		EXPECT_EQ(game.GetPlayer(0)->m_team, 2) << c.what;
		if (bike) {
			EXPECT_EQ(bike->m_dwShipFlags & 0xFC0000, 0u) << c.what;
			EXPECT_EQ(bike->m_vOrigin, place) << c.what;
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}
