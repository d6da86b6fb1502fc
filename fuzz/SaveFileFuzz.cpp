// Feeds arbitrary bytes to the save-file reader as a slot's file could hand
// them over: the leading chunks are picked out and validated, then the whole
// save is read into the running game, its level included (its files come
// from the data pack when the build names one), its references resolved,
// and the objects and the level torn down again as the next load would. A
// save a reader stops with a game error ends that input only. With the pack
// the enemies' definitions are loaded, so that saved enemies are read whole.
#include "core/zoxArchive.h"
#include "core/zoxPakFileLocal.h"
#include "FuzzApp.h"
#include "framework/zoxException.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern zoxMorvaneGameInit g_cMorvaneGameLocal;

namespace SaveFileFuzz {

namespace {

FuzzApp g_app;

// The game's level hooks, and the pack whose levels the saves name.
struct levelSetup_s {
	levelSetup_s() {
		zoxPlatform::cApp = &g_app;
#ifdef ZOX_PACK_FILE
		zox::cPakFiles = &files;
		files.Init();
		files.LoadZipFile(ZOX_PACK_FILE, false);
		// The saved enemies are read against the pack's definitions: without
		// them each is skipped before its model is read.
		g_cAnimSeqs.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
		g_cEnemyInfos.OnGameStart();
#endif
		zoxDelegate& saves = zoxSaveManager::Delegate();
		saves.Register(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnSave);
		saves.Register(zoxSaveEvents::OnLoad, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnLoad);
	}
	zoxPakFileLocal files;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	static levelSetup_s s_setup;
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
	// The menus' read of the leading chunks alone.
	std::vector<unsigned char> leading;
	if (zoxSaveManagerLocal::LeadingArchive(bytes, size, leading)) {
		zoxArchive leadingArchive;
		zoxSaveManagerLocal::saveFileInfo_s leadingInfo;
		if (!zoxSaveManagerLocal::ReadSaveInfo(leading.data(), leading.size(), leadingArchive, leadingInfo)) {
			__builtin_trap();
		}
	}
	try {
		manager.LoadData(bytes, size, "fuzz");
	} catch (const zoxException&) {
	} catch (const fuzzError_s&) {
	}
	zoxSaveManager::ResolveReferences();
	zoxSaveManager::ClearObjects();
	zoxGameLocal* game = zoxGame::cLocal;
	if (zoxPlayer* player = game->GetClientPlayer(0)) {
		player->m_pActor = nullptr;
	}
	game->RemoveAllGameObjects();
	game->UpdateGameObjects();
	zoxMorvaneGame::GetLevel().Reset();
	std::free(bytes);
	return 0;
}

} // namespace SaveFileFuzz
