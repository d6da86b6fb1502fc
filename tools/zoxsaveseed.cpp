// Writes a real save of a small game (a bike and two actors that refer to
// each other and to it) for the save reader's fuzz seeds; given a data pack
// and a level of it, the game is in that level and the save carries it.
// A damage names one hostile value the save then carries: "id-counter" (the
// object id counter at the top of its range) or "model-index" (the level's
// first scenery object showing model 256, one flipped bit of 0) or
// "rules-counts" (the single-player rules with a life count that reads
// negative, a running countdown that is no number and an endless game-over
// timer) or "enemy-model" (the level's first enemy with a componented model
// showing model 256 of its set, so that its tree does not read back):
//   zoxsaveseed <file> [<pack> <level> [<damage>]]
#include "framework/zoxRegisterLinked.h"
#include "core/zoxPakFileLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/framework/zoxGameState.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

extern zoxMorvaneGameInit g_cMorvaneGameLocal;

int main(int argc, char** argv) {
	zox::RegisterLinked();
	const char* damage = argc == 5 ? argv[4] : "";
	if ((argc != 2 && argc != 4 && argc != 5) ||
		(*damage && std::strcmp(damage, "id-counter") != 0 && std::strcmp(damage, "model-index") != 0 &&
			std::strcmp(damage, "rules-counts") != 0 && std::strcmp(damage, "enemy-model") != 0)) {
		std::fprintf(stderr,
			"usage: zoxsaveseed <file> [<pack> <level> [id-counter|model-index|rules-counts|enemy-model]]\n");
		return 2;
	}
	zoxPakFileLocal files;
	zoxPakFile* previousFiles = zox::cPakFiles;
	const bool inLevel = argc >= 4;
	if (inLevel) {
		zox::cPakFiles = &files;
		files.Init();
		files.LoadZipFile(argv[2], false);
		// The enemies the level places are made from the pack's definitions.
		g_cAnimSeqs.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
		g_cEnemyInfos.OnGameStart();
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
	const int32_t idCounter = zoxGame::Session().lastObjectId;
	if (std::strcmp(damage, "id-counter") == 0) {
		zoxGame::Session().lastObjectId = INT32_MAX;
	}
	if (std::strcmp(damage, "model-index") == 0) {
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		if (level->m_pBGObjectActors.Length() == 0 || !level->m_pBGObjectActors[0]) {
			std::fprintf(stderr, "zoxsaveseed: level %s has no scenery object\n", argv[3]);
			return 1;
		}
		level->m_pBGObjectActors[0]->m_cCOB.m_root.m_modelIndex = 256;
	}
	if (std::strcmp(damage, "rules-counts") == 0) {
		zoxGameMode* mode = game->GetGameModeObject();
		if (!mode || !mode->InstanceOf(zoxGameModeSP::info)) {
			std::fprintf(stderr, "zoxsaveseed: the game has no single-player rules\n");
			return 1;
		}
		auto* rules = static_cast<zoxGameModeSP*>(mode);
		rules->m_dwLives = 0xFFFFFFFFu;
		rules->m_fCountdown = std::numeric_limits<float>::quiet_NaN();
		rules->m_bCountdownActive = true;
		rules->m_bGameOver = true;
		rules->m_fGameOverTimer = std::numeric_limits<float>::infinity();
	}
	if (std::strcmp(damage, "enemy-model") == 0) {
		zoxMorvaneEnemy* damaged = nullptr;
		zoxLinklist<zoxGameObject>& head = game->GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head && !damaged; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object && object->InstanceOf(&zoxMorvaneEnemy::info)) {
				auto* enemy = static_cast<zoxMorvaneEnemy*>(object);
				damaged = enemy->m_pComponentedObject && enemy->m_pEnemyInfo ? enemy : nullptr;
			}
		}
		if (!damaged) {
			std::fprintf(stderr, "zoxsaveseed: level %s has no enemy with a componented model\n", argv[3]);
			return 1;
		}
		damaged->m_pComponentedObject->m_root.m_modelIndex = 256;
	}
	const bool written = zoxSaveManagerLocal::Get().SaveArchive(zoxStr(argv[1]));
	zoxGame::Session().lastObjectId = idCounter;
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
