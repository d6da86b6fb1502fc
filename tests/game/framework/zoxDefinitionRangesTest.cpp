// Values of the named-block definition files that no weapon, gun, bike,
// skin, sequence or splash can run with: one table per file, each row a
// block read as a mod would give it, the value kept and the warning said.
#include "game/framework/zoxDefinitionRanges.h"

#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// One row: the block's text, the field read back from the loaded tables, the
// value it must hold, and a piece of the warning (empty: no warning at all).
struct rangeCase_s {
	// Stored as the whole content of the file under test, and also used as the trace text that
	// tells a failing row from the others.
	const char* block;
	// Called only after the tables are loaded. It returns double so that integer and float fields
	// fit one row type; both convert to double without loss.
	std::function<double()> read;
	// Compared exactly, so a fractional value here must be one a float holds exactly, such as 0.5,
	// or be computed in float and then widened.
	double kept;
	// Searched for as a substring, so a row may give the full message or just the part that names
	// the key and the refused text.
	const char* warning;
};

// The definition tables are globals that outlive a test, so the fixture empties them on both sides
// of each one. A table added to ClearAll belongs in LoadAll too, and the other way round.
class DefinitionRangesTest : public ::testing::Test {
protected:
	void SetUp() override { ClearAll(); }
	void TearDown() override { ClearAll(); }
	static void ClearAll() {
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
		g_cEnemyGuns.Clear();
		g_cFirePosDefs.Clear();
		g_cBikeMods.Clear();
		g_cSkins.Clear();
		g_cAnimSeqs.Clear();
		g_cSplashDefs.Clear();
	}
	// Starts all eight tables whichever file is under test, so Run needs no mapping from a file
	// name to the table that reads it.
	static void LoadAll() {
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		g_cEnemyGuns.OnGameStart();
		g_cFirePosDefs.OnGameStart();
		g_cBikeMods.OnGameStart();
		g_cSkins.OnGameStart();
		g_cAnimSeqs.OnGameStart();
		g_cSplashDefs.OnGameStart();
	}

	// Gives each row a fresh start: empty tables, one file and no printed text. It then loads,
	// reads the value back and looks for the warning. Expectations do not stop the loop, so one
	// bad row still lets the later ones report.
	void Run(const char* file, const rangeCase_s* cases, size_t count) {
		for (size_t i = 0; i < count; ++i) {
			const rangeCase_s& c = cases[i];
			SCOPED_TRACE(c.block);
			// Rows reuse one block name, such as "gun", so a record left from the row before could
			// answer for this one.
			ClearAll();
			files.files.clear();
			files.Set(file, c.block);
			// Cleared before the load, so that a warning found below was printed for this row and
			// not for an earlier one.
			app.app.printed.clear();
			LoadAll();
			const double read = c.read();
			// NaN would fail the equality below as well, since it equals nothing; this check makes
			// the report say that the value was not finite.
			EXPECT_TRUE(std::isfinite(read));
			EXPECT_EQ(read, c.kept);
			// An empty string starts with its terminating zero, which is how a row says that its
			// value must be accepted.
			if (*c.warning) {
				EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << app.app.printed;
			} else {
				// Looks just for the range wording, so other text printed during the load does not
				// fail a row with an accepted value.
				EXPECT_EQ(app.app.printed.find("is not within"), std::string::npos) << app.app.printed;
			}
		}
	}
	// Takes the row count from the array type, so a table can grow without a count to keep in
	// step. The three-argument call inside picks the pointer overload above.
	template <size_t N>
	void Run(const char* file, const rangeCase_s (&cases)[N]) {
		Run(file, cases, N);
	}

	// Declared before the files, so it is built first and destroyed last.
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

// Falls back to a default record when "gun" is not in the table, so a row fails by its value
// instead of crashing on null. A row that expects a default therefore relies on its warning to
// show that the block was read.
const primaryWeaponInfo_s& Primary() {
	// Static, because the function returns a reference that must outlive the call.
	static const primaryWeaponInfo_s none;
	const primaryWeaponInfo_s* weapon = g_cPrimWeaponInfo.m_weapons.Find("gun");
	return weapon ? *weapon : none;
}

// The same fallback for the secondary table. The block is called "gun" there as well, but the
// tables are separate and only the file name given to Run decides which one gets it.
const secondaryWeaponInfo_s& Secondary() {
	static const secondaryWeaponInfo_s none;
	const secondaryWeaponInfo_s* weapon = g_cSecondaryWeaponInfo.m_weapons.Find("gun");
	return weapon ? *weapon : none;
}

const enemyGunInfo_s& Gun() {
	static const enemyGunInfo_s none;
	const enemyGunInfo_s* gun = g_cEnemyGuns.m_guns.Find("gun");
	return gun ? *gun : none;
}

// The read functions use the result of Find unchecked, so these rows also need the "cells" entry
// to exist after its value was refused. The defaults differ, 1000 for max and 500 for perPod,
// which shows that each key falls back to its own.
TEST_F(DefinitionRangesTest, PrimaryAmmunition) {
	const rangeCase_s cases[] = {
		{"cells { max 800 perPod 200 }", [] { return g_cPrimWeaponInfo.m_ammo.Find("cells")->maximum; }, 800, ""},
		{"cells { max -2147483648 }", [] { return g_cPrimWeaponInfo.m_ammo.Find("cells")->maximum; }, 1000,
			"defs/primaryAmmoInfo.txt: cells: max -2147483648 is not within 0 to 1e+06; the default 1000 is used"},
		{"cells { perPod nan }", [] { return g_cPrimWeaponInfo.m_ammo.Find("cells")->perPod; }, 500,
			"cells: perPod nan is not within"},
		{"cells { perPod \"1e30\" }", [] { return g_cPrimWeaponInfo.m_ammo.Find("cells")->perPod; }, 500,
			"cells: perPod 1e30 is not within"},
	};
	Run("defs/primaryAmmoInfo.txt", cases);
}

// Level keys count from 1 and the arrays from 0: ammoCount_level2 3 is read back from
// ammoCount[1], and damage_level3 from damage[2]. Defaults are not all zero: collisionRadius and
// MPAmmoConsumptionFactor fall back to 1, and selectSlot to -1.
TEST_F(DefinitionRangesTest, PrimaryWeapons) {
	const rangeCase_s cases[] = {
		{"gun { ammoCount_level2 3 damage_level1 10.5 selectSlot 2 }", [] { return Primary().ammoCount[1]; }, 3, ""},
		// Spent per shot: the ammunition left would overflow on firing.
		{"gun { ammoCount_level1 -2147483648 }", [] { return Primary().ammoCount[0]; }, 0,
			"defs/primaryWeaponInfo.txt: gun: ammoCount_level1 -2147483648 is not within 0 to 1e+06; the default 0 is "
			"used"},
		{"gun { damage_level3 nan }", [] { return Primary().damage[2]; }, 0, "gun: damage_level3 nan is not within"},
		{"gun { fireDelay_level2 \"1e30\" }", [] { return Primary().fireDelay[1]; }, 0,
			"gun: fireDelay_level2 1e30 is not within"},
		{"gun { fireType_level1 9 }", [] { return Primary().fireType[0]; }, 0, "gun: fireType_level1 9 is not within"},
		{"gun { lookSpeed_level1 -5 }", [] { return Primary().lookSpeed[0]; }, 0, "lookSpeed_level1 -5 is not within"},
		{"gun { collisionRadius inf }", [] { return Primary().collisionRadius; }, 1,
			"gun: collisionRadius inf is not within 0 to 200000; the default 1 is used"},
		{"gun { MPAmmoConsumptionFactor nan }", [] { return Primary().mpAmmoConsumptionFactor; }, 1,
			"MPAmmoConsumptionFactor nan is not within"},
		{"gun { selectSlot 200 }", [] { return Primary().selectSlot; }, -1, "gun: selectSlot 200 is not within"},
		{"gun { weaponID -7 }", [] { return Primary().weaponID; }, 0, "gun: weaponID -7 is not within"},
		{"gun { cooldownSpeed nan }", [] { return Primary().cooldownSpeed; }, 0, "cooldownSpeed nan is not within"},
	};
	Run("defs/primaryWeaponInfo.txt", cases);
}

// Covers both ends of the ranges: -1 is already too low for ammoConsumption, and 400 is above the
// 360 that viewCone allows.
TEST_F(DefinitionRangesTest, SecondaryWeapons) {
	const rangeCase_s cases[] = {
		{"gun { maxAmmo 20 damage 100 }", [] { return Secondary().maxAmmo; }, 20, ""},
		{"gun { maxAmmo -2147483648 }", [] { return Secondary().maxAmmo; }, 0,
			"defs/secondaryWeaponInfo.txt: gun: maxAmmo -2147483648 is not within 0 to 1e+06; the default 0 is used"},
		{"gun { ammoConsumption -1 }", [] { return Secondary().ammoConsumption; }, 0, "ammoConsumption -1 is not within"},
		{"gun { damage nan }", [] { return Secondary().damage; }, 0, "gun: damage nan is not within"},
		{"gun { size \"1e30\" }", [] { return Secondary().size; }, 0, "gun: size 1e30 is not within"},
		{"gun { weaponClass -2147483648 }", [] { return Secondary().weaponClass; }, 0,
			"gun: weaponClass -2147483648 is not within"},
		{"gun { viewCone 400 }", [] { return Secondary().viewCone; }, 0, "gun: viewCone 400 is not within 0 to 360"},
	};
	Run("defs/secondaryWeaponInfo.txt", cases);
}

// The two turn fields fall back to 1 and the other refused ones to 0. The warning repeats the text
// as written, so "-nan" keeps its sign and 1e30 is not reformatted.
TEST_F(DefinitionRangesTest, EnemyGuns) {
	const rangeCase_s cases[] = {
		{"gun { range 700 maxSpeed.turn 1.5 }", [] { return Gun().range; }, 700, ""},
		// Turned into a sentry's position, then a light cell's index.
		{"gun { maxSpeed.turn nan }", [] { return Gun().maxSpeedTurn; }, 1,
			"defs/enemyGuns.txt: gun: maxSpeed.turn nan is not within 0 to 100000; the default 1 is used"},
		{"gun { acceleration.turn \"-nan\" }", [] { return Gun().accelerationTurn; }, 1, "acceleration.turn -nan is not"},
		{"gun { xRotMax \"1e30\" }", [] { return Gun().xRotMax; }, 0, "gun: xRotMax 1e30 is not within -360 to 360"},
		{"gun { reloadTime -4 }", [] { return Gun().reloadTime; }, 0, "gun: reloadTime -4 is not within"},
		{"gun { baseAngleOffset inf }", [] { return Gun().baseAngleOffset; }, 0, "baseAngleOffset inf is not within"},
		{"gun { range nan }", [] { return Gun().range; }, 0, "gun: range nan is not within"},
		{"gun { powerLevel 3 }", [] { return Gun().powerLevel; }, 0, "gun: powerLevel 3 is not within 0 to 2"},
		{"gun { burstMasterCount \"1e30\" }", [] { return Gun().burstMasterCount; }, 0, "burstMasterCount 1e30 is not"},
	};
	Run("defs/enemyGuns.txt", cases);
}

TEST_F(DefinitionRangesTest, FirePositions) {
	// Gives -1 when the set or the entry is missing. No row expects -1, so a dropped entry cannot
	// pass for one that reads as zero.
	const auto position = [](uint32_t i, int axis) {
		const firePositionSet_t* set = zoxMorvaneGame::GetFirePosition("nose");
		return set && i < set->Length() ? static_cast<double>((*set)[i].position[axis]) : -1.0;
	};
	const auto direction = [](uint32_t i, int axis) {
		const firePositionSet_t* set = zoxMorvaneGame::GetFirePosition("nose");
		return set && i < set->Length() ? static_cast<double>((*set)[i].direction[axis]) : -1.0;
	};
	// Axis 1 is the second number of a triple. In "nan 2 3" that number is a valid 2, yet 0 is
	// expected, because one bad number refuses the whole triple. The next row reads 5 from pos_2
	// at index 1, which fails if the refused pos_1 were left out and the list moved up.
	const rangeCase_s cases[] = {
		{"nose { pos_1 \"1 2 3\" dir_1 \"0 1 0\" }", [&] { return position(0, 1); }, 2, ""},
		// A refused entry reads as zero and keeps its place in the list.
		{"nose { pos_1 \"nan 2 3\" pos_2 \"4 5 6\" dir_1 \"0 1 0\" dir_2 \"0 0 1\" }", [&] { return position(0, 1); },
			0, "defs/firePos.txt: nose: pos_1 nan 2 3 is not within -200000 to 200000; the default 0 0 0 is used"},
		{"nose { pos_1 \"nan 2 3\" pos_2 \"4 5 6\" dir_1 \"0 1 0\" dir_2 \"0 0 1\" }", [&] { return position(1, 1); },
			5, "pos_1 nan 2 3 is not within"},
		{"nose { pos_1 \"1 2 3\" dir_1 \"0 1e30 0\" }", [&] { return direction(0, 1); }, 0,
			"nose: dir_1 0 1e30 0 is not within"},
		{"nose { pos_1 \"1 2 3\" dir_1 \"x y z\" }", [&] { return direction(0, 1); }, 0, "dir_1 x y z is not within"},
	};
	Run("defs/firePos.txt", cases);
}

TEST_F(DefinitionRangesTest, BikeHandling) {
	// The index is shared by the value array and bikeMod_t::factors, so the rows depend on that
	// order: 0 is maxSpeed.move, 16 is startHull and 17 is autoLevel.
	const auto factor = [](int32_t i) {
		const bikeMod_t* mod = zoxMorvaneGame::GetBikeMod("bike");
		return mod ? static_cast<double>(mod->value[i]) : -1.0;
	};
	// A refused factor falls back to the scale of its own entry in the factors table. Two rows
	// take the expected number from there, so they follow a change of scale; the autoLevel row
	// spells out its default of 1.
	const rangeCase_s cases[] = {
		{"bike { autoLevel 0.5 }", [&] { return factor(17); }, 0.5, ""},
		{"bike { autoLevel nan }", [&] { return factor(17); }, 1,
			"defs/bikeMods.txt: bike: autoLevel nan is not within 0 to 1000; the default 1 is used"},
		{"bike { startHull \"1e30\" }", [&] { return factor(16); }, static_cast<double>(bikeMod_t::factors[16].scale),
			"bike: startHull 1e30 is not within"},
		{"bike { maxSpeed.move -2147483648 }", [&] { return factor(0); },
			static_cast<double>(bikeMod_t::factors[0].scale), "bike: maxSpeed.move -2147483648 is not within"},
	};
	Run("defs/bikeMods.txt", cases);
}

TEST_F(DefinitionRangesTest, PlayerSkins) {
	// A missing skin gives -99 because -1 is the field's real default and would hide the failure.
	const auto statID = [] {
		const playerSkinInfo_s* skin = g_cSkins.m_skins.Find("Skin_Test");
		return skin ? skin->statID : -99;
	};
	const rangeCase_s cases[] = {
		{"Skin_Test { statID 3 }", statID, 3, ""},
		{"Skin_Test { statID -2147483648 }", statID, -1,
			"defs/playerSkins.txt: Skin_Test: statID -2147483648 is not within -1 to 65535; the default -1 is used"},
		{"Skin_Test { statID nan }", statID, -1, "Skin_Test: statID nan is not within"},
	};
	Run("defs/playerSkins.txt", cases);
}

TEST_F(DefinitionRangesTest, AnimationSequences) {
	// Gives -1 for a missing set or entry, a value that no row expects, since accepted times start
	// at 0.
	const auto end = [](uint32_t i) {
		const animSeqSet_t* set = zoxMorvaneGame::GetAnimSeqs("seq");
		return set && i < set->Length() ? static_cast<double>((*set)[i].endTime) : -1.0;
	};
	// The file holds seconds and the record holds game time, but the range is checked in seconds:
	// the limit 86400 is one day. The third row needs the second sequence to stay at index 1 after
	// the first one's end was refused. Its expected value is multiplied in float, so that it
	// rounds as a float field does.
	const rangeCase_s cases[] = {
		{"seq { startTime_1 0 endTime_1 1 }", [&] { return end(0); },
			static_cast<double>(zoxDefinitions::SECONDS_TO_GAME_TIME), ""},
		{"seq { startTime_1 0 endTime_1 nan }", [&] { return end(0); }, 0,
			"defs/animSeq.txt: seq: endTime_1 nan is not within 0 to 86400; the default 0 is used"},
		{"seq { startTime_1 0 endTime_1 \"1e30\" startTime_2 1 endTime_2 2 }", [&] { return end(1); },
			static_cast<double>(2.0f * zoxDefinitions::SECONDS_TO_GAME_TIME), "seq: endTime_1 1e30 is not within"},
		{"seq { startTime_1 -3 endTime_1 1 }", [] { return (*zoxMorvaneGame::GetAnimSeqs("seq"))[0].startTime; }, 0,
			"seq: startTime_1 -3 is not within"},
	};
	Run("defs/animSeq.txt", cases);
}

TEST_F(DefinitionRangesTest, SplashDemos) {
	const auto splash = [] { return g_cSplashDefs.m_splashes.Find("attract"); };
	// A rotation of "0 0 0 2" has length 2, so w is kept as 2 / 2 = 1 without a warning. With 1e30
	// the squared length is about 1e60, far beyond the largest float of about 3.4e38, so the value
	// has to be refused before it is scaled.
	const rangeCase_s cases[] = {
		{"attract { fixedPosition \"-40 0 120\" }", [&] { return splash()->fixedPosition.x; }, -40, ""},
		{"attract { fixedPosition \"nan 0 120\" }", [&] { return splash()->fixedPosition.x; }, 0,
			"defs/splashInfo.txt: attract: fixedPosition nan 0 120 is not within -200000 to 200000"},
		{"attract { fixedPosition \"0 1e30 0\" }", [&] { return splash()->fixedPosition.y; }, 0,
			"attract: fixedPosition 0 1e30 0 is not within"},
		// Made unit length after reading: a huge one would become NaN.
		{"attract { fixedRotation \"1e30 0 0 1e30\" }", [&] { return splash()->fixedRotation.x; }, 0,
			"attract: fixedRotation 1e30 0 0 1e30 is not within"},
		{"attract { fixedRotation \"0 0 0 2\" }", [&] { return splash()->fixedRotation.w; }, 1, ""},
	};
	Run("defs/splashInfo.txt", cases);
}

// A misspelt key left its value at the default without a word: the laser
// fired every tick with "fireDelay_levl1".
TEST_F(DefinitionRangesTest, AnUnknownKeyIsWarnedWithItsLineAndTheNearestKey) {
	// The misspelt key stands on the third line of the text, which is the number the warning must
	// carry. The correct key before it shows that the rest of the block is still read.
	files.Set("defs/primaryWeaponInfo.txt", "gun {\n fireDelay_level2 4\n fireDelay_levl1 3\n}\n");
	app.app.printed.clear();
	LoadAll();
	EXPECT_NE(app.app.printed.find("defs/primaryWeaponInfo.txt:3: warning: fireDelay_levl1 is not a key of "
								   "defs/primaryWeaponInfo.txt, so it is not read; the nearest known key is fireDelay_level1"),
		std::string::npos)
		<< app.app.printed;
	// A known key in the same block must not be reported along with the misspelt one.
	EXPECT_EQ(app.app.printed.find("fireDelay_level2 is not"), std::string::npos) << app.app.printed;
	EXPECT_EQ(Primary().fireDelay[1], 4);
	// Level 1 stays at its default: the nearest key is only suggested, and the value 3 is not
	// stored under it.
	EXPECT_EQ(Primary().fireDelay[0], 0);
}

// Needs no fixture, since the lookup takes a file and a key and no table has to be loaded.
TEST(DefinitionRanges, UnknownKeyNamesTheNearestKnownKey) {
	// Keys are matched with their case, so "ammodefinition" is unknown. A numbered key is
	// suggested with its number: "pso_12" leads to "pos_12", not to the pattern "pos_*".
	const struct {
		const char* file;
		const char* key;
		const char* nearest;  // null: known (or a file without a table)
	} cases[] = {
		{"defs/primaryWeaponInfo.txt", "fireDelay_level3", nullptr},
		{"defs/primaryWeaponInfo.txt", "particle_2_level1", nullptr},
		{"defs/primaryWeaponInfo.txt", "ammoDefinition", nullptr},
		{"defs/primaryWeaponInfo.txt", "fireDelay_levl1", "fireDelay_level1"},
		{"defs/primaryWeaponInfo.txt", "ammodefinition", "ammoDefinition"},
		{"defs/firePos.txt", "pos_12", nullptr},
		{"defs/firePos.txt", "pso_12", "pos_12"},
		{"defs/playerSkins.txt", "modle", "model"},
		{"defs/bikeComputerVoices.txt", "previewEN", "previewEn"},
		{"defs/bikeMods.txt", "maxSpeed.moev", "maxSpeed.move"},
		{"defs/enemies.txt", "anything", nullptr},
	};
	for (const auto& c : cases) {
		const zoxStr said = zoxDefinitions::UnknownKey(c.file, c.key);
		// An empty answer means there is nothing to report, either because the key is known or
		// because the file has no key table.
		if (c.nearest == nullptr) {
			EXPECT_TRUE(said.IsEmpty()) << c.key << ": " << said.c_str();
		} else {
			EXPECT_NE(std::string(said.c_str()).find(std::string("the nearest known key is ") + c.nearest),
				std::string::npos) << c.key << ": " << said.c_str();
		}
	}
}

// The check the readers and the data lint share.
TEST(DefinitionRanges, TextIsWithinItsRangeOnlyWhenEachOfItsNumbersIs) {
	// Both ends belong to the range, so "-1" and "10" pass while "-2" and "10.5" do not.
	const definitionRange_s range = {"key", -1.0, 10.0};
	// A text with no number in it is refused, be it empty or a word. In a list one bad number is
	// enough: "1 2 11" fails for the 11 alone.
	const struct {
		const char* text;
		bool within;
	} cases[] = {
		{"0", true}, {"10", true}, {"-1", true}, {"2.5", true}, {"1 2 3", true},
		{"10.5", false}, {"-2", false}, {"nan", false}, {"-nan", false}, {"inf", false}, {"1e30", false},
		{"-2147483648", false}, {"", false}, {"abc", false}, {"1 nan 3", false}, {"1 2 11", false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxDefinitions::IsWithin(range, c.text), c.within) << c.text;
	}
	ASSERT_NE(zoxDefinitions::FindRange("defs/primaryWeaponInfo.txt", "damage_level3"), nullptr);
	// Numbered keys share one entry whose key ends in a star, so any number finds the same range.
	EXPECT_STREQ(zoxDefinitions::FindRange("defs/firePos.txt", "pos_12")->key, "pos_*");
	// A key that holds a name has no numeric range, so the lookup gives null although the key
	// itself belongs to the file.
	EXPECT_EQ(zoxDefinitions::FindRange("defs/enemyGuns.txt", "primaryWeaponDef"), nullptr) << "a name";
	EXPECT_EQ(zoxDefinitions::FindRange("defs/nowhere.txt", "range"), nullptr);
}

}
