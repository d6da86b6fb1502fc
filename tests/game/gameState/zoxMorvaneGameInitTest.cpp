// The game module's start-up object: its settings, the intro movies and the
// first state, the per-tick team choice, connection notice and sign-in
// check, the level in a save, and the texture-filter setting.
#include "game/gameState/zoxMorvaneGameInit.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxDelegate.h"
#include "game/effects/zoxMorvaneLensFlare.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/hud/zoxMorvaneControllerPrompt.h"
#include "game/framework/zoxTranslation.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "game/framework/zoxSaveManager.h"
#include "renderer/zoxMoviePlayer.h"
#include "renderer/zoxRender.h"
#include "social/zoxSocialSignIn.h"
#include "support/FakeSignIn.h"
#include "support/RecordingMenus.h"
#include "support/FakeNetwork.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Installed as zox::cMoviePlayer by the fixture, so a start-up that plays movies leaves only their
// paths behind, in the order they were asked for; nothing is opened or decoded.
class RecordingMoviePlayer : public zoxMoviePlayer {
public:
	std::vector<std::string> played;
	void Abort() override {}
	void StartVideoStream(const char* path) override { played.emplace_back(path); }
	// Silence that has already ended: these movies have no sound.
	const unsigned char* GetAudioBufferInQueue(bool& finished) override {
		finished = true;
		return silence;
	}
	// Zero-filled and a whole block long, so a caller may read AUDIO_BLOCK_SIZE bytes from the
	// returned pointer for as long as this player lives.
	unsigned char silence[AUDIO_BLOCK_SIZE] = {};
};

// Answers the tick's questions about users from plain fields and counts the resets. The defaults,
// static users and nothing to reset, keep the sign-in check quiet in tests that are about
// something else.
class ScriptedSignIn : public FakeSignIn {
public:
	bool staticUsers = true;
	bool needReset = false;
	int32_t resets = 0;
	bool StaticUsers() override { return staticUsers; }
	bool NeedUserReset() override { return needReset; }
	void ResetUsers() override { ++resets; }
};

// The game object is the shared one, not a fresh one, so each test first brings its states and
// player slots to a known start. The fakes are members: they are built before SetUp installs them
// and destroyed only after TearDown has put the old pointers back, so no global is left pointing
// at a dead fake.
class GameInitTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousMovies = zox::cMoviePlayer;
		m_previousMenus = zoxGame::cMenuManager;
		m_previousSignIn = zoxSocial::cSignIn;
		zox::cMoviePlayer = &movies;
		zoxGame::cMenuManager = &menus;
		zoxSocial::cSignIn = &signIn;
		// Written straight into the fields, so no state is entered or left through the game's own
		// change of state.
		game.m_currentGameState = GAMESTATE_NONE;
		game.m_pendingGameState = GAMESTATE_NONE;
		// Empties each slot, so a player left over from an earlier test cannot sway the team
		// choice.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_bPresent = false;
			game.GetPlayer(id)->m_team = -1;
		}
	}
	void TearDown() override {
		zox::cMoviePlayer = m_previousMovies;
		zoxGame::cMenuManager = m_previousMenus;
		zoxSocial::cSignIn = m_previousSignIn;
		game.m_currentGameState = GAMESTATE_NONE;
		game.m_pendingGameState = GAMESTATE_NONE;
		// The level holder is global as well. The save test puts a level in it, which must not
		// reach the next test.
		zoxMorvaneGame::GetLevel().Reset();
	}

	ScopedSetting introMovie{"g_showintromovie", "1"};
	ScopedSetting modeSetting{"sv_gamemode", "1"};
	// The cast is unchecked and bound when the fixture is built, so zoxGame::cLocal must already
	// point at a zoxGameInstance by then.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakeNetwork network;
	RecordingMoviePlayer movies;
	RecordingMenus menus;
	ScriptedSignIn signIn;

private:
	zoxMoviePlayer* m_previousMovies = nullptr;
	zoxUIMenuManager* m_previousMenus = nullptr;
	zoxSocialSignIn* m_previousSignIn = nullptr;
};

// The minimum and maximum count only when clamps is true; in the other rows the zeros are fillers
// and are not compared.
struct initSettingCase_s {
	const char* name;
	uint32_t flags;
	const char* value;
	bool clamps;
	float minimum;
	float maximum;
	const char* help;
};

// Runs without the fixture, which stores its own values in two of these settings. GetValue gives
// the current value, so the defaults are found only while no earlier test has left a setting
// changed.
TEST(GameInitSettings, EachSettingHasItsTypeDefaultRangeAndHelp) {
	const initSettingCase_s cases[] = {
		{"g_showintromovie", 0x11, "1", false, 0, 0, "Play intro movies on startup"},
		{"g_difficulty", 0x12, "1", true, 0, 3, "Game difficulty"},
		{"g_voicevolume", 0x14, "1", true, 0, 1, "Biker voice volume"},
		{"g_alwaysShowItemText", 0x11, "1", false, 0, 0, "Always display item pickup messages"},
		{"sv_gamemode", 0x802, "1", true, 0, 6, "Multiplayer game mode"},
		{"sv_keepPowerupDropTimers", 0x801, "1", false, 0, 0,
			"Dropped powerups are worth the amount of time remaining when dropped"},
		{"sv_randomizePickups", 0x801, "0", false, 0, 0, "Pickups positions are randomized in multiplayer games"},
		{"sv_canDropGoldenPowerCells", 0x801, "1", false, 0, 0,
			"Players can drop golden power cells in multiplayer games"},
		{"sv_map", 0x808, "levels/alpha/alpha", false, 0, 0, "Map used when starting a multiplayer game"},
		{"sv_pointlimit", 0x802, "20", false, 0, 0, "Multiplayer point limit"},
		{"sv_timelimit", 0x802, "600", false, 0, 0, "Multiplayer time limit"},
		{"sv_needflagathome", 0x801, "1", false, 0, 0, "CTF needs team flag at home to score"},
		{"r_nearestFiltering", 0x11, "0", false, 0, 0, "Sets texture filtering to nearest"},
	};
	for (const initSettingCase_s& c : cases) {
		const zoxCvar* variable = zox::cCvars->Get(c.name);
		// Fatal, because the lines below dereference the pointer; a missing setting also ends the
		// checks for the rows after it.
		ASSERT_NE(variable, nullptr) << c.name;
		EXPECT_EQ(variable->GetFlags(), c.flags) << c.name;
		EXPECT_STREQ(variable->GetValue(), c.value) << c.name;
		EXPECT_EQ(variable->Clamps(), c.clamps) << c.name;
		if (c.clamps) {
			EXPECT_EQ(variable->GetMin(), c.minimum) << c.name;
			EXPECT_EQ(variable->GetMax(), c.maximum) << c.name;
		}
		EXPECT_STREQ(variable->GetDescription(), c.help) << c.name;
	}
}

TEST_F(GameInitTest, SettingsSetByNameAreClampedToTheirRange) {
	// Set by name through the manager and read back through the fixture's handle. 7 is one past
	// the maximum of 6 and is stored as 6, not refused.
	zox::cCvars->Set("sv_gamemode", "7");
	EXPECT_EQ(modeSetting->GetInt(), 6);
	ScopedSetting timeLimit("sv_timelimit");
	zox::cCvars->Set("sv_timelimit", "100000");
	EXPECT_EQ(timeLimit->GetInt(), 100000) << "no range";
}

// The last four members have defaults, so a row that stops after its movies describes a plain
// start: nothing asked for, no server, and the title screen after a sign-in that waits for a
// press.
struct startCase_s {
	const char* name;
	const char* showIntro;
	bool connectAtStart;
	std::vector<std::string> movies;
	// What the start-up scripts asked for and whether a server runs.
	int32_t asked = GAMESTATE_NONE;
	bool server = false;
	// Where the sign-in hands over, and whether it waits for a press.
	int32_t afterSignIn = GAMESTATE_TITLESCREEN;
	bool prompt = true;
};

// What varies is what the session is told to do after the sign-in. A level change already pending
// at the start is moved to stateAfterSignIn, as in the fourth row, while GAMESTATE_SIGNIN takes
// its place as the pending state. A connection, a level or a server asked for at start also drops
// the prompt.
TEST_F(GameInitTest, StartPlaysTheMoviesOnlyWithoutAConnectionAndAlwaysGoesToSignIn) {
	const startCase_s cases[] = {
		{"intro on", "1", false, {"movies/Quorrin.avi", "movies/intro.avi"}},
		{"intro off", "0", false, {}},
		{"joining at start", "1", true, {}, GAMESTATE_NONE, false, GAMESTATE_TITLESCREEN, false},
		{"a level from the scripts", "0", false, {}, GAMESTATE_CHANGELEVEL, false, GAMESTATE_CHANGELEVEL, false},
		{"a server from the scripts", "0", false, {}, GAMESTATE_NONE, true, GAMESTATE_TITLESCREEN, false},
	};
	for (const startCase_s& c : cases) {
		movies.played.clear();
		// Needed in every row: the previous OnGameStart left GAMESTATE_SIGNIN pending, and the
		// next one would take that for a request from the scripts.
		game.m_pendingGameState = c.asked;
		network.net.netgame = c.server;
		introMovie.Store(c.showIntro);
		network.net.connectAtStart = c.connectAtStart;
		// The counter runs on through the whole test, so each row compares with its value just
		// before the call: exactly one init, with or without movies or a connection.
		const int32_t inits = network.net.inits;
		g_cMorvaneGameLocal.OnGameStart();
		EXPECT_EQ(network.net.inits, inits + 1) << c.name;
		// Whole lists are compared, so order and number count too, and an empty list proves that
		// nothing was played.
		EXPECT_EQ(movies.played, c.movies) << c.name;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_SIGNIN) << c.name;
		EXPECT_EQ(zoxGame::Session().stateAfterSignIn, c.afterSignIn) << c.name;
		EXPECT_EQ(zoxGame::Session().signInPrompt, c.prompt) << c.name;
	}
	network.net.netgame = false;
	// The session is shared and TearDown leaves it alone, so without this the last row's
	// unprompted sign-in would carry over into later tests.
	zoxGame::Session().stateAfterSignIn = GAMESTATE_TITLESCREEN;
	zoxGame::Session().signInPrompt = true;
}

// otherTeam is the team of the player in slot 5, where -1 leaves the slot empty; expected is the
// team of the player in slot 3 after one tick.
struct teamCase_s {
	const char* name;
	int32_t state;
	const char* mode;
	bool client;
	int32_t pending;
	int32_t otherTeam;
	int32_t expected;
};

// Modes 2, 4, 5 and 6 hand out team 0 or 2. With slot 5 on team 0 the newcomer gets 2, with slot 5
// on team 2 it gets 0, and alone it gets 0. Modes 1 and 3, a network client, the play loop or a
// pending state change leave the newcomer as it was.
TEST_F(GameInitTest, PlayersWithoutATeamGetOneOnTheTitleScreenOfTeamGames) {
	const teamCase_s cases[] = {
		{"team deathmatch", GAMESTATE_TITLESCREEN, "5", false, GAMESTATE_NONE, -1, 0},
		{"capture the flag, team 0 taken", GAMESTATE_TITLESCREEN, "6", false, GAMESTATE_NONE, 0, 2},
		{"flag chase, team 2 taken", GAMESTATE_TITLESCREEN, "2", false, GAMESTATE_NONE, 2, 0},
		{"team bounty", GAMESTATE_TITLESCREEN, "4", false, GAMESTATE_NONE, -1, 0},
		{"free for all", GAMESTATE_TITLESCREEN, "1", false, GAMESTATE_NONE, -1, 4},
		{"bounty", GAMESTATE_TITLESCREEN, "3", false, GAMESTATE_NONE, -1, 4},
		{"network client", GAMESTATE_TITLESCREEN, "5", true, GAMESTATE_NONE, -1, 4},
		{"in the play loop", GAMESTATE_PLAYLOOP, "5", false, GAMESTATE_NONE, -1, 4},
		{"state change pending", GAMESTATE_TITLESCREEN, "5", false, GAMESTATE_PLAYLOOP, -1, 4},
	};
	for (const teamCase_s& c : cases) {
		game.m_currentGameState = c.state;
		game.m_pendingGameState = c.pending;
		modeSetting.Store(c.mode);
		network.net.client = c.client;
		zoxPlayer* joining = game.GetPlayer(3);
		joining->m_bPresent = true;
		// 4 stands for no team here. It differs from both teams that can be handed out, so an
		// expected 4 means that the tick did not touch the player.
		joining->m_team = 4;
		zoxPlayer* other = game.GetPlayer(5);
		other->m_bPresent = c.otherTeam >= 0;
		other->m_team = c.otherTeam;
		game.GetPlayer(6)->m_team = 4;  // not in use: never given a team

		g_cMorvaneGameLocal.OnTick();
		EXPECT_EQ(joining->m_team, c.expected) << c.name;
		EXPECT_EQ(game.GetPlayer(6)->m_team, 4) << c.name;
		// A player who already has a team keeps it; the choice for the newcomer does not move
		// others about.
		EXPECT_EQ(other->m_team, c.otherTeam) << c.name;
	}
}

struct noticeCase_s {
	int32_t state;
	bool connecting;
	bool shown;
};

// The notice depends on the connection and not on being in a menu or a level, except that the
// sign-in state suppresses it.
TEST_F(GameInitTest, AConnectionUnderWayShowsACancellableNotice) {
	const noticeCase_s cases[] = {
		{GAMESTATE_TITLESCREEN, true, true},
		{GAMESTATE_PLAYLOOP, true, true},
		{GAMESTATE_SIGNIN, true, false},
		{GAMESTATE_TITLESCREEN, false, false},
	};
	for (const noticeCase_s& c : cases) {
		// Emptied before each tick, so the size counts the notices of that tick alone and a second
		// one would fail the row.
		menus.notices.clear();
		game.m_currentGameState = c.state;
		network.net.connecting = c.connecting;
		g_cMorvaneGameLocal.OnTick();
		EXPECT_EQ(menus.notices.size(), c.shown ? 1u : 0u) << "state " << c.state;
	}
	// The last row raised no notice, so one more tick with a connection under way supplies the
	// notice whose text, kind and cancel callback are checked below.
	game.m_currentGameState = GAMESTATE_TITLESCREEN;
	network.net.connecting = true;
	g_cMorvaneGameLocal.OnTick();
	ASSERT_EQ(menus.notices.back(), "$mp_lobby_connectingelps");
	EXPECT_EQ(menus.lastKind, UI_MENU_NOTIFY_NONE);
	ASSERT_NE(menus.cancel, nullptr);
	const int32_t shutdowns = network.net.shutdowns;
	// Plays the part of the user who cancels, by running the callback that was recorded with the
	// notice.
	menus.cancel();
	EXPECT_EQ(network.net.shutdowns, shutdowns + 1) << "cancelling leaves the network game";
}

struct signInCase_s {
	const char* name;
	int32_t state;
	bool staticUsers;
	bool needReset;
	bool reset;
};

// Three things must hold together: the users are not static, a reset is needed, and the game is
// not signing in already. Then a single tick resets the users, clears the menus, shuts the network
// down and asks for the sign-in state; if one of the three fails, none of these happens.
TEST_F(GameInitTest, LostUsersSendTheGameBackToSignIn) {
	const signInCase_s cases[] = {
		{"users lost in a level", GAMESTATE_PLAYLOOP, false, true, true},
		{"users lost on the title screen", GAMESTATE_TITLESCREEN, false, true, true},
		{"already signing in", GAMESTATE_SIGNIN, false, true, false},
		{"static users", GAMESTATE_PLAYLOOP, true, true, false},
		{"nothing lost", GAMESTATE_PLAYLOOP, false, false, false},
	};
	for (const signInCase_s& c : cases) {
		game.m_currentGameState = c.state;
		// A row that resets leaves GAMESTATE_SIGNIN pending, which would make the rows that expect
		// no change fail.
		game.m_pendingGameState = GAMESTATE_NONE;
		signIn.staticUsers = c.staticUsers;
		signIn.needReset = c.needReset;
		const int32_t resets = signIn.resets;
		const int32_t clears = menus.clears;
		const int32_t shutdowns = network.net.shutdowns;
		g_cMorvaneGameLocal.OnTick();
		EXPECT_EQ(signIn.resets - resets, c.reset ? 1 : 0) << c.name;
		EXPECT_EQ(menus.clears - clears, c.reset ? 1 : 0) << c.name;
		EXPECT_EQ(network.net.shutdowns - shutdowns, c.reset ? 1 : 0) << c.name;
		EXPECT_EQ(game.GetPendingGameState(), c.reset ? GAMESTATE_SIGNIN : GAMESTATE_NONE) << c.name;
	}
}

// The event passes the value by reference, so a listener can change it in place. seen keeps the
// value as it arrived, before force overwrites it.
class FilterListener {
public:
	bool force = false;
	bool seen = false;
	void OnFilterChange(bool& nearest) {
		seen = nearest;
		if (force) {
			nearest = false;
		}
	}
};

TEST_F(GameInitTest, TheFilterSettingKeepsWhatItsListenersLeft) {
	ScopedSetting filtering("r_nearestFiltering", "1", ScopedSetting::store_e::SET);
	EXPECT_TRUE(zoxMorvaneGame::NearestFiltering());
	FilterListener listener;
	listener.force = true;
	zoxRender::Delegate().Register(zoxRenderEvents::OnFilterChange, &listener, &FilterListener::OnFilterChange);
	// Going to 0 first makes the next store a real change to 1. The listener then sees true and
	// turns it to false, so NearestFiltering gives false although 1 was stored.
	filtering.Store("0");
	filtering.Store("1");
	EXPECT_TRUE(listener.seen) << "the listener sees the new value";
	EXPECT_FALSE(zoxMorvaneGame::NearestFiltering()) << "and may overrule it";
	// The listener is a local object and must be taken off the delegate before it goes out of
	// scope, or a later filter change would call into dead memory.
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnFilterChange, &listener);
	filtering.Store("0");
	EXPECT_FALSE(zoxMorvaneGame::NearestFiltering());
}

TEST_F(GameInitTest, TheLevelTravelsInTheSaveAsOneChunk) {
	zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
	zoxMorvaneGame::GetLevel()->m_levelName = "alpha";
	zoxArchive written;
	written.Init();
	// A plain number goes in ahead of the level, so the level has to be read from the middle of an
	// archive. It accounts for one of the two blocks counted below.
	written.AddValue(int32_t{42});
	g_cMorvaneGameLocal.OnSave(&written);
	ASSERT_EQ(written.GetBlockCount(), 2) << "exactly one chunk for the level";

	unsigned char* raw = nullptr;
	int size = 0;
	written.ToRawData(&raw, &size);
	zoxArchive read;
	ASSERT_EQ(zoxArchive::OpenCopy(raw, static_cast<size_t>(size), read), ARCHIVE_OK);
	int32_t first = 0;
	// Reads past the leading number, so that OnLoad starts at the level's chunk.
	ASSERT_TRUE(read.NextValue(first));
	// Changed after the save, so finding "alpha" again proves that the name came out of the
	// archive and was not just left in place.
	zoxMorvaneGame::GetLevel()->m_levelName = "changed";
	g_cMorvaneGameLocal.OnLoad(&read);
	ASSERT_TRUE(zoxMorvaneGame::GetLevel().IsValid());
	EXPECT_STREQ(zoxMorvaneGame::GetLevel()->m_levelName.c_str(), "alpha");
}

// The registration calls, not the link, order the game start: the start-up
// object first (it plays the movies before anything loads), then the
// world's parts in their call's order, then the menus'.
TEST(MorvaneGameInitOrder, TheGameStartRunsInTheOrderOfTheRegistrationCalls) {
	struct subscriber_s {
		const char* name;
		const void* object;
	};
	// The menu manager's pointer is read as it stands, which is why this test does without the
	// fixture: that would put a recording fake in its place.
	const subscriber_s expected[] = {
		{"the start-up object", &g_cMorvaneGameLocal},
		{"the controller prompt", &g_cControllerPrompt},
		{"the lens flares", &g_cLensFlareManager},
		{"the translation", zoxGame::cTranslation},
		{"the particles", zoxGame::cParticleManager},
		{"the sounds", &zoxMorvaneSFXLocal::Instance()},
		{"the menus", zoxGame::cMenuManager},
	};
	std::vector<const void*> chain;
	for (zoxDelegatePtr callback = zoxGameLocal::Delegate().First(zoxGameEvents::OnGameStart.Name());
		 callback.IsValid(); callback = callback->GetNext()) {
		// An unlinked callback can still be met while walking the chain, but it no longer counts
		// as a subscriber.
		if (!callback->IsUnlinked()) {
			chain.push_back(callback->GetObject());
		}
	}
	size_t after = 0;
	for (const subscriber_s& subscriber : expected) {
		SCOPED_TRACE(subscriber.name);
		size_t count = 0;
		// Starts one past the end. A subscriber that is not found fails the count and also moves
		// the mark to the end, so those after it fail the order check too.
		size_t at = chain.size();
		for (size_t i = 0; i < chain.size(); ++i) {
			if (chain[i] == subscriber.object) {
				count += 1;
				at = i;
			}
		}
		EXPECT_EQ(count, 1u) << "subscribed once";
		// Only the relative order counts, so other subscribers may stand in between: positions 0,
		// 2 and 5 would pass. Equality is allowed because the first may sit at index 0, where the
		// mark begins.
		EXPECT_GE(at, after) << "after the one before it in the registration calls";
		after = at;
	}
}

}
