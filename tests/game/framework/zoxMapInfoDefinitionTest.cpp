// Level lists: numbering of both lists, the fields of each kind of block,
// name lookups that ignore case over the raw blocks, and levels that share a
// number.
#include "game/framework/zoxMapInfoDefinition.h"

#include "framework/zoxArray.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Tests the level table by loading definition texts held in memory and asking for the resulting
// levels through the game's own lookups. Each test puts its files in place first and then runs
// OnGameStart, because the lists and the mission texts are built during that call. The level table
// and the mission text cache are globals of the whole program, so the fixture empties both before
// and after each test; otherwise levels of one test would turn up in the next.
class MapInfoTest : public ::testing::Test {
protected:
	void SetUp() override {
		g_cMapInfo.Clear();
		zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty();
	}
	void TearDown() override {
		g_cMapInfo.Clear();
		zoxMorvaneMissionTextMgr::cMgr.m_texts.Empty();
	}

	// Copies the file names into plain strings, so a whole list is compared by value and in order
	// with one expectation.
	static std::vector<std::string> Names(const zoxArray<mapInfo_t*>& levels) {
		std::vector<std::string> names;
		for (const mapInfo_t* level : levels) {
			names.emplace_back(level->filename.c_str());
		}
		return names;
	}

	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

TEST_F(MapInfoTest, ListsCountUpToTheFirstMissingNumber) {
	// Number 3 is left out on purpose: the single-player list stops after 2, and the block
	// numbered 4 never shows up in it. The multiplayer list starts at 200 and ends at 201 in the
	// same way.
	files.Set("defs/sp.txt",
		"SP_Level 0 { filename deepshaft musictrack 2 bUnlocked 1 }\n"
		"SP_Level 1 { filename ironworks requiredMapCompletion 0 }\n"
		"SP_Level 2 { filename floodgate minCrystals 30 endSplashDemo outro }\n"
		"SP_Level 4 { filename unreachable }\n");
	files.Set("defs/mp.txt",
		"MP_Level 200 { filename alpha musictrack 10 bUnlocked 1 minCrystals 5 }\n"
		"MP_Level 201 { filename crossfire }\n"
		"MP_Level 1 { filename stray }\n");
	g_cMapInfo.OnGameStart();
	zoxArray<mapInfo_t*> single;
	zoxMorvaneGame::GetSinglePlayerLevelList(single);
	EXPECT_EQ(Names(single), (std::vector<std::string>{"deepshaft", "stray", "floodgate"}))
		<< "a multiplayer block on number 1 writes into the same record";
	zoxArray<mapInfo_t*> multi;
	zoxMorvaneGame::GetMultiPlayerLevelList(multi);
	EXPECT_EQ(Names(multi), (std::vector<std::string>{"alpha", "crossfire"}));

	const mapInfo_t* first = zoxMorvaneGame::GetSinglePlayerLevelInfo(0);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(first->number, 0);
	EXPECT_EQ(first->musictrack, 2u);
	EXPECT_TRUE(first->bUnlocked);
	// A single-player block that names neither condition leaves both at -1, which keeps "none
	// given" apart from a real 0 such as the one ironworks sets.
	EXPECT_EQ(first->requiredMapCompletion, -1);
	EXPECT_EQ(first->minCrystals, -1);
	const mapInfo_t* third = zoxMorvaneGame::GetSinglePlayerLevelInfo(2);
	EXPECT_EQ(third->minCrystals, 30);
	EXPECT_EQ(third->requiredMapCompletion, -1) << "a level naming crystals only";
	EXPECT_STREQ(third->endSplashDemo.c_str(), "outro");
	// The stray multiplayer block replaced only the file name of record 1; the 0 from the
	// ironworks block is still there.
	EXPECT_EQ(zoxMorvaneGame::GetSinglePlayerLevelInfo(1)->requiredMapCompletion, 0);

	const mapInfo_t* alpha = zoxMorvaneGame::GetMultiPlayerLevelInfo(200);
	ASSERT_NE(alpha, nullptr);
	EXPECT_EQ(alpha->musictrack, 10u);
	EXPECT_FALSE(alpha->bUnlocked) << "multiplayer blocks give only the file and the track";
	// The block's minCrystals 5 is ignored, and the field stays 0 rather than the -1 a
	// single-player block would leave.
	EXPECT_EQ(alpha->minCrystals, 0);
	EXPECT_EQ(zoxMorvaneGame::GetSinglePlayerLevelInfo(3), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetSPMapDefs(), &g_cMapInfo);
	EXPECT_EQ(zoxMorvaneGame::GetMPMapDefs(), &g_cMapInfo.m_multiPlayer);
}

TEST_F(MapInfoTest, NamesAreFoundIgnoringCaseInTheRawBlocks) {
	// Number 1 is defined again in the second file, so its record ends up as ironworks while both
	// raw blocks stay searchable.
	files.Set("defs/a.txt", "SP_Level 0 { filename deepshaft }\nSP_Level 1 { filename oldname }\n");
	files.Set("defs/b.txt", "SP_Level 1 { filename ironworks }\nMP_Level 200 { filename alpha }\n");
	g_cMapInfo.OnGameStart();
	const mapInfo_t* second = zoxMorvaneGame::GetSinglePlayerLevelInfo(1);
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(second->filename.c_str(), "ironworks");
	EXPECT_EQ(zoxMorvaneGame::GetSinglePlayerLevelInfo("IronWorks"), second);
	// The name matches the raw block in a.txt, and that block's number, 1, leads to the shared
	// record, which by now carries the name ironworks.
	EXPECT_EQ(zoxMorvaneGame::GetSinglePlayerLevelInfo("oldname"), second) << "an earlier block's name still finds it";
	EXPECT_EQ(zoxMorvaneGame::GetSinglePlayerLevelInfo("alpha"), nullptr) << "not a single-player block";
	EXPECT_EQ(zoxMorvaneGame::GetMultiPlayerLevelInfo("ALPHA"), zoxMorvaneGame::GetMultiPlayerLevelInfo(200));
	EXPECT_EQ(zoxMorvaneGame::GetLevelInfo("alpha"), zoxMorvaneGame::GetMultiPlayerLevelInfo(200));
	EXPECT_EQ(zoxMorvaneGame::GetLevelInfo("DEEPSHAFT"), zoxMorvaneGame::GetSinglePlayerLevelInfo(0));
	EXPECT_EQ(zoxMorvaneGame::GetLevelInfo("nowhere"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetLevelInfo(nullptr), nullptr);
}

TEST_F(MapInfoTest, EveryListedLevelsMissionTextIsCachedWhenTheListsLoad) {
	files.Set("defs/levels.txt", "SP_Level 0 { filename present }\nSP_Level 1 { filename absent }\n");
	// The first line becomes the name, without its carriage return, and the rest the description.
	files.Set("levels/present/present.mis", "Present Day\r\nIts description");
	g_cMapInfo.OnGameStart();
	ASSERT_EQ(zoxMorvaneMissionTextMgr::cMgr.m_texts.Count(), 2u) << "both were cached when the lists loaded";
	// Changing the file after the start tells a cached text from one read again: a second read
	// would give "Changed since" as the name.
	files.Set("levels/present/present.mis", "Changed since");
	const zoxMorvaneMissionText* present =
		zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxMorvaneGame::GetSinglePlayerLevelInfo(0));
	const zoxMorvaneMissionText* absent =
		zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxMorvaneGame::GetSinglePlayerLevelInfo(1));
	ASSERT_NE(present, nullptr);
	ASSERT_NE(absent, nullptr);
	EXPECT_STREQ(present->name.c_str(), "Present Day") << "the text read at start, not the file as it is now";
	// A level without a mission file still gets a cache entry, with its file name as the name and
	// a text key as the description.
	EXPECT_STREQ(absent->name.c_str(), "absent");
	EXPECT_STREQ(absent->description.c_str(), "$no_desc_available");
	EXPECT_EQ(zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(static_cast<const mapInfo_t*>(nullptr)), nullptr);
}

}
