// Capture the flag and flag chase: a kill is the killer's alone (no team
// point, no end of the round however low the limit), and the level's goals
// are kept while the round runs and left alone once it is over.
#include "game/level/zoxMorvaneGoal.h"
#include "game/gameMode/zoxGameModeFlagGames.h"
#include "math/zoxRand.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

namespace {

const int32_t kFlagModes[] = {zoxGameMode::MODE_CAPTURE_THE_FLAG, zoxGameMode::MODE_FLAG_CHASE};

class FlagGamesTest : public MultiplayerRoundTest {
protected:
	void TearDown() override {
		for (int32_t& score : zoxPlayer::TeamScores()) {
			score = 0;
		}
		level.m_goals.Clear();
		game.SetGameMode(0);
		MultiplayerRoundTest::TearDown();
	}
};

}

TEST_F(FlagGamesTest, AKillOfAnotherTeamsRiderIsOnlyTheKillersKill) {
	enum killer_e { NONE, OWN_BIKE, TEAM_MATE, OTHER_TEAM };
	const struct {
		const char* what;
		killer_e killer;
		bool overBefore;
		bool server;
		int32_t killsAfter;
	} cases[] = {
		{"a rider of another team", OTHER_TEAM, false, true, 1},
		{"a team mate", TEAM_MATE, false, true, 0},
		{"a suicide", OWN_BIKE, false, true, 0},
		{"a death by the level", NONE, false, true, 0},
		{"after the round ended", OTHER_TEAM, true, true, 0},
		{"on a client", OTHER_TEAM, false, false, 0},
	};
	for (int32_t number : kFlagModes) {
		for (const auto& c : cases) {
			Select(number);
			// A limit the kill would reach if it counted for the team.
			pointLimit.Store("1");
			network.net.localSim = c.server;
			mode->m_bGameOver = c.overBefore;
			PlaceInGame(3, kCentres[0], 0);
			PlaceInGame(6, kCentres[1], 1);
			PlaceInGame(7, kCentres[1], 1);
			Player(3)->m_team = 2;
			Player(7)->m_team = 2;
			Player(6)->m_team = 0;
			Player(3)->m_kills = Player(6)->m_kills = Player(7)->m_kills = 0;
			const int32_t killer = c.killer == TEAM_MATE ? 7 : c.killer == OTHER_TEAM ? 6 : 3;
			zoxGameObject* killers[] = {nullptr, Bike(3), Bike(7), Bike(6)};
			mode->PlayerDied(Player(3), killers[c.killer]);
			EXPECT_EQ(Player(killer)->m_kills, c.killsAfter) << mode->m_szName << ": " << c.what;
			for (int32_t t = 0; t < zoxPlayer::TEAMS; ++t) {
				EXPECT_EQ(zoxPlayer::TeamScores()[t], 0) << mode->m_szName << ": " << c.what << ": team " << t;
			}
			EXPECT_EQ(mode->RoundEnded(), c.overBefore) << mode->m_szName << ": " << c.what;
		}
	}
}

TEST_F(FlagGamesTest, TheGoalsAreGivenToTheTeamsInPlayWhileTheRoundRunsAndNotAfter) {
	for (int32_t number : kFlagModes) {
		for (const bool over : {false, true}) {
			Select(number);
			game.SetGameMode(number);
			level.m_goals.Clear();
			level.m_goals.goals.Init(2);
			for (uint32_t i = 0; i < 2; ++i) {
				zoxMorvaneGoal& goal = level.m_goals.goals[i];
				goal.index = i;
				goal.group = i;
				goal.origin = kCentres[i];
				goal.bounds.m_vMin = kCentres[i] - zoxVec3(64.0f, 64.0f, 64.0f);
				goal.bounds.m_vMax = kCentres[i] + zoxVec3(64.0f, 64.0f, 64.0f);
			}
			// Team 2 holds the second goal; team 0 has none yet.
			level.m_goals.goals[1].team = 2;
			level.m_goals.teamGoals[2] = &level.m_goals.goals[1];
			// With no goal in play yet to keep away from, team 0's goal is a
			// game draw among both: the draw is put on the free one, whatever
			// draws the program's earlier tests made.
			uint64_t state = 0;
			for (zoxRand::seed = state; zoxRand::Uint() % 2 != 0; zoxRand::seed = ++state) {
			}
			zoxRand::seed = state;
			PlaceInGame(0, kCentres[0], 0)->m_vOrigin += zoxVec3(512.0f, 0.0f, 0.0f);
			PlaceInGame(1, kCentres[1], 1)->m_vOrigin += zoxVec3(512.0f, 0.0f, 0.0f);
			Player(0)->m_team = 0;
			Player(1)->m_team = 2;
			mode->m_bGameOver = over;
			mode->Tick();
			const char* what = over ? "over" : "running";
			EXPECT_EQ(level.m_goals.GetTeamGoal(0), over ? nullptr : &level.m_goals.goals[0]) << mode->m_szName << ": " << what;
			EXPECT_EQ(level.m_goals.goals[1].active, over ? 0u : 1u) << mode->m_szName << ": " << what << ": team 2 plays";
			EXPECT_EQ(level.m_goals.GetTeamGoal(1), nullptr) << mode->m_szName << ": team 1 has nobody";
		}
	}
}
