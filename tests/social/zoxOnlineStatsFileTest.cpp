// The offline service's statistics file: what the reader accepts and refuses
// (with the line and field named), and that the service never overwrites a
// file it could not read.
#include "social/online/zoxOnlineOffline.h"
#include "social/online/zoxOnlineStatsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(OnlineStatsFile, ReaderAcceptsTheWrittenFormAndRefusesDamageNamingLineAndField) {
	struct case_s {
		std::string text;
		const char* error;  // null: accepted
		size_t stats;
		size_t achievements;
	};
	const case_s kCases[] = {
		{"", nullptr, 0, 0},
		{"stat EnemyKills 12\nstat gold -3\nach ACH_X 1700000000\n", nullptr, 2, 1},
		{"stat a 1\r\n\r\nach b 0", nullptr, 1, 1},
		{"stat a 2147483647\nstat b -2147483648\nach c 4294967295\n", nullptr, 2, 1},
		{"stat a 2147483648\n", "line 1: value", 0, 0},
		{"ach a 4294967296\n", "line 1: time", 0, 0},
		{"ach a -1\n", "line 1: time", 0, 0},
		{"stat a 1\nstat a 2\n", "line 2: name \"a\" appears twice", 0, 0},
		{"stat a 1\nbogus a 1\n", "line 2: kind", 0, 0},
		{"stat  a 1\n", "line 1: field 2 is empty", 0, 0},
		{"stat a 1 \n", "line 1: field 4 is empty", 0, 0},
		{"stat a 1 2\n", "line 1: more than three fields", 0, 0},
		{"stat a\n", "line 1: expected three fields", 0, 0},
		{std::string("stat a\0b 1\n", 11), "line 1: name", 0, 0},
		{"stat " + std::string(65, 'n') + " 1\n", "line 1: name", 0, 0},
		{"stat a 1x\n", "line 1: value", 0, 0},
		{"stat a -\n", "line 1: value", 0, 0},
		{std::string(zoxOnline::MAX_STATS_FILE_SIZE + 1, '\n'), "larger than", 0, 0},
	};
	for (const case_s& c : kCases) {
		zoxOnline::statsFile_s file;
		zoxStr error;
		const bool read = zoxOnline::ParseStatsFile(c.text.data(), c.text.size(), file, error);
		const std::string shown = c.text.size() > 80 ? c.text.substr(0, 80) + "..." : c.text;
		if (!c.error) {
			EXPECT_TRUE(read) << shown << ": " << error.c_str();
			EXPECT_EQ(file.stats.size(), c.stats) << shown;
			EXPECT_EQ(file.achievements.size(), c.achievements) << shown;
			zoxOnline::statsFile_s again;
			const zoxStr written = zoxOnline::WriteStatsFile(file);
			ASSERT_TRUE(zoxOnline::ParseStatsFile(written.c_str(), written.Length(), again, error)) << written.c_str();
			EXPECT_EQ(again.stats, file.stats);
			EXPECT_EQ(again.achievements, file.achievements);
		} else {
			EXPECT_FALSE(read) << shown;
			EXPECT_NE(std::string(error.c_str()).find(c.error), std::string::npos) << shown << ": " << error.c_str();
			EXPECT_TRUE(file.stats.empty() && file.achievements.empty()) << "a refused file left records";
		}
	}
}

std::string ReadText(const fs::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

class OfflineStats : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxOnlineStatsXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		m_api.SetStatsPath((m_folder / "onlinestats.txt").c_str());
		m_api.Init(zoxOnline::InitOptions());
		m_api.Registrar().Register(zoxOnline::USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, &m_events);
		m_api.Registrar().Register(zoxOnline::STATS_AND_ACHIEVEMENTS_STORE, &m_events);
		m_api.Registrar().Register(zoxOnline::ACHIEVEMENT_CHANGE, &m_events);
	}
	void TearDown() override {
		m_api.Shutdown();
		std::error_code ignored;
		fs::remove_all(m_folder, ignored);
	}

	struct events_s final : zoxOnline::IUserStatsAndAchievementsRetrieveListener,
							zoxOnline::IStatsAndAchievementsStoreListener,
							zoxOnline::IAchievementChangeListener {
		std::vector<std::string> seen;
		void OnUserStatsAndAchievementsRetrieveSuccess(zoxOnline::onlineId_t) override { seen.push_back("retrieved"); }
		void OnUserStatsAndAchievementsRetrieveFailure(zoxOnline::onlineId_t, int32_t) override {
			seen.push_back("retrieve failed");
		}
		void OnUserStatsAndAchievementsStoreSuccess() override { seen.push_back("stored"); }
		void OnUserStatsAndAchievementsStoreFailure(int32_t) override { seen.push_back("store failed"); }
		void OnAchievementUnlocked(const zoxStr& key) override { seen.push_back(std::string("unlocked ") + key.c_str()); }
	};

	fs::path m_folder;
	zoxOnlineOffline m_api;
	events_s m_events;
};

TEST_F(OfflineStats, StatisticsAndAchievementsSurviveARestartThroughTheFile) {
	m_api.RequestUserStats(0);
	m_api.ProcessData();
	m_api.SetStatInt("EnemyKills", 7);
	m_api.SetAchievement("ACH_ORBITALS");
	m_api.SetAchievement("ACH_ORBITALS");
	m_api.Store();
	m_api.ProcessData();
	EXPECT_EQ(m_events.seen, (std::vector<std::string>{"retrieved", "stored", "unlocked ACH_ORBITALS"}));

	zoxOnlineOffline later;
	later.SetStatsPath((m_folder / "onlinestats.txt").c_str());
	later.Init(zoxOnline::InitOptions());
	later.RequestUserStats(0);
	EXPECT_EQ(later.GetStatInt("EnemyKills"), 7);
	bool unlocked = false;
	uint32_t when = 0;
	later.GetAchievement("ACH_ORBITALS", unlocked, when);
	EXPECT_TRUE(unlocked);
	EXPECT_NE(when, 0u);
	EXPECT_THROW(later.SetStatInt("two words", 1), zoxOnline::Error) << "a name the file cannot hold was taken";
}

TEST_F(OfflineStats, AFileThatDoesNotParseIsLeftAsItWasAndStoresFail) {
	const std::string damaged = "stat EnemyKills 12\nstat gold twelve\n";
	std::ofstream(m_folder / "onlinestats.txt", std::ios::binary) << damaged;
	m_api.RequestUserStats(0);
	m_api.SetStatInt("EnemyKills", 1);
	m_api.Store();
	m_api.ProcessData();
	EXPECT_EQ(m_events.seen, (std::vector<std::string>{"retrieve failed", "store failed"}));
	EXPECT_EQ(ReadText(m_folder / "onlinestats.txt"), damaged);
}

// A statistics file that is there and does not open (links going round in a
// circle here; no permission alike) holds the player's progress: it is
// neither read as none nor written over.
TEST_F(OfflineStats, AFileThatDoesNotOpenIsLeftAsItWasAndStoresFail) {
	fs::create_symlink("onlinestats.txt", m_folder / "onlinestats.txt");
	m_api.RequestUserStats(0);
	m_api.SetStatInt("EnemyKills", 1);
	m_api.Store();
	m_api.ProcessData();
	EXPECT_EQ(m_events.seen, (std::vector<std::string>{"retrieve failed", "store failed"}));
	EXPECT_TRUE(fs::is_symlink(m_folder / "onlinestats.txt"));
}

TEST_F(OfflineStats, TheOfflineUserIsSignedInNotLoggedOnAndHasNoLobbiesNorPeers) {
	EXPECT_TRUE(m_api.User()->SignedIn());
	EXPECT_FALSE(m_api.User()->LoggedOn());
	EXPECT_EQ(m_api.User()->LocalId(), 0u);
	EXPECT_EQ(m_api.Matchmaking(), nullptr);
	EXPECT_EQ(m_api.Networking(), nullptr);
	EXPECT_EQ(m_api.Utils()->OverlayState(), zoxOnline::OVERLAY_NOT_SUPPORTED);
	char name[zoxOnline::PERSONA_NAME_CAPACITY];
	const char* old = std::getenv("USERNAME");
	const std::string kept = old ? old : "";
	setenv("USERNAME", "A user name that is much longer than thirty", 1);
	m_api.Friends()->PersonaNameCopy(name, sizeof(name));
	if (old) {
		setenv("USERNAME", kept.c_str(), 1);
	} else {
		unsetenv("USERNAME");
	}
	EXPECT_STREQ(name, "A user name that is much long");
}

}
