// The brain's aiming and firing of its enemy's turret guns: when a gun may
// fire, the burst schedule, the shots' effects by weapon kind and power
// level, and the guns that are never aimed. The enemy stands in the first
// of the chain of three rooms facing east, the bike ahead of it.
#include "game/enemy/zoxMorvaneAIBrain.h"

#include "core/zoxPakFileLocal.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/enemy/zoxMorvaneAIBrainTurret.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/player/zoxPuppet.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace EnemiesInRooms;

const zoxVec3 ENEMY_AT(200, 512, 192);

// Where a bike stands at distance from the enemy, degrees to the side of its facing.
zoxVec3 Ahead(float distance, float degrees) {
	return ENEMY_AT + zoxVec3(std::cos(degrees * DEGREES), std::sin(degrees * DEGREES), 0.0f) * distance;
}

class GunsTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		m_savedGuns = g_cEnemyGuns.m_guns;
		for (int level = 0; level < 3; ++level) {
			primary.particle1[level] = ("laser" + std::to_string(level + 1)).c_str();
			primary.particle2[level] = ("flash" + std::to_string(level + 1)).c_str();
			primary.lookSpeed[level] = 10.0f * static_cast<float>(level + 1);
		}
		secondary.particle1 = "rocket";
		secondary.particle2 = "smoke";
		secondary.lookSpeed = 15.0f;
		enemyGunInfo_s gun;
		gun.name = "cannon";
		gun.maxSpeedTurn = 2.0f;
		gun.reloadTime = 5.0f;
		gun.burstAngle = 4.0f;
		gun.primaryWeapon = &primary;
		gun.bResolved = true;
		g_cEnemyGuns.m_guns.Add(gun.name, gun);
		firePositionSet_t& muzzles = g_cFirePosDefs.m_sets.FindAdd("muzzles");
		muzzles.Init(2);
		muzzles[0] = firePosition_s{zoxVec3(8.0f, 20.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		muzzles[1] = firePosition_s{zoxVec3(-8.0f, 20.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		Info().gun.Add(zoxStr("cannon"));
		Info().gunPositionDef.Add(zoxStr("muzzles"));
		zoxGame::cParticleManager->BeginRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		EnemiesInRoomsTest::TearDown();
		g_cEnemyGuns.m_guns = m_savedGuns;
		g_cFirePosDefs.m_sets.RemoveValue("muzzles");
	}

	enemyGunInfo_s& Cannon() { return *g_cEnemyGuns.m_guns.Find("cannon"); }

	// The enemy facing east with its target, a bike at.
	zoxMorvaneEnemy* Sentry(const zoxVec3& bikeAt, uint32_t brainFlags = SEEN) {
		zoxMorvaneEnemy* enemy = Place(ENEMY_AT, EAST);
		bike = Ride(other, bikeAt, WEST);
		enemy->SetTarget(bike);
		enemy->m_pBrain->m_flags |= brainFlags;
		return enemy;
	}
	// One tick of the guns as the enemy's tick runs them around the brain.
	static void Tick(zoxMorvaneEnemy* enemy) {
		for (zoxMorvaneEnemyGun& gun : enemy->m_guns) {
			gun.Update();
			gun.m_fAimYaw = 0.0f;
			gun.m_fAimPitch = 0.0f;
		}
		enemy->m_pBrain->UpdateGuns();
	}
	static const std::vector<particleSpawnRecord_s>& Spawns() { return zoxGame::cParticleManager->Record(); }

	primaryWeaponInfo_s primary;
	secondaryWeaponInfo_s secondary;
	zoxPuppet* bike = nullptr;
	zoxTMap<enemyGunInfo_s, zoxStr, const char*> m_savedGuns;
};

TEST_F(GunsTest, AGunFiresOnlyWhenSeeingLoadedAimedFreeAndInRange) {
	const struct {
		const char* name;
		zoxVec3 bikeAt;
		uint32_t brainFlags;
		uint32_t enemyFlags;
		float reload;  // before the tick's countdown
		float range;
		bool bikeAlive;
		bool fires;
	} cases[] = {
		{"seen dead ahead", Ahead(400, 0), SEEN, 0, 0, 0, true, true},
		{"within the burst angle", Ahead(400, 3), SEEN, 0, 0, 0, true, true},
		{"beyond the burst angle", Ahead(400, 8), SEEN, 0, 0, 0, true, false},
		{"not seen", Ahead(400, 0), 0, 0, 0, 0, true, false},
		{"holding fire", Ahead(400, 0), SEEN, zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE, 0, 0, true, false},
		{"loads on this tick", Ahead(400, 0), SEEN, 0, 1, 0, true, true},
		{"still loading", Ahead(400, 0), SEEN, 0, 2, 0, true, false},
		{"nearer than the range", Ahead(400, 0), SEEN, 0, 0, 420, true, true},
		{"beyond the range", Ahead(400, 0), SEEN, 0, 0, 380, true, false},
		{"target dead", Ahead(400, 0), SEEN, 0, 0, 0, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Cannon().range = c.range;
		zoxMorvaneEnemy* enemy = Sentry(c.bikeAt, c.brainFlags);
		enemy->m_dwShipFlags |= c.enemyFlags;
		bike->m_bAlive = c.bikeAlive;
		enemy->m_guns[0].m_fReloadTime = c.reload;
		Tick(enemy);
		const zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
		ASSERT_EQ(Spawns().size(), c.fires ? 2u : 0u);
		if (c.fires) {
			EXPECT_EQ(gun.m_fReloadTime, Cannon().reloadTime);
			EXPECT_EQ(gun.m_dwFirePosition, 1u) << "the next shot leaves from the other muzzle";
			EXPECT_EQ(enemy->m_pLastPrimary, &primary);
		} else {
			EXPECT_EQ(gun.m_fReloadTime, c.reload > 1 ? c.reload - 1 : 0.0f);
			EXPECT_EQ(gun.m_dwFirePosition, 0u);
		}
		// A seen, living target is aimed at whether the gun fires or not.
		const bool aimed = (c.brainFlags & zoxMorvaneAIBrain::FLAG_SEES_TARGET) && c.bikeAlive;
		const float yaw = std::atan2(c.bikeAt.y - ENEMY_AT.y, c.bikeAt.x - ENEMY_AT.x) / DEGREES;
		EXPECT_NEAR(std::fabs(gun.m_fAimYaw), aimed ? std::fabs(yaw) : 0.0f, 0.5f);
		EXPECT_EQ((gun.m_dwCommandBits & (zoxMorvaneEnemyGun::AIM_YAW_POSITIVE | zoxMorvaneEnemyGun::AIM_YAW_NEGATIVE)) != 0,
			aimed && std::fabs(yaw) > 3.0f);
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, ShotsAlternateMuzzlesFromTheGunsFrameTowardsTheBike) {
	Cannon().reloadTime = 0.0f;
	Cannon().bAutoAim = true;
	zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 0));
	for (int tick = 0; tick < 3; ++tick) {
		Tick(enemy);
	}
	ASSERT_EQ(Spawns().size(), 6u);
	// The muzzles sit 20 ahead (the frame's y) and 8 either side of the gun's mount, 16 apart.
	for (size_t shot = 0; shot < 3; ++shot) {
		SCOPED_TRACE(shot);
		const particleSpawnRecord_s& spawn = Spawns()[shot * 2];
		EXPECT_NEAR((spawn.origin - ENEMY_AT).Unit(), std::sqrt(20.0f * 20.0f + 8.0f * 8.0f), 0.1f);
		if (shot > 0) {
			EXPECT_NEAR((spawn.origin - Spawns()[shot * 2 - 2].origin).Unit(), 16.0f, 0.1f);
		}
		EXPECT_LT((spawn.origin - bike->m_vOrigin).Unit(), 385.0f) << "the muzzles face the bike";
		EXPECT_EQ(spawn.owner, enemy);
		EXPECT_EQ(spawn.group, 0);
		// The auto-aimed shot points from its muzzle at the bike.
		zoxVec3 way = bike->m_vOrigin - spawn.origin;
		way.Normalize();
		const zoxQuat expected = way.ToQuat();
		EXPECT_NEAR(std::fabs(spawn.rotation.x * expected.x + spawn.rotation.y * expected.y +
			spawn.rotation.z * expected.z + spawn.rotation.w * expected.w), 1.0f, 1e-4f);
	}
}

TEST_F(GunsTest, ABarrelOnAModelPartAimsByItsTurnNotByWhereThePartStands) {
	// The barrel part stands above the enemy, turned as the enemy is; the
	// bike ahead of the enemy at the enemy's height is dead ahead of the aim
	// origin, the enemy itself.
	const struct {
		const char* name;
		float degrees;
	} cases[] = {{"dead ahead", 0}, {"to one side", 20}, {"to the other side", -20}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, c.degrees));
		zoxMorvaneComponent barrel;
		barrel.m_state.origin = ENEMY_AT + zoxVec3(0.0f, 0.0f, 50.0f);
		barrel.m_state.world = enemy->m_rotation;
		barrel.m_state.world.SetTranslation(barrel.m_state.origin);
		barrel.m_state.inverse = barrel.m_state.world.Invert();
		enemy->m_pComponentedObject = new zoxMorvaneComponentedObject();
		enemy->m_turretGuns.Add(&barrel);
		Tick(enemy);
		EXPECT_EQ(enemy->m_guns[0].m_vOrigin, barrel.m_state.origin);
		EXPECT_NEAR(std::fabs(enemy->m_guns[0].m_fAimYaw), std::fabs(c.degrees), 0.05f);
		EXPECT_NEAR(enemy->m_guns[0].m_fAimPitch, 0.0f, 0.05f);
		enemy->m_turretGuns.Empty();
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, ShotsTakeTheirWeaponsEffectsAndSpawnFlags) {
	const struct {
		const char* name;
		bool secondaryGun;
		int32_t powerLevel;
		const char* first;
		const char* second;
		uint16_t flags;
	} cases[] = {
		{"primary, power 0 reads the first level", false, 0, "laser1", "flash1", 160},
		{"primary, power 1", false, 1, "laser2", "flash2", 160},
		{"primary, power 2", false, 2, "laser3", "flash3", 160},
		{"primary, power above 2 is capped", false, 7, "laser3", "flash3", 160},
		{"primary, negative power is the lowest", false, -3, "laser1", "flash1", 160},
		{"secondary", true, 1, "rocket", "smoke", 288},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Cannon().powerLevel = c.powerLevel;
		if (c.secondaryGun) {
			Cannon().primaryWeapon = nullptr;
			Cannon().secondaryWeapon = &secondary;
		}
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 0));
		Tick(enemy);
		ASSERT_EQ(Spawns().size(), 2u);
		EXPECT_STREQ(Spawns()[0].name.c_str(), c.first);
		EXPECT_STREQ(Spawns()[1].name.c_str(), c.second);
		EXPECT_EQ(Spawns()[0].flags, c.flags);
		EXPECT_EQ(Spawns()[1].flags, c.flags);
		EXPECT_EQ(enemy->m_pLastSecondary, c.secondaryGun ? &secondary : nullptr);
		EXPECT_EQ(enemy->m_pLastPrimary, c.secondaryGun ? nullptr : &primary);
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, AGunLeadsACrossingBikeByItsWeaponsSpeedAtItsPowerLevel) {
	// The bike crosses the enemy's view; the slower the shot, the further ahead it aims.
	const struct {
		const char* name;
		bool secondaryGun;
		int32_t powerLevel;
		float speed;
	} cases[] = {
		{"power 0 reads the first level", false, 0, 10.0f},
		{"power 1", false, 1, 10.0f},
		{"power 2", false, 2, 20.0f},
		{"power 9 capped at 2", false, 9, 20.0f},
		{"secondary", true, 2, 15.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiAnticipateMove = 1.0f;
		Cannon().powerLevel = c.powerLevel;
		if (c.secondaryGun) {
			Cannon().primaryWeapon = nullptr;
			Cannon().secondaryWeapon = &secondary;
		}
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 0));
		bike->m_vAxisSpeeds = zoxVec3(6.0f, 6.0f, 6.0f);
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_aimData.yaw = 123.0f;
		Tick(enemy);
		const auto yawAt = [&](float speed) {
			const zoxVec3 lead = brain.LookAheadPosition(1.0f, bike, bike->m_vOrigin, ENEMY_AT, speed);
			return std::atan2(lead.y - ENEMY_AT.y, lead.x - ENEMY_AT.x) / DEGREES;
		};
		ASSERT_GT(std::fabs(yawAt(10.0f) - yawAt(20.0f)), 0.5f) << "the speeds lead the bike apart";
		EXPECT_NEAR(std::fabs(enemy->m_guns[0].m_fAimYaw), std::fabs(yawAt(c.speed)), 0.1f);
		EXPECT_EQ(brain.m_aimData.yaw, 123.0f) << "the brain's own aim is kept";
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, ABurstGunFiresItsCountEveryReloadAndStartsAgainWhenTheBurstTimeIsOut) {
	Cannon().burstMasterCount = 3;
	Cannon().burstMasterTime = 20.0f;
	Cannon().reloadTime = 5.0f;
	zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 2));
	std::vector<int> shots;
	for (int tick = 1; tick <= 45; ++tick) {
		const size_t before = Spawns().size();
		Tick(enemy);
		if (Spawns().size() > before) {
			shots.push_back(tick);
		}
	}
	// The first tick starts a burst; its shots follow the reload time; the
	// next burst starts once the burst time, counted from the last start,
	// has run out, and fires on the tick after.
	const int reload = 5;
	const int burstTime = 20;
	std::vector<int> expected;
	int start = 1;
	while (expected.size() < 9) {
		int shot = std::max(start + 1, expected.empty() ? 0 : expected.back() + reload);
		for (int k = 0; k < 3; ++k, shot += reload) {
			expected.push_back(shot);
		}
		const int lastShot = expected.back();
		start = std::max(start + burstTime, lastShot);
	}
	while (!expected.empty() && expected.back() > 45) {
		expected.pop_back();
	}
	EXPECT_EQ(shots, expected);
}

TEST_F(GunsTest, ABurstStartsOnlyWhenItsTimeIsOutAndTheAimIsWithinTheBurstAngle) {
	const struct {
		const char* name;
		float degrees;
		float burstTime;  // before the tick's countdown
		bool starts;
	} cases[] = {
		{"aimed, time out", 2, 0, true},
		{"aimed, time runs out this tick", 2, 1, true},
		{"aimed, time left", 2, 2, false},
		{"off by more than the burst angle", 10, 0, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Cannon().burstMasterCount = 3;
		Cannon().burstMasterTime = 20.0f;
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, c.degrees));
		zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
		gun.m_fBurstTime = c.burstTime;
		Tick(enemy);
		EXPECT_TRUE(Spawns().empty()) << "a burst's first shot waits for the next tick";
		EXPECT_EQ(gun.m_dwBurstShots, c.starts ? 3u : 0u);
		EXPECT_EQ(gun.m_fBurstTime, c.starts ? 20.0f : (c.burstTime > 1 ? c.burstTime - 1 : 0.0f));
		if (c.starts) {
			EXPECT_EQ(gun.m_fSweepYaw, gun.m_fAimYaw);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, ABurstSweepsTheWayItBeganAndHoldsItsShotsWhileHoldingFire) {
	for (const float degrees : {2.0f, -2.0f}) {
		SCOPED_TRACE(degrees);
		Cannon().burstMasterCount = 3;
		Cannon().burstMasterTime = 20.0f;
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, degrees));
		zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
		Tick(enemy);
		ASSERT_EQ(gun.m_dwBurstShots, 3u);
		const uint32_t sweep = gun.m_fSweepYaw < 0.0f ? zoxMorvaneEnemyGun::AIM_YAW_NEGATIVE
		                                              : zoxMorvaneEnemyGun::AIM_YAW_POSITIVE;
		enemy->m_dwShipFlags |= zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE;
		// The bike slips to the other side; the burst keeps sweeping its way.
		bike->m_vOrigin = Ahead(400, -degrees);
		Tick(enemy);
		EXPECT_TRUE(Spawns().empty());
		EXPECT_EQ(gun.m_dwBurstShots, 3u);
		EXPECT_EQ(gun.m_dwCommandBits & (zoxMorvaneEnemyGun::AIM_YAW_POSITIVE | zoxMorvaneEnemyGun::AIM_YAW_NEGATIVE), sweep);
		enemy->m_dwShipFlags &= ~zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE;
		Tick(enemy);
		EXPECT_EQ(Spawns().size(), 2u);
		EXPECT_EQ(gun.m_dwBurstShots, 2u);
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, AGunWithoutFirePositionsIsNeverAimedOrFired) {
	const struct {
		const char* name;
		bool noList;  // else an empty list
	} cases[] = {{"no list", true}, {"an empty list", false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 30));
		zoxMorvaneEnemyGun& gun = enemy->m_guns[0];
		static const zoxStaticArray<firePosition_s, 16> none;
		gun.m_pFirePositions = c.noList ? nullptr : &none;
		Tick(enemy);
		EXPECT_EQ(gun.m_fAimYaw, 0.0f);
		EXPECT_EQ(gun.m_dwCommandBits, 0u);
		EXPECT_TRUE(Spawns().empty());
		TearDown();
		SetUp();
	}
}

TEST_F(GunsTest, ASplineEnemysGunsFireWithoutSeeingTheTarget) {
	Info().brainClass = "zoxMorvaneAIBrainSpline";
	zoxMorvaneEnemy* enemy = Sentry(Ahead(400, 20), 0);
	ASSERT_EQ(enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET, 0u);
	Tick(enemy);
	EXPECT_NEAR(std::fabs(enemy->m_guns[0].m_fAimYaw), 20.0f, 0.5f);
	bike->m_vOrigin = Ahead(400, 0);
	Tick(enemy);
	EXPECT_EQ(Spawns().size(), 2u);
}

#ifdef ZOX_PACK_FILE
// The pack's sentry (enemy 2: a turret brain on a model with one turning
// base and two barrels, each barrel a burst gun) facing east in the first
// room, a bike 400 units away. The pack's barrels rest a quarter turn to the
// sentry's left (the base's angle offset) and turn from 30 to 120 degrees
// left of its facing, so the bike stands 60 degrees to the left, where they
// can reach it.
class SentryTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		m_savedGuns = g_cEnemyGuns.m_guns;
		m_savedPrimaries = g_cPrimWeaponInfo.m_weapons;
		const std::filesystem::path pack(ZOX_PACK_FILE);
		m_folder = pack.parent_path().string();
		m_arguments = {"morvaneth", "-basepath", m_folder.c_str()};
		app.app.m_iArgc = 3;
		app.app.m_ppArgv = m_arguments.data();
		// The pack is the file system while its definitions and the model load.
		zoxPakFile* harnessFiles = zox::cPakFiles;
		zox::cPakFiles = &m_files;
		m_files.Init();
		m_files.LoadZipFile(pack.filename().string().c_str(), true);
		g_cEnemyInfos.OnGameStart();
		g_cPrimWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
		sentry = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		enemyLevelInfo_s& record = sentry->m_levelInfo;
		record.type = SENTRY;
		record.group = 0;
		record.position = ENEMY_AT;
		record.direction = EAST;
		record.up = UP;
		sentry->Spawn();
		made.push_back(sentry);
		zox::cPakFiles = harnessFiles;
		zoxGame::cParticleManager->BeginRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		EnemiesInRoomsTest::TearDown();
		g_cEnemyGuns.m_guns = m_savedGuns;
		// The pack's fire positions go; the other tests name their own.
		g_cFirePosDefs.Clear();
		// The slots point into the weapons put back here: they go with them.
		g_cPrimWeaponInfo.m_slots.Empty();
		g_cPrimWeaponInfo.m_highestSlot = 0;
		g_cPrimWeaponInfo.m_weapons = m_savedPrimaries;
	}

	static const std::vector<particleSpawnRecord_s>& Spawns() { return zoxGame::cParticleManager->Record(); }

	static constexpr int32_t SENTRY = 2;
	zoxMorvaneEnemy* sentry = nullptr;
	zoxPuppet* bike = nullptr;
	std::string m_folder;
	std::vector<const char*> m_arguments;
	zoxPakFileLocal m_files;
	zoxTMap<enemyGunInfo_s, zoxStr, const char*> m_savedGuns;
	decltype(g_cPrimWeaponInfo.m_weapons) m_savedPrimaries;
};

TEST_F(SentryTest, TheSentrysBarrelsTurnOntoABikeWithinTheirLimitsAndFireBurstsOnSchedule) {
	ASSERT_NE(sentry->EnemyInfo(), nullptr);
	ASSERT_TRUE(sentry->m_pBrain->InstanceOf(&zoxMorvaneAIBrainTurret::info));
	ASSERT_NE(sentry->m_pComponentedObject, nullptr) << "the sentry's model";
	ASSERT_EQ(sentry->m_guns.Length(), 2u);
	for (const zoxMorvaneEnemyGun& gun : sentry->m_guns) {
		ASSERT_NE(gun.m_pGunInfo, nullptr);
		ASSERT_NE(gun.m_pFirePositions, nullptr);
		ASSERT_NE(gun.GetGunComponent(), nullptr) << "barrel " << gun.Index();
	}
	const enemyGunInfo_s& cannon = *sentry->m_guns[0].m_pGunInfo;
	ASSERT_GT(cannon.burstMasterCount, 0);
	ASSERT_GT(cannon.reloadTime, 0.0f);
	const float step = cannon.maxSpeedTurn * 0.5f;  // the most a precise barrel turns in a tick
	bike = Ride(other, Ahead(400, 60), WEST);
	std::vector<std::vector<int>> shots(2);
	float previousYaw[2] = {0.0f, 0.0f};
	constexpr int TICKS = 600;
	for (int tick = 1; tick <= TICKS; ++tick) {
		const size_t before = Spawns().size();
		sentry->Tick();
		for (size_t s = before; s < Spawns().size(); ++s) {
			const particleSpawnRecord_s& spawn = Spawns()[s];
			if (spawn.owner != sentry) {
				continue;
			}
			EXPECT_EQ(spawn.flags, 160);
			// Which barrel fired: the nearer muzzle (the barrels turn on one pivot).
			const auto muzzleDistance = [&](const zoxMorvaneEnemyGun& gun) {
				const zoxVec3 muzzle = gun.m_worldMatrix.TransformVector((*gun.m_pFirePositions)[0].position) + gun.m_vOrigin;
				return (spawn.origin - muzzle).UnitSq();
			};
			const float left = muzzleDistance(sentry->m_guns[0]);
			const float right = muzzleDistance(sentry->m_guns[1]);
			std::vector<int>& barrel = shots[left <= right ? 0 : 1];
			if (barrel.empty() || barrel.back() != tick) {
				barrel.push_back(tick);
			}
		}
		for (uint32_t g = 0; g < 2; ++g) {
			const zoxMorvaneEnemyGun& gun = sentry->m_guns[g];
			const float yaw = static_cast<float>(gun.m_yawAngle) / DEGREES;
			float turned = std::fabs(yaw - previousYaw[g]);
			turned = std::min(turned, 360.0f - turned);
			EXPECT_LE(turned, step + 1e-3f) << "tick " << tick << " barrel " << g;
			if (cannon.xRotMin != 0.0f || cannon.xRotMax != 0.0f) {
				const float signedYaw = yaw > 180.0f ? yaw - 360.0f : yaw;
				EXPECT_GE(signedYaw, cannon.xRotMin - 1e-3f) << "tick " << tick;
				EXPECT_LE(signedYaw, cannon.xRotMax + 1e-3f) << "tick " << tick;
			}
			previousYaw[g] = yaw;
		}
	}
	// From rest the base (the first gun's yaw) had to turn well onto the bike.
	EXPECT_GT(std::fabs(static_cast<float>(sentry->m_guns[0].m_yawAngle) / DEGREES), 4.0f * cannon.burstAngle);
	// On the bike: the first barrel, whose yaw turns the base, points from
	// its aim position at the bike within the burst angle in yaw and in
	// pitch. (The second barrel's yaw turns no part: the base points it, so
	// it is off by the parallax between the two aim positions.)
	{
		const zoxMorvaneEnemyGun& gun = sentry->m_guns[0];
		const zoxVec3 from = sentry->m_vOrigin + gun.m_worldMatrix.TransformVector(sentry->EnemyInfo()->gunAimPositions[0]);
		zoxVec3 way = bike->m_vOrigin - from;
		way.Normalize();
		const zoxVec3 barrel(gun.m_worldMatrix.m[4], gun.m_worldMatrix.m[5], gun.m_worldMatrix.m[6]);
		const float off = std::acos(std::min(1.0f, way.x * barrel.x + way.y * barrel.y + way.z * barrel.z)) / DEGREES;
		EXPECT_LE(off, cannon.burstAngle * std::sqrt(2.0f));
	}
	// Each barrel fires a burst of its count, the first barrel burst after
	// burst, a shot every reload time (the countdown falls by 1 a tick from
	// the reload time to 0).
	const int reloadTicks = static_cast<int>(std::ceil(cannon.reloadTime));
	for (size_t g = 0; g < 2; ++g) {
		SCOPED_TRACE(g);
		ASSERT_GE(shots[g].size(), static_cast<size_t>(cannon.burstMasterCount) * (g == 0 ? 2 : 1)) << "whole bursts";
		for (size_t k = 1; k < shots[g].size(); ++k) {
			EXPECT_EQ(shots[g][k] - shots[g][k - 1], reloadTicks) << "shot " << k;
		}
	}
}
#endif

} // namespace
