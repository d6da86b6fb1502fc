// A rider's bolt killing an enemy against the same bolt hitting a bike.
//
// One weapon particle meets its target through its impact event, as a
// collision hands it on: on an enemy of 100 health the weapon's damage is a
// killing blow, and the enemy's death follows (the explosion, the pickup it
// carried thrown out, the general-ammunition check over the players, the
// profile's statistics, the level's kill count, the removal); on a bike the
// same damage is taken off a shield that never runs out (hit reaction, view
// pull, the pain voice's chance, the hit sound). Only the hit and the death
// are timed, 64 to a batch: the enemies are placed beforehand, and what
// their deaths left behind is cleared afterwards. The goal is at most 1.5
// times the bike's hit.
#include "support/ScopedGameLevel.h"
#include "BenchHelpers.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "support/CollisionLevels.h"
#include "support/MemoryPakFiles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace EnemyKillBench {

namespace {

constexpr int32_t ENEMY_TYPE = 990;
constexpr int32_t CARRIED_PICKUP = 3950;
// The impact type a projectile meeting an actor raises.
constexpr int32_t IMPACT_ON_ACTOR = 6;
// Hits timed together: the processor clock is read once a batch.
constexpr int kBatch = 64;

const char* const kBolt = "fx [ 1 ] = { typeID = 3990\n"
						  "{ probability = 100 instances = 1 bProjectile = 1 frames = 100000000 velocity = 24\n"
						  "  direction = { 0 1 0 } airFriction = 1 onCollideActor = 1 onImpact { [ 6 ] { eventID = 0 } } }\n"
						  "}\n";
const char* const kBurst = "fx [ 1 ] = { typeID = 3991\n"
						   "{ probability = 100 instances = 1 frames = 20 scale = { 8 8 8 } }\n"
						   "}\n";

struct fixture_s {
	zoxMorvaneLevel level;
	bikeMod_t block;
	playerSkinInfo_s skin;
	primaryWeaponInfo_s weapon;
	std::unique_ptr<MemoryPakFiles> files;
	std::string error;
};

fixture_s& Fixture() {
	static std::unique_ptr<fixture_s> fixture;
	if (fixture) {
		return *fixture;
	}
	fixture.reset(new fixture_s());
	fixture->error = CollisionLevels::Build(fixture->level, CollisionLevels::ChainOfThreeRooms());
	for (int32_t i = 0; i < bikeMod_t::FACTORS; ++i) {
		fixture->block.value[i] = bikeMod_t::factors[i].scale;
	}
	fixture->skin.bikeModPtr = &fixture->block;
	fixture->skin.bikeModInWaterPtr = &fixture->block;
	fixture->skin.bResolved = true;
	fixture->weapon.damage[0] = 400.0f;
	fixture->files.reset(new MemoryPakFiles());
	fixture->files->Set("particles/benchbolt.prt", kBolt);
	fixture->files->Set("particles/benchburst.prt", kBurst);
	// The sounds of a hit bike and of an unlocked rider, as the pack has
	// them: heard, not reported as missing.
	for (int type : {zoxMorvaneSoundRefs::SOUND_BIKE_HIT, zoxMorvaneSoundRefs::SOUND_SKIN_UNLOCKED}) {
		fixture->files->Set("sounds/shaders/s" + std::to_string(type) + ".zsnd",
			"sounds [1] = { volume_min = 100 volume_max = 100 type = " + std::to_string(type) +
				" weight = 1 { wavefile = \"s.wav\" latentVolume = 1 } }\n");
	}
	zoxMorvaneSFXLocal::Instance().OnGameStart();

	enemyInfo_s info;
	info.brainClass = "zoxMorvaneAIBrain";
	info.radius = 40.0f;
	info.shield = 100;
	info.statID = 41;
	info.galleryID = 8;
	info.deathExplosionParticle = "particles/benchburst.prt";
	g_cEnemyInfos.m_enemies.Add(ENEMY_TYPE, info);
	pickupInfo_s& carried = g_cPickupInfo.m_pickups.FindAdd(CARRIED_PICKUP);
	carried.className = "zoxMorvaneNitroPickup";
	carried.number = CARRIED_PICKUP;
	return *fixture;
}

const zoxVec3 kTarget(500.0f, 500.0f, 200.0f);

// The rider whose bolt it is, and the bolt, just short of the target.
struct shooter_s {
	explicit shooter_s(fixture_s& fixture) {
		player = zoxGame::cLocal->GetPlayer(1);
		bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->m_pOwner = player;
		bike->m_pSkin = &fixture.skin;
		bike->m_pBikeMod = &fixture.block;
		bike->m_vOrigin = kTarget - zoxVec3(0.0f, 400.0f, 0.0f);
		bike->SetAndLinkGroup(0);
		bolt = zoxGame::cParticleManager->SpawnParticle(zoxStr("particles/benchbolt.prt"), bike.Get(), zoxVec3(),
			kTarget - zoxVec3(0.0f, 30.0f, 0.0f), zoxQuat(0, 0, 0, 1), 0, nullptr, -1, zoxParticle::FLAG_PRIMARY_WEAPON,
			zoxColor::white, PRT_NETSPAWN_NEVER);
		if (bolt) {
			bolt->m_pPrimaryWeapon = &fixture.weapon;
			bolt->m_powerLevel = 0;
			bolt->m_direction = zoxVec3(0.0f, 1.0f, 0.0f);
		}
	}
	~shooter_s() {
		zoxGame::cParticleManager->KillAll();
		bike->m_pOwner = nullptr;
		bike->Remove();
		bike = nullptr;
		zoxGame::cLocal->UpdateGameObjects();
	}
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
	zoxParticle* bolt = nullptr;
};

void BM_BoltKillsEnemy(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	zoxGame::cLocal->SetGameMode(0);
	shooter_s shooter(fixture);
	if (!shooter.bolt) {
		state.SkipWithError("the bolt did not spawn");
		return;
	}
	const zoxQuat aim(0, 0, 0, 1);
	double seconds = 0.0;
	bool killed = true;
	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> enemies(kBatch);
	for (auto _ : state) {
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : enemies) {
			enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
			enemy->m_levelInfo.type = ENEMY_TYPE;
			enemy->m_levelInfo.position = kTarget;
			enemy->m_levelInfo.direction = zoxVec3(0.0f, -1.0f, 0.0f);
			enemy->m_levelInfo.up = zoxVec3(0.0f, 0.0f, 1.0f);
			enemy->m_levelInfo.pickup = CARRIED_PICKUP;
			enemy->Spawn();
			enemy->m_fShield = 100.0f;
		}
		// The clearing below ticks the bolt on: back to just short of the target.
		shooter.bolt->m_vOrigin = kTarget - zoxVec3(0.0f, 30.0f, 0.0f);

		const double start = ThreadSeconds();
		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : enemies) {
			shooter.bolt->ImpactEvent(enemy.Get(), IMPACT_ON_ACTOR, aim, -1);
			if (enemy->m_fShield <= 0.0f) {
				enemy->Kill();
			}
		}
		seconds += ThreadSeconds() - start;

		for (zoxRefCountPtr<zoxMorvaneEnemy>& enemy : enemies) {
			killed = killed && enemy->RemoveRequested();
			enemy = nullptr;
		}
		zoxLinklist<zoxGameObject>& head = zoxGame::cLocal->GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			if (node->Owner()->InstanceOf(&zoxMorvanePickup::info)) {
				node->Owner()->Remove();
			}
		}
		zoxGame::cLocal->UpdateGameObjects();
	}
	if (!killed) {
		state.SkipWithError("a bolt did not kill its enemy");
		return;
	}
	state.counters["ns/hit"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_BoltKillsEnemy);

void BM_BoltHitsBikeReference(benchmark::State& state) {
	fixture_s& fixture = Fixture();
	if (!fixture.error.empty()) {
		state.SkipWithError(fixture.error.c_str());
		return;
	}
	ScopedGameLevel installed(fixture.level);
	zoxGame::cLocal->SetGameMode(0);
	shooter_s shooter(fixture);
	if (!shooter.bolt) {
		state.SkipWithError("the bolt did not spawn");
		return;
	}
	zoxRefCountPtr<zoxPuppet> target(static_cast<zoxPuppet*>(zoxPuppet::Create()));
	target->m_pOwner = zoxGame::cLocal->GetPlayer(2);
	target->m_pSkin = &fixture.skin;
	target->m_pBikeMod = &fixture.block;
	target->m_vOrigin = kTarget;
	target->SetAndLinkGroup(0);
	const zoxQuat aim(0, 0, 0, 1);
	double seconds = 0.0;
	bool hit = true;
	for (auto _ : state) {
		const double start = ThreadSeconds();
		for (int i = 0; i < kBatch; ++i) {
			target->m_fShield = 1000.0f;
			shooter.bolt->ImpactEvent(target.Get(), IMPACT_ON_ACTOR, aim, -1);
			hit = hit && target->m_fShield < 1000.0f;
		}
		seconds += ThreadSeconds() - start;
		target->m_vPush = zoxVec3();
	}
	target->m_pOwner = nullptr;
	target->Remove();
	target = nullptr;
	zoxGame::cLocal->UpdateGameObjects();
	if (!hit) {
		state.SkipWithError("a bolt did not hurt the bike");
		return;
	}
	state.counters["ns/hit"] = seconds * 1e9 / (static_cast<double>(state.iterations()) * kBatch);
}
BENCHMARK(BM_BoltHitsBikeReference);

}

} // namespace EnemyKillBench
