// The multiplayer entry, lobby type, lobby browser and matchmaking screens
// over the toolkit's recording driver, with the lobby list, the current
// lobby and the network session stood in for: what hosting does by its
// outcome, which mode the browser asks for, that it opens without waiting
// for the list and brings its entries in line with the records as they
// change, what an entry shows, that choosing one joins its lobby, and what
// matchmaking does in each state of the lobby.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxInputAction.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMultiplayerMenus.h"
#include "platform/zoxPlatformTimer.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialLobbyMgr.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAudioDevice.h"
#include "support/RecordingMenus.h"
#include "support/VeraFont.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The lobby list as the browser sees it: records and state set by the test.
class FakeLobbyList : public zoxSocialLobbyMgr {
public:
	// The arguments of each refresh in call order, which show the game mode the browser asked for.
	std::vector<std::pair<bool, int32_t>> refreshes;
	int32_t updates = 0;
	// What a refresh leaves the list in.
	int32_t stateAfterRefresh = STATE_REQUESTING;

	// Leaves the list empty and still requesting, as a service that has not answered yet. The
	// browser gets lobbies only when a test calls Arrive.
	void refresh(bool flag, int32_t gameMode) override {
		refreshes.emplace_back(flag, gameMode);
		m_iState = stateAfterRefresh;
		m_lobbies.Empty();
	}
	// Counts the calls and changes nothing, so ticking the browser cannot bring in records by
	// itself.
	void update() override { ++updates; }
	// The list as it stands after data updates: named lobbies, changed raised.
	void Arrive(const std::vector<std::pair<uint64_t, const char*>>& lobbies) {
		// Replaces the whole list, so a lobby not named again is gone. Every record has 2 of 16
		// players, game mode 3 and level "alpha", the values the label checks expect.
		m_lobbies.Empty();
		for (const auto& [id, name] : lobbies) {
			lobby_t record;
			record.lobbyId = id;
			record.name = name;
			record.players = 2;
			record.maxPlayers = 16;
			record.gameMode = 3;
			record.levelName = "alpha";
			m_lobbies.Add(record);
		}
		m_iState = STATE_IDLE;
		// The browser rebuilds its entries when it finds this raised in a tick, and lowers it
		// itself.
		m_bChanged = true;
	}
};

// The tests set the state directly, and the screens find it on their next key or tick. Leaving and
// cleaning up both go back to STATE_UNINITED, which a watching screen takes as having left.
class FakeLobby : public zoxSocialLobby {
public:
	int32_t state = STATE_UNINITED;
	bool owner = false;
	int32_t leaves = 0;
	int32_t cleanUps = 0;
	int32_t processed = 0;
	int32_t getState() override { return state; }
	zoxStr GetPlayerName(uint64_t) override { return zoxStr("Player"); }
	std::string error = "Lobby is full";
	zoxStr GetError() override { return zoxStr(error.c_str()); }
	zoxStr GetMatchmakingStatus() override { return zoxStr("Searching: 3 lobbies"); }
	bool userIsOwner() override { return owner; }
	void ProcessMessages() override { ++processed; }
	void leave() override {
		++leaves;
		state = STATE_UNINITED;
	}
	void cleanUp() override {
		++cleanUps;
		state = STATE_UNINITED;
	}
};

// Time stands still until a test adds to it, so the ten-second wait for the list is checked
// without waiting.
class SteppedTimer : public zoxPlatformTimer {
public:
	double seconds = 100.0;
	double GetSeconds() override { return seconds; }
};

class zoxUIMultiplayerMenusTest : public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxImageClass,
									  &agZoxMenuBoxClass, &agZoxScrollBoxClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		// The tests press toolkit keys while the screens act on bound commands, so each key is
		// translated to the engine's code and bound here. Without this Key would reach no command.
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		// The list, the lobby and the timer are global pointers. The old ones are kept, since the
		// fakes die with the fixture and must not stay installed.
		m_previousList = zoxSocialLobbyMgr::cManager;
		zoxSocialLobbyMgr::cManager = &list;
		m_previousLobby = zoxSocialLobby::cLobby;
		zoxSocialLobby::cLobby = &lobby;
		m_previousTimer = zoxPlatform::cTimer;
		zoxPlatform::cTimer = &timer;
	}
	void TearDown() override {
		// The screen goes first, while the fakes are still installed, so anything it does on its
		// way out reaches them and not the restored objects.
		Close();
		zoxSocialLobbyMgr::cManager = m_previousList;
		zoxSocialLobby::cLobby = m_previousLobby;
		zoxPlatform::cTimer = m_previousTimer;
		WidgetClassesTest::TearDown();
	}

	// Builds a screen as the menu stack does.
	template <class T>
	T* Open(const char* className) {
		// One screen at a time: opening a second releases the first, and pointers a test got from
		// an earlier Open are dead from here on.
		Close();
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create(className));
		// This reference is the fixture's own, and Close gives it back.
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		Advance();
		// The cast is unchecked, so T has to be the class that className names.
		return static_cast<T*>(menu);
	}
	void Close() {
		if (menu != nullptr) {
			menu->Release();
			menu = nullptr;
			Advance();
		}
	}
	std::pair<int, int> Cursor() {
		std::pair<int, int> c;
		menu->Navigation().GetPos(c.first, c.second);
		return c;
	}
	ag_box* BoxAt(int row) { return menu->Navigation().Navigator().BoxAt(0, row); }
	// Every label text of the screen's window, in widget order.
	std::vector<std::string> Labels() const {
		std::vector<std::string> labels;
		// A lambda cannot name itself, so it is handed itself as an argument in order to recurse.
		// A parent's label comes before those of its children, which makes the first element the
		// topmost text of the window.
		const auto collect = [&labels](const ag_object* object, const auto& self) -> void {
			for (const ag_object* child = object->firstChild; child != nullptr; child = child->next) {
				if (child->cls == &agZoxLabelClass) {
					labels.emplace_back(Text(reinterpret_cast<const ag_zox_label*>(child)));
				}
				self(child, self);
			}
		};
		collect(&menu->m_pWindow->wid.obj, collect);
		return labels;
	}
	// A missing label reads as "(none)", so a check on it fails with a readable difference instead
	// of a crash.
	static std::string Text(const ag_zox_label* label) { return label != nullptr ? label->text.c_str() : "(none)"; }
	std::vector<std::string> EntryNames(const zoxUIPublicLobbyInstance& browser) {
		std::vector<std::string> names;
		for (uint32_t i = 0; i < browser.EntryCount(); ++i) {
			names.push_back(Text(browser.Entry(i).pNameLabel));
		}
		return names;
	}

	static constexpr std::pair<int, const char*> kBinds[] = {
		{AG_KEY_RETURN, "*menu_select"},
		{AG_KEY_ESCAPE, "*menu_back"},
		{AG_KEY_UP, "menu_up"},
		{AG_KEY_DOWN, "menu_down"},
		{AG_KEY_TAB, "menu_activate"},
	};

	RecordingAudioDevice audio;
	ScopedRecordingMenus stack;
	ScopedFakeNetwork network;
	FakeLobbyList list;
	FakeLobby lobby;
	SteppedTimer timer;
	// Null while no screen is open, which is what lets Close be called twice. Cursor, BoxAt and
	// Labels need an open screen.
	zoxUIMenuInstance* menu = nullptr;

private:
	zoxSocialLobbyMgr* m_previousList = nullptr;
	zoxSocialLobby* m_previousLobby = nullptr;
	zoxPlatformTimer* m_previousTimer = nullptr;
};

TEST_F(zoxUIMultiplayerMenusTest, HostingOpensTheLobbyScreenOnlyWhenTheServerRunsAndItsLobbyIsNotRefused) {
	struct case_s {
		const char* what;
		int32_t serverAnswer;
		int32_t lobbyState;
		const char* reason;
		std::vector<std::string> pushed;
		std::vector<std::string> notices;
		int32_t shutdowns;
	};
	// Without a server there is nothing to end: no screen, no notice, no shutdown. When the server
	// started but the lobby was refused, the session is shut down once and the notice gives the
	// reason on its second line, with $mp_lobby_noreason in place of an empty one.
	const case_s cases[] = {
		{"the server runs", 0, zoxSocialLobby::STATE_CREATING, "", {"zoxUILobbyInstance"}, {}, 0},
		{"no port for the server", -1, zoxSocialLobby::STATE_UNINITED, "", {}, {}, 0},
		{"the lobby refused at once, with the service's reason", 0, zoxSocialLobby::STATE_CREATE_FAILED,
			"not signed in to the online service", {},
			{"$mp_lobby_hostfailed\n$mp_lobby_createfailed: not signed in to the online service"}, 1},
		{"the lobby refused with no reason given", 0, zoxSocialLobby::STATE_CREATE_FAILED, "", {},
			{"$mp_lobby_hostfailed\n$mp_lobby_createfailed: $mp_lobby_noreason"}, 1},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		// The recorders outlive a case, so what the last one left has to go before the next is
		// judged.
		stack.menus.pushed.clear();
		stack.menus.notices.clear();
		network.net.serversStarted.clear();
		network.net.shutdowns = 0;
		network.net.startServerAnswer = c.serverAnswer;
		network.net.server = c.serverAnswer == 0;
		lobby.state = c.lobbyState;
		lobby.error = c.reason;
		Open<zoxUIMultiplayerInstance>("zoxUIMultiplayerInstance");
		stack.menus.open = true;
		EXPECT_EQ(Cursor(), std::make_pair(0, 4)) << "the screen opens on the host entry";
		EXPECT_EQ(stack.menus.State().multiplayer.lobbyNavPos, 1);
		Key(AG_KEY_RETURN);
		// The attempt is recorded in every case, the one answered with -1 included: the cases
		// differ in what follows the start, not in whether it is tried.
		EXPECT_EQ(network.net.serversStarted, (std::vector<std::pair<int32_t, int32_t>>{{NET_CONNECT_MANAGED, 5029}}));
		EXPECT_EQ(stack.menus.pushed, c.pushed);
		EXPECT_EQ(stack.menus.notices, c.notices);
		EXPECT_EQ(network.net.shutdowns, c.shutdowns);
	}
}

TEST_F(zoxUIMultiplayerMenusTest, ALobbyCreationRefusedLaterEndsTheSessionWithANotice) {
	lobby.state = zoxSocialLobby::STATE_CREATING;
	network.net.server = true;
	// This build's stack has no lobby screen: the multiplayer screen watches.
	struct noLobbyScreen_s : RecordingMenus {
		bool CanOpen(const char* className) const override { return std::string(className) != "zoxUILobbyInstance"; }
	} menus;
	zoxUIMenuManager* previous = zoxGame::cMenuManager;
	// The global points at a local from here to the end of the test. The checks in between have to
	// be EXPECTs, since an ASSERT would return early and leave it pointing at a dead object.
	zoxGame::cMenuManager = &menus;
	menus.open = true;
	Open<zoxUIMultiplayerInstance>("zoxUIMultiplayerInstance");
	Key(AG_KEY_RETURN);
	EXPECT_TRUE(menus.pushed.empty());
	// Called by hand in place of the game's tick. It is static, so it also works after the screen
	// has been closed.
	zoxUIMultiplayerInstance::WatchHosting();
	EXPECT_TRUE(menus.notices.empty()) << "a lobby still being created is waited for";
	Close();
	// The screen closed with the key; the game's tick watches on.
	lobby.state = zoxSocialLobby::STATE_CREATE_FAILED;
	zoxUIMultiplayerInstance::WatchHosting();
	EXPECT_EQ(menus.notices, std::vector<std::string>{"$mp_lobby_hostfailed\n$mp_lobby_createfailed: Lobby is full"});
	EXPECT_EQ(network.net.shutdowns, 1);
	// The lobby still stands at STATE_CREATE_FAILED, so the silence comes from the watch having
	// ended with its first report, not from a changed state.
	zoxUIMultiplayerInstance::WatchHosting();
	EXPECT_EQ(menus.notices.size(), 1u) << "told once";
	Close();
	zoxGame::cMenuManager = previous;
}

TEST_F(zoxUIMultiplayerMenusTest, TheMultiplayerScreenIsTitledForMultiplayer) {
	Open<zoxUIMultiplayerInstance>("zoxUIMultiplayerInstance");
	const std::vector<std::string> labels = Labels();
	ASSERT_FALSE(labels.empty());
	EXPECT_EQ(labels.front(), "$wheel_start_multiplayer") << "the heading";
}

TEST_F(zoxUIMultiplayerMenusTest, TheLineUnderTheBrowserSaysWhyTheListIsEmpty) {
	struct step_s {
		const char* what;
		double waited;
		std::vector<std::pair<uint64_t, const char*>> arrived;
		// Tells an answer holding no lobbies from no answer at all, which an empty arrived list
		// alone could not.
		bool arrives;
		std::string line;
	};
	// The steps run on one browser and build on each other: the last needs the lobby of the third
	// to have been shown, so that an emptied list brings the line back.
	const step_s steps[] = {
		{"asked, not answered yet", 0.0, {}, false, "$mp_lobby_searching"},
		{"answered with no lobby", 1.0, {}, true, "$mp_lobby_none"},
		{"lobbies came", 0.0, {{71, "a"}}, true, ""},
		{"the last lobby went", 0.0, {}, true, "$mp_lobby_none"},
	};
	auto* browser = Open<zoxUIPublicLobbyInstance>("zoxUIPublicLobbyInstance");
	for (const step_s& step : steps) {
		SCOPED_TRACE(step.what);
		timer.seconds += step.waited;
		if (step.arrives) {
			list.Arrive(step.arrived);
		}
		browser->Tick();
		EXPECT_EQ(Text(browser->ListStatusLabel()), step.line);
	}

	// A list that never comes is told apart from an empty one.
	browser = Open<zoxUIPublicLobbyInstance>("zoxUIPublicLobbyInstance");
	// The new browser has asked again and starts its own wait. Reaching the limit exactly is
	// enough, with nothing having arrived.
	timer.seconds += zoxUIPublicLobbyInstance::LIST_TIMEOUT_SECONDS;
	browser->Tick();
	EXPECT_EQ(Text(browser->ListStatusLabel()), "$mp_lobby_noanswer");
}

TEST_F(zoxUIMultiplayerMenusTest, EachLobbyTypeEntryOpensTheBrowserForItsGameMode) {
	for (int32_t mode = 0; mode < 7; ++mode) {
		SCOPED_TRACE(mode);
		stack.menus.pushed.clear();
		Open<zoxUIPublicLobbyTypeInstance>("zoxUIPublicLobbyTypeInstance");
		EXPECT_EQ(Cursor(), std::make_pair(0, 0));
		// The cursor starts on row 0, so pressing down as often as the mode's number reaches the
		// row of that number: mode 3 is the fourth entry.
		for (int32_t i = 0; i < mode; ++i) {
			Key(AG_KEY_DOWN);
		}
		Key(AG_KEY_RETURN);
		EXPECT_EQ(stack.menus.State().multiplayer.publicSearchType, mode);
		EXPECT_EQ(stack.menus.pushed, std::vector<std::string>{"zoxUIPublicLobbyInstance"});
	}
}

TEST_F(zoxUIMultiplayerMenusTest, TheBrowserOpensAtOnceAndShowsTheLobbiesInTheTickAfterTheyArrive) {
	stack.menus.State().multiplayer.publicSearchType = 3;
	auto* browser = Open<zoxUIPublicLobbyInstance>("zoxUIPublicLobbyInstance");
	EXPECT_EQ(list.refreshes, (std::vector<std::pair<bool, int32_t>>{{false, 3}}));
	EXPECT_EQ(list.updates, 0) << "building the screen waits for nothing";
	EXPECT_EQ(list.getState(), zoxSocialLobbyMgr::STATE_REQUESTING);
	EXPECT_EQ(browser->EntryCount(), 0u);

	browser->Tick();
	EXPECT_EQ(browser->EntryCount(), 0u) << "nothing changed yet";
	list.Arrive({{71, "alice's lobby"}, {73, "dave's lobby"}});
	// The second tick finds the raised flag and builds the entries. Each tick asks the list to
	// update once, hence the count of 2 below.
	browser->Tick();
	Draw();
	EXPECT_EQ(list.updates, 2);
	EXPECT_FALSE(list.m_bChanged) << "the browser lowers the flag it answered";
	ASSERT_EQ(EntryNames(*browser), (std::vector<std::string>{"alice's lobby", "dave's lobby"}));
	const lobbySelectInfo_t& first = browser->Entry(0);
	EXPECT_EQ(Text(first.pPlayersLabel), "2 / 16");
	// The text's number does not follow from the mode's by an offset: mode 1 gives 9, mode 3 gives
	// 13 and mode 5 gives 10.
	EXPECT_EQ(Text(first.pGameModeLabel), "$LT_MENU_NEW_CreateGame13");
	EXPECT_EQ(Text(first.pLevelLabel), "alpha");
	EXPECT_EQ(first.nav.row, 0);
	EXPECT_EQ(browser->Entry(1).nav.row, 1);
	EXPECT_EQ(Cursor(), std::make_pair(0, 0)) << "the first entry built takes the cursor";
	Advance();
	EXPECT_TRUE(AG_ZoxHotBoxHighlighted(BoxAt(0)));

	Key(AG_KEY_DOWN);
	// The cursor is on row 1, so the id joined is the second record's, 73.
	Key(AG_KEY_RETURN);
	EXPECT_EQ(network.net.lobbiesJoined, std::vector<uint64_t>{73});
	EXPECT_EQ(stack.menus.notices, std::vector<std::string>{"$mp_lobby_connectingelps"});
	EXPECT_EQ(stack.menus.lastKind, UI_MENU_NOTIFY_NONE);
	ASSERT_NE(stack.menus.cancel, nullptr);
	// Stands for the player closing the notice, whose callback shuts down the connection attempt.
	stack.menus.cancel();
	EXPECT_EQ(network.net.shutdowns, 1) << "closing the notice ends the attempt";
}

TEST_F(zoxUIMultiplayerMenusTest, AListThatGrowsKeepsTheCursorAndOneThatShrinksLosesItsLastEntry) {
	auto* browser = Open<zoxUIPublicLobbyInstance>("zoxUIPublicLobbyInstance");
	list.Arrive({{71, "a"}, {73, "b"}});
	browser->Tick();
	Draw();
	Key(AG_KEY_DOWN);
	ASSERT_EQ(Cursor(), std::make_pair(0, 1));

	// The entries are brought in line by position: row 1 takes the new name, row 2 is added, and
	// the cursor stays on row 1.
	list.Arrive({{71, "a"}, {73, "b renamed"}, {75, "c"}});
	browser->Tick();
	EXPECT_EQ(EntryNames(*browser), (std::vector<std::string>{"a", "b renamed", "c"}));
	EXPECT_EQ(Cursor(), std::make_pair(0, 1));
	EXPECT_NE(BoxAt(2), nullptr);

	// Row 1 now shows the record with id 75, and only the third entry is removed. The cursor did
	// not move, so Enter joins 75 and not the 73 it stood on before.
	list.Arrive({{71, "a"}, {75, "c"}});
	browser->Tick();
	Draw();
	EXPECT_EQ(EntryNames(*browser), (std::vector<std::string>{"a", "c"}));
	EXPECT_EQ(BoxAt(2), nullptr) << "the last entry's cell is gone";
	Key(AG_KEY_RETURN);
	EXPECT_EQ(network.net.lobbiesJoined, std::vector<uint64_t>{75}) << "the entry shows and joins the record now at its place";
}

TEST_F(zoxUIMultiplayerMenusTest, AListThatDoesNotArriveIsReportedOnceAfterTenSecondsAndStillShownWhenItComes) {
	ConsolePrintRecorder console;
	auto* browser = Open<zoxUIPublicLobbyInstance>("zoxUIPublicLobbyInstance");
	// Compares the whole line, newline included, so other console output is not counted.
	auto timeouts = [&console] {
		int count = 0;
		for (const auto& line : console.lines()) {
			count += line.text == "Timed out while collecting list of lobbies\n" ? 1 : 0;
		}
		return count;
	};
	// Just short of the limit. The 0.1 added next brings the wait to ten seconds, and the two
	// ticks after it print one line between them.
	timer.seconds += 9.9;
	browser->Tick();
	EXPECT_EQ(timeouts(), 0);
	timer.seconds += 0.1;
	browser->Tick();
	browser->Tick();
	EXPECT_EQ(timeouts(), 1);
	// The timeout ends only the complaint, not the wait: the browser goes on ticking the list and
	// shows what comes late.
	list.Arrive({{71, "late"}});
	browser->Tick();
	EXPECT_EQ(EntryNames(*browser), std::vector<std::string>{"late"});
}

TEST(zoxUIPublicLobbyInfo, AnEntryNamesItsModeAndLevelFromTheRecordOrItsNumbers) {
	struct case_s {
		const char* what;
		const char* modeName;
		int32_t mode;
		const char* levelName;
		int32_t players;
		std::string shownMode;
		std::string shownLevel;
		uint8_t shownPlayers;
	};
	// A name in the record wins over the mode's number. Modes 0 and 7 have no text and give an
	// empty one. The player count is kept in 8 bits, so 300 becomes 300 - 256 = 44.
	const case_s cases[] = {
		{"a mode by number", "", 5, "alpha", 3, "$LT_MENU_NEW_CreateGame10", "alpha", 3},
		{"a mode beyond the six", "", 7, "alpha", 3, "", "alpha", 3},
		{"no mode", "", 0, "alpha", 3, "", "alpha", 3},
		{"a named mode", "Custom", 1, "alpha", 3, "Custom", "alpha", 3},
		{"no level name and no index", "", 1, "", 3, "$LT_MENU_NEW_CreateGame9", "", 3},
		{"a count beyond 8 bits", "", 1, "alpha", 300, "$LT_MENU_NEW_CreateGame9", "alpha", 44},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxSocialLobbyMgr::lobby_t record;
		record.lobbyId = 9;
		record.name = "x's lobby";
		record.gameModeName = c.modeName;
		record.gameMode = c.mode;
		record.levelName = c.levelName;
		record.players = c.players;
		lobbySelectInfo_t info;
		SetLobbyInfo(&info, record);
		EXPECT_EQ(std::string(info.gameModeName.c_str()), c.shownMode);
		EXPECT_EQ(std::string(info.levelName.c_str()), c.shownLevel);
		EXPECT_EQ(info.players, c.shownPlayers);
		EXPECT_EQ(info.lobbyId, 9u);
		EXPECT_STREQ(info.nav.text, "x's lobby");
	}
}

// A lobby names its level as its host's settings hold it (a path), or by
// its place in the level list; the browser shows the name the level select
// and the lobby show, from the level's mission text.
TEST(zoxUIPublicLobbyInfo, AnEntryShowsTheLevelsDisplayNameHoweverTheLobbyNamesIt) {
	MemoryPakFiles files;
	files.Set("defs/levels.txt", "MP_Level 200 { filename brwyard }\n");
	files.Set("levels/brwyard/brwyard.mis", "Browser Yard\r\nA yard.");
	g_cMapInfo.Clear();
	// Reads the level definitions from the files set above, so those must be in place first, and
	// the Clear before it drops levels from earlier tests.
	g_cMapInfo.OnGameStart();
	struct case_s {
		const char* what;
		const char* levelName;
		int32_t levelIndex;
	};
	// All three lead to the same level: the path and the bare file name both match "brwyard", and
	// with no name given the index 200 matches its MP_Level number. The name shown is the first
	// line of the mission text.
	const case_s cases[] = {
		{"the host's setting", "levels/brwyard/brwyard", 0},
		{"the level's file name", "brwyard", 0},
		{"the level's number", "", 200},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxSocialLobbyMgr::lobby_t record;
		record.gameMode = 1;
		record.levelName = c.levelName;
		record.levelIndex = c.levelIndex;
		lobbySelectInfo_t info;
		SetLobbyInfo(&info, record);
		EXPECT_EQ(std::string(info.levelName.c_str()), "Browser Yard");
	}
	// The level list is global and would otherwise carry this level into later tests.
	g_cMapInfo.Clear();
}

TEST(zoxUIJoinAddress, ATypedAddressGivesAHostAndPortOrSaysWhyNot) {
	struct case_s {
		const char* typed;
		bool read;
		const char* host;
		uint16_t port;
	};
	// With no colon the default port 5029 is used. A written port must be all digits and from 1 to
	// 65535: the twenty-digit one is too big even for 64 bits and has to be refused, not wrapped
	// into range. A second colon, a semicolon or a space also refuses the address.
	const case_s cases[] = {
		{"192.168.1.20", true, "192.168.1.20", 5029},
		{"192.168.1.20:5100", true, "192.168.1.20", 5100},
		{"game-host.lan:1", true, "game-host.lan", 1},
		{"127.0.0.1:65535", true, "127.0.0.1", 65535},
		{"", false, "", 0},
		{":5029", false, "", 0},
		{"127.0.0.1:", false, "", 0},
		{"127.0.0.1:0", false, "", 0},
		{"127.0.0.1:65536", false, "", 0},
		{"127.0.0.1:99999999999999999999", false, "", 0},
		{"127.0.0.1:50x", false, "", 0},
		{"127.0.0.1:1:2", false, "", 0},
		{"quit;connect", false, "", 0},
		{"a b", false, "", 0},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.typed);
		// Starts with a text no case expects, so a successful read that failed to write the host
		// would show.
		zoxStr host("unchanged");
		uint16_t port = 0;
		zoxStr why;
		ASSERT_EQ(ReadJoinAddress(c.typed, 5029, host, port, why), c.read);
		if (c.read) {
			EXPECT_EQ(std::string(host.c_str()), c.host);
			EXPECT_EQ(port, c.port);
			EXPECT_TRUE(why.IsEmpty());
		} else {
			EXPECT_FALSE(why.IsEmpty());
		}
	}
	zoxStr host;
	uint16_t port = 0;
	zoxStr why;
	EXPECT_FALSE(ReadJoinAddress(std::string(254, 'a').c_str(), 5029, host, port, why)) << "a host name above 253";
	// 253 characters is the longest a DNS name can be written, so this length must still pass.
	EXPECT_TRUE(ReadJoinAddress(std::string(253, 'a').c_str(), 5029, host, port, why));
}

// The notice of a join that failed closes back onto a new screen: the
// address must outlive the one it was typed in.
TEST_F(zoxUIMultiplayerMenusTest, TheJoinScreenOpensOnTheAddressTypedLast) {
	// The cases run in order and each goes on from the address the last one left. The semicolon
	// key gives a colon, so the first ends as "nowhere.x:9". The second deletes the 9 and types
	// 5029.
	const struct {
		const char* what;
		std::vector<int> keys;
		const char* shown;
	} cases[] = {
		{"an address typed", {'n', 'o', 'w', 'h', 'e', 'r', 'e', '.', 'x', ';', '9'}, "nowhere.x:9"},
		{"mended", {AG_KEY_BACKSPACE, '5', '0', '2', '9'}, "nowhere.x:5029"},
		{"opened again untouched", {}, "nowhere.x:5029"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		auto* join = Open<zoxUIJoinAddressInstance>("zoxUIJoinAddressInstance");
		for (int key : c.keys) {
			join->OnKeyDown(key, key);
		}
		Close();
		// A new object, so the address it shows cannot have been kept in the one that was typed
		// into.
		join = Open<zoxUIJoinAddressInstance>("zoxUIJoinAddressInstance");
		EXPECT_EQ(join->Address().c_str(), std::string(c.shown));
		const std::vector<std::string> labels = Labels();
		// The screen draws the address with an underscore after it, so the label is looked for
		// with one while Address() comes without.
		EXPECT_NE(std::find(labels.begin(), labels.end(), std::string(c.shown) + "_"), labels.end())
			<< ::testing::PrintToString(labels);
		Close();
	}
}

TEST_F(zoxUIMultiplayerMenusTest, MatchmakingFollowsTheLobbyUntilItIsPlaced) {
	struct case_s {
		const char* what;
		int32_t state;
		bool owner;
		std::vector<std::string> pushed;
		std::vector<std::string> notices;
		int32_t pops;
		int32_t serversStarted;
		int32_t activeConnects;
		std::string status;
	};
	// Each state has one outcome: left closes the screen, refused gives a notice, an owner starts
	// a server and opens the lobby screen, a guest connects to the host. Only the search replaces
	// the status line, with the lobby's own text.
	const case_s cases[] = {
		{"left", zoxSocialLobby::STATE_UNINITED, false, {}, {}, 1, 0, 0, "$mp_lobby_beginningmm"},
		{"refused", zoxSocialLobby::STATE_JOIN_FAILED, false, {}, {"Failed to connect\nLobby is full"}, 0, 0, 0,
			"$mp_lobby_beginningmm"},
		{"searching", 8, false, {}, {}, 0, 0, 0, "Searching: 3 lobbies"},
		{"placed as owner", zoxSocialLobby::STATE_JOINED, true, {"zoxUILobbyInstance"}, {}, 0, 1, 0,
			"$mp_lobby_beginningmm"},
		{"placed as guest", zoxSocialLobby::STATE_JOINED, false, {}, {"$mp_lobby_connectingelps"}, 0, 0, 1,
			"$mp_lobby_beginningmm"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		stack.menus = RecordingMenus();
		network.net.serversStarted.clear();
		network.net.activeConnects = 0;
		auto* screen = Open<zoxUIMatchmakingProgressInstance>("zoxUIMatchmakingProgressInstance");
		// Set after the screen is built, so what the checks see comes from the tick and not from
		// opening it.
		lobby.state = c.state;
		lobby.owner = c.owner;
		screen->Tick();
		EXPECT_EQ(stack.menus.pushed, c.pushed);
		EXPECT_EQ(stack.menus.notices, c.notices);
		EXPECT_EQ(stack.menus.pops, c.pops);
		EXPECT_EQ(static_cast<int32_t>(network.net.serversStarted.size()), c.serversStarted);
		EXPECT_EQ(network.net.activeConnects, c.activeConnects);
		EXPECT_EQ(Text(screen->m_pStatusLabel), c.status);
		// Once placed it acts no more.
		screen->Tick();
		// The lobby still reads as joined in the second tick, so a guest whose screen did not
		// remember having acted would connect twice.
		EXPECT_EQ(network.net.activeConnects, c.activeConnects);
	}
	EXPECT_FALSE(menu->AllowReturn());
}

TEST_F(zoxUIMultiplayerMenusTest, BackDuringMatchmakingLeavesTheLobbyAndTheNextTickClosesTheScreen) {
	lobby.state = 8;
	auto* screen = Open<zoxUIMatchmakingProgressInstance>("zoxUIMatchmakingProgressInstance");
	screen->Tick();
	EXPECT_EQ(stack.menus.pops, 0);
	// The key only leaves the lobby, and the fake then reads STATE_UNINITED. The next tick finds
	// that state and closes the screen, the same path as for a lobby lost in any other way.
	Key(AG_KEY_ESCAPE);
	EXPECT_EQ(lobby.leaves, 1);
	EXPECT_EQ(stack.menus.pops, 0) << "the key itself closes nothing";
	screen->Tick();
	EXPECT_EQ(stack.menus.pops, 1);
}

}
