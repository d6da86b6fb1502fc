// The game's console commands: argument checks and their messages, the
// cheat switches with their console texts, top messages and achievement
// rules, the item cheats, the level and bike commands, and the menu words.
#include "core/zoxCommand.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "support/BikeSkins.h"
#include "support/DefinitionTexts.h"
#include "support/ScopedSetting.h"
#include "support/WeaponTexts.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "social/zoxSocialManager.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include "support/LevelLayout.h"
#include "zoxLevelHarness.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>


// What the gouraud cheat switches (the scene renderer's).

namespace {

// Lies above every flag in the table below, so a test can mask a cheat's own flag and this mark
// separately. The mark stays when the cheat is switched off again.
constexpr uint32_t CHEATS_USED = 0x40000000;

// Runs command lines as a local client would and watches the console, the top messages and the
// cheat flags. Tests that need a bike call EnterLevel first; the others stay on the title screen
// that SetUp leaves.
class GameCommandsTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The manager is global and keeps this switch between tests, so a counted cheat in an
		// earlier test would otherwise show up here.
		zoxSocial::cManager->SetAchievementsDisabled(false);
		DefinitionTexts::Clear();
		skins.emplace();
		ASSERT_TRUE(levels.WriteTwoRoomLevel("alpha"));
		scoreboard = new zoxMorvaneHudScoreboard(game.GetPlayer(0));
		// The shared pointer owns the widget from here on. The raw pointer is kept only to read
		// its toggle, and the player gets no more than a weak reference.
		scoreboardWidget = zoxSharedPtr<zoxHudWidget>(scoreboard);
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetCheatFlags(0);
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			game.MenuWord(local) = 0;
		}
	}
	void TearDown() override {
		// The top messages belong to the fixture and the player holds a plain pointer to them, so
		// it is cleared for every player before the fixture goes.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->m_pTopMsg = nullptr;
			game.GetPlayer(id)->m_pScoreboard = zoxWeakPtr<zoxHudWidget>();
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetCheatFlags(0);
		DefinitionTexts::Clear();
		// Slots point at definitions: none may outlive the tables.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Reset();
		}
	}

	// The play loop of level "alpha" with player 0 on a bike, its HUD messages watched.
	zoxPuppet* EnterLevel() {
		// This only asks for the level. The first tick runs the level change, which asks for the
		// play loop, and the second tick enters the play loop, where the player has a bike.
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		game.Tick();
		game.Tick();
		zoxPlayer* player = game.GetPlayer(0);
		// Hooked up only after the ticks, and the flags and console record are cleared below, so a
		// test sees nothing of the level's start. The bike returned belongs to the level and is
		// valid only while that level is in play.
		player->m_pTopMsg = &topMessages;
		player->m_pScoreboard = scoreboardWidget;
		game.SetCheatFlags(0);
		zoxSocial::cManager->SetAchievementsDisabled(false);
		printed.clear();
		return player->m_pActor.Get();
	}

	// The owner is the local client the command counts for; most tests act as client 0.
	void Run(const char* line, int32_t owner = 0) { zox::cCommands->Execute(line, owner); }

	std::vector<std::string> Texts() const {
		std::vector<std::string> texts;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			texts.push_back(line.text);
		}
		return texts;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	// The map commands change the multiplayer mode; the tests after these
	// find the setting as it was.
	ScopedSetting modeSetting{"sv_gamemode", ScopedSetting::store_e::SET};
	// Has to stay above topMessages, whose initializer calls GetPlayer on it: members are
	// initialized in the order of their declaration.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	zoxMorvaneHudTopMsg topMessages{game.GetPlayer(0)};
	// The player's scoreboard, as the rule sets make it (once the files are there).
	zoxSharedPtr<zoxHudWidget> scoreboardWidget;
	zoxMorvaneHudScoreboard* scoreboard = nullptr;
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness levels;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks (read after
	// the definitions are cleared).
	std::optional<ScopedBikeSkins> skins;
};

// What a switching command is expected to do. A null text means the command prints no line of its
// own, and a null topKey means it shows no top message. A counted cheat marks the run and turns
// achievements off.
struct flagCheat_s {
	const char* command;
	uint32_t flag;
	bool counted;
	const char* onText;
	const char* offText;
	const char* topKey;
};

// The number in a message key does not follow the flag's bit: god is 0x2 with key 1, while
// infiniteammo is 0x1 with key 3. Demigod is the one cheat here without a top message.
const flagCheat_s flagCheats[] = {
	{"god", 0x2, true, "God mode enabled\n", "God mode disabled\n", "$cheat_used_1"},
	{"demigod", 0x8, true, "Demigod mode enabled\n", "Demigod mode disabled\n", nullptr},
	{"infiniteammo", 0x1, true, "Infinite ammo enabled\n", "Infinite ammo disabled\n", "$cheat_used_3"},
	{"infinitelives", 0x4, true, "Infinite lives enabled\n", "Infinite lives disabled\n", "$cheat_used_4"},
	{"gouraudmode", 0x10, false, nullptr, nullptr, "$cheat_used_5"},
	{"cheat5", 0x20, true, nullptr, nullptr, "$cheat_used_6"},
	{"cheat6", 0x40, true, nullptr, nullptr, "$cheat_used_7"},
	{"cheat7", 0x80, true, nullptr, nullptr, "$cheat_used_8"},
	{"cheatmodels", 0x100, false, nullptr, nullptr, "$cheat_used_9"},
	{"infinitenitro", 0x200, true, nullptr, nullptr, "$cheat_used_10"},
	{"allmap", 0x400, true, nullptr, nullptr, "$cheat_used_11"},
	{"psychedelicmode", 0x800, false, nullptr, nullptr, "$cheat_used_12"},
	{"goremode", 0x1000, false, nullptr, nullptr, "$cheat_used_13"},
	{"ultradamage", 0x2000, true, nullptr, nullptr, "$cheat_used_14"},
	{"wireframe", 0x4000, false, nullptr, nullptr, "$cheat_used_15"},
	{"freezeEnemies", 0x8000, true, nullptr, nullptr, "$cheat_used_16"},
	{"givestealth", 0x10000, true, nullptr, nullptr, "$cheat_used_17"},
	{"givegoldenpowercell", 0x20000, true, nullptr, nullptr, "$cheat_used_18"},
};

}

TEST_F(GameCommandsTest, CheatsSwitchTheirFlagSayItAndMarkTheRunWhenCounted) {
	for (const flagCheat_s& c : flagCheats) {
		// Entering the level anew for each cheat clears the flags, the achievement switch and the
		// console record, so no case inherits the mark of the one before.
		EnterLevel();
		// Assigned in place, so the pointer the player holds stays good while the message slots
		// start again from zero.
		topMessages = zoxMorvaneHudTopMsg(topMessages.m_pPlayer);
		Run(c.command);
		EXPECT_EQ(game.GetCheatFlags() & c.flag, c.flag) << c.command << " switches on";
		EXPECT_EQ((game.GetCheatFlags() & CHEATS_USED) != 0, c.counted) << c.command;
		EXPECT_EQ(zoxSocial::cManager->AchievementsDisabled(), c.counted) << c.command << " and achievements";
		// The order matters: the warning about achievements comes before the cheat's own text. God
		// prints both lines, cheat5 only the warning, and wireframe nothing.
		std::vector<std::string> expectedTexts;
		if (c.counted) {
			expectedTexts.push_back("Cheats have been enabled. All achievements will be disabled.\n");
		}
		if (c.onText) {
			expectedTexts.push_back(c.onText);
		}
		EXPECT_EQ(Texts(), expectedTexts) << c.command;
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			EXPECT_NE(line.colour, zoxColor::yellow) << c.command << ": news, not a warning: " << line.text;
		}
		if (c.topKey) {
			// The slot counter stands one past the last message, so 1 means that slot 0 is filled.
			// The ASSERT stops the test before an unfilled slot is read.
			ASSERT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), 1) << c.command;
			EXPECT_STREQ(topMessages.Message(0).text.c_str(), c.topKey) << c.command;
			EXPECT_EQ(topMessages.Message(0).color, zoxColor::red) << c.command;
			EXPECT_EQ(topMessages.Message(0).holdTime, 300) << c.command;
		} else {
			EXPECT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), 0) << c.command;
		}

		printed.clear();
		Run(c.command);
		// For god the flags go from 0x40000002 to 0x40000000: its own bit is cleared and the mark
		// of a counted cheat remains.
		EXPECT_EQ(game.GetCheatFlags() & c.flag, 0u) << c.command << " switches off";
		EXPECT_EQ((game.GetCheatFlags() & CHEATS_USED) != 0, c.counted) << c.command << " stays on record";
		EXPECT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), c.topKey ? 1 : 0) << c.command << ": no top message when switching off";
		EXPECT_EQ(Texts(), c.offText ? std::vector<std::string>{c.offText} : std::vector<std::string>{}) << c.command;
	}
}

TEST_F(GameCommandsTest, WithoutCheatsAllowedOnlyTheAlternativeModelsSwitch) {
	EnterLevel();
	// The complement is computed as an int, so it is cast back to the flags' byte; only the one
	// bit is cleared. It is set again at the end of the test.
	game.GetGameModeObject()->m_byFlags &= static_cast<uint8_t>(~zoxGameMode::FLAG_CHEATS_ALLOWED);
	const char* const forbidden[] = {"noclip", "god", "demigod", "suicide", "giveweapons", "infiniteammo",
		"infinitelives", "gouraudmode", "cheat5", "cheat6", "cheat7", "infinitenitro", "allmap", "psychedelicmode",
		"goremode", "ultradamage", "wireframe", "freezeEnemies", "givestealth", "givegoldenpowercell", "giveorbital",
		"givenitro", "givepower"};
	for (const char* command : forbidden) {
		printed.clear();
		Run(command);
		EXPECT_EQ(Texts(), std::vector<std::string>{"Cheating has been disabled!\n"}) << command;
		// Compares the whole word, so a refused cheat may leave neither its own flag nor the mark
		// of a counted one.
		EXPECT_EQ(game.GetCheatFlags(), 0u) << command;
	}
	EXPECT_FALSE(zoxSocial::cManager->AchievementsDisabled());
	Run("cheatmodels");
	// Exactly 0x100 also shows that the models switch without marking the run.
	EXPECT_EQ(game.GetCheatFlags(), 0x100u);
	game.GetGameModeObject()->m_byFlags |= zoxGameMode::FLAG_CHEATS_ALLOWED;
}

TEST_F(GameCommandsTest, BikeCheatsDoNothingOutsideALevel) {
	// noclip says why it does nothing (NoClipSaysWhichWayItSwitchedOrWhyItCannot).
	for (const char* command : {"god", "demigod", "suicide", "giveweapons", "giveorbital", "givenitro",
			 "givepower", "givegoldenpowercell"}) {
		printed.clear();
		Run(command);
		EXPECT_TRUE(Texts().empty()) << command;
		// Without a bike even the switching cheats, such as god, must leave their flag unset and
		// the run unmarked.
		EXPECT_EQ(game.GetCheatFlags(), 0u) << command;
	}
	EXPECT_FALSE(zoxSocial::cManager->AchievementsDisabled());
}

TEST_F(GameCommandsTest, BikeCheatsChangeTheBikeAndThePlayer) {
	zoxPuppet* bike = EnterLevel();
	ASSERT_NE(bike, nullptr);
	zoxPlayer* player = game.GetPlayer(0);

	Run("god");
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::FLAG_GOD, zoxPuppet::FLAG_GOD);
	Run("demigod");
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::FLAG_DEMIGOD, zoxPuppet::FLAG_DEMIGOD);
	// Switches god off and leaves demigod on. The blows below depend on this, since demigod is
	// what keeps the bike alive when the hull is hit.
	Run("god");
	EXPECT_EQ(bike->m_stateFlags & (zoxPuppet::FLAG_GOD | zoxPuppet::FLAG_DEMIGOD), zoxPuppet::FLAG_DEMIGOD);

	// The shield takes the blow first; the next one reaches the hull, which
	// the no-death cheat stops at 1.
	Run("suicide");
	EXPECT_EQ(bike->m_fShield, 0.0f);
	EXPECT_EQ(bike->m_fHull, 128.0f);
	Run("suicide");
	EXPECT_EQ(bike->m_fHull, 1.0f);
	EXPECT_EQ(bike->m_deathState, zoxPuppet::DEATH_ALIVE);

	printed.clear();
	// Three calls against a top level of 2: the third changes nothing but still says where the
	// level stands.
	for (int32_t level = 1; level <= 3; ++level) {
		Run("givepower");
	}
	EXPECT_EQ((Texts()), (std::vector<std::string>{"Now at powerlevel 1\n", "Now at powerlevel 2\n", "Now at powerlevel 2\n"}));

	DefinitionTexts::LoadPrimaryWeapons("OrbitFlarebolt { ammoDefinition flares }\n", "flares { max 40 }\n");
	printed.clear();
	// Runs one time more than the player can hold orbitals. The last call adds none and must stay
	// silent, which leaves MAX_ORBITALS lines.
	for (int32_t i = 0; i <= zoxPlayer::MAX_ORBITALS; ++i) {
		Run("giveorbital");
	}
	EXPECT_EQ(Texts().size(), static_cast<size_t>(zoxPlayer::MAX_ORBITALS)) << "said only for the orbitals added";

	// The starting amount is read and not assumed. The first gift adds 100 in full, and the second
	// is cut off at MAX_NITRO.
	const float nitro = player->m_nitro;
	Run("givenitro");
	EXPECT_EQ(player->m_nitro, nitro + 100.0f);
	Run("givenitro");
	EXPECT_EQ(player->m_nitro, zoxPlayer::MAX_NITRO) << "a full tank takes no more";
	// Drained first, because the tank is full at this point and filling it could not be seen.
	player->m_nitro = 10.0f;
	Run("infinitenitro");
	EXPECT_EQ(player->m_nitro, zoxPlayer::MAX_NITRO) << "switching it on fills the tank too";

	// The bike keeps its skin: only the weapons are replaced.
	DefinitionTexts::LoadWeapons("cells { }\n", "laser { selectSlot 0 ammoDefinition cells }\npulse { selectSlot 1 }\n",
		"seeker { selectSlot 0 maxAmmo 5 }\n");
	// Rebuilds the player's weapon slots from the tables just loaded; slots made earlier would
	// still point at the definitions that were replaced.
	player->Reset();
	printed.clear();
	Run("giveweapons");
	ASSERT_EQ(player->m_primaries.Length(), 2u);
	EXPECT_TRUE(player->m_primaries[0].m_bOwned);
	EXPECT_TRUE(player->m_primaries[1].m_bOwned);
	ASSERT_EQ(player->m_secondaries.Length(), 1u);
	EXPECT_TRUE(player->m_secondaries[0].m_bOwned);
	// A secondary comes with a single round, although its definition allows 5.
	EXPECT_EQ(player->m_secondaries[0].m_ammo, 1);
	EXPECT_EQ(Texts().back(), "Got weapons\n");

	Run("givegoldenpowercell");
	// The same command switches the pod on and off: the first run gives the long time, and the
	// second cuts it to 1 so that the usual countdown ends it.
	EXPECT_EQ(player->m_goldenPowerCell.timeLeft, 59940.0f);
	const int32_t messages = static_cast<int32_t>(topMessages.CurrentSlot());
	Run("givegoldenpowercell");
	EXPECT_EQ(player->m_goldenPowerCell.timeLeft, 1.0f) << "the pod runs out at the next tick";
	EXPECT_EQ(static_cast<int32_t>(topMessages.CurrentSlot()), messages);

	const int32_t loads = bike->m_iSkinLoads;
	Run("cheatmodels");
	// The skin is loaded again on the switch, so the count is compared with the one read just
	// before.
	EXPECT_EQ(bike->m_iSkinLoads, loads + 1);
	EXPECT_TRUE(bike->m_bAltModel);
	Run("cheatmodels");
	EXPECT_FALSE(bike->m_bAltModel);

	// The cheat writes this setting, and the scoped object puts the old value back when the test
	// ends.
	ScopedSetting sceneColour("r_showSceneColor");
	Run("gouraudmode");
	EXPECT_EQ(sceneColour->GetInt(), 1);
	Run("gouraudmode");
	EXPECT_EQ(sceneColour->GetInt(), 0);
}

TEST_F(GameCommandsTest, NoClipSaysWhichWayItSwitchedOrWhyItCannot) {
	printed.clear();
	Run("noclip");
	EXPECT_EQ(Texts(), std::vector<std::string>{"noclip: no bike to free: it works in a level in play\n"});

	zoxPuppet* bike = EnterLevel();
	Run("noclip");
	// The second run switches noclip off. The warning about achievements is expected only once, as
	// the run is already marked by then.
	Run("noclip");
	EXPECT_EQ(Texts(), (std::vector<std::string>{"Cheats have been enabled. All achievements will be disabled.\n",
						   "Noclip enabled\n", "Noclip disabled\n"}));
	EXPECT_EQ(bike->m_stateFlags & zoxPuppet::FLAG_NOCLIP, 0u);
}

TEST_F(GameCommandsTest, LeavingNoClipFindsAGroupThatHoldsTheBike) {
	zoxPuppet* bike = EnterLevel();
	levelSlot_t& level = zoxMorvaneGame::GetLevel();
	// The bike sits in an object list of a group in the old level. It has to leave that list
	// before Reset drops the level, or its links would point into freed memory.
	bike->UnlinkGroup();
	level.Reset(new zoxMorvaneLevel());
	// Without collision trees a group holds what is within its box grown by
	// 25: the boxes stand further apart than that.
	LevelLayout::Build(*level,
		{zoxBound(0, 0, 0, 10, 10, 10), zoxBound(100, 0, 0, 110, 10, 10), zoxBound(100, -5, 0, 150, 10, 10)});
	bike->SetAndLinkGroup(0);

	// The moves build on each other, as each starts in the group the last one left. Grown by 25,
	// group 1 spans x 75 to 135 and group 2 spans 75 to 175: 140 fits only group 2, 105 fits both
	// and the current group wins, and 500 fits none.
	struct move_s {
		zoxVec3 position;
		uint32_t group;
	} moves[] = {
		{{5, 5, 5}, 0},    // still inside its group
		{{140, 5, 5}, 2},  // only group 2 holds it
		{{105, 5, 5}, 2},  // inside its (new) current group: stays
		{{500, 0, 0}, 2},  // nowhere: left where it is
	};
	for (const move_s& move : moves) {
		Run("noclip");
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::FLAG_NOCLIP, zoxPuppet::FLAG_NOCLIP);
		// The position is written directly, which does not touch the group; the group is looked up
		// when noclip is switched off below.
		bike->m_vOrigin = move.position;
		Run("noclip");
		EXPECT_EQ(bike->m_stateFlags & zoxPuppet::FLAG_NOCLIP, 0u);
		EXPECT_EQ(bike->m_dwGroup, move.group) << move.position.x;
	}
	// Checks the list as well as the number, since m_dwGroup alone would not show that the bike
	// was really linked.
	EXPECT_EQ(level->Group(2).objects.NextNode()->Owner(), bike) << "relinked into the group's list";
}

TEST_F(GameCommandsTest, MapAndNetMapCheckTheirArgumentsAndStartTheLevel) {
	// The beta folder holds only gamma.mxv, so "map beta" shows that the command looks for a file
	// named like its folder and not just for the folder.
	MemoryPakFiles files;
	files.Set("levels/alpha/alpha.mxv", "geometry");
	files.Set("levels/beta/gamma.mxv", "another level's geometry");
	// A mode that map does not use: netmap must take it over from the setting, while map must
	// start mode 0 whatever is stored here.
	modeSetting.Store(5);
	struct map_s {
		const char* line;
		bool netgame;
		const char* message;  // null: the level starts
		int32_t mode;
		int32_t players;
	};
	// The player count is brought into the range 1 to 8: 12 becomes 8, 0 becomes 1, and leaving it
	// out gives 1. The 3 after "map alpha" is a difficulty, so one player remains. Mode and
	// players are not looked at in the refused rows.
	const map_s cases[] = {
		{"map", false, "map <filename> <difficulty (optional)>\n", 0, 0},
		{"map a b c", false, "map <filename> <difficulty (optional)>\n", 0, 0},
		{"map alpha", true, "Shutdown the network first before changing map\n", 0, 0},
		{"map alpha 3", false, nullptr, 0, 1},
		{"map omega", false, "No level \"omega\": levels/omega/omega.mxv not found\n", 0, 0},
		{"map beta", false, "No level \"beta\": levels/beta/beta.mxv not found\n", 0, 0},
		{"netmap omega 2", false, "No level \"omega\": levels/omega/omega.mxv not found\n", 0, 0},
		{"netmap", false, "netmap <filename> <players (optional)>\n", 0, 0},
		{"netmap alpha 2 3", false, "netmap <filename> <players (optional)>\n", 0, 0},
		{"netmap alpha 4", true, "Shutdown the network first before changing map\n", 0, 0},
		{"netmap alpha 12", false, nullptr, 5, 8},
		{"netmap alpha 0", false, nullptr, 5, 1},
		{"netmap alpha", false, nullptr, 5, 1},
	};
	for (const map_s& c : cases) {
		network.net.netgame = c.netgame;
		game.SetPendingGameState(GAMESTATE_NONE);
		// Mode 2 is neither the 0 of map nor the 5 of netmap, so a refused command that changed
		// the mode anyway would be noticed.
		game.SetGameMode(2);
		zoxGame::Session().pendingLevel = "";
		zoxSocial::cManager->SetAchievementsDisabled(false);
		printed.clear();
		Run(c.line);
		if (c.message) {
			EXPECT_EQ(Texts(), std::vector<std::string>{c.message}) << c.line;
			EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.line;
			EXPECT_EQ(game.GetGameMode(), 2) << c.line;
			continue;
		}
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL) << c.line;
		EXPECT_STREQ(zoxGame::Session().pendingLevel.c_str(), "levels/alpha/alpha") << c.line;
		EXPECT_EQ(game.GetGameMode(), c.mode) << c.line;
		EXPECT_EQ(players->GetInt(), c.players) << c.line;
		// Player indices start at 0, so for 8 players this asks whether index 7 is active.
		EXPECT_TRUE(game.GetLocalPlayerActive(c.players - 1)) << c.line;
		EXPECT_EQ(game.GetCheatFlags() & CHEATS_USED, 0u) << c.line << " is not a counted cheat";
	}
	network.net.netgame = false;
	game.SetPendingGameState(GAMESTATE_NONE);
	game.SetGameMode(0);
	// The setting alone does not change who is active, so the local players are set up again after
	// it is stored.
	players.Store("1");
	game.InitLocalPlayers();
}

TEST_F(GameCommandsTest, ALevelChangeCostsAchievementsOnlyForACampaignLevelNotUnlockedYetInSinglePlayer) {
	// Alpha is unlocked from the start, beta is a campaign level that waits for another map to be
	// completed, and gamma is a multiplayer level with nothing to unlock.
	DefinitionTexts::Load({{"defs/levels.txt",
		"SP_Level 0 { filename alpha bUnlocked 1 }\nSP_Level 1 { filename beta requiredMapCompletion 0 }\n"
		"MP_Level 200 { filename gamma }\n"}});
	// The tables were just replaced, so the skins are set up again on top of them; emplace
	// destroys the earlier object first.
	skins.emplace();
	ASSERT_TRUE(levels.WriteTwoRoomLevel("beta"));
	ASSERT_TRUE(levels.WriteTwoRoomLevel("gamma"));
	struct change_s {
		const char* line;
		int32_t multiplayerMode;  // sv_gamemode, the rule set netmap starts
		bool betaUnlocked;
		const char* said;  // null: achievements stay
	};
	// What counts is the rule set the level starts in. Map always starts single player, whatever
	// the setting says, and netmap is treated like it only when the setting is 0: "netmap beta"
	// costs nothing in mode 1 and costs achievements in mode 0.
	const change_s cases[] = {
		{"map alpha", 1, false, nullptr},
		{"map gamma", 1, false, nullptr},
		{"map beta", 1, false,
			"map: beta is not unlocked yet: playing it counts as a cheat, achievements are off for the rest of this "
			"run\n"},
		{"map beta", 1, true, nullptr},
		{"netmap beta", 1, false, nullptr},
		{"netmap gamma 2", 0, false, nullptr},
		{"netmap beta", 0, false,
			"netmap: beta is not unlocked yet: playing it counts as a cheat, achievements are off for the rest of "
			"this run\n"},
		{"netmap beta", 0, true, nullptr},
	};
	for (const change_s& c : cases) {
		SCOPED_TRACE(std::string(c.line) + " in rule set " + std::to_string(c.multiplayerMode) +
			(c.betaUnlocked ? ", beta unlocked" : ""));
		// Forgets an unlock of beta stored by an earlier row, as the profile is shared by all of
		// them.
		zoxGame::cProfile->Reset();
		if (c.betaUnlocked) {
			zoxGame::cProfile->SetStat("stat.beta.bUnlocked", 1);
		}
		modeSetting.Store(c.multiplayerMode);
		zoxSocial::cManager->SetAchievementsDisabled(false);
		Run(c.line);
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
		// Cleared between the command and the tick, so only a text printed while the level starts
		// can satisfy the check.
		printed.clear();
		// Judged as the level starts: a start-up's command runs before the
		// profile is read.
		game.Tick();
		EXPECT_EQ(zoxSocial::cManager->AchievementsDisabled(), c.said != nullptr);
		const std::vector<std::string> texts = Texts();
		// The start of a level may print other lines too, so the text is searched for among all of
		// them.
		const bool told = c.said && std::find(texts.begin(), texts.end(), c.said) != texts.end();
		EXPECT_EQ(told, c.said != nullptr) << "the player is told why:\n" << ::testing::PrintToString(texts);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	zoxGame::cProfile->Reset();
	game.SetGameMode(0);
	players.Store("1");
	game.InitLocalPlayers();
}

TEST_F(GameCommandsTest, BugItGoMovesTheBikeOnlyInASinglePlayerLevel) {
	printed.clear();
	Run("bugitgo 1 2 3 0 0.5 0.25 0.125");
	EXPECT_TRUE(Texts().empty()) << "outside a level it does nothing at all";

	zoxPuppet* bike = EnterLevel();
	// Where the play loop put it: the level's first start.
	const zoxVec3 start = bike->m_vOrigin;
	// One number short of the seven it needs, which brings up the usage text.
	Run("bugitgo 1 2 3 0 0.5 0.25");
	EXPECT_EQ(Texts(), std::vector<std::string>{"bugitgo <x y z regionidx yaw pitch roll>\n"});

	game.SetGameMode(1);
	printed.clear();
	Run("bugitgo 1 2 3 0 0.5 0.25 0.125");
	// A line with too few numbers stays silent here as well, so the mode is checked before the
	// arguments are counted.
	Run("bugitgo 1 2");
	EXPECT_TRUE(Texts().empty()) << "in a multiplayer mode it does nothing at all";
	EXPECT_EQ(bike->m_vOrigin, start);
	game.SetGameMode(0);

	Run("bugitgo 10 -20 30.5 7 0.5 7.0 -0.25");
	EXPECT_EQ(bike->m_vOrigin, zoxVec3(10.0f, -20.0f, 30.5f));
	EXPECT_FLOAT_EQ(bike->m_fYaw, 0.5f);
	// A pitch of 7.0 is more than one turn and becomes about 0.7168. The negative roll below stays
	// negative, so angles within a turn are not shifted to be positive.
	EXPECT_NEAR(bike->m_fPitch, 7.0f - 6.2831855f, 1e-5f) << "angles are brought into one turn";
	EXPECT_FLOAT_EQ(bike->m_fRoll, -0.25f);
}

TEST_F(GameCommandsTest, WeaponCyclingAndTheScoreboardFollowTheIssuingClient) {
	Run("scoreboard");
	EXPECT_FALSE(scoreboard->m_bToggled) << "no level, no scoreboard";
	EnterLevel();
	zoxPlayer* player = game.GetPlayer(0);
	WeaponTexts::Load("cells { }\n",
		"a { selectSlot 0 ammoDefinition cells }\nb { selectSlot 1 ammoDefinition cells }\n"
		"c { selectSlot 2 ammoDefinition cells }\n",
		"x { selectSlot 0 maxAmmo 5 }\ny { selectSlot 1 maxAmmo 5 }\n");
	// Builds the slots from the weapons just loaded; the gifts below then fill them, and the first
	// of each kind is made current.
	player->Reset();
	player->GivePrimary("a");
	player->GivePrimary("b");
	player->GivePrimary("c");
	player->GiveSecondary("x", 1);
	player->GiveSecondary("y", 1);
	player->m_pCurrentPrimary = &player->m_primaries[0];
	player->m_pCurrentSecondary = &player->m_secondaries[0];
	// Each step starts where the last one ended, and both ends wrap: with three primaries next
	// goes from 2 to 0 and prev from 0 to 2, and with two secondaries prev goes from 0 to 1.
	const struct {
		const char* command;
		int32_t primary;
		int32_t secondary;
	} steps[] = {
		{"nextprimary", 1, 0}, {"nextprimary", 2, 0}, {"nextprimary", 0, 0}, {"prevprimary", 2, 0},
		{"nextsecondary", 2, 1}, {"prevsecondary", 2, 0}, {"prevsecondary", 2, 1},
	};
	for (const auto& step : steps) {
		Run(step.command);
		// The current weapon is a pointer into the player's own array, so subtracting the array's
		// start gives its slot index.
		EXPECT_EQ(player->CurrentPrimary() - player->m_primaries.Data(), step.primary) << step.command;
		EXPECT_EQ(player->CurrentSecondary() - player->m_secondaries.Data(), step.secondary) << step.command;
	}
	Run("scoreboard");
	EXPECT_TRUE(scoreboard->m_bToggled);
	Run("scoreboard");
	EXPECT_FALSE(scoreboard->m_bToggled);
}

TEST_F(GameCommandsTest, MenuCommandsSetTheirBitOfTheIssuingClientsWord) {
	// The argument chooses the bit for menu_select: a single 1 gives bit 8, while no argument, a 2
	// or two arguments give bit 4. For menu_back, 0 acts like no argument and 1 sets nothing.
	const struct {
		const char* line;
		int32_t owner;
		int32_t bit; // -1: none
	} cases[] = {
		{"menu_up", 0, 0}, {"menu_right", 1, 1}, {"menu_down", 2, 2}, {"menu_left", 3, 3},
		{"menu_cancel", 4, 5}, {"menu_back", 5, 6}, {"menu_activate", 6, 7}, {"menu_quicksave", 7, 9},
		{"menu_quickload", 0, 10}, {"menu_delete", 1, 11}, {"menu_select", 2, 4}, {"menu_select 1", 3, 8},
		{"menu_select 2", 4, 4}, {"menu_select 1 1", 5, 4}, {"menu_back 0", 6, 6}, {"menu_back 1", 7, -1},
	};
	for (const auto& c : cases) {
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			game.MenuWord(local) = 0;
		}
		Run(c.line, c.owner);
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			// The whole condition is evaluated before the choice, so every other client must read
			// 0 and a bit of -1 is never shifted. For menu_quickload, client 0 must hold exactly 1
			// << 10, which is 1024.
			EXPECT_EQ(game.MenuWord(local), local == c.owner && c.bit >= 0 ? 1 << c.bit : 0) << c.line << " client " << local;
		}
	}
}

TEST_F(GameCommandsTest, NewGameStartsOnlyInSinglePlayerAndSaysWhatItDid) {
	// Cleared first, so the flag can only become true through the command itself.
	game.SetNewGame(false);
	game.SetGameMode(3);
	printed.clear();
	Run("newGame");
	EXPECT_FALSE(game.IsNewGame());
	EXPECT_EQ(Texts(), (std::vector<std::string>{"newGame: only a single-player game starts anew\n"}));
	game.SetGameMode(0);
	printed.clear();
	Run("newGame");
	EXPECT_TRUE(game.IsNewGame());
	// By itself it starts no level: the player is told what does.
	EXPECT_EQ(Texts(),
		(std::vector<std::string>{"newGame: the next level started (map <level name>) begins a new game\n"}));
	// The game object outlives this test, so the request for a new game is withdrawn.
	game.SetNewGame(false);
}
