// Stands in for the game's states until they exist: each registers under its
// number and does the least the framework relies on.
// - Sign-in and credits: nothing runs; they hand over to the title screen.
//   (The play loop and the title screen have their own files.)
// - Change level: drops the objects of the old level and the level, makes an
//   empty level, loads it from the pending level path and starts a new game
//   in the play loop (a level that fails to load is a game error of its
//   geometry reader).
// - Load game: reads the requested save into the game, whose saved state
//   takes over (a restored play loop builds the local players' HUD once the
//   save is read); without a save it says so and returns to the title screen.
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxGameMode.h"
#include "platform/zoxPlatformApp.h"
#include "social/zoxSocialSignIn.h"

namespace {

void DropLevel() {
	zoxMorvaneGame::GetLevel().Reset();
}

}

class zoxGameStateChangeLevel : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateChangeLevel)

public:
	void Start() override {
		zoxGame::cLocal->RemoveAllGameObjects();
		DropLevel();
		zoxMorvaneLevel* level = new zoxMorvaneLevel();
		zoxMorvaneGame::GetLevel().Reset(level);
		// A level that cannot be played stops this state with a game error.
		level->LoadLevel(zoxGame::Session().pendingLevel);
		// Single player puts the rider at a player start or a restart
		// point, and brings it back there after a death: a level with
		// neither cannot be played.
		if (zoxGame::cLocal->GetGameMode() == zoxGameMode::MODE_SINGLE_PLAYER &&
			level->m_startPositions.Length() == 0 && level->m_restartPoints.Length() == 0) {
			zoxGame::cLocal->Error(
				"zoxGameStateChangeLevel::Start - level %s has neither a player start nor a restart point\n",
				level->m_levelName.c_str());
		}
		zoxGame::cLocal->SetNewGame(true);
		zoxGame::cLocal->SetPendingGameState(GAMESTATE_PLAYLOOP);
	}
};

class zoxGameStateLoadGame : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateLoadGame)

public:
	void Start() override {
		zoxGameLocal* game = zoxGame::cLocal;
		const int32_t slot = game->PendingSaveSlot();
		if (zoxGame::cSaveManager->SaveSlotExists(slot) != 1) {
			game->Print("No saved game in slot %i\n", slot);
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
			return;
		}
		// The saved game replaces the level's objects, and this state with
		// its own (detached, so this object outlives the call).
		game->RemoveAllGameObjects();
		zoxGame::cSaveManager->Load(slot);
		if (game->GetGameStateObject() == this) {
			game->Print("The saved game in slot %i could not be read\n", slot);
			game->SetPendingGameState(GAMESTATE_TITLESCREEN);
			return;
		}
		game->Print("Loaded the saved game of slot %i\n", slot);
	}
};

class zoxGameStateSignIn : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateSignIn)

public:
	void Start() override {
		// The player's profile is read, and from then on written; one that
		// cannot be read leaves a new profile's defaults.
		if (!zoxGame::cProfile->Load()) {
			zoxGame::cLocal->Print("zoxMorvaneSignIn::Stop: Unable to load game profile file\n");
		}
		gameSession_s& session = zoxGame::Session();
		zoxGame::cLocal->SetPendingGameState(session.stateAfterSignIn);
		// A later sign-in (a user change) leads to the title screen.
		session.stateAfterSignIn = GAMESTATE_TITLESCREEN;
	}
};

class zoxGameStateCredits : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateCredits)

public:
	void Start() override { zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN); }
};

ZOX_IMPLEMENT_CLASS(zoxGameStateChangeLevel, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateLoadGame, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateSignIn, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateCredits, zoxGameState)

namespace {

struct registerStates_t {
	registerStates_t() {
		zoxGameLocal::gameStateObjects[GAMESTATE_CHANGELEVEL] = &zoxGameStateChangeLevel::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_LOADGAME] = &zoxGameStateLoadGame::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_SIGNIN] = &zoxGameStateSignIn::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_CREDITS] = &zoxGameStateCredits::info;
	}
} s_registerStates;

}
