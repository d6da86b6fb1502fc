// The game instance: its input actions, state changes, one game tick, info
// lines, input events per local client, players and local clients, and its
// problem-report line.
#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "game/hud/zoxHud.h"
#include "game/gameState/zoxMorvaneGameInit.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxNetworkMessages.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxRenderView.h"
#include "social/zoxSocialLobby.h"
#include "support/AssertRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/NullAudioDevice.h"
#include "support/NullEngine.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>


// A state that logs its calls and can fail where a test asks.
class RecordingState : public zoxGameState {
	ZOX_DECLARE_CLASS(RecordingState)

public:
	void Init() override { log.push_back("init"); }
	void Start() override {
		log.push_back("start");
		// The call is logged before the throw, so a failed start still leaves "start" in the log.
		// The game's tick has to catch this exception and fall back to the title screen.
		if (failStart) {
			throw zoxException("start failed");
		}
	}
	void Stop() override { log.push_back("stop"); }
	// Counts the moment of freeing, which is later than Stop: a stopped state is kept for a while
	// before it is released.
	~RecordingState() override { destroyed += 1; }
	void Tick() override {
		log.push_back("tick");
		// Both commands are copied before a possible failure below. They show what the game had
		// prepared by the time the state ran, which a test cannot tell from the player afterwards,
		// since the previous command is overwritten at the end of the tick.
		seenCommand = zoxGame::cLocal->GetPlayer(1)->m_cmd;
		seenPrevious = zoxGame::cLocal->GetPlayer(1)->m_prevCmd;
		if (failTick) {
			zoxGame::cLocal->Error("tick failed %i", 7);
		}
	}

	// Static because the game makes and frees the state objects itself from their class record.
	// The log therefore outlives each object, and SetUp must clear it between tests.
	static inline std::vector<std::string> log;
	// Player 1's commands as the state's tick sees them.
	static inline zoxPlayerCmd seenCommand;
	static inline zoxPlayerCmd seenPrevious;
	static inline bool failStart = false;
	static inline bool failTick = false;
	static inline int32_t destroyed = 0;
};
ZOX_IMPLEMENT_CLASS(RecordingState, zoxGameState)

// A rule set that counts the players it was told to abandon.
class RecordingMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(RecordingMode)

public:
	// The player numbers are kept in call order, so a test can count how many players were given
	// up, including numbers nobody plays.
	void AbortGame(int32_t player) override { aborted.push_back(player); }
	void PlayerEnteredLevel(int32_t player, int32_t) override { entered.push_back(player); }
	static inline std::vector<int32_t> aborted;
	static inline std::vector<int32_t> entered;
};
ZOX_IMPLEMENT_CLASS(RecordingMode, zoxGameMode)

// A second rule set, counting the objects initialised and destroyed.
class CountingMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(CountingMode)

public:
	// Compared with the destructor's count, this tells a rule set that stayed in place from one
	// that was made again.
	void Init() override { inits += 1; }
	~CountingMode() override { destroyed += 1; }
	static inline int32_t inits = 0;
	static inline int32_t destroyed = 0;
};
ZOX_IMPLEMENT_CLASS(CountingMode, zoxGameMode)

namespace {

// Every message the game sends, as text.
class RecordingInstanceMessages final : public zoxNetworkMessages {
public:
	void PlayerInputClient() override { sent.push_back("input client"); }
	void PlayerInputServer() override { sent.push_back("input server"); }
	void AddPlayer(int32_t id) override { sent.push_back("add " + std::to_string(id)); }
	void RemovePlayer(int32_t id, const char* reason) override {
		sent.push_back("remove " + std::to_string(id) + " " + reason);
	}
	// Answers the network id it was given, so a caller that stores the result carries on with the
	// same id.
	int16_t SpawnPickup(zoxGameObject*, int16_t netId, int32_t, const zoxVec3&, uint32_t, const zoxVec3&, float, bool, float) override {
		sent.push_back("spawn pickup");
		return netId;
	}
	int16_t OnPickup(int16_t, int32_t) override { return -1; }
	void PickupDisappear(int16_t) override {}
	int16_t PickupKill(int16_t) override { return -1; }
	void UpdatePostion(int16_t, const zoxVec3&, uint32_t) override {}
	std::vector<std::string> sent;
};

class FakeNamedLobby final : public zoxSocialLobby {
public:
	int32_t getState() override { return state; }
	// The name is built from the id, so 42 gives "member42" and a test can tell whose name was
	// looked up.
	zoxStr GetPlayerName(uint64_t userId) override { return zoxStr(("member" + std::to_string(userId)).c_str()); }
	int32_t state = STATE_JOINED;
};

class TakingHud final : public zoxHud {
public:
	void Init() override {}
	void Display() override {}
	void DisplayUnderMenus() override {}
	void Reset() override {}
	void SetPlayer(int32_t) override {}
	void Update() override {}
	// The answer decides whether an event goes on to the game's listeners. With the default of
	// true the event ends here.
	bool ProcessInput(const inputEvent_s*) override { return take; }
	viewHud_s& GetViewHud(int32_t) override { return view; }
	void Park(int32_t) override {}
	void ParkAll() override {}
	void BeginRebuild() override {}
	void EndRebuild() override {}
	zoxHudWidgetPtr TakeParked(int32_t, const std::type_info&) override { return zoxHudWidgetPtr(); }
	bool take = true;
	viewHud_s view;
};

// Declares the game's actions once per process.
void DeclareActions() {
	// Each run of OnGameInit appends the whole set of actions again, so it is raised only while
	// "forward" is still unknown. A negative index means not found.
	if (zox::cActions->FindAction("forward") < 0) {
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnGameInit);
	}
}

// An instance running the recording state in the play loop, with the
// recording mode, and the services it calls replaced by recorders.
class GameInstanceTest : public ::testing::Test {
protected:
	// The game instance is shared by the whole process, so anything an earlier test left in it has
	// to be reset here. The class tables are swapped first, because the objects made at the end
	// are chosen from them.
	void SetUp() override {
		std::copy(std::begin(zoxGameLocal::gameStateObjects), std::end(zoxGameLocal::gameStateObjects), m_savedStates);
		std::copy(std::begin(zoxGameLocal::gameModeObjects), std::end(zoxGameLocal::gameModeObjects), m_savedModes);
		zoxGameLocal::gameStateObjects[GAMESTATE_PLAYLOOP] = &RecordingState::info;
		// The title screen uses the same class as the play loop. A change between the two thus
		// shows that a new state object is made even when the class stays the same.
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &RecordingState::info;
		zoxGameLocal::gameModeObjects[0] = &RecordingMode::info;
		m_previousMessages = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		RecordingState::log.clear();
		RecordingState::failStart = false;
		RecordingState::failTick = false;
		RecordingMode::aborted.clear();
		RecordingMode::entered.clear();
		// States and objects reach the game through zoxGame::cLocal: the
		// tests drive that instance, reset to a fresh start.
		game.RemoveAllGameObjects();
		game.ReleaseDetachedStates(true);
		game.m_pGameStateObject.Reset();
		game.m_pGameModeObject.Reset();
		game.m_iTickCount = 0;
		game.m_currentGameState = GAMESTATE_NONE;
		game.m_pendingGameState = GAMESTATE_NONE;
		game.m_gameMode = 0;
		game.m_bPaused = false;
		game.m_bNewGame = false;
		game.m_bError = false;
		game.m_infoLines.Reset();
		// The player records are emptied before InitLocalPlayers claims those of the local
		// clients. In the other order the claimed players would be wiped again.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		game.InitLocalPlayers();
		game.NewGameStateObject();
		// Made from slot 0 of the table, which now holds RecordingMode, so tests start with a rule
		// set in place.
		game.NewGameModeObject();
	}

	void TearDown() override {
		// The tables and the message pointer are process-wide, so they are put back here.
		// Otherwise later tests would get the recording classes, and a pointer to a message
		// recorder destroyed with this fixture.
		std::copy(std::begin(m_savedStates), std::end(m_savedStates), zoxGameLocal::gameStateObjects);
		std::copy(std::begin(m_savedModes), std::end(m_savedModes), zoxGameLocal::gameModeObjects);
		zoxNetworkMessages::cMessages = m_previousMessages;
	}

	// Runs the pending change into the play loop and clears the log.
	void EnterPlayLoop() {
		// The tick that carries out a change does nothing else, so after this call the tick count
		// is where it was and the new state has been started but not ticked. Clearing the log
		// drops its "init" and "start".
		game.SetPendingGameState(GAMESTATE_PLAYLOOP);
		game.Tick();
		RecordingState::log.clear();
	}

	// Members are built before SetUp runs, so InitLocalPlayers there already reads one desired
	// player. A test that wants more stores another number and calls InitLocalPlayers again.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	ScopedFakeNetwork network;
	RecordingInstanceMessages messages;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);

private:
	zoxRTTI* m_savedStates[GAMESTATE_COUNT] = {};
	zoxRTTI* m_savedModes[GAMEMODE_COUNT] = {};
	zoxNetworkMessages* m_previousMessages = nullptr;
};

// Looks at the actions by position after raising the init event. The list below holds 15 buttons,
// numbers 0 to 14, followed by the four turning keys, 15 to 18.
TEST(GameInstance, GameInitDeclaresTheFifteenButtonsAndTheTurningKeysInTheirNumberOrder) {
	ASSERT_NE(zox::cGame, nullptr) << "the instance installs itself";
	ASSERT_EQ(zox::cGame, static_cast<zoxGameLoop*>(zoxGame::cLocal)) << "one instance behind both pointers";
	// Another test in the same process may have declared the actions already, so the new ones are
	// looked up from this count onwards, not from 0.
	const int32_t before = zox::cActions->ActionCount();
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnGameInit);
	ASSERT_EQ(zox::cActions->ActionCount(), before + zoxMorvaneGameInit::ACTION_COUNT);
	const char* const expected[] = {"fireprimary", "firesecondary", "forward", "backward", "strafeleft",
		"straferight", "moveup", "movedown", "nitro", "rollleft", "rollright", "headlights", "primaryselect",
		"secondaryselect", "rearview", "turnleft", "turnright", "pitchup", "pitchdown"};
	// Ties the list to the game's own count when compiling. Without it, an action added to the
	// game would make the loop read past the end of the names.
	static_assert(std::size(expected) == zoxMorvaneGameInit::ACTION_COUNT);
	for (int32_t number = 0; number < zoxMorvaneGameInit::ACTION_COUNT; ++number) {
		const keyaction_s& action = zox::cActions->Action(before + number);
		// The number is the place within the game's own set, not in the whole action table:
		// "turnleft" is 15 however many actions came before it.
		EXPECT_EQ(action.number, number) << expected[number];
		EXPECT_STREQ(action.name.c_str(), expected[number]);
	}
}

// The first tick carries out the pending change and the second is a normal one. Comparing the tick
// count and the line's life after each shows which work the change tick leaves out.
TEST_F(GameInstanceTest, AStateChangeTickDoesNothingElse) {
	game.Print("an info line");
	const int16_t life = game.InfoLines()[0].life;
	game.SetPendingGameState(GAMESTATE_PLAYLOOP);
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE);
	EXPECT_EQ((RecordingState::log), (std::vector<std::string>{"init", "start"})) << "a new state is made and started, not ticked";
	EXPECT_EQ(game.GetTickCount(), 0) << "the tick count waits for a normal tick";
	EXPECT_EQ(game.InfoLines()[0].life, life) << "info lines do not age";

	game.Tick();
	EXPECT_EQ(RecordingState::log.back(), "tick");
	EXPECT_EQ(game.GetTickCount(), 1);
	EXPECT_EQ(game.InfoLines()[0].life, life - 1);
}

TEST_F(GameInstanceTest, AChangeStopsTheOldStateAndKeepsTheModeOfTheSameClass) {
	EnterPlayLoop();
	zoxGameMode* mode = game.GetGameModeObject();
	zoxGameState* first = game.GameStateObject();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	// The order matters as much as the calls: the old state is stopped before the new one is
	// initialised. EnterPlayLoop cleared the log, so the "stop" belongs to the play loop's state.
	EXPECT_EQ((RecordingState::log), (std::vector<std::string>{"stop", "init", "start"}));
	EXPECT_NE(game.GameStateObject(), first) << "a fresh state object";
	EXPECT_EQ(game.GetGameModeObject(), mode) << "the mode's class did not change";
}

// Goes from mode 0 to 1, to 1 again and back to 0. The first step makes a CountingMode, the second
// keeps it without another Init, and the third replaces it, which is when its destructor runs.
TEST_F(GameInstanceTest, AnotherModeNumberMakesItsRuleSetOnceAndFreesTheOldOne) {
	zoxGameLocal::gameModeObjects[1] = &CountingMode::info;
	// These counters are static and would carry over from an earlier run of the test in the same
	// process.
	CountingMode::inits = 0;
	CountingMode::destroyed = 0;
	EnterPlayLoop();
	const struct {
		int32_t mode;
		const char* className;
		bool kept;
		int32_t inits;
		int32_t destroyed;
	} steps[] = {
		{1, "CountingMode", false, 1, 0},
		{1, "CountingMode", true, 1, 0},
		{0, "RecordingMode", false, 1, 1},
	};
	zoxGameMode* previous = game.GetGameModeObject();
	for (const auto& step : steps) {
		game.SetGameMode(step.mode);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxGameMode* mode = game.GetGameModeObject();
		ASSERT_NE(mode, nullptr) << step.mode;
		EXPECT_STREQ(mode->ClassName(), step.className) << step.mode;
		EXPECT_EQ(mode == previous, step.kept) << "mode " << step.mode << ": kept only when its class is in place already";
		EXPECT_EQ(CountingMode::inits, step.inits) << "mode " << step.mode;
		EXPECT_EQ(CountingMode::destroyed, step.destroyed) << "mode " << step.mode;
		// The next step compares against the rule set that is in place now, not the one the test
		// began with.
		previous = mode;
	}
}

// Mode and state numbers come from settings, saves and network messages.
TEST_F(GameInstanceTest, ANumberNamingNoClassIsRefusedAndTheTitleScreenStartsInstead) {
	// Each row asks for one bad number, or a good number whose slot is empty. The expected outcome
	// is the same for them all: a printed warning, the title screen started, and rule set 0 in
	// place.
	const struct {
		const char* what;
		int32_t state;
		int32_t mode;
		bool emptyModeSlot;
		bool withoutRuleSet;
		const char* warning;
	} cases[] = {
		{"a mode beyond the table", GAMESTATE_PLAYLOOP, 7, false, false, "game mode 7 has no rule set"},
		{"a negative mode", GAMESTATE_PLAYLOOP, -1, false, false, "game mode -1 has no rule set"},
		{"a mode whose slot is empty", GAMESTATE_PLAYLOOP, 3, true, false, "game mode 3 has no rule set"},
		{"a bad mode before any rule set", GAMESTATE_PLAYLOOP, 9, false, true, "game mode 9 has no rule set"},
		{"a state beyond the table", 8, 0, false, false, "game state 8 has no class"},
		{"a negative state", -2, 0, false, false, "game state -2 has no class"},
		{"the unused state", GAMESTATE_UNUSED, 0, false, false, "game state 5 has no class"},
	};
	for (const auto& c : cases) {
		// Made anew for each case, so the text searched below holds only this case's output and a
		// warning left by an earlier row cannot satisfy it.
		ScopedFakePlatformApp app;
		AssertRecorder asserts;
		// The case before may have asked for a bad mode. Starting again from mode 0 in the play
		// loop gives each row a running state to stop and a known rule set to keep.
		game.SetGameMode(0);
		EnterPlayLoop();
		zoxGameMode* mode = game.GetGameModeObject();
		if (c.withoutRuleSet) {
			// Drops the rule set in place, so a refused mode number has nothing to fall back on
			// and the game must make the one for mode 0.
			game.m_pGameModeObject.Reset();
		}
		zoxRTTI* const slot = zoxGameLocal::gameModeObjects[3];
		if (c.emptyModeSlot) {
			zoxGameLocal::gameModeObjects[3] = nullptr;
		}
		game.SetGameMode(c.mode);
		game.SetPendingGameState(c.state);
		game.Tick();
		// The slot is refilled straight after the tick, before the checks, because one of them may
		// end the test early.
		zoxGameLocal::gameModeObjects[3] = slot;
		// Bad numbers are reported by a warning and must not trip an assertion, since they can
		// come from data outside the program.
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{}) << c.what;
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.what << " said: " << app.app.printed;
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << c.what;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.what;
		// One "init" and one "start" only: the refused state is not begun first and then replaced.
		// The single "stop" is that of the play loop.
		EXPECT_EQ((RecordingState::log), (std::vector<std::string>{"stop", "init", "start"})) << c.what;
		ASSERT_NE(game.GetGameModeObject(), nullptr) << c.what;
		// Where the rule set was dropped beforehand, the pointer taken earlier no longer names a
		// live object, so that case is checked by class name alone.
		if (!c.withoutRuleSet) {
			EXPECT_EQ(game.GetGameModeObject(), mode) << c.what << ": the rule set in place stays";
		}
		EXPECT_STREQ(game.GetGameModeObject()->ClassName(), "RecordingMode") << c.what;
		// The number must follow the rules that really run. After a request for mode 7, for
		// instance, the game answers 0 again.
		EXPECT_EQ(game.GetGameMode(), 0) << c.what << ": the number of the rules in place";
	}
}

// With the title screen's slot empty there is nothing to fall back to, so the refusal has to be
// settled before the running state is stopped. The third row asks for a valid state, but its mode
// 12 sends it to the missing title screen too.
TEST_F(GameInstanceTest, WithoutATitleScreenARefusedChangeLeavesTheRunningStateAlone) {
	const struct {
		const char* what;
		int32_t state;
		int32_t mode;
		const char* warning;
	} cases[] = {
		{"the unused state", GAMESTATE_UNUSED, 0, "game state 5 has no class"},
		{"the title screen itself", GAMESTATE_TITLESCREEN, 0, "no title screen state"},
		{"a mode beyond the table", GAMESTATE_PLAYLOOP, 12, "game mode 12 has no rule set"},
	};
	for (const auto& c : cases) {
		ScopedFakePlatformApp app;
		AssertRecorder asserts;
		game.SetGameMode(0);
		// Works as a fresh start even when the play loop is already running: asking for the
		// current state again makes a new state object, so the pointers below are taken
		// afterwards.
		EnterPlayLoop();
		zoxGameState* running = game.GameStateObject();
		zoxGameMode* mode = game.GetGameModeObject();
		// Emptied only after the play loop has been entered, so that just the change under test
		// meets the missing class.
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = nullptr;
		game.SetGameMode(c.mode);
		game.SetPendingGameState(c.state);
		game.Tick();
		zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &RecordingState::info;
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{}) << c.what;
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << c.what << " said: " << app.app.printed;
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP) << c.what;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.what;
		EXPECT_EQ(game.GameStateObject(), running) << c.what;
		EXPECT_TRUE(RecordingState::log.empty()) << c.what << ": the running state was not stopped";
		EXPECT_EQ(game.GetGameModeObject(), mode) << c.what;
		EXPECT_EQ(game.GetGameMode(), 0) << c.what;
	}
}

// A stopped state is set aside with the frame it was stopped in. Stopped at frame 10, it survives
// calls at frames 10 and 11 and is freed at 12, two frames later.
TEST_F(GameInstanceTest, AStoppedStateOutlivesTheFrameThatMayStillDrawIt) {
	NullEngine engine;
	zoxEngine* previous = zox::cEngine;
	zox::cEngine = &engine;
	engine.m_iFrameCount = 10;
	EnterPlayLoop();
	// Entering the play loop may itself free states left over from before, so counting starts
	// after it.
	RecordingState::destroyed = 0;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_TRUE(engine.m_bOneTick) << "the next frame runs one tick at most";
	const struct {
		int32_t frame;
		int32_t destroyed;
	} frames[] = {{10, 0}, {11, 0}, {12, 1}, {13, 1}};
	for (const auto& f : frames) {
		engine.m_iFrameCount = f.frame;
		game.ReleaseDetachedStates(false);
		// The count stays at 1 for frame 13, which shows that the state is released once and is
		// gone from the waiting list.
		EXPECT_EQ(RecordingState::destroyed, f.destroyed) << "frame " << f.frame;
	}
	// The engine lives on this test's stack, so the global pointer must be put back before it
	// goes. The checks above do not return early, so this line is reached even when one of them
	// fails.
	zox::cEngine = previous;
}

// Pausing holds back the state's tick alone. The key is pressed before the tick and let go after
// it, and the command built in between stays in the player's record until the next tick rebuilds
// it.
TEST_F(GameInstanceTest, WhilePausedOnlyTheStateIsNotTicked) {
	DeclareActions();
	EnterPlayLoop();
	game.Print("ages while paused");
	const int16_t life = game.InfoLines()[0].life;
	game.SetPaused(true);
	zox::cActions->BindCommand('w', "forward");
	// The second argument is true for a release and false for a press. The last one is the client
	// whose action set changes.
	zox::cActions->ExecuteCommand('w', false, inputEvent_s::KEY_DOWN, 0);
	game.Tick();
	zox::cActions->ExecuteCommand('w', true, inputEvent_s::KEY_UP, 0);
	zox::cActions->UnBindCommand('w', "forward");
	EXPECT_TRUE(RecordingState::log.empty()) << "the state's tick is skipped";
	EXPECT_EQ(game.GetTickCount(), 1) << "the tick count advances";
	EXPECT_EQ(game.InfoLines()[0].life, life - 1) << "info lines age";
	EXPECT_TRUE(game.GetClientPlayer(0)->m_cmd.ButtonDown(zoxPlayerCmd::ACTION_FORWARD)) << "commands are built";
}

// A failing Start spoils the tick that changes state, while a failing state tick needs a second,
// normal tick to be reached. Both end with the title screen pending, but only Error sets the error
// flag.
TEST_F(GameInstanceTest, AFailingStateReturnsToTheTitleScreenAtTheNextTick) {
	struct case_s {
		const char* what;
		bool failStart;
		bool failTick;
		bool errorFlag;
	};
	const case_s cases[] = {
		{"an exception from the state's Start", true, false, false},
		{"an Error during the state's tick", false, true, true},
	};
	for (const case_s& c : cases) {
		game.SetPendingGameState(GAMESTATE_PLAYLOOP);
		RecordingState::failStart = c.failStart;
		RecordingState::failTick = c.failTick;
		RecordingMode::aborted.clear();
		game.Tick();
		// In the second case the first tick merely enters the play loop, so nobody may have been
		// abandoned yet. The failure comes with the tick after it.
		if (!c.failStart) {
			EXPECT_TRUE(RecordingMode::aborted.empty()) << c.what << ": the change itself went well";
			game.Tick();
		}
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << c.what;
		// The mode is told about each of the 16 player numbers, although just one player is
		// present here.
		EXPECT_EQ(RecordingMode::aborted.size(), 16u) << c.what << ": the mode abandons every player";
		EXPECT_EQ(game.HasError(), c.errorFlag) << c.what;
		if (c.errorFlag) {
			ASSERT_GT(game.InfoLines().Length(), 0u);
			EXPECT_STREQ(game.InfoLines()[game.InfoLines().Length() - 1].text, "tick failed 7") << c.what;
			EXPECT_EQ(game.InfoLines()[game.InfoLines().Length() - 1].life, zoxGameInstance::ERROR_LINE_LIFE - 1)
				<< c.what << ": the failed tick goes on and ages its line once";
		}
		// The title screen runs the same recording class, so the failures must be switched off
		// before the tick that enters it, or the recovery itself would fail.
		RecordingState::failStart = false;
		RecordingState::failTick = false;
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << c.what;
		EXPECT_FALSE(game.HasError()) << c.what << ": cleared by the state change";
	}
}

// No game state has been entered since SetUp, so Error formats its message and throws, but leaves
// the flag clear. SetPlayerActiveInGame in the play loop gives the opposite result: thrown and
// flagged.
TEST_F(GameInstanceTest, AnErrorBeforeAGameThrowsWithoutTheErrorFlag) {
	try {
		game.Error("early %s", "failure");
		// Reached only if Error comes back. The check fails then, as callers rely on the throw to
		// end their work.
		FAIL() << "Error returned";
	} catch (const zoxException& error) {
		EXPECT_STREQ(error.GetMessage(), "early failure");
	}
	EXPECT_FALSE(game.HasError());
}

// Lines go from the newest to the oldest, and an older one does not age while a newer one exists.
// Each lasts 200 ticks here, so "third" goes at tick 200, "second" at 400 and "first" at 600.
TEST_F(GameInstanceTest, OnlyTheNewestInfoLineAges) {
	EnterPlayLoop();
	game.Print("first");
	game.Print("second");
	game.Print(zoxColor::green, "third");
	ASSERT_EQ(game.InfoLines().Length(), 3u);
	// A line printed without a colour is yellow.
	EXPECT_EQ(game.InfoLines()[0].colour, zoxColor::yellow);
	EXPECT_EQ(game.InfoLines()[2].colour, zoxColor::green);
	const struct {
		int32_t ticks;
		uint32_t lines;
		const char* newest;
	} steps[] = {
		{199, 3, "third"},
		{1, 2, "second"},
		{199, 2, "second"},
		{1, 1, "first"},
		{200, 0, nullptr},
	};
	for (const auto& step : steps) {
		for (int32_t i = 0; i < step.ticks; ++i) {
			game.Tick();
		}
		// Must stop the test on a mismatch, because the check below indexes the list with the
		// expected length.
		ASSERT_EQ(game.InfoLines().Length(), step.lines) << "after " << game.GetTickCount() << " ticks";
		if (step.newest) {
			EXPECT_STREQ(game.InfoLines()[step.lines - 1].text, step.newest);
		}
	}
}

TEST_F(GameInstanceTest, CommandsAreBuiltFromEachActiveClientsBoundActions) {
	DeclareActions();
	// Storing the setting is not enough: the clients are set up from it only when InitLocalPlayers
	// runs. Client 1 then plays player 1, the player whose commands RecordingState copies.
	players.Store("2");
	game.InitLocalPlayers();
	EnterPlayLoop();
	zox::cActions->BindCommand('w', "forward");
	zox::cActions->BindCommand('s', "strafeleft");
	// Client 1 holds forward; client 0 holds nothing.
	zox::cActions->ExecuteCommand('w', false, inputEvent_s::KEY_DOWN, 1);
	// The first tick with the key down gives a held time of 1, and the second gives 2. A release
	// takes it straight back to 0.
	game.Tick();
	zoxPlayer* second = game.GetPlayer(1);
	EXPECT_TRUE(second->m_cmd.ButtonDown(zoxPlayerCmd::ACTION_FORWARD));
	EXPECT_EQ(second->m_cmd.m_heldTime[zoxPlayerCmd::ACTION_FORWARD], 1);
	EXPECT_FLOAT_EQ(second->m_cmd.m_forward, 0.0f) << "keys move through the buttons; the analog value is the stick's";
	EXPECT_EQ(game.GetPlayer(0)->m_cmd.m_buttons, 0) << "the other client's set is its own";

	// Pressed between two ticks, so the next tick has it in the current command but not in the
	// previous one. That difference is how a state can recognise a fresh press.
	zox::cActions->ExecuteCommand('s', false, inputEvent_s::KEY_DOWN, 1);
	game.Tick();
	EXPECT_EQ(second->m_cmd.m_heldTime[zoxPlayerCmd::ACTION_FORWARD], 2) << "held for two ticks";
	EXPECT_TRUE(second->m_cmd.ButtonDown(zoxPlayerCmd::ACTION_STRAFELEFT));
	EXPECT_TRUE(RecordingState::seenCommand.ButtonDown(zoxPlayerCmd::ACTION_STRAFELEFT)) << "built before the state ticks";
	EXPECT_FALSE(RecordingState::seenPrevious.ButtonDown(zoxPlayerCmd::ACTION_STRAFELEFT))
		<< "the state sees last tick's command as the previous one";

	// Both keys are let go before the third tick. Its current command is empty, while the previous
	// one still shows forward.
	zox::cActions->ExecuteCommand('w', true, inputEvent_s::KEY_UP, 1);
	zox::cActions->ExecuteCommand('s', true, inputEvent_s::KEY_UP, 1);
	game.Tick();
	EXPECT_EQ(second->m_cmd.m_buttons, 0);
	EXPECT_EQ(second->m_cmd.m_heldTime[zoxPlayerCmd::ACTION_FORWARD], 0);
	EXPECT_TRUE(RecordingState::seenPrevious.ButtonDown(zoxPlayerCmd::ACTION_FORWARD));
	// The state saw forward in the previous command during this tick. That it is empty now shows
	// that the copy is made after the state has run, ready for the next tick.
	EXPECT_EQ(second->m_prevCmd.m_buttons, 0) << "after the tick the previous command is this tick's";
	// Bindings belong to the process-wide action table and would otherwise drive the commands of
	// later tests.
	zox::cActions->UnBindCommand('w', "forward");
	zox::cActions->UnBindCommand('s', "strafeleft");
}

// A game that is neither client nor server sends no input. The other rows expect exactly one
// message, of the kind that fits the role.
TEST_F(GameInstanceTest, NetworkInputIsSentByRole) {
	const struct {
		bool client;
		bool server;
		std::vector<std::string> sent;
	} cases[] = {
		{false, false, {}},
		{true, false, {"input client"}},
		{false, true, {"input server"}},
	};
	EnterPlayLoop();
	for (const auto& c : cases) {
		network.net.client = c.client;
		network.net.server = c.server;
		// Cleared for each role, so the comparison sees the messages of a single tick.
		messages.sent.clear();
		game.Tick();
		EXPECT_EQ(messages.sent, c.sent);
	}
	// The four ticks are the one that entered the play loop and one for each of the three roles.
	EXPECT_GE(network.net.protocolRuns, 4) << "protocol messages run every tick";
}

TEST_F(GameInstanceTest, InputEventsReachTheClientOfTheirSlot) {
	struct case_s {
		const char* what;
		inputEvent_s event;
		int32_t client;
	};
	const case_s cases[] = {
		{"mouse motion belongs to client 0", {inputEvent_s::MOUSE_MOTION, 5, -7, 100, 200, -1}, 0},
		{"a controller's sticks belong to its slot", {inputEvent_s::STICK_AXES, 11, 12, 13, 14, 3}, 3},
		{"a slot past the last client counts as client 0", {inputEvent_s::STICK_AXES, 21, 22, 23, 24, 9}, 0},
	};
	// The clients' input lasts for the run, a stick's until it moves again:
	// left, a later test's first rider crept forward on this stick.
	struct inputGoes_s {
		~inputGoes_s() {
			for (zoxPlayerCmd& input : zoxGame::Session().commands) {
				input = zoxPlayerCmd();
			}
		}
	} const inputGoes;
	for (const case_s& c : cases) {
		// This is the input store that the command building draws on, one record per local client.
		// Clearing it first means that the values found below come from this event.
		zoxPlayerCmd& input = zoxGame::Session().commands[c.client];
		input = zoxPlayerCmd();
		// A copy is needed because ProcessInput writes the resolved client into the event's slot:
		// -1 and 9 both come back as 0, while 3 stays 3. There are eight clients, so 9 is past the
		// last.
		inputEvent_s event = c.event;
		EXPECT_FALSE(game.ProcessInput(&event)) << c.what;
		EXPECT_EQ(event.slot, c.client) << c.what;
		// Mouse motion uses only the first two values. A stick event uses four, in the order
		// pitch, yaw, forward, strafe, so the second row's 11 to 14 land in those fields.
		if (c.event.type == inputEvent_s::MOUSE_MOTION) {
			EXPECT_EQ(input.m_mouseX, c.event.data1) << c.what;
			EXPECT_EQ(input.m_mouseY, c.event.data2) << c.what;
		} else {
			EXPECT_EQ(input.m_joyPitch, c.event.data1) << c.what;
			EXPECT_EQ(input.m_joyYaw, c.event.data2) << c.what;
			EXPECT_EQ(input.m_joyForward, c.event.data3) << c.what;
			EXPECT_EQ(input.m_joyStrafe, c.event.data4) << c.what;
		}
	}
}

class eventListener_t {
public:
	// Keeps the value and not the event, whose storage belongs to the caller. An unchanged value
	// after a second event means the call did not come.
	void OnProcessInput(inputEvent_s* event) { seen = event->data1; }
	int32_t seen = 0;
};

// The HUD is asked before the listeners. The second event carries 66, so a listener that still
// holds 65 proves it was not called.
TEST_F(GameInstanceTest, EveryEventIsRaisedToTheGamesListenersUnlessTheHudTookIt) {
	eventListener_t listener;
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnProcessInput, &listener, &eventListener_t::OnProcessInput);
	inputEvent_s event = {inputEvent_s::TEXT_CHARACTER, 65, 0, 0, 0, -1};
	EXPECT_FALSE(game.ProcessInput(&event));
	EXPECT_EQ(listener.seen, 65);

	TakingHud hud;
	zoxHud* previous = zoxGame::cHud;
	zoxGame::cHud = &hud;
	event.data1 = 66;
	EXPECT_TRUE(game.ProcessInput(&event)) << "the HUD took it";
	EXPECT_EQ(listener.seen, 65) << "a taken event goes no further";
	// The HUD and the listener both live on this test's stack, so the global pointer is restored
	// and the listener unregistered before they go out of scope.
	zoxGame::cHud = previous;
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnProcessInput, &listener);
}

// PrintInfo writes to an ordinary file handle, so a memory stream stands behind it here. Closing
// the stream flushes the text and ends it with a null, after which the array can be read as a
// string.
TEST_F(GameInstanceTest, AProblemReportNamesTheBikeOrItsAbsence) {
	char text[256] = {};
	std::FILE* file = fmemopen(text, sizeof(text), "w");
	ASSERT_NE(file, nullptr);
	game.PrintInfo(file);
	std::fclose(file);
	EXPECT_STREQ(text, "Error: player has no body!\n");

	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_vOrigin = zoxVec3(1.0f, 2.0f, 3.0f);
	bike->m_dwGroup = 4;
	bike->m_fYaw = 0.5f;
	game.GetPlayer(0)->m_pActor = bike;
	// Opening with "w" starts at the front of the array again, so the second report replaces the
	// first.
	file = fmemopen(text, sizeof(text), "w");
	game.PrintInfo(file);
	std::fclose(file);
	// After the place come the group, 4, and the yaw, 0.5. The tick is 0 because no normal tick
	// has run since SetUp.
	EXPECT_STREQ(text, "bugitgo 1.000000 2.000000 3.000000 4 0.500000 0.000000 0.000000\ntick 0\n")
		<< "the bike's place, then the game's tick";
	// The player's pointer goes first, then the bike's removal is requested and the test's own
	// reference dropped. UpdateGameObjects then lets the game deal with the removal, so no bike is
	// left in its list for the next test.
	game.GetPlayer(0)->m_pActor = nullptr;
	bike->Remove();
	bike = nullptr;
	game.UpdateGameObjects();
}

// Players and local clients ---------------------------------------------------

TEST_F(GameInstanceTest, DesiredLocalPlayersAreClampedAndStoredBack) {
	const struct {
		const char* desired;
		int32_t clients;
	} cases[] = {{"0", 1}, {"1", 1}, {"3", 3}, {"8", 8}, {"9", 8}};
	for (const auto& c : cases) {
		players.Store(c.desired);
		game.InitLocalPlayers();
		EXPECT_EQ(players->GetInt(), c.clients) << c.desired;
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			const bool active = local < c.clients;
			EXPECT_EQ(game.GetLocalPlayerActive(local), active) << c.desired << " client " << local;
			if (active) {
				EXPECT_EQ(game.GetClientPlayerID(local), local);
				EXPECT_EQ(game.GetPlayer(local)->m_state, zoxPlayer::STATE_LOCAL);
			}
		}
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			EXPECT_EQ(game.GetPlayer(id)->m_bPresent, id < c.clients) << c.desired << " player " << id;
		}
		EXPECT_EQ(game.PlayerCount(), c.clients);
	}
}

// The argument is a lobby user id, where 0 means none, and the result is the player number taken.
// Player 0 is in use by the local client, so 15 joins fill the game and the next one gets -1.
TEST_F(GameInstanceTest, SixteenPlayersJoinAndTheSeventeenthIsRefused) {
	FakeNamedLobby lobby;
	zoxSocialLobby::cLobby = &lobby;
	game.InitLocalPlayers();
	EnterPlayLoop();
	messages.sent.clear();
	EXPECT_EQ(game.AddNewPlayer(0), 1) << "player 0 is the local client's";
	EXPECT_STREQ(game.GetPlayer(1)->m_name.c_str(), "...") << "no user id: no lobby name";
	EXPECT_EQ(game.AddNewPlayer(42), 2);
	EXPECT_STREQ(game.GetPlayer(2)->m_name.c_str(), "member42");
	// The lobby's name is asked for only in the joined state. Any other value, such as this one,
	// leaves the placeholder name.
	lobby.state = 2;
	EXPECT_EQ(game.AddNewPlayer(43), 3);
	EXPECT_STREQ(game.GetPlayer(3)->m_name.c_str(), "...") << "a lobby not yet joined has no names";
	for (int32_t id = 4; id < MAX_PLAYERS; ++id) {
		EXPECT_EQ(game.AddNewPlayer(100 + id), id);
	}
	EXPECT_EQ(game.PlayerCount(), MAX_PLAYERS);
	EXPECT_FALSE(game.CheckFreePlayers(1));
	messages.sent.clear();
	EXPECT_EQ(game.AddNewPlayer(7), -1);
	EXPECT_TRUE(messages.sent.empty()) << "a refused player changes nothing";
	// Players 1 to 15 came in through AddNewPlayer. Neither the local player 0 nor the refused one
	// is reported.
	EXPECT_EQ(RecordingMode::entered.size(), 15u) << "the mode hears of each player entering the play loop";
	EXPECT_EQ(messages.sent.size(), 0u);

	game.RemovePlayer(5, "left");
	EXPECT_FALSE(game.GetPlayer(5)->m_bPresent);
	// Number 5 is the only gap, so it is handed out again.
	EXPECT_EQ(game.AddNewPlayer(9), 5) << "the first free entry is reused";
	// The lobby object ends with this test, so the global pointer must not keep its address.
	zoxSocialLobby::cLobby = nullptr;
}

TEST_F(GameInstanceTest, PlayerMessagesGoOutOnlyFromTheSimulatingSide) {
	const struct {
		bool localSim;
		std::vector<std::string> sent;
	} cases[] = {
		{true, {"add 1", "remove 1 kicked", "remove 1 again"}},
		{false, {}},
	};
	for (const auto& c : cases) {
		network.net.localSim = c.localSim;
		// Leaves only player 0 present, so the player added next is number 1 in both cases.
		game.InitLocalPlayers();
		messages.sent.clear();
		game.AddNewPlayer(0);
		game.RemovePlayer(1, "kicked");
		game.RemovePlayer(1, "again");
		EXPECT_EQ(messages.sent, c.sent) << "removing a free player still tells the others";
	}
}

// One player is present out of 16, so 15 more fit and 16 do not. Asking for none succeeds.
TEST_F(GameInstanceTest, FreePlayerCountsAtTheLimits) {
	game.InitLocalPlayers();
	const struct {
		int32_t count;
		bool free;
	} cases[] = {{0, true}, {15, true}, {16, false}, {17, false}};
	for (const auto& c : cases) {
		EXPECT_EQ(game.CheckFreePlayers(c.count), c.free) << c.count;
	}
}

// The records are made by the player folder on first request, one set per
// instance: each number answers one record of its own, as player and as
// rider, and a client set to it commands that record.
TEST(GameInstance, EachPlayerNumberAnswersItsOwnRecordAsPlayerAndRider) {
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// A second instance next to the running one shows that the records belong to an instance and
	// are not shared by the process.
	std::unique_ptr<zoxGameInstance> fresh = std::make_unique<zoxGameInstance>();
	std::set<const zoxPlayer*> records;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxMorvaneRider* rider = fresh->GetRider(id);
		zoxPlayer* player = fresh->GetPlayer(id);
		ASSERT_NE(rider, nullptr) << id;
		ASSERT_NE(player, nullptr) << id;
		EXPECT_EQ(rider->Player(), player) << id;
		EXPECT_EQ(rider->Number(), id);
		EXPECT_EQ(player->m_playerID, id);
		EXPECT_NE(player, game.GetPlayer(id)) << "player " << id << " of another instance";
		fresh->SetClientPlayer(0, id);
		EXPECT_EQ(fresh->GetClientPlayer(0), player) << id;
		// The client's command pointer has to move together with its player. If it stayed behind,
		// the client's input would go on steering the player it had before.
		EXPECT_EQ(fresh->m_pClientCmd[0], &player->m_cmd) << id;
		records.insert(player);
	}
	EXPECT_EQ(records.size(), static_cast<size_t>(MAX_PLAYERS));
	EXPECT_EQ(fresh->GetPlayer(3), fresh->GetRider(3)->Player()) << "asked again, the same record";
}

TEST_F(GameInstanceTest, LocalClientLookupsSeeOnlyActiveClients) {
	players.Store("2");
	game.InitLocalPlayers();
	// Gives client 5 a player without making the client active, so the lookups must not find
	// player 6 until SetLocalPlayerActive is called.
	game.SetClientPlayer(5, 6);
	EXPECT_EQ(game.GetLocalClientIDFromPlayer(game.GetPlayer(1)), 1);
	EXPECT_EQ(game.GetLocalClientIDFromPlayer(game.GetPlayer(6)), -1) << "client 5 is inactive";
	EXPECT_FALSE(game.IsClientPlayer(game.GetPlayer(6)));
	EXPECT_FALSE(game.IsClientPlayerID(6));
	EXPECT_TRUE(game.IsClientPlayerID(1));
	game.SetLocalPlayerActive(5, true);
	EXPECT_EQ(game.GetLocalClientIDFromPlayer(game.GetPlayer(6)), 5);
	EXPECT_EQ(game.GetClientPlayer(5), game.GetPlayer(6));
	// This count asks for a bike as well as an active client, which is why three active clients
	// give 0.
	EXPECT_EQ(game.GetNumActiveLocalClients(), 0) << "no client's player has a bike";
	game.SetLocalPlayerActive(5, false);
}

// The views stand 2 and 60 units from the position. The nearer one belongs to the second client,
// so an answer that simply took the first client would fail.
TEST_F(GameInstanceTest, TheBestListenerIsTheNearestLocalBikesView) {
	players.Store("2");
	game.InitLocalPlayers();
	zoxVec3 out;
	const zoxVec3 position(10.0f, 0.0f, 0.0f);
	// Without a candidate the result is null, but the output is still filled, so a caller can use
	// it without testing the pointer.
	EXPECT_EQ(game.GetBestListener(position, out), nullptr);
	EXPECT_EQ(out, position) << "no bike: the position itself";

	zoxRenderView near;
	zoxRenderView far;
	near.m_vOrigin = zoxVec3(8.0f, 0.0f, 0.0f);
	far.m_vOrigin = zoxVec3(-50.0f, 0.0f, 0.0f);
	zoxRefCountPtr<zoxPuppet> bikes[2] = {new zoxPuppet(), new zoxPuppet()};
	game.GetPlayer(0)->m_pActor = bikes[0];
	game.GetPlayer(0)->m_pRenderView = &far;
	game.GetPlayer(1)->m_pActor = bikes[1];
	game.GetPlayer(1)->m_pRenderView = &near;
	EXPECT_EQ(game.GetBestListener(position, out), bikes[1].Get());
	EXPECT_EQ(out, near.m_vOrigin);
	EXPECT_EQ(game.GetNumActiveLocalClients(), 2);
	EXPECT_EQ(game.GetPlayerFromView(&near), game.GetPlayer(1));
	EXPECT_TRUE(game.IsClientPlayerObject(bikes[0].Get()));

	// The player records outlive this test while the two views do not, so both pointers are
	// cleared before the bikes are removed.
	for (int32_t id = 0; id < 2; ++id) {
		game.GetPlayer(id)->m_pActor = nullptr;
		game.GetPlayer(id)->m_pRenderView = nullptr;
		bikes[id]->Remove();
		bikes[id] = nullptr;
	}
	game.UpdateGameObjects();
}

// The views a spawn measures its distance to: those of the active local
// clients' players that have one, in client order.
TEST_F(GameInstanceTest, LocalViewsAreThoseOfActiveClientsWithAView) {
	players.Store("3");
	game.InitLocalPlayers();
	zoxRenderView views[3];
	const zoxRenderView* found[MAX_LOCALPLAYERS] = {};
	EXPECT_EQ(game.GetLocalViews(found), 0) << "no player has a view";

	game.GetPlayer(0)->m_pRenderView = &views[0];
	game.GetPlayer(2)->m_pRenderView = &views[2];
	// Player 6 belongs to client 5, which starts inactive, so this view counts only once that
	// client is switched on. It then comes last, because the order follows the client number.
	game.GetPlayer(6)->m_pRenderView = &views[1];
	game.SetClientPlayer(5, 6);
	ASSERT_EQ(game.GetLocalViews(found), 2) << "client 1 has no view and client 5 is inactive";
	EXPECT_EQ(found[0], &views[0]);
	EXPECT_EQ(found[1], &views[2]);

	game.SetLocalPlayerActive(5, true);
	ASSERT_EQ(game.GetLocalViews(found), 3);
	EXPECT_EQ(found[2], &views[1]);

	game.SetLocalPlayerActive(5, false);
	// The views end with this test, so no player may keep pointing at one.
	for (int32_t id : {0, 2, 6}) {
		game.GetPlayer(id)->m_pRenderView = nullptr;
	}
}

// The answer is true only on the title screen with no change pending. A forced call during a game
// requests the title screen but still answers false, so the caller has to ask again after a tick.
TEST_F(GameInstanceTest, ReadyToConnectAbandonsARunningGameOnlyWhenForced) {
	EXPECT_FALSE(game.ReadyToConnect(true)) << "state 0 is a game for this purpose";
	game.Tick();
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
	EXPECT_TRUE(game.ReadyToConnect(false)) << "on the title screen";

	EnterPlayLoop();
	game.SetPaused(true);
	EXPECT_FALSE(game.ReadyToConnect(false));
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << "unforced: nothing changes";
	// Set only after the unforced call, so the single shutdown counted below comes from the forced
	// one.
	network.net.netgame = true;
	EXPECT_FALSE(game.ReadyToConnect(true));
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	EXPECT_FALSE(game.IsPaused());
	EXPECT_TRUE(game.IsNewGame());
	EXPECT_EQ(network.net.shutdowns, 1) << "the network game is left";
	// The title screen has been requested but not entered, so even a forced call must wait for the
	// tick.
	EXPECT_FALSE(game.ReadyToConnect(true)) << "a change is pending";
	game.Tick();
	EXPECT_TRUE(game.ReadyToConnect(true));
}

TEST_F(GameInstanceTest, PlayersCanBeAddedOnlyOnTheTitleScreenOrInPlay) {
	EXPECT_FALSE(game.CanAddPlayers());
	EnterPlayLoop();
	EXPECT_TRUE(game.CanAddPlayers());
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	EXPECT_FALSE(game.CanAddPlayers()) << "a change is pending";
}

// No tick runs here. The checks see only the requests themselves: a pending state, the new-game
// flag, the save slot, and the drop to one local player that loading a game brings.
TEST_F(GameInstanceTest, RequestsTakeEffectAtTheNextTick) {
	players.Store("4");
	game.LoadGame(3);
	EXPECT_EQ(game.PendingSaveSlot(), 3);
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_LOADGAME);
	EXPECT_EQ(players->GetInt(), 1);
	EXPECT_FALSE(game.GetLocalPlayerActive(1));

	game.SetGameMode(3);
	game.NewGame();
	EXPECT_EQ(game.GetGameMode(), 0);
	EXPECT_TRUE(game.IsNewGame());

	// LoadGame and NewGame have left a pending state and the new-game flag behind. Both are
	// cleared so that what follows can only come from Restart.
	game.SetPendingGameState(GAMESTATE_NONE);
	game.SetNewGame(false);
	game.Restart();
	EXPECT_TRUE(game.IsNewGame());
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
}

TEST_F(GameInstanceTest, SetPlayerActiveInGameNeedsABike) {
	EnterPlayLoop();
	EXPECT_THROW(game.SetPlayerActiveInGame(2), zoxException);
	// Within a running game the error is flagged as well as thrown. The flag stays up for the rest
	// of this test, since no state change follows to clear it.
	EXPECT_TRUE(game.HasError());
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	game.GetPlayer(2)->m_pActor = bike;
	game.SetPlayerActiveInGame(2);
	EXPECT_EQ(game.GetPlayer(2)->m_state, zoxPlayer::STATE_ACTIVE);
	EXPECT_TRUE(game.GetPlayer(2)->m_bInGame);
	game.GetPlayer(2)->m_pActor = nullptr;
	bike->Remove();
	bike = nullptr;
	game.UpdateGameObjects();
}

}

namespace {

// Saving --------------------------------------------------------------------

TEST_F(GameInstanceTest, TheGameChunkRoundTripsItsFieldsAndObjects) {
	EnterPlayLoop();
	game.Tick();
	game.MenuWord(3) = 0x40;
	game.SetCheatFlags(0x101);
	zoxActor* kept = static_cast<zoxActor*>(zoxObject::Create("zoxActor"));
	kept->m_vOrigin = zoxVec3(7.0f, 8.0f, 9.0f);
	zoxActor* removed = static_cast<zoxActor*>(zoxObject::Create("zoxActor"));
	kept->SetTarget(removed);
	// The removal is only requested, as no update follows, so the actor is still in the game's
	// list when the save is written. The save must leave it out by itself.
	removed->Remove();
	const int32_t keptId = kept->ObjectId();
	const int32_t counter = zoxGame::Session().lastObjectId;

	zoxArchive save;
	save.Init();
	game.Serialize(save);
	ASSERT_EQ(save.GetBlockCount(), 1) << "one chunk for the game";
	zoxArchive chunk;
	ASSERT_EQ(save.OpenChunk(0, chunk), ARCHIVE_OK);
	// Made up of 15 numbers, two single bytes, the state, the rule set, the object id counter and
	// the chunk of objects: 15 + 2 + 2 + 1 + 1 = 21.
	EXPECT_EQ(chunk.GetBlockCount(), 21);

	kept->SetTarget(nullptr);
	game.RemoveAllGameObjects();
	// The live values are changed to others than the saved ones, so a field that the load skipped
	// would show.
	game.MenuWord(3) = 0;
	game.SetCheatFlags(0);
	game.m_iTickCount = 99;
	unsigned char* data = nullptr;
	int size = 0;
	save.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	game.Deserialize(reader);
	EXPECT_EQ(game.GetTickCount(), 1);
	EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
	EXPECT_EQ(game.MenuWord(3), 0x40);
	EXPECT_EQ(game.GetCheatFlags(), 0x101u);
	// The restored actor is created like any new object, but the counter must end at the saved
	// value and not above it, or each load would push the ids further on.
	EXPECT_EQ(zoxGame::Session().lastObjectId, counter) << "ids given out while loading do not count";
	EXPECT_TRUE(game.GameStateObject()->InstanceOf(&RecordingState::info));

	int32_t objects = 0;
	zoxGameObject* restored = nullptr;
	zoxLinklist<zoxGameObject>& head = game.GameObjectList();
	// The list is a ring whose head is not an object itself, so the walk ends when it comes back
	// to the head.
	for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		objects += 1;
		restored = node->Owner();
	}
	ASSERT_EQ(objects, 1) << "an object whose removal was requested is not saved";
	EXPECT_EQ(restored->ObjectId(), keptId);
	EXPECT_EQ(restored->m_vOrigin, zoxVec3(7.0f, 8.0f, 9.0f));
	EXPECT_EQ(zoxSaveManager::ResolveReferences(), 0) << "its target was saved as 0";
	EXPECT_EQ(restored->GetTarget(), nullptr);
	zoxSaveManager::ClearObjects();
}

// A counter from 0 up to ARCHIVE_MAX_COUNTER is taken as it is, and one outside that range becomes
// 0. The load itself goes on, unlike with a bad object id counter.
TEST_F(GameInstanceTest, SavedTickCountersTheNextTicksWouldOverflowAreRefusedOnLoad) {
	const struct {
		int32_t saved;
		int32_t loaded;
	} cases[] = {
		{INT32_MAX, 0},
		{-5, 0},
		{ARCHIVE_MAX_COUNTER + 1, 0},
		{ARCHIVE_MAX_COUNTER, ARCHIVE_MAX_COUNTER},
		{1234, 1234},
	};
	EnterPlayLoop();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.saved);
		zoxActor* actor = static_cast<zoxActor*>(zoxObject::Create("zoxActor"));
		actor->m_iTickCounter = c.saved;
		game.m_iTickCount = c.saved;
		zoxArchive save;
		save.Init();
		game.Serialize(save);
		game.RemoveAllGameObjects();
		// Neither 0 nor a saved value, so a result of 0 must have been set by the load.
		game.m_iTickCount = 99;
		unsigned char* data = nullptr;
		int size = 0;
		save.ToRawData(&data, &size);
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
		game.Deserialize(reader);
		EXPECT_EQ(game.GetTickCount(), c.loaded) << "the game tick count";
		zoxLinklist<zoxGameObject>& head = game.GameObjectList();
		// In an empty list the head points to itself and owns no object, so the test must stop
		// here before it reads the owner.
		ASSERT_NE(head.NextNode(), &head);
		EXPECT_EQ(static_cast<zoxActor*>(head.NextNode()->Owner())->m_iTickCounter, c.loaded) << "the actor's counter";
		zoxSaveManager::ClearObjects();
		game.RemoveAllGameObjects();
	}
}

// Object ids tie saved objects together, so a counter out of range cannot simply be set to 0. The
// load throws before it makes an object, and the running counter keeps its value.
TEST_F(GameInstanceTest, SavedObjectIdCountersTheNextObjectWouldOverflowStopTheLoad) {
	const struct {
		int32_t saved;
		bool loads;
	} cases[] = {
		{INT32_MAX, false},
		{-1, false},
		{ARCHIVE_MAX_COUNTER + 1, false},
		{ARCHIVE_MAX_COUNTER, true},
		{1234, true},
	};
	EnterPlayLoop();
	const int32_t running = zoxGame::Session().lastObjectId;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.saved);
		zoxObject::Create("zoxActor");
		// Set just while the save is written and put back before loading. A refused load must then
		// leave the running value, and an accepted one must bring this value back.
		zoxGame::Session().lastObjectId = c.saved;
		zoxArchive save;
		save.Init();
		game.Serialize(save);
		zoxGame::Session().lastObjectId = running;
		game.RemoveAllGameObjects();
		unsigned char* data = nullptr;
		int size = 0;
		save.ToRawData(&data, &size);
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
		std::string error;
		try {
			game.Deserialize(reader);
		} catch (const zoxException& exception) {
			// Stays empty when nothing is thrown, so the same string serves both outcomes below.
			error = exception.GetMessage();
		}
		if (c.loads) {
			EXPECT_EQ(error, "");
			EXPECT_EQ(zoxGame::Session().lastObjectId, c.saved) << "the saved counter goes on";
			EXPECT_FALSE(game.GameObjectList().IsListEmpty()) << "the saved actor is back";
		} else {
			EXPECT_EQ(error, "no save: the saved object id counter " + std::to_string(c.saved) +
					" is out of range (0 to " + std::to_string(ARCHIVE_MAX_COUNTER) + ")\n");
			EXPECT_EQ(zoxGame::Session().lastObjectId, running) << "the running counter is kept";
			EXPECT_TRUE(game.GameObjectList().IsListEmpty()) << "no saved object is made";
		}
		zoxGame::Session().lastObjectId = running;
		zoxSaveManager::ClearObjects();
		game.RemoveAllGameObjects();
	}
}

namespace {

// A save holding the game chunk with the objects chunk appended to it,
// opened again for reading as the save manager opens a file.
bool ReopenedSave(zoxArchive& game, zoxArchive& objects, zoxArchive& reader) {
	unsigned char* data = nullptr;
	int size = 0;
	objects.ToRawData(&data, &size);
	game.AddChunk(data, size);
	zoxArchive save;
	save.Init();
	game.ToRawData(&data, &size);
	save.AddChunk(data, size);
	save.ToRawData(&data, &size);
	return zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader) == ARCHIVE_OK;
}

}

TEST_F(GameInstanceTest, ASaveNamingWrongClassesOrAnUnknownModeMakesNothing) {
	// State and mode chunks that name an actor, and an object list holding a state.
	zoxArchive game;
	game.Init();
	// Chunk 11, the game mode, names no rule set.
	for (int32_t chunk = 0; chunk < 15; ++chunk) {
		// The local archive hides the fixture's member of the same name, so the running game is
		// reached through this->game in the rest of the test.
		game.AddValue(int32_t(chunk == 11 ? 99 : 0));
	}
	game.AddValue(uint8_t(0));
	game.AddValue(uint8_t(0));
	zoxActor* actor = static_cast<zoxActor*>(zoxObject::Create("zoxActor"));
	// The same actor is written twice, once where the state belongs and once where the rule set
	// belongs. Both chunks are well formed, so only the check of the class can turn them away.
	game <<= static_cast<zoxObject*>(actor);
	game <<= static_cast<zoxObject*>(actor);
	game.AddValue(zoxGame::Session().lastObjectId);
	zoxArchive objects;
	objects.Init();
	objects <<= static_cast<zoxObject*>(this->game.GameStateObject());
	zoxArchive reader;
	ASSERT_TRUE(ReopenedSave(game, objects, reader));
	// The actor has been written by now and is removed from the game, so any object found in the
	// list after loading would have come from the save.
	this->game.RemoveAllGameObjects();
	zoxGameState* state = this->game.GameStateObject();

	this->game.Deserialize(reader);
	EXPECT_EQ(this->game.GameStateObject(), state) << "the actor chunk was not taken as a state";
	EXPECT_TRUE(this->game.GameObjectList().IsListEmpty()) << "nothing was made";
	EXPECT_EQ(this->game.GetGameMode(), 0) << "an unknown mode never reaches the class table";
	EXPECT_EQ(this->game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	zoxSaveManager::ClearObjects();
}

}

// A save's rule-set chunk names the class to make: one that is no rule set
// leaves the rules in place and says so.
TEST_F(GameInstanceTest, ASavedRuleSetOfAClassThatIsNoRuleSetIsSkippedAndTheRulesInPlaceStay) {
	// The rows are a real class of another kind, a name that no class has, and the base of the
	// rule sets. The last passes the check of its kind and fails only when it is to be made, so
	// its warning differs.
	const struct {
		const char* name;
		const char* warning;
	} cases[] = {
		{"zoxActor", "skipped a saved object that is no zoxGameMode"},
		{"zoxNoSuchRuleSet", "skipped a saved object that is no zoxGameMode"},
		{"zoxGameMode", "skipped a saved zoxGameMode of class zoxGameMode, which cannot be made"},
	};
	for (const auto& c : cases) {
		const char* const name = c.name;
		ScopedFakePlatformApp app;
		AssertRecorder asserts;
		zoxArchive game;
		game.Init();
		for (int32_t value = 0; value < 15; ++value) {
			game.AddValue(int32_t(value == 1 || value == 2 ? GAMESTATE_PLAYLOOP : 0));
		}
		game.AddValue(uint8_t(0));
		game.AddValue(uint8_t(0));
		// The state chunk comes from the game's own state object, so this time only the rule set's
		// chunk names an unusable class.
		game <<= static_cast<zoxObject*>(this->game.GameStateObject());
		zoxArchive named;
		named.Init();
		// The chunk is put together by hand, a class name followed by a number, because no object
		// of an unknown class exists that could be saved.
		named.AddString(name);
		named.AddValue(int32_t(1));
		game.AddChunk(named.m_pData, named.GetTotalSize());
		game.AddValue(zoxGame::Session().lastObjectId);
		zoxArchive objects;
		objects.Init();
		zoxArchive reader;
		ASSERT_TRUE(ReopenedSave(game, objects, reader));
		// Taken again for each case and compared by address: the rule set must be the same object,
		// not a new one of the same class.
		zoxGameMode* mode = this->game.GetGameModeObject();

		this->game.Deserialize(reader);
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{}) << name;
		EXPECT_EQ(this->game.GetGameModeObject(), mode) << name;
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos)
			<< name << " said: " << app.app.printed;
		EXPECT_TRUE(this->game.GameObjectList().IsListEmpty()) << name << ": nothing was made";
		zoxSaveManager::ClearObjects();
	}
}

// A device with four voices, two of them playing, that records what the game asks of it.
class RecordingAudio final : public NullAudioDevice {
public:
	int NumSources() override { return 4; }
	// Two of the four voices are silent, so a stop that first asked which ones play would leave 0
	// and 2 out of the record.
	bool Playing(int handle) override { return handle == 1 || handle == 3; }
	void Stop(int handle) override { stopped.push_back(handle); }
	void SetGlobalEffect(const reverbEffectInfo_t* info) override {
		// A null effect means that the reverb is taken away. The call count next to it tells one
		// such call from several.
		globalEffectCleared = info == nullptr;
		++globalEffectCalls;
	}

	std::vector<int> stopped;
	bool globalEffectCleared = false;
	int globalEffectCalls = 0;
};

TEST_F(GameInstanceTest, AStoppedGameKeepsNoHudWidgetForALaterLevel) {
	// The stop writes the settings: not into the user's folder.
	class settingsKeptApp_t final : public FakePlatformApp {
	public:
		void WriteConfigFile(const char*) override { written += 1; }
		int written = 0;
	} app;
	zoxPlatformApp* const previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	// A widget of a view out of play, kept for the view's next HUD.
	zoxHud::AddWidget(0, zoxHudWidgetPtr(new zoxHudWidget()));
	// A weak pointer does not keep the widget alive, so it can show when the last real owner has
	// let go.
	const zoxHudWidgetWeakPtr kept(zoxGame::cHud->GetViewHud(0).m_widgets[0]);
	zoxGame::cHud->Park(0);
	// Parking must hold on to the widget. If it were gone already, its absence after Stop would
	// prove nothing.
	ASSERT_FALSE(kept.IsExpired());
	game.Stop();
	zoxPlatform::cApp = previous;
	EXPECT_EQ(app.written, 1);
	EXPECT_TRUE(kept.IsExpired()) << "the game's end lets go of the kept HUD while the renderer is there";
}

TEST_F(GameInstanceTest, TheGameStopsEveryVoiceClearsReverbAndKeepsTheListenerAtTheOrigin) {
	RecordingAudio audio;
	zoxAudio* const previous = zox::cAudio;
	zox::cAudio = &audio;
	// Moved away from the origin first, because a listener that was there from the start would
	// pass the check without being touched.
	audio.m_listenerTransform.SetTranslation(zoxVec3(5.0f, 6.0f, 7.0f));

	game.StopSounds();
	EXPECT_EQ(audio.stopped, (std::vector<int>{0, 1, 2, 3})) << "every voice the device has is stopped";

	game.UpdateSounds();
	EXPECT_TRUE(audio.m_listenerTransform == zoxMatrix()) << "the listener was not put back at the origin";

	EnterPlayLoop();
	// Counted from the creation of the device, so stopping and updating the sounds must not have
	// touched the reverb either.
	EXPECT_EQ(audio.globalEffectCalls, 1) << "a state change clears the global reverb once";
	EXPECT_TRUE(audio.globalEffectCleared);

	// The device lives on this test's stack, so the previous one goes back before it ends.
	zox::cAudio = previous;
}
