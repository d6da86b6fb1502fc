// Bike handling factors, skins with their stories and first-lookup handling,
// announcer voices by name and prefix, and animation-sequence times.
#include "game/framework/zoxBikeDefinitions.h"

#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture for the definition tables, which are globals and keep their rows until cleared. Each
// test writes its definition texts into the in-memory files, lets the tables read them through
// OnGameStart, and then asks zoxMorvaneGame for the rows. Clearing before and after each test
// keeps rows of one test from being found by another.
class BikeTest : public ::testing::Test {
protected:
	void SetUp() override { ClearAll(); }
	void TearDown() override { ClearAll(); }
	static void ClearAll() {
		g_cBikeMods.Clear();
		g_cSkins.Clear();
		g_cBikeCompDefs.Clear();
		g_cAnimSeqs.Clear();
	}

	ScopedFakePlatformApp app;
	MemoryPakFiles files;
};

TEST_F(BikeTest, HandlingFactorsScaleTheFileValues) {
	files.Set("defs/bikeMods.txt", "stock { }\nheavy { maxSpeed.move 0.5 startShield 2 autoLevel 0.25 maxSpeed.turn 2 }\n");
	g_cBikeMods.OnGameStart();
	const bikeMod_t* stock = zoxMorvaneGame::GetBikeMod("stock");
	ASSERT_NE(stock, nullptr);
	EXPECT_STREQ(stock->name.c_str(), "stock");
	// The stock block is empty, and a key that is not written counts as a factor of 1, so each
	// value equals its scale.
	for (int32_t i = 0; i < bikeMod_t::FACTORS; ++i) {
		EXPECT_EQ(stock->value[i], bikeMod_t::factors[i].scale) << bikeMod_t::factors[i].key;
	}
	// EXPECT_EQ compares floats exactly, so rounding the scale to 13.3125 would fail here.
	EXPECT_EQ(stock->MaxSpeedMove(), 13.312499f);
	EXPECT_LT(stock->MaxSpeedMove(), 13.3125f) << "one unit in the last place below the round figure";
	EXPECT_EQ(stock->StartShield(), 128.0f);
	EXPECT_EQ(stock->StartHull(), 128.0f);
	EXPECT_EQ(stock->AutoLevel(), 1.0f);

	const bikeMod_t* heavy = zoxMorvaneGame::GetBikeMod("heavy");
	ASSERT_NE(heavy, nullptr);
	EXPECT_EQ(heavy->MaxSpeedMove(), 0.5f * 13.312499f);
	// Index 6 holds maxSpeed.turn, written as 2 in the file, so this also pins that key's place in
	// the factor table.
	EXPECT_EQ(heavy->value[6], 2.0f * 3.1062498f);
	EXPECT_EQ(heavy->StartShield(), 256.0f);
	EXPECT_EQ(heavy->AutoLevel(), 0.25f) << "auto-level is kept as written";
	// Names are matched with their case: "heavy" exists, "Heavy" does not.
	EXPECT_EQ(zoxMorvaneGame::GetBikeMod("Heavy"), nullptr);
}

struct storyCase_s {
	const char* written;
	const char* shown;
};

TEST(BikeSkinStory, BackslashNPairsBecomeLineBreaksUpToAnotherEscape) {
	// In these literals \\n stands for two characters, a backslash and an n. Rewriting goes from
	// left to right and ends at the first backslash followed by something else: in the fourth row
	// the first pair becomes a line break, \\t ends the work, and the later pair stays as written.
	// In the third row \\t comes first, so nothing changes.
	const storyCase_s cases[] = {
		{"First line.\\nSecond line.", "First line.\nSecond line."},
		{"a\\nb\\nc", "a\nb\nc"},
		{"C:\\temp then\\nnot broken", "C:\\temp then\\nnot broken"},
		{"broken\\nthen \\t stops\\nhere", "broken\nthen \\t stops\\nhere"},
		{"ends with \\", "ends with \\"},
		{"no escapes", "no escapes"},
		{"", ""},
	};
	for (const storyCase_s& c : cases) {
		zoxStr story(c.written);
		// The text is rewritten in place, hence a new string for each case.
		zoxMorvanePlayerSkinDefinition::RewriteStory(story);
		EXPECT_STREQ(story.c_str(), c.shown) << c.written;
	}
}

TEST_F(BikeTest, SkinsFindTheirHandlingOnTheirFirstLookup) {
	files.Set("defs/bikeMods.txt", "heavy { }\nheavyWater { maxSpeed.move 0.5 }\n");
	files.Set("defs/playerSkins.txt",
		"brann { bikeMod heavy bikeModInWater heavyWater model \"m/brann.mx\" altModel \"m/brann_alt.mx\" voicePrefix brann "
		"deathExplosionParticle \"p/boom\" prettyName \"$skin_brann\" story \"Hauler.\\nArmoured.\" picture \"gfx/brann.png\" "
		"statID 2 }\n"
		"ghost { bikeMod nothing }\n");
	g_cBikeMods.OnGameStart();
	g_cSkins.OnGameStart();
	// Read straight from the table, because GetPlayerSkin would already resolve the row and hide
	// its state before the first lookup.
	playerSkinInfo_s* raw = g_cSkins.m_skins.Find("brann");
	ASSERT_NE(raw, nullptr);
	EXPECT_FALSE(raw->bResolved);
	EXPECT_EQ(raw->bikeModPtr, nullptr);
	playerSkinInfo_s* brann = zoxMorvaneGame::GetPlayerSkin("brann");
	// The lookup fills in the table's own row and returns it instead of a copy, so raw sees the
	// same changes.
	ASSERT_EQ(brann, raw);
	EXPECT_TRUE(brann->bResolved);
	// The skin points at rows of g_cBikeMods, so that table has to stay loaded while the skins are
	// in use.
	EXPECT_EQ(brann->bikeModPtr, zoxMorvaneGame::GetBikeMod("heavy"));
	EXPECT_EQ(brann->bikeModInWaterPtr, zoxMorvaneGame::GetBikeMod("heavyWater"));
	EXPECT_STREQ(brann->story.c_str(), "Hauler.\nArmoured.");
	EXPECT_STREQ(brann->model.c_str(), "m/brann.mx");
	EXPECT_STREQ(brann->altModel.c_str(), "m/brann_alt.mx");
	EXPECT_STREQ(brann->voicePrefix.c_str(), "brann");
	EXPECT_STREQ(brann->deathExplosionParticle.c_str(), "p/boom");
	EXPECT_STREQ(brann->prettyName.c_str(), "$skin_brann");
	EXPECT_STREQ(brann->picture.c_str(), "gfx/brann.png");
	EXPECT_EQ(brann->statID, 2);

	playerSkinInfo_s* ghost = zoxMorvaneGame::GetPlayerSkin("ghost");
	ASSERT_NE(ghost, nullptr);
	// bResolved says that the search was made, not that it found anything; users of a skin still
	// have to check bikeModPtr for null.
	EXPECT_TRUE(ghost->bResolved);
	EXPECT_EQ(ghost->bikeModPtr, nullptr) << "a handling model that does not exist";
	// A skin without a statID gets -1, which keeps it apart from a written 0.
	EXPECT_EQ(ghost->statID, -1);
	zoxArray<zoxStr> skins;
	zoxMorvaneGame::GetPlayerSkinList(skins);
	EXPECT_EQ(skins.Length(), 2u);
}

TEST_F(BikeTest, VoicesAreFoundByNameAndByTheirPrefix) {
	// Two voices share the prefix vet on purpose, and bGerman is written as a word where the other
	// flags are numbers.
	files.Set("defs/bikeComputerVoices.txt",
		"standard { prefix comp display \"$voice_standard\" bEnglish 1 bFrench 1 bGerman true previewEn comp_hi "
		"previewFr comp_salut previewDe comp_hallo }\n"
		"veteran { prefix vet }\n"
		"newcomer { prefix vet }\n");
	g_cBikeCompDefs.OnGameStart();
	const bikeCompInfo_s* standard = zoxMorvaneGame::GetBikeComputerInfo("standard");
	ASSERT_NE(standard, nullptr);
	EXPECT_STREQ(standard->name.c_str(), "standard");
	EXPECT_STREQ(standard->display.c_str(), "$voice_standard");
	EXPECT_TRUE(standard->bEnglish && standard->bFrench);
	EXPECT_FALSE(standard->bGerman) << "\"true\" reads as false";
	EXPECT_STREQ(standard->previewDe.c_str(), "comp_hallo");
	// Both ways of looking lead to the same row, not to two copies of it.
	EXPECT_EQ(zoxMorvaneGame::GetBikeComputerInfoForPrefix("comp"), standard);
	EXPECT_EQ(zoxMorvaneGame::GetBikeComputerInfoForPrefix("vet"), zoxMorvaneGame::GetBikeComputerInfo("newcomer"))
		<< "the voice read last wins a shared prefix";
	EXPECT_EQ(zoxMorvaneGame::GetBikeComputerInfoForPrefix("none"), nullptr);
	EXPECT_EQ(zoxMorvaneGame::GetBikeComputerDefs(), &g_cBikeCompDefs);
}

TEST_F(BikeTest, AnimationTimesAreKeptInGameTimeUnits) {
	// Times are paired by their number. The wasp has three starts but two ends, so its third start
	// is dropped.
	files.Set("defs/animSeq.txt",
		"wasp { startTime_1 1 endTime_1 2 startTime_2 2 endTime_2 3.5 startTime_3 4 }\n"
		"gap { startTime_1 0 endTime_1 1 startTime_3 5 endTime_3 6 }\n");
	g_cAnimSeqs.OnGameStart();
	const animSeqSet_t* wasp = zoxMorvaneGame::GetAnimSeqs("wasp");
	ASSERT_NE(wasp, nullptr);
	ASSERT_EQ(wasp->Length(), 2u) << "as many as the shorter list";
	EXPECT_EQ((*wasp)[0].startTime, 50.704227f);
	EXPECT_EQ((*wasp)[0].endTime, 2.0f * 50.704227f);
	EXPECT_NEAR((*wasp)[0].endTime, 101.40845f, 0.0001f);
	// Written as 3.5 and kept as about 177.46, the product with the same factor as the start
	// times.
	EXPECT_EQ((*wasp)[1].endTime, 3.5f * 50.704227f);
	// Number 2 is missing here, so reading ends after the first pair and the complete pair number
	// 3 is not reached.
	EXPECT_EQ(zoxMorvaneGame::GetAnimSeqs("gap")->Length(), 1u);
	EXPECT_EQ(zoxMorvaneGame::GetAnimSeqs("none"), nullptr);
}

}
