#pragma once
// A level of the data pack the build made, loaded as the game loads it,
// through the level tool's headless harness: the pack mounted, the
// definitions the game reads at its start (enemies, their weapons, guns,
// fire positions and animations; pickups; the level list), then the level.
// Everything is put back as it was when this goes. Needs ZOX_PACK_FILE.
#include "core/zoxPakFileLocal.h"
#include "framework/zoxStr.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "renderer/zoxRenderResource.h"
#include "support/FakePlatformApp.h"
#include "zoxLevelHarness.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class PackLevel {
public:
	PackLevel() {
		m_folder = std::filesystem::path(ZOX_PACK_FILE).parent_path().string();
		m_arguments = {"morvaneth", "-basepath", m_folder.c_str()};
		app.app.m_iArgc = 3;
		app.app.m_ppArgv = m_arguments.data();
		m_previousFiles = zox::cPakFiles;
		zox::cPakFiles = &m_files;
		m_files.Init();
		m_files.LoadZipFile(std::filesystem::path(ZOX_PACK_FILE).filename().string().c_str(), true);
		m_savedInfos = g_cEnemyInfos.m_enemies;
		m_savedPrimaries = g_cPrimWeaponInfo.m_weapons;
		m_savedSecondaries = g_cSecondaryWeaponInfo.m_weapons;
		m_savedGuns = g_cEnemyGuns.m_guns;
		g_cEnemyInfos.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
		g_cAnimSeqs.OnGameStart();
		g_cPickupInfo.OnGameStart();
		g_cMapInfo.OnGameStart();
	}
	~PackLevel() {
		Drop();
		g_cEnemyInfos.m_enemies = m_savedInfos;
		// The slots point into the weapons put back here: they go with them.
		g_cPrimWeaponInfo.m_slots.Empty();
		g_cPrimWeaponInfo.m_highestSlot = 0;
		g_cSecondaryWeaponInfo.m_slots.Empty();
		g_cSecondaryWeaponInfo.m_highestSlot = 0;
		g_cPrimWeaponInfo.m_weapons = m_savedPrimaries;
		g_cSecondaryWeaponInfo.m_weapons = m_savedSecondaries;
		g_cEnemyGuns.m_guns = m_savedGuns;
		// The pack's fire positions, animations, pickups and levels go; other
		// tests name their own.
		g_cFirePosDefs.Clear();
		g_cAnimSeqs.Clear();
		g_cPickupInfo.Clear();
		g_cMapInfo.Clear();
		m_files.Shutdown();
		zox::cPakFiles = m_previousFiles;
	}
	PackLevel(const PackLevel&) = delete;
	PackLevel& operator=(const PackLevel&) = delete;

	// The pack's levels/<name>/<name> as the game's level, its enemies
	// spawned and their models read, under the rule set gameMode (0 single
	// player) until the level goes; false when the level does not load.
	bool Load(const std::string& name, int32_t gameMode = 0) {
		Drop();
		m_harness = std::make_unique<levelbuild::LevelHarness>(true);
		zoxGame::cLocal->SetGameMode(gameMode);
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		const bool loaded = Level().LoadLevel(zoxStr(("levels/" + name + "/" + name).c_str()));
		ReadModels();
		return loaded;
	}
	// Every game object and the level go.
	void Drop() {
		if (!m_harness) {
			return;
		}
		zoxGame::cLocal->RemoveAllGameObjects();
		zoxMorvaneGame::GetLevel().Reset();
		zoxGame::cLocal->SetGameMode(0);
		m_harness.reset();
	}
	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }

	// The enemies in the game, in the order of its object list.
	static std::vector<zoxMorvaneEnemy*> Enemies() {
		std::vector<zoxMorvaneEnemy*> enemies;
		zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object->InstanceOf(&zoxMorvaneEnemy::info) && !object->RemoveRequested()) {
				enemies.push_back(static_cast<zoxMorvaneEnemy*>(object));
			}
		}
		return enemies;
	}

	// Without a device nothing reads the enemies' models, and an enemy whose
	// model never reads leaves at its first tick: read them as the renderer
	// would (also for enemies spawned later).
	static void ReadModels() {
		zoxRenderResource::ForEach([](zoxRenderResource& resource) {
			auto* model = dynamic_cast<zoxMorvaneMXRenderResource*>(&resource);
			if (model && model->IsInitialised() && !model->m_bLoaded) {
				model->OnRHIInit();
			}
		});
	}

	ScopedFakePlatformApp app;

private:
	std::string m_folder;
	std::vector<const char*> m_arguments;
	zoxPakFile* m_previousFiles = nullptr;
	zoxPakFileLocal m_files;
	zoxTMap<enemyInfo_s, int32_t> m_savedInfos;
	decltype(g_cPrimWeaponInfo.m_weapons) m_savedPrimaries;
	decltype(g_cSecondaryWeaponInfo.m_weapons) m_savedSecondaries;
	decltype(g_cEnemyGuns.m_guns) m_savedGuns;
	std::unique_ptr<levelbuild::LevelHarness> m_harness;
};
