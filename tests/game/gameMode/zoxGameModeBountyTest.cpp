// Bounty and team bounty: only killing the holder scores, the holder earns a
// point for every 10 seconds held (the seconds carry on while the same rider
// holds the bounty and start again in the first tick nobody does, when it
// changes hands and when a match starts), and the point limit counts the
// rider's points or, in team bounty, the team's score.
#include "game/gameMode/zoxGameModeBounty.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

class BountyTest : public MultiplayerRoundTest {
protected:
	void TearDown() override {
		ClearTeamScores();
		MultiplayerRoundTest::TearDown();
	}

	static void ClearTeamScores() {
		for (int32_t& score : zoxPlayer::TeamScores()) {
			score = 0;
		}
	}

	void Hold(int32_t holder, bool holds) {
		if (holds) {
			Bike(holder)->m_dwShipFlags |= zoxPuppet::OBJFLAG_BOUNTY;
		} else {
			Bike(holder)->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_BOUNTY;
		}
	}

	// Players 2 (team 1), 5 (team 3) and 9 (team 1) in the game; the mode's
	// seconds of holding start from 0 (a tick nobody holds the bounty).
	void StartRound(int32_t number) {
		Select(number);
		network.net.localSim = true;
		PlaceInGame(2, kCentres[0], 0);
		PlaceInGame(5, kCentres[1], 1);
		PlaceInGame(9, kCentres[1], 1);
		Player(2)->m_team = 1;
		Player(5)->m_team = 3;
		Player(9)->m_team = 1;
		for (int32_t id : {2, 5, 9}) {
			Player(id)->m_kills = 0;
			Hold(id, false);
		}
		mode->Tick();
		ClearTeamScores();
	}

	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			mode->Tick();
		}
	}
};

const int32_t kBountyModes[] = {zoxGameMode::MODE_BOUNTY, zoxGameMode::MODE_TEAM_BOUNTY};

}

TEST_F(BountyTest, OnlyKillingTheHolderScores) {
	enum killer_e { NONE, OWN_BIKE, TEAM_MATE, OTHER_TEAM };
	const struct {
		const char* what;
		int32_t mode;
		bool holds;
		killer_e killer;
		bool server;
		int32_t killsAfter;
		int32_t teamAfter;
	} cases[] = {
		{"the holder, in bounty", zoxGameMode::MODE_BOUNTY, true, OTHER_TEAM, true, 1, 0},
		{"a rider without the bounty", zoxGameMode::MODE_BOUNTY, false, OTHER_TEAM, true, 0, 0},
		// Bounty has no teams: the rider on the same team scores too.
		{"the holder, by a rider of its team in bounty", zoxGameMode::MODE_BOUNTY, true, TEAM_MATE, true, 1, 0},
		{"the holder by its own bike", zoxGameMode::MODE_BOUNTY, true, OWN_BIKE, true, 0, 0},
		{"the holder by the level", zoxGameMode::MODE_BOUNTY, true, NONE, true, 0, 0},
		{"the holder on a client", zoxGameMode::MODE_BOUNTY, true, OTHER_TEAM, false, 0, 0},
		{"the holder, in team bounty", zoxGameMode::MODE_TEAM_BOUNTY, true, OTHER_TEAM, true, 1, 1},
		{"a rider without the bounty, in team bounty", zoxGameMode::MODE_TEAM_BOUNTY, false, OTHER_TEAM, true, 0, 0},
		{"the holder by a team mate", zoxGameMode::MODE_TEAM_BOUNTY, true, TEAM_MATE, true, 0, 0},
	};
	for (const auto& c : cases) {
		StartRound(c.mode);
		network.net.localSim = c.server;
		// Player 2 dies; player 5 is of another team, player 9 of its own.
		Hold(2, c.holds);
		const int32_t killer = c.killer == TEAM_MATE ? 9 : c.killer == OTHER_TEAM ? 5 : 2;
		zoxGameObject* killers[] = {nullptr, Bike(2), Bike(9), Bike(5)};
		mode->PlayerDied(Player(2), killers[c.killer]);
		EXPECT_EQ(Player(killer)->m_kills, c.killsAfter) << c.what;
		EXPECT_EQ(zoxPlayer::TeamScores()[Player(killer)->m_team], c.teamAfter) << c.what;
		EXPECT_FALSE(mode->RoundEnded()) << c.what;
	}
}

TEST_F(BountyTest, TheHolderEarnsAPointEveryTenSecondsOfItsOwnHoldingInThisMatch) {
	// Spells of holding, one after another: {holder (-1 nobody), ticks}; a
	// spell of NEW_MATCH starts a match instead.
	constexpr int32_t NEW_MATCH = -2;
	struct spell_s {
		int32_t holder;
		int32_t ticks;
	};
	const struct {
		const char* what;
		std::initializer_list<spell_s> spells;
		int32_t points2;
		int32_t points5;
	} cases[] = {
		{"a tick short of 10 s", {{2, 599}}, 0, 0},
		{"10 s", {{2, 600}}, 1, 0},
		{"25 s", {{2, 1500}}, 2, 0},
		{"15 s, one tick without a holder, then 9.98 s", {{2, 900}, {-1, 1}, {2, 599}}, 1, 0},
		{"15 s, then the next holder 5 s at once: its own seconds start", {{2, 900}, {5, 300}}, 1, 0},
		{"15 s, then the next holder 10 s at once", {{2, 900}, {5, 600}}, 1, 1},
		{"5 s, 5 s of another, 5 s again", {{2, 300}, {5, 300}, {2, 300}}, 0, 0},
		{"9 s, a new match, then 1 s", {{2, 540}, {NEW_MATCH, 0}, {2, 60}}, 0, 0},
		{"9 s, a new match, then 10 s", {{2, 540}, {NEW_MATCH, 0}, {2, 600}}, 1, 0},
		{"two holders: the first player scores", {{25, 600}}, 1, 0},
	};
	for (int32_t number : kBountyModes) {
		for (const auto& c : cases) {
			StartRound(number);
			for (const spell_s& spell : c.spells) {
				if (spell.holder == NEW_MATCH) {
					mode->GameStarted();
					continue;
				}
				Hold(2, spell.holder == 2 || spell.holder == 25);
				Hold(5, spell.holder == 5 || spell.holder == 25);
				Ticks(spell.ticks);
			}
			EXPECT_EQ(Player(2)->m_kills, c.points2) << mode->m_szName << ": " << c.what;
			EXPECT_EQ(Player(5)->m_kills, c.points5) << mode->m_szName << ": " << c.what;
			const bool teams = number == zoxGameMode::MODE_TEAM_BOUNTY;
			EXPECT_EQ(zoxPlayer::TeamScores()[1], teams ? c.points2 : 0) << mode->m_szName << ": " << c.what;
			EXPECT_EQ(zoxPlayer::TeamScores()[3], teams ? c.points5 : 0) << mode->m_szName << ": " << c.what;
		}
	}
}

TEST_F(BountyTest, HoldingScoresNothingOnAClientAfterTheRoundOrForARiderOutOfTheGame) {
	const struct {
		const char* what;
		bool server;
		bool over;
		bool inGame;
	} cases[] = {
		{"on a client", false, false, true},
		{"after the round ended", true, true, true},
		{"a holder not in the game", true, false, false},
	};
	for (int32_t number : kBountyModes) {
		for (const auto& c : cases) {
			StartRound(number);
			network.net.localSim = c.server;
			mode->m_bGameOver = c.over;
			Player(2)->m_bInGame = c.inGame;
			Hold(2, true);
			Ticks(600);
			EXPECT_EQ(Player(2)->m_kills, 0) << mode->m_szName << ": " << c.what;
			EXPECT_EQ(zoxPlayer::TeamScores()[1], 0) << mode->m_szName << ": " << c.what;
		}
	}
}

TEST_F(BountyTest, ThePointLimitCountsTheRidersPointsInBountyAndTheTeamsInTeamBounty) {
	const struct {
		const char* what;
		int32_t mode;
		bool byKill;
		int32_t killsBefore;
		int32_t teamBefore;
		bool over;
	} cases[] = {
		{"bounty: a kill reaching the limit", zoxGameMode::MODE_BOUNTY, true, 4, 0, true},
		{"bounty: a point held reaching the limit", zoxGameMode::MODE_BOUNTY, false, 4, 0, true},
		{"bounty: a kill short of it", zoxGameMode::MODE_BOUNTY, true, 3, 0, false},
		{"team bounty: the team's score reaching it", zoxGameMode::MODE_TEAM_BOUNTY, true, 0, 4, true},
		{"team bounty: a point held, the team's score reaching it", zoxGameMode::MODE_TEAM_BOUNTY, false, 0, 4, true},
		{"team bounty: the rider's points are not the team's", zoxGameMode::MODE_TEAM_BOUNTY, true, 4, 0, false},
	};
	for (const auto& c : cases) {
		StartRound(c.mode);
		pointLimit.Store("5");
		// Player 5 (team 3) scores, by killing holder 2 or by holding.
		Player(5)->m_kills = c.killsBefore;
		zoxPlayer::TeamScores()[3] = c.teamBefore;
		if (c.byKill) {
			Hold(2, true);
			mode->PlayerDied(Player(2), Bike(5));
		} else {
			Hold(5, true);
			Ticks(600);
		}
		EXPECT_EQ(Player(5)->m_kills, c.killsBefore + 1) << c.what;
		EXPECT_EQ(mode->RoundEnded(), c.over) << c.what;
	}
}
