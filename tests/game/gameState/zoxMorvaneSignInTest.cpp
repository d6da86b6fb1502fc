// The sign-in screen over a recording canvas, a scripted sign-in service and
// the shipped English texts: when presses count and the prompt shows, whose
// press signs in, what a service's answers lead to, where it hands over,
// the profile read on leaving, and the title screen's own commands.
#include "game/gameState/zoxMorvaneSignIn.h"

#include "core/zoxCommand.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/gameState/zoxMorvaneCredits.h"
#include "game/hud/RecordingHudCanvas.h"
#include "platform/zoxPlatformInput.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A sign-in service whose answers are plain fields set by each test. The signedIn flag is shared:
// IsUserSignedIn reports it, and a request may raise it.
class ScriptedUsers final : public FakeSignIn {
public:
	bool StaticUsers() override { return staticUsers; }
	bool IsUserSignedIn(int32_t) override { return signedIn; }
	// Notes the user and accepts the request whatever happens next. The signedIn flag only goes up
	// here, so once it is true a later signsIn of false does not sign the user out; a test that
	// wants a fresh start clears signedIn itself.
	bool RequestUserSignIn(int32_t user) override {
		requests.push_back(user);
		signedIn = signedIn || signsIn;
		return true;
	}
	bool NeedUserReset() override { return needReset; }
	void ResetUsers() override { ++resets; }
	bool staticUsers = true;
	bool signedIn = false;
	// Whether a request signs the user in at once.
	bool signsIn = true;
	bool needReset = false;
	std::vector<int32_t> requests;
	int32_t resets = 0;
};

// Keeps the slot and device of each assignment in call order, so a test can check both who was
// assigned and that nothing else was.
class ControllerSwaps final : public zoxPlatformInput {
public:
	void SetController(int32_t slot, int32_t device) override { assigned.emplace_back(slot, device); }
	std::vector<std::pair<int32_t, int32_t>> assigned;
};

// A profile that touches no file. The answer of Load and the status it leaves behind are set apart
// from each other, because a missing file and a file without a profile both fail to load and
// differ only in m_bStatus.
class CountingProfile final : public zoxMorvaneProfileLocal {
public:
	bool Load() override {
		++loads;
		m_bStatus = statusAnswer;
		return loadAnswer;
	}
	bool Save() override {
		++saves;
		return true;
	}
	bool loadAnswer = true;
	// What the profile says of its file after reading: false for a file
	// that is there and holds no profile.
	bool statusAnswer = true;
	int32_t loads = 0;
	int32_t saves = 0;
};

// Reads a shipped text file byte for byte; binary mode keeps its line ends and encoding as they
// are on disk. A file that cannot be opened gives an empty string, not an error.
std::string ShippedText(const char* name) {
	std::ifstream file(std::string(ZOX_DATA_DIR) + "/localization/" + name, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// Puts the scripted input, sign-in service and profile in place of the global ones for one test.
// The game instance itself is shared by the tests, so each one starts and ends on the title
// screen.
class SignInTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The text must be in the memory files before the parse, which asks for it by its name
		// alone.
		files.Set("localization/loc_english.txt", ShippedText("loc_english.txt"));
		translation.Clear();
		translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		m_previousInput = zoxPlatform::cInput;
		zoxPlatform::cInput = &input;
		m_previousSignIn = zoxSocial::cSignIn;
		zoxSocial::cSignIn = &users;
		m_previousProfile = zoxGame::cProfile;
		zoxGame::cProfile = &profile;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The session outlives a test, and the start-up test changes both fields, so they are set
		// here and again in TearDown.
		zoxGame::Session().signInPrompt = true;
		zoxGame::Session().stateAfterSignIn = GAMESTATE_TITLESCREEN;
	}
	// Goes to the title screen while the fakes are still installed: leaving the sign-in screen
	// loads the profile, and that load must reach the counting one. Only then do the previous
	// pointers come back.
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxGame::Session().signInPrompt = true;
		zoxGame::Session().stateAfterSignIn = GAMESTATE_TITLESCREEN;
		zoxPlatform::cInput = m_previousInput;
		zoxSocial::cSignIn = m_previousSignIn;
		zoxGame::cProfile = m_previousProfile;
		translation.Clear();
	}

	// One tick turns the pending state into the current one. The check is an EXPECT because an
	// ASSERT cannot stand in a function that returns a value; callers test the result for null
	// instead.
	zoxMorvaneSignIn* Enter() {
		game.SetPendingGameState(GAMESTATE_SIGNIN);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_SIGNIN);
		zoxGameState* state = game.GetGameStateObject();
		return state && state->InstanceOf(&zoxMorvaneSignIn::info) ? static_cast<zoxMorvaneSignIn*>(state) : nullptr;
	}
	// One tick with Enter (menu_activate) pressed on each of the local clients.
	void Tick(std::initializer_list<int32_t> pressing = {}) {
		for (int32_t local : pressing) {
			game.MenuWord(local) |= zoxGameLocal::MENU_ACTIVATE;
		}
		game.Tick();
	}
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			Tick();
		}
	}
	// Whether the state's next frame draws text.
	bool Draws(zoxMorvaneSignIn& state, const std::string& text) {
		// Steps from an earlier frame would otherwise count as drawn in this one.
		canvas.steps.clear();
		state.Draw();
		const std::vector<std::string> texts = canvas.Texts();
		return std::find(texts.begin(), texts.end(), text) != texts.end();
	}

	ScopedSetting language{"g_language", "0"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxTranslationLocal& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	ScopedFakePlatformApp app;
	MemoryPakFiles files;
	RecordingHudCanvas canvas;
	ControllerSwaps input;
	ScriptedUsers users;
	CountingProfile profile;
	ScopedFakeNetwork network;
	// Draws compares whole strings, so this must be the complete line with the key's name already
	// filled in.
	const std::string prompt = "Press ENTER to start";

private:
	zoxPlatformInput* m_previousInput = nullptr;
	zoxSocialSignIn* m_previousSignIn = nullptr;
	zoxMorvaneProfile* m_previousProfile = nullptr;
};

// At 60 ticks a second two and a half seconds are 150 ticks. The picture stays black through tick
// 59, then clears by a sixtieth a tick: tick 60 gives 1 - 1/60, and tick 119 gives 1 - 60/60 = 0.
// One visit runs through the whole table, so its ticks must ascend.
TEST_F(SignInTest, PressesBeforeTwoAndAHalfSecondsAreIgnoredAndThePromptShowsFromThen) {
	// Enter is pressed in every tick but the 150th; the state after that many ticks.
	const struct {
		int32_t tick;
		float fade;
		bool prompt;
		bool requested;
	} moments[] = {
		{1, 1.0f, false, false},
		{59, 1.0f, false, false},
		{60, 1.0f - 1.0f / 60.0f, false, false}, // the picture fades in during the second second
		{119, 0.0f, false, false},
		{149, 0.0f, false, false},
		{150, 0.0f, true, false},
		{151, 0.0f, false, true},
	};
	// With the request left unanswered the screen stays in its waiting state, which the last check
	// reads.
	users.signsIn = false;
	zoxMorvaneSignIn* state = Enter();
	ASSERT_NE(state, nullptr);
	EXPECT_EQ(std::string(state->PromptText().c_str()), prompt) << "the shipped prompt with the shipped key";
	EXPECT_TRUE(Draws(*state, zoxMorvaneSignIn::EngineLine().c_str()));
	EXPECT_TRUE(Draws(*state, zoxMorvaneSignIn::GameLine().c_str()));
	int32_t ticks = 0;
	for (const auto& m : moments) {
		while (ticks < m.tick) {
			++ticks;
			// A press already counts in tick 150, as the tests below use it. Leaving this one out
			// lets the prompt be seen before the press of tick 151 replaces it.
			if (ticks == 150) {
				Tick();
			} else {
				Tick({0});
			}
		}
		EXPECT_NEAR(state->Fade(), m.fade, 1.0e-4f) << "tick " << m.tick;
		EXPECT_EQ(users.requests.empty(), !m.requested) << "tick " << m.tick;
		EXPECT_EQ(Draws(*state, prompt), m.prompt) << "tick " << m.tick;
	}
	EXPECT_TRUE(Draws(*state, "Loading profile...")) << "while the request is under way";
}

// The first case lists client 5 before 3 and still expects 3, so it is the number that decides and
// not the order of the presses. Whoever presses, the controller goes to slot 0 and the request is
// for user 0.
TEST_F(SignInTest, TheLowestLocalClientPressingInATickBecomesPlayerZerosController) {
	const struct {
		std::vector<int32_t> pressing;
		int32_t controller;
	} cases[] = {
		{{5, 3}, 3},
		{{7}, 7},
		{{6, 0}, 0},
	};
	for (const auto& c : cases) {
		input.assigned.clear();
		users.requests.clear();
		users.signedIn = false;
		users.signsIn = false;
		// From the second case on the sign-in state is entered while it is already current. The
		// test relies on this starting it afresh, with no request under way and its tick count
		// back at zero.
		zoxMorvaneSignIn* state = Enter();
		ASSERT_NE(state, nullptr);
		Ticks(149);
		for (int32_t local : c.pressing) {
			// Sets the select bit, where the Tick helper sets the activate bit, so both ways of
			// pressing are covered.
			game.MenuWord(local) |= zoxMorvaneSignIn::MENU_SELECT;
		}
		game.Tick();
		EXPECT_EQ(input.assigned, (std::vector<std::pair<int32_t, int32_t>>{{0, c.controller}})) << c.controller;
		EXPECT_EQ(users.requests, std::vector<int32_t>{0}) << "local user 0 signs in";
		EXPECT_TRUE(state->RequestUnderWay());
	}
}

// Each case presses in tick 150 and then waits. Signed in at once, the title is asked for after 15
// ticks, a quarter of a second at 60 a second; the other two stay on the screen with either the
// loading text or the prompt.
TEST_F(SignInTest, TheServicesAnswerSignsInFadesOutOrShowsThePromptAgain) {
	const struct {
		const char* name;
		bool signsIn;
		bool needReset;
		int32_t titleAfter; // ticks after the press until the title is asked for; -1 never
		bool promptAgain;
	} cases[] = {
		// Seen signed in the tick after the press, which starts a quarter of
		// a second's fade to black.
		{"signed in at once", true, false, 15, false},
		{"still signing in", false, false, -1, false},
		{"refused", false, true, -1, true},
	};
	for (const auto& c : cases) {
		// The first case leaves the user signed in, which would carry into the next one.
		users.signedIn = false;
		users.signsIn = c.signsIn;
		users.needReset = c.needReset;
		users.requests.clear();
		zoxMorvaneSignIn* state = Enter();
		ASSERT_NE(state, nullptr);
		Ticks(149);
		Tick({0});
		ASSERT_EQ(users.requests.size(), 1u) << c.name;
		int32_t ticks = 0;
		// The limit ends the wait for the cases that never hand over; it is far above the 15 ticks
		// of the one that does.
		while (game.GetPendingGameState() == GAMESTATE_NONE && ticks < 200) {
			Tick();
			++ticks;
		}
		EXPECT_EQ(game.GetPendingGameState() == GAMESTATE_NONE ? -1 : ticks, c.titleAfter) << c.name;
		if (c.titleAfter >= 0) {
			EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << c.name;
			EXPECT_TRUE(state->SignedIn()) << c.name;
			EXPECT_EQ(state->Fade(), 1.0f) << c.name << ": black when the title screen takes over";
			continue;
		}
		EXPECT_EQ(state->RequestUnderWay(), !c.promptAgain) << c.name;
		EXPECT_EQ(Draws(*state, prompt), c.promptAgain) << c.name;
		EXPECT_EQ(Draws(*state, "Loading profile..."), !c.promptAgain) << c.name;
		// The refusal is withdrawn before the second press. After a refusal that press makes a
		// second request; while the first is still under way it is ignored and the count stays at
		// 1.
		users.needReset = false;
		Tick({0});
		EXPECT_EQ(users.requests.size(), c.promptAgain ? 2u : 1u) << c.name << ": a new press asks again";
		users.needReset = false;
	}
}

// Going straight on needs three things together: no prompt wanted, static users and a user signed
// in. Each of the other cases changes just one of them and must wait.
TEST_F(SignInTest, AStartUpThatAskedForSomethingGoesStraightOnWithAStaticSignedInUser) {
	const struct {
		const char* name;
		bool prompt;
		bool staticUsers;
		bool signedIn;
		bool atOnce;
	} cases[] = {
		{"asked, desktop player", false, true, true, true},
		{"asked, users who sign in", false, false, true, false},
		{"asked, nobody signed in", false, true, false, false},
		{"nothing asked", true, true, true, false},
	};
	for (const auto& c : cases) {
		gameSession_s& session = zoxGame::Session();
		session.signInPrompt = c.prompt;
		// Any target but the title would do: the title is the default, so reaching it would not
		// prove that this field was read.
		session.stateAfterSignIn = GAMESTATE_LOADGAME;
		users.staticUsers = c.staticUsers;
		users.signedIn = c.signedIn;
		Enter();
		// Enter has run a single tick, so the next state must have been asked for in the very tick
		// that entered the screen.
		EXPECT_EQ(game.GetPendingGameState(), c.atOnce ? GAMESTATE_LOADGAME : GAMESTATE_NONE) << c.name;
		if (c.atOnce) {
			EXPECT_EQ(session.stateAfterSignIn, GAMESTATE_TITLESCREEN) << c.name << ": a later sign-in leads to the title";
			EXPECT_TRUE(session.signInPrompt) << c.name << ": and waits for its press";
		}
		// Replaces a pending load before a tick could carry it out.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	users.staticUsers = true;
}

// A failed load alone is no reason to warn, since a first start has no file. The warning hangs on
// the status: the second and third cases both fail to load, and only the one with a false status
// is told.
TEST_F(SignInTest, LeavingReadsTheProfileAndWarnsOnlyOfAFileThatHoldsNone) {
	const struct {
		const char* name;
		bool loaded;
		bool status;
		bool warned;
	} cases[] = {
		{"a profile read", true, true, false},
		{"no file yet: a first start", false, true, false},
		{"a file that holds no profile", false, false, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		profile.loadAnswer = c.loaded;
		profile.statusAnswer = c.status;
		// Zeroed before entering, so the expected single load covers the whole visit and not just
		// its end.
		profile.loads = 0;
		Enter();
		// Cleared after entering, so only what is printed on the way out is searched.
		app.app.printed.clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		EXPECT_EQ(profile.loads, 1);
		EXPECT_EQ(app.app.printed.find(zoxMorvaneSignIn::PROFILE_WARNING) != std::string::npos, c.warned)
			<< app.app.printed;
	}
	profile.statusAnswer = true;
}

TEST_F(SignInTest, SignOutAndTheCreditsRunOnlyFromTheTitleScreen) {
	const struct {
		const char* command;
		int32_t state;
		int32_t asked;
		const char* said;
	} cases[] = {
		{"signout", GAMESTATE_TITLESCREEN, GAMESTATE_SIGNIN, nullptr},
		{"signout", GAMESTATE_PLAYLOOP, GAMESTATE_NONE, zoxMorvaneSignIn::SIGNOUT_REFUSED},
		{"signout", GAMESTATE_CREDITS, GAMESTATE_NONE, zoxMorvaneSignIn::SIGNOUT_REFUSED},
		{"showcredits", GAMESTATE_TITLESCREEN, GAMESTATE_CREDITS, nullptr},
		{"showcredits", GAMESTATE_PLAYLOOP, GAMESTATE_NONE, zoxMorvaneCredits::REFUSED},
		{"showcredits", GAMESTATE_SIGNIN, GAMESTATE_NONE, zoxMorvaneCredits::REFUSED},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.command) + " in state " + std::to_string(c.state));
		profile.saves = 0;
		users.resets = 0;
		app.app.printed.clear();
		// The state number is written directly, so the command sees the play loop or the credits
		// without a level or a screen being built for it. It goes back to the title right after
		// the command, to agree with the state object that really exists.
		game.m_currentGameState = c.state;
		game.m_pendingGameState = GAMESTATE_NONE;
		zox::cCommands->Execute(c.command);
		game.m_currentGameState = GAMESTATE_TITLESCREEN;
		EXPECT_EQ(game.GetPendingGameState(), c.asked);
		EXPECT_EQ(app.app.printed.find(c.said ? c.said : "Must be at") != std::string::npos, c.said != nullptr)
			<< app.app.printed;
		const bool signedOut = c.asked == GAMESTATE_SIGNIN;
		EXPECT_EQ(profile.saves, signedOut ? 1 : 0) << "the profile is saved before the users go";
		EXPECT_EQ(users.resets, signedOut ? 1 : 0);
		// Drops the request without a tick, so the state asked for is never entered.
		game.m_pendingGameState = GAMESTATE_NONE;
	}
}

}
