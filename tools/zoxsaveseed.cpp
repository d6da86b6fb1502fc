// Writes a real save of a small game (a bike and two actors that refer to
// each other and to it) for the save reader's fuzz seeds; given a data pack
// and a level of it, the game is in that level and the save carries it:
//   zoxsaveseed <file> [<pack> <level>]
#include "core/zoxPakFileLocal.h"
#include "game/gameState/zoxGameState.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxActor.h"
#include "game/zoxGameInstance.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxMorvaneGameInit.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManagerLocal.h"

#include <cstdio>

extern zoxMorvaneGameInit g_cMorvaneGameLocal;

int main(int argc, char** argv) {
	if (argc != 2 && argc != 4) {
		std::fprintf(stderr, "usage: zoxsaveseed <file> [<pack> <level>]\n");
		return 2;
	}
	zoxPakFileLocal files;
	zoxPakFile* previousFiles = zox::cPakFiles;
	const bool inLevel = argc == 4;
	if (inLevel) {
		zox::cPakFiles = &files;
		files.Init();
		files.LoadZipFile(argv[2], false);
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		if (!zoxMorvaneGame::GetLevel()->LoadLevel(zoxStr::Format("levels/%s/%s", argv[3], argv[3]))) {
			std::fprintf(stderr, "zoxsaveseed: level %s of %s does not load\n", argv[3], argv[2]);
			return 1;
		}
		zoxSaveManager::Delegate().Register(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal, &zoxMorvaneGameInit::OnSave);
	}
	auto* game = static_cast<zoxGameInstance*>(zoxGame::cLocal);
	game->m_pendingGameState = GAMESTATE_PLAYLOOP;
	game->NewGameStateObject();
	game->m_pendingGameState = GAMESTATE_NONE;
	game->m_currentGameState = GAMESTATE_PLAYLOOP;
	game->NewGameModeObject();
	game->InitLocalPlayers();
	auto* bike = new zoxPuppet();
	game->GetClientPlayer(0)->m_pActor = bike;
	auto* first = new zoxActor();
	auto* second = new zoxActor();
	first->SetTarget(second);
	second->SetTarget(bike);
	const bool written = zoxSaveManagerLocal::Get().SaveArchive(zoxStr(argv[1]));
	game->GetClientPlayer(0)->m_pActor = nullptr;
	game->RemoveAllGameObjects();
	if (inLevel) {
		zoxSaveManager::Delegate().UnregisterDelegate(zoxSaveEvents::OnSave, &g_cMorvaneGameLocal);
		game->UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Reset();
		files.Shutdown();
		zox::cPakFiles = previousFiles;
	}
	if (!written) {
		std::fprintf(stderr, "zoxsaveseed: could not write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
