// The title screen as the game runs it: menu keys through the menu words,
// the difficulty choice and the level-select screen pushed on the camera's
// arrival, and the multiplayer disc refused by the sign-in service.
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameState.h"
#include "platform/zoxPlatformInput.h"
#include "social/zoxSocialSignIn.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/RecordingMenus.h"

#include <gtest/gtest.h>

#include <string>

#include "zoxLevelHarness.h"

extern zoxCvar g_difficulty;

namespace {

class RefusingSignIn : public FakeSignIn {
public:
	const char* reason = "";
	bool CheckMultiplayerPermissions(zoxStr& message, bool) override {
		message = reason;
		return false;
	}
};

class TitleScreenTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousSignIn = zoxSocial::cSignIn;
		zoxSocial::cSignIn = &signIn;
		m_difficulty = g_difficulty.GetString();
		zox::cCommands->Execute("seta g_difficulty \"3\"");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		// The disc menu lasts for the run: back to the main menu.
		while (Press("menu_back", 200) >= 0) {
		}
	}
	void TearDown() override {
		// Put back as it was written, not as a number's text.
		g_difficulty.Set(m_difficulty.c_str());
		zoxSocial::cSignIn = m_previousSignIn;
	}
	// Gives the title screen a key press of command each tick until it takes
	// one; the ticks it waited, or -1 when none was taken within limit.
	int32_t Press(const char* command, int32_t limit = 400) {
		for (int32_t ticks = 0; ticks < limit; ++ticks) {
			zox::cCommands->Execute(command);
			inputEvent_s press;
			press.type = inputEvent_s::KEY_DOWN;
			inputEvent_s release;
			release.type = inputEvent_s::KEY_UP;
			zoxGameState* state = game.GetGameStateObject();
			const bool taken = state->ProcessInput(&press);
			// The release in the same tick finds the word still set; it is
			// not a second press.
			EXPECT_FALSE(state->ProcessInput(&release));
			game.Tick();
			if (taken) {
				return ticks;
			}
		}
		return -1;
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	// The files the game opens (sound shaders) are looked for here.
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedRecordingMenus menus;
	RefusingSignIn signIn;
	zoxSocialSignIn* m_previousSignIn = nullptr;
	zoxStr m_difficulty;
};

TEST_F(TitleScreenTest, StartGameSinglePlayerNormalSetsTheDifficultyAndOpensLevelSelectOnArrival) {
	EXPECT_GE(Press("menu_select"), 0) << "start game";
	// The stack opens, spins and closes before it takes the next key.
	EXPECT_GT(Press("menu_select"), 60) << "single player";
	EXPECT_GT(Press("menu_select"), 60) << "normal";
	EXPECT_EQ(g_difficulty.GetInt(), 1);
	EXPECT_TRUE(menus.menus.pushed.empty());

	int32_t ticks = 1;
	while (menus.menus.pushed.empty() && ticks < 200) {
		game.Tick();
		++ticks;
	}
	EXPECT_EQ(ticks, 60);
	ASSERT_EQ(menus.menus.pushed.size(), 1u);
	EXPECT_EQ(menus.menus.pushed[0], "zoxUILevelSelectInstance");

	// While it is open the discs act on no key; closed, the camera flies back.
	for (const char* key : {"menu_select", "menu_back", "menu_up"}) {
		EXPECT_EQ(Press(key), 0) << key;
	}
	for (int32_t tick = 0; tick < 120; ++tick) {
		game.Tick();
	}
	EXPECT_EQ(menus.menus.pushed.size(), 1u);
	menus.menus.PopMenu();
	game.Tick();
	EXPECT_GT(Press("menu_back"), 50);
	EXPECT_EQ(menus.menus.pushed.size(), 1u);
}

TEST_F(TitleScreenTest, MultiplayerRefusedWithAReasonShowsItAndKeepsTheCamera) {
	struct {
		const char* reason;
		size_t notices;
	} cases[] = {{"Sign in to play online", 1}, {"", 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.reason);
		menus.menus.notices.clear();
		signIn.reason = c.reason;
		ASSERT_GE(Press("menu_select"), 0);
		// Start game's default disc is single player; multiplayer is below it.
		ASSERT_GT(Press("menu_down"), 0);
		// Nothing to take: the disc only runs its command.
		zox::cCommands->Execute("menu_select");
		inputEvent_s press;
		press.type = inputEvent_s::KEY_DOWN;
		EXPECT_FALSE(game.GetGameStateObject()->ProcessInput(&press));
		game.Tick();
		ASSERT_EQ(menus.menus.notices.size(), c.notices);
		if (c.notices) {
			EXPECT_EQ(menus.menus.notices[0], std::string("Unable to open multiplayer\n") + c.reason);
			EXPECT_EQ(menus.menus.lastKind, UI_MENU_NOTIFY_OK);
			menus.menus.Clear();
		}
		for (int32_t tick = 0; tick < 120; ++tick) {
			game.Tick();
		}
		EXPECT_TRUE(menus.menus.pushed.empty()) << "the camera stayed at the discs";
		while (Press("menu_back", 200) >= 0) {
		}
	}
}

TEST_F(TitleScreenTest, ThePauseKeyStepsBackUnlessItIsAlsoTheSelectKey) {
	// Enter is bound to both: it chooses. The pause key alone steps back.
	struct {
		const char* keys;
		int32_t difficulty;
		// Back keys that then lead to the main menu: the disc menu shown.
		int32_t backs;
	} cases[] = {{"menu_activate; menu_select", 1, 2}, {"menu_activate", 3, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.keys);
		zox::cCommands->Execute("seta g_difficulty \"3\"");
		ASSERT_GE(Press("menu_select"), 0) << "start game";
		ASSERT_GT(Press("menu_select"), 0) << "single player";
		// On the difficulty menu, normal chosen or back to start game.
		ASSERT_GT(Press(c.keys), 0);
		for (int32_t tick = 0; tick < 200; ++tick) {
			game.Tick();
		}
		EXPECT_EQ(g_difficulty.GetInt(), c.difficulty);
		EXPECT_EQ(menus.menus.pushed.size(), c.difficulty == 1 ? 1u : 0u);
		menus.menus.pushed.clear();
		menus.menus.Clear();
		game.Tick();
		int32_t backs = 0;
		while (Press("menu_back", 200) >= 0) {
			++backs;
		}
		EXPECT_EQ(backs, c.backs);
	}
}

}
