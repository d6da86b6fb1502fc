// Feeds arbitrary bytes to the save-file reader as a slot's file could hand
// them over: the leading chunks are picked out and validated, then the whole
// save is read into the running game, its references resolved, and the
// objects torn down again as the next load would.
#include "core/zoxArchive.h"
#include "FuzzApp.h"
#include "game/zoxGameLocal.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManagerLocal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

FuzzApp g_app;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	// The reader works in place: a copy of exactly the input's length, so any
	// read past it is caught.
	auto* bytes = static_cast<unsigned char*>(std::malloc(size ? size : 1));
	if (size) {
		std::memcpy(bytes, data, size);
	}
	zoxSaveManagerLocal& manager = zoxSaveManagerLocal::Get();
	zoxArchive archive;
	zoxSaveManagerLocal::saveFileInfo_s info;
	if (zoxSaveManagerLocal::ReadSaveInfo(bytes, size, archive, info)) {
		const int32_t code = zoxSaveManagerLocal::ValidationCode(info, "", false);
		if (code < -1 || code > 7) {
			__builtin_trap();
		}
	}
	manager.LoadData(bytes, size, "fuzz");
	zoxSaveManager::ResolveReferences();
	zoxSaveManager::ClearObjects();
	zoxGameLocal* game = zoxGame::cLocal;
	if (zoxPlayer* player = game->GetClientPlayer(0)) {
		player->m_pActor = nullptr;
	}
	game->RemoveAllGameObjects();
	std::free(bytes);
	return 0;
}
