#pragma once
// Enemies and bikes in the chain of three rooms (1024 units each along x,
// joined by openings at y 384..640, z 0..384) for the brains' tests: the
// rooms see only themselves, so the sound distance between neighbours is the
// 1024 between their centres; each room lists its neighbours as linked.
// Place makes an enemy of the fixture's definition (WATCHER, the base brain
// unless a test names another class), Ride a bike of a player in the game,
// Rock scenery that rays meet; everything made goes at the end of the test.
// Sounds 73 and 74 have shaders, so the cloak's sounds are heard.
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelLayout.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zoxLevelHarness.h"

namespace EnemiesInRooms {

inline constexpr int32_t WATCHER = 931;
inline constexpr uint32_t SEEN = zoxMorvaneAIBrain::FLAG_SEES_TARGET | zoxMorvaneAIBrain::FLAG_REMEMBERED_SIGHTING;
inline constexpr uint32_t PERCEIVED = SEEN | zoxMorvaneAIBrain::FLAG_TARGET_KNOWN | zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME;
inline const zoxVec3 EAST(1, 0, 0);
inline const zoxVec3 WEST(-1, 0, 0);
inline const zoxVec3 UP(0, 0, 1);
inline constexpr float DEGREES = 0.017453292f;

inline std::vector<uint8_t> Bytes(const std::string& text) {
	return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::string Shader(int type) {
	return "sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
		" weight = 1 { wavefile = \"s" + std::to_string(type) + ".wav\" latentVolume = 1 } }\n";
}

inline uint32_t GroupAt(const zoxVec3& p) {
	return static_cast<uint32_t>(std::floor(p.x / 1024.0f));
}

class EnemiesInRoomsTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_savedInfos = g_cEnemyInfos.m_enemies;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		game.NewGameModeObject();
		ASSERT_EQ(CollisionLevels::Build(level, CollisionLevels::ChainOfThreeRooms()), "");
		LevelLayout::RebuildTables(level, {{0}, {1}, {2}});
		const std::vector<std::vector<uint16_t>> linked = {{1}, {0, 2}, {1}};
		for (uint32_t g = 0; g < 3; ++g) {
			level.Group(g).connectedGroups.Init(linked[g].size());
			for (size_t i = 0; i < linked[g].size(); ++i) {
				level.Group(g).connectedGroups[i] = linked[g][i];
			}
		}
		zoxMorvaneGame::GetLevel().Reset(&level);
		for (int id : {73, 74}) {
			ASSERT_TRUE(harness.WriteFile("sounds/shaders/s" + std::to_string(id) + ".zsnd", Bytes(Shader(id))));
		}
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		client = game.GetClientPlayer(0);
		other = game.GetPlayer((game.GetClientPlayerID(0) + 1) % MAX_PLAYERS);

		enemyInfo_s info;
		info.brainClass = "zoxMorvaneAIBrain";
		info.radius = 40.0f;
		info.shield = 100;
		info.viewCone = 60.0f;
		info.aiThinkRange = 4000.0f;
		info.aiHearRange = 400.0f;
		info.aiThinkTime = 10.0f;
		g_cEnemyInfos.m_enemies.Add(WATCHER, info);
	}
	void TearDown() override {
		level.m_pActiveRemoteCamera = nullptr;
		level.m_pDefendBGObject = nullptr;
		for (zoxMorvaneObject* object : made) {
			if (object->RemoveRequested()) {
				continue;
			}
			if (object->InstanceOf(&zoxMorvaneBGObject::info)) {
				static_cast<zoxMorvaneBGObject*>(object)->m_cCOB.m_pOwner = nullptr;
			}
			object->Remove();
		}
		made.clear();
		for (zoxPlayer* player : {client, other}) {
			player->m_pActor = nullptr;
			player->m_state = zoxPlayer::STATE_FREE;
			player->m_bInGame = false;
		}
		// Sounds that follow an enemy hold a reference to it, which keeps it
		// out of the update's deletions: stop them first.
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		game.UpdateGameObjects();
		level.m_cNodeManager.ResetState();
		zoxMorvaneGame::GetLevel().Release();
		g_cEnemyInfos.m_enemies = m_savedInfos;
	}

	enemyInfo_s& Info() { return *g_cEnemyInfos.m_enemies.Find(WATCHER); }

	zoxMorvaneEnemy* Place(const zoxVec3& at, const zoxVec3& facing, uint32_t index = 0) {
		auto* enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemyLevelInfo_s& record = enemy->m_levelInfo;
		record.type = WATCHER;
		record.group = GroupAt(at);
		record.position = at;
		record.direction = facing;
		record.up = UP;
		record.index = index;
		enemy->Spawn();
		made.push_back(enemy);
		return enemy;
	}
	// A bike of player in the game, at at facing facing.
	zoxPuppet* Ride(zoxPlayer* player, const zoxVec3& at, const zoxVec3& facing) {
		auto* bike = new zoxPuppet();
		bike->m_pOwner = player;
		bike->m_vOrigin = at;
		bike->m_bAlive = true;
		bike->SetRotation(facing.ToRotationFromUpVector(UP));
		bike->UpdateBoundingBox();
		bike->SetAndLinkGroup(GroupAt(at));
		player->m_pActor = bike;
		player->m_state = zoxPlayer::STATE_ACTIVE;
		player->m_bInGame = true;
		made.push_back(bike);
		return bike;
	}
	// Scenery that rays meet: a solid sphere of that radius at at.
	zoxMorvaneBGObject* Rock(const zoxVec3& at, float radius) {
		auto* rock = new zoxMorvaneBGObject();
		rock->m_vOrigin = at;
		rock->m_bAlive = true;
		rock->m_bounds = zoxBound(at.x - radius, at.y - radius, at.z - radius, at.x + radius, at.y + radius,
			at.z + radius);
		zoxMorvaneComponentedObject& model = rock->m_cCOB;
		model.m_pOwner = rock;
		model.m_root.m_flags = zoxMorvaneComponent::FLAG_SOLID;
		model.m_root.m_zones.Init(1);
		model.m_root.m_zones[0].type = zoxMorvaneComponent::cobZone_t::TYPE_SPHERE;
		model.m_root.m_zones[0].info.bounds = zoxBound(-radius, -radius, -radius, radius, radius, radius);
		model.m_root.m_state.world = zoxMatrix();
		model.m_root.m_state.inverse = zoxMatrix();
		model.m_root.m_state.inverse.SetTranslation(at * -1.0f);
		model.m_root.m_state.origin = at;
		rock->SetAndLinkGroup(GroupAt(at));
		made.push_back(rock);
		return rock;
	}
	// Bare path nodes at the points, on network 1, each in the room holding
	// it with its floor point at the point itself; listed in their rooms
	// when asked. The test links and flags them; the manager is emptied at
	// the end of the test.
	void PathNodes(const std::vector<zoxVec3>& at, bool listInRooms = false) {
		zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
		nodes.InitGraph(static_cast<uint32_t>(at.size()));
		for (uint32_t i = 0; i < at.size(); ++i) {
			zoxMorvaneNode& node = nodes.Node(i);
			node.origin = at[i];
			node.floorOrigin = at[i];
			node.networkMask = 1;
			node.group = GroupAt(at[i]);
			if (listInRooms) {
				node.groupLink.AddToList(level.Group(node.group).nodeList);
			}
		}
		nodes.loaded = true;
	}
	zoxMorvaneNode* N(uint32_t i) { return &level.m_cNodeManager.Node(i); }
	int Played(const std::string& wave) const {
		int count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find(wave) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedSetting difficulty{"g_difficulty", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	RecordingAudioDevice device;
	zoxMorvaneLevel level;
	zoxPlayer* client = nullptr;
	zoxPlayer* other = nullptr;
	std::vector<zoxMorvaneObject*> made;
	zoxTMap<enemyInfo_s, int32_t> m_savedInfos;
};

} // namespace EnemiesInRooms
