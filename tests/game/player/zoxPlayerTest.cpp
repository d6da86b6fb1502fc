// The player record: team choice, split-screen rectangles, blocked actions,
// kills and team scores, HUD style announcements, boss bars, hiding the
// bike, sign-in updates, and the save with its older and damaged forms.
#include "game/player/zoxPlayer.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameInstance.h"
#include "game/hud/zoxMorvaneHudQel.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxNetworkMessages.h"
#include "social/zoxSocialLobby.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"
#include "support/BikeSkins.h"
#include "support/DefinitionTexts.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/FakeSignIn.h"
#include "support/SilentMessages.h"
#include "support/WeaponTexts.h"

#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// A rule set with teams.
class RespawnCheckedTeamMode : public zoxGameMode {
	// The class macro pair gives this mode its type information, and SetUp puts its address, info,
	// in the game's mode table so that the game builds the object itself.
	ZOX_DECLARE_CLASS(RespawnCheckedTeamMode)

public:
	bool TeamGame() override { return true; }
	void CheckRespawn(int32_t player) override { respawnChecks.push_back(player); }
	// Static because the game creates the mode object and the tests never hold it. The list
	// outlives each instance, so SetUp has to empty it before a test counts entries.
	static inline std::vector<int32_t> respawnChecks;
};
ZOX_IMPLEMENT_CLASS(RespawnCheckedTeamMode, zoxGameMode)

namespace {

// The player messages, as text.
class RecordingMessages final : public SilentMessages {
public:
	// Each call becomes one line of text in call order, so a test can compare the whole traffic
	// with one vector. SetTeam(6, 0) is kept as "team 6 0". Extra, lacking or reordered messages
	// all break the comparison.
	void SetTeam(int32_t player, int32_t team) override {
		sent.push_back("team " + std::to_string(player) + " " + std::to_string(team));
	}
	void UpdateKill(int32_t player, int32_t kills) override {
		sent.push_back("kill " + std::to_string(player) + " " + std::to_string(kills));
	}
	void UpdateScores() override { sent.push_back("scores"); }
	void UpdatePlayer(int32_t player) override { sent.push_back("player " + std::to_string(player)); }
	std::vector<std::string> sent;
};

// The lobby state is a plain field, so a test can step through states without a real session.
class FakeLobby final : public zoxSocialLobby {
public:
	int32_t getState() override { return state; }
	zoxStr GetPlayerName(uint64_t) override { return zoxStr(""); }
	int32_t state = STATE_JOINED;
};

class StyleListener {
public:
	void OnHudStyleChange(int32_t style) { seen.push_back(style); }
	std::vector<int32_t> seen;
};

// Swaps the game's global services for recorders and puts player records, local slots and window
// size into a known state. The records belong to the one global game, so whatever a test leaves in
// them would reach the next test unless SetUp and TearDown reset them.
class PlayerTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousMessages = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		m_previousSignIn = zoxSocial::cSignIn;
		zoxSocial::cSignIn = &signIn;
		m_savedMode = zoxGameLocal::gameModeObjects[0];
		// The table entry must be replaced before NewGameModeObject runs with mode 0, otherwise
		// the new object would still be of the previous class and neither teams nor respawn checks
		// would be seen.
		zoxGameLocal::gameModeObjects[0] = &RespawnCheckedTeamMode::info;
		game.m_gameMode = 0;
		game.NewGameModeObject();
		game.m_currentGameState = GAMESTATE_NONE;
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
			game.GetPlayer(id)->m_state = zoxPlayer::STATE_FREE;
			// No player starts on a team, so a test that counts teams sees just the ones it
			// assigns itself.
			game.GetPlayer(id)->m_team = -1;
		}
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			game.SetLocalPlayerActive(local, local == 0);
			// Local slot n drives player n, which lets the tests use one index for both. Only slot
			// 0 starts active.
			game.SetClientPlayer(local, local);
		}
		platform.app.m_iWidth = 1280;
		// An odd height makes the rounding visible: 1023 / 2 is 511 and leaves one row over, while
		// 1023 / 3 is exactly 341. The width 1280 / 3 gives 426 and leaves two columns over.
		platform.app.m_iHeight = 1023;
		RespawnCheckedTeamMode::respawnChecks.clear();
	}
	void TearDown() override {
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Init();
		}
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			game.SetLocalPlayerActive(local, local == 0);
		}
		// The old class goes back into the table first and the mode object is rebuilt after it, so
		// that later tests do not run under the team rules.
		zoxGameLocal::gameModeObjects[0] = m_savedMode;
		game.NewGameModeObject();
		// The recorders are members of this fixture and die with it, so the globals must point
		// elsewhere before the fixture is destroyed.
		zoxNetworkMessages::cMessages = m_previousMessages;
		zoxSocial::cSignIn = m_previousSignIn;
	}

	zoxPlayer& Player(int32_t id) { return *game.GetPlayer(id); }

	ScopedFakePlatformApp platform;
	ScopedFakeNetwork network;
	RecordingMessages messages;
	FakeSignIn signIn;
	// An unchecked downcast: the global game has to exist, and be a zoxGameInstance, before the
	// fixture is constructed.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);

private:
	zoxNetworkMessages* m_previousMessages = nullptr;
	zoxSocialSignIn* m_previousSignIn = nullptr;
	zoxRTTI* m_savedMode = nullptr;
};

TEST_F(PlayerTest, ANewRecordHasItsDefaults) {
	zoxPlayer player;
	EXPECT_STREQ(player.m_name.c_str(), "Unmanned Player");
	EXPECT_STREQ(player.m_skin.c_str(), "Skin_Didizorid");
	EXPECT_EQ(player.m_team, -1);
	EXPECT_EQ(player.m_lastHudStyle, -1);
	EXPECT_EQ(player.m_state, zoxPlayer::STATE_FREE);
	for (int32_t banked : player.m_goldenPowerCell.savedOrbitalAmmo) {
		EXPECT_EQ(banked, -1);
	}
	zoxCvar* skin = zox::cCvars->Get("g_playerSkin");
	ASSERT_NE(skin, nullptr);
	EXPECT_STREQ(skin->GetDefault(), "Skin_Didizorid");
	// The config flag is tested along with the default because both belong to how the setting is
	// registered, not to the player record.
	EXPECT_NE(skin->GetFlags() & CVF_CONFIG, 0u);
	zoxCvar* hud = zox::cCvars->Get("g_hudType");
	ASSERT_NE(hud, nullptr);
	EXPECT_STREQ(hud->GetDefault(), "0");
	EXPECT_NE(hud->GetFlags() & CVF_CONFIG, 0u);
}

// With no team in use the answer is 0. With a single team in use the player opens a second one:
// team 2, or team 0 if 2 is the one taken. With two or more in use the smallest of those wins, and
// empty teams are not offered.
TEST_F(PlayerTest, FindBestTeamPutsAJoiningPlayerWithTheFewest) {
	struct case_s {
		const char* what;
		// Teams of players 0-5; -2 marks a player not present.
		int32_t teams[6];
		// A set, because level teams may give different answers from call to call. In "the asking
		// player counts", teams 1 and 3 have two members each, so both 1 and 3 must turn up.
		std::set<int32_t> answers;
	};
	const case_s cases[] = {
		{"nobody on a team", {-1, -1, -2, -2, -2, -2}, {0}},
		{"only team 0", {-1, 0, 0, -2, -2, -2}, {2}},
		{"only team 2", {-1, 2, -2, -2, -2, -2}, {0}},
		{"only team 1", {-1, 1, -2, -2, -2, -2}, {2}},
		{"teams 1 and 3 level", {-1, 1, 1, 3, 3, -2}, {1, 3}},
		{"the asking player counts", {3, 1, 1, 3, -2, -2}, {1, 3}},
		{"the fewest of three", {-1, 0, 0, 1, 2, 2}, {1}},
		{"players not present do not count", {-1, 0, -2, -2, -2, -2}, {2}},
	};
	for (const case_s& c : cases) {
		for (int32_t id = 0; id < 6; ++id) {
			Player(id).m_bPresent = c.teams[id] != -2;
			// Players not present are given team 1 on purpose. If they were counted, the last row
			// would see one player on team 0 and four on team 1 and answer 0 instead of 2.
			Player(id).m_team = c.teams[id] == -2 ? 1 : c.teams[id];
		}
		std::set<int32_t> seen;
		// One call shows only one side of a tie. If both sides are equally likely, 64 calls miss
		// one of them with a chance of about 1 in 2^63, so the comparison is stable in practice.
		for (int32_t round = 0; round < 64; ++round) {
			seen.insert(Player(0).FindBestTeam());
		}
		EXPECT_EQ(seen, c.answers) << c.what;
	}
	Player(0).m_bPresent = false;
	EXPECT_EQ(Player(0).FindBestTeam(), -1) << "a player not present has no team to join";
}

// Cells have whole-pixel sizes and columns start at multiples of the rounded size. With three
// columns they begin at 0, 426 and 852, and the last ends at 1278 of 1280. The leftover pixels
// belong to no player.
TEST_F(PlayerTest, SplitScreenRectanglesTileTheWindowForOneToEightPlayers) {
	struct rect_s {
		int32_t x, y, w, h;
	};
	const int32_t W = 1280;
	const int32_t H = 1023;
	// Indexed by player count less one, then by local slot. With seven or eight players the grid
	// is three by three and slot 4 jumps over the centre to the right cell of the middle row, at
	// 852, 341.
	const std::vector<std::vector<rect_s>> layouts = {
		{{0, 0, W, H}},
		{{0, 0, W, H / 2}, {0, H / 2, W, H / 2}},
		{{0, 0, W, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}},
		{{0, 0, W / 2, H / 2}, {W / 2, 0, W / 2, H / 2}, {0, H / 2, W / 2, H / 2}, {W / 2, H / 2, W / 2, H / 2}},
		{{0, 0, W / 3, H / 2}, {W / 3, 0, W / 3, H / 2}, {2 * (W / 3), 0, W / 3, H / 2}, {0, H / 2, W / 3, H / 2},
			{W / 3, H / 2, W / 3, H / 2}},
		{{0, 0, W / 3, H / 2}, {W / 3, 0, W / 3, H / 2}, {2 * (W / 3), 0, W / 3, H / 2}, {0, H / 2, W / 3, H / 2},
			{W / 3, H / 2, W / 3, H / 2}, {2 * (W / 3), H / 2, W / 3, H / 2}},
		{{0, 0, W / 3, H / 3}, {W / 3, 0, W / 3, H / 3}, {2 * (W / 3), 0, W / 3, H / 3}, {0, H / 3, W / 3, H / 3},
			{2 * (W / 3), H / 3, W / 3, H / 3}, {0, 2 * (H / 3), W / 3, H / 3}, {W / 3, 2 * (H / 3), W / 3, H / 3}},
		{{0, 0, W / 3, H / 3}, {W / 3, 0, W / 3, H / 3}, {2 * (W / 3), 0, W / 3, H / 3}, {0, H / 3, W / 3, H / 3},
			{2 * (W / 3), H / 3, W / 3, H / 3}, {0, 2 * (H / 3), W / 3, H / 3}, {W / 3, 2 * (H / 3), W / 3, H / 3},
			{2 * (W / 3), 2 * (H / 3), W / 3, H / 3}},
	};
	zoxRefCountPtr<zoxPuppet> bikes[MAX_LOCALPLAYERS];
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		bikes[local] = new zoxPuppet();
	}
	for (size_t n = 1; n <= layouts.size(); ++n) {
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			const bool active = local < static_cast<int32_t>(n);
			game.SetLocalPlayerActive(local, active);
			// Exactly the first n slots are active and have a bike. Slots of an earlier, larger or
			// smaller round are set again each time, so no round depends on the one before it.
			Player(local).m_pActor = active ? bikes[local] : nullptr;
		}
		for (int32_t local = 0; local < static_cast<int32_t>(n); ++local) {
			zoxPlayer& player = Player(local);
			player.UpdateViewport();
			const rect_s& want = layouts[n - 1][local];
			EXPECT_EQ(player.m_viewX, want.x) << n << " players, slot " << local;
			EXPECT_EQ(player.m_viewY, want.y) << n << " players, slot " << local;
			EXPECT_EQ(player.m_viewWidth, want.w) << n << " players, slot " << local;
			EXPECT_EQ(player.m_viewHeight, want.h) << n << " players, slot " << local;
			if (n >= 7) {
				const bool centre = player.m_viewX == W / 3 && player.m_viewY == H / 3;
				EXPECT_FALSE(centre) << n << " players: the centre cell stays empty";
			}
		}
	}
	// Runs while eight local players are still active, so the full window here comes from the
	// player having no local slot and not from a screen that is unsplit.
	zoxPlayer& remote = Player(12);
	remote.UpdateViewport();
	EXPECT_EQ(remote.m_viewWidth, W) << "a player of no local slot has the whole window";
	EXPECT_EQ(remote.m_viewHeight, H);
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		Player(local).m_pActor = nullptr;
	}
}

// The four ticks are: held, still held, released, pressed again. The first two are hidden from the
// command, the release lifts the block, and only the new press gets through.
TEST_F(PlayerTest, ABlockedActionStaysIgnoredUntilReleased) {
	struct tick_s {
		bool down;
		bool seen;
		bool stillBlocked;
	};
	const tick_s ticks[] = {{true, false, true}, {true, false, true}, {false, false, false}, {true, true, false}};
	zoxPlayer& player = Player(0);
	// One bit for each action, at the position of the action's number.
	player.m_blockedButtons = 1u << zoxPlayerCmd::ACTION_FIREPRIMARY;
	for (size_t i = 0; i < std::size(ticks); ++i) {
		// The command is written afresh each round because Tick removes the blocked bit from it.
		// The literal 1u stands for the fire action here and in the mask test below, so both rely
		// on ACTION_FIREPRIMARY being bit 0.
		player.m_cmd.m_buttons = static_cast<uint16_t>((ticks[i].down ? 1u : 0u) | (1u << zoxPlayerCmd::ACTION_NITRO));
		player.Tick();
		EXPECT_EQ(player.m_cmd.ButtonDown(zoxPlayerCmd::ACTION_FIREPRIMARY), ticks[i].seen) << "tick " << i;
		EXPECT_TRUE(player.m_cmd.ButtonDown(zoxPlayerCmd::ACTION_NITRO)) << "other actions pass, tick " << i;
		EXPECT_EQ((player.m_blockedButtons & 1u) != 0, ticks[i].stillBlocked) << "tick " << i;
	}
}

// The values change on both sides, but only the simulating side tells the others. A client
// therefore ends with 5 kills and a score of 14 as well, having sent nothing.
TEST_F(PlayerTest, KillsAndTeamScoresAreSentOnlyFromTheSimulatingSide) {
	struct case_s {
		bool localSim;
		std::vector<std::string> sent;
	};
	const case_s cases[] = {
		{true, {"kill 4 3", "kill 4 5", "scores", "scores"}},
		{false, {}},
	};
	for (const case_s& c : cases) {
		network.net.localSim = c.localSim;
		messages.sent.clear();
		zoxPlayer& player = Player(4);
		player.m_playerID = 4;
		player.SetKills(3);
		// The message carries the new total and not the step: 3 and then 2 more is sent as "kill 4
		// 5".
		player.IncKills(2);
		EXPECT_EQ(player.m_kills, 5);
		// The scores are shared by all records and survive from one row to the next. Setting 10
		// first overwrites the 14 of the previous row, so the sum comes out the same again.
		zoxPlayer::SetTeamScores(1, 10);
		zoxPlayer::IncTeamScores(1, 4);
		// Teams 4 and -1 lie outside the array, so these two calls must neither store 99 nor send
		// a message. That is why the simulating row lists "scores" twice and not four times.
		zoxPlayer::SetTeamScores(4, 99);
		zoxPlayer::IncTeamScores(-1, 99);
		EXPECT_EQ(zoxPlayer::TeamScores()[1], 14);
		EXPECT_EQ(messages.sent, c.sent) << (c.localSim ? "simulating" : "client");
	}
	for (int32_t team = 0; team < zoxPlayer::TEAMS; ++team) {
		EXPECT_NE(zoxPlayer::TeamScores()[team], 99) << "a team outside 0-3 is ignored";
	}
}

// Each record remembers the last style it announced and speaks up only when the setting differs.
// Style 2 is heard once from player 0 and once from player 1. Style 3 is heard once from player 0,
// and player 1 is marked as having seen it, which gives 2, 2, 3.
TEST_F(PlayerTest, TheHudStyleIsAnnouncedOncePerRecordThatHasNotSeenIt) {
	zoxCvar* hudType = zox::cCvars->Get("g_hudType");
	ASSERT_NE(hudType, nullptr);
	StyleListener listener;
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnHudStyleChange, &listener, &StyleListener::OnHudStyleChange);
	hudType->Force("2");
	Player(0).UpdateHudStyle();
	Player(0).UpdateHudStyle();
	Player(1).UpdateHudStyle();
	hudType->Force("3");
	Player(0).Tick();
	Player(0).UpdateHudStyle();
	Player(1).m_lastHudStyle = 3;
	Player(1).UpdateHudStyle();
	// The listener lives on this test's stack and must be unregistered before it goes, or a later
	// style change would call into a dead object.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnHudStyleChange, &listener);
	hudType->Force("0");
	EXPECT_EQ(listener.seen, (std::vector<int32_t>{2, 2, 3}));
}

TEST_F(PlayerTest, BossBarsTakeTheFirstFreeBarUnlessTheFirstTracksTheEnemy) {
	// The bars' pictures are missing: they draw the fallback.
	MemoryPakFiles files;
	// These references keep the enemies alive for the whole test, as the rows below hold only raw
	// pointers to them.
	const zoxRefCountPtr<zoxMorvaneEnemy> enemies[3] = {
		zoxRefCountPtr<zoxMorvaneEnemy>(new zoxMorvaneEnemy()), zoxRefCountPtr<zoxMorvaneEnemy>(new zoxMorvaneEnemy()),
		zoxRefCountPtr<zoxMorvaneEnemy>(new zoxMorvaneEnemy())};
	zoxMorvaneEnemy* a = enemies[0].Get();
	zoxMorvaneEnemy* b = enemies[1].Get();
	zoxMorvaneEnemy* c = enemies[2].Get();
	struct case_s {
		const char* what;
		bool first;
		bool second;
		zoxMorvaneEnemy* before[2];
		zoxMorvaneEnemy* enemy;
		zoxMorvaneEnemy* after[2];
	};
	// Only the first bar is searched for the enemy. That shows in the fifth row: the second bar
	// already has a, the first is free, and a ends up on both. When both bars are busy, the new
	// enemy is dropped and the old ones stay.
	const case_s cases[] = {
		{"a free first bar", true, true, {nullptr, nullptr}, a, {a, nullptr}},
		{"the first already tracks it", true, true, {a, nullptr}, a, {a, nullptr}},
		{"the first tracks another", true, true, {a, nullptr}, b, {a, b}},
		{"both busy", true, true, {a, b}, c, {a, b}},
		{"the second tracks it but the first is free", true, true, {nullptr, a}, a, {a, a}},
		{"no first bar", false, true, {nullptr, nullptr}, a, {nullptr, a}},
		{"no enemy", true, true, {nullptr, nullptr}, nullptr, {nullptr, nullptr}},
	};
	for (const case_s& row : cases) {
		zoxMorvaneHudQelBossBar* bars[2] = {new zoxMorvaneHudQelBossBar(0), new zoxMorvaneHudQelBossBar(1)};
		// The player keeps only weak pointers to its bars, so these references own them for the
		// length of the row. An empty weak pointer plays the part of a bar that does not exist.
		const zoxHudWidgetPtr held[2] = {zoxHudWidgetPtr(bars[0]), zoxHudWidgetPtr(bars[1])};
		bars[0]->m_pEnemy = row.before[0];
		bars[1]->m_pEnemy = row.before[1];
		zoxPlayer& player = Player(0);
		player.m_bossBar = row.first ? zoxHudWidgetWeakPtr(held[0]) : zoxHudWidgetWeakPtr();
		player.m_bossBar2 = row.second ? zoxHudWidgetWeakPtr(held[1]) : zoxHudWidgetWeakPtr();
		player.SetToBossBar(row.enemy);
		EXPECT_EQ(bars[0]->m_pEnemy.Get(), row.after[0]) << row.what;
		EXPECT_EQ(bars[1]->m_pEnemy.Get(), row.after[1]) << row.what;
		// Clears the enemy of the second bar if there is one, otherwise a. After {a, b} the target
		// is b and the first bar may keep a; after {a, a} both bars have to let go.
		player.ClearBossBarIfTarget(row.after[1] ? row.after[1] : a);
		EXPECT_NE(bars[0]->m_pEnemy.Get(), row.after[1] ? row.after[1] : a) << row.what << ": cleared";
		EXPECT_NE(bars[1]->m_pEnemy.Get(), row.after[1] ? row.after[1] : a) << row.what << ": cleared";
		player.m_bossBar = zoxHudWidgetWeakPtr();
		player.m_bossBar2 = zoxHudWidgetWeakPtr();
	}
}

TEST_F(PlayerTest, HidingTheBikeLeavesItDeadInvulnerableAndHidden) {
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->m_fShield = 50.0f;
	bike->m_fHull = 60.0f;
	zoxPlayer& player = Player(3);
	player.m_pActor = bike;
	player.HidePuppet();
	EXPECT_EQ(bike->m_fShield, 0.0f);
	EXPECT_EQ(bike->m_fHull, 0.0f);
	// Two state bits at once: 0x4 is the dead flag, which the rebirth test below checks by itself,
	// and 0x8 is the invulnerable one.
	EXPECT_EQ(bike->m_stateFlags & 0xcu, 0xcu);
	EXPECT_NE(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	player.m_pActor = nullptr;
	// Hiding with no bike has to be harmless. There is nothing to compare, so getting past the
	// call is the test.
	player.HidePuppet();
}

// Nothing here assigns m_pActor. The bike is tied to player 3 by SetOwner alone, and Reborn must
// still reach it and undo the hidden, dead and out-of-play marks together.
TEST_F(PlayerTest, ABikeHiddenWhileItsSlotWasEmptyIsBackInPlayWhenItsPlayerIsReborn) {
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	bike->SetOwner(3);
	zoxPlayer& player = Player(3);
	player.HidePuppet();
	ASSERT_FALSE(bike->m_bInPlay);
	player.Reborn();
	EXPECT_TRUE(bike->m_bInPlay) << "the joining player's bike takes pickups and counts for the rules";
	EXPECT_EQ(bike->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	EXPECT_EQ(bike->m_stateFlags & 0x4u, 0u) << "no longer dead";

	// A bike without a rider stays out of play.
	zoxRefCountPtr<zoxPuppet> loose(new zoxPuppet());
	loose->Reset();
	EXPECT_FALSE(loose->m_bInPlay);
	player.m_pActor = nullptr;
}

// The fallback touches only the record's skin. The setting keeps its text, so a skin that is
// defined later can still be picked up from it.
TEST_F(PlayerTest, AnUndefinedSkinOfThePlayersOwnBecomesTheDefaultRiderWithAWarning) {
	const ScopedBikeSkins skins("", "Skin_Other\n{\n\tbikeMod standard\n}\n");
	const struct {
		const char* setting;
		const char* rides;
		bool warned;
	} cases[] = {
		{"Skin_Other", "Skin_Other", false},
		{"nosuchskin", zoxPlayer::DEFAULT_SKIN, true},
	};
	zoxCvar* skin = zox::cCvars->Get("g_playerSkin");
	ASSERT_NE(skin, nullptr);
	zoxPlayer& player = Player(0);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.setting);
		// The log is emptied for each row, so a warning found below comes from this row's update.
		// The check works both ways: a defined skin must print no warning.
		platform.app.printed.clear();
		skin->Force(c.setting);
		player.UpdatePlayer(0);
		EXPECT_STREQ(player.m_skin.c_str(), c.rides);
		EXPECT_STREQ(skin->GetString().c_str(), c.setting) << "the setting itself is left as the player wrote it";
		EXPECT_EQ(platform.app.printed.find(std::string("The skin '") + c.setting + "'") != std::string::npos, c.warned)
			<< platform.app.printed;
	}
	skin->Force(skin->GetDefault());
}

TEST_F(PlayerTest, UpdatePlayerTakesTheSignedInUserAndTellsThePeers) {
	zoxCvar* skin = zox::cCvars->Get("g_playerSkin");
	ASSERT_NE(skin, nullptr);
	skin->Force("Skin_Other");
	zoxPlayer& player = Player(5);
	player.m_playerID = 5;
	player.UpdatePlayer(2);
	// Put back at once, since the update has already read the setting and the variable is shared
	// with the other tests.
	skin->Force(skin->GetDefault());
	EXPECT_STREQ(player.m_name.c_str(), "Signed 2");
	EXPECT_STREQ(player.m_skin.c_str(), "Skin_Other");
	EXPECT_EQ(player.m_userID, 1002u);
	EXPECT_EQ(messages.sent, (std::vector<std::string>{"player 5"}));

	FakeLobby lobby;
	zoxSocialLobby* previous = zoxSocialLobby::cLobby;
	zoxSocialLobby::cLobby = &lobby;
	struct case_s {
		int32_t state;
		uint64_t id;
		const char* name;
	};
	// A rename needs both lobby state 3 and the record's own user id. The row that succeeds comes
	// last, because once the name is "Renamed" the rows expecting "Signed 2" could not hold.
	const case_s cases[] = {{2, 1002, "Signed 2"}, {3, 7, "Signed 2"}, {3, 1002, "Renamed"}};
	for (const case_s& c : cases) {
		lobby.state = c.state;
		uint64_t id = c.id;
		zoxStr name("Renamed");
		zoxSocialManager::Delegate().Exec(zoxSocialEvents::OnUserNameUpdate, id, name);
		EXPECT_STREQ(player.m_name.c_str(), c.name) << "state " << c.state << " id " << c.id;
	}
	// The fake lobby is a local object, so the global must stop pointing at it before the test
	// returns.
	zoxSocialLobby::cLobby = previous;
}

// Choosing a team needs the play loop, the simulating side and a player without a team. The other
// resets, of nitro, power level and seen HUD style, and the reborn mark on the bike happen in
// every row, whether a team is chosen or not.
TEST_F(PlayerTest, RebornPutsAPlayerOnATeamOnlyInTheSimulatedPlayLoop) {
	struct case_s {
		const char* what;
		int32_t state;
		bool localSim;
		int32_t teamBefore;
		int32_t teamAfter;
		std::vector<std::string> sent;
	};
	const case_s cases[] = {
		{"play loop, no team yet", GAMESTATE_PLAYLOOP, true, -1, 0, {"team 6 0"}},
		{"play loop, a team already", GAMESTATE_PLAYLOOP, true, 3, 3, {}},
		{"a client does not choose", GAMESTATE_PLAYLOOP, false, -1, -1, {}},
		{"not in the play loop", GAMESTATE_TITLESCREEN, true, -1, -1, {}},
	};
	zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
	for (const case_s& c : cases) {
		zoxPlayer& player = Player(6);
		player.m_playerID = 6;
		// Needed for the first row: FindBestTeam answers -1 for a player who is not present. Here
		// no one is on a team yet, so the answer is 0 and the message is "team 6 0".
		player.m_bPresent = true;
		player.m_team = c.teamBefore;
		player.m_pActor = bike;
		player.m_lastHudStyle = 4;
		player.m_nitro = 50.0f;
		player.m_powerLevel = 2;
		// All rows use the same bike. Without clearing the flags, the reborn bit 0x4000 left by
		// the first row would let the later ones pass.
		bike->m_stateFlags = 0;
		game.m_currentGameState = c.state;
		network.net.localSim = c.localSim;
		messages.sent.clear();
		player.Reborn();
		EXPECT_EQ(player.m_team, c.teamAfter) << c.what;
		EXPECT_EQ(messages.sent, c.sent) << c.what;
		EXPECT_NE(bike->m_stateFlags & 0x4000u, 0u) << c.what << ": the bike is marked reborn";
		EXPECT_EQ(player.m_lastHudStyle, -1) << c.what;
		EXPECT_EQ(player.m_nitro, 0.0f) << c.what;
		EXPECT_EQ(player.m_powerLevel, 0) << c.what;
	}
	Player(6).m_pActor = nullptr;
	game.m_currentGameState = GAMESTATE_NONE;
}

// Two ticks in two states, but only one entry: STATE_IN_LEVEL asks for no respawn check,
// STATE_ACTIVE asks for one.
TEST_F(PlayerTest, AnActivePlayerEndsItsTickWithTheRespawnCheck) {
	zoxPlayer& player = Player(7);
	player.m_playerID = 7;
	player.m_state = zoxPlayer::STATE_IN_LEVEL;
	player.Tick();
	player.m_state = zoxPlayer::STATE_ACTIVE;
	player.Tick();
	EXPECT_EQ(RespawnCheckedTeamMode::respawnChecks, (std::vector<int32_t>{7}));
}

TEST_F(PlayerTest, OrbitalsWithoutAmmunitionLeaveAndTheRestSpreadOut) {
	DefinitionTexts::LoadPrimaryWeapons("OrbitFlarebolt { ammoDefinition flares }\n", "flares { max 40 }\n");
	zoxPlayer& player = Player(0);
	for (int32_t i = 0; i < 4; ++i) {
		ASSERT_TRUE(player.GiveOrbital());
	}
	// Zero and negative ammunition both count as used up. The two removed orbitals are not
	// neighbours, so removal must not skip entries as the list shrinks. The two that are left
	// share the circle evenly, 2 pi / 2 apart, at 0 and pi.
	player.m_cOrbitals[1].m_ammo = 0;
	player.m_cOrbitals[3].m_ammo = -5;
	player.Tick();
	ASSERT_EQ(player.m_cOrbitals.Length(), 2u);
	EXPECT_FLOAT_EQ(player.m_cOrbitals[0].m_angle, 0.0f);
	EXPECT_FLOAT_EQ(player.m_cOrbitals[1].m_angle, 3.14159265f);
}

// A save at a given version, read back at the same version into player 9.
class PlayerSaveTest : public PlayerTest {
protected:
	void SetUp() override {
		PlayerTest::SetUp();
		// Orbitals are made of their weapon's definition.
		WeaponTexts::Load("cells { max 300 }\nflares { max 40 }\n",
			"Laser { selectSlot 0 }\nVulcan { selectSlot 1 ammoDefinition cells }\n"
			"OrbitFlarebolt { selectSlot 2 ammoDefinition flares }\n",
			"Missile { selectSlot 0 maxAmmo 10 }\n");
		m_saves = static_cast<zoxSaveManagerLocal*>(zoxGame::cSaveManager);
		// The version is kept packed, with the major part above bit 16, the minor in the next
		// eight bits and the build in the lowest eight. Version 1.4.1 is 0x10401, and TearDown
		// takes it apart the same way to restore it.
		m_savedVersion = m_saves->GetSaveVersion();
	}
	void TearDown() override {
		m_saves->SetSaveVersion(static_cast<int32_t>(m_savedVersion >> 16), static_cast<int32_t>((m_savedVersion >> 8) & 0xff),
			static_cast<int32_t>(m_savedVersion & 0xff));
		WeaponTexts::Clear();
		Player(8).Reset();
		Player(9).Reset();
		PlayerTest::TearDown();
	}

	// The values differ from a fresh record's, so a field dropped by the save shows up as a
	// default after loading. Only slot 2 of the banked orbital ammunition is set, which lets the
	// test also see that slot 3 stays -1.
	void Fill(zoxPlayer& player) {
		player.Reset();
		player.m_state = zoxPlayer::STATE_ACTIVE;
		player.m_playerID = 8;
		player.m_name = "Saver";
		player.m_skin = "Skin_Saved";
		player.m_powerLevel = 2;
		// The counters must be sized before anything is counted. Pickup 1 is counted twice, giving
		// 2 in the middle one of three.
		player.ResizePickupCounters(3);
		player.CountPickup(1);
		player.CountPickup(1);
		player.m_blockedButtons = 3;
		player.m_nitro = 42.5f;
		player.m_nitroReserve = 7.0f;
		player.m_goldenPowerCell.savedOrbitalAmmo[2] = 5;
		player.m_goldenPowerCell.savedPowerLevel = 1;
		player.m_goldenPowerCell.timeLeft = 99.0f;
		player.GivePrimary(zoxStr("Laser"));
		player.GivePrimary(zoxStr("Vulcan"));
		player.GiveSecondary(zoxStr("Missile"), 6);
		player.GiveOrbital();
		player.m_cOrbitals[0].m_ammo = 17;
		player.m_cOrbitals[0].m_angle = 1.5f;
		player.m_bPresent = true;
		// Taken last, once the weapons are in their slots, because the current weapons are
		// pointers into the record's own lists.
		player.m_pCurrentPrimary = &player.m_primaries[1];
		player.m_pCurrentSecondary = &player.m_secondaries[0];
	}

	// Writes one record to bytes and reads another from them, so nothing can pass through shared
	// memory. The ASSERT leaves only this helper: if opening fails, the caller goes on with an
	// unloaded record and its own checks fail too.
	void RoundTrip(zoxPlayer& from, zoxPlayer& to) {
		zoxArchive archive;
		archive.Init();
		from.Serialize(archive);
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		m_bytes.assign(data, data + size);
		zoxArchive read;
		ASSERT_EQ(zoxArchive::Open(m_bytes.data(), m_bytes.size(), read), ARCHIVE_OK);
		to.Deserialize(read);
	}

	zoxSaveManagerLocal* m_saves = nullptr;
	uint32_t m_savedVersion = 0;
	std::vector<unsigned char> m_bytes;
};

TEST_F(PlayerSaveTest, APlayerComesBackWhole) {
	struct case_s {
		int32_t minor;
		int32_t build;
	};
	// The newest version, and one old enough to lack the restart-point status.
	const case_s versions[] = {{4, 1}, {3, 6}};
	for (const case_s& v : versions) {
		m_saves->SetSaveVersion(1, v.minor, v.build);
		Fill(Player(8));
		zoxPlayer& loaded = Player(9);
		// Set to a real style beforehand, so the -1 expected at the end must come from loading and
		// not from a record that was never touched.
		loaded.m_lastHudStyle = 2;
		RoundTrip(Player(8), loaded);
		const std::string version = "version 1." + std::to_string(v.minor) + "." + std::to_string(v.build);
		EXPECT_EQ(loaded.m_state, zoxPlayer::STATE_ACTIVE) << version;
		EXPECT_EQ(loaded.m_playerID, 8) << version;
		EXPECT_STREQ(loaded.m_name.c_str(), "Saver") << version;
		EXPECT_STREQ(loaded.m_skin.c_str(), "Skin_Saved") << version;
		EXPECT_EQ(loaded.m_powerLevel, 2) << version;
		ASSERT_EQ(loaded.m_pickupCounts.Length(), 3u) << version;
		EXPECT_EQ(loaded.m_pickupCounts[1], 2) << version;
		EXPECT_EQ(loaded.m_blockedButtons, 3u) << version;
		EXPECT_EQ(loaded.m_nitro, 42.5f) << version;
		EXPECT_EQ(loaded.m_nitroReserve, 7.0f) << version;
		EXPECT_EQ(loaded.m_goldenPowerCell.savedOrbitalAmmo[2], 5) << version;
		EXPECT_EQ(loaded.m_goldenPowerCell.savedOrbitalAmmo[3], -1) << version;
		EXPECT_EQ(loaded.m_goldenPowerCell.savedPowerLevel, 1) << version;
		EXPECT_EQ(loaded.m_goldenPowerCell.timeLeft, 99.0f) << version;
		// Three, though only two were given: the list has a slot for each primary in the table,
		// and OrbitFlarebolt takes slot 2.
		ASSERT_EQ(loaded.m_primaries.Length(), 3u) << version;
		EXPECT_TRUE(loaded.m_primaries[0].m_bOwned) << version;
		EXPECT_STREQ(loaded.m_primaries[1].GetName(), "Vulcan") << version;
		EXPECT_EQ(loaded.m_primaries[1].Ammo(), 300) << version << ": the pool comes back into the loader's map";
		// The back pointer must name the loading record. Had it been carried over from the saved
		// one, the weapon would act on player 8.
		EXPECT_EQ(loaded.m_primaries[1].m_pPlayer, &loaded) << version;
		ASSERT_EQ(loaded.m_secondaries.Length(), 1u) << version;
		EXPECT_EQ(loaded.m_secondaries[0].m_ammo, 6) << version;
		ASSERT_EQ(loaded.m_cOrbitals.Length(), 1u) << version;
		EXPECT_EQ(loaded.m_cOrbitals[0].m_ammo, 17) << version;
		EXPECT_EQ(loaded.m_cOrbitals[0].m_angle, 1.5f) << version;
		ASSERT_NE(loaded.m_cOrbitals[0].WeaponInfo(), nullptr) << version;
		EXPECT_EQ(loaded.m_cOrbitals[0].WeaponInfo()->name, "OrbitFlarebolt") << version;
		EXPECT_TRUE(loaded.m_bPresent) << version;
		EXPECT_EQ(loaded.CurrentPrimary(), &loaded.m_primaries[1]) << version << ": the chunks after the status line up";
		EXPECT_EQ(loaded.CurrentSecondary(), &loaded.m_secondaries[0]) << version;
		EXPECT_EQ(loaded.m_lastHudStyle, -1) << version << ": the style is announced again";
		// Both records go back to their defaults, or the second version could pass on values left
		// by the first.
		Player(8).Init();
		Player(9).Init();
	}
}

TEST_F(PlayerSaveTest, ACurrentWeaponBeyondTheSlotsLoadsAsNoneWithAWarning) {
	m_saves->SetSaveVersion(1, 4, 1);
	zoxPlayer& saved = Player(8);
	Fill(saved);
	// A weapon of a later table whose slot this save does not have.
	primaryWeaponInfo_s far;
	far.name = "Far";
	far.selectSlot = 5;
	// The save stores the select slot of the current weapon's definition and not its place in the
	// list. The pointer still leads to entry 1, but 5 is written, and the loader has only slots 0
	// to 2.
	saved.m_primaries[1].m_pInfo = &far;
	zoxPlayer& loaded = Player(9);
	loaded.Reset();
	RoundTrip(saved, loaded);
	EXPECT_EQ(loaded.CurrentPrimary(), nullptr);
	EXPECT_EQ(loaded.CurrentSecondary(), &loaded.m_secondaries[0]);
	EXPECT_NE(platform.app.printed.find("current primary weapon slot 5"), std::string::npos) << platform.app.printed;

	// The real definition goes back in so that the second save is a normal one apart from its
	// current weapon. With no current primary the save holds -1, which leaves the loader's choice
	// alone, whereas the 5 above cleared it.
	saved.m_primaries[1].m_pInfo = g_cPrimWeaponInfo.m_weapons.Find("Vulcan");
	saved.m_pCurrentPrimary = nullptr;
	loaded.m_pCurrentPrimary = &loaded.m_primaries[1];
	RoundTrip(saved, loaded);
	EXPECT_EQ(loaded.CurrentPrimary(), &loaded.m_primaries[1]) << "-1 keeps the current weapon";
}

}
