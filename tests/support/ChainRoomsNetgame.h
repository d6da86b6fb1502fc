#pragma once
// A one-local-player netgame in the play loop, in the rooms fixture "chain",
// for tests of the players' command exchange: every player freshly
// initialised with an empty command queue, the session's network faked
// (which side this machine plays is the test's), and all of it undone at the
// end so the next test starts at the title again.
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cstdint>

class ChainRoomsNetgameTest : public ::testing::Test {
protected:
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		game.NewGameModeObject();
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		zoxMorvaneGame::GetLevel().Reset(&level);
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
			game.GetPlayer(id)->m_cmdBuffer.ClearInputs();
		}
		game.InitLocalPlayers();
		network.net.netgame = true;
		game.m_currentGameState = GAMESTATE_PLAYLOOP;
	}

	// Runs after the test's own tear-down has removed its bikes.
	void TearDown() override {
		game.m_currentGameState = GAMESTATE_NONE;
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_cmdBuffer.ClearInputs();
			game.GetPlayer(id)->m_cmd = zoxPlayerCmd();
			game.GetPlayer(id)->m_pActor = nullptr;
		}
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The rule set made for the test goes with it: left in place, a later
		// test's end-of-level message ended its game and the network with it.
		delete game.m_pGameModeObject.Release();
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedBikeSkins skins;
	zoxMorvaneLevel level;
};
