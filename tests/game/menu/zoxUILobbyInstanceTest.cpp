// The lobby and the screens it opens over the recording driver, with the
// session, the current lobby and the game messages stood in for: which rows
// show which players (and the invitation), their colours, teams and pings,
// what a client is not offered, the limit lines, leaving, the player context
// menu and kicking, the team choice, the game settings with their per-mode
// point limits and the lobby's privacy, and the multiplayer level select.
#include "CampaignMenusFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/menu/zoxUILobbyInstance.h"
#include "game/menu/zoxUIMPLevelSelectInstance.h"
#include "game/player/zoxPlayer.h"
#include "social/zoxSocialLobby.h"
#include "support/FakeNetwork.h"
#include "support/SilentMessages.h"
#include "ui/zoxUICycleBox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fake lobby: a test sets the state and privacy it answers with, and the other calls are
// recorded. SetPrivacy only notes the access asked for, so GetPrivacy keeps returning what the
// test put in privacy.
class LobbyScreenLobby : public zoxSocialLobby {
public:
	int32_t state = STATE_JOINED;
	lobbyAccess_e privacy = ACCESS_PRIVATE;
	std::vector<lobbyAccess_e> privacySet;
	std::vector<int32_t> modes;
	int32_t invites = 0;
	int32_t getState() override { return state; }
	zoxStr GetPlayerName(uint64_t) override { return zoxStr("Member"); }
	lobbyAccess_e GetPrivacy() override { return privacy; }
	void SetPrivacy(lobbyAccess_e access) override { privacySet.push_back(access); }
	void UpdateMatchmakingMode(int32_t mode) override { modes.push_back(mode); }
	void invite() override { ++invites; }
};

// Keeps each team request as a (player, team) pair in call order, so a test can check what was
// asked for without a real session behind it.
class LobbyTeamMessages : public SilentMessages {
public:
	std::vector<std::pair<int32_t, int32_t>> teams;
	void SetTeamNumber(int32_t player, int32_t team) override { teams.emplace_back(player, team); }
};

// The two declarations go with the two .mis texts loaded in SetUp: filename lbalpha belongs to
// levels/lbalpha/lbalpha.mis, whose first line, Alpha Yard, is the name the screens are expected
// to show.
constexpr const char* kLobbyLevels = "MP_Level 200 { filename lbalpha }\nMP_Level 201 { filename lbcross }\n";

// Installs the fake lobby and messages in the global pointers for one test and puts back the old
// pointers and settings afterwards. Each test starts as a host with every row's player absent, and
// then picks its players with Present.
class LobbyScreenTest : public CampaignMenusTest {
protected:
	void SetUp() override {
		CampaignMenusTest::SetUp();
		Load(kLobbyLevels, "",
			{{"levels/lbalpha/lbalpha.mis", "Alpha Yard\r\nA yard."},
				{"levels/lbcross/lbcross.mis", "Crossfire Hall\r\nA hall."}});
		m_previousLobby = zoxSocialLobby::cLobby;
		zoxSocialLobby::cLobby = &lobby;
		m_previousMessages = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		// The settings are copied before the first Set below, so TearDown restores what was there
		// before the test and not the test's own starting values.
		for (const char* name : kSettings) {
			m_saved.emplace_back(name, zox::cCvars->Get(name)->GetString().c_str());
		}
		Set("sv_map", "levels/lbalpha/lbalpha");
		Set("sv_gamemode", "1");
		game.InitLocalPlayers();
		// Player ids and rows are different things: an id is fixed here, while the row depends on
		// who is present. Teams repeat every four ids, so player 3 gets team 3 and player 5 gets
		// team 1.
		for (int32_t id = 0; id < zoxUILobbyInstance::ROWS; ++id) {
			zoxPlayer* player = game.GetPlayer(id);
			player->m_bPresent = false;
			player->m_name = zoxStr::Format("Rider%d", id);
			player->m_team = id % 4;
		}
		network.net.server = true;
	}
	void TearDown() override {
		// The screen is closed while the fake lobby and messages are still installed, so nothing
		// it does on closing reaches the previous ones.
		Close();
		for (int32_t id = 0; id < zoxUILobbyInstance::ROWS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
			game.GetPlayer(id)->m_team = -1;
		}
		// This has to come before the lobby pointer is put back: writing lobby_privacy calls
		// SetPrivacy on the current lobby, and that call should land on the fake one.
		for (const auto& [name, value] : m_saved) {
			zox::cCvars->Get(name.c_str())->Set(value.c_str());
		}
		zoxSocialLobby::cLobby = m_previousLobby;
		zoxNetworkMessages::cMessages = m_previousMessages;
		CampaignMenusTest::TearDown();
	}

	static void Set(const char* name, const char* value) { zox::cCvars->Get(name)->Set(value); }
	static std::string Value(const char* name) { return zox::cCvars->Get(name)->GetString().c_str(); }
	// Every row's player is written, so a call replaces the earlier choice instead of adding to
	// it: Present({0, 3}) after Present({0, 1}) leaves player 1 absent.
	void Present(const std::set<int32_t>& ids) {
		for (int32_t id = 0; id < zoxUILobbyInstance::ROWS; ++id) {
			game.GetPlayer(id)->m_bPresent = ids.count(id) != 0;
		}
	}
	// The lobby as its ticks leave it: rows follow the players a tick late.
	zoxUILobbyInstance* OpenLobby() {
		auto* screen = Open<zoxUILobbyInstance>("zoxUILobbyInstance");
		screen->Tick();
		screen->Tick();
		return screen;
	}
	// A missing label gives "(none)", so a comparison with an empty string passes only when the
	// label exists and shows nothing.
	static std::string Text(const ag_zox_label* label) { return label != nullptr ? label->text.c_str() : "(none)"; }
	// The cast is unchecked and uses the screen opened last, so call this only while that screen
	// is the lobby.
	const zoxArray<playerInfo_t>& Rows() { return static_cast<zoxUILobbyInstance*>(menu)->m_playerInfos; }
	// Takes a pointer to a label member of playerInfo_t and reads that label from each row, the
	// free ones included, so the result is as long as the row list.
	std::vector<std::string> Column(ag_zox_label* playerInfo_t::*label) {
		std::vector<std::string> texts;
		for (uint32_t i = 0; i < Rows().Length(); ++i) {
			texts.push_back(Text(Rows()[i].*label));
		}
		return texts;
	}
	// Pads the expected names with empty strings up to ROWS. Comparing with Column then also
	// proves that the rows after the listed names are blank.
	static std::vector<std::string> Names(std::vector<std::string> first) {
		first.resize(zoxUILobbyInstance::ROWS);
		return first;
	}

	// Any setting a test here changes must be in this list, since SetUp saves and TearDown
	// restores just these; one left out would carry its value into the next test.
	static constexpr const char* kSettings[] = {"sv_map", "sv_gamemode", "sv_pointlimit", "sv_timelimit", "lobby_privacy"};
	ScopedFakeNetwork network;
	LobbyScreenLobby lobby;
	LobbyTeamMessages messages;

private:
	zoxSocialLobby* m_previousLobby = nullptr;
	zoxNetworkMessages* m_previousMessages = nullptr;
	std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(LobbyScreenTest, PlayersFillTheRowsFromTheTopAndTheFirstFreeRowInvitesInAJoinedLobby) {
	struct case_s {
		const char* what;
		std::set<int32_t> present;
		int32_t lobbyState;
		std::vector<std::string> names;
	};
	std::set<int32_t> everyone;
	std::vector<std::string> everyName;
	// Fills the whole table, which leaves no free row for the invitation; the expected names are
	// therefore the players' names and nothing else.
	for (int32_t id = 0; id < zoxUILobbyInstance::ROWS; ++id) {
		everyone.insert(id);
		everyName.push_back("Rider" + std::to_string(id));
	}
	const case_s cases[] = {
		{"players 0 and 3, joined", {0, 3}, zoxSocialLobby::STATE_JOINED, Names({"Rider0", "Rider3", "Invite a friend..."})},
		{"players 0 and 3, no lobby yet", {0, 3}, zoxSocialLobby::STATE_CREATING, Names({"Rider0", "Rider3"})},
		{"all sixteen: no room to invite", everyone, zoxSocialLobby::STATE_JOINED, everyName},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		lobby.state = c.lobbyState;
		Present(c.present);
		OpenLobby();
		EXPECT_EQ(Column(&playerInfo_t::pNameLabel), c.names);
	}
	// A player leaving empties the row; the rows close up behind.
	lobby.state = zoxSocialLobby::STATE_JOINED;
	// Before the change the players take rows 0, 1 and 2 and the invitation row 3. Without player
	// 3, Rider5 moves up from row 2 to row 1 and the invitation from row 3 to row 2.
	Present({0, 3, 5});
	zoxUILobbyInstance* screen = OpenLobby();
	game.GetPlayer(3)->m_bPresent = false;
	screen->Tick();
	screen->Tick();
	EXPECT_EQ(Column(&playerInfo_t::pNameLabel), Names({"Rider0", "Rider5", "Invite a friend..."}));
}

TEST_F(LobbyScreenTest, SelectingARowOpensItsPlayersContextMenuOrInvitesAFriend) {
	Present({0, 3});
	zoxUILobbyInstance* screen = OpenLobby();
	// With two players present, row 1 holds the second of them and row 2 is the first free row,
	// where the invitation stands.
	screen->Navigation().SetPos(0, 1);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(stack.menus.pushed, std::vector<std::string>{"zoxUIPlayerContextInstance"});
	// The id, not the row number, must be handed on: row 1 holds player 3. A screen that passed
	// the row would give 1 here.
	EXPECT_EQ(stack.menus.State().lobby.contextPlayer, 3);
	screen->Navigation().SetPos(0, 2);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(lobby.invites, 1) << "the free row invites";
	// Still the one push from the player's row: inviting goes straight to the lobby and opens no
	// menu.
	EXPECT_EQ(stack.menus.pushed.size(), 1u);
}

// Up and Down walk the rows that hold a player (and the invitation) and the
// host's entries, over the free rows between; Enter on a player's row then
// Enter on Kick removes that player, all from the keyboard.
TEST_F(LobbyScreenTest, TheKeysReachEveryPlayersRowAndTheHostKicksWithoutTheMouse) {
	struct case_s {
		const char* what;
		bool host;
		int32_t lobbyState;
		std::vector<int> keys;
		// The row the cursor must end on, in column 0, after the keys have been pressed in order
		// on a freshly opened lobby.
		int32_t row;
	};
	const case_s cases[] = {
		{"host, Up from the entries", true, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP}, 1},
		{"host, Up twice", true, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP, AG_KEY_UP}, 0},
		{"host, Up past the top", true, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP, AG_KEY_UP, AG_KEY_UP}, 0},
		{"host, Up then Down", true, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP, AG_KEY_DOWN},
			zoxUILobbyInstance::FIRST_ENTRY_ROW},
		{"host, joined: the invitation first", true, zoxSocialLobby::STATE_JOINED, {AG_KEY_UP}, 2},
		{"client, Up", false, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP}, 1},
		{"client, Down from the last row", false, zoxSocialLobby::STATE_CREATING, {AG_KEY_UP, AG_KEY_DOWN}, 1},
	};
	// Players 0 and 3 occupy rows 0 and 1. Up from the host's entries therefore lands on row 1, or
	// on row 2 when a joined lobby puts the invitation there.
	Present({0, 3});
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		network.net.server = c.host;
		network.net.client = !c.host;
		lobby.state = c.lobbyState;
		OpenLobby();
		for (const int key : c.keys) {
			Key(key);
		}
		EXPECT_EQ(Cursor(), std::make_pair(0, c.row));
	}
	network.net.server = true;
	network.net.client = false;
	// Without a joined lobby there is no invitation row, so a single Up reaches row 1 and with it
	// player 3. In a joined lobby the same key would stop on the invitation.
	lobby.state = zoxSocialLobby::STATE_CREATING;
	OpenLobby();
	Key(AG_KEY_UP);
	Key(AG_KEY_RETURN);
	ASSERT_EQ(stack.menus.pushed, std::vector<std::string>{"zoxUIPlayerContextInstance"});
	EXPECT_EQ(stack.menus.State().lobby.contextPlayer, 3);
	// The test opens the pushed screen by name itself; the chosen player reaches it through
	// contextPlayer in the shared lobby state. Kick is the one entry offered for another machine's
	// player, so Enter hits it without moving.
	Open("zoxUIPlayerContextInstance");
	Key(AG_KEY_RETURN);
	EXPECT_EQ(network.net.kicked, std::vector<int32_t>{3});
}

TEST_F(LobbyScreenTest, NamesAreColouredByWhoseTheyAreAndTeamsShowOnlyInTeamGames) {
	Present({0, 1});
	// Pings are looked up by player id. With players 0 and 1 present the ids happen to match the
	// rows, so row 1 must read "(42ms)".
	network.net.m_playerPings[1] = 42;
	struct case_s {
		const char* mode;
		std::vector<std::string> teams;
	};
	// The expected team names follow from SetUp, which gave players 0 and 1 the teams 0 and 1.
	// They are set in every mode, so the blanks for modes 1 and 3 come from the mode and not from
	// a missing team.
	const case_s cases[] = {
		{"1", {"", ""}},
		{"3", {"", ""}},
		{"5", {zoxGame::cTranslation->TranslateString(zoxMorvaneGame::GetTeamName(0)),
				  zoxGame::cTranslation->TranslateString(zoxMorvaneGame::GetTeamName(1))}},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.mode);
		Set("sv_gamemode", c.mode);
		OpenLobby();
		const auto& rows = Rows();
		EXPECT_EQ(Text(rows[0].pTeamLabel), c.teams[0]);
		EXPECT_EQ(Text(rows[1].pTeamLabel), c.teams[1]);
		if (!c.teams[1].empty()) {
			EXPECT_EQ(rows[1].pTeamLabel->color, zoxMorvaneGame::GetTeamColor(1));
		}
		EXPECT_EQ(rows[0].pNameLabel->color, zoxColor(0, 255, 0, 255)) << "this machine's player";
		EXPECT_EQ(rows[1].pNameLabel->color, zoxColor(255, 255, 255, 255)) << "another machine's player";
		EXPECT_EQ(Text(rows[1].pPingLabel), "(42ms)");
	}
	// A team game whose player has no team yet shows none.
	Set("sv_gamemode", "2");
	game.GetPlayer(1)->m_team = -1;
	OpenLobby();
	EXPECT_EQ(Text(Rows()[1].pTeamLabel), "");
}

TEST_F(LobbyScreenTest, OnlyTheHostIsOfferedTheLevelTheSettingsAndTheStart) {
	struct case_s {
		bool client;
		int entries;
		bool startCell;
	};
	for (const case_s& c : {case_s{false, 1, true}, case_s{true, 0, false}}) {
		SCOPED_TRACE(c.client ? "client" : "host");
		network.net.client = c.client;
		network.net.server = !c.client;
		zoxUILobbyInstance* screen = OpenLobby();
		EXPECT_EQ(Count("Start game"), c.entries);
		EXPECT_EQ(Count("Game settings"), c.entries);
		// Count looks for the entries' texts; this asks the navigator as well, so a client must
		// have no cell at the first entry row that the keys could reach.
		EXPECT_EQ(screen->Navigation().Navigator().BoxAt(0, zoxUILobbyInstance::FIRST_ENTRY_ROW) != nullptr, c.startCell);
	}
}

TEST_F(LobbyScreenTest, TheLevelAndLimitLinesFollowTheSettings) {
	// The limit is in seconds and is shown as minutes and seconds: 90 is one minute and 30
	// seconds, hence 01:30.
	Set("sv_timelimit", "90");
	Set("sv_pointlimit", "15");
	zoxUILobbyInstance* screen = OpenLobby();
	EXPECT_EQ(Text(screen->m_pTimeLimitLabel), "Time limit: 01:30");
	EXPECT_EQ(Text(screen->m_pPointLimitLabel), "Frag limit: 15") << "free for all counts frags";
	EXPECT_EQ(Text(screen->m_pLevelNameLabel), "Alpha Yard");
	// Three settings change while the lobby stays open, and the one tick below must bring the
	// level, mode and limit lines up to date without reopening the screen.
	Set("sv_pointlimit", "3");
	Set("sv_map", "levels/lbcross/lbcross");
	Set("sv_gamemode", "6");
	screen->Tick();
	EXPECT_EQ(Text(screen->m_pPointLimitLabel), "Capture limit: 3") << "capture the flag counts captures";
	EXPECT_EQ(Text(screen->m_pLevelNameLabel), "Crossfire Hall");
	EXPECT_EQ(Text(screen->m_pGameModeLabel), "Capture the flag");
	// The limit stays at 3 and only the mode changes, so the line must go from "Capture limit: 3"
	// to "Point limit: 3" through its wording alone.
	Set("sv_gamemode", "3");
	screen->Tick();
	EXPECT_EQ(Text(screen->m_pPointLimitLabel), "Point limit: 3") << "bounty counts points";
}

TEST_F(LobbyScreenTest, LeavingAsksFirstAndTheNextTickEndsTheSession) {
	struct case_s {
		bool yes;
		int32_t shutdowns;
		int32_t pops;
	};
	for (const case_s& c : {case_s{false, 0, 0}, case_s{true, 1, 1}}) {
		SCOPED_TRACE(c.yes ? "yes" : "no");
		// Both cases share one fixture, so the counters and the recorded questions are cleared to
		// let each case count from zero.
		network.net.shutdowns = 0;
		stack.menus.pops = 0;
		stack.menus.questions.clear();
		zoxUILobbyInstance* screen = OpenLobby();
		Key(AG_KEY_ESCAPE);
		ASSERT_EQ(stack.menus.questions, std::vector<std::string>{"$mp_lobby_leavelobby"});
		EXPECT_FALSE(stack.menus.lastDefaultYes) << "the cursor starts on No";
		EXPECT_EQ(stack.menus.pops, 0) << "the back key alone does not close the lobby";
		// The answer is given by calling the recorded confirmation directly. Yes must only leave a
		// request behind, which the next tick turns into one shutdown and one pop; No must leave
		// nothing for the tick to do.
		c.yes ? stack.menus.lastConfirm->OnYes() : stack.menus.lastConfirm->OnNo();
		EXPECT_EQ(network.net.shutdowns, 0) << "nothing before the tick";
		screen->Tick();
		EXPECT_EQ(network.net.shutdowns, c.shutdowns);
		EXPECT_EQ(stack.menus.pops, c.pops);
	}
	// A leave left over from an earlier lobby does not end the next one.
	stack.menus.State().lobby.leaveAsked = true;
	network.net.shutdowns = 0;
	// OpenLobby runs two ticks, so a request that survived the opening would already have ended
	// the session by the check below.
	OpenLobby();
	EXPECT_EQ(network.net.shutdowns, 0);
}

TEST_F(LobbyScreenTest, StartingTakesEveryoneIntoTheChosenLevelUnderTheChosenMode) {
	Set("sv_gamemode", "4");
	Set("sv_map", "levels/lbcross/lbcross");
	OpenLobby();
	stack.menus.open = true;
	// Two steps down from where the cursor starts for a host reach the entry that starts the game.
	Key(AG_KEY_DOWN);
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(stack.menus.clears, 1);
	// Starting copies sv_gamemode into the game and queues the level from sv_map: the test finds a
	// pending level and a pending state change, not a loaded level.
	EXPECT_EQ(game.GetGameMode(), 4);
	EXPECT_EQ(std::string(zoxGame::Session().pendingLevel.c_str()), "levels/lbcross/lbcross");
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
}

TEST_F(LobbyScreenTest, TheContextMenuOffersTeamAndBikerForOnesOwnPlayerAndKickOnlyOnTheServer) {
	Present({0, 3});
	struct case_s {
		const char* what;
		int32_t player;
		bool server;
		std::vector<std::string> offered;
	};
	const case_s cases[] = {
		{"own player", 0, true, {"Team", "Biker"}},
		{"another player on the server", 3, true, {"Kick"}},
		{"another player on a client", 3, false, {}},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		network.net.server = c.server;
		network.net.client = !c.server;
		// The context menu takes its player from this shared state, so it has to be set before the
		// screen is opened.
		stack.menus.State().lobby.contextPlayer = c.player;
		Open("zoxUIPlayerContextInstance");
		std::vector<std::string> offered;
		// Collects the entries found, in a fixed order, so that one comparison catches both a
		// missing entry and one that should not be offered.
		for (const char* entry : {"Team", "Biker", "Kick"}) {
			if (Count(entry) > 0) {
				offered.emplace_back(entry);
			}
		}
		EXPECT_EQ(offered, c.offered);
	}
	network.net.server = true;
	network.net.client = false;
	// Back on the server with another machine's player, Kick is the only entry, so Enter picks it
	// at once. The menu then closes itself, which is the one pop counted below.
	stack.menus.State().lobby.contextPlayer = 3;
	Open("zoxUIPlayerContextInstance");
	Key(AG_KEY_RETURN);
	EXPECT_EQ(network.net.kicked, std::vector<int32_t>{3});
	EXPECT_EQ(stack.menus.pops, 1);
}

TEST_F(LobbyScreenTest, ATeamChoiceGoesThroughTheGameMessagesForTheContextsPlayer) {
	Present({0});
	stack.menus.State().lobby.contextPlayer = 0;
	Open("zoxUIPlayerContextInstance");
	// Team comes first for one's own player, so Enter opens the team screen, and the player is
	// passed on as teamPlayer.
	Key(AG_KEY_RETURN);
	EXPECT_EQ(stack.menus.pushed, std::vector<std::string>{"zoxUITeamInstance"});
	EXPECT_EQ(stack.menus.State().lobby.teamPlayer, 0);
	Open("zoxUITeamInstance");
	// The cursor starts on team 0 and two steps reach team 2. Player 0 was given team 0 in SetUp,
	// so the recorded pair {0, 2} is a real change.
	Key(AG_KEY_DOWN);
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(messages.teams, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
	EXPECT_EQ(stack.menus.pops, 1);
}

TEST_F(LobbyScreenTest, ANewGameModeBringsItsPointLimitAndMovesThePointLimitBox) {
	struct case_s {
		int32_t cyclesFromFreeForAll;
		const char* mode;
		const char* points;
	};
	// The game-mode box's order: 1, 5, 3, 4, 6, 2.
	const case_s cases[] = {{1, "5", "50"}, {2, "3", "30"}, {4, "6", "3"}, {5, "2", "5"}};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.mode);
		Set("sv_gamemode", "1");
		Set("sv_pointlimit", "20");
		lobby.modes.clear();
		auto* screen = Open<zoxUILobbyOptionsMenuInstance>("zoxUILobbyOptionsMenuInstance");
		Key(AG_KEY_RETURN);
		for (int32_t i = 0; i < c.cyclesFromFreeForAll; ++i) {
			Key(AG_KEY_RIGHT);
		}
		Key(AG_KEY_RETURN);
		EXPECT_EQ(Value("sv_gamemode"), c.mode);
		screen->Tick();
		EXPECT_EQ(Value("sv_pointlimit"), c.points);
		// The row boxes are named from 1, so the point limit on row 2 is "sb3". Its text is
		// checked as well as the setting, because the box must follow a limit it did not change
		// itself.
		auto* points = static_cast<ag_zox_cycleBox*>(screen->m_pControlMap->ObjectForName("sb3", nullptr));
		ASSERT_NE(points, nullptr);
		EXPECT_EQ(Text(points->curLabel), c.points);
		// The lobby hears of the mode once, however many modes were passed on the way: four steps
		// to mode 6 must leave {6} and not one entry per step.
		EXPECT_EQ(lobby.modes, std::vector<int32_t>{std::stoi(c.mode)});
	}
}

// A lit row's value moves with the arrow keys as soon as the row is lit, and
// a click on one of its arrows moves it the same way; the cursor stays.
TEST_F(LobbyScreenTest, TheGameSettingsArrowKeysAndArrowClicksChangeTheRowsValue) {
	struct case_s {
		const char* what;
		int32_t row;
		bool click;
		bool forward;
		const char* setting;
		const char* before;
		const char* after;
	};
	// Each case moves its value by one step. The game mode goes from 1 to 5 because its box
	// follows its own order and not the numbers; the point limit goes from 20 to 25.
	const case_s cases[] = {
		{"Right on the game mode", 0, false, true, "sv_gamemode", "1", "5"},
		{"Left on the time limit", 1, false, false, "sv_timelimit", "600", "300"},
		{"Right on the point limit", 2, false, true, "sv_pointlimit", "20", "25"},
		{"a click on the game mode's right arrow", 0, true, true, "sv_gamemode", "1", "5"},
		{"a click on the time limit's left arrow", 1, true, false, "sv_timelimit", "600", "300"},
		{"a click on the point limit's right arrow", 2, true, true, "sv_pointlimit", "20", "25"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		Set("sv_gamemode", "1");
		Set("sv_timelimit", "600");
		Set("sv_pointlimit", "20");
		// In the listed cases this repeats a value set just above; it matters for a case that
		// starts from another one.
		Set(c.setting, c.before);
		auto* screen = Open<zoxUILobbyOptionsMenuInstance>("zoxUILobbyOptionsMenuInstance");
		for (int32_t i = 0; i < c.row; ++i) {
			Key(AG_KEY_DOWN);
		}
		if (c.click) {
			// Row 0 is "sb1" and row 2 is "sb3".
			const std::string name = "sb" + std::to_string(c.row + 1);
			auto* box = static_cast<ag_zox_cycleBox*>(screen->m_pControlMap->ObjectForName(name.c_str(), nullptr));
			ASSERT_NE(box, nullptr);
			const AG_Rect2& view = box->wid.rView;
			// Inside the arrow's triangle, a few pixels in from its base. The
			// press says where it is: no motion came before it (the game
			// passes the pointer's moves on only while it follows them).
			const int x = c.forward ? view.x1 + view.w - 8 : view.x1 + 8;
			const int y = view.y1 + view.h / 2;
			Click(x, y);
		} else {
			Key(c.forward ? AG_KEY_RIGHT : AG_KEY_LEFT);
		}
		EXPECT_EQ(Value(c.setting), c.after);
		EXPECT_EQ(Cursor(), std::make_pair(0, c.row)) << "the cursor stays on the row";
	}
}

TEST_F(LobbyScreenTest, ThePrivacyRowIsOfferedInAJoinedLobbyAndSetsTheLobbysAccess) {
	struct case_s {
		int32_t state;
		zoxSocialLobby::lobbyAccess_e privacy;
		const char* shown;
	};
	// A null text means the row must be absent, which is expected while the lobby is still being
	// created.
	const case_s cases[] = {
		{zoxSocialLobby::STATE_JOINED, zoxSocialLobby::ACCESS_FRIENDS, "Friends"},
		{zoxSocialLobby::STATE_JOINED, zoxSocialLobby::ACCESS_DEFAULT, "Public lobbies"},
		{zoxSocialLobby::STATE_JOINED, zoxSocialLobby::ACCESS_PRIVATE, "Invite only"},
		{zoxSocialLobby::STATE_CREATING, zoxSocialLobby::ACCESS_FRIENDS, nullptr},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.shown != nullptr ? c.shown : "no lobby");
		lobby.state = c.state;
		lobby.privacy = c.privacy;
		lobby.privacySet.clear();
		auto* screen = Open<zoxUILobbyOptionsMenuInstance>("zoxUILobbyOptionsMenuInstance");
		auto* row = static_cast<ag_zox_cycleBox*>(screen->m_pControlMap->ObjectForName("sb4", nullptr));
		ASSERT_EQ(row != nullptr, c.shown != nullptr);
		EXPECT_EQ(Count("Lobby access"), c.shown != nullptr ? 1 : 0);
		if (row != nullptr) {
			EXPECT_EQ(Text(row->curLabel), c.shown);
			EXPECT_TRUE(lobby.privacySet.empty()) << "showing the privacy sets nothing";
		}
	}
	// The last case left the lobby in the creating state, so it is set to joined again before the
	// setting is tried.
	lobby.state = zoxSocialLobby::STATE_JOINED;
	for (const auto& [value, access] : {std::pair{"1", zoxSocialLobby::ACCESS_FRIENDS},
			 std::pair{"2", zoxSocialLobby::ACCESS_DEFAULT}, std::pair{"0", zoxSocialLobby::ACCESS_PRIVATE}}) {
		lobby.privacySet.clear();
		// Writing the setting is enough, with no key pressed on the row: 1 must reach the lobby as
		// friends, 2 as default and 0 as private, with exactly one call each.
		Set("lobby_privacy", value);
		EXPECT_EQ(lobby.privacySet, std::vector<zoxSocialLobby::lobbyAccess_e>{access}) << value;
	}
}

TEST_F(LobbyScreenTest, TheLevelSelectListsTheMultiplayerLevelsAndChoosingOneSetsTheMap) {
	auto* select = Open<zoxUIMPLevelSelectInstance>("zoxUIMPLevelSelectInstance");
	ASSERT_EQ(select->m_entries.Length(), 2u);
	EXPECT_EQ(Count("Alpha Yard"), 1);
	EXPECT_EQ(Count("Crossfire Hall"), 1);
	// SetUp chose lbalpha, so the step down to the second level makes the new sv_map differ from
	// the old value, and a choice that did nothing would fail.
	Key(AG_KEY_DOWN);
	Key(AG_KEY_RETURN);
	EXPECT_EQ(Value("sv_map"), "levels/lbcross/lbcross");
	EXPECT_EQ(stack.menus.pops, 1) << "back to the lobby";
}

}
