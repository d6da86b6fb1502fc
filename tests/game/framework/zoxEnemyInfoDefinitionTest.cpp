// Enemy definitions: every field read back with its conversion and default,
// blocks of one number merged across files, and the files found the way the
// game finds them in its archives (the archive mounted last wins).
#include "game/framework/zoxEnemyInfoDefinition.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxIndexedDefManager.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/TestFiles.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The enemy table is a global, so it is emptied before and after each test. Load does not empty
// it: a test that loads twice without Clear sees the second load on top of the first.
class EnemyInfoTest : public ::testing::Test {
protected:
	void SetUp() override { g_cEnemyInfos.Clear(); }
	void TearDown() override { g_cEnemyInfos.Clear(); }

	// Loads the "Enemy" blocks of the files, as the game's start does.
	void Load() { g_cEnemyInfos.OnGameStart(); }

	// Holds the definition files in memory; setting a name again replaces its text, which the row
	// loops below rely on.
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

// One block with values picked to show conversions: shield gets a fraction although it is an
// integer, bVictoryVoice gets a word instead of a number, and times are multiples or halves of 71,
// which comes to 60 ticks. Keys ending in _1 and _2 fill lists.
const char* const everyField = R"(
Enemy 7
{
	model "models/enemies/test.cob"
	bStealth 1
	bComponentCollision 1
	brainClass zoxMorvaneAIBrainFly
	initialMode MODE_Scan
	animSeqDefinition testSeq
	gun_1 gunA
	gun_2 gunB
	gunPositionDef_1 posA
	firePositionDef fire
	altFirePositionDefLeft left
	altFirePositionDefRight right
	deathExplosionParticle "particles/boom"
	gunAimPositions_1 "1 2 3"
	gunAimPositions_2 "-4 5.5 6"
	maxSpeed.move 20
	acceleration.move 2
	deacceleration.move 3
	maxSpeed.turn 4
	acceleration.turn 5
	deacceleration.turn 6
	viewCone 75
	minRange 10
	maxRange 500
	shield 2.5
	moveRestrictClearTime 1.5
	radius 8
	primaryFireRate 71
	secondaryFireRate 142
	powerLevel 2
	turretBaseComponent_1 4
	turretGunComponent_1 5
	turretGunComponent_2 6
	primaryWeaponDef prim
	secondaryWeaponDef sec
	altSecondaryWeaponDef alt
	voicePrefix boss
	bVictoryVoice true
	statID 12
	galleryID 13
	galleryScale 0.25
	displayName "$enemy_test"
	bNoFreeze 1
	ai.bAttackOnSite 1
	ai.bLeaveNetwork 1
	ai.bCrawlFollowTarget 1
	ai.bCloak 0
	ai.anticipateMove 0.5
	ai.networkRange 100
	ai.avoidPrimary 0.1
	ai.avoidSecondary 0.2
	ai.avoidMines 0.3
	ai.idleTime 71
	ai.scanTime 142
	ai.thinkTime 35.5
	ai.thinkRange 900
	ai.hearRange 450
	ai.blindSearchTime 213
	ai.retreatTime 284
}
)";

// One row per numeric field. The reader returns double so that flags, integers and floats share a
// table, and the key serves only as the failure message.
struct fieldCase_s {
	const char* key;
	std::function<double(const enemyInfo_s&)> read;
	double expected;
};

// Strings, numbers and lists are checked in three groups, since each needs its own comparison. The
// expected values mirror the text in everyField, so the two have to be changed together.
TEST_F(EnemyInfoTest, EveryFieldReadsBackWithItsConversion) {
	files.Set("defs/enemies.txt", everyField);
	Load();
	const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(7);
	// Stops the test here, because everything below reads through this pointer.
	ASSERT_NE(info, nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfoDefs(), &g_cEnemyInfos);

	// Pairs each expected text with the address of its field, so that a field in the wrong place
	// is reported with both strings.
	const std::pair<const char*, const zoxStr*> strings[] = {
		{"models/enemies/test.cob", &info->model}, {"zoxMorvaneAIBrainFly", &info->brainClass},
		{"MODE_Scan", &info->initialMode}, {"testSeq", &info->animSeqDefinition}, {"fire", &info->firePositionDef},
		{"left", &info->altFirePositionDefLeft}, {"right", &info->altFirePositionDefRight},
		{"particles/boom", &info->deathExplosionParticle}, {"prim", &info->primaryWeaponDef},
		{"sec", &info->secondaryWeaponDef}, {"alt", &info->altSecondaryWeaponDef}, {"boss", &info->voicePrefix},
		{"$enemy_test", &info->displayName},
	};
	for (const auto& [expected, field] : strings) {
		EXPECT_STREQ(field->c_str(), expected);
	}

	const float divisor = zoxDefinitions::TIME_DIVISOR;
	// The surprising rows are the conversions: shield 2.5 is cut to 2, and the word "true" reads
	// as 0 because the flag is parsed as a number. Time keys are expected as the file's value
	// divided by the divisor.
	const fieldCase_s numbers[] = {
		{"bStealth", [](const enemyInfo_s& e) { return e.bStealth; }, 1},
		{"bComponentCollision", [](const enemyInfo_s& e) { return e.bComponentCollision; }, 1},
		{"bVictoryVoice \"true\" reads as false", [](const enemyInfo_s& e) { return e.bVictoryVoice; }, 0},
		{"bNoFreeze", [](const enemyInfo_s& e) { return e.bNoFreeze; }, 1},
		{"maxSpeed.move", [](const enemyInfo_s& e) { return e.maxSpeedMove; }, 20},
		{"acceleration.move", [](const enemyInfo_s& e) { return e.accelerationMove; }, 2},
		{"deacceleration.move", [](const enemyInfo_s& e) { return e.deaccelerationMove; }, 3},
		{"maxSpeed.turn", [](const enemyInfo_s& e) { return e.maxSpeedTurn; }, 4},
		{"acceleration.turn", [](const enemyInfo_s& e) { return e.accelerationTurn; }, 5},
		{"deacceleration.turn", [](const enemyInfo_s& e) { return e.deaccelerationTurn; }, 6},
		{"viewCone", [](const enemyInfo_s& e) { return e.viewCone; }, 75},
		{"minRange", [](const enemyInfo_s& e) { return e.minRange; }, 10},
		{"maxRange", [](const enemyInfo_s& e) { return e.maxRange; }, 500},
		{"shield 2.5 is an integer key", [](const enemyInfo_s& e) { return e.shield; }, 2},
		{"moveRestrictClearTime", [](const enemyInfo_s& e) { return e.moveRestrictClearTime; }, 1.5},
		{"radius", [](const enemyInfo_s& e) { return e.radius; }, 8},
		{"primaryFireRate 71", [](const enemyInfo_s& e) { return e.primaryFireRate; }, 71.0f / divisor},
		{"secondaryFireRate", [](const enemyInfo_s& e) { return e.secondaryFireRate; }, 142.0f / divisor},
		{"powerLevel", [](const enemyInfo_s& e) { return e.powerLevel; }, 2},
		{"statID", [](const enemyInfo_s& e) { return e.statID; }, 12},
		{"galleryID", [](const enemyInfo_s& e) { return e.galleryID; }, 13},
		{"galleryScale", [](const enemyInfo_s& e) { return e.galleryScale; }, 0.25},
		{"ai.anticipateMove", [](const enemyInfo_s& e) { return e.aiAnticipateMove; }, 0.5f},
		{"ai.networkRange", [](const enemyInfo_s& e) { return e.aiNetworkRange; }, 100},
		{"ai.avoidPrimary", [](const enemyInfo_s& e) { return e.aiAvoidPrimary; }, 0.1f},
		{"ai.avoidSecondary", [](const enemyInfo_s& e) { return e.aiAvoidSecondary; }, 0.2f},
		{"ai.avoidMines", [](const enemyInfo_s& e) { return e.aiAvoidMines; }, 0.3f},
		{"ai.idleTime", [](const enemyInfo_s& e) { return e.aiIdleTime; }, 71.0f / divisor},
		{"ai.scanTime", [](const enemyInfo_s& e) { return e.aiScanTime; }, 142.0f / divisor},
		{"ai.thinkTime", [](const enemyInfo_s& e) { return e.aiThinkTime; }, 35.5f / divisor},
		{"ai.thinkRange", [](const enemyInfo_s& e) { return e.aiThinkRange; }, 900},
		{"ai.hearRange", [](const enemyInfo_s& e) { return e.aiHearRange; }, 450},
		{"ai.blindSearchTime", [](const enemyInfo_s& e) { return e.aiBlindSearchTime; }, 213.0f / divisor},
		{"ai.retreatTime", [](const enemyInfo_s& e) { return e.aiRetreatTime; }, 284.0f / divisor},
		{"AI flags: bits 6, 0 and 28", [](const enemyInfo_s& e) { return e.aiFlags; }, (1u << 6) | 1u | (1u << 28)},
	};
	for (const fieldCase_s& c : numbers) {
		// Both sides are narrowed to float first, so 0.1 in the file is compared with 0.1f and not
		// with the closer double.
		EXPECT_FLOAT_EQ(static_cast<float>(c.read(*info)), static_cast<float>(c.expected)) << c.key;
	}
	// The rows above use the same constant as the code they test, so a changed divisor would go
	// unnoticed there. This line pins it: 71 must give 60, which makes the divisor about 1.1833.
	EXPECT_NEAR(info->primaryFireRate, 60.0f, 0.001f) << "71 in the file is 60 ticks";

	// List keys count from 1 and the lists from 0, so gun_2 is found at index 1. The length is
	// asserted first because the next line indexes the list.
	ASSERT_EQ(info->gun.Length(), 2u);
	EXPECT_STREQ(info->gun[1].c_str(), "gunB");
	ASSERT_EQ(info->gunPositionDef.Length(), 1u);
	ASSERT_EQ(info->gunAimPositions.Length(), 2u);
	EXPECT_FLOAT_EQ(info->gunAimPositions[1].x, -4.0f);
	EXPECT_FLOAT_EQ(info->gunAimPositions[1].y, 5.5f);
	EXPECT_EQ(info->turretBaseComponent.Length(), 1u);
	// Base and gun components are separate lists: one entry, 4, in the first, and two, 5 and 6, in
	// the second.
	ASSERT_EQ(info->turretGunComponent.Length(), 2u);
	EXPECT_EQ(info->turretGunComponent[1], 6);
}

// An empty block still makes a record, unlike a number that no file mentions, for which the lookup
// gives null.
TEST_F(EnemyInfoTest, AnEmptyBlockTakesTheDefaults) {
	files.Set("defs/enemies.txt", "Enemy 1 { }\n");
	Load();
	const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(1);
	ASSERT_NE(info, nullptr);
	// The two identifiers default to -1, as 0 is itself a number a file could give.
	EXPECT_EQ(info->statID, -1);
	EXPECT_EQ(info->galleryID, -1);
	EXPECT_FLOAT_EQ(info->galleryScale, 1.0f);
	// All six speed and acceleration fields default to 1, not 0.
	for (float speed : {info->maxSpeedMove, info->accelerationMove, info->deaccelerationMove, info->maxSpeedTurn,
			 info->accelerationTurn, info->deaccelerationTurn}) {
		EXPECT_FLOAT_EQ(speed, 1.0f);
	}
	EXPECT_EQ(info->aiFlags, 0u);
	EXPECT_TRUE(info->gun.IsEmpty()) << "an enemy without guns";
	EXPECT_TRUE(info->model.Length() == 0);
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfo(2), nullptr) << "an unknown number";
}

TEST_F(EnemyInfoTest, AValueNoEnemyCanRunWithIsRefusedAndTheDefaultKept) {
	struct case_s {
		const char* line;
		// A pointer to a float member lets one loop check many fields. The integer shield cannot
		// be named this way and is checked after the loop.
		float enemyInfo_s::*field;
		float kept;
		const char* warning;
	};
	// The refused number is printed back from its parsed value, so a file's 1e30 appears as 1e+30
	// in the warning. The last two rows are accepted: viewCone 360 shows that the upper limit
	// belongs to the range.
	const case_s cases[] = {
		{"maxSpeed.move nan", &enemyInfo_s::maxSpeedMove, 1.0f,
			"defs/enemies.txt: Enemy 5: maxSpeed.move nan is not within 0 to 100000; the default 1 is used\n"},
		{"maxSpeed.move -20", &enemyInfo_s::maxSpeedMove, 1.0f, "maxSpeed.move -20 is not within 0 to 100000"},
		{"maxSpeed.turn \"1e30\"", &enemyInfo_s::maxSpeedTurn, 1.0f, "maxSpeed.turn 1e+30 is not within"},
		{"acceleration.turn -1", &enemyInfo_s::accelerationTurn, 1.0f, "acceleration.turn -1 is not within"},
		{"deacceleration.move inf", &enemyInfo_s::deaccelerationMove, 1.0f, "deacceleration.move inf is not within"},
		{"viewCone 400", &enemyInfo_s::viewCone, 0.0f, "viewCone 400 is not within 0 to 360"},
		{"viewCone -5", &enemyInfo_s::viewCone, 0.0f, "viewCone -5 is not within 0 to 360"},
		{"maxRange \"1e30\"", &enemyInfo_s::maxRange, 0.0f, "maxRange 1e+30 is not within 0 to 200000"},
		{"minRange nan", &enemyInfo_s::minRange, 0.0f, "minRange nan is not within"},
		{"ai.thinkRange -100", &enemyInfo_s::aiThinkRange, 0.0f, "ai.thinkRange -100 is not within"},
		{"radius \"1e30\"", &enemyInfo_s::radius, 0.0f, "radius 1e+30 is not within"},
		{"maxSpeed.move 20", &enemyInfo_s::maxSpeedMove, 20.0f, ""},
		{"viewCone 360", &enemyInfo_s::viewCone, 360.0f, ""},
	};
	for (const case_s& c : cases) {
		// Every row defines Enemy 5, so without this the block would merge into the record the
		// previous row left.
		g_cEnemyInfos.Clear();
		files.Set("defs/enemies.txt", std::string("Enemy 5 { ") + c.line + " }\n");
		app.app.printed.clear();
		Load();
		const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(5);
		// Refusing a value drops only that value; the enemy itself must still be defined.
		ASSERT_NE(info, nullptr) << c.line << ": the enemy stays";
		// Exact comparison is fine here, since a kept value is either a whole-number default or a
		// whole number from the file.
		EXPECT_EQ((*info).*c.field, c.kept) << c.line;
		if (*c.warning) {
			EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.line << ": " << app.app.printed;
		} else {
			EXPECT_EQ(app.app.printed.find("is not within"), std::string::npos) << c.line << ": " << app.app.printed;
		}
	}
	g_cEnemyInfos.Clear();
	// A negative shield has its own message, without a range, and falls back to 0.
	files.Set("defs/enemies.txt", "Enemy 5 { shield -50 }\n");
	app.app.printed.clear();
	Load();
	ASSERT_NE(zoxMorvaneGame::GetEnemyInfo(5), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfo(5)->shield, 0);
	EXPECT_NE(app.app.printed.find("defs/enemies.txt: Enemy 5: shield -50 is negative"), std::string::npos)
		<< app.app.printed;
}

// Blocks with one number build a single record, but fields merge in three ways. Strings stay
// unless the later block gives them, lists grow, and numbers and flags are set anew by each block,
// falling back to their default when the key is absent.
TEST_F(EnemyInfoTest, BlocksOfOneNumberMergeAcrossFiles) {
	// The list reader stops at the first missing number, so gun_3 is lost without a gun_2. The
	// Bike block shares a key with enemies but must add nothing to one.
	files.Set("defs/a.txt",
		"Enemy 3 { model first.mx displayName \"$first\" shield 50 primaryFireRate 71 gun_1 g1 gun_3 g3 "
		"turretBaseComponent_1 1 ai.bCloak 1 ai.bRetreat 1 statID 4 }\n"
		"Bike { gun_1 notAnEnemy }\n");
	// Read after a.txt. It gives gun_1 again, which adds g2 behind g1 instead of replacing it.
	files.Set("defs/b.txt", "Enemy 3 { model second.mx gun_1 g2 turretBaseComponent_1 2 ai.bNoBob 1 ai.bCloak 0 }\n");
	Load();
	const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(3);
	ASSERT_NE(info, nullptr);
	EXPECT_STREQ(info->model.c_str(), "second.mx") << "the later block's string replaces";
	EXPECT_STREQ(info->displayName.c_str(), "$first") << "a string the later block omits is kept";
	EXPECT_EQ(info->shield, 0) << "a key with a default falls back when the later block omits it";
	EXPECT_EQ(info->statID, -1);
	EXPECT_FLOAT_EQ(info->primaryFireRate, 0.0f) << "the later block reset it before the one division";
	ASSERT_EQ(info->gun.Length(), 2u) << "lists of both blocks; gun_3 after a gap is never read";
	EXPECT_STREQ(info->gun[0].c_str(), "g1");
	EXPECT_STREQ(info->gun[1].c_str(), "g2");
	EXPECT_EQ(info->turretBaseComponent.Length(), 2u);
	// The first block set two flags. The later one clears ai.bCloak openly and drops ai.bRetreat
	// just by leaving it out.
	EXPECT_EQ(info->aiFlags, static_cast<uint32_t>(ENEMY_AI_NO_BOB)) << "only the later block's flags remain";
}

// The division has to come once, after all blocks are merged. Dividing the same number a second
// time would turn 71 into 60 and then into about 50.7, outside the tolerance.
TEST_F(EnemyInfoTest, TimesAreDividedOncePerNumber) {
	files.Set("defs/a.txt", "Enemy 4 { primaryFireRate 71 ai.thinkTime 71 }\n");
	files.Set("defs/b.txt", "Enemy 4 { primaryFireRate 71 ai.thinkTime 71 }\n");
	Load();
	const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(4);
	ASSERT_NE(info, nullptr);
	EXPECT_NEAR(info->primaryFireRate, 60.0f, 0.001f);
	EXPECT_NEAR(info->aiThinkTime, 60.0f, 0.001f);
}

// A pointer from GetEnemyInfo must stay good while more enemies are added, so the table may not
// move its records when it grows.
TEST_F(EnemyInfoTest, RecordsKeepTheirAddressAsTheTableGrows) {
	files.Set("defs/one.txt", "Enemy 0 { radius 3 }\n");
	Load();
	const enemyInfo_s* first = zoxMorvaneGame::GetEnemyInfo(0);
	std::string many;
	// Adds enemies 1 to 299, each with its number as radius, so that the last record can be
	// checked by its value as well as by its presence.
	for (int32_t number = 1; number < 300; ++number) {
		many += "Enemy " + std::to_string(number) + " { radius " + std::to_string(number) + " }\n";
	}
	files.Set("defs/two.txt", many);
	// Loads on top of the first load, without Clear; clearing would remove the record whose
	// address is being compared.
	Load();
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfo(0), first);
	ASSERT_NE(zoxMorvaneGame::GetEnemyInfo(299), nullptr);
	EXPECT_FLOAT_EQ(zoxMorvaneGame::GetEnemyInfo(299)->radius, 299.0f);
}

// The real file system over two archives: the base pack and a mod mounted
// after it.
class EnemyInfoArchiveTest : public ::testing::Test {
protected:
	// Puts a real archive reader in place of the global one, with its base path pointing at a
	// fresh folder, so the files go through the same search as in the game.
	void SetUp() override {
		m_root = NewTestFolder("zoxEnemyInfoTest");
		m_base = m_root / "game";
		fs::create_directories(m_base / "mods");
		m_args = {"morvaneth", "-basepath", m_base.string()};
		// Runs after m_args is complete, because the pointers lead into its strings and would
		// dangle if the vector grew and moved them.
		for (const std::string& arg : m_args) {
			m_argv.push_back(arg.c_str());
		}
		app.app.m_iArgc = static_cast<int32_t>(m_argv.size());
		app.app.m_ppArgv = m_argv.data();
		developer.Force("0");
		// Kept so that TearDown can put the global pointer back; otherwise later tests would use a
		// reader that no longer exists.
		m_previous = zox::cPakFiles;
		zox::cPakFiles = &m_files;
		g_cEnemyInfos.Clear();
	}
	// The reader is shut down before its folder is removed, and the global pointer is restored
	// before the fixture and its reader are destroyed.
	void TearDown() override {
		g_cEnemyInfos.Clear();
		m_files.Shutdown();
		zox::cPakFiles = m_previous;
		RemoveTestFolder(m_root);
	}

	// Builds an archive under the base folder from pairs of entry name and content. The reader
	// does not know of it until the test loads it by name.
	void Write(const std::string& relative, const std::vector<std::pair<std::string, std::string>>& entries) {
		ZipBuilder zip;
		for (const auto& entry : entries) {
			zip.Add(entry.first, entry.second);
		}
		zip.WriteTo((m_base / relative).string());
	}

	// Declared before the reader, so the fake application is still there when the reader is
	// destroyed.
	ScopedFakePlatformApp app;
	zoxPakFileLocal m_files;

private:
	fs::path m_root;
	fs::path m_base;
	std::vector<std::string> m_args;
	// The application holds the address of this array and the array points into m_args, so neither
	// may change after SetUp.
	std::vector<const char*> m_argv;
	zoxPakFile* m_previous = nullptr;
};

TEST_F(EnemyInfoArchiveTest, TheArchiveMountedLastReplacesAFileOfTheSameName) {
	// Each entry has one purpose: enemies.txt is replaced by the mod, base_only.txt is not, and
	// notes.md has a name that the scan must pass over.
	Write("Morvaneth.zpf", {
		{"defs/enemies.txt", "Enemy 1 { displayName \"$base\" radius 1 }\nEnemy 2 { radius 2 }\n"},
		{"defs/base_only.txt", "Enemy 7 { radius 7 }\n"},
		{"defs/notes.md", "Enemy 9 { radius 9 }\n"},
	});
	Write("mod.zpf", {
		{"defs/enemies.txt", "Enemy 1 { displayName \"$mod\" }\n"},
		{"defs/more.txt.old", "Enemy 8 { radius 8 }\n"},
	});
	m_files.Init();
	// The order of these two calls decides the outcome: the archive loaded second wins for a name
	// that both hold.
	m_files.LoadZipFile("Morvaneth.zpf", true);
	m_files.LoadZipFile("mod.zpf", true);
	g_cEnemyInfos.OnGameStart();

	const enemyInfo_s* first = zoxMorvaneGame::GetEnemyInfo(1);
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first->displayName.c_str(), "$mod") << "the mod's copy of the file is the one read";
	// The base file gave radius 1. Reading 0 shows that the file was replaced as a whole; blocks
	// merge only between files of different names.
	EXPECT_FLOAT_EQ(first->radius, 0.0f);
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfo(2), nullptr) << "the base copy of a replaced file is never read";
	ASSERT_NE(zoxMorvaneGame::GetEnemyInfo(7), nullptr) << "files only the base pack holds still count";
	ASSERT_NE(zoxMorvaneGame::GetEnemyInfo(8), nullptr) << "\".txt\" anywhere in the name is scanned";
	EXPECT_EQ(zoxMorvaneGame::GetEnemyInfo(9), nullptr) << "other files are not";
}

// The callback runs once for every block in the file, in file order, yet a repeated name gets the
// content of its last block each time.
TEST(DefinitionTables, ANamedBlockDefinedTwiceIsReadFromItsLastBlockEachTime) {
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
	// Only the first Fast block has a colour, so its absence from the result shows that the last
	// block is used alone and not merged with the earlier one.
	files.Set("defs/bikes.txt", "Fast { speed 9 colour red } Slow { speed 1 } Fast { speed 7 }\n");
	std::vector<std::string> seen;
	zoxDefinitions::ReadNamedBlocks("defs/bikes.txt", [&](const zoxStr& name, const zoxDict& block) {
		int speed = 0;
		block.GetInt("speed", speed, 0);
		seen.push_back(std::string(name.c_str()) + "=" + std::to_string(speed) + (block.HasKey("colour") ? "+colour" : ""));
	});
	// Three calls for two names: Fast comes twice, with speed 7 both times and never the 9 of its
	// first block.
	EXPECT_EQ(seen, (std::vector<std::string>{"Fast=7", "Slow=1", "Fast=7"}));
	seen.clear();
	zoxDefinitions::ReadNamedBlocks("defs/missing.txt", [&](const zoxStr&, const zoxDict&) { seen.push_back("?"); });
	EXPECT_TRUE(seen.empty()) << "a missing file reads nothing";
}

}

namespace {

// A crawler damps its speeds by (1 - deacceleration) each tick after adding
// acceleration x maximum: the shipped crawlers must keep some of both.
TEST_F(EnemyInfoTest, TheShippedCrawlersGainAndKeepSpeed) {
	// Reads the definitions from the project's own folder on disk, not test text, so editing that
	// file can fail this test.
	std::ifstream in(std::string(ZOX_DEFS_DIR) + "/enemies.txt", std::ios::binary);
	ASSERT_TRUE(in.good());
	files.Set("defs/enemies.txt", std::string(std::istreambuf_iterator<char>(in), {}));
	Load();
	int crawlers = 0;
	// Numbers may have gaps, so the loop tries each one from 0 to 255 and skips those without a
	// record.
	for (int32_t type = 0; type < 256; ++type) {
		const enemyInfo_s* info = zoxMorvaneGame::GetEnemyInfo(type);
		if (!info || std::string(info->brainClass.c_str()) != "zoxMorvaneAIBrainCrawl") {
			continue;
		}
		SCOPED_TRACE(type);
		++crawlers;
		// Tests the product, since either factor being zero would leave the crawler with no gain
		// in speed.
		EXPECT_GT(info->accelerationMove * info->maxSpeedMove, 0.0f);
		EXPECT_GT(info->deaccelerationMove, 0.0f);
		// At 1 the damping factor is 0 and no speed survives a tick. With 0.25 and a gain of 10
		// per tick, the speed settles at 30, as (30 + 10) x 0.75 = 30.
		EXPECT_LT(info->deaccelerationMove, 1.0f);
		EXPECT_GT(info->accelerationTurn * info->maxSpeedTurn, 0.0f);
		EXPECT_GT(info->deaccelerationTurn, 0.0f);
		EXPECT_LT(info->deaccelerationTurn, 1.0f);
	}
	// Without a single crawler the loop would check nothing and still pass, for instance after the
	// brain class was renamed.
	EXPECT_GT(crawlers, 0);
}

} // namespace

// A gun or animation set no definition has is named with its file and
// enemy and emptied, as the enemy code would find nothing by it; names the
// tables hold stay.
TEST_F(EnemyInfoTest, AGunOrAnimationNoDefinitionHasIsNamedAndEmptied) {
	// Local tables with one name each are passed in, so the test needs no gun or animation files
	// and knows exactly which names exist.
	zoxTMap<enemyGunInfo_s, zoxStr, const char*> guns;
	guns.FindAdd("gunA");
	zoxTMap<animSeqSet_t, zoxStr, const char*> sequences;
	sequences.FindAdd("testSeq");
	struct case_s {
		const char* name;
		const char* block;
		// The number of names refused, which is also the return value of the call under test.
		uint32_t refused;
		// An emptied gun stays in the list as an empty string, so the guns after it keep their
		// index.
		std::vector<std::string> gunsKept;
		const char* animationKept;
		std::vector<const char*> warnings;
	};
	// A block that gives no names at all is not an error: nothing is refused and nothing printed.
	// When both kinds are unknown, each is counted and reported by itself.
	const case_s cases[] = {
		{"every name known", "gun_1 gunA animSeqDefinition testSeq", 0, {"gunA"}, "testSeq", {}},
		{"no names", "radius 10", 0, {}, "", {}},
		{"an unknown second gun", "gun_1 gunA gun_2 gunZ", 1, {"gunA", ""}, "",
			{"defs/enemies.txt: Enemy 5: gun_2 names 'gunZ', which no enemy gun has; the gun fires nothing\n"}},
		{"an unknown animation set", "animSeqDefinition nosuch", 1, {}, "",
			{"defs/enemies.txt: Enemy 5: animSeqDefinition names 'nosuch', which no animation set has; the enemy does "
			 "not animate\n"}},
		{"both unknown", "gun_1 gunQ animSeqDefinition nosuch", 2, {""}, "",
			{"gun_1 names 'gunQ'", "animSeqDefinition names 'nosuch'"}},
		// Names are matched as written.
		{"a gun in other case", "gun_1 GUNA", 1, {""}, "", {"gun_1 names 'GUNA'"}},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.name);
		g_cEnemyInfos.Clear();
		files.Set("defs/enemies.txt", std::string("Enemy 5 { ") + c.block + " }\n");
		Load();
		// Cleared after the load, so that only messages from the name check itself are compared
		// below.
		app.app.printed.clear();
		ASSERT_NE(g_cEnemyInfos.Find(5), nullptr);
		// Taken from the table itself, since the check empties names in place and needs a record
		// it can change.
		enemyInfo_s& info = *g_cEnemyInfos.m_enemies.Find(5);
		EXPECT_EQ(zoxEnemyInfoDefinition::RefuseUnknownNames(5, info, guns, sequences), c.refused);
		std::vector<std::string> kept;
		for (uint32_t i = 0; i < info.gun.Length(); ++i) {
			kept.push_back(info.gun[i].c_str());
		}
		EXPECT_EQ(kept, c.gunsKept);
		EXPECT_STREQ(info.animSeqDefinition.c_str(), c.animationKept);
		for (const char* warning : c.warnings) {
			EXPECT_NE(app.app.printed.find(warning), std::string::npos) << warning << "\nprinted:\n" << app.app.printed;
		}
		// Stricter than a search for one message: a block whose names are all known must print
		// nothing whatsoever.
		if (c.warnings.empty()) {
			EXPECT_EQ(app.app.printed, "");
		}
		// A second look finds nothing more to say.
		app.app.printed.clear();
		// The first call left empty names, which the check skips, so repeating it neither counts
		// nor reports them again.
		EXPECT_EQ(zoxEnemyInfoDefinition::RefuseUnknownNames(5, info, guns, sequences), 0u);
		EXPECT_EQ(app.app.printed, "");
	}
}
