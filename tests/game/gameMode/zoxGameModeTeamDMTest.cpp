// Team deathmatch: which deaths give the killer a kill and its team a point,
// and the team's score (not the killer's kills) ending the round.
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/gameMode/zoxGameModeTeamDM.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

namespace {

// An object that kills without being a bike.
class HazardEnemy : public zoxMorvaneEnemy {
public:
	void Tick() override {}
};

class TeamDeathmatchTest : public MultiplayerRoundTest {
protected:
	void TearDown() override {
		for (int32_t& score : zoxPlayer::TeamScores()) {
			score = 0;
		}
		MultiplayerRoundTest::TearDown();
	}
};

}

TEST_F(TeamDeathmatchTest, AKillOfAnotherTeamsRiderScoresForTheKillerAndItsTeamAndTheTeamsScoreEndsTheRound) {
	enum killer_e { NONE, ENEMY, OWN_BIKE, TEAM_MATE, OTHER_TEAM };
	const struct {
		const char* what;
		killer_e killer;
		int32_t killerTeam;
		const char* limit;
		int32_t killsBefore;
		int32_t teamBefore;
		bool overBefore;
		bool server;
		int32_t killsAfter;
		int32_t teamAfter;
		bool overAfter;
	} cases[] = {
		{"a rider of another team", OTHER_TEAM, 0, "20", 3, 5, false, true, 4, 6, false},
		{"the team point reaching the limit", OTHER_TEAM, 0, "20", 0, 19, false, true, 1, 20, true},
		{"the killer's own kills at the limit are not the team's", OTHER_TEAM, 0, "20", 19, 5, false, true, 20, 6, false},
		{"no limit at 0", OTHER_TEAM, 0, "0", 0, 40, false, true, 1, 41, false},
		{"a team mate", TEAM_MATE, 2, "1", 3, 0, false, true, 3, 0, false},
		{"a suicide", OWN_BIKE, 2, "1", 3, 0, false, true, 3, 0, false},
		{"a death by the level", NONE, 0, "1", 3, 0, false, true, 3, 0, false},
		{"a death by an enemy", ENEMY, 0, "1", 3, 0, false, true, 3, 0, false},
		{"after the round ended", OTHER_TEAM, 0, "20", 3, 5, true, true, 3, 5, true},
		{"on a client", OTHER_TEAM, 0, "1", 3, 0, false, false, 3, 0, false},
		// Its kill counts; there is no team score to add to or to end on.
		{"a killer on no team", OTHER_TEAM, -1, "1", 3, 0, false, true, 4, 0, false},
	};
	HazardEnemy* enemy = new HazardEnemy();
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_TEAM_DEATHMATCH);
		pointLimit.Store(c.limit);
		network.net.localSim = c.server;
		mode->m_bGameOver = c.overBefore;
		// Player 3 (team 2) dies; player 6 is the killer, player 7 a team mate.
		PlaceInGame(3, kCentres[0], 0);
		PlaceInGame(6, kCentres[1], 1);
		PlaceInGame(7, kCentres[1], 1);
		Player(3)->m_team = 2;
		Player(7)->m_team = 2;
		Player(6)->m_team = c.killerTeam;
		const int32_t killer = c.killer == TEAM_MATE ? 7 : c.killer == OTHER_TEAM ? 6 : 3;
		Player(killer)->m_kills = c.killsBefore;
		const int32_t team = Player(killer)->m_team;
		int32_t (&scores)[zoxPlayer::TEAMS] = zoxPlayer::TeamScores();
		for (int32_t& score : scores) {
			score = 0;
		}
		if (team >= 0) {
			scores[team] = c.teamBefore;
		}
		zoxGameObject* killers[] = {nullptr, enemy, Bike(3), Bike(7), Bike(6)};
		mode->PlayerDied(Player(3), killers[c.killer]);
		EXPECT_EQ(Player(killer)->m_kills, c.killsAfter) << c.what;
		for (int32_t t = 0; t < zoxPlayer::TEAMS; ++t) {
			EXPECT_EQ(scores[t], t == team ? c.teamAfter : 0) << c.what << ": team " << t;
		}
		EXPECT_EQ(mode->RoundEnded(), c.overAfter) << c.what;
	}
	enemy->Remove();
	game.UpdateGameObjects();
}
