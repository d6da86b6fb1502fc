// The title screen as the game runs it: menu keys through the menu words,
// keys typed ahead of the camera and the discs, the difficulty choice and
// the level-select screen pushed on the camera's arrival, the multiplayer
// disc refused by the sign-in service, the music of every visit, what it
// says for tests (on screen only for developers), the presence it
// publishes, the screens it closes when a level starts, the disc menu a
// later visit finds where it was left, the signed-in
// player's picture and name, what it leaves run when it stops, and the
// notice of a player dropped from a network game.
#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/player/zoxPlayer.h"
#include "game/scene/zoxMorvaneScene.h"
#include "network/zoxNetworkGame.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderCommandHooks.h"
#include "renderer/zoxRenderCommandList.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/ImmediateRenderCommands.h"
#include "support/NullEngine.h"
#include "support/RecordingMenus.h"
#include "support/RecordingMusic.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "zoxLevelHarness.h"

namespace {

// Refuses multiplayer with its reason, unless told to let the player in.
class RefusingSignIn : public FakeSignIn {
public:
	const char* reason = "";
	bool refuses = true;
	bool CheckMultiplayerPermissions(zoxStr& message, bool) override {
		message = refuses ? reason : "";
		return !refuses;
	}
};

class TitleScreenTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousSignIn = zoxSocial::cSignIn;
		zoxSocial::cSignIn = &signIn;
		zox::cCommands->Execute("seta g_difficulty \"3\"");
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		BackToTheMainMenu();
		LightMainMenuDisc("$wheel_main_startgame");
		menus.menus.pushed.clear();
		prints.clear();
	}
	void TearDown() override {
		zoxSocial::cSignIn = m_previousSignIn;
	}
	// One press and release of a key bound to command, given to the title
	// screen between two ticks as the engine gives it; whether it was taken.
	bool Press(const char* command) {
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
		return taken;
	}
	// Long enough for any flight, turn or both to end.
	void Settle(int32_t ticks = 200) {
		for (int32_t tick = 0; tick < ticks; ++tick) {
			game.Tick();
		}
	}
	// The disc menu lasts for the run: back to the main menu.
	void BackToTheMainMenu() {
		for (int32_t backs = 0; backs < 4; ++backs) {
			Press("menu_back");
			Settle();
		}
	}
	// Steps down the main menu until label is lit (said with the developer
	// setting on): the selection lasts for the run, as the disc menu does.
	void LightMainMenuDisc(const char* label) {
		const zoxStr saved = developer.GetString();
		developer.Force("1");
		const std::string lit = std::string("Title disc lit: ") + label + "\n";
		for (int32_t step = 0; step < 6; ++step) {
			prints.clear();
			Press("menu_down");
			bool found = false;
			for (const ConsolePrintRecorder::line_s& line : prints.lines()) {
				found = found || line.text == lit;
			}
			if (found) {
				break;
			}
		}
		developer.Force(saved.c_str());
	}
	// The labels of the discs chosen so far, from what the title says.
	std::vector<std::string> Chosen() const {
		std::vector<std::string> chosen;
		const std::string said = "Title disc chosen at tick ";
		for (const ConsolePrintRecorder::line_s& line : prints.lines()) {
			if (line.text.rfind(said, 0) == 0) {
				const size_t colon = line.text.find(": ");
				chosen.push_back(line.text.substr(colon + 2, line.text.size() - colon - 3));
			}
		}
		return chosen;
	}

	// Put back as it was written, not as a number's text.
	ScopedSetting difficulty{"g_difficulty", ScopedSetting::store_e::SET};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	// The files the game opens (sound shaders) are looked for here.
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedRecordingMenus menus;
	RefusingSignIn signIn;
	zoxSocialSignIn* m_previousSignIn = nullptr;
	// What the title says with the developer setting on reaches the console
	// as it does in the game (the recorder below starts from this record).
	struct developerImports_s {
		developerImports_s() {
			scope.imports.console.developer = [] { return developer.GetBool(); };
			scope.Install();
		}
		ScopedPlatformImports scope;
	} developerImports;
	ConsolePrintRecorder prints;
};

TEST_F(TitleScreenTest, StartGameSinglePlayerNormalSetsTheDifficultyAndOpensLevelSelectOnArrival) {
	// Typed at once: each key waits for the menu change the one before began.
	for (const char* disc : {"start game", "single player", "normal"}) {
		EXPECT_TRUE(Press("menu_select")) << disc;
	}
	int32_t ticks = 1;
	while (difficulty->GetInt() != 1 && ticks < 400) {
		game.Tick();
		++ticks;
	}
	EXPECT_GT(ticks, 120) << "two menu changes ran before the third key acted";
	EXPECT_EQ(difficulty->GetInt(), 1);
	EXPECT_TRUE(menus.menus.pushed.empty());

	int32_t flight = 0;
	while (menus.menus.pushed.empty() && flight < 200) {
		game.Tick();
		++flight;
	}
	EXPECT_EQ(flight, 60);
	ASSERT_EQ(menus.menus.pushed.size(), 1u);
	EXPECT_EQ(menus.menus.pushed[0], "zoxUILevelSelectInstance");

	// While it is open the discs act on no key and keep none: the screen
	// takes them. Closed, the camera flies back.
	for (const char* key : {"menu_select", "menu_back", "menu_up"}) {
		EXPECT_FALSE(Press(key)) << key << " is left to the screen";
	}
	Settle(120);
	EXPECT_EQ(menus.menus.pushed.size(), 1u);
	menus.menus.PopMenu();
	game.Tick();
	// Pressed during the flight back, it steps back once the camera is there.
	EXPECT_TRUE(Press("menu_back"));
	Settle();
	EXPECT_EQ(menus.menus.pushed.size(), 1u);
	EXPECT_EQ(Chosen(), (std::vector<std::string>{"$wheel_main_startgame", "$wheel_start_singleplayer", "$wheel_skill_normal"}));
}

// A loaded machine hands over a frame's key events together, before the
// tick: a key pressed twice among them is two presses.
TEST_F(TitleScreenTest, AKeyPressedTwiceBeforeATickActsTwice) {
	Settle();
	prints.clear();
	zoxGameState* state = game.GetGameStateObject();
	for (const char* key : {"menu_down", "menu_down", "menu_select"}) {
		zox::cCommands->Execute(key);
		inputEvent_s press;
		press.type = inputEvent_s::KEY_DOWN;
		inputEvent_s release;
		release.type = inputEvent_s::KEY_UP;
		state->ProcessInput(&press);
		state->ProcessInput(&release);
	}
	game.Tick();
	Settle(400);
	EXPECT_EQ(Chosen(), (std::vector<std::string>{"$wheel_main_extras"}));
}

TEST_F(TitleScreenTest, KeysTypedDuringAFlightOrATurnActInOrderOnceTheDiscsRest) {
	struct {
		const char* what;
		std::vector<const char*> keys;
		std::vector<std::string> chosen;
	} cases[] = {
		{"back during the turn, then choose again", {"menu_select", "menu_back", "menu_select"},
			{"$wheel_main_startgame", "$wheel_main_startgame"}},
		{"down twice to load game", {"menu_select", "menu_down", "menu_down", "menu_select"},
			{"$wheel_main_startgame", "$wheel_start_loadgame"}},
		// The pause key steps back as well: Backspace then Escape, then
		// down and select on the main menu.
		{"the pause key after backspace",
			{"menu_select", "menu_select", "menu_back", "menu_activate", "menu_down", "menu_select"},
			{"$wheel_main_startgame", "$wheel_start_singleplayer", "$wheel_main_options"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		prints.clear();
		for (const char* key : c.keys) {
			EXPECT_TRUE(Press(key)) << key;
		}
		Settle(400);
		EXPECT_EQ(Chosen(), c.chosen);
		menus.menus.Clear();
		Settle();
		BackToTheMainMenu();
	}
	EXPECT_EQ(menus.menus.pushed,
		(std::vector<std::string>{"zoxUILoadMenuInstance", "zoxUIOptionMenuInstance"}));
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
		ASSERT_TRUE(Press("menu_select"));
		// Start game's default disc is single player; multiplayer is below it.
		ASSERT_TRUE(Press("menu_down"));
		Settle();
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
		BackToTheMainMenu();
	}
}

// A session that ended under the player: in a lobby (its screen open on the
// title), or in play, where the session asks before the game has gone back
// to the title. The notice shows once nothing more will close it, and its
// OK flies to the multiplayer screen, not to a lobby without a session.
TEST_F(TitleScreenTest, APlayerDroppedFromASessionReadsWhyOverTheTitleAndItsOKLeadsToMultiplayer) {
	struct {
		const char* where;
		bool inPlay;
	} const cases[] = {{"in the lobby", false}, {"in play", true}};
	signIn.refuses = false;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.where);
		menus.menus.notices.clear();
		if (c.inPlay) {
			game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		} else {
			// Joined: the title flies to the lobby screen; then the session ends.
			network.net.netgame = true;
			Settle(100);
			network.net.netgame = false;
			ASSERT_EQ(menus.menus.pushed, std::vector<std::string>{"zoxUILobbyInstance"});
		}
		menus.menus.pushed.clear();
		zoxNetworkGame::cGame->Notify("Disconnected from Server", "Kicked from the server", zoxNetworkGame::NOTICE_ENDED);
		if (c.inPlay) {
			EXPECT_TRUE(menus.menus.notices.empty()) << "shown before the switch to the title, which closes it";
			game.Tick();
			ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		}
		EXPECT_FALSE(menus.menus.open) << "the session's screens stay open under the notice";
		ASSERT_EQ(menus.menus.notices, std::vector<std::string>{"Disconnected from Server\nThe host removed you from the game"});
		EXPECT_EQ(menus.menus.lastKind, UI_MENU_NOTIFY_OK);
		EXPECT_EQ(menus.menus.clearsAtLastNotice, menus.menus.clears) << "the notice was closed unseen";
		ASSERT_NE(menus.menus.cancel, nullptr) << "OK leads nowhere";
		// The player's OK: the notice has closed when its callback runs.
		menus.menus.cancel();
		Settle();
		EXPECT_EQ(menus.menus.pushed, std::vector<std::string>{"zoxUIMultiplayerInstance"});
		menus.menus.Clear();
		Settle();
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
		ASSERT_TRUE(Press("menu_select")) << "start game";
		Settle();
		ASSERT_TRUE(Press("menu_select")) << "single player";
		Settle();
		// On the difficulty menu, normal chosen or back to start game.
		ASSERT_TRUE(Press(c.keys));
		Settle();
		EXPECT_EQ(difficulty->GetInt(), c.difficulty);
		EXPECT_EQ(menus.menus.pushed.size(), c.difficulty == 1 ? 1u : 0u);
		menus.menus.pushed.clear();
		menus.menus.Clear();
		game.Tick();
		Settle();
		int32_t backs = 0;
		while (backs < 4 && Press("menu_back")) {
			++backs;
			Settle();
		}
		EXPECT_EQ(backs, c.backs);
	}
}

// A profile that could not be read is news the player must see: over the
// title's main menu, once, not again on the next visit.
TEST_F(TitleScreenTest, AProfileThatCouldNotBeReadIsToldOnceOverTheTitle) {
	class NoticeProfile final : public zoxMorvaneProfileLocal {
	public:
		zoxStr TakeNotice() override {
			const zoxStr taken = notice;
			notice = zoxStr();
			return taken;
		}
		zoxStr notice;
	};
	NoticeProfile profile;
	profile.notice = "Your profile could not be read.";
	zoxMorvaneProfile* const previous = zoxGame::cProfile;
	zoxGame::cProfile = &profile;
	menus.menus.notices.clear();
	for (int32_t visit = 0; visit < 2; ++visit) {
		game.SetPendingGameState(GAMESTATE_CREDITS);
		game.Tick();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
	}
	zoxGame::cProfile = previous;
	ASSERT_EQ(menus.menus.notices.size(), 1u);
	EXPECT_EQ(menus.menus.notices[0], "Profile\nYour profile could not be read.");
	EXPECT_EQ(menus.menus.lastKind, UI_MENU_NOTIFY_OK);
}

TEST_F(TitleScreenTest, EveryVisitPlaysTheTitleMusicUnlessItStillPlays) {
	// A base folder with the sign-in's (title's) track and the credits' track.
	const std::filesystem::path base =
		std::filesystem::temp_directory_path() / ("zoxTitleMusic_" + std::to_string(::getpid()));
	std::filesystem::create_directories(base / "music" / "OGG");
	for (const char* name : {"14_credits.ogg", "18_title.ogg"}) {
		std::ofstream(base / "music" / "OGG" / name) << "x";
	}
	const std::string savedBase = zf_basepath.GetString().c_str();
	zf_basepath.Force(base.string().c_str());
	RecordingMusic music;
	zoxMusic* previous = zox::cMusic;
	zox::cMusic = &music;
	struct {
		const char* what;
		int32_t from;
		bool playing;
		size_t plays;
	} cases[] = {
		// The credits and the levels stop their music when they end.
		{"back from the credits", GAMESTATE_CREDITS, false, 1},
		{"back from a level", GAMESTATE_CHANGELEVEL, false, 1},
		// The sign-in's music goes on into the title without starting again.
		{"still playing", GAMESTATE_CREDITS, true, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		game.SetPendingGameState(c.from);
		game.Tick();
		music.played.clear();
		music.playing = c.playing;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
		ASSERT_EQ(music.played.size(), c.plays);
		if (c.plays) {
			EXPECT_EQ(music.played[0], "music/OGG/18_title.ogg");
		}
	}
	zox::cMusic = previous;
	zf_basepath.Force(savedBase.c_str());
	std::error_code ignored;
	std::filesystem::remove_all(base, ignored);
}

TEST_F(TitleScreenTest, WhatTheTitleSaysForTestsIsDrawnOnlyForDevelopers) {
	const zoxStr saved = developer.GetString();
	for (const bool on : {false, true}) {
		SCOPED_TRACE(on ? "developer 1" : "developer 0");
		developer.Force(on ? "1" : "0");
		prints.clear();
		// Options: the camera flies right and the screen opens there; the
		// lines are looked at as they are said (they age off the screen).
		ASSERT_TRUE(Press("menu_down"));
		uint32_t titleLines = 0;
		const auto countNewLines = [&](const auto& step) {
			const uint32_t before = game.InfoLines().Length();
			step();
			for (uint32_t i = before; i < game.InfoLines().Length(); ++i) {
				titleLines += std::string(game.InfoLines()[i].text).rfind("Title ", 0) == 0 ? 1 : 0;
			}
		};
		countNewLines([&] { ASSERT_TRUE(Press("menu_select")); });
		for (int32_t tick = 0; tick < 200; ++tick) {
			countNewLines([&] { game.Tick(); });
		}
		EXPECT_EQ(titleLines, on ? 3u : 0u) << "lines over the room: chosen, arrived, opens";
		// In the log either way: the program tests wait on them.
		EXPECT_EQ(Chosen(), std::vector<std::string>{"$wheel_main_options"});
		menus.menus.Clear();
		Settle();
		ASSERT_TRUE(Press("menu_up"));
		Settle();
	}
	developer.Force(saved.c_str());
}

// Keeps the presence each "SetPresence" carries.
struct presenceWatch_s {
	void OnPresence(zoxDict& presence) {
		last = presence;
		++calls;
	}
	zoxDict last;
	int32_t calls = 0;
};

// The main menu's presence is the game's own, whoever publishes it: alone,
// no state, a party of one, and the rider's skin.
TEST_F(TitleScreenTest, TheTitlePublishesThePlayerAsInTheMainMenu) {
	presenceWatch_s watch;
	zoxSocialManager::Delegate().Register(zoxSocialEvents::SetPresence, &watch, &presenceWatch_s::OnPresence);
	zoxStr& skin = game.GetClientPlayer(0)->m_skin;
	const zoxStr savedSkin = skin;
	skin = "razor";
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	skin = savedSkin;
	zoxSocialManager::Delegate().UnregisterDelegate(zoxSocialEvents::SetPresence, &watch);
	ASSERT_EQ(watch.calls, 1);
	const struct {
		const char* key;
		const char* value;
	} expected[] = {{"token", "mainmenu"}, {"details", "In main menu"}, {"state", ""}, {"partySize", "1"},
		{"maxPartySize", "1"}, {"mapName", ""}, {"mapFile", ""}, {"characterName", "razor"}};
	for (const auto& e : expected) {
		zoxStr value("(missing)");
		watch.last.GetString(e.key, value);
		EXPECT_STREQ(value.c_str(), e.value) << e.key;
	}
}

TEST_F(TitleScreenTest, LeavingTheTitleForALevelClosesItsScreens) {
	// Level select open at the right, as after choosing a difficulty.
	ASSERT_TRUE(Press("menu_select"));
	Settle();
	ASSERT_TRUE(Press("menu_select"));
	Settle();
	ASSERT_TRUE(Press("menu_select"));
	Settle();
	ASSERT_EQ(menus.menus.pushed, std::vector<std::string>{"zoxUILevelSelectInstance"});
	ASSERT_TRUE(menus.menus.open);
	// "map <level>" from the console: the change-level state follows.
	zoxGame::Session().pendingLevel = "levels/nosuchlevel/nosuchlevel";
	game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
	game.Tick();
	EXPECT_FALSE(menus.menus.open) << "the level select stayed over the level";
	zoxGame::Session().pendingLevel = zoxStr();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
}

TEST_F(TitleScreenTest, ALaterVisitKeepsTheDiscMenuAndTheLitDiscWhereTheyWere) {
	// The start menu, its load-game disc lit.
	ASSERT_TRUE(Press("menu_select"));
	Settle();
	ASSERT_TRUE(Press("menu_down"));
	ASSERT_TRUE(Press("menu_down"));
	Settle();
	// Away to a level and back.
	zoxGame::Session().pendingLevel = "levels/nosuchlevel/nosuchlevel";
	game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
	game.Tick();
	ASSERT_NE(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
	zoxGame::Session().pendingLevel = zoxStr();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	Settle(400);
	prints.clear();
	ASSERT_TRUE(Press("menu_select"));
	Settle(400);
	EXPECT_EQ(Chosen(), std::vector<std::string>{"$wheel_start_loadgame"}) << "the disc menu started afresh";
	menus.menus.Clear();
	Settle();
	BackToTheMainMenu();
}

TEST_F(TitleScreenTest, JoiningALobbyFromTheDiscsOpensTheLobbyScreenAtTheRight) {
	struct {
		const char* what;
		bool joined;
		std::vector<std::string> pushed;
	} cases[] = {{"invited into a lobby", true, {"zoxUILobbyInstance"}}, {"no network game", false, {}}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		menus.menus.pushed.clear();
		network.net.netgame = c.joined;
		Settle(100);
		EXPECT_EQ(menus.menus.pushed, c.pushed);
		network.net.netgame = false;
		menus.menus.Clear();
		Settle();
	}
}

// An input service whose controller is in use or not, counting the
// pointer's trips to the window's middle.
class ControllerInput final : public zoxPlatformInput {
public:
	bool controller = false;
	int32_t centred = 0;
	bool JoystickActive(int32_t) override { return controller; }
	void CenterMouse() override { ++centred; }
};

TEST_F(TitleScreenTest, ThePointerShowsOnceMovedAndAControllerCentresAndHidesIt) {
	ControllerInput input;
	NullEngine engine;
	zoxPlatformInput* previousInput = zoxPlatform::cInput;
	zoxEngine* previousEngine = zox::cEngine;
	zoxPlatform::cInput = &input;
	zox::cEngine = &engine;
	struct {
		const char* what;
		bool controller;
		int32_t centred;
	} cases[] = {{"keyboard and mouse", false, 0}, {"a controller in use", true, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		input.controller = c.controller;
		input.centred = 0;
		input.m_bWantGrab = true;
		engine.m_bShowCursor = true;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		EXPECT_EQ(input.centred, c.centred);
		EXPECT_FALSE(input.m_bWantGrab) << "the title lets the pointer go";
		Settle(10);
		if (c.controller) {
			EXPECT_FALSE(engine.m_bShowCursor) << "no pointer while a controller drives the discs";
		}
		// The mouse moves: its pointer shows.
		input.m_iMouseX = input.m_iMouseX.load() + 5;
		game.Tick();
		EXPECT_TRUE(engine.m_bShowCursor);
		// A stick moved: hidden again.
		inputEvent_s stick;
		stick.type = inputEvent_s::STICK_AXES;
		game.GetGameStateObject()->ProcessInput(&stick);
		game.Tick();
		EXPECT_FALSE(engine.m_bShowCursor);
	}
	// Leaving the title for a level takes the pointer back for flying.
	game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
	game.Tick();
	EXPECT_TRUE(input.m_bWantGrab);
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	zoxPlatform::cInput = previousInput;
	zox::cEngine = previousEngine;
}

// The pointer the program put in the window's middle (a screen's change of
// grab) is not the player's: it shows nothing and lights no disc; moved
// from there, it is.
TEST_F(TitleScreenTest, APointerThePlatformPutInTheMiddleIsNotThePlayers) {
	ControllerInput input;
	NullEngine engine;
	zoxPlatformInput* previousInput = zoxPlatform::cInput;
	zoxEngine* previousEngine = zox::cEngine;
	zoxPlatform::cInput = &input;
	zox::cEngine = &engine;
	input.m_iMouseX = 10;
	input.m_iMouseY = 10;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	Settle(10);
	EXPECT_FALSE(engine.m_bShowCursor);
	input.m_iWarpedX = 320;
	input.m_iWarpedY = 240;
	input.m_iMouseX = 320;
	input.m_iMouseY = 240;
	game.Tick();
	EXPECT_FALSE(engine.m_bShowCursor) << "the pointer the program moved";
	input.m_iMouseX = 324;
	game.Tick();
	EXPECT_TRUE(engine.m_bShowCursor) << "the pointer the player moved";
	game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
	game.Tick();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	zoxPlatform::cInput = previousInput;
	zox::cEngine = previousEngine;
}

}

namespace {

// Signed in with a picture of the player: 2 x 2 pixels after the
// width-and-height header the sign-in service hands over.
class PictureSignIn : public RefusingSignIn {
public:
	bool picture = true;
	bool IsUserValid(int32_t) override { return true; }
	bool RequestProfileImage(int32_t, zoxSharedPtr<unsigned char>& bytes, uint32_t& length) override {
		if (!picture) {
			length = 0;
			return false;
		}
		constexpr uint32_t SIZE = 2 + 2 * 2 * 4;
		unsigned char* copy = new unsigned char[SIZE];
		std::memset(copy, 200, SIZE);
		copy[0] = 2;
		copy[1] = 2;
		bytes = zoxSharedPtr<unsigned char>::FromArray(copy);
		length = SIZE;
		return true;
	}
};

// The signed-in player's picture sits at the bottom right with the name
// beside it, written in the title's small font at the window's scale; once
// the service has said there is no picture, neither is drawn.
TEST_F(TitleScreenTest, TheSignedInPlayersNameIsWrittenBesideTheirPictureOrALetteredPlateInTheSmallFont) {
	std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", std::ios::binary);
	ASSERT_TRUE(font) << "fonts-dejavu-core, the pack's source of the small font";
	const std::vector<uint8_t> fontBytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
	ASSERT_TRUE(harness.WriteFile("fonts/Infinium Guardian.ttf", fontBytes));
	// The plate's letter is in the menu font.
	ASSERT_TRUE(harness.WriteFile("fonts/hinted-ArgentumSans-ExtraBold.ttf", fontBytes));
	// An earlier test's title asked for the small font without its file: the
	// table keeps it unloaded and never retries, so it is read anew from this
	// file, and not kept past the test for later ones without it.
	zoxFont::ClearFonts();
	struct fontsGo_s {
		~fontsGo_s() { zoxFont::ClearFonts(); }
	} const fontsGo;
	const ImmediateRenderCommands commands;
	PictureSignIn pictured;
	zoxSocial::cSignIn = &pictured;
	app.app.m_iWidth = 1920;
	app.app.m_iHeight = 1080;
	for (const bool picture : {true, false}) {
		SCOPED_TRACE(picture ? "with a picture" : "without a picture");
		pictured.picture = picture;
		// The title asks for the picture when it opens.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The first frame asks the service for the picture; from the next on
		// the title knows whether there is one.
		game.GetGameStateObject()->Draw();
		RecordingHudCanvas canvas;
		game.GetGameStateObject()->Draw();
		const std::vector<RecordingHudCanvas::step_s> names = canvas.Of("viewporttext");
		const auto signedName = std::find_if(names.begin(), names.end(),
			[](const RecordingHudCanvas::step_s& step) { return step.text == "Signed 0"; });
		// Without the service's picture the plate standing for it carries the
		// name's first letter, inside the picture's square.
		const auto initial = std::find_if(names.begin(), names.end(),
			[](const RecordingHudCanvas::step_s& step) { return step.text == "S"; });
		if (picture) {
			EXPECT_EQ(initial, names.end()) << "a letter over the service's picture";
		} else {
			ASSERT_NE(initial, names.end()) << "no letter on the plate standing for the picture";
			EXPECT_GT(initial->x, 0.925f * 1920.0f - 64.0f);
			EXPECT_LT(initial->x, 0.925f * 1920.0f);
			EXPECT_GT(initial->y, 0.925f * 1080.0f - 64.0f);
			EXPECT_LT(initial->y, 0.925f * 1080.0f);
		}
		ASSERT_NE(signedName, names.end()) << "the player's name is not drawn";
		zoxFont* small = zoxFont::AllocTrueType("fonts/Infinium Guardian.ttf", 14.0f, false,
			static_cast<rhiTexFilterMode_t>(1));
		EXPECT_EQ(signedName->resource, small) << "the name is not in the small font";
		EXPECT_FLOAT_EQ(signedName->scale, 1.0f) << "laid out for a screen 1080 high";
		// Left of the 64-pixel picture whose corner is 7.5% in from the bottom right.
		EXPECT_LT(signedName->x, 0.925f * 1920.0f - 64.0f);
		EXPECT_NEAR(signedName->y, 0.925f * 1080.0f - 32.0f, 0.5f);
	}
	zoxSocial::cSignIn = &signIn;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
}

// A menu screen or a dialog over the title stands in front of the discs:
// their labels, drawn over the room after it, would show through it.
TEST_F(TitleScreenTest, AScreenOverTheTitleHidesTheDiscLabelsBehindIt) {
	std::ifstream font("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", std::ios::binary);
	ASSERT_TRUE(font) << "fonts-dejavu-core";
	const std::vector<uint8_t> fontBytes((std::istreambuf_iterator<char>(font)), std::istreambuf_iterator<char>());
	ASSERT_TRUE(harness.WriteFile("fonts/hinted-ArgentumSans-ExtraBold.ttf", fontBytes));
	zoxFont::ClearFonts();
	struct fontsGo_s {
		~fontsGo_s() { zoxFont::ClearFonts(); }
	} const fontsGo;
	const ImmediateRenderCommands commands;
	// What the title writes over its room in one frame, after a tick.
	const auto drawnTexts = [&] {
		game.Tick();
		game.GetGameStateObject()->Draw();
		RecordingHudCanvas canvas;
		game.GetGameStateObject()->Draw();
		std::vector<std::string> texts;
		for (const RecordingHudCanvas::step_s& step : canvas.Of("viewporttext")) {
			texts.push_back(step.text);
		}
		return texts;
	};
	const std::vector<std::string> labels = drawnTexts();
	ASSERT_GE(labels.size(), 4u) << "the main menu's labels are drawn with nothing over the discs";
	struct case_s {
		const char* what;
		void (*open)(RecordingMenus&);
	};
	const case_s cases[] = {
		{"the multiplayer screen", [](RecordingMenus& m) { m.PushMenu("zoxUIMultiplayerInstance"); }},
		{"a dialog", [](RecordingMenus& m) { m.PushMenu("zoxUINotifyMenu"); }},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		c.open(menus.menus);
		for (const std::string& text : drawnTexts()) {
			EXPECT_TRUE(std::find(labels.begin(), labels.end(), text) == labels.end()) << "\"" << text << "\" shows through";
		}
		menus.menus.Clear();
		EXPECT_EQ(drawnTexts(), labels) << "the labels come back when the screen goes";
	}
}

// Leaving the title runs what it recorded for the main thread, and the
// releases of its models and picture, before it hands over: nothing of the
// title's is left in the game thread's list.
TEST_F(TitleScreenTest, LeavingTheTitleRunsEverythingItRecordedBeforeItReturns) {
	class gameThread_s : public zoxRenderGameThreadQuery {
	public:
		bool InGameThread() override { return id.load() == std::this_thread::get_id(); }
		bool IsGameThreadStopping() override { return false; }
		std::atomic<std::thread::id> id{};
	} query;
	zoxCvar* recording = zox::cCvars->Get("r_gameThreadRenderCommands");
	ASSERT_NE(recording, nullptr);
	const zoxStr wasRecording = recording->GetString();
	recording->Set("1");
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	auto list = std::make_unique<zoxRenderCommandList>();
	zoxRenderCommandList* previous = zoxRender::cCommands;
	zoxRender::cCommands = list.get();
	list->SetGameThreadQuery(&query);
	list->Init();
	// The title with the player's picture made into a texture, which it
	// lets go of as it stops.
	PictureSignIn pictured;
	zoxSocial::cSignIn = &pictured;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	game.GetGameStateObject()->Draw();
	game.GetGameStateObject()->Draw();

	std::atomic<bool> done{false};
	bool recordedRan = false;
	bool ranBeforeStopReturned = false;
	int32_t leftInList = -1;
	std::thread gameThread([&] {
		query.id.store(std::this_thread::get_id());
		zoxRender::cCommands->AddCommand([&recordedRan] { recordedRan = true; });
		game.GetGameStateObject()->Stop();
		ranBeforeStopReturned = recordedRan;
		leftInList = list->GetCommandCount(list->GetCurrentIndex());
		query.id.store(std::thread::id());
		done.store(true);
		list->WakeMainThread();
	});
	// The main thread's part: serve the flushes the game thread asks for.
	while (!done.load()) {
		const uint32_t seen = list->WakeCount();
		list->ProcessFlushedCommands();
		if (!done.load()) {
			list->WaitForWake(seen);
		}
	}
	gameThread.join();
	EXPECT_TRUE(ranBeforeStopReturned) << "what the title recorded had not run when it stopped";
	EXPECT_EQ(leftInList, 0) << "the title left commands behind in the game thread's list";
	EXPECT_EQ(app.app.printed.find("waiting on the main thread"), std::string::npos) << "a flush went unserved";

	list->ClearCommands();
	SceneSession().subViews.DestroyHead(0);
	SceneSession().subViews.DestroyHead(1);
	zoxRender::cCommands = previous;
	recording->Set(wasRecording.c_str());
	zoxSocial::cSignIn = &signIn;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
}

}
