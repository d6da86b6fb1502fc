// The player profile: defaults, statistics, best times and results, level
// unlocking and achievements, the file written and read back (also a damaged
// or foreign one), and the level files' crystal counts.
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameSession.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "social/zoxSocialAchievements.h"
#include "platform/zoxUserFileNotices.h"
#include "support/FakePlatformApp.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingAchievements.h"
#include "support/MemoryPakFiles.h"
#include "support/TestFiles.h"
#include "support/UnopenableFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// A required level or crystal count of -1 sets no condition; the other arguments go into the level
// as they are.
mapInfo_t Level(const char* name, int32_t number, int32_t required, int32_t crystals, bool unlocked) {
	mapInfo_t level;
	level.filename = name;
	level.number = number;
	level.requiredMapCompletion = required;
	level.minCrystals = crystals;
	level.bUnlocked = unlocked;
	return level;
}

// Single-player levels 0, 1, 2 and 4 (3 is a gap); pickup type 7 is a crystal.
class FakeLevels final : public zoxMorvaneLevelData {
public:
	FakeLevels() {
		levels[0] = Level("Hangar", 0, -1, -1, true);
		levels[1] = Level("Tunnels", 1, -1, -1, false);
		levels[2] = Level("Reactor", 2, -1, -1, false);
		// The one level with conditions: level 1 has to be completed and three crystals found
		// before it opens.
		levels[4] = Level("Vault", 4, 1, 3, false);
	}
	int32_t HighestSinglePlayerLevel() override { return 4; }
	const mapInfo_t* SinglePlayerLevel(int32_t number) override {
		// The gap at 3 and numbers outside the list give null, which is how the profile learns
		// that a level is undefined. The pointers stay good because map entries do not move.
		auto found = levels.find(number);
		return found == levels.end() ? nullptr : &found->second;
	}
	bool IsCrystalPickup(int32_t type) override { return type == 7; }
	bool IsGoldPickup(int32_t type) override { return type == 9; }
	// With secrets in Tunnels alone, finding its two is enough for the achievement that asks for
	// all of them.
	int32_t CountSecrets(const char* name) override { return std::strcmp(name, "Tunnels") == 0 ? 2 : 0; }
	zoxStr MissionName(const mapInfo_t* level) override { return zoxStr("Mission ") + level->filename; }
	std::map<int32_t, mapInfo_t> levels;
};

// One level file: magic, version, count, then records of the given size with
// a 16-bit type at typeOffset and, for pickups, the trigger modifier at 29;
// enemies face along y with z up and follow no leader.
std::vector<unsigned char> LevelFile(const char* magic, int32_t version, int16_t count, size_t recordSize,
	size_t typeOffset, const std::vector<std::pair<int16_t, int8_t>>& records) {
	// The four magic bytes go in without the string's terminator; version and count follow low
	// byte first, so the records start at byte 10.
	std::vector<unsigned char> bytes(magic, magic + 4);
	for (int shift = 0; shift < 32; shift += 8) {
		bytes.push_back(static_cast<unsigned char>(version >> shift));
	}
	// The count is written as given and not taken from the records, so a test can claim 500
	// records and supply two. A negative count such as -2 becomes the bytes 0xfe 0xff.
	bytes.push_back(static_cast<unsigned char>(count));
	bytes.push_back(static_cast<unsigned char>(static_cast<uint16_t>(count) >> 8));
	for (const auto& [type, modifier] : records) {
		std::vector<unsigned char> record(recordSize, 0);
		record[typeOffset] = static_cast<unsigned char>(type);
		record[typeOffset + 1] = static_cast<unsigned char>(static_cast<uint16_t>(type) >> 8);
		// The record size tells the two kinds apart: 30 bytes is a pickup, 56 an enemy. The
		// modifier of an enemy's pair is therefore ignored.
		if (recordSize == 30) {
			record[29] = static_cast<unsigned char>(modifier);
		}
		if (recordSize == 56) {
			// An enemy the level can place: facing and up of length 1 (the
			// float 1.0 is 0x3f800000), no leader (-1).
			record[18 + 7] = record[30 + 11] = 0x3f;
			// Floats lie low byte first. Facing starts at 18, so its y is bytes 22 to 25 and takes
			// 0x80 at 24 and 0x3f at 25; up starts at 30, so its z is bytes 38 to 41 and takes
			// them at 40 and 41.
			record[18 + 6] = record[30 + 10] = 0x80;
			record[50] = record[51] = 0xff;
		}
		bytes.insert(bytes.end(), record.begin(), record.end());
	}
	return bytes;
}

// Gives each test its own folder, level files and achievements, and a profile set back to its
// defaults. The profile is a member and so is constructed before SetUp installs the fakes; the
// Reset there is what makes its contents match them.
class ProfileTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_root = NewTestFolder("zoxprofile");
		// The trailing slash is needed because ProfilePath appends the file name directly.
		app.folder = m_root.string() + "/";
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		m_previousAchievements = zoxSocial::cAchievements;
		zoxSocial::cAchievements = &achievements;
		// Tunnels: two crystal pickups and one enemy dropping a crystal.
		pak.Set("levels/Tunnels/Tunnels.pic", LevelFile("QMLD", 1, 3, 30, 26, {{7, -1}, {2, -1}, {7, -1}}));
		pak.Set("levels/Tunnels/Tunnels.nme", LevelFile("QMLD", 3, 1, 56, 48, {{7, 0}}));
		// The session is shared by the whole process; without this the levels one test unlocked
		// would still be listed in the next.
		zoxGame::Session().intermission = intermissionInfo_s();
		profile.m_bStatus = false;
		// Reset comes last because it counts the level totals from the files just set: two pickups
		// and one enemy make Tunnels' three crystals.
		profile.Reset();
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previousApp;
		zoxSocial::cAchievements = m_previousAchievements;
		RemoveTestFolder(m_root);
	}

	// A missing key gets a text of its own, so a test can tell it from a key whose value is empty.
	std::string Value(const char* key) const {
		zoxHashKey* entry = profile.m_dict.Find(key);
		return entry ? entry->Value().c_str() : "(missing)";
	}
	std::string ProfilePath() const { return app.folder + "profile.zdict"; }

	UserFolderApp app;
	MemoryPakFiles pak;
	// Declared before the profile, so the levels are built before the profile receives them and
	// are destroyed after it.
	FakeLevels levels;
	RecordingAchievements achievements;
	// The profile reads the fake's levels, handed in as the game hands in its own.
	zoxMorvaneProfileLocal profile{levels};

private:
	std::filesystem::path m_root;
	zoxPlatformApp* m_previousApp = nullptr;
	zoxSocialAchievements* m_previousAchievements = nullptr;
};

TEST_F(ProfileTest, AFreshProfileHoldsTheDefaultsAndTheLevelsTotals) {
	EXPECT_EQ(Value("stat.skin_1"), "1");
	EXPECT_EQ(Value("stat.skin_2"), "1");
	EXPECT_EQ(Value("stat.skin_3"), "1");
	EXPECT_EQ(Value("stat.player.totalgold"), "0");
	EXPECT_EQ(Value("stat.player.totallives"), "5");
	EXPECT_EQ(Value("stat.hangar.bUnlocked"), "1") << "open by its definition; keys use the lower-case name";
	EXPECT_EQ(Value("stat.tunnels.bUnlocked"), "(missing)");
	EXPECT_EQ(Value("stat.tunnels.totalSecrets"), "2");
	EXPECT_EQ(Value("stat.tunnels.totalCrystals"), "3") << "pickups and enemies of the level's files";
	EXPECT_EQ(Value("stat.hangar.totalSecrets"), "(missing)") << "levels without secrets get no total";
	// The total is the highest number plus one, 4 + 1 = 5, so the gap at 3 counts although four
	// levels are defined.
	EXPECT_EQ(profile.GetTotalSinglePlayerLevels(), 5);
}

TEST_F(ProfileTest, StatisticsStartMissingKeysAtZero) {
	profile.IncStat("stat.gallery.enemy_4", 3);
	EXPECT_EQ(Value("stat.gallery.enemy_4"), "3");
	profile.DecStat("stat.gallery.enemy_4", 1);
	EXPECT_EQ(Value("stat.gallery.enemy_4"), "2");
	// A missing key counts as 0 and there is no floor: 0 - 2 is stored as -2.
	profile.DecStat("stat.bounty_1", 2);
	EXPECT_EQ(Value("stat.bounty_1"), "-2");
	// A float step is stored as text with six decimals. 0.5 and 1.25 are exact in binary, so the
	// text after 0.5 - 1.25 can be compared literally.
	profile.IncStat("stat.power", 0.5f);
	EXPECT_EQ(Value("stat.power"), "0.500000");
	profile.DecStat("stat.power", 1.25f);
	EXPECT_EQ(Value("stat.power"), "-0.750000");
	profile.SetStat("stat.skin_5", 1);
	profile.ClearStat("stat.skin_5");
	EXPECT_EQ(Value("stat.skin_5"), "0");
	EXPECT_EQ(profile.GetIStat("stat.nothing"), 0);
	EXPECT_FLOAT_EQ(profile.GetFStat("stat.power"), -0.75f);
}

TEST_F(ProfileTest, BestResultsAndTimesNeverGetWorse) {
	struct run_s {
		int gold;
		int crystals;
		int secrets;
		float minutes;
		float seconds;
		int bestGold;
		int bestCrystals;
		int bestMinutes;
		int bestSeconds;
	};
	// The second run is worse in everything; the third has more gold and a better time but fewer
	// crystals. Each best is thus kept on its own and not as one best run. The seconds are cut,
	// not rounded: 50.9 is stored as 50.
	const run_s runs[] = {
		{5, 2, 1, 2.0f, 50.9f, 5, 2, 2, 50},
		{3, 1, 0, 3.0f, 10.0f, 5, 2, 2, 50},
		{6, 1, 2, 2.0f, 40.0f, 6, 2, 2, 40},
	};
	// The outputs start at -1 so that the zero expected after the failed call has to come from the
	// call itself.
	int hours = -1;
	int minutes = -1;
	int seconds = -1;
	EXPECT_FALSE(profile.GetLevelTime(1, hours, minutes, seconds)) << "no time stored yet";
	EXPECT_EQ(minutes, 0) << "outputs are zeroed";
	for (const run_s& run : runs) {
		// The second argument says whether the level was completed. It is false for all three
		// runs, so results and times are kept for an unfinished level too.
		profile.UpdateSPLevelStatus(1, false, run.gold, 9, run.crystals, 4, run.secrets, 2, 0.0f, run.minutes,
			run.seconds);
		int gold, totalGold, crystals, totalCrystals, secrets, totalSecrets;
		profile.GetLevelStatus(1, gold, totalGold, crystals, totalCrystals, secrets, totalSecrets);
		EXPECT_EQ(gold, run.bestGold);
		EXPECT_EQ(crystals, run.bestCrystals);
		EXPECT_EQ(totalGold, 9);
		EXPECT_EQ(totalCrystals, 4);
		ASSERT_TRUE(profile.GetLevelTime(1, hours, minutes, seconds));
		EXPECT_EQ(hours, 0);
		EXPECT_EQ(minutes, run.bestMinutes) << run.minutes << ":" << run.seconds;
		EXPECT_EQ(seconds, run.bestSeconds);
	}
	// Minutes start at bit 6 and seconds at bit 12, so 2:40 is 128 + 163840 = 163968. Packed
	// values do not sort as times: 3:10 packs to 41152 and 2:50 to 204928, so comparing them
	// directly would take the slower second run for the better one.
	EXPECT_EQ(Value("stat.tunnels.playTime"), std::to_string(2 << 6 | 40 << 12)) << "packed";
	EXPECT_TRUE(profile.HasLevelBeenPlayed(1));
	EXPECT_EQ(zoxGame::Session().intermission.level, 1);
}

TEST_F(ProfileTest, CompletingALevelUnlocksWhatItOpens) {
	// Level 0 is completed with two crystals. That opens 1 and 2, which set no conditions, while
	// Vault lacks both its required level and its third crystal.
	profile.UpdateSPLevelStatus(0, true, 0, 0, 2, 2, 0, 0, 0.0f, 1.0f, 0.0f);
	EXPECT_TRUE(profile.IsLevelUnlocked(1)) << "no required level, no minimum crystals";
	EXPECT_TRUE(profile.IsLevelUnlocked(2));
	EXPECT_FALSE(profile.IsLevelUnlocked(4)) << "needs level 1 and three crystals";
	ASSERT_EQ(zoxGame::Session().intermission.unlockedLevels.Length(), 2u);
	EXPECT_STREQ(zoxGame::Session().intermission.unlockedLevels[0].c_str(), "Mission Tunnels");
	ASSERT_FALSE(achievements.stats.empty());
	EXPECT_EQ(achievements.stats.back(), "crystals=2") << "replaced, not added";

	profile.UpdateSPLevelStatus(2, true, 0, 0, 0, 0, 0, 0, 0.0f, 1.0f, 0.0f);
	EXPECT_FALSE(profile.IsLevelUnlocked(4)) << "level 2 is not the one it needs";
	// Crystals add up over the levels: 2 from Hangar, 0 from Reactor and 1 here reach the three
	// Vault needs, in the same call that completes its required level.
	profile.UpdateSPLevelStatus(1, true, 0, 0, 1, 1, 2, 2, 0.0f, 1.0f, 0.0f);
	EXPECT_TRUE(profile.IsLevelUnlocked(4)) << "level 1 done with three crystals found";
	EXPECT_TRUE(achievements.IsUnlocked("ACH_SECRETS")) << "both secrets of the only level with secrets";
	EXPECT_FALSE(achievements.IsUnlocked("ACH_BONUSLEVELS")) << "the bonus level is open but not played";
	// Played is enough for this achievement; the level is not reported as completed here.
	profile.UpdateSPLevelStatus(4, false, 0, 0, 0, 0, 0, 0, 0.0f, 1.0f, 0.0f);
	EXPECT_TRUE(achievements.IsUnlocked("ACH_BONUSLEVELS"));
	// The lookup runs from a level to the one it opens: Vault names level 1 as its requirement, so
	// asking with 1 gives 4.
	EXPECT_EQ(profile.GetRequiredLevelOfCurrentLevel(1), 4);
	EXPECT_EQ(profile.GetRequiredLevelOfCurrentLevel(3), -1) << "a gap in the list";
}

TEST_F(ProfileTest, UndefinedLevelsWarnAndChangeNothing) {
	// The entry count is taken first, so a key created by any of the refused calls would show up
	// as a difference.
	const uint64_t before = profile.m_dict.Count();
	app.printed.clear();
	// Three kinds of undefined number are tried: 3 is a gap inside the list, 9 lies past its end
	// and -1 before its start.
	profile.UpdateSPLevelStatus(3, true, 1, 1, 1, 1, 1, 1, 0.0f, 0.0f, 1.0f);
	EXPECT_FALSE(profile.CollectCrystalFromPickup(9, 1));
	EXPECT_FALSE(profile.CollectCrystalFromNME(-1, 1));
	EXPECT_FALSE(profile.IsCrystalCollectedFromPickup(3, 1));
	EXPECT_FALSE(profile.IsCrystalCollectedFromNME(3, 1));
	EXPECT_FALSE(profile.IsLevelUnlocked(3));
	EXPECT_FALSE(profile.HasLevelBeenPlayed(3));
	EXPECT_EQ(profile.m_dict.Count(), before);
	EXPECT_NE(app.printed.find("zoxMorvaneProfileLocal::UpdateSPLevelStatus: Level index (3) out of range"),
		std::string::npos)
		<< app.printed;
	EXPECT_NE(app.printed.find("zoxMorvaneProfileLocal::CollectCrystalFromPickup: Level index (9) out of range"),
		std::string::npos);

	// A defined level takes a crystal whatever its index, here 17 although Reactor has no level
	// files. Pickups and enemies are recorded separately, and collecting one index leaves the
	// others uncollected.
	EXPECT_TRUE(profile.CollectCrystalFromPickup(2, 17));
	EXPECT_TRUE(profile.CollectCrystalFromNME(2, 4));
	EXPECT_EQ(Value("stat.reactor.crystal.pickup_17"), "1");
	EXPECT_TRUE(profile.IsCrystalCollectedFromNME(2, 4));
	EXPECT_FALSE(profile.IsCrystalCollectedFromNME(2, 5));
}

TEST_F(ProfileTest, TheProfileIsWrittenAndReadBack) {
	// No file yet: defaults, and the profile may be written.
	EXPECT_FALSE(profile.Load());
	// Load's result and the status say different things: false means no profile was read, while
	// the status says whether saving is allowed. A first start gives false and true.
	EXPECT_TRUE(profile.Status());
	profile.UpdateSPLevelStatus(0, true, 3, 4, 1, 1, 0, 0, 0.0f, 2.0f, 5.0f);
	profile.m_dict.SetAdd("stat.empty", "");
	ASSERT_TRUE(profile.Save());

	const std::string text = ReadFileText(ProfilePath());
	// Searching backwards from position 0 can match at the very start and nowhere else, so this
	// checks how the text begins.
	EXPECT_EQ(text.rfind("profile\n{\n", 0), 0u) << text;
	EXPECT_EQ(text.substr(text.size() - 3), "}\n\n");
	EXPECT_NE(text.find("\n    stat.hangar.gold \"3\"\n"), std::string::npos) << text;
	EXPECT_EQ(text.find("stat.empty"), std::string::npos) << "entries without a value are left out";

	// A second profile object does the reading, so what it holds comes from the file or its own
	// defaults and not from the first one's memory.
	zoxMorvaneProfileLocal reader{levels};
	EXPECT_TRUE(reader.Load());
	EXPECT_TRUE(reader.Status());
	EXPECT_TRUE(reader.IsLevelUnlocked(1)) << "unlocks survive";
	int hours, minutes, seconds;
	ASSERT_TRUE(reader.GetLevelTime(0, hours, minutes, seconds));
	EXPECT_EQ(minutes, 2);
	EXPECT_EQ(seconds, 5);
	EXPECT_EQ(reader.GetIStat("stat.player.totallives"), 5);
	EXPECT_EQ(reader.GetIStat("stat.tunnels.totalSecrets"), 2) << "totals are recounted after reading";
}

TEST_F(ProfileTest, TheGamesShutdownSavesEveryLiveProfile) {
	{
		// Subscribed and then destroyed at the end of this block, before the event is sent. If its
		// destructor left the subscription in place, the event would call into an object that no
		// longer exists.
		zoxMorvaneProfileLocal gone{levels};
		gone.Subscribe();
		gone.m_bStatus = true;
	}
	profile.Subscribe();
	// SetUp left the status off, and a profile with its status off is not to be saved.
	profile.m_bStatus = true;
	profile.SetStat("stat.bounty_3", 1);
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnShutdown);
	EXPECT_NE(ReadFileText(ProfilePath()).find("stat.bounty_3 \"1\""), std::string::npos)
		<< "written on the way out; a profile already gone is not called";
}

namespace {

// Widens plain ASCII text by putting a zero after each character, low byte first; the mark is the
// two bytes 0xff 0xfe. Characters above 0x7f would come out wrong.
std::string Utf16(const std::string& text, bool mark) {
	std::string out = mark ? std::string("\xff\xfe") : std::string();
	for (char c : text) {
		out += c;
		out += '\0';
	}
	return out;
}

}

// A profile the game cannot read is kept beside it as it was, the player is
// told once, and a new profile is saved from then on; one damaged entry
// costs that entry only.
TEST_F(ProfileTest, AProfileThatCannotBeReadIsKeptAsideAndANewOneIsSaved) {
	const std::string whole = "profile\n{\n    stat.hangar.gold \"3\"\n    stat.tunnels.bUnlocked \"1\"\n}\n";
	std::string binary;
	// The step 131 is odd, so any 256 bytes in a row hold each byte value once. 600 bytes cover
	// them all at least twice, and the content is the same on every run.
	for (int i = 0; i < 600; ++i) {
		binary += static_cast<char>((i * 131 + 7) & 0xff);
	}
	// Well formed, but past what a profile may be: no profile the game wrote.
	std::string huge = "profile\n{\n";
	// The loop grows the text from the limit itself, so the row stays too large if
	// MAX_PROFILE_SIZE changes. The number in each name keeps the entries distinct.
	for (int i = 0; huge.size() <= zoxMorvaneProfileLocal::MAX_PROFILE_SIZE; ++i) {
		huge += "    stat.entry" + std::to_string(i) + " \"1\"\n";
	}
	huge += "}\n";
	struct case_s {
		const char* what;
		std::string text;
		bool entryLost; // else the whole file is refused
	};
	// The first five rows and the last five break the file as a whole, so nothing of it is used.
	// The two rows between have one bad entry inside an intact block, and there the reader drops
	// that entry and carries on.
	const case_s cases[] = {
		{"empty", "", false},
		{"cut inside an entry", "profile\n{\n    stat.hangar.gold \"3\"\n    stat.tunnels.bUnl", false},
		{"cut before its closing brace", "profile\n{\n    stat.hangar.gold \"3\"\n", false},
		{"another block", "settings\n{\n    stat.hangar.gold \"3\"\n}\n", false},
		{"a name without a brace", "profile stat.hangar.gold \"3\"\n", false},
		{"one entry named with format marks",
			"profile\n{\n    stat.hangar.gold \"3\"\n    stat.%s%n%x.bUnlocked \"1\"\n    stat.tunnels.bUnlocked \"1\"\n}\n",
			true},
		{"one entry holding a NUL byte",
			std::string("profile\n{\n    stat.hangar.gold \"3\"\n    stat.va") + '\0' +
				"lt.gold \"9\"\n    stat.tunnels.bUnlocked \"1\"\n}\n",
			true},
		{"NUL bytes only", std::string(64, '\0'), false},
		{"UTF-16 with its mark", Utf16(whole, true), false},
		{"UTF-16 without a mark", Utf16(whole, false), false},
		{"binary bytes", binary, false},
		{"larger than a profile may be", huge, false},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		// Emptying the folder also removes the last row's kept copy; otherwise this row's copy
		// would get the next number instead of plain .refused.
		std::filesystem::remove_all(app.folder);
		std::filesystem::create_directories(app.folder);
		app.printed.clear();
		// The pure reader: a profile with the damaged entry left out, or none.
		zoxDict read;
		zoxStr error;
		// The length comes from the string and not from a search for a terminator, because several
		// rows contain NUL bytes.
		const auto result = zoxMorvaneProfileLocal::ParseProfileText("profile.zdict",
			reinterpret_cast<const unsigned char*>(c.text.data()), c.text.size(), read, &error);
		EXPECT_EQ(result == zoxMorvaneProfileLocal::PROFILE_READ, c.entryLost) << error.c_str();
		if (c.entryLost) {
			EXPECT_TRUE(read.HasKey("stat.hangar.gold") && read.HasKey("stat.tunnels.bUnlocked"))
				<< "the entries around it stay";
			EXPECT_EQ(read.Count(), 2u);
			EXPECT_NE(std::string(error.c_str()).find("line 4"), std::string::npos) << error.c_str();
		}

		// The save path.
		WriteFileText(ProfilePath(), c.text);
		// Switched off before each load, so a status of true afterwards was set by Load and is not
		// left over from the last row.
		profile.m_bStatus = false;
		EXPECT_EQ(profile.Load(), c.entryLost);
		EXPECT_TRUE(profile.Status()) << "the profile saves again";
		// Taking the notice also clears it, so the second take comes back empty.
		const std::string notice = profile.TakeNotice().c_str();
		EXPECT_TRUE(profile.TakeNotice().IsEmpty()) << "told once";
		if (c.entryLost) {
			EXPECT_EQ(profile.GetIStat("stat.hangar.gold"), 3);
			EXPECT_TRUE(profile.IsLevelUnlocked(1));
			EXPECT_EQ(notice, "");
			EXPECT_FALSE(std::filesystem::exists(ProfilePath() + ".refused"));
		} else {
			EXPECT_EQ(Value("stat.skin_1"), "1") << "a new profile from the defaults";
			EXPECT_NE(notice.find("could not be read"), std::string::npos) << notice;
			EXPECT_NE(notice.find("profile.zdict.refused"), std::string::npos) << notice;
			// Compared byte for byte with what was written, NUL and binary bytes included; the
			// empty file is kept as well.
			EXPECT_EQ(ReadFileText(ProfilePath() + ".refused"), c.text) << "kept as it was";
			EXPECT_NE(app.printed.find("kept as " + ProfilePath() + ".refused"), std::string::npos)
				<< app.printed;
		}
		// The same profile object runs through all rows. Unlocking Reactor gives it progress made
		// after the load, which the fresh reader below must find in the saved file.
		profile.UnlockLevel(levels.SinglePlayerLevel(2));
		ASSERT_TRUE(profile.Save());
		zoxMorvaneProfileLocal reader{levels};
		EXPECT_TRUE(reader.Load()) << "what was saved reads back";
		EXPECT_TRUE(reader.IsLevelUnlocked(2)) << "progress after the refusal is saved";
		// After a dropped entry the gold of 3 survives the round trip. After a refusal it reads 0,
		// since the new profile took nothing from the refused text.
		EXPECT_EQ(reader.GetIStat("stat.hangar.gold"), c.entryLost ? 3 : 0);
	}
}

// A second refusal keeps the first copy; a folder under the profile's name
// moves aside whole.
TEST_F(ProfileTest, EveryRefusedProfileIsKeptUnderItsOwnNumber) {
	WriteFileText(ProfilePath(), "first damaged");
	EXPECT_FALSE(profile.Load());
	// Saving puts a good file under the profile's name again, so the next damaged text is a new
	// refusal and gets a number of its own.
	ASSERT_TRUE(profile.Save());
	WriteFileText(ProfilePath(), "second damaged");
	EXPECT_FALSE(profile.Load());
	EXPECT_NE(std::string(profile.TakeNotice().c_str()).find("profile.zdict.refused.2"), std::string::npos);
	ASSERT_TRUE(profile.Save());
	EXPECT_EQ(ReadFileText(ProfilePath() + ".refused"), "first damaged");
	EXPECT_EQ(ReadFileText(ProfilePath() + ".refused.2"), "second damaged");

	// Loaded again before anything was saved: the same file is not kept twice.
	WriteFileText(ProfilePath(), "third damaged");
	// The first of these two loads keeps the text as number 3. The second finds the same file
	// still there and must not use up number 4.
	EXPECT_FALSE(profile.Load());
	EXPECT_FALSE(profile.Load());
	EXPECT_FALSE(std::filesystem::exists(ProfilePath() + ".refused.4"));
	ASSERT_TRUE(profile.Save());

	std::filesystem::remove(ProfilePath());
	// A folder now has the profile's name, so there is no file to copy. It is renamed as a whole
	// to the number left free above, which clears the name for the save.
	std::filesystem::create_directory(ProfilePath());
	EXPECT_FALSE(profile.Load());
	EXPECT_TRUE(profile.Status());
	EXPECT_TRUE(std::filesystem::is_directory(ProfilePath() + ".refused.4")) << "what was there stays, aside";
	EXPECT_TRUE(profile.Save());
	EXPECT_TRUE(std::filesystem::is_regular_file(ProfilePath()));
}

// A profile that is there but does not open (owned by another user after a
// copy as root, a failing disk, links that go round in a circle) is no first
// start: it is never saved over. It is moved aside whole (it cannot be
// copied) and the player is told why; when even that fails, nothing is
// saved this session.
TEST_F(ProfileTest, AProfileThatIsThereButDoesNotOpenIsNeverSavedOver) {
	const std::string progress = "profile\n{\n    stat.tunnels.bUnlocked \"1\"\n    stat.reactor.bUnlocked \"1\"\n}\n";
	enum fault_e { NO_PERMISSION, READ_ERROR, LINK_LOOP };
	struct case_s {
		const char* what;
		fault_e fault;
		bool keepFails;
		const char* said;
	};
	const case_s cases[] = {
		{"no permission", NO_PERMISSION, false, "Permission denied"},
		{"a read error", READ_ERROR, false, "Input/output error"},
		{"a link to itself", LINK_LOOP, false, "a link that leads round in a circle"},
		{"no permission, and nothing can be kept aside", NO_PERMISSION, true, "Permission denied"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(app.folder);
		std::filesystem::create_directories(app.folder);
		app.printed.clear();
		if (c.fault == LINK_LOOP) {
			// The target is relative and resolves in the link's own folder, so the link names
			// itself and opening it fails with a loop error.
			std::filesystem::create_symlink("profile.zdict", ProfilePath());
		} else {
			WriteFileText(ProfilePath(), progress);
		}
		{
			// The loop is a real one; the other faults are injected.
			const int injected = c.fault == LINK_LOOP ? 0 : c.fault == READ_ERROR ? EIO : EACCES;
			// The fault lasts until the end of this block, so both the load and the save meet it,
			// while the checks after the block can open the files again.
			ScopedUnopenableFile unopenable(ProfilePath(), injected, c.keepFails);
			profile.m_bStatus = false;
			EXPECT_FALSE(profile.Load());
			const std::string notice = profile.TakeNotice().c_str();
			EXPECT_NE(notice.find("could not be read"), std::string::npos) << notice;
			EXPECT_NE(notice.find(c.said), std::string::npos) << notice;
			EXPECT_FALSE(profile.IsLevelUnlocked(1)) << "nothing of it was read";
			// Unlocked by hand, without Vault's conditions being met, to have something
			// recognisable in the new profile. The old file never held it.
			profile.UnlockLevel(levels.SinglePlayerLevel(4));
			// With the old file moved aside its name is free and the save succeeds under the same
			// fault. When it could not be moved, the save is refused, since it would replace the
			// player's progress.
			EXPECT_EQ(profile.Save(), !c.keepFails);
		}
		const std::string kept = ProfilePath() + ".refused";
		if (c.keepFails) {
			EXPECT_FALSE(profile.Status()) << "nothing is saved over it";
			EXPECT_EQ(ReadFileText(ProfilePath()), progress) << "left as it was";
			EXPECT_FALSE(std::filesystem::exists(kept));
			// The remaining checks expect a kept copy and a new saved profile, and this row has
			// neither.
			continue;
		}
		EXPECT_TRUE(profile.Status());
		// The link is examined without being followed. It still points to the name profile.zdict,
		// so its text is not compared.
		if (c.fault == LINK_LOOP) {
			EXPECT_TRUE(std::filesystem::is_symlink(kept)) << "the link itself moved aside";
		} else {
			EXPECT_EQ(ReadFileText(kept), progress) << "kept whole";
		}
		zoxMorvaneProfileLocal reader{levels};
		EXPECT_TRUE(reader.Load()) << "the new profile opens";
		EXPECT_TRUE(reader.IsLevelUnlocked(4));
	}
}

// A save that fails (a full disk here; a read-only folder or a link into a
// missing folder alike) keeps the old file, and the player is told on
// screen once a session, not at every save.
TEST_F(ProfileTest, ASaveThatFailsIsToldOnScreenOnceASession) {
	// The notices are shared by the whole process, so one left by an earlier test could use up
	// this session's single message.
	zoxUserFileNotices::Reset();
	const std::string old = "profile\n{\n    stat.tunnels.bUnlocked \"1\"\n}\n";
	WriteFileText(ProfilePath(), old);
	ASSERT_TRUE(profile.Load());
	{
		// Less than the defaults alone take.
		ScopedFileSizeLimit fullDisk(16);
		EXPECT_FALSE(profile.Save());
		// The second failure must add no notice, which the second Take below confirms.
		EXPECT_FALSE(profile.Save());
	}
	EXPECT_EQ(ReadFileText(ProfilePath()), old);
	zoxStr title;
	zoxStr text;
	ASSERT_TRUE(zoxUserFileNotices::Take(title, text));
	EXPECT_STREQ(title.c_str(), "Profile");
	EXPECT_NE(std::string(text.c_str()).find("could not be saved to profile.zdict (File too large)"), std::string::npos)
		<< text.c_str();
	EXPECT_FALSE(zoxUserFileNotices::Take(title, text)) << "told once";

	// A profile linked into a folder that is gone: the open fails.
	std::filesystem::remove(ProfilePath());
	// The link's target folder does not exist, so this save fails at opening, where the one above
	// failed while writing.
	std::filesystem::create_symlink(app.folder + "gone/profile.zdict", ProfilePath());
	// Starts a new session for the notices; otherwise the message already given would silence this
	// one.
	zoxUserFileNotices::Reset();
	EXPECT_FALSE(profile.Save());
	ASSERT_TRUE(zoxUserFileNotices::Take(title, text));
	EXPECT_NE(std::string(text.c_str()).find("(No such file or directory)"), std::string::npos) << text.c_str();
	zoxUserFileNotices::Reset();
}

TEST_F(ProfileTest, AProfileCutShortAnywhereIsNeverTakenForAWholeOne) {
	profile.m_bStatus = true;
	// Completing levels 0 to 2 adds gold, crystal, time and unlock entries to the defaults, so the
	// cuts fall inside many kinds of entry.
	for (int level = 0; level < 3; ++level) {
		profile.UpdateSPLevelStatus(level, true, 3, 4, 1, 1, 0, 0, 0.0f, 2.0f, 5.0f);
	}
	const std::string whole = profile.ToText().c_str();
	zoxDict full;
	ASSERT_EQ(zoxMorvaneProfileLocal::ParseProfileText("t", reinterpret_cast<const unsigned char*>(whole.data()),
				  whole.size(), full, nullptr),
		zoxMorvaneProfileLocal::PROFILE_READ);
	// A cut is a length, so cut == closing still leaves the brace out and has to be refused. The
	// text ends in the brace and two newlines, which leaves two cuts, closing + 1 and closing + 2,
	// that must read as whole.
	const size_t closing = whole.rfind('}');
	for (size_t cut = 0; cut < whole.size(); ++cut) {
		zoxDict out;
		zoxStr error;
		const auto result = zoxMorvaneProfileLocal::ParseProfileText("t",
			reinterpret_cast<const unsigned char*>(whole.data()), cut, out, &error);
		if (cut > closing) {
			EXPECT_EQ(result, zoxMorvaneProfileLocal::PROFILE_READ) << "only the final blank lines are gone";
			EXPECT_EQ(out.Count(), full.Count());
		} else {
			EXPECT_NE(result, zoxMorvaneProfileLocal::PROFILE_READ) << "cut at " << cut;
			// PROFILE_NO_ENTRIES is the one refusal allowed to come without a message; it stands
			// for a text with nothing in it to name.
			EXPECT_TRUE(result == zoxMorvaneProfileLocal::PROFILE_NO_ENTRIES || !error.IsEmpty())
				<< "a refusal says why, cut at " << cut;
		}
	}
}

TEST_F(ProfileTest, ProfileTextReaderFindsTheProfileBlock) {
	struct case_s {
		const char* text;
		zoxMorvaneProfileLocal::profileRead_e expected;
		const char* key;
		const char* value;
	};
	// Another block before the profile is skipped. A missing closing brace is damage even after a
	// good entry, while a missing newline after the brace is not. Text with nothing but a comment
	// has no entries, and text with other blocks alone has no profile.
	const case_s cases[] = {
		{"profile\n{\n    stat.a \"1\"\n}\n", zoxMorvaneProfileLocal::PROFILE_READ, "stat.a", "1"},
		{"other { a \"1\" }\nprofile { stat.b \"12.5\" }", zoxMorvaneProfileLocal::PROFILE_READ, "stat.b", "12.5"},
		{"profile { stat.c \"2\"", zoxMorvaneProfileLocal::PROFILE_DAMAGED, nullptr, nullptr},
		{"profile\n{\n    stat.c \"2\"\n    stat", zoxMorvaneProfileLocal::PROFILE_DAMAGED, nullptr, nullptr},
		{"profile\n{\n    stat.c \"2\"\n}", zoxMorvaneProfileLocal::PROFILE_READ, "stat.c", "2"},
		{"// nothing\n", zoxMorvaneProfileLocal::PROFILE_NO_ENTRIES, nullptr, nullptr},
		{"other { }", zoxMorvaneProfileLocal::PROFILE_NO_PROFILE, nullptr, nullptr},
		{"profile stat.d \"1\"", zoxMorvaneProfileLocal::PROFILE_DAMAGED, nullptr, nullptr},
		{"profile { stat.e \"1", zoxMorvaneProfileLocal::PROFILE_DAMAGED, nullptr, nullptr},
	};
	for (const case_s& c : cases) {
		zoxDict out;
		zoxStr error;
		EXPECT_EQ(zoxMorvaneProfileLocal::ParseProfileText("t", reinterpret_cast<const unsigned char*>(c.text),
					  std::strlen(c.text), out, &error),
			c.expected)
			<< c.text;
		// Rows that expect a refusal have no key, and nothing is claimed about what the dictionary
		// then holds.
		if (c.key) {
			zoxHashKey* entry = out.Find(c.key);
			ASSERT_NE(entry, nullptr) << c.text;
			EXPECT_STREQ(entry->Value().c_str(), c.value);
		}
	}
}

TEST_F(ProfileTest, AnEntryTheGameCannotAddToReadsAsItsDefaultAndIsNamed) {
	struct case_s {
		const char* value;
		bool kept;
	};
	// Fitting in 32 bits is not enough: -2147483648 fits and is refused, while 1073741824, which
	// is 2 to the power 30, is kept. Kept values thus leave room for later additions. The rows do
	// not fix the exact limit between those two.
	const case_s cases[] = {
		{"nan", false}, {"inf", false}, {"1e30", false}, {"2147483648", false}, {"-2147483648", false},
		{"text", false}, {"", false}, {"12abc", false}, {"123", true}, {"-5", true}, {"12.500000", true},
		{"1073741824", true},
	};
	for (const case_s& c : cases) {
		// A good entry stands before the tested one, so each row also shows that a refused value
		// costs nothing but itself.
		const std::string text = std::string("profile\n{\n    stat.kept \"3\"\n    stat.x \"") + c.value + "\"\n}\n";
		zoxDict out;
		zoxStr error;
		ASSERT_EQ(zoxMorvaneProfileLocal::ParseProfileText("profile.zdict",
					  reinterpret_cast<const unsigned char*>(text.data()), text.size(), out, &error),
			zoxMorvaneProfileLocal::PROFILE_READ)
			<< c.value;
		EXPECT_EQ(out.HasKey("stat.x"), c.kept) << c.value;
		EXPECT_TRUE(out.HasKey("stat.kept")) << c.value << ": the other entries stay";
		if (c.kept) {
			EXPECT_TRUE(error.IsEmpty()) << c.value << ": " << error.c_str();
		} else {
			const std::string named = std::string("entry stat.x value \"") + c.value + "\"";
			EXPECT_NE(std::string(error.c_str()).find(named), std::string::npos) << error.c_str();
			EXPECT_NE(std::string(error.c_str()).find("it reads as its default"), std::string::npos) << error.c_str();
		}
	}
	// A hundred thousand braces inside the block: each pair reads as an entry
	// named "{", and none is kept to be written back.
	std::string braces = "profile\n{\n    stat.kept \"3\"\n";
	// The number of braces is even, so they pair off and the closing brace on the next line still
	// ends the block; with an odd number the last one would pair with it.
	braces.append(100000, '{');
	braces += "\n}\n";
	zoxDict out;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneProfileLocal::ParseProfileText("profile.zdict",
				  reinterpret_cast<const unsigned char*>(braces.data()), braces.size(), out, &error),
		zoxMorvaneProfileLocal::PROFILE_READ);
	// What is left is stat.kept. The message gives the remaining refusals as a number, so 50000
	// bad entries do not make it endless.
	EXPECT_EQ(out.Count(), 1u);
	EXPECT_NE(std::string(error.c_str()).find(" more is not a name and number the profile holds"), std::string::npos)
		<< error.c_str();
}

TEST(ProfileLevelFiles, GoldIsCountedFromThePickupsAndTheEnemiesThatCarryIt) {
	FakeLevels levels;
	// In the first row two of the four pickups are gold, whatever their modifier. Of the enemies
	// one counts: 7 is a crystal, and -9 must be read as a signed 16-bit number and not match 9.
	const struct {
		const char* name;
		std::vector<unsigned char> pickups;
		std::vector<unsigned char> enemies;
		int32_t expectedPickups;
		int32_t expectedEnemies;
	} cases[] = {
		{"bars among crystals", LevelFile("QMLD", 1, 4, 30, 26, {{9, -1}, {7, -1}, {9, 0}, {3, -1}}),
			LevelFile("QMLD", 3, 3, 56, 48, {{9, 0}, {7, 0}, {-9, 0}}), 2, 1},
		{"no gold", LevelFile("QMLD", 1, 1, 30, 26, {{7, -1}}), LevelFile("QMLD", 3, 1, 56, 48, {{7, 0}}), 0, 0},
		{"a foreign file", LevelFile("QMLX", 1, 1, 30, 26, {{9, -1}}), LevelFile("qmld", 3, 1, 56, 48, {{9, 0}}), 0, 0},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxMorvaneProfileLocal::CountGoldPickups(c.pickups.data(), c.pickups.size(), levels), c.expectedPickups)
			<< c.name;
		EXPECT_EQ(zoxMorvaneProfileLocal::CountGoldEnemies(c.enemies.data(), c.enemies.size(), levels), c.expectedEnemies)
			<< c.name;
	}
}

TEST(ProfileLevelFiles, CrystalsAreCountedFromWholeRecordsOfKnownFiles) {
	FakeLevels levels;
	struct case_s {
		const char* name;
		std::vector<unsigned char> pickups;
		std::vector<unsigned char> enemies;
		int32_t expectedPickups;
		int32_t expectedEnemies;
		int32_t triggerModified;
	};
	// Pickup files must have version 1 and enemy files version 3, and the magic is case-sensitive.
	// A count larger than the data stops at the last whole record, so 500 claimed with two present
	// gives 2, and a negative count gives none. The cut files end before the 10-byte header does.
	const case_s cases[] = {
		{"two of three crystals, one with a trigger",
			LevelFile("QMLD", 1, 3, 30, 26, {{7, -1}, {3, 0}, {7, 2}}),
			LevelFile("QMLD", 3, 2, 56, 48, {{7, 0}, {-7, 0}}), 2, 1, 1},
		{"foreign magic", LevelFile("QMLX", 1, 1, 30, 26, {{7, -1}}), LevelFile("qmld", 3, 1, 56, 48, {{7, 0}}), 0,
			0, 0},
		{"other versions", LevelFile("QMLD", 2, 1, 30, 26, {{7, -1}}), LevelFile("QMLD", 1, 1, 56, 48, {{7, 0}}), 0,
			0, 0},
		{"a count past the end", LevelFile("QMLD", 1, 500, 30, 26, {{7, -1}, {7, -1}}),
			LevelFile("QMLD", 3, 32767, 56, 48, {{7, 0}}), 2, 1, 0},
		{"a negative count", LevelFile("QMLD", 1, -2, 30, 26, {{7, -1}}), LevelFile("QMLD", 3, -1, 56, 48, {{7, 0}}),
			0, 0, 0},
		{"cut inside the header", {'Q', 'M', 'L', 'D', 1, 0}, {'Q'}, 0, 0, 0},
	};
	for (const case_s& c : cases) {
		// A new list for each row. It collects crystals that have a trigger modifier: in the first
		// row the crystal with -1 has none and the pickup of type 3 is no crystal, which leaves
		// the one with 2.
		zoxArray<int32_t> modified;
		EXPECT_EQ(zoxMorvaneProfileLocal::CountCrystalPickups(c.pickups.data(), c.pickups.size(), levels, &modified),
			c.expectedPickups)
			<< c.name;
		EXPECT_EQ(static_cast<int32_t>(modified.Length()), c.triggerModified) << c.name;
		EXPECT_EQ(zoxMorvaneProfileLocal::CountCrystalEnemies(c.enemies.data(), c.enemies.size(), levels),
			c.expectedEnemies)
			<< c.name;
	}
}

}
