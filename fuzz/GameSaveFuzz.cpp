// Feeds arbitrary bytes to the game's chunk of a save, as a save file could
// hand them over: the game's fields, its state and mode objects and every
// saved game object are read back, their references resolved, and the
// objects torn down again as the next level load would.
#include "core/zoxArchive.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxSaveManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxArchive save;
	if (zoxArchive::OpenCopy(data, size, save) != ARCHIVE_OK) {
		return 0;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	// A reader that stops the load with a game error ends this input only.
	try {
		game->Deserialize(save);
	} catch (const zoxException&) {
	}
	zoxSaveManager::ResolveReferences();
	zoxSaveManager::ClearObjects();
	game->RemoveAllGameObjects();
	return 0;
}
