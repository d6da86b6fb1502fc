// The multiplayer rules every mode shares, over free for all on a level of
// two joined rooms and a closed one: the round's clock and its time updates, a round's
// start, respawning on each side, the choice of a start and a player
// entering or leaving the level.
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/hud/zoxHud.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using MultiplayerRulesTest = MultiplayerRoundTest;

}

TEST_F(MultiplayerRulesTest, TheClockEndsTheRoundOnItsLastTickOnTheServerAndGoesToTheClientsEveryFiveSeconds) {
	const struct {
		const char* limit;
		bool server;
		int32_t ticks;
		// The tick the round ends in; 0 when it does not.
		int32_t endsAt;
		// The remaining ticks each time update carried.
		std::vector<float> times;
	} cases[] = {
		{"5", true, 400, 300, {0.0f}},
		{"12", true, 720, 720, {420.0f, 120.0f}},
		{"20", true, 1000, 0, {900.0f, 600.0f, 300.0f}},
		// No limit: the clock never starts.
		{"0", true, 400, 0, {}},
		{"-5", true, 400, 0, {}},
		// A client's clock waits for the server's time, whatever its own
		// limit says; only the server ends the round.
		{"5", false, 400, 0, {}},
		{"600", false, 60, 0, {}},
	};
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		network.net.localSim = c.server;
		timeLimit.Store(c.limit);
		messages.times.clear();
		mode->GameStarted();
		int32_t endedAt = 0;
		for (int32_t tick = 1; tick <= c.ticks && endedAt == 0; ++tick) {
			mode->Tick();
			endedAt = mode->RoundEnded() ? tick : 0;
		}
		EXPECT_EQ(endedAt, c.endsAt) << c.limit << (c.server ? " server" : " client");
		EXPECT_EQ(messages.times, c.times) << c.limit << (c.server ? " server" : " client");
		if (!c.server) {
			EXPECT_FALSE(mode->m_bCountdownActive) << c.limit;
			EXPECT_EQ(mode->m_fCountdown, 0.0f) << c.limit;
			// The server's time starts it.
			mode->SetCountdown(90.0f);
			mode->Tick();
			EXPECT_EQ(mode->m_fCountdown, 89.0f) << c.limit;
		}
		if (c.endsAt != 0) {
			// Once over, the clock stands still.
			const float left = mode->m_fCountdown;
			mode->Tick();
			EXPECT_EQ(mode->m_fCountdown, left) << c.limit;
			EXPECT_EQ(messages.times, c.times) << c.limit;
		}
	}
}

TEST_F(MultiplayerRulesTest, ARoundStartsAfreshWithCheatsOffAndTeamScoresZero) {
	Select(zoxGameMode::MODE_FREE_FOR_ALL);
	timeLimit.Store("7");
	mode->m_bGameOver = true;
	mode->m_fTimeSync = 4.5f;
	for (int32_t team = 0; team < zoxPlayer::TEAMS; ++team) {
		zoxPlayer::SetTeamScores(team, team + 3);
	}
	game.SetCheatFlags(CHEAT_GOD | CHEAT_INFINITEAMMO);
	mode->GameStarted();
	EXPECT_FALSE(mode->RoundEnded());
	EXPECT_TRUE(mode->m_bCountdownActive);
	EXPECT_EQ(mode->m_fCountdown, 420.0f) << "seconds to ticks";
	EXPECT_EQ(mode->m_fTimeSync, 0.0f);
	EXPECT_EQ(game.GetCheatFlags() & (CHEAT_GOD | CHEAT_INFINITEAMMO), 0u);
	for (int32_t team = 0; team < zoxPlayer::TEAMS; ++team) {
		EXPECT_EQ(zoxPlayer::TeamScores()[team], 0) << team;
	}
}

TEST_F(MultiplayerRulesTest, OnlyTheServerBringsBackTheDeadBikesOfPlayersInTheGame) {
	const struct {
		bool server;
		bool present;
		uint32_t deathState;
		bool respawned;
	} cases[] = {
		{true, true, zoxPuppet::DEATH_RESPAWN, true},
		{true, true, zoxPuppet::DEATH_WAITING, false},
		{true, true, zoxPuppet::DEATH_DYING, false},
		// A player who left keeps a hidden bike.
		{true, false, zoxPuppet::DEATH_RESPAWN, false},
		// A client waits for the server's word.
		{false, true, zoxPuppet::DEATH_RESPAWN, false},
	};
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		SetStarts({1, 2});
		network.net.localSim = c.server;
		messages.respawns.clear();
		zoxPuppet* bike = PlaceInGame(4, kCentres[0], 0);
		Player(4)->m_bPresent = c.present;
		bike->m_deathState = c.deathState;
		bike->m_stateFlags |= zoxPuppet::STATE_DEAD;
		mode->Tick();
		const bool back = bike->m_deathState == zoxPuppet::DEATH_ALIVE;
		EXPECT_EQ(back, c.respawned) << c.server << c.present << c.deathState;
		if (!c.respawned) {
			EXPECT_EQ(bike->m_vOrigin, kCentres[0]);
			EXPECT_TRUE(messages.respawns.empty());
			continue;
		}
		ASSERT_EQ(messages.respawns.size(), 1u);
		EXPECT_EQ(messages.respawns[0].first, 4);
		const int32_t start = messages.respawns[0].second;
		ASSERT_TRUE(start == 0 || start == 1) << start;
		EXPECT_EQ(bike->m_vOrigin, level.m_startPositions[static_cast<uint32_t>(start)].origin);
		EXPECT_EQ(bike->m_dwGroup, level.m_startPositions[static_cast<uint32_t>(start)].group);
	}
}

TEST_F(MultiplayerRulesTest, AClientRespawnsAtTheServersStartOrItsOwnChoiceWhenThatIsNoStart) {
	const struct {
		int32_t told;
		std::set<int32_t> used;
	} cases[] = {{2, {2}}, {0, {0}}, {-1, {0, 1, 2}}, {3, {0, 1, 2}}, {99, {0, 1, 2}}};
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		SetStarts({0, 1, 2});
		network.net.localSim = false;
		messages.respawns.clear();
		ASSERT_EQ(game.GetLocalClientIDFromPlayer(Player(0)), 0);
		zoxPuppet* bike = PlaceInGame(0, zoxVec3(200.0f, 200.0f, 256.0f), 0);
		bike->m_deathState = zoxPuppet::DEATH_RESPAWN;
		zoxGame::cHud->GetViewHud(0).m_bPlayerDied = true;
		mode->RespawnPlayer(Player(0), c.told);
		EXPECT_FALSE(zoxGame::cHud->GetViewHud(0).m_bPlayerDied) << "the view leaves its death display";
		EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_ALIVE) << c.told;
		int32_t at = -1;
		for (uint32_t start = 0; start < level.m_startPositions.Length(); ++start) {
			at = bike->m_vOrigin == level.m_startPositions[start].origin ? static_cast<int32_t>(start) : at;
		}
		EXPECT_EQ(c.used.count(at), 1u) << c.told << " put the bike at " << at;
		EXPECT_TRUE(messages.respawns.empty()) << "a client sends nothing";
	}
}

TEST_F(MultiplayerRulesTest, AStartIsOutOfEveryonesSightElseAwayFromThemElseTheFarthest) {
	// Rooms r0-r2 (centres kCentres; r2 closed, out of sight); a start per
	// listed room; the other riders' bikes (players 1-2) where the row puts
	// them; player 0 chooses.
	struct bike_s {
		zoxVec3 at;
		uint32_t room;
		bool live;
	};
	const zoxVec3 nearR2Wall(1024.0f, 2000.0f, 256.0f);
	const struct {
		const char* what;
		std::initializer_list<uint16_t> starts;
		std::vector<bike_s> bikes;
		int32_t chosen;
	} cases[] = {
		{"one start is always taken", {1}, {{kCentres[1], 1, true}}, 0},
		// r2 cannot be seen from r0, though the bike is near it; r1 is far but in sight.
		{"out of sight first", {1, 2}, {{nearR2Wall, 0, true}}, 1},
		{"then away from everyone", {0, 1}, {{kCentres[0], 0, true}}, 1},
		{"then the farthest from the nearest bike",
			{0, 1},
			{{kCentres[0] + zoxVec3(0.0f, 100.0f, 0.0f), 0, true}, {kCentres[1] - zoxVec3(400.0f, 0.0f, 0.0f), 1, true}},
			1},
		{"the earliest of equally far starts",
			{0, 1},
			{{kCentres[0] + zoxVec3(0.0f, 300.0f, 0.0f), 0, true}, {kCentres[1] + zoxVec3(0.0f, 300.0f, 0.0f), 1, true}},
			0},
		// A wreck still blocks its start, but is no bike to keep away from.
		{"a bike without hull does not count in the distance",
			{0, 1},
			{{kCentres[0] + zoxVec3(0.0f, 100.0f, 0.0f), 0, true}, {kCentres[1], 1, false}},
			1},
	};
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		SetStarts(c.starts);
		// The chooser's own bike sits on the first start: it blocks nothing.
		PlaceInGame(0, level.m_startPositions[0].origin, level.m_startPositions[0].group);
		for (size_t i = 0; i < c.bikes.size(); ++i) {
			zoxPuppet* bike = PlaceInGame(static_cast<int32_t>(i) + 1, c.bikes[i].at, c.bikes[i].room);
			bike->m_fHull = c.bikes[i].live ? 100.0f : 0.0f;
		}
		// The same start whatever the random first one is.
		for (int32_t draw = 0; draw < 8; ++draw) {
			EXPECT_EQ(mode->InitShipRandomPos(Player(0)), c.chosen) << c.what;
		}
	}
}

TEST_F(MultiplayerRulesTest, AStartBesideALiveMineIsPassedOverWhileAnotherIsFree) {
	// Starts in r1 and r2; another rider in r0 by r2's wall sees r1 but not
	// r2, and is near r2's start: r2 is the only start of the first pass,
	// and r1 the only one away from the rider.
	const std::string path = "particles/mpmine.prt";
	const std::string text = "fx [ 1 ] = { typeID = 932\n{ probability = 100 instances = 1 frames = 3600 velocity = 0 }\n}\n";
	ASSERT_TRUE(harness.WriteFile(path, std::vector<uint8_t>(text.begin(), text.end())));
	secondaryWeaponInfo_s mineLayer;
	mineLayer.weaponClass = 1;
	secondaryWeaponInfo_s missile;
	const zoxVec3 nearR2Wall(1024.0f, 2000.0f, 256.0f);
	const struct {
		const char* what;
		const secondaryWeaponInfo_s* weapon; // null: nothing laid
		zoxVec3 offset;                      // from r2's start
		bool removed;
		int32_t chosen;
	} cases[] = {
		{"nothing laid", nullptr, {}, false, 1},
		{"a mine on the start", &mineLayer, {}, false, 0},
		{"a mine just within range", &mineLayer, {0.0f, 0.0f, 1530.0f}, false, 0},
		{"a mine just out of range", &mineLayer, {0.0f, 0.0f, 1540.0f}, false, 1},
		{"a missile is no mine", &missile, {}, false, 1},
		{"a mine going away", &mineLayer, {}, true, 1},
	};
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		SetStarts({1, 2});
		PlaceInGame(0, kCentres[0], 0);
		PlaceInGame(1, nearR2Wall, 0);
		zoxRefCountPtr<zoxParticle> mine;
		if (c.weapon) {
			mine = zoxGame::cParticleManager->SpawnParticle(zoxStr(path.c_str()), nullptr, zoxVec3(),
				kCentres[2] + c.offset, zoxQuat(0, 0, 0, 1), 2, nullptr, -1, 0, zoxColor::white, PRT_NETSPAWN_NEVER);
			ASSERT_TRUE(mine.IsValid()) << c.what;
			mine->m_pSecondaryWeapon = c.weapon;
			if (c.removed) {
				mine->Remove();
			}
		}
		for (int32_t draw = 0; draw < 8; ++draw) {
			EXPECT_EQ(mode->InitShipRandomPos(Player(0)), c.chosen) << c.what;
		}
		if (mine.IsValid() && !mine->RemoveRequested()) {
			mine->Remove();
		}
		mine = nullptr;
		game.UpdateGameObjects();
	}
}

TEST_F(MultiplayerRulesTest, APlayerInTheGameEntersAtAStartWithNoFragsAndOneOutOfItKeepsAHiddenBike) {
	Select(zoxGameMode::MODE_FREE_FOR_ALL);
	SetStarts({1, 2});
	for (const bool present : {true, false}) {
		zoxPlayer* player = Player(5);
		player->m_state = zoxPlayer::STATE_FREE;
		player->m_bInGame = false;
		player->m_bPresent = present;
		player->m_kills = 7;
		zoxPuppet* bike = Bike(5);
		bike->m_dwFlags &= ~zoxActor::FLAG_HIDDEN;
		bike->m_vOrigin = kCentres[0];
		mode->PlayerEnteredLevel(5, 0);
		EXPECT_EQ(player->m_state, present ? zoxPlayer::STATE_ACTIVE : zoxPlayer::STATE_FREE) << present;
		EXPECT_EQ(player->m_kills, present ? 0 : 7) << present;
		EXPECT_EQ((bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0, !present) << present;
		EXPECT_EQ(bike->m_bInPlay, present) << present;
		const bool atStart = bike->m_vOrigin == kCentres[1] || bike->m_vOrigin == kCentres[2];
		EXPECT_EQ(atStart, present) << present;
		if (present) {
			// Put there: its next move, which takes pickups on the way, starts at the start.
			EXPECT_TRUE(bike->m_bHasLastTickOrigin);
			EXPECT_EQ(bike->m_vLastTickOrigin, bike->m_vOrigin);
		}
	}
	// Leaving lets go of the bike (the level's end removes it).
	zoxPuppet* bike = Bike(5);
	mode->PlayerExitedLevel(5, 0);
	EXPECT_EQ(Player(5)->m_pActor.Get(), nullptr);
	EXPECT_FALSE(Player(5)->m_bInGame);
	bike->Remove();
	game.UpdateGameObjects();
}
