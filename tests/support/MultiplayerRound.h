#pragma once
// A multiplayer round for the rule sets' tests: the rules of a mode number
// made by its class record (outside the game instance's states), a fake
// network (the simulating side unless the test says otherwise), game
// messages that keep the round's messages, and a level of three 2048-unit
// rooms: r0 and r1 joined by an opening, r2 beside r0 with no way in, so
// that no other room sees it. Each of the 16 players has a bike of its own
// made by the mode. Needs levelbuild_lib.
#include "game/framework/zoxGameInstance.h"
#include "game/gameMode/zoxGameModeMultiplayer.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/SilentMessages.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// The round's messages a simulating side sends, as they were sent.
class RoundMessages : public SilentMessages {
public:
	std::vector<float> times;
	// {player, start}
	std::vector<std::pair<int32_t, int32_t>> respawns;
	// {player, kills}
	std::vector<std::pair<int32_t, int32_t>> kills;
	void UpdateTime(float ticks) override { times.push_back(ticks); }
	void PlayerRespawn(int32_t player, int32_t start) override { respawns.emplace_back(player, start); }
	void UpdateKill(int32_t player, int32_t count) override { kills.emplace_back(player, count); }
};

class MultiplayerRoundTest : public ::testing::Test {
protected:
	// Room centres (world units), one per room, at bike height.
	static inline const zoxVec3 kCentres[3] = {
		zoxVec3(1024.0f, 1024.0f, 256.0f), zoxVec3(3072.0f, 1024.0f, 256.0f), zoxVec3(1024.0f, 3072.0f, 256.0f)};

	void SetUp() override {
		m_previousMessages = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		// The first rider is this machine's: a test before may have seated
		// other local players.
		game.InitLocalPlayers();
		static const levelbuild::roomFixture_s kRooms = {"mprooms",
			"room r0 0 0 0 8 8 2\n"
			"room r1 8 0 0 16 8 2\n"
			"room r2 0 8 0 8 16 2\n"
			"opening r0 r1 y=3.5..4.5 z=0..1.5\n",
			"level mprooms\ntitle \"Rooms\"\ndesc \"Two rooms and a closed one.\"\n"
			"start pos=4,4,1 fwd=1,0,0 up=0,0,1\n"
			"texture floor.png checker size=64 cell=8 color=90,160,90\n"
			"texture wall.png grid size=64 cell=16 color=170,150,120\n"
			"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"};
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, kRooms), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			game.GetPlayer(index)->Init();
		}
	}

	void TearDown() override {
		RemoveBikes();
		zoxMorvaneGame::GetLevel().Release();
		delete mode;
		zoxNetworkMessages::cMessages = m_previousMessages;
		game.SetCheatFlags(0);
	}

	// The rules of a mode number, initialised, every player with a bike
	// from them.
	zoxGameModeMultiplayer* Select(int32_t number) {
		delete mode;
		mode = static_cast<zoxGameModeMultiplayer*>(zoxGameLocal::gameModeObjects[number]->Factory()());
		mode->Init();
		RemoveBikes();
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			game.GetPlayer(index)->Init();
			EXPECT_NE(mode->FindPlayerStart(index), nullptr) << index;
		}
		return mode;
	}

	// The level's starts: one per given room, at that room's centre.
	void SetStarts(std::initializer_list<uint16_t> rooms) {
		level.m_startPositions.Empty();
		for (uint16_t room : rooms) {
			level.m_startPositions.Add(
				levelStartPos_s{kCentres[room], zoxVec3(1.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), room, 0});
		}
	}

	// Player index is in the game, its bike in play at position in room.
	zoxPuppet* PlaceInGame(int32_t index, const zoxVec3& position, uint32_t room) {
		zoxPlayer* player = game.GetPlayer(index);
		player->m_bPresent = true;
		player->m_bInGame = true;
		zoxPuppet* bike = player->m_pActor.Get();
		bike->m_vOrigin = position;
		bike->SetAndLinkGroup(room);
		return bike;
	}

	void RemoveBikes() {
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPlayer* player = game.GetPlayer(index);
			if (zoxPuppet* bike = player->m_pActor.Get()) {
				bike->Remove();
			}
			player->m_pActor = nullptr;
		}
		game.UpdateGameObjects();
	}

	zoxPlayer* Player(int32_t index) { return game.GetPlayer(index); }
	zoxPuppet* Bike(int32_t index) { return game.GetPlayer(index)->m_pActor.Get(); }

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// One local rider; the limits the rule sets' cases set. Put back after
	// the fake network has gone: a client refuses local changes to the
	// server's settings.
	ScopedSetting players{"g_desiredlocalplayers", 1};
	ScopedSetting pointLimit{"sv_pointlimit"};
	ScopedSetting timeLimit{"sv_timelimit"};
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	RoundMessages messages;
	levelbuild::LevelHarness harness;
	ScopedBikeSkins skins;
	zoxMorvaneLevel level;
	zoxGameModeMultiplayer* mode = nullptr;

private:
	zoxNetworkMessages* m_previousMessages = nullptr;
};
