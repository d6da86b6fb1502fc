// The campaign's screens over the recording driver: which levels the level
// select lists (the profile's unlocks, or every level under the cheat), the
// profile's records beside each, choosing one, starting it from its
// description (asking first while cheats are in use), and the intermission:
// the end-of-level record, the unlocked levels in turn, the cheat code it
// rewards, the back keys it ignores and where "continue" leads.
#include "CampaignMenusFixture.h"

#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/menu/zoxUILevelSelectInstance.h"
#include "social/zoxSocialManager.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The three levels differ only in how they open: lsfirst is open by definition, lssecond names
// level 0 as the completion it requires, and lsthird names level 1. A test that unlocks nothing
// therefore still has one level to list, and the other two stay locked until it calls Unlock or
// turns the cheat on.
constexpr const char* kLevels = "SP_Level 0 { filename lsfirst bUnlocked 1 }\n"
								"SP_Level 1 { filename lssecond requiredMapCompletion 0 }\n"
								"SP_Level 2 { filename lsthird requiredMapCompletion 1 }\n";

// Cheat unlocks, the achievements switch and the session record are reached through globals and
// not through the fixture, so each test changes state that the next one would see. SetUp notes the
// first two and TearDown puts them back. The pending level is cleared on the way in, the
// intermission record on the way out.
class LevelSelectTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		Load(kLevels, "",
			{{"levels/lsfirst/lsfirst.mis", "First Light\r\nFly in and clear the shaft."},
				{"levels/lssecond/lssecond.mis", "Second Wind\r\nHold the works."},
				{"levels/lsthird/lsthird.mis", "Third Rail\r\nRide the line."}});
		// This has to run before a test body touches the cheat manager, as several bodies lock
		// every cheat first and would otherwise leave them all locked.
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			m_unlocked[cheat] = zoxGame::cCheatManager->IsUnlocked(static_cast<zoxCheatManager::cheat_e>(cheat));
		}
		m_achievementsDisabled = zoxSocial::cManager->AchievementsDisabled();
		zoxGame::Session().pendingLevel.Clear();
	}
	void TearDown() override {
		CampaignMenusTest::TearDown();
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			const auto which = static_cast<zoxCheatManager::cheat_e>(cheat);
			// Both arms of a conditional must be void if one is, hence the cast that discards
			// EnableCheat's result.
			m_unlocked[cheat] ? (void)zoxGame::cCheatManager->EnableCheat(which, false)
							  : zoxGame::cCheatManager->DisableCheat(which);
		}
		zoxSocial::cManager->SetAchievementsDisabled(m_achievementsDisabled);
		zoxGame::Session().intermission = intermissionInfo_s{};
	}

	// Writes the same kind of profile stat that the record tests set by hand: Unlock("lsfirst")
	// sets "stat.lsfirst.bUnlocked" to 1. It changes the profile only, so the tests call it before
	// they open the screen that should show the level.
	static void Unlock(const char* level) { zoxGame::cProfile->SetStat(("stat." + std::string(level) + ".bUnlocked").c_str(), 1); }

	// Reads the names from the screen's own entries rather than from its labels. The cast is
	// unchecked, so the open menu must be a zoxUILevelSelectInstance. The row check is not fatal:
	// a wrong row is reported and the names are still returned in full.
	std::vector<std::string> Entries() {
		std::vector<std::string> names;
		auto* select = static_cast<zoxUILevelSelectInstance*>(menu);
		for (uint32_t i = 0; i < select->m_entries.Length(); ++i) {
			names.emplace_back(select->m_entries[i].name.c_str());
			EXPECT_EQ(select->m_entries[i].nav.row, static_cast<int32_t>(i)) << "entries stand one per row";
		}
		return names;
	}

	// Indexed by the value of cheat_e, one slot for each cheat below CHEAT_COUNT.
	bool m_unlocked[zoxCheatManager::CHEAT_COUNT] = {};
	bool m_achievementsDisabled = false;
};

}

// A locked level leaves no empty row behind. With lsfirst and lsthird unlocked, "Third Rail" is
// entry 1, and Entries checks that it stands in row 1, not row 2.
TEST_F(LevelSelectTest, ListsTheLevelsTheProfileUnlockedOrEveryLevelUnderTheCheat) {
	const struct {
		const char* name;
		std::vector<const char*> unlocked;
		uint32_t cheats;
		std::vector<std::string> listed;
	} kCases[] = {
		{"a fresh profile", {"lsfirst"}, 0, {"First Light"}},
		{"a gap in the unlocks", {"lsfirst", "lsthird"}, 0, {"First Light", "Third Rail"}},
		{"a fresh profile opens what the definitions open", {}, 0, {"First Light"}},
		{"locked levels under the cheat", {"lsfirst"}, CHEAT_CHEAT7, {"First Light", "Second Wind", "Third Rail"}},
		{"another cheat lists nothing more", {"lsfirst"}, CHEAT_GORE, {"First Light"}},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		// Unlocks pile up in the profile, so without the reset the third case, which unlocks
		// nothing, would still list "Third Rail" from the second.
		zoxGame::cProfile->Reset();
		for (const char* level : c.unlocked) {
			Unlock(level);
		}
		game.SetCheatFlags(c.cheats);
		Open("zoxUILevelSelectInstance");
		EXPECT_EQ(Entries(), c.listed);
	}
}

TEST_F(LevelSelectTest, APlayedLevelShowsItsRecordsAndANewOneShowsNotAvailable) {
	Unlock("lsfirst");
	Unlock("lssecond");
	zoxMorvaneProfile& profile = *zoxGame::cProfile;
	// bPlayed decides whether records show at all. lsfirst has it and shows its numbers as found /
	// total; lssecond has a total of 9 gold but no bPlayed, so it shows "N/A" throughout and
	// carries the extra "New" label.
	profile.SetStat("stat.lsfirst.bPlayed", 1);
	profile.SetStat("stat.lsfirst.playTime", zoxMorvaneProfileLocal::PackTime(1, 2, 3));
	profile.SetStat("stat.lsfirst.gold", 3);
	profile.SetStat("stat.lsfirst.totalGold", 5);
	profile.SetStat("stat.lsfirst.secrets", 1);
	profile.SetStat("stat.lsfirst.totalSecrets", 4);
	profile.SetStat("stat.lsfirst.crystals", 2);
	profile.SetStat("stat.lsfirst.totalCrystals", 6);
	// Totals of a level never played are not shown.
	profile.SetStat("stat.lssecond.totalGold", 9);
	Open("zoxUILevelSelectInstance");
	const std::vector<std::string> labels = Labels();
	const std::vector<std::string> expected = {"Level Select", "First Light", "Best time", "01:02:03", "Secrets found",
		"1 / 4", "Gold found", "3 / 5", "Crystals found", "2 / 6", "Second Wind", "New", "Best time", "N/A",
		"Secrets found", "N/A", "Gold found", "N/A", "Crystals found", "N/A"};
	// Must be fatal: the next line takes expected.size() labels from the start and would run past
	// the end of a shorter list. Only this prefix is compared, so labels after the last record are
	// free to change.
	ASSERT_GE(labels.size(), expected.size());
	EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + static_cast<long>(expected.size())), expected);
}

TEST_F(LevelSelectTest, ChoosingALevelKeepsItAndOpensItsDescription) {
	Unlock("lsfirst");
	Unlock("lssecond");
	game.SetPendingGameState(GAMESTATE_NONE);
	Open("zoxUILevelSelectInstance");
	// The cursor starts on row 0, so one step down reaches "Second Wind".
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	ASSERT_EQ(stack.menus.pushed, std::vector<std::string>{"zoxUILevelDescriptionInstance"});
	EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "levels/lssecond/lssecond");
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << "chosen, not started";

	// The stack only records the name that was pushed, so the test opens the description itself.
	// The description finds its level through the session's pendingLevel, which the choice above
	// has just set.
	Open("zoxUILevelDescriptionInstance");
	const std::vector<std::string> labels = Labels();
	EXPECT_EQ(Count("Second Wind"), 1) << "the name of the chosen level";
	EXPECT_EQ(Count("Hold the works."), 1) << "its briefing: " << ::testing::PrintToString(labels);
	EXPECT_EQ(Count("Start Level"), 1);
}

// Whether the question appears depends on the achievements switch, not on the cheat flags: all
// three cases run with CHEAT_GOD and CHEAT_GORE on, yet the first is asked nothing. Both answers
// start the level. Yes also drops CHEAT_GOD but leaves CHEAT_GORE, so the flags end as CHEAT_GORE
// alone.
TEST_F(LevelSelectTest, StartingALevelAsksFirstWhileCheatsAreInUse) {
	const struct {
		const char* name;
		bool cheatsUsed;
		int answer; // -1 no question, 0 No, 1 Yes
		uint32_t cheatsAfter;
	} kCases[] = {
		{"no cheats", false, -1, CHEAT_GOD | CHEAT_GORE},
		{"cheats kept", true, 0, CHEAT_GOD | CHEAT_GORE},
		{"cheats turned off", true, 1, CHEAT_GORE},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		// A fresh recorder zeroes the counts and questions of the case before, which the checks on
		// clears and questions rely on. It also loses the open flag, so that is set again.
		stack.menus = RecordingMenus{};
		stack.menus.open = true;
		game.SetPendingGameState(GAMESTATE_NONE);
		// Mode 3 here and three players below are deliberately not the values expected afterwards,
		// so the checks for 0 and 1 pass only if starting the level sets them.
		game.SetGameMode(3);
		game.SetCheatFlags(CHEAT_GOD | CHEAT_GORE);
		zoxSocial::cManager->SetAchievementsDisabled(c.cheatsUsed);
		zoxGame::Session().pendingLevel = "levels/lsthird/lsthird";
		ScopedSetting players("g_desiredlocalplayers", 3);
		Open("zoxUILevelDescriptionInstance");
		Key(AG_KEY_RETURN);
		if (c.answer >= 0) {
			ASSERT_EQ(stack.menus.questions, std::vector<std::string>{"$cheats_active_prompt"});
			EXPECT_FALSE(stack.menus.lastDefaultYes) << "the cursor starts on No";
			EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << "nothing starts before the answer";
			// The recorder keeps the callback instead of showing a dialog, so the test gives the
			// answer by calling it directly.
			c.answer == 1 ? stack.menus.lastConfirm->OnYes() : stack.menus.lastConfirm->OnNo();
		} else {
			EXPECT_TRUE(stack.menus.questions.empty());
		}
		EXPECT_EQ(stack.menus.clears, 1) << "the menus close";
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
		EXPECT_EQ(game.GetGameMode(), 0) << "single player";
		EXPECT_EQ(players->GetInt(), 1) << "one rider";
		EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "levels/lsthird/lsthird");
		EXPECT_EQ(game.GetCheatFlags(), c.cheatsAfter);
	}
}

TEST_F(LevelSelectTest, TheIntermissionShowsTheRecordAndRewardsTheFirstLockedCheat) {
	// The reward goes to a locked cheat, so all of them are locked to make the first in the reward
	// order the expected one.
	for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
		zoxGame::cCheatManager->DisableCheat(static_cast<zoxCheatManager::cheat_e>(cheat));
	}
	intermissionInfo_s& record = zoxGame::Session().intermission;
	record.levelName = "lsfirst";
	// Killing 7 of 7 enemies is what earns the reward here; secrets and gold are left incomplete.
	record.kills = 7;
	record.enemies = 7;
	record.secretsFound = 1;
	record.secretsTotal = 3;
	record.goldCollected = 2;
	record.goldTotal = 4;
	record.crystalsFound = 0;
	record.crystalsTotal = 1;
	record.hours = 0;
	record.minutes = 12;
	record.seconds = 5;
	Open("zoxUIIntermissionInstance");
	EXPECT_EQ(Count("Level statistics - First Light"), 1)
		<< "the heading names the level as its mission text does: " << ::testing::PrintToString(Labels());
	EXPECT_EQ(ValueAfter("Completion time"), "00:12:05");
	EXPECT_EQ(ValueAfter("Enemies killed"), "7 / 7");
	EXPECT_EQ(ValueAfter("Secrets found"), "1 / 3");
	EXPECT_EQ(ValueAfter("Gold found"), "2 / 4");
	EXPECT_EQ(ValueAfter("Crystals found"), "0 / 1");
	EXPECT_EQ(Count("Level unlocked"), 0) << "this completion unlocked nothing";
	EXPECT_EQ(ValueAfter("Cheat code found"), "SMOOTHSHADE") << "the first cheat of the reward order";
	EXPECT_FALSE(zoxGame::cCheatManager->IsUnlocked(zoxCheatManager::CHEAT_GOURAUD)) << "shown, not unlocked";
	// The code's colour turns round the hues, 1/128 of a turn a tick.
	auto* screen = static_cast<zoxUIIntermissionInstance*>(menu);
	ASSERT_NE(screen->m_pCheatLabel, nullptr);
	const auto hue = [&] {
		float h = 0.0f, s = 0.0f, v = 0.0f;
		screen->m_pCheatLabel->color.RGBToHSV(h, s, v);
		return h;
	};
	// Each pass compares the hue just before and just after one tick. Sixteen steps of 1/128 make
	// an eighth of a turn; the run has to stay clear of the point where the hue wraps to 0, since
	// the difference would turn negative there.
	for (int tick = 0; tick < 16; ++tick) {
		const float before = hue();
		screen->Tick();
		// The colour's bytes round the step down a little.
		EXPECT_GT(hue() - before, 0.0f) << "tick " << tick;
		EXPECT_LE(hue() - before, zoxUIIntermissionInstance::HUE_STEP + 1e-4f) << "tick " << tick;
	}

	Key(AG_KEY_ESCAPE);
	Key(AG_KEY_TAB);
	EXPECT_EQ(stack.menus.pops, 0) << "the back keys do not leave the intermission";
}

// A kind counts as cleared when its total is above zero and everything in it was found; one
// cleared kind among enemies, secrets and gold is enough, and crystals are not passed in. The
// reward is the first locked cheat in a fixed order that is not numeric: 4 comes first, and with
// 4, 11 and 14 taken it is 12. A result of -1 means no reward. The last case leaves only cheat 8
// locked, and as that one has no code the result is -1.
TEST_F(LevelSelectTest, TheRewardNeedsAClearedKindAndALockedCheatWithACode) {
	const struct {
		const char* name;
		int32_t kills, enemies, secretsFound, secretsTotal, gold, goldTotal;
		std::vector<int32_t> unlocked;
		int32_t reward;
	} kCases[] = {
		{"nothing cleared", 3, 4, 0, 2, 1, 3, {}, -1},
		{"no enemies is not every enemy", 0, 0, 0, 0, 0, 0, {}, -1},
		{"all the gold, enemies left", 1, 9, 0, 2, 3, 3, {}, 4},
		{"all the secrets", 0, 9, 2, 2, 0, 3, {}, 4},
		{"the first ones taken", 9, 9, 0, 0, 0, 0, {4, 11, 14}, 12},
		{"the alternative models have no code", 9, 9, 0, 0, 0, 0, {4, 11, 14, 12, 10, 5, 6, 9, 16}, 1},
		{"every cheat with a code taken", 9, 9, 0, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17}, -1},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		for (int32_t cheat = 0; cheat < zoxCheatManager::CHEAT_COUNT; ++cheat) {
			zoxGame::cCheatManager->DisableCheat(static_cast<zoxCheatManager::cheat_e>(cheat));
		}
		for (const int32_t cheat : c.unlocked) {
			zoxGame::cCheatManager->EnableCheat(static_cast<zoxCheatManager::cheat_e>(cheat), false);
		}
		EXPECT_EQ(zoxUIIntermissionInstance::RewardCheat(c.kills, c.enemies, c.secretsFound, c.secretsTotal, c.gold,
					  c.goldTotal),
			c.reward);
	}
}

// The name shown follows from ticks / 180, modulo the number of levels: 359 / 180 gives 1, "Third
// Rail", and 540 / 180 gives 3, which wraps to 0 and "Second Wind".
TEST_F(LevelSelectTest, TheIntermissionShowsEachUnlockedLevelFor180Ticks) {
	intermissionInfo_s& record = zoxGame::Session().intermission;
	record.unlockedLevels.Add(zoxStr("Second Wind"));
	record.unlockedLevels.Add(zoxStr("Third Rail"));
	record.unlockedLevels.Add(zoxStr("Bonus Vault"));
	auto* screen = Open<zoxUIIntermissionInstance>("zoxUIIntermissionInstance");
	const std::vector<std::pair<int, std::string>> kShown = {
		{0, "Second Wind"}, {179, "Second Wind"}, {180, "Third Rail"}, {359, "Third Rail"}, {360, "Bonus Vault"},
		{540, "Second Wind"}};
	// Runs on across the rows, so each row ticks only the difference from the one before and the
	// rows must stay in ascending order.
	int ticked = 0;
	for (const auto& [tick, name] : kShown) {
		for (; ticked < tick; ++ticked) {
			screen->Tick();
		}
		EXPECT_EQ(ValueAfter("Level unlocked"), name) << "after " << tick << " ticks";
	}
}

// Pushing the list before the description leaves the list underneath, so going back from the
// briefing lands there. Completing level 2, the last one, pushes nothing and asks for the credits
// even though lssecond is unlocked.
TEST_F(LevelSelectTest, ContinueLeadsToTheUnlockedLevelsDescriptionBackToTheListOrAtTheEndToTheCredits) {
	const struct {
		const char* name;
		int32_t completed;
		bool nextUnlocked;
		std::vector<std::string> pushed;
		std::string selected;
		int32_t state;
	} kCases[] = {
		{"the next level is open: its briefing over the list, where its back keys lead", 0, true,
			{"zoxUILevelSelectInstance", "zoxUILevelDescriptionInstance"}, "levels/lssecond/lssecond", GAMESTATE_NONE},
		{"the next level is still locked", 0, false, {"zoxUILevelSelectInstance"}, "", GAMESTATE_NONE},
		{"the last level ends the campaign with the credits", 2, true, {}, "", GAMESTATE_CREDITS},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.name);
		zoxGame::cProfile->Reset();
		if (c.nextUnlocked) {
			Unlock("lssecond");
		}
		stack.menus = RecordingMenus{};
		zoxGame::Session().pendingLevel.Clear();
		game.SetPendingGameState(GAMESTATE_NONE);
		zoxGame::Session().intermission.level = c.completed;
		Open("zoxUIIntermissionInstance");
		Key(AG_KEY_RETURN);
		EXPECT_EQ(stack.menus.clears, 1);
		EXPECT_EQ(stack.menus.pushed, c.pushed);
		// The right side is a std::string, so this compares the text and not the pointers.
		EXPECT_EQ(zoxGame::Session().pendingLevel.c_str(), c.selected);
		EXPECT_EQ(game.GetPendingGameState(), c.state);
	}
	// The last case leaves GAMESTATE_CREDITS pending.
	game.SetPendingGameState(GAMESTATE_NONE);
}

// Loads its own two definitions in place of the fixture's three. While locked, the level is listed
// under a caption ending in "- locked", with the crystals held against the 30 needed. Once opened
// that caption is gone, and ValueAfter returns its "<no ...>" text for a caption it cannot find.
TEST_F(LevelSelectTest, ALevelLockedBehindCrystalsShowsWhatItNeedsUntilItOpens) {
	Load("SP_Level 0 { filename lsfirst bUnlocked 1 }\n"
		 "SP_Level 1 { filename lsvault minCrystals 30 }\n",
		"", {{"levels/lsvault/lsvault.mis", "Glass Vault\r\nThe hidden one."}});
	zoxGame::cProfile->Reset();
	const std::string caption = "Glass Vault - locked";
	const struct {
		const char* screen;
		bool opened;
		std::string shown;
	} kCases[] = {
		{"zoxUILevelSelectInstance", false, "0 / 30 crystals"},
		{"zoxUILevelSelectInstance", true, "<no " + caption + ">"},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(std::string(c.screen) + (c.opened ? ", opened" : ", locked"));
		// The profile is not reset between the cases, so the locked case has to come first.
		if (c.opened) {
			Unlock("lsvault");
		}
		Open(c.screen);
		EXPECT_EQ(ValueAfter(caption), c.shown) << ::testing::PrintToString(Labels());
	}
}

TEST_F(LevelSelectTest, TheListReopensWhereItWasUnlessItShrank) {
	// Looked up afresh on each call, because every Open can put another screen, with its own
	// scroll box, behind menu.
	const auto scrollBox = [&] {
		return static_cast<AG_ZoxScrollBox*>(menu->m_pControlMap->ObjectForName(zoxUILevelSelectInstance::SCROLL_BOX, nullptr));
	};
	game.SetCheatFlags(CHEAT_CHEAT7);
	Open("zoxUILevelSelectInstance");
	ASSERT_NE(scrollBox(), nullptr);
	// The cursor on the last level scrolls the list to it.
	Key(AG_KEY_DOWN);
	Key(AG_KEY_DOWN);
	Advance();
	menu->SavePosition();
	const float closing = scrollBox()->scrollOffset;
	// If the list had not scrolled, the saved offset would equal the 0 expected after shrinking,
	// and the two cases below could not be told apart.
	ASSERT_GT(closing, 0.0f);

	// The second number of the cursor is the row. With the cheat on, row 2 exists again and both
	// row and offset return; with it off the saved row is gone, so the list opens at the top.
	const struct {
		const char* name;
		uint32_t cheats;
		float offset;
		std::pair<int, int> cursor;
	} kReopened[] = {
		{"as many levels", CHEAT_CHEAT7, closing, {0, 2}},
		{"fewer levels: the cheat is off", 0, 0.0f, {0, 0}},
	};
	for (const auto& c : kReopened) {
		SCOPED_TRACE(c.name);
		game.SetCheatFlags(c.cheats);
		Open("zoxUILevelSelectInstance");
		EXPECT_FLOAT_EQ(scrollBox()->scrollOffset, c.offset);
		EXPECT_EQ(Cursor(), c.cursor);
	}
}

// The jump needs a list that has grown since it was last shown, not merely a level marked New. In
// the second case lssecond is still unplayed, but the count is unchanged, so the cursor returns to
// row 0. That is the place saved here, as no later step calls SavePosition again.
TEST_F(LevelSelectTest, TheListOpensOnALevelUnlockedSinceItWasLastShown) {
	Unlock("lsfirst");
	Open("zoxUILevelSelectInstance");
	ASSERT_EQ(Entries(), std::vector<std::string>{"First Light"});
	menu->SavePosition();
	const struct {
		const char* name;
		const char* played;
		const char* unlocked;
		std::pair<int, int> cursor;
	} kOpened[] = {
		{"a level unlocked: on it, marked New", "lsfirst", "lssecond", {0, 1}},
		{"as many levels again: where it was left", nullptr, nullptr, {0, 0}},
		{"one more, the one before played: on the newest", "lssecond", "lsthird", {0, 2}},
	};
	for (const auto& c : kOpened) {
		SCOPED_TRACE(c.name);
		// Marking the earlier level as played leaves the one just unlocked as the only new entry,
		// so the expected row is unambiguous.
		if (c.played != nullptr) {
			zoxGame::cProfile->SetStat(("stat." + std::string(c.played) + ".bPlayed").c_str(), 1);
		}
		if (c.unlocked != nullptr) {
			Unlock(c.unlocked);
		}
		Open("zoxUILevelSelectInstance");
		EXPECT_EQ(Cursor(), c.cursor);
	}
}
