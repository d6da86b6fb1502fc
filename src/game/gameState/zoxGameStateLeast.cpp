// Stands in for the game's states until they exist: each registers under its
// number and does the least the framework relies on.
// - Title screen, sign-in and credits: nothing runs; sign-in and credits
//   hand over to the title screen.
// - Play loop: starts the level's actors and runs every game object.
// - Change level: a new game in the play loop.
// - Load game: reads the requested save into the game, whose saved state
//   takes over; without a save it says so and returns to the title screen.
#include "game/gameMode/zoxGameMode.h"
#include "game/gameState/zoxGameState.h"
#include "game/zoxActor.h"
#include "game/zoxGameLocal.h"
#include "game/zoxSaveManager.h"

namespace {

template <typename Visit>
void ForEachActor(Visit visit) {
	zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object->InstanceOf(&zoxActor::info)) {
			visit(*static_cast<zoxActor*>(object));
		}
	}
}

}

class zoxGameStateTitleScreen : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateTitleScreen)
};

class zoxGameStatePlayLoop : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStatePlayLoop)

public:
	void Start() override {
		ForEachActor([](zoxActor& actor) { actor.OnBeginLevel(); });
		zoxGameLocal* game = zoxGame::cLocal;
		if (game->IsNewGame()) {
			game->SetNewGame(false);
			if (zoxGameMode* mode = game->GetGameModeObject()) {
				mode->NewGame();
			}
		}
		ForEachActor([](zoxActor& actor) {
			actor.OnPostBeginLevel();
			actor.m_events.Exec("OnPostBeginLevel");
		});
	}
	void Tick() override { zoxGame::cLocal->UpdateGameObjects(); }
};

class zoxGameStateChangeLevel : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateChangeLevel)

public:
	void Start() override {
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
	void Start() override { zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN); }
};

class zoxGameStateCredits : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxGameStateCredits)

public:
	void Start() override { zoxGame::cLocal->SetPendingGameState(GAMESTATE_TITLESCREEN); }
};

ZOX_IMPLEMENT_CLASS(zoxGameStateTitleScreen, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStatePlayLoop, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateChangeLevel, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateLoadGame, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateSignIn, zoxGameState)
ZOX_IMPLEMENT_CLASS(zoxGameStateCredits, zoxGameState)

namespace {

struct registerStates_t {
	registerStates_t() {
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &zoxGameStateTitleScreen::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_PLAYLOOP] = &zoxGameStatePlayLoop::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_CHANGELEVEL] = &zoxGameStateChangeLevel::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_LOADGAME] = &zoxGameStateLoadGame::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_SIGNIN] = &zoxGameStateSignIn::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_CREDITS] = &zoxGameStateCredits::info;
	}
} s_registerStates;

}
