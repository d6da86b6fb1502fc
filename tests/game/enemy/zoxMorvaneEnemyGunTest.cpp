// The enemy's turret gun record: its definition and fire positions by index,
// its place (turret part or enemy), the accelerated and precise turns with
// their limits, and its saved form.
#include "game/enemy/zoxMorvaneEnemyGun.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "math/zoxMath.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts two guns and one fire position set into the global definition tables and hands the tests an
// enemy that is never spawned, just pointed at a definition naming them. A test calls Init on a
// gun with this enemy and an index, then drives one step by hand: Update for the place, a turn
// function for the angles, or an archive for the saved form. The tables outlive the fixture, so
// TearDown undoes the changes.
class EnemyGunTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_savedGuns = g_cEnemyGuns.m_guns;
		AddGun("gunA");
		AddGun("gunB");
		firePositionSet_t& positions = g_cFirePosDefs.m_sets.FindAdd("posA");
		positions.Init(2);
		positions[0] = firePosition_s{zoxVec3(4.0f, 10.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		positions[1] = firePosition_s{zoxVec3(-4.0f, 10.0f, 0.0f), zoxVec3(0.0f, 1.0f, 0.0f)};
		info.gun.Add(zoxStr("gunA"));
		info.gun.Add(zoxStr("gunB"));
		info.gunPositionDef.Add(zoxStr("posA"));
		enemy.m_pEnemyInfo = &info;
		enemy.m_levelInfo.index = 7;
		enemy.m_vOrigin = zoxVec3(100.0f, 200.0f, 300.0f);
	}
	void TearDown() override {
		// The lists may still hold addresses of components local to the test body, which are gone
		// by now, while the enemy is destroyed later with the fixture.
		enemy.m_turretGuns.Empty();
		enemy.m_turretBases.Empty();
		g_cEnemyGuns.m_guns = m_savedGuns;
		g_cFirePosDefs.m_sets.RemoveValue("posA");
		zoxSaveManager::ClearObjects();
		zoxSaveManager::ResolveReferences();
	}
	void AddGun(const char* name) {
		enemyGunInfo_s gun;
		gun.name = name;
		gun.maxSpeedTurn = 4.0f;
		gun.accelerationTurn = 0.5f;
		gun.deaccelerationTurn = 0.25f;
		g_cEnemyGuns.m_guns.Add(gun.name, gun);
	}
	enemyGunInfo_s& Gun(const char* name) { return *g_cEnemyGuns.m_guns.Find(name); }

	ScopedFakePlatformApp app;
	enemyInfo_s info;
	zoxMorvaneEnemy enemy;
	zoxTMap<enemyGunInfo_s, zoxStr, const char*> m_savedGuns;
};

// Indexes 2 and 9 are past the two-entry gun list and resolve to gunB, yet the gun keeps the index
// it was given: 9 stays 9, with index2 at 18. Owner index 7 is the enemy's placement index, not
// the gun's.
TEST_F(EnemyGunTest, AGunPastTheEndOfADefinitionListTakesItsLastEntry) {
	struct {
		uint32_t index;
		const char* gun;
	} const cases[] = {{0, "gunA"}, {1, "gunB"}, {2, "gunB"}, {9, "gunB"}};
	for (const auto& c : cases) {
		zoxMorvaneEnemyGun gun;
		gun.Init(&enemy, c.index);
		ASSERT_NE(gun.m_pGunInfo, nullptr) << c.index;
		EXPECT_STREQ(gun.m_pGunInfo->name.c_str(), c.gun) << c.index;
		EXPECT_STREQ(gun.m_firePositionName.c_str(), "posA") << c.index;
		EXPECT_EQ(gun.m_pFirePositions, g_cFirePosDefs.m_sets.Find("posA")) << c.index;
		EXPECT_EQ(gun.index2, c.index * 2);
		EXPECT_EQ(gun.Index(), c.index);
		EXPECT_EQ(gun.m_iOwnerIndex, 7);
	}
}

TEST_F(EnemyGunTest, AGunSitsOnItsBarrelElseItsBaseElseTheEnemy) {
	zoxMorvaneComponent barrel;
	barrel.m_state.origin = zoxVec3(1.0f, 2.0f, 3.0f);
	// Each source marks a different matrix element, here 1, for the base 2 and for the enemy 4, so
	// a match shows whose frame was copied.
	barrel.m_state.world.m[1] = 0.5f;
	zoxMorvaneComponent base;
	base.m_state.origin = zoxVec3(4.0f, 5.0f, 6.0f);
	base.m_state.inverse.m[2] = 0.25f;
	enemy.m_rotation.m[4] = 0.75f;
	enemy.m_pComponentedObject = new zoxMorvaneComponentedObject();

	zoxMorvaneEnemyGun gun;
	gun.Init(&enemy, 1);
	// No turret part at index 1: the enemy's frame.
	gun.Update();
	EXPECT_EQ(gun.m_vOrigin, enemy.m_vOrigin);
	EXPECT_EQ(gun.m_worldMatrix.m[4], 0.75f);
	// The null fills index 0, so that the base lands at gun 1's index. The barrel list is still
	// empty and the gun falls through to the base.
	enemy.m_turretBases.Add(nullptr);
	enemy.m_turretBases.Add(&base);
	gun.Update();
	EXPECT_EQ(gun.m_vOrigin, base.m_state.origin);
	EXPECT_EQ(gun.m_worldToLocal.m[2], 0.25f);
	enemy.m_turretGuns.Add(nullptr);
	enemy.m_turretGuns.Add(&barrel);
	gun.Update();
	EXPECT_EQ(gun.m_vOrigin, barrel.m_state.origin);
	EXPECT_EQ(gun.m_worldMatrix.m[1], 0.5f);
	// The parts count only with a componented model.
	delete enemy.m_pComponentedObject;
	enemy.m_pComponentedObject = nullptr;
	gun.Update();
	EXPECT_EQ(gun.m_vOrigin, enemy.m_vOrigin);
}

// The angle moves by the rate first and the rate then loses a quarter of itself: from rest the
// step of 2 turns 2 degrees and leaves 1.5, and a rate of 4 leaves 3. A precise turn carries no
// rate and goes straight by the remaining aim, held to half the top speed, so an aim of 10 moves 2
// and an aim of 1 moves 1.
TEST_F(EnemyGunTest, EachTurnMovesTheAnglesAndLeavesTheRatesAsTheDefinitionSays) {
	// Top speed 4, acceleration 0.5 (a step of 2 a tick), deceleration 0.25.
	struct {
		const char* what;
		bool precise;
		uint32_t bits;
		// Degrees still to go from the present angles, not absolute angles. A positive pitch aim
		// makes the pitch angle negative.
		float aimYaw, aimPitch;
		float yawRate, pitchRate;
		float startYaw;
		// Limits of 0 and 0 leave the yaw free, so 179 + 4 wraps to -177. With -30 to 30, 29 + 4
		// would be 33; the yaw stops at 30 and the rate drops to 0.
		float xMin, xMax;
		float yaw, pitch;                  // degrees after the turn
		float yawRateAfter, pitchRateAfter;
	} const cases[] = {
		{"towards positive yaw", false, 0x40, 10, 0, 0, 0, 0, 0, 0, 2, 0, 1.5f, 0},
		{"towards negative yaw", false, 0x80, -10, 0, 0, 0, 0, 0, 0, -2, 0, -1.5f, 0},
		{"aim already reached", false, 0x40, 1, 0, 2, 0, 0, 0, 0, 2, 0, 1.5f, 0},
		{"pitch up tilts negative", false, 0x100, 0, 10, 0, 0, 0, 0, 0, 0, -2, 0, -1.5f},
		{"pitch down tilts positive", false, 0x200, 0, -10, 0, 0, 0, 0, 0, 0, 2, 0, 1.5f},
		{"no command coasts", false, 0, 10, 0, 2, 0, 0, 0, 0, 2, 0, 1.5f, 0},
		{"precise clamps to half speed", true, 0x40, 10, 1, 0, 0, 0, 0, 0, 2, -1, 0, 0},
		{"limit stops the turn", false, 0x40, 10, 0, 4, 0, 29, -30, 30, 30, 0, 0, 0},
		{"free turn wraps", false, 0, 0, 0, 4, 0, 179, 0, 0, -177, 0, 3, 0},
	};
	for (const auto& c : cases) {
		// Hides the fixture's info: this is gunA's live definition. It keeps its values from case
		// to case, so the three fields that vary are written each time.
		enemyGunInfo_s& info = Gun("gunA");
		info.xRotMin = c.xMin;
		info.xRotMax = c.xMax;
		info.bPreciseRotation = c.precise;
		zoxMorvaneEnemyGun gun;
		gun.Init(&enemy, 0);
		gun.m_dwCommandBits = c.bits;
		gun.m_fAimYaw = c.aimYaw;
		gun.m_fAimPitch = c.aimPitch;
		gun.m_fYawRate = c.yawRate;
		gun.m_fPitchRate = c.pitchRate;
		// Angles are held in radians, while rates, aims and limits are in degrees.
		gun.m_yawAngle = zoxMath::Deg2Rad(c.startYaw);
		if (c.precise) {
			gun.CarryOutPreciseMovementCommands();
		} else {
			gun.CarryOutMovementCommands();
		}
		EXPECT_NEAR(zoxMath::Rad2Deg(gun.m_yawAngle), c.yaw, 1e-3f) << c.what;
		EXPECT_NEAR(zoxMath::Rad2Deg(gun.m_pitchAngle), c.pitch, 1e-3f) << c.what;
		EXPECT_FLOAT_EQ(gun.m_fYawRate, c.yawRateAfter) << c.what;
		EXPECT_FLOAT_EQ(gun.m_fPitchRate, c.pitchRateAfter) << c.what;
	}
}

// The aim of 1.5 is below the half-speed limit of 2, so one call covers it in full. With the aim
// at 0 the next call must add nothing, as no rate is left to coast on.
TEST_F(EnemyGunTest, APreciseGunStopsOnceItsAimIsGone) {
	Gun("gunA").bPreciseRotation = true;
	zoxMorvaneEnemyGun gun;
	gun.Init(&enemy, 0);
	gun.m_fAimYaw = 1.5f;
	gun.CarryOutPreciseMovementCommands();
	const float turned = gun.m_yawAngle;
	gun.m_fAimYaw = 0.0f;
	gun.CarryOutPreciseMovementCommands();
	EXPECT_EQ(static_cast<float>(gun.m_yawAngle), turned);
	EXPECT_NEAR(zoxMath::Rad2Deg(turned), 1.5f, 1e-4f);
}

std::vector<unsigned char> Bytes(const zoxMorvaneEnemyGun& gun) {
	zoxArchive archive;
	archive.Init();
	archive <<= gun;
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	return std::vector<unsigned char>(data, data + size);
}

// The record read back is saved again and compared as bytes, which shows up a field that is
// written but not restored, as long as its value differs from a fresh gun's.
TEST_F(EnemyGunTest, AGunRecordComesBackByteForByte) {
	zoxSaveManagerLocal::Get().SetSaveVersion(1, 5, 0);
	zoxMorvaneEnemyGun gun;
	gun.Init(&enemy, 1);
	gun.m_dwCommandBits = 0x240;
	gun.m_fAimYaw = 12.5f;
	gun.m_fAimPitch = -3.0f;
	gun.m_vOrigin = zoxVec3(1.0f, 2.0f, 3.0f);
	gun.m_yawAngle = 0.5f;
	gun.m_pitchAngle = -0.25f;
	gun.m_fBurstTime = 7.0f;
	gun.m_dwBurstShots = 3;
	gun.m_dwFirePosition = 1;
	gun.m_fReloadTime = 2.5f;
	gun.m_fSweepYaw = -4.0f;
	gun.m_worldMatrix.m[3] = 9.0f;
	gun.m_worldToLocal.m[7] = -9.0f;
	const std::vector<unsigned char> saved = Bytes(gun);

	zoxArchive archive;
	ASSERT_EQ(zoxArchive::OpenCopy(saved.data(), saved.size(), archive), ARCHIVE_OK);
	zoxMorvaneEnemyGun read;
	ASSERT_TRUE(read >>= archive);
	// The owner comes back as a load resolves it.
	zoxSaveManager::AddObject(zoxSavedObjectId(&enemy), &enemy);
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0);
	EXPECT_EQ(read.m_pOwner.Get(), &enemy);
	EXPECT_EQ(Bytes(read), saved);
	EXPECT_EQ(read.m_pGunInfo, &Gun("gunB"));
	EXPECT_EQ(read.m_pFirePositions, g_cFirePosDefs.m_sets.Find("posA"));
	EXPECT_EQ(read.m_iOwnerIndex, 7);
}

// The same bytes are read under two versions: at 1.4 the owner index is left at -1, at 1.5 the
// saved 7 is taken.
TEST_F(EnemyGunTest, AnOldSaveLeavesTheOwnerIndexUnsetAndAnUnknownGunIsRefused) {
	zoxMorvaneEnemyGun gun;
	gun.Init(&enemy, 0);
	const std::vector<unsigned char> saved = Bytes(gun);
	struct {
		int32_t minor;
		int32_t ownerIndex;
	} const versions[] = {{4, -1}, {5, 7}};
	for (const auto& v : versions) {
		zoxSaveManagerLocal::Get().SetSaveVersion(1, v.minor, 0);
		zoxArchive archive;
		ASSERT_EQ(zoxArchive::OpenCopy(saved.data(), saved.size(), archive), ARCHIVE_OK);
		zoxMorvaneEnemyGun read;
		ASSERT_TRUE(read >>= archive);
		EXPECT_EQ(read.m_iOwnerIndex, v.ownerIndex) << "1." << v.minor;
	}
	g_cEnemyGuns.m_guns.RemoveValue("gunA");
	zoxArchive archive;
	ASSERT_EQ(zoxArchive::OpenCopy(saved.data(), saved.size(), archive), ARCHIVE_OK);
	zoxMorvaneEnemyGun read;
	app.app.printed.clear();
	EXPECT_FALSE(read >>= archive);
	EXPECT_NE(app.app.printed.find("\"gunA\" is not defined"), std::string::npos) << app.app.printed;
}

} // namespace
