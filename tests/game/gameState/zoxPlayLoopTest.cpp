// The play loop over a two-room fixture level: when its updates start, its
// fades, the end of a round, the mirror's place, its commands, the pause
// menu and the quick save keys; the save and load menus over the fixture's
// user folder.
#include "game/gameState/zoxPlayLoop.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxRTTI.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameMode.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvaneMissionTextMgr.h"
#include "game/menu/zoxUIInGameMenuInstance.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/menu/zoxUINotifyMenu.h"
#include "game/menu/zoxUISaveLoadMenu.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/scene/zoxMorvaneScene.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ImmediateRenderCommands.h"
#include "support/RecordingGUI.h"
#include "support/ScopedSetting.h"
#include "support/SilentMessages.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zoxLevelHarness.h"
#include "zoxSTPWriter.h"

namespace {

// The round messages a server sends.
class RoundMessages : public SilentMessages {
public:
	// These go out again and again while a round is ending, so they are counted; the state
	// messages below are kept with their value, since it matters where the clients are sent.
	void EndLevel() override { ++endLevels; }
	void SetGameState(int32_t state) override { states.push_back(state); }
	int32_t endLevels = 0;
	std::vector<int32_t> states;
};

// Counts the ticks the play loop gives the game objects.
class CountingActor : public zoxActor {
public:
	// Counts first and then runs the base tick, so the actor otherwise behaves like any other.
	void Tick() override {
		++ticks;
		zoxActor::Tick();
	}
	int32_t ticks = 0;
};

// A rule set whose round ends when the test says, in the slot of mode 1.
class EndingRules : public zoxGameMode {
	ZOX_DECLARE_CLASS(EndingRules)

public:
	void Init() override { m_byFlags = 0; }
	bool RoundEnded() override { return ended; }
	// Serves player 0 alone and gives null for the rest. The bike gets its start and its owner
	// before it spawns, and the player is marked active once it has.
	zoxPuppet* FindPlayerStart(int32_t player) override {
		if (player != 0) {
			return nullptr;
		}
		auto* bike = static_cast<zoxPuppet*>(zoxPuppet::Create());
		bike->SetPlayerStart(0);
		bike->SetOwner(0);
		bike->Spawn();
		zoxGame::cLocal->SetPlayerActiveInGame(0);
		return bike;
	}
	// Static because the game creates the rules object itself from the class info and the tests
	// hold no pointer to it. The value therefore outlives a test, and SetUp clears it.
	static inline bool ended = false;
};

ZOX_IMPLEMENT_CLASS(EndingRules, zoxGameMode)

class PlayLoopTest : public ::testing::Test {
protected:
	// The toolkit is started here and not in SetUp, so that a derived fixture can leave it out by
	// passing false. SetUp only checks that it came up.
	explicit PlayLoopTest(bool withGUI = true) {
		if (withGUI) {
			gui.emplace();
		}
	}
	// Every test gets its level written anew into the harness folder and begins on the title
	// screen.
	void SetUp() override {
		ASSERT_TRUE(!gui || gui->started);
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		EndingRules::ended = false;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	// A test that stops halfway can leave the game paused with a menu open, so both are undone
	// before the change to the title. The slot of mode 1 and the mirror's setting outlive the test
	// and are put back last.
	void TearDown() override {
		game.SetPaused(false);
		zoxGame::cMenuManager->Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxGameLocal::gameModeObjects[1] = m_savedMode1;
		zox::cCommands->Execute("g_showRearViewMirror 1");
	}

	// Saves go to the fixture's folder for a test's scope; the working folder
	// comes back however the test ends.
	struct savesHere_s {
		explicit savesHere_s(const std::filesystem::path& folder) {
			// The working folder must change first: InitSaveFolder then leads to a saves folder
			// beneath it, which is where the tests look for their files.
			std::filesystem::current_path(folder);
			zoxSaveManagerLocal::Get().InitSaveFolder();
		}
		~savesHere_s() { std::filesystem::current_path(previous); }
		// Initialised before the constructor's body runs, so it holds the folder from before the
		// change.
		const std::filesystem::path previous = std::filesystem::current_path();
	};

	// Into the play loop of the fixture level under mode number mode.
	void Enter(int32_t mode = 0) {
		// Takes two ticks: the first loads the level and leaves the play loop pending, the second
		// enters it. Mode 1 gets the EndingRules class in its slot before the level starts;
		// TearDown puts the old one back.
		if (mode == 1) {
			zoxGameLocal::gameModeObjects[1] = &EndingRules::info;
		}
		zoxMorvaneGame::StartLevel("two", mode, 1);
		game.Tick();
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		ASSERT_NE(PlayLoop(), nullptr);
	}
	// Null while any other state is current, such as the title screen after the level was left.
	zoxPlayLoop* PlayLoop() {
		zoxGameState* state = game.GetGameStateObject();
		return state && state->InstanceOf(&zoxPlayLoop::info) ? static_cast<zoxPlayLoop*>(state) : nullptr;
	}
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			game.Tick();
		}
	}
	// Ticks until a state change is asked for (at most limit); how many it took.
	int32_t TicksUntilAsked(int32_t limit) {
		// Gives 0 when a change is already pending and limit when none was asked for in time, so a
		// caller's limit must lie above the count it expects.
		int32_t ticks = 0;
		while (game.GetPendingGameState() == GAMESTATE_NONE && ticks < limit) {
			game.Tick();
			++ticks;
		}
		return ticks;
	}
	// Null when the player was given no bike, as after a refused level.
	zoxPuppet* Bike() { return game.GetPlayer(0)->m_pActor.Get(); }

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Read when the fixture is built, before a test can replace the slot.
	zoxRTTI* m_savedMode1 = zoxGameLocal::gameModeObjects[1];
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks.
	ScopedBikeSkins skins;
	// The pause menu is a real screen: it needs the GUI toolkit.
	std::optional<ScopedRecordingGUI> gui;
};

// A game whose GUI never started.
class PlayLoopWithoutGUITest : public PlayLoopTest {
protected:
	// The optional GUI stays empty, so the in-game menu cannot be shown.
	PlayLoopWithoutGUITest() : PlayLoopTest(false) {}
};

// FIRST_UPDATE_TICK is 5: after five ticks the loop has counted to 5 while the actor still stands
// at 0 and the fade at 1. The next tick is the first that reaches the actor.
TEST_F(PlayLoopTest, TheObjectsAreFirstUpdatedInTheSixthTickAfterTheStart) {
	Enter();
	CountingActor* actor = new CountingActor;
	// The test's own reference keeps the actor alive while its counter is read; RemoveRef at the
	// end gives it up.
	actor->AddRef();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	EXPECT_EQ(actor->ticks, 0) << "the first five ticks only count";
	EXPECT_EQ(PlayLoop()->TickCount(), zoxPlayLoop::FIRST_UPDATE_TICK);
	EXPECT_EQ(PlayLoop()->Fade(), 1.0f) << "nor does the fade move";
	game.Tick();
	EXPECT_EQ(actor->ticks, 1);
	actor->RemoveRef();
}

// The five counting ticks leave the fade at 1, and then it falls for sixty. After 5 + 59 ticks
// something is still left and the next tick brings it to 0. The comparison is exact, so the fade
// has to stop on 0 itself and not just near it.
TEST_F(PlayLoopTest, ALevelFadesInFromBlackInSixtyTicks) {
	Enter();
	EXPECT_EQ(PlayLoop()->Fade(), 1.0f);
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK + 59);
	EXPECT_GT(PlayLoop()->Fade(), 0.0f);
	game.Tick();
	EXPECT_EQ(PlayLoop()->Fade(), 0.0f) << "clear after sixty moving ticks";
	Ticks(10);
	EXPECT_EQ(PlayLoop()->Fade(), 0.0f) << "and stays so in single player";
}

// At 60 ticks a second the single-player fade takes 60 ticks; in multiplayer eight seconds of play
// are 480 and the four of fading 240, together 720. The limit of 1000 lies above both.
TEST_F(PlayLoopTest, TheEndOfARoundFadesOutAndAsksForTheTitleScreen) {
	// Single player fades out in a second; multiplayer shows play for eight
	// seconds, then fades in four.
	const struct {
		const char* what;
		int32_t mode;
		int32_t ticksToTitle;
	} cases[] = {
		{"single player", 0, 60},
		{"multiplayer", 1, 480 + 240},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Enter(c.mode);
		// Well past the fade-in, down to the resting value.
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK + 200);
		// Multiplayer never clears fully: its fade rests at the hold value, and the one at the
		// round's end starts from there.
		EXPECT_EQ(PlayLoop()->Fade(), c.mode == 0 ? 0.0f : zoxPlayLoop::MULTIPLAYER_FADE_HOLD);
		// The two modes learn of the end in different ways: single player from the level's
		// LEVEL_END variable, mode 1 from its rules.
		if (c.mode == 0) {
			zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
			ASSERT_NE(level, nullptr);
			ASSERT_NE(level->m_cTriggerMgr.m_pLevelEndVar, nullptr) << "the fixture's logic has LEVEL_END";
			level->m_cTriggerMgr.m_pLevelEndVar->value = 1;
		} else {
			EndingRules::ended = true;
		}
		EXPECT_EQ(TicksUntilAsked(1000), c.ticksToTitle);
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
		EXPECT_EQ(PlayLoop()->Fade(), 1.0f);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		EXPECT_EQ(zoxMorvaneGame::CurrentLevel(), nullptr) << "leaving the play loop drops the level";
		// The flag is static and would end the next round as soon as it began.
		EndingRules::ended = false;
	}
}

// Both rows follow the same proportions: x is three quarters of the view's width, the width a
// fifth of it, and the height three quarters of the mirror's own width. For 1280 that is 960, 256
// and 192.
TEST_F(PlayLoopTest, TheMirrorTakesTheTopRightOfTheView) {
	const struct {
		int32_t width, height;
		insetRect_s rect;
	} cases[] = {
		{1280, 1024, {960, 136, 256, 192}},
		{640, 480, {480, 64, 128, 96}},
	};
	for (const auto& c : cases) {
		const insetRect_s rect = zoxPlayLoop::RearViewRect(c.width, c.height);
		EXPECT_EQ(rect.x, c.rect.x) << c.width;
		EXPECT_EQ(rect.y, c.rect.y) << c.width;
		EXPECT_EQ(rect.width, c.rect.width) << c.width;
		EXPECT_EQ(rect.height, c.rect.height) << c.width;
	}
}

// The mirror command is tried on the title screen, as it only flips a setting and needs no level.
// Returning to the title is then asked for from inside the level, and the change itself waits for
// the next tick.
TEST_F(PlayLoopTest, TheMirrorCommandTogglesItsSettingAndReturnToTitleLeavesTheLevel) {
	zoxCvar* setting = zox::cCvars->Get("g_showRearViewMirror");
	ASSERT_NE(setting, nullptr);
	zoxCvar& mirror = *setting;
	ASSERT_TRUE(mirror.GetBool()) << "on by default";
	zox::cCommands->Execute("showrearmirror");
	EXPECT_FALSE(mirror.GetBool());
	zox::cCommands->Execute("showrearmirror");
	EXPECT_TRUE(mirror.GetBool()) << "twice leaves it as it was";

	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("returntotitle");
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
	EXPECT_EQ(zoxMorvaneGame::CurrentLevel(), nullptr);
	// The view belongs to the loop that has just ended, so a pointer left in the player would
	// outlive it.
	EXPECT_EQ(game.GetPlayer(0)->m_pRenderView, nullptr) << "no player keeps a view of the stopped loop";
}

// Opening and pausing are checked apart: multiplayer opens the menu while the game runs on, and a
// bike waiting to respawn gets no menu at all.
TEST_F(PlayLoopTest, MenuActivateOpensTheInGameMenuAndPausesOnlyAPausableGame) {
	const struct {
		const char* what;
		int32_t mode;
		uint32_t deathState;
		bool opens;
		bool pauses;
	} cases[] = {
		{"single player", 0, zoxPuppet::DEATH_ALIVE, true, true},
		{"multiplayer", 1, zoxPuppet::DEATH_ALIVE, true, false},
		{"waiting to respawn", 0, zoxPuppet::DEATH_WAITING, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Enter(c.mode);
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		ASSERT_NE(Bike(), nullptr);
		// Set after the counting ticks and directly on the bike, so no real death has to be played
		// out.
		Bike()->m_deathState = c.deathState;
		zox::cCommands->Execute("menu_activate");
		game.Tick();
		EXPECT_EQ(zoxGame::cMenuManager->IsMenuOpen(), c.opens);
		if (c.opens) {
			EXPECT_STREQ(zoxGame::cMenuManager->OpenMenuClass(), zoxPlayLoop::IN_GAME_MENU);
		}
		EXPECT_EQ(game.IsPaused(), c.pauses);
		// The state's own tick count shows whether it ran: it stands still under a pause and grows
		// by one otherwise.
		const int32_t ticks = PlayLoop()->TickCount();
		game.Tick();
		EXPECT_EQ(PlayLoop()->TickCount(), c.pauses ? ticks : ticks + 1) << "a paused game's state does not tick";
		// The menu's back key closes it, and the game goes on.
		zox::cCommands->Execute("menu_back");
		game.Tick();
		EXPECT_FALSE(zoxGame::cMenuManager->IsMenuOpen());
		EXPECT_FALSE(game.IsPaused());
		// The bike is made alive again before the level is left, so each case changes only its
		// own.
		Bike()->m_deathState = zoxPuppet::DEATH_ALIVE;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

// The pause has to follow from a menu that really opened, not from the key. The tick count going
// up by one confirms that the state still runs.
TEST_F(PlayLoopWithoutGUITest, MenuActivateWithoutAMenuToShowLeavesTheGameRunning) {
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	EXPECT_FALSE(zoxGame::cMenuManager->IsMenuOpen());
	EXPECT_FALSE(game.IsPaused()) << "no menu would be there to unpause it";
	const int32_t ticks = PlayLoop()->TickCount();
	game.Tick();
	EXPECT_EQ(PlayLoop()->TickCount(), ticks + 1);
}

// The timer loses 1 in each tick that moves the world. It stays at 100 through the counting ticks,
// drops to 90 in ten ticks of play and to 89 in the tick that opens the menu, then holds through
// twenty paused ones. The steps share one run, so their order matters.
TEST_F(PlayLoopTest, ARegenerationPointCountsDownOnlyWhileTheWorldMoves) {
	Enter();
	// Declared before the point that refers to it, so it is destroyed after it.
	pickupInfo_s definition;
	zoxMorvaneRegenPoint point;
	point.m_pInfo = &definition;
	point.m_nState = zoxMorvaneRegenPoint::STATE_EMPTY;
	point.m_fTimer = 100.0f;
	point.RegisterTick();
	const struct {
		const char* what;
		const char* command; // run before the ticks; null for none
		int32_t ticks;
		float timer;         // the point's timer after them
	} steps[] = {
		{"the counting ticks", nullptr, zoxPlayLoop::FIRST_UPDATE_TICK, 100.0f},
		{"playing", nullptr, 10, 90.0f},
		// The tick that opens the menu still moves the world.
		{"the pause menu opens", "menu_activate", 1, 89.0f},
		{"paused", nullptr, 20, 89.0f},
	};
	for (const auto& step : steps) {
		if (step.command) {
			zox::cCommands->Execute(step.command);
		}
		Ticks(step.ticks);
		EXPECT_EQ(point.m_fTimer, step.timer) << step.what;
	}
	ASSERT_TRUE(game.IsPaused());
	zox::cCommands->Execute("menu_back");
	// Only a drop below 89 is asked for, not an exact value, so the test does not depend on which
	// tick the menu closes in.
	Ticks(5);
	EXPECT_FALSE(game.IsPaused());
	EXPECT_LT(point.m_fTimer, 89.0f) << "the count goes on once the game does";
}

// Slot -1 is the quick save. The network game comes first: with the order turned round, the file
// saved alone would still be there and hide a wrong save.
TEST_F(PlayLoopTest, TheQuickSaveKeySavesOnlyOutsideANetworkGame) {
	const savesHere_s savesHere(harness.Folder());
	for (const bool netgame : {true, false}) {
		SCOPED_TRACE(netgame ? "in a network game" : "alone");
		Enter();
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		// Switched on only once the level is running and off again right after the key's tick, so
		// entering and leaving happen as in a game played alone.
		network.net.netgame = netgame;
		zox::cCommands->Execute("menu_quicksave");
		game.Tick();
		network.net.netgame = false;
		EXPECT_EQ(zoxGame::cSaveManager->SaveSlotExists(-1), netgame ? 0 : 1);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	zoxGame::cSaveManager->RemoveSaveFile(-1);
}

// The load and the entry are ticked by hand instead of through Enter, because the start positions
// must be taken out between the two and because two of the cases never reach the play loop. The
// third case has a restart point and is still refused, so the rules decide whether it may be used.
TEST_F(PlayLoopTest, ALevelWithoutAPlayerStartStartsAtItsRestartPointWhereTheRulesDoElseIsRefusedNamingIt) {
	const struct {
		const char* what;
		int32_t mode;
		bool restartPoint;
		bool plays;
	} cases[] = {
		{"single player at a restart point", 0, true, true},
		{"single player with nowhere to start", 0, false, false},
		{"rules that need a player start", 1, true, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		const std::filesystem::path restartFile = std::filesystem::path(harness.Folder()) / "levels/two/two.stp";
		// The fixture's own restart file goes first, so the case without a restart point really
		// has none; the others get a single record in group 1.
		std::filesystem::remove(restartFile);
		if (c.restartPoint) {
			levelbuild::stpFile restart;
			levelbuild::stpRecord point;
			point.origin = {700.0f, 100.0f, 300.0f};
			point.group = 1;
			restart.records = {point};
			ASSERT_TRUE(harness.WriteFile("levels/two/two.stp", levelbuild::WriteSTP(restart)));
		}
		if (c.mode == 1) {
			zoxGameLocal::gameModeObjects[1] = &EndingRules::info;
		}
		zoxMorvaneGame::StartLevel("two", c.mode, 1);
		game.Tick();
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP);
		zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
		ASSERT_NE(level, nullptr);
		ASSERT_EQ(level->m_restartPoints.Length(), c.restartPoint ? 1u : 0u);
		// The level exists after the first tick and the play loop looks for a start in the second,
		// so this is the moment to take the starts away.
		level->m_startPositions.Empty();
		app.app.printed.clear();
		game.Tick();
		if (c.plays) {
			EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE);
			EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
			ASSERT_NE(Bike(), nullptr);
			// The bike must take both the place and the group of the restart point, since the
			// group is the room it is in.
			EXPECT_EQ(Bike()->m_vOrigin, level->m_restartPoints[0].origin);
			EXPECT_EQ(Bike()->m_dwGroup, 1u);
		} else {
			EXPECT_NE(app.app.printed.find("level two has no player start"), std::string::npos) << app.app.printed;
			EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << "the title screen follows";
			EXPECT_EQ(Bike(), nullptr);
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		// The last case puts its rules in the slot, so it is restored within the loop as well as
		// in TearDown.
		zoxGameLocal::gameModeObjects[1] = m_savedMode1;
		std::filesystem::remove(restartFile);
	}
}

// Played alone and then as a server, with the same rules and the same end. Alone nothing may be
// sent. The server repeats the end of the level in each tick up to and including the one that asks
// for the title, and sends the state change once.
TEST_F(PlayLoopTest, AServersEndedRoundTellsTheClientsEveryTickAndThenSendsThemToTheTitle) {
	RoundMessages messages;
	zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
	zoxNetworkMessages::cMessages = &messages;
	for (const bool server : {false, true}) {
		SCOPED_TRACE(server ? "server" : "alone");
		messages.endLevels = 0;
		messages.states.clear();
		Enter(1);
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		// Set after the level is running and cleared before leaving it, so only the ending round
		// is played as a server.
		network.net.server = server;
		EndingRules::ended = true;
		const int32_t ticks = TicksUntilAsked(1000);
		network.net.server = false;
		EndingRules::ended = false;
		EXPECT_EQ(messages.endLevels, server ? ticks : 0) << "the end of the level goes out in every such tick";
		EXPECT_EQ(messages.states, server ? std::vector<int32_t>{GAMESTATE_TITLESCREEN} : std::vector<int32_t>{});
		// Carries out the change to the title, so the next pass enters from there.
		game.Tick();
	}
	// The recorder is local to the test, so the global pointer must not keep it.
	zoxNetworkMessages::cMessages = previous;
}

}

namespace {

// The active screen's entry rows, in order.
std::vector<int32_t> OfferedRows() {
	std::vector<int32_t> rows;
	zoxUIMenuInstance* menu = zoxGame::cMenuManager->GetActiveMenu();
	// MaxRow is the last row itself, so the loop includes it. Rows without a box are skipped,
	// which is how an entry that is not offered shows up as a gap. With no menu open the list
	// stays empty.
	for (int32_t row = 0; menu != nullptr && row <= menu->Navigation().Navigator().MaxRow(); ++row) {
		if (menu->Navigation().Navigator().BoxAt(0, row) != nullptr) {
			rows.push_back(row);
		}
	}
	return rows;
}

zoxUISlotMenuInstance* SlotMenu() {
	// Null when no menu is active or the active one has no slots, as with the pause menu.
	zoxUIMenuInstance* menu = zoxGame::cMenuManager->GetActiveMenu();
	return menu != nullptr && menu->InstanceOf(zoxUISlotMenuInstance::info) ? static_cast<zoxUISlotMenuInstance*>(menu)
																		   : nullptr;
}

// Activates the entry of the active screen at row (column 0).
void Choose(int32_t row) {
	zoxUIMenuInstance* menu = zoxGame::cMenuManager->GetActiveMenu();
	ASSERT_NE(menu, nullptr);
	const menuNavigator_t* table = menu->Navigation().m_pNavigators;
	ASSERT_NE(table, nullptr);
	int32_t index = 0;
	// Ends only at a match, so the row must be in the menu's table. It compares rows alone and
	// takes the first entry that has this one.
	while (table[index].row != row) {
		++index;
	}
	// Calls the menu's activation directly and not through a key, so the result can be checked
	// without a tick in between.
	menu->ActivateNavigator(&table[index]);
}

void AnswerYes() {
	zoxUIMenuInstance* menu = zoxGame::cMenuManager->GetActiveMenu();
	ASSERT_NE(menu, nullptr);
	ASSERT_STREQ(menu->GetInfo()->ClassName(), "zoxUIConfirmMenuInstance");
	// The class name is checked first because this entry comes from the yes and no table of the
	// confirm menu and means nothing to another screen. Entry 0 is Yes.
	menu->ActivateNavigator(&g_YesNoNavigators[0]);
}

// A string, so that comparisons go by the text of the class name and not by the address of a
// literal.
std::string Active() {
	return zoxGame::cMenuManager->OpenMenuClass();
}

}

// An entry that is not offered leaves its row empty and the others keep their numbers: a dying
// bike loses row 2, the save, and rows 3 to 7 stay where they are.
TEST_F(PlayLoopTest, ThePauseMenuOffersItsEntriesByModeAndBikeKeepingTheirRows) {
	const struct {
		const char* what;
		int32_t mode;
		uint32_t deathState;
		std::vector<int32_t> rows;
	} cases[] = {
		{"single player", 0, zoxPuppet::DEATH_ALIVE, {0, 1, 2, 3, 4, 5, 6, 7}},
		{"single player, dying: no save", 0, zoxPuppet::DEATH_DYING, {0, 1, 3, 4, 5, 6, 7}},
		{"multiplayer", 1, zoxPuppet::DEATH_ALIVE, {0, 4, 6, 7}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Enter(c.mode);
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		ASSERT_NE(Bike(), nullptr);
		Bike()->m_deathState = c.deathState;
		// Pushed directly, so the menu opens whatever the bike's state is; the key would go
		// through the play loop's own checks.
		zoxGame::cMenuManager->PushMenu(zoxPlayLoop::IN_GAME_MENU);
		std::vector<int32_t> rows = c.rows;
		if (zoxRTTI::Find("zoxUICheatsMenuInstance") == nullptr) {
			// A screen the build lacks is not offered.
			rows.erase(std::remove(rows.begin(), rows.end(), zoxUIInGameMenuInstance::ENTRY_CHEATS), rows.end());
		}
		EXPECT_EQ(OfferedRows(), rows);
		// True for multiplayer alone, whose second offered row is 4: one step down from row 0 has
		// to land there and not on the empty row 1.
		if (c.rows[1] > 1) {
			// The cursor skips the gap.
			zoxUIMenuInstance* menu = zoxGame::cMenuManager->GetActiveMenu();
			menu->Navigation().SetPos(0, 0);
			menu->Navigation().IncPos(0, 1);
			int32_t col = -1;
			int32_t row = -1;
			menu->Navigation().GetPos(col, row);
			EXPECT_EQ(row, c.rows[1]);
		}
		zoxGame::cMenuManager->Clear();
		Bike()->m_deathState = zoxPuppet::DEATH_ALIVE;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

// The question starts on No, so pressing the key twice by mistake does not end the game. After Yes
// the menus and the pause are gone at once, before any tick.
TEST_F(PlayLoopTest, EndingTheGameAsksFirstThenLeavesForTheTitleUnpaused) {
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	ASSERT_TRUE(game.IsPaused());
	Choose(zoxUIInGameMenuInstance::ENTRY_END_GAME);
	ASSERT_EQ(Active(), "zoxUIConfirmMenuInstance");
	int32_t col = -1;
	int32_t row = -1;
	zoxGame::cMenuManager->GetActiveMenu()->Navigation().GetPos(col, row);
	EXPECT_EQ(row, 1) << "the question starts on No";
	AnswerYes();
	EXPECT_FALSE(zoxGame::cMenuManager->IsMenuOpen());
	EXPECT_FALSE(game.IsPaused());
	game.Tick();
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
}

namespace {

// A HUD widget that notes its drawing, with the darkening steps drawn before it.
class DrawProbe final : public zoxHudWidget {
public:
	DrawProbe(const char* name, bool underMenus, const RecordingHudCanvas& canvas, std::vector<std::string>& drawn)
		: m_name(name), m_canvas(canvas), m_drawn(drawn) {
		m_bDrawUnderMenus = underMenus;
	}
	void Draw() override {
		// Each mesh step recorded so far is one darkening, so the number written with the name
		// tells what was already on the canvas when this widget drew. Draw order can then be read
		// from plain strings.
		size_t darkenings = 0;
		for (const RecordingHudCanvas::step_s& step : m_canvas.steps) {
			darkenings += step.kind == "mesh" ? 1 : 0;
		}
		m_drawn.push_back(m_name + " after " + std::to_string(darkenings) + " darkening");
	}

private:
	std::string m_name;
	// Held by reference, so Draw sees the steps added since the probe was made and writes into the
	// test's own list.
	const RecordingHudCanvas& m_canvas;
	std::vector<std::string>& m_drawn;
};

}

// The four steps build on each other in one game. The question lies over the pause menu and still
// shows a single darkening, so stacked menus do not darken play twice.
TEST_F(PlayLoopTest, AMenuOverPlayHidesTheHudButItsMessagesWhichDrawOverTheDarkening) {
	Enter();
	// Faded in: the only darkening left is the menu's.
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK + 60);
	// A fade still running would add a darkening of its own and spoil the counts.
	ASSERT_EQ(PlayLoop()->Fade(), 0.0f);
	const ImmediateRenderCommands commands;
	RecordingHudCanvas canvas;
	std::vector<std::string> drawn;
	// Added before the messages, which is the order the expected lists give them in play.
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new DrawProbe("crosshair", false, canvas, drawn)));
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new DrawProbe("messages", true, canvas, drawn)));
	enum step_e { PLAY, PAUSE, ASK, RESUME };
	const struct {
		const char* what;
		step_e step;
		std::vector<std::string> drawn;
	} cases[] = {
		{"in play", PLAY, {"crosshair after 0 darkening", "messages after 0 darkening"}},
		{"the pause menu", PAUSE, {"messages after 1 darkening"}},
		{"a question over it", ASK, {"messages after 1 darkening"}},
		{"back in play", RESUME, {"crosshair after 0 darkening", "messages after 0 darkening"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		if (c.step == PAUSE) {
			zox::cCommands->Execute("menu_activate");
			game.Tick();
			ASSERT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
		} else if (c.step == ASK) {
			Choose(zoxUIInGameMenuInstance::ENTRY_QUIT);
			ASSERT_EQ(Active(), "zoxUIConfirmMenuInstance");
		} else if (c.step == RESUME) {
			// Closing the menus by hand still needs a tick before the game is no longer paused.
			zoxGame::cMenuManager->Clear();
			game.Tick();
			ASSERT_FALSE(game.IsPaused());
		}
		// Both lists are emptied just before the frame, so they hold only what this one Draw
		// produced.
		canvas.steps.clear();
		drawn.clear();
		PlayLoop()->Draw();
		EXPECT_EQ(drawn, c.drawn);
	}
}

// Each case plays two games in a row: the first leaves the cursor away from the top, the second
// opens the menu anew and reads where it stands. A position kept from the first game would show as
// a row other than Resume.
TEST_F(PlayLoopTest, ThePauseMenuOpensOnItsFirstRowInEachNewGame) {
	// Left on Options in one game, by the back key or from the briefing
	// (the stack brings the pause menu back on Briefing), then the title.
	const struct {
		const char* what;
		int32_t leftOn;
		bool throughBriefing;
	} cases[] = {
		{"closed on options", zoxUIInGameMenuInstance::ENTRY_OPTIONS, false},
		{"closed after the briefing", zoxUIInGameMenuInstance::ENTRY_MISSION, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		Enter();
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		zox::cCommands->Execute("menu_activate");
		game.Tick();
		ASSERT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
		// The cursor is placed by hand, so it is certain to stand off the first row when the menu
		// closes.
		zoxGame::cMenuManager->GetActiveMenu()->Navigation().SetPos(0, c.leftOn);
		if (c.throughBriefing) {
			Choose(zoxUIInGameMenuInstance::ENTRY_MISSION);
			// Row 0 of the briefing is its OK, which brings back the pause menu beneath it.
			Choose(0);
			ASSERT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
		}
		zox::cCommands->Execute("menu_back");
		game.Tick();
		ASSERT_FALSE(zoxGame::cMenuManager->IsMenuOpen());
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();

		Enter();
		Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
		zox::cCommands->Execute("menu_activate");
		game.Tick();
		ASSERT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
		int32_t col = -1;
		int32_t row = -1;
		zoxGame::cMenuManager->GetActiveMenu()->Navigation().GetPos(col, row);
		EXPECT_EQ(row, zoxUIInGameMenuInstance::ENTRY_RESUME) << "the new game's pause menu starts on Resume";
		zoxGame::cMenuManager->Clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

// The notice has to appear, hold and go while the game is paused, so its time cannot depend on the
// world moving. It must be full within 15 ticks and then hold for 179 to 239, about three seconds
// at 60 a second.
TEST_F(PlayLoopTest, GameSavedShowsAtOnceOverThePauseMenuForAboutThreeSeconds) {
	const savesHere_s savesHere(harness.Folder());
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	Choose(zoxUIInGameMenuInstance::ENTRY_SAVE);
	Choose(4);
	ASSERT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
	ASSERT_TRUE(game.IsPaused());
	const zoxPlayer* player = game.GetClientPlayer(0);
	ASSERT_TRUE(player != nullptr && player->m_pTopMsg != nullptr);
	// Points at the slot inside the player's message widget, so the loops below watch the same
	// message change as the ticks go by.
	const zoxMorvaneHudTopMsg::message_s* notice = nullptr;
	for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
		const zoxMorvaneHudTopMsg::message_s& message = player->m_pTopMsg->Message(slot);
		if (message.state != zoxMorvaneHudTopMsg::STATE_EMPTY && message.source == zoxSaveManagerLocal::SAVED_NOTICE) {
			notice = &message;
		}
	}
	ASSERT_NE(notice, nullptr) << "the player is told";
	// The game ticks at 60 a second; the menu stays open and the game paused.
	constexpr int32_t TICKS_PER_SECOND = 60;
	int32_t ticks = 0;
	// The limit of one second only stops a notice that never comes up fully; the check below is
	// much stricter.
	while (notice->alpha < 255.0f && ticks < TICKS_PER_SECOND) {
		game.Tick();
		++ticks;
	}
	EXPECT_LE(ticks, TICKS_PER_SECOND / 4) << "shown in full within a quarter of a second, with the menu still open";
	int32_t held = 0;
	// Leaves as soon as the message stops holding. The limit of ten seconds keeps a message that
	// never goes from running for ever, and the check below then fails.
	while (notice->state == zoxMorvaneHudTopMsg::STATE_HOLDING && held < 10 * TICKS_PER_SECOND) {
		game.Tick();
		++held;
	}
	EXPECT_GE(held, 3 * TICKS_PER_SECOND - 1) << "held long enough to read";
	EXPECT_LT(held, 4 * TICKS_PER_SECOND) << "and then goes";
	EXPECT_TRUE(game.IsPaused());
	EXPECT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
	std::filesystem::remove(std::filesystem::path(harness.Folder()) / "saves" / "save_04.sav");
}

// One save in slot 3 is followed through the menus: written into an empty slot, listed by its
// date, saved over after a question and finally chosen for loading.
TEST_F(PlayLoopTest, SavingLoadingAndDeletingThroughTheMenusShowTheSlotsAsTheyAre) {
	const savesHere_s savesHere(harness.Folder());
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();

	// An empty slot saves without asking and goes back to the pause menu.
	Choose(zoxUIInGameMenuInstance::ENTRY_SAVE);
	ASSERT_EQ(Active(), "zoxUISaveMenuInstance");
	EXPECT_EQ(std::string(SlotMenu()->EntryText(3).c_str()), "Empty Slot");
	Choose(3);
	EXPECT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
	const std::filesystem::path file = std::filesystem::path(harness.Folder()) / "saves" / "save_03.sav";
	ASSERT_TRUE(std::filesystem::exists(file));
	// Looks for the notice by its source and skips empty slots, which may still hold an old
	// message.
	const auto toldSaved = [&] {
		const zoxPlayer* player = game.GetClientPlayer(0);
		if (player == nullptr || player->m_pTopMsg == nullptr) {
			return false;
		}
		for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
			const zoxMorvaneHudTopMsg::message_s& message = player->m_pTopMsg->Message(slot);
			if (message.state != zoxMorvaneHudTopMsg::STATE_EMPTY && message.source == zoxSaveManagerLocal::SAVED_NOTICE) {
				return true;
			}
		}
		return false;
	};
	EXPECT_TRUE(toldSaved()) << "the player is told the game was saved";

	// The load menu lists it by its date, and the empty quick save.
	Choose(zoxUIInGameMenuInstance::ENTRY_LOAD);
	ASSERT_EQ(Active(), "zoxUILoadMenuInstance");
	// The extra entry is the quick save, listed after the numbered slots.
	ASSERT_EQ(SlotMenu()->EntryCount(), zoxUISaveLoad::SLOT_ENTRIES + 1);
	const std::string date = zoxGame::cSaveManager->GetSaveName(3).c_str();
	ASSERT_NE(date, "Empty Slot");
	std::string oneLine = date;
	// The save's name carries its date with a line break, while the menu shows it on one line, so
	// the break becomes a space before the two are compared.
	std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
	EXPECT_EQ(std::string(SlotMenu()->EntryText(3).c_str()), oneLine);
	EXPECT_EQ(std::string(SlotMenu()->EntryText(2).c_str()), "Empty Slot");
	EXPECT_EQ(std::string(SlotMenu()->EntryText(16).c_str()), "Quicksave - Empty Slot");
	// An empty slot does nothing.
	Choose(2);
	EXPECT_EQ(Active(), "zoxUILoadMenuInstance");

	// Saving over it asks first.
	zoxGame::cMenuManager->PopMenu();
	Choose(zoxUIInGameMenuInstance::ENTRY_SAVE);
	Choose(3);
	EXPECT_EQ(Active(), "zoxUIConfirmMenuInstance");
	AnswerYes();
	EXPECT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);

	// Loading closes every menu, lets the game go on and asks for the load.
	Choose(zoxUIInGameMenuInstance::ENTRY_LOAD);
	Choose(3);
	EXPECT_FALSE(zoxGame::cMenuManager->IsMenuOpen());
	EXPECT_FALSE(game.IsPaused());
	// The load is asked for but not run: TearDown replaces it with the title screen before its
	// next tick.
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_LOADGAME);

	std::filesystem::remove(file);
}

// Covers a deletion that succeeds and a save that fails. In both the player ends on the slot menu
// he came from, so he sees the result or can try another slot.
TEST_F(PlayLoopTest, DeletingASaveAsksOnItsRowAndAFailedSaveShowsTheError) {
	const savesHere_s savesHere(harness.Folder());
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	// Written through the save manager and not the menu, as only the deletion is under test here.
	ASSERT_TRUE(zoxGame::cSaveManager->Save(3));
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	Choose(zoxUIInGameMenuInstance::ENTRY_LOAD);
	ASSERT_NE(SlotMenu(), nullptr);
	ASSERT_NE(std::string(SlotMenu()->EntryText(3).c_str()), "Empty Slot");

	// The delete key on an empty row does nothing; on row 3 it asks.
	UIMenu_SaveDeletePrompt(4);
	EXPECT_EQ(Active(), "zoxUILoadMenuInstance");
	UIMenu_SaveDeletePrompt(3);
	ASSERT_EQ(Active(), "zoxUIConfirmMenuInstance");
	AnswerYes();
	ASSERT_EQ(Active(), "zoxUILoadMenuInstance");
	EXPECT_EQ(std::string(SlotMenu()->EntryText(3).c_str()), "Empty Slot") << "the row shows the slot as it now is";
	EXPECT_EQ(zoxGame::cSaveManager->SaveSlotExists(3), 0);

	// A save the folder cannot take keeps the save menu and explains.
	zoxGame::cMenuManager->PopMenu();
	const std::filesystem::path saves = std::filesystem::path(harness.Folder()) / "saves";
	std::filesystem::remove_all(saves);
	{
		// A plain file takes the place of the saves folder, so no save can be created beneath it.
		// The inner scope closes it before the menu tries.
		std::ofstream blocker(saves);
		blocker << "not a folder";
	}
	Choose(zoxUIInGameMenuInstance::ENTRY_SAVE);
	// Slot 5 is empty, so no question about saving over it comes before the failure.
	Choose(5);
	ASSERT_EQ(Active(), "zoxUINotifyMenuInstance");
	// The title is held as the key of a text and not as the translated words, so the check does
	// not depend on the language.
	EXPECT_EQ(std::string(static_cast<zoxUINotifyMenuInstance*>(zoxGame::cMenuManager->GetActiveMenu())->m_pTitle.c_str()),
		"$saveload_error");
	zoxGame::cMenuManager->PopMenu();
	EXPECT_EQ(Active(), "zoxUISaveMenuInstance");
	std::filesystem::remove(saves);
}

namespace {

// Every label text under an object, in tree order.
void LabelTexts(ag_object* object, std::vector<std::string>& texts) {
	// Walks the children depth first: a label comes before anything beneath it, and all of that
	// before its next sibling. The object passed in is not itself looked at, so the window can be
	// handed over as the root.
	for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
		if (AG_OfClass(child, "AG_ZoxLabel")) {
			// The cast is allowed only after the class check; the object is the first part of the
			// label, so both share one address.
			texts.emplace_back(reinterpret_cast<ag_zox_label*>(child)->text.c_str());
		}
		LabelTexts(child, texts);
	}
}

}

// The expected text is loaded from the level's own mission file, so the test follows the fixture's
// wording. The first label must be the name and the second the description.
TEST_F(PlayLoopTest, TheBriefingShowsTheLevelsMissionTextAndOkGoesBackToThePauseMenu) {
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	Choose(zoxUIInGameMenuInstance::ENTRY_MISSION);
	ASSERT_EQ(Active(), "zoxUIMissionInstance");
	const zoxMorvaneMissionText* text =
		zoxMorvaneMissionTextMgr::cMgr.LoadMissionText(zoxFilePath(zoxStr("levels/two"), zoxStr("two.mis")));
	std::vector<std::string> texts;
	LabelTexts(&zoxGame::cMenuManager->GetActiveMenu()->m_pWindow->wid.obj, texts);
	ASSERT_GE(texts.size(), 2u);
	EXPECT_EQ(texts[0], text->name.c_str()) << "the name first";
	// Without this, an empty description would match an empty label and prove nothing.
	ASSERT_FALSE(text->description.IsEmpty());
	std::string wrapped = texts[1];
	// Wrapping puts a line break where a space was, so turning the breaks back into spaces gives
	// the original text again.
	std::replace(wrapped.begin(), wrapped.end(), '\n', ' ');
	EXPECT_EQ(wrapped, text->description.c_str()) << "then the description, wrapped at its spaces";
	Choose(0);
	EXPECT_EQ(Active(), zoxPlayLoop::IN_GAME_MENU);
	EXPECT_TRUE(game.IsPaused()) << "back at the pause menu the game stays paused";
}

namespace {

// The label under an object showing that text, or null.
ag_zox_label* LabelShowing(ag_object* object, const std::string& text) {
	// Goes in the same order as LabelTexts and stops at the first match, so of two labels with the
	// same text the earlier one is returned. The comparison is by content, as one side is a
	// std::string.
	for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
		if (AG_OfClass(child, "AG_ZoxLabel") && reinterpret_cast<ag_zox_label*>(child)->text.c_str() == text) {
			return reinterpret_cast<ag_zox_label*>(child);
		}
		if (ag_zox_label* found = LabelShowing(child, text)) {
			return found;
		}
	}
	return nullptr;
}

}

// Finds the description's label by its text and then looks at the box directly around it. The box
// has to be of the hot box class with the dark flag set and the highlight flag clear.
TEST_F(PlayLoopTest, TheBriefingsTextLiesOnTheDarkPanelOfTheTitlesBriefing) {
	Enter();
	Ticks(zoxPlayLoop::FIRST_UPDATE_TICK);
	zox::cCommands->Execute("menu_activate");
	game.Tick();
	Choose(zoxUIInGameMenuInstance::ENTRY_MISSION);
	ASSERT_EQ(Active(), "zoxUIMissionInstance");
	std::vector<std::string> texts;
	LabelTexts(&zoxGame::cMenuManager->GetActiveMenu()->m_pWindow->wid.obj, texts);
	ASSERT_GE(texts.size(), 2u);
	// The second text is the description, as in the test above; it is taken as shown, line breaks
	// included, so the label can be found by an exact match.
	ag_zox_label* body = LabelShowing(&zoxGame::cMenuManager->GetActiveMenu()->m_pWindow->wid.obj, texts[1]);
	ASSERT_NE(body, nullptr);
	ag_object* panel = body->wid.obj.parent;
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->cls, &agZoxHotBoxClass) << "a panel is drawn behind the text";
	const ag_box* box = reinterpret_cast<const ag_box*>(panel);
	EXPECT_NE(box->flags & AG_ZOX_HOTBOX_DARK, 0u) << "the dark one, as under the title's briefing";
	EXPECT_EQ(box->flags & AG_ZOX_HOTBOX_HIGHLIGHT, 0u) << "never lit: it is no entry";
}
