// Achievements and statistics over the scripted online service, with
// "achievements.txt" from an in-memory pack: what reaches the service is
// read back from its call journal.
#include "social/zoxSocialAchievementsGalaxy.h"

#include "core/zoxDefManager.h"
#include "core/zoxPakFile.h"
#include "online/zoxOnlineScripted.h"
#include "social/zoxSocialManager.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace achievementsTest {

const char* const FILE_TEXT = "ACH_ORBITALS\n{\n\tgalaxyID \"orbitals_key\"\n}\n"
							  "ACH_SECRETS\n{\n\tgalaxyID \"secrets_key\"\n}\n";

// The journal's lines of the Stats interface.
std::vector<std::string> StatsCalls(const zoxOnlineScripted& api) {
	std::vector<std::string> calls;
	for (const std::string& line : api.Journal()) {
		if (line.rfind("Stats.", 0) == 0) {
			calls.push_back(line);
		}
	}
	return calls;
}

class Achievements : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousApi = zoxOnline::cApi;
		zoxOnline::cApi = &api;
		files.Set("achievements.txt", FILE_TEXT);
		achievements.Init();
		api.ClearJournal();
	}
	void TearDown() override {
		achievements.Reset();
		zoxSocial::cManager->SetAchievementsDisabled(false);
		zoxPakFile::m_bModded = false;
		zoxOnline::cApi = m_previousApi;
	}

	ScopedFakePlatformApp app;
	zoxOnlineScripted api;
	MemoryPakFiles files;
	zoxSocialAchievementsGalaxy achievements;

private:
	zoxOnline::IApi* m_previousApi = nullptr;
};

TEST_F(Achievements, AnUnlockIsSentOnlyWhenAllowedAndOnlyForAKnownName) {
	const std::vector<std::string> sent = {
		"Stats.GetAchievement orbitals_key", "Stats.SetAchievement orbitals_key", "Stats.Store"};
	struct {
		const char* name;
		const char* achievement;
		bool cheats;
		bool modded;
		bool unlockedBefore;
		bool answer;
		std::vector<std::string> calls;
	} const cases[] = {
		{"known name", "ACH_ORBITALS", false, false, false, true, sent},
		{"name without block", "ACH_MALDROID", false, false, false, true, {}},
		{"cheats used", "ACH_ORBITALS", true, false, false, false, {}},
		{"modded archives", "ACH_ORBITALS", false, true, false, false, {}},
		{"already unlocked on the service", "ACH_ORBITALS", false, false, true, true,
			{"Stats.GetAchievement orbitals_key", "Stats.Store"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		achievements.Reset();
		achievements.Init();
		zoxOnlineScripted fresh;
		zoxOnline::cApi = &fresh;
		if (c.unlockedBefore) {
			fresh.Stats()->SetAchievement("orbitals_key");
		}
		fresh.ClearJournal();
		zoxSocial::cManager->SetAchievementsDisabled(c.cheats);
		zoxPakFile::m_bModded = c.modded;
		EXPECT_EQ(achievements.Unlock(c.achievement), c.answer);
		EXPECT_EQ(StatsCalls(fresh), c.calls);
		EXPECT_EQ(achievements.IsUnlocked(c.achievement), c.answer && !c.calls.empty());
		zoxOnline::cApi = &api;
	}
}

TEST_F(Achievements, AnAchievementUnlockedAgainAndAgainIsSentOnce) {
	EXPECT_TRUE(achievements.Unlock("ACH_ORBITALS"));
	// Asked for, not yet confirmed: already counts as unlocked.
	EXPECT_TRUE(achievements.IsUnlocked("ACH_ORBITALS"));
	EXPECT_TRUE(achievements.Requested("orbitals_key"));
	EXPECT_TRUE(achievements.Unlock("ACH_ORBITALS"));
	api.ProcessData();
	EXPECT_FALSE(achievements.Requested("orbitals_key"));
	EXPECT_TRUE(achievements.Unlocked("orbitals_key"));
	EXPECT_TRUE(achievements.Unlock("ACH_ORBITALS"));
	EXPECT_TRUE(achievements.SetProgress("ACH_ORBITALS", 3, 3));
	int32_t sets = 0;
	for (const std::string& line : api.Journal()) {
		sets += line == "Stats.SetAchievement orbitals_key";
	}
	EXPECT_EQ(sets, 1);
	EXPECT_TRUE(achievements.IsUnlocked("ACH_ORBITALS"));
}

TEST_F(Achievements, StatisticsOnlyRiseFromTheServicesValue) {
	api.Stats()->SetStatInt("gold", 5);
	api.Stats()->SetStatInt("EnemyKills", 10);
	api.ClearJournal();
	EXPECT_TRUE(achievements.SetStat(0, "gold", 1, true));
	EXPECT_TRUE(achievements.SetStat(0, "gold", 1, true));
	EXPECT_TRUE(achievements.SetStat(0, "EnemyKills", 3, false));
	EXPECT_TRUE(achievements.SetStat(0, "EnemyKills", 12, false));
	// A sum past the 32-bit range stays at the top instead of wrapping.
	EXPECT_TRUE(achievements.SetStat(0, "gold", INT32_MAX, true));
	EXPECT_EQ(StatsCalls(api), (std::vector<std::string>{"Stats.GetStatInt gold", "Stats.SetStatInt gold=6",
								   "Stats.Store", "Stats.SetStatInt gold=7", "Stats.Store",
								   "Stats.GetStatInt EnemyKills", "Stats.SetStatInt EnemyKills=12", "Stats.Store",
								   "Stats.SetStatInt gold=2147483647", "Stats.Store"}));
}

TEST_F(Achievements, CheatsRefuseUnlocksProgressAndStatisticsButNotClear) {
	ASSERT_TRUE(achievements.Unlock("ACH_SECRETS"));
	zoxSocial::cManager->SetAchievementsDisabled(true);
	api.ClearJournal();
	EXPECT_FALSE(achievements.Unlock("ACH_ORBITALS"));
	EXPECT_FALSE(achievements.SetProgress("ACH_ORBITALS", 5, 1));
	EXPECT_FALSE(achievements.SetStat(0, "gold", 1, true));
	EXPECT_TRUE(StatsCalls(api).empty());
	EXPECT_TRUE(achievements.Clear("ACH_SECRETS"));
	EXPECT_EQ(StatsCalls(api), std::vector<std::string>{"Stats.ClearAchievement secrets_key"});
	EXPECT_FALSE(achievements.IsUnlocked("ACH_SECRETS"));
}

TEST_F(Achievements, ProgressUnlocksAtTheTargetEvenWithModdedArchives) {
	zoxPakFile::m_bModded = true;
	EXPECT_TRUE(achievements.SetProgress("ACH_ORBITALS", 2, 3));
	EXPECT_TRUE(StatsCalls(api).empty());
	EXPECT_TRUE(achievements.SetProgress("ACH_ORBITALS", 3, 3));
	EXPECT_TRUE(api.Journaled("Stats.SetAchievement orbitals_key"));
}

TEST_F(Achievements, WithoutTheFileNothingIsUnlockedAndTitlesAreNone) {
	EXPECT_STREQ(achievements.GetTitle("ACH_MALDROID"), "ACH_MALDROID");
	EXPECT_STREQ(achievements.GetTitle("ACH_ORBITALS"), "orbitals_key");
	achievements.Reset();
	files.files.clear();
	achievements.Init();
	api.ClearJournal();
	EXPECT_FALSE(achievements.HasAchievements());
	EXPECT_FALSE(achievements.Unlock("ACH_ORBITALS"));
	EXPECT_EQ(achievements.GetTitle("ACH_ORBITALS"), nullptr);
	EXPECT_TRUE(StatsCalls(api).empty());
}

TEST_F(Achievements, AServiceErrorIsLoggedAndTheGameGoesOn) {
	api.FailNext("Stats.SetAchievement", zoxOnline::ERROR_RUNTIME);
	EXPECT_TRUE(achievements.Unlock("ACH_ORBITALS"));
	api.FailNext("Stats.GetStatInt", zoxOnline::ERROR_RUNTIME);
	EXPECT_FALSE(achievements.SetStat(0, "gold", 1, true));
	EXPECT_TRUE(achievements.SetStat(0, "gold", 1, true));
	EXPECT_TRUE(api.Journaled("Stats.SetStatInt gold=1"));
}

TEST(AchievementsFile, TheReaderNamesBlocksWithoutKeysSharedKeysAndNamesTheGameDoesNotUse) {
	struct {
		const char* text;
		size_t definitions;
		std::vector<std::string> problems;
	} const cases[] = {
		{FILE_TEXT, 2, {}},
		{"ACH_EXO { }\n", 1, {"\"ACH_EXO\" has no galaxyID"}},
		{"ACH_EXO { galaxyID k }\nACH_AVATAR { galaxyID k }\n", 2, {"\"ACH_AVATAR\" has the galaxyID of \"ACH_EXO\""}},
		{"ACH_NOPE { galaxyID n }\n", 1, {"\"ACH_NOPE\" is not an achievement the game unlocks"}},
	};
	ScopedFakePlatformApp app;
	for (const auto& c : cases) {
		MemoryPakFiles files;
		files.Set("achievements.txt", c.text);
		zoxDefManager defs;
		ASSERT_TRUE(defs.LoadFile("achievements.txt", false));
		zoxArray<zoxSocialAchievementsGalaxy::definition_s> definitions;
		zoxArray<zoxStr> problems;
		zoxSocialAchievementsGalaxy::ReadDefinitions(defs, definitions, &problems);
		EXPECT_EQ(definitions.Length(), c.definitions) << c.text;
		std::vector<std::string> texts;
		for (const zoxStr& problem : problems) {
			texts.push_back(problem.c_str());
		}
		EXPECT_EQ(texts, c.problems) << c.text;
	}
}

}
