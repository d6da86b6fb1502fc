// Writes a real save of a small game (a bike and two actors that refer to
// each other and to it) for the save reader's fuzz seeds:
//   zoxsaveseed <file>
#include "game/gameState/zoxGameState.h"
#include "game/zoxActor.h"
#include "game/zoxGameInstance.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxSaveManagerLocal.h"

#include <cstdio>

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: zoxsaveseed <file>\n");
		return 2;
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
	if (!written) {
		std::fprintf(stderr, "zoxsaveseed: could not write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
