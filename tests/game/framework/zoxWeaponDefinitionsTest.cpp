// Weapon definitions: primary weapons with their pools, slots, defaults, ids
// and cheat variants, secondary weapons and their flags, enemy guns with
// their conversions and first-lookup weapons, fire-position sets, and weapon
// pointers in saves.
#include "game/framework/zoxWeaponDefinitions.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Definition text goes into an in-memory pak, the four global tables load from it, and the tests
// ask the lookups of zoxMorvaneGame what came out. The tables outlive a test, so the fixture
// empties them before and after each one. A test sets its files first, then calls LoadAll, then
// looks things up; a file that is not set leaves its table empty. Some tests go around the lookups
// and read a table directly, to see an entry before a lookup has changed it.
class WeaponDefinitionsTest : public ::testing::Test {
protected:
	void SetUp() override { ClearAll(); }
	void TearDown() override { ClearAll(); }
	static void ClearAll() {
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
		g_cEnemyGuns.Clear();
		g_cFirePosDefs.Clear();
	}
	void LoadAll() {
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
	}

	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

const char* const primaryAmmo = "cells { max 800 perPod 200 }\nrounds { }\n";
// The blocks are built to collide: laser and vulcan both ask to be the default, vulcan and
// stolenSlot both ask for slot 2, and vulcan names a pool that primaryAmmo lacks. Slots 1, 3 and 4
// stay free. Changing a block here changes what two tests expect.
const char* const primaryWeapons = R"(
laser {
	bDefault 1 weaponID 1 selectSlot 0 ammoDefinition cells cheatWeapon1 laserCheat cheatWeapon2 laserGold
	fireDelay_level1 12 fireDelay_level3 8 ammoCount_level2 3 damage_level1 10.5 lookSpeed_level3 70
	fireType_level3 3 particle_1_level1 "p/bolt" particle_2_level2 "p/spark" chargeFreq_level1 0.5 chargeRate_level3 6
	charge_sfx 14 bLaserBehavior 1 bikeCompPrefix laser MPAmmoConsumptionFactor 1.5 collisionRadius 2
	superNashramColor "10 20 30" overheatAmount 4 cooldownSpeed 1.5 minAIDistance 20 accuracyAngle 2 collisionType 2
}
vulcan { weaponID 2 selectSlot 2 ammoDefinition nowhere bDefault 1 }
lance { weaponID 3 selectSlot 5 }
stolenSlot { weaponID 4 selectSlot 2 }
laserCheat { weaponID 11 }
laserGold { weaponID 12 }
)";

// A key ending in _levelN fills element N - 1 of its array, so fireDelay_level3 8 lands in
// fireDelay[2], and fireDelay[1] stays 0 because no level2 key is given.
TEST_F(WeaponDefinitionsTest, APrimaryWeaponReadsEveryKeyAndFindsItsPool) {
	files.Set("defs/primaryAmmoInfo.txt", primaryAmmo);
	files.Set("defs/primaryWeaponInfo.txt", primaryWeapons);
	LoadAll();
	const primaryWeaponInfo_s* laser = zoxMorvaneGame::GetPrimaryWeapon("laser");
	ASSERT_NE(laser, nullptr);
	EXPECT_STREQ(laser->name.c_str(), "laser");
	EXPECT_EQ(laser->fireDelay[0], 12);
	EXPECT_EQ(laser->fireDelay[1], 0) << "a level without the key takes 0";
	EXPECT_EQ(laser->fireDelay[2], 8);
	EXPECT_EQ(laser->ammoCount[1], 3u);
	EXPECT_FLOAT_EQ(laser->damage[0], 10.5f);
	EXPECT_FLOAT_EQ(laser->lookSpeed[2], 70.0f);
	EXPECT_EQ(laser->fireType[2], 3);
	EXPECT_STREQ(laser->particle1[0].c_str(), "p/bolt");
	EXPECT_STREQ(laser->particle2[1].c_str(), "p/spark");
	EXPECT_FLOAT_EQ(laser->chargeFreq[0], 0.5f);
	EXPECT_FLOAT_EQ(laser->chargeRate[2], 6.0f);
	EXPECT_EQ(laser->chargeSfx, 14);
	EXPECT_TRUE(laser->bLaserBehavior);
	EXPECT_STREQ(laser->bikeCompPrefix.c_str(), "laser");
	EXPECT_FLOAT_EQ(laser->mpAmmoConsumptionFactor, 1.5f);
	EXPECT_FLOAT_EQ(laser->collisionRadius, 2.0f);
	// The text gives three components; the fourth, alpha, comes out as 255.
	EXPECT_EQ(laser->superNashramColor, zoxColor(10, 20, 30, 255));
	EXPECT_FLOAT_EQ(laser->overheatAmount, 4.0f);
	EXPECT_FLOAT_EQ(laser->cooldownSpeed, 1.5f);
	EXPECT_FLOAT_EQ(laser->minAIDistance, 20.0f);
	EXPECT_FLOAT_EQ(laser->accuracyAngle, 2.0f);
	EXPECT_EQ(laser->collisionType, 2);
	// The weapon holds a pointer to the pool's own table entry, so the addresses must match, not
	// just the values.
	ASSERT_EQ(laser->ammo, zoxMorvaneGame::GetPrimaryAmmo("cells"));
	EXPECT_EQ(laser->ammo->maximum, 800);
	EXPECT_EQ(laser->ammo->perPod, 200);

	const primaryAmmoInfo_s* rounds = zoxMorvaneGame::GetPrimaryAmmo("rounds");
	ASSERT_NE(rounds, nullptr);
	// The block of rounds is empty, so these are the values a pool takes without its keys.
	EXPECT_EQ(rounds->maximum, 1000);
	EXPECT_EQ(rounds->perPod, 500);
	zoxArray<primaryAmmoInfo_s*> pools;
	zoxMorvaneGame::GetPrimaryAmmoInfo(pools);
	// Still two: vulcan's unknown pool name did not add an entry to the table.
	EXPECT_EQ(pools.Length(), 2u);

	const primaryWeaponInfo_s* vulcan = zoxMorvaneGame::GetPrimaryWeapon("vulcan");
	ASSERT_NE(vulcan, nullptr);
	EXPECT_EQ(vulcan->ammo, nullptr) << "a pool that does not exist";
	EXPECT_EQ(vulcan->superNashramColor, zoxColor::white) << "white without the key";
	EXPECT_EQ(vulcan->chargeSfx, -1);
	EXPECT_FLOAT_EQ(vulcan->mpAmmoConsumptionFactor, 1.0f);
	EXPECT_FLOAT_EQ(vulcan->collisionRadius, 1.0f);
	EXPECT_EQ(zoxMorvaneGame::GetPrimaryWeapon("Laser"), nullptr) << "names are case-sensitive";
}

TEST_F(WeaponDefinitionsTest, SlotsIdsDefaultsAndCheatVariantsFindTheirWeapons) {
	files.Set("defs/primaryAmmoInfo.txt", primaryAmmo);
	files.Set("defs/primaryWeaponInfo.txt", primaryWeapons);
	LoadAll();
	// The total is the highest slot plus one, 5 + 1 = 6, not the number of slots in use, so a loop
	// over the slots meets gaps.
	EXPECT_EQ(zoxMorvaneGame::GetTotalPrimaryWeaponSlots(), 6) << "slots 0, 2 and 5";
	// A slot inside the total that no weapon asked for answers null, so callers have to check.
	EXPECT_EQ(zoxMorvaneGame::GetPrimaryWeaponFromSlot(1), nullptr);
	ASSERT_NE(zoxMorvaneGame::GetPrimaryWeaponFromSlot(2), nullptr);
	EXPECT_STREQ(zoxMorvaneGame::GetPrimaryWeaponFromSlot(2)->name.c_str(), "vulcan") << "the first in the file keeps the slot";
	EXPECT_EQ(zoxMorvaneGame::GetPrimaryWeapon("stolenSlot")->selectSlot, 2) << "the loser keeps its value";
	EXPECT_STREQ(zoxMorvaneGame::GetPrimaryWeaponFromSlot(5)->name.c_str(), "lance");

	ASSERT_NE(zoxMorvaneGame::FindPrimaryWeaponFromID(3), nullptr);
	EXPECT_STREQ(zoxMorvaneGame::FindPrimaryWeaponFromID(3)->name.c_str(), "lance");
	EXPECT_EQ(zoxMorvaneGame::FindPrimaryWeaponFromID(-1), nullptr);
	EXPECT_EQ(zoxMorvaneGame::FindPrimaryWeaponFromID(99), nullptr);

	// Two defaults: the first in bucket order, whatever the file says.
	const primaryWeaponInfo_s* expected = nullptr;
	// Walks the table in its own order to find the first default, so the test does not have to
	// know whether laser or vulcan comes first there.
	for (auto& node : g_cPrimWeaponInfo.m_weapons) {
		if (node.m_value.bDefault) {
			expected = &node.m_value;
			break;
		}
	}
	ASSERT_NE(expected, nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetDefaultPrimaryWeapon(), expected);

	const primaryWeaponInfo_s* laser = zoxMorvaneGame::GetPrimaryWeapon("laser");
	EXPECT_NE(zoxMorvaneGame::GetPrimaryWeapon(laser->cheatWeapon1.c_str()), nullptr);
	// A cheat variant is stored as a name and needs a lookup of its own: laserGold leads to the
	// weapon with id 12.
	EXPECT_EQ(zoxMorvaneGame::GetPrimaryWeapon(laser->cheatWeapon2.c_str())->weaponID, 12u);

	zoxArray<zoxStr> names;
	zoxMorvaneGame::GetPrimaryWeaponNames(names);
	// The cheat variants are ordinary entries, so they are listed along with the other four.
	EXPECT_EQ(names.Length(), 6u);
}

TEST_F(WeaponDefinitionsTest, EmptyTablesAnswerNothing) {
	LoadAll();
	// An empty table still reports one slot, so a total of 1 does not prove that a weapon exists.
	EXPECT_EQ(zoxMorvaneGame::GetTotalPrimaryWeaponSlots(), 1);
	EXPECT_EQ(zoxMorvaneGame::GetTotalSecondaryWeaponSlots(), 1);
	EXPECT_EQ(zoxMorvaneGame::GetDefaultPrimaryWeapon(), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetDefaultSecondaryWeapon(), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetPrimaryWeapon("laser"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetEnemyGun("gun"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetFirePosition("nose"), nullptr);
}

TEST_F(WeaponDefinitionsTest, AWeaponShowsItsDisplayNameKeyOrItsNameWithoutOne) {
	files.Set("defs/primaryWeaponInfo.txt", "laser { displayName \"$weapon_laser\" }\nbare { }\n");
	files.Set("defs/secondaryWeaponInfo.txt", "missile { displayName \"$weapon_missile\" }\nmine { }\n");
	LoadAll();
	// The cases point at the fields inside the table entries, so the tables must not be cleared or
	// loaded again while the loop runs.
	const struct {
		const char* weapon;
		const zoxStr* displayName;
		const char* expected;
	} cases[] = {
		{"laser", &zoxMorvaneGame::GetPrimaryWeapon("laser")->displayName, "$weapon_laser"},
		{"bare", &zoxMorvaneGame::GetPrimaryWeapon("bare")->displayName, "bare"},
		{"missile", &zoxMorvaneGame::GetSecondaryWeapon("missile")->displayName, "$weapon_missile"},
		{"mine", &zoxMorvaneGame::GetSecondaryWeapon("mine")->displayName, "mine"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(c.displayName->c_str(), c.expected) << c.weapon;
	}
	EXPECT_STREQ(zoxMorvaneGame::GetPrimaryWeapon("laser")->name.c_str(), "laser") << "the identifier stays the name";
}

TEST_F(WeaponDefinitionsTest, SecondaryFlagsChangeOnlyWhenTheirKeyIsGiven) {
	// missile appears twice on purpose. The second block has neither id, slot nor default, so any
	// of those showing up later would mean the blocks had been merged.
	files.Set("defs/secondaryWeaponInfo.txt",
		"missile { bDefault 1 weaponID 7 selectSlot 3 weaponClass 0 fireType 2 bCanBeShot 1 bNoIncoming 1 shield 15 "
		"damage 60 maxAmmo 20 initialAmmo 5 bTargetingHud 1 particle_1 \"p/missile\" cheatWeapon1 swarm }\n"
		"missile { bCanBeShot 0 bCanBeTargeted 1 }\n"
		"mine { weaponClass 1 selectSlot 0 }\n");
	LoadAll();
	const secondaryWeaponInfo_s* missile = zoxMorvaneGame::GetSecondaryWeapon("missile");
	ASSERT_NE(missile, nullptr);
	// bCanBeShot and bNoIncoming were 1 in the first block only, so of the three bits just the
	// targeted one is set.
	EXPECT_EQ(missile->flags, SECONDARY_CAN_BE_TARGETED) << "the last block wins whole: only its flag keys";
	EXPECT_EQ(missile->weaponID, 0u) << "the last block of a name is the one read";
	EXPECT_EQ(zoxMorvaneGame::GetTotalSecondaryWeaponSlots(), 1) << "missile's slot came from a block not read";
	ASSERT_NE(zoxMorvaneGame::GetSecondaryWeaponFromSlot(0), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetSecondaryWeaponFromSlot(0)->weaponClass, 1);
	EXPECT_EQ(zoxMorvaneGame::GetSecondaryWeapon("mine")->selectSlot, 0);
	// bDefault also stood only in the block that is not read.
	EXPECT_EQ(zoxMorvaneGame::GetDefaultSecondaryWeapon(), nullptr);

	files.Set("defs/secondaryWeaponInfo.txt",
		"missile { bDefault 1 weaponID 7 selectSlot 3 weaponClass 4 bCanBeShot 1 bNoIncoming 1 shield 15 }\n");
	// Loads again without clearing, so the existing missile entry is updated in place and the
	// pointer taken above stays good. That is what lets old flag bits carry over.
	g_cSecondaryWeaponInfo.OnGameStart();
	EXPECT_EQ(missile->weaponClass, 4);
	// The new text has no bCanBeTargeted, so that bit survives from the first load while the other
	// two are added by their keys.
	EXPECT_EQ(missile->flags, SECONDARY_CAN_BE_TARGETED | SECONDARY_CAN_BE_SHOT | SECONDARY_NO_INCOMING)
		<< "a flag whose key is absent keeps its bit";
	EXPECT_EQ(zoxMorvaneGame::FindSecondaryWeaponFromID(7), missile);
	EXPECT_EQ(zoxMorvaneGame::GetDefaultSecondaryWeapon(), missile);
	// missile now holds slot 3, which makes the total 3 + 1 = 4.
	EXPECT_EQ(zoxMorvaneGame::GetTotalSecondaryWeaponSlots(), 4);
}

TEST_F(WeaponDefinitionsTest, EnemyGunsConvertTheirTimesAndAnglesAndFindTheirWeaponsOnce) {
	files.Set("defs/primaryWeaponInfo.txt", "laser { weaponID 1 }\n");
	files.Set("defs/secondaryWeaponInfo.txt", "mine { weaponID 2 }\n");
	files.Set("defs/enemyGuns.txt",
		"turret { reloadTime 71 burstMasterTime 142 burstMasterCount 3 baseAngleOffset 180 turretAngleOffset -90 "
		"xRotMin -30 xRotMax 60 range 400 primaryWeaponDef laser secondaryWeaponDef mine bAutoAim 1 }\n"
		"bare { secondaryWeaponDef missing }\n");
	LoadAll();
	// Read straight from the table, because GetEnemyGun would resolve the gun and hide the state
	// that loading leaves behind.
	enemyGunInfo_s* turret = g_cEnemyGuns.m_guns.Find("turret");
	ASSERT_NE(turret, nullptr);
	EXPECT_FALSE(turret->bResolved) << "nothing is looked up while loading";
	// Times are scaled on load: 71 becomes 60 and 142 becomes 120, the same ratio. The tolerance
	// allows for float rounding.
	EXPECT_NEAR(turret->reloadTime, 60.0f, 0.001f);
	EXPECT_NEAR(turret->burstMasterTime, 120.0f, 0.001f);
	// Angle offsets turn from degrees into radians, so 180 is stored as about 3.14159, while the
	// rotation limits below keep the numbers of the file.
	EXPECT_FLOAT_EQ(turret->baseAngleOffset, 180.0f * 0.017453292f);
	EXPECT_FLOAT_EQ(turret->turretAngleOffset, -90.0f * 0.017453292f);
	// No maxSpeedTurn key is given, so this is the value a gun gets without one.
	EXPECT_FLOAT_EQ(turret->maxSpeedTurn, 1.0f);
	EXPECT_FLOAT_EQ(turret->xRotMin, -30.0f) << "limits stay in degrees";

	// The first lookup fills in the weapon pointers on the table's own entry, which is why the
	// pointer taken before the call sees the change.
	EXPECT_EQ(zoxMorvaneGame::GetEnemyGun("turret"), turret);
	EXPECT_TRUE(turret->bResolved);
	EXPECT_EQ(turret->primaryWeapon, zoxMorvaneGame::GetPrimaryWeapon("laser"));
	EXPECT_EQ(turret->secondaryWeapon, zoxMorvaneGame::GetSecondaryWeapon("mine"));

	enemyGunInfo_s* bare = zoxMorvaneGame::GetEnemyGun("bare");
	ASSERT_NE(bare, nullptr);
	// A gun counts as resolved even when its weapons were not found, so a failed search is not
	// repeated at each lookup.
	EXPECT_TRUE(bare->bResolved);
	EXPECT_EQ(bare->primaryWeapon, nullptr) << "an empty name finds nothing";
	EXPECT_EQ(bare->secondaryWeapon, nullptr);
	// Plants a weapon that bare does not name. If the next lookup searched again, the empty name
	// would put null back, so a pointer that survives shows the search was skipped.
	bare->primaryWeapon = zoxMorvaneGame::GetPrimaryWeapon("laser");
	zoxMorvaneGame::GetEnemyGun("bare");
	EXPECT_NE(bare->primaryWeapon, nullptr) << "a resolved gun is not resolved again";
}

TEST_F(WeaponDefinitionsTest, MistypedGunAndAmmunitionNamesAreSaidInDeveloperMode) {
	files.Set("defs/primaryAmmoInfo.txt", primaryAmmo);
	files.Set("defs/primaryWeaponInfo.txt", "laser { weaponID 1 ammoDefinition celss }\n");
	files.Set("defs/secondaryWeaponInfo.txt", "mine { weaponID 2 }\n");
	files.Set("defs/enemyGuns.txt", "turret { primaryWeaponDef lazer secondaryWeaponDef mien }\n");
	const char* const said[] = {
		"defs/primaryWeaponInfo.txt: laser: ammoDefinition names 'celss', which no definition has",
		"defs/enemyGuns.txt: turret: primaryWeaponDef names 'lazer', which no definition has",
		"defs/enemyGuns.txt: turret: secondaryWeaponDef names 'mien', which no definition has",
		"GetEnemyGun: no enemy gun is named 'turet'",
	};
	// The same load and lookups run in both modes: with developer 0 none of the texts may appear,
	// with 1 all of them must.
	for (const char* mode : {"0", "1"}) {
		// Turret has to be a fresh entry in the second pass. Left resolved from the first, it
		// would not search for its weapons again and their messages would be missing.
		ClearAll();
		developer.Force(mode);
		app.app.printed.clear();
		LoadAll();
		// The results are not needed; the two calls are there to bring out the messages that come
		// from lookups and not from loading.
		zoxMorvaneGame::GetEnemyGun("turret");
		zoxMorvaneGame::GetEnemyGun("turet");
		for (const char* text : said) {
			EXPECT_EQ(app.app.printed.find(text) != std::string::npos, mode[0] == '1')
				<< "developer " << mode << ": " << text << "\n" << app.app.printed;
		}
	}
	// The cvar is global, so it goes back to 0 for the tests that follow.
	developer.Force("0");
}

TEST_F(WeaponDefinitionsTest, ABurstCountBelowZeroIsRefusedWithAWarningNamingTheFile) {
	const struct {
		const char* count;
		int32_t read;
		bool warned;
	} cases[] = {
		{"3", 3, false},
		{"0", 0, false},
		{"-1", 0, true},
		{"-40", 0, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.count);
		ClearAll();
		app.app.printed.clear();
		files.Set("defs/enemyGuns.txt", std::string("turret { burstMasterCount ") + c.count + " }\n");
		LoadAll();
		const enemyGunInfo_s* turret = g_cEnemyGuns.m_guns.Find("turret");
		ASSERT_NE(turret, nullptr);
		EXPECT_EQ(turret->burstMasterCount, c.read);
		// The warning quotes the count as written, -40 for example, although the value stored is
		// 0. A count of exactly 0 is accepted in silence.
		const std::string said = std::string("defs/enemyGuns.txt: turret: burstMasterCount ") + c.count + " is below 0";
		EXPECT_EQ(app.app.printed.find(said) != std::string::npos, c.warned) << app.app.printed;
	}
}

TEST_F(WeaponDefinitionsTest, AFirePositionSetPairsTheShorterList) {
	files.Set("defs/firePos.txt",
		"nose { pos_1 \"1 2 3\" pos_2 \"4 5 6\" pos_3 \"7 8 9\" dir_1 \"0 1 0\" dir_2 \"0 0 1\" }\n"
		"gap { pos_1 \"1 1 1\" pos_3 \"3 3 3\" dir_1 \"0 1 0\" dir_2 \"0 1 0\" dir_3 \"0 1 0\" }\n");
	LoadAll();
	const firePositionSet_t* nose = zoxMorvaneGame::GetFirePosition("nose");
	ASSERT_NE(nose, nullptr);
	// Position N goes with direction N, and a position without a partner is dropped: three
	// positions and two directions make two pairs.
	ASSERT_EQ(nose->Length(), 2u);
	EXPECT_FLOAT_EQ((*nose)[1].position.y, 5.0f);
	EXPECT_FLOAT_EQ((*nose)[1].direction.z, 1.0f);
	// pos_2 is missing, so pos_3 is not reached and one position is left to pair with the three
	// directions.
	EXPECT_EQ(zoxMorvaneGame::GetFirePosition("gap")->Length(), 1u) << "a list stops at its first gap";
}

TEST_F(WeaponDefinitionsTest, WeaponPointersTravelInSavesByName) {
	files.Set("defs/primaryWeaponInfo.txt", "laser { weaponID 1 }\nvulcan { weaponID 2 }\n");
	files.Set("defs/secondaryWeaponInfo.txt", "mine { weaponID 2 }\n");
	LoadAll();
	primaryWeaponInfo_s* laser = zoxMorvaneGame::GetPrimaryWeapon("laser");
	// A null pointer is written too, as an empty name, and takes a chunk like the others, which
	// keeps the reads below in step.
	primaryWeaponInfo_s* none = nullptr;
	const primaryWeaponInfo_s* constVulcan = zoxMorvaneGame::GetPrimaryWeapon("vulcan");
	secondaryWeaponInfo_s* mine = zoxMorvaneGame::GetSecondaryWeapon("mine");
	zoxArchive written;
	written.Init();
	written <<= laser;
	written <<= none;
	written <<= constVulcan;
	written <<= mine;
	ASSERT_EQ(written.GetBlockCount(), 4) << "one chunk per pointer";

	unsigned char* raw = nullptr;
	int size = 0;
	written.ToRawData(&raw, &size);
	zoxArchive read;
	ASSERT_EQ(zoxArchive::OpenCopy(raw, static_cast<size_t>(size), read), ARCHIVE_OK);
	primaryWeaponInfo_s* first = nullptr;
	// Starts out non-null so that the read of the empty name can show it does not touch the
	// pointer.
	primaryWeaponInfo_s* second = laser;
	const primaryWeaponInfo_s* third = nullptr;
	secondaryWeaponInfo_s* fourth = nullptr;
	// Chunks come back in the order they were written, so the reads must follow the same order and
	// types.
	first >>= read;
	second >>= read;
	third >>= read;
	fourth >>= read;
	EXPECT_EQ(first, laser);
	EXPECT_EQ(second, laser) << "an empty name leaves the pointer as it was";
	EXPECT_EQ(third, constVulcan);
	EXPECT_EQ(fourth, mine);

	// A weapon the tables lost reads back as null.
	zoxArchive again;
	// Opening the same bytes again starts from the first chunk, the one that names laser.
	ASSERT_EQ(zoxArchive::OpenCopy(raw, static_cast<size_t>(size), again), ARCHIVE_OK);
	g_cPrimWeaponInfo.Clear();
	// Set to a non-null value beforehand, so null afterwards can only come from the read. A name
	// that is not found clears the pointer, unlike an empty one.
	primaryWeaponInfo_s* lost = laser;
	lost >>= again;
	EXPECT_EQ(lost, nullptr);
}

}
