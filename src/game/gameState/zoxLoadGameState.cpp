#include "game/gameState/zoxLoadGameState.h"

#include "audio/zoxMusic.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxSaveManager.h"

ZOX_IMPLEMENT_CLASS(zoxLoadGameState, zoxGameState)

void zoxLoadGameState::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t slot = game->PendingSaveSlot();
	const zoxStr slotName = zoxSaveManager::SlotName(slot);
	zox::cMusic->Stop();
	if (zoxGame::cSaveManager->SaveSlotExists(slot) != 1) {
		game->Print("No saved game in %s\n", slotName.c_str());
		game->SetPendingGameState(GAMESTATE_TITLESCREEN);
		return;
	}
	// The saved game replaces the level's objects, and this state with its
	// own (detached, so this object outlives the call).
	game->RemoveAllGameObjects();
	// A refused save may have put a state of its own in before it was
	// refused: the answer, not the state, tells.
	if (!zoxGame::cSaveManager->Load(slot) || game->GetGameStateObject() == this) {
		game->Print("The saved game in %s could not be read\n", slotName.c_str());
		game->SetPendingGameState(GAMESTATE_TITLESCREEN);
		return;
	}
	// Routine news: no warning.
	game->Print(zoxColor::white, "Loaded the saved game of %s\n", slotName.c_str());
}
