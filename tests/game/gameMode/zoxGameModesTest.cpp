// The rule sets: the class each mode number makes and what its Init gives
// it, the game instance keeping or replacing the rules as the number
// changes, the base's answers, cheats under each mode, and the shared
// multiplayer calls (a new game, the bikes of a level start, leaving a
// level) over the rooms fixture "chain" (three 1024-unit rooms along x).
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "game/entities/zoxMorvaneCheckpointStatus.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "social/zoxSocialManager.h"
#include "support/AssertRecorder.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// A state that only runs: the rule sets are what is tested.
class IdleModesState : public zoxGameState {
	ZOX_DECLARE_CLASS(IdleModesState)
};

}

// Stands outside the unnamed namespace, which is closed before it and opened again after it. SetUp
// puts this class's info into the state table.
ZOX_IMPLEMENT_CLASS(IdleModesState, zoxGameState)

namespace {

struct modeCase_s {
	int32_t mode;
	const char* className;
	const char* name;
	bool pausable;
	bool cheats;
	bool teamGame;
	// The campaign's lives and gold bars, which the pickups and the HUD ask for.
	bool keepsLives;
};

// The position of a row must equal its mode number, because the test that switches modes looks up
// its expectation as kModes[c.to]. A new mode goes in at the index of its number.
const modeCase_s kModes[] = {
	{0, "zoxGameModeSP", "Singleplayer", true, true, false, true},
	{1, "zoxGameModeDM", "Free For All", false, false, false, false},
	{2, "zoxGameModeFlagChase", "Flag Chase", false, false, true, false},
	{3, "zoxGameModeBounty", "Bounty", false, false, false, false},
	{4, "zoxGameModeTeamBounty", "Team Bounty", false, false, true, false},
	{5, "zoxGameModeTeamDM", "Team Deathmatch", false, false, true, false},
	{6, "zoxGameModeCTF", "Capture The Flag", false, false, true, false},
};

// The game behind zoxGame::cLocal is global and outlives each test, so SetUp and TearDown both
// bring it back to mode 0 with no cheat flags and achievements enabled. The derived level fixture
// calls both.
class GameModesTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The whole state table is copied, not just the two entries replaced below, so TearDown
		// can put it back without knowing which ones changed.
		std::copy(std::begin(zoxGameLocal::gameStateObjects), std::end(zoxGameLocal::gameStateObjects), m_savedStates);
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &IdleModesState::info;
		zoxGameLocal::gameStateObjects[GAMESTATE_PLAYLOOP] = &IdleModesState::info;
		game.SetCheatFlags(0);
		Select(0);
		zoxSocial::cManager->SetAchievementsDisabled(false);
	}

	void TearDown() override {
		// Select ticks the game into the title screen state, so it has to run while the idle state
		// is still in the table. After the copy below it would enter the real title screen.
		Select(0);
		game.SetCheatFlags(0);
		zoxSocial::cManager->SetAchievementsDisabled(false);
		std::copy(std::begin(m_savedStates), std::end(m_savedStates), zoxGameLocal::gameStateObjects);
	}

	// The rules of a mode number as a state change leaves them.
	zoxGameMode* Select(int32_t mode) {
		// The number is set first and the tick then carries out the pending state change, so the
		// rules object is fetched only after the tick. The returned pointer should not be used
		// once another Select has changed the mode.
		game.SetGameMode(mode);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		return game.GetGameModeObject();
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;

private:
	zoxRTTI* m_savedStates[GAMESTATE_COUNT] = {};
};

}

TEST_F(GameModesTest, EachModeNumberMakesItsOwnRuleSetWithItsNameAndFlags) {
	for (const modeCase_s& c : kModes) {
		zoxGameMode* mode = Select(c.mode);
		ASSERT_NE(mode, nullptr) << c.mode;
		EXPECT_EQ(game.GetGameMode(), c.mode);
		EXPECT_STREQ(mode->ClassName(), c.className) << c.mode;
		EXPECT_EQ(zoxGameLocal::gameModeObjects[c.mode], mode->GetInfo()) << c.mode;
		// The parent must be the base's own info object, so a class put between the two in the
		// type information would fail here.
		EXPECT_EQ(mode->GetInfo()->Parent(), &zoxGameMode::info) << c.className << " derives from the base itself";
		ASSERT_NE(mode->m_szName, nullptr) << c.mode;
		EXPECT_STREQ(mode->m_szName, c.name) << c.mode;
		EXPECT_EQ(mode->Pausable(), c.pausable) << c.className;
		EXPECT_EQ(mode->CheatsAllowed(), c.cheats) << c.className;
		EXPECT_EQ(mode->TeamGame(), c.teamGame) << c.className;
		EXPECT_EQ(mode->KeepsLives(), c.keepsLives) << c.className;
	}
}

TEST_F(GameModesTest, TheSameNumberKeepsTheRulesAndTheirStateAnotherReplacesAndInitialisesThem) {
	const struct {
		int32_t from;
		int32_t to;
		bool kept;
	} cases[] = {
		{0, 0, true}, {1, 1, true}, {6, 6, true}, {4, 4, true},
		{1, 5, false}, {2, 6, false}, {0, 3, false}, {4, 0, false}, {6, 2, false},
	};
	for (const auto& c : cases) {
		// For a pair such as 6 to 6 this first Select makes the rules and the second must leave
		// them alone. For 1 to 5 the second must make new ones.
		zoxGameMode* before = Select(c.from);
		ASSERT_NE(before, nullptr);
		// Marks only a second Init would wipe out.
		before->m_szName = "marked";
		before->m_byFlags = 0x80;
		zoxGameMode* after = Select(c.to);
		ASSERT_NE(after, nullptr);
		const modeCase_s& expected = kModes[c.to];
		EXPECT_STREQ(after->ClassName(), expected.className) << c.from << " to " << c.to;
		if (c.kept) {
			EXPECT_EQ(after, before) << c.from << " to " << c.to;
			EXPECT_STREQ(after->m_szName, "marked") << c.from << " to " << c.to << ": no second Init";
			EXPECT_EQ(after->m_byFlags, 0x80) << c.from << " to " << c.to;
		} else {
			// The pointers are not compared here: a new object may be given the address of a freed
			// one, so equal addresses would prove nothing. The name and flags show that Init ran
			// on the new rules.
			EXPECT_STREQ(after->m_szName, expected.name) << c.from << " to " << c.to;
			EXPECT_EQ(after->Pausable(), expected.pausable) << c.from << " to " << c.to;
			EXPECT_EQ(after->CheatsAllowed(), expected.cheats) << c.from << " to " << c.to;
		}
	}
}

TEST_F(GameModesTest, TheBaseIsNeverMadeAndAnswersNoToEveryQuestion) {
	EXPECT_EQ(zoxGameMode::info.Factory()(), nullptr) << "the base has no rules of its own";
	EXPECT_EQ(zoxObject::Create("zoxGameMode"), nullptr);
	// Built directly, without a factory or Init, so the answers below are the constructor's
	// defaults and the base's own virtual methods.
	zoxGameMode base;
	EXPECT_TRUE(base.Pausable()) << "made rules start pausable";
	EXPECT_TRUE(base.CheatsAllowed()) << "and open to cheats";
	EXPECT_FALSE(base.RoundEnded());
	EXPECT_FALSE(base.TeamGame());
	EXPECT_FALSE(base.ShowScoreboard());
	EXPECT_FALSE(base.NetworkParticles());
	EXPECT_FALSE(base.KeepsLives());
	EXPECT_EQ(base.Lives(), 0u);
	for (int32_t player = 0; player < MAX_PLAYERS; ++player) {
		EXPECT_EQ(base.FindPlayerStart(player), nullptr) << player;
	}
}

TEST_F(GameModesTest, CheatCommandsAreRefusedUnderEveryMultiplayerMode) {
	ConsolePrintRecorder printed;
	const struct {
		const char* command;
		uint32_t flag;
	} cheats[] = {{"infiniteammo", 0x1}, {"infinitelives", 0x4}, {"allmap", 0x400}};
	for (const modeCase_s& c : kModes) {
		Select(c.mode);
		for (const auto& cheat : cheats) {
			// Cleared before each command, so a flag set by the previous cheat or mode cannot pass
			// for this one's result.
			game.SetCheatFlags(0);
			printed.clear();
			zox::cCommands->Execute(cheat.command, 0);
			// Only the command's own bit is looked at. "allmap" must give 0x400 under mode 0 and 0
			// under modes 1 to 6.
			EXPECT_EQ(game.GetCheatFlags() & cheat.flag, c.cheats ? cheat.flag : 0u) << c.className << " " << cheat.command;
			std::vector<std::string> texts;
			for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
				texts.push_back(line.text);
			}
			// The refusal is looked for as a whole printed line, newline included, among all lines
			// printed since the clear.
			const bool refused = std::find(texts.begin(), texts.end(), "Cheating has been disabled!\n") != texts.end();
			EXPECT_EQ(refused, !c.cheats) << c.className << " " << cheat.command;
		}
	}
}

namespace {

// A level of three rooms with a start in each of the first two, on the
// default rider's bikes.
class MultiplayerStartTest : public GameModesTest {
protected:
	// The base SetUp comes first so that the game is idle in mode 0 before a level is put in
	// place. Players belong to the shared game, so each is initialised again for every test.
	void SetUp() override {
		GameModesTest::SetUp();
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		// Whatever starts came with the rooms are dropped, so the only ones left are the two whose
		// origins and groups the tests compare.
		level.m_startPositions.Empty();
		for (const levelStartPos_s& start : kStarts) {
			level.m_startPositions.Add(start);
		}
		zoxMorvaneGame::GetLevel().Reset(&level);
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			game.GetPlayer(index)->Init();
		}
	}

	// Bikes go while the level is still set, then the level, then the rules and states of the base
	// fixture.
	void TearDown() override {
		RemoveBikes();
		// The level is a member of this fixture, so the game has to let go of it before the
		// fixture is destroyed. The test without a level has already released it, and this call is
		// then a second one.
		zoxMorvaneGame::GetLevel().Release();
		GameModesTest::TearDown();
	}

	// Removes each bike, clears the player's pointer to it, and lets the object update finish the
	// removal. Players without a bike are skipped, so it can run after a test that has already
	// cleaned up.
	void RemoveBikes() {
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPlayer* player = game.GetPlayer(index);
			if (zoxPuppet* bike = player->m_pActor.Get()) {
				bike->Remove();
			}
			player->m_pActor = nullptr;
		}
		game.UpdateGameObjects();
	}

	// In order of start number, so kStarts[index] is the start of player index. With rooms 1024
	// units long, x = 512 lies in the first room and x = 1536 in the second.
	static inline const levelStartPos_s kStarts[] = {
		{zoxVec3(512.0f, 512.0f, 256.0f), zoxVec3(1.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), 0, 0},
		{zoxVec3(1536.0f, 300.0f, 200.0f), zoxVec3(0.0f, 1.0f, 0.0f), zoxVec3(0.0f, 0.0f, 1.0f), 1, 0},
	};

	levelbuild::LevelHarness harness;
	ScopedBikeSkins skins;
	zoxMorvaneLevel level;
};

}

TEST_F(MultiplayerStartTest, EveryPlayerGetsABikeOfItsOwnOnTheStartOfItsNumber) {
	for (const modeCase_s& c : kModes) {
		if (c.mode == 0) {
			continue;
		}
		zoxGameMode* mode = Select(c.mode);
		std::set<zoxPuppet*> bikes;
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPuppet* bike = mode->FindPlayerStart(index);
			// Stops here on a null bike, since the checks below dereference it.
			ASSERT_NE(bike, nullptr) << c.className << " player " << index;
			// insert reports false in second when the pointer is already in the set, which is how
			// a bike handed to two players shows up.
			EXPECT_TRUE(bikes.insert(bike).second) << c.className << " player " << index << " shares a bike";
			EXPECT_EQ(game.GetPlayer(index)->m_pActor.Get(), bike) << c.className << " player " << index;
			EXPECT_EQ(bike->m_pOwner, game.GetPlayer(index)) << c.className << " player " << index;
			EXPECT_TRUE(bike->m_bAlive) << c.className << " player " << index << ": spawned";
			EXPECT_GT(bike->m_fShield, 0.0f) << c.className << " player " << index << ": spawned";
			// Only players 0 and 1 have a start. Those from 2 up still get a spawned bike, at the
			// zero origin.
			if (index < static_cast<int32_t>(std::size(kStarts))) {
				EXPECT_EQ(bike->m_vOrigin, kStarts[index].origin) << c.className << " player " << index;
				EXPECT_EQ(bike->m_dwGroup, kStarts[index].group) << c.className << " player " << index;
			} else {
				// No start of that number: the bike stays where it was made.
				EXPECT_EQ(bike->m_vOrigin, zoxVec3()) << c.className << " player " << index;
			}
		}
		// The next mode has to begin with players that own no bike, or a bike left from this one
		// could be taken for a new one.
		RemoveBikes();
	}
}

TEST_F(MultiplayerStartTest, WithoutALevelNoBikeIsMadeAndTheGameGoesOn) {
	zoxMorvaneGame::GetLevel().Release();
	for (const modeCase_s& c : kModes) {
		if (c.mode == 0) {
			continue;
		}
		zoxGameMode* mode = Select(c.mode);
		// Made anew for each mode, so the conditions it reports belong to this mode's call alone.
		AssertRecorder asserts;
		app.app.printed.clear();
		EXPECT_EQ(mode->FindPlayerStart(3), nullptr) << c.className;
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{}) << c.className;
		EXPECT_NE(app.app.printed.find(std::string(c.className) + "::FindPlayerStart: no level is loaded"),
			std::string::npos) << c.className << " said: " << app.app.printed;
		EXPECT_EQ(game.GetPlayer(3)->m_pActor.Get(), nullptr) << c.className;
		// Looks at the whole object list, so a bike that was made but never given to the player
		// would be found too.
		EXPECT_TRUE(game.GameObjectList().IsListEmpty()) << c.className;
	}
}

TEST_F(MultiplayerStartTest, ANewGameRebornsEveryPlayerAndHidesTheBikesOfPlayersNotInTheGame) {
	ScopedPlatformImports withDeveloper;
	withDeveloper.imports.console.developer = &zoxEngineCvars::DeveloperMode;
	withDeveloper.Install();
	// Developer mode is on while the "Initializing a new game" line is expected, and is forced
	// back to 0 after the last mode.
	developer.Force("1");
	for (const modeCase_s& c : kModes) {
		if (c.mode == 0) {
			continue;
		}
		zoxGameMode* mode = Select(c.mode);
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPuppet* bike = mode->FindPlayerStart(index);
			ASSERT_NE(bike, nullptr) << c.className << " player " << index;
			zoxPlayer* player = game.GetPlayer(index);
			// Players 0-5 are in the game; every bike starts hidden (a new
			// life shows it again).
			player->m_bPresent = index < 6;
			bike->m_dwFlags |= zoxActor::FLAG_HIDDEN;
			// A value other than 0, so that finding 0 after NewGame shows the player was given a
			// new life.
			player->m_powerLevel = 2;
		}
		// Cleared after the bikes are made, so the text searched below comes from NewGame only.
		app.app.printed.clear();
		mode->NewGame();
		EXPECT_NE(app.app.printed.find(std::string("-----") + c.className + "::NewGame: Initializing a new game-----\n"),
			std::string::npos) << c.className << " said: " << app.app.printed;
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPlayer* player = game.GetPlayer(index);
			zoxPuppet* bike = player->m_pActor.Get();
			ASSERT_NE(bike, nullptr);
			EXPECT_EQ(static_cast<int32_t>(player->m_powerLevel), 0) << c.className << " player " << index << ": a new life";
			// Expected of players 6 and up as well: they are reborn like the rest, but end up
			// hidden, out of play and without hull.
			EXPECT_NE(bike->m_stateFlags & zoxPuppet::STATE_REBORN, 0u) << c.className << " player " << index;
			const bool hidden = (bike->m_dwFlags & zoxActor::FLAG_HIDDEN) != 0;
			EXPECT_EQ(hidden, index >= 6) << c.className << " player " << index;
			EXPECT_EQ(bike->m_bInPlay, index < 6) << c.className << " player " << index;
			EXPECT_EQ(bike->m_fHull > 0.0f, index < 6) << c.className << " player " << index;
		}
		RemoveBikes();
	}
	developer.Force("0");
}

TEST_F(GameModesTest, LeavingALevelForgetsThePlayersRestartPoints) {
	// One point serves all players, as only its address is compared.
	zoxMorvaneRestartPoint point;
	for (const modeCase_s& c : kModes) {
		if (c.mode == 0) {
			continue;
		}
		zoxGameMode* mode = Select(c.mode);
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			game.GetPlayer(index)->m_checkpointStatus.current = &point;
			game.GetPlayer(index)->m_checkpointStatus.previous = &point;
		}
		// Player 7 alone leaves. The others must keep both pointers, which shows that the call
		// does not reset everyone.
		mode->PlayerExitedLevel(7, 0);
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			const zoxMorvaneCheckpointStatus& status = game.GetPlayer(index)->m_checkpointStatus;
			EXPECT_EQ(status.current, index == 7 ? nullptr : &point) << c.className << " player " << index;
			EXPECT_EQ(status.previous, index == 7 ? nullptr : &point) << c.className << " player " << index;
			// The point is local to this test, so no player of the shared game may keep its
			// address afterwards. It also gives the next mode a fresh status.
			game.GetPlayer(index)->m_checkpointStatus.Reset();
		}
	}
}
