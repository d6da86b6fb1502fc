// The single-player rules over one-room levels the level tool builds (with
// the logic variables a case needs: a time limit, heat, an enemy count),
// played through the play loop: lives and gold from the profile, deaths, the
// game over and its way back to the title screen, heat, the time limit, the
// object to defend, the enemy countdown, the end-of-level record with the
// profile it writes, and the rules' save.
#include "core/zoxArchive.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxCheatFlags.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneHudSimpleStatus.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "platform/zoxPlatformTimer.h"
#include "support/AssertRecorder.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelInPlay.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAudioDevice.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "zoxBSPRoomPolygons.h"
#include "zoxLevelBuilder.h"
#include "zoxLevelHarness.h"
#include "zoxMXVFixtures.h"
#include "zoxMXVWriter.h"
#include "zoxRoomFixtures.h"
#include "zoxSTPWriter.h"

namespace {

// An enemy the count sees, without a definition to act on.
class CountedEnemy : public zoxMorvaneEnemy {
public:
	// Left empty, so the game's updates pass over this enemy without changing it; it stays in the
	// count until a case calls Remove.
	void Tick() override {}
};

// The level's single-player levels: the fixtures the cases enter.
constexpr const char* kLevels = "SP_Level 0 { filename sprules bUnlocked 1 }\n"
								"SP_Level 1 { filename sptimed requiredMapCompletion 0 }\n";

// Each case has its own user folder, network, bike skins and audio device, while the game
// instance, the profile and the definition tables are globals shared between cases. SetUp
// therefore fills those it needs from scratch, and TearDown leaves the level and clears the
// tables. A case calls Build for a level's files and then Enter, as often as it wants a new game
// on them; BuildAndEnter does both.
class SinglePlayerRulesTest : public ::testing::Test {
protected:
	// The order matters: the app with the new, empty folder is in place before the profile loads,
	// and the definitions are read before any level starts. When an ASSERT stops SetUp, gtest
	// skips the case but still runs TearDown, so the previous app is saved ahead of the first
	// ASSERT.
	void SetUp() override {
		m_root = NewTestFolder("zoxsprules");
		app.folder = m_root.string() + "/";
		m_previousApp = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		// The cheats live in the shared game instance, so flags set earlier in the run would
		// otherwise carry over into the case.
		game.SetCheatFlags(0);
		// The texts the messages are made of, as the game ships them.
		std::ifstream english(std::string(ZOX_LOCALIZATION_DIR) + "/loc_english.txt", std::ios::binary);
		const std::vector<uint8_t> text((std::istreambuf_iterator<char>(english)), std::istreambuf_iterator<char>());
		// A localization file that cannot be opened reads as empty and stops the case here, rather
		// than showing up later as message texts that do not match.
		ASSERT_FALSE(text.empty());
		ASSERT_TRUE(harness.WriteFile("localization/loc_english.txt", text));
		auto* translation = static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
		translation->ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		// The extra life's sound, by its number.
		const std::string shader = "sounds [1] = { volume_min = 100 volume_max = 100 type = 97 weight = 1 "
								   "{ wavefile = \"life.wav\" latentVolume = 1 } }\n";
		// LifeSounds recognises the sound by the wave file named in this shader, so the two have
		// to agree on life.wav.
		ASSERT_TRUE(harness.WriteFile("sounds/shaders/life.zsnd", std::vector<uint8_t>(shader.begin(), shader.end())));
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		{
			// The table is emptied first so that it holds kLevels alone. The block ends the
			// in-memory pak file as soon as the definitions have been read from it.
			g_cMapInfo.Clear();
			MemoryPakFiles files;
			files.Set("defs/levels.txt", kLevels);
			g_cMapInfo.OnGameStart();
		}
		// A fresh profile: no file yet.
		zoxGame::cProfile->Load();
		// A state change is asked for first and carried out by the next tick, so each case begins
		// on the title screen with no level in play.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}

	// The level is left first, while the definitions, the texts and the fake app it was started
	// with are still there. The members go after TearDown has returned.
	void TearDown() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetCheatFlags(0);
		g_cMapInfo.Clear();
		static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
		// The global points at a member of this fixture, so it has to be put back before the
		// fixture is destroyed or it would dangle.
		zoxPlatform::cApp = m_previousApp;
		RemoveTestFolder(m_root);
	}

	// One room (x, y 0..1024, z 0..512) with a start at its centre facing
	// +x, a restart point beside it, and the logic variables given.
	void Build(const char* name, const std::string& variables) {
		// Positions count in cells of 256 units: the 4 by 4 by 2 room is 1024 by 1024 by 512, and
		// the start at 2,2,1 lies at 512,512,256, its centre. The variables are pasted in between
		// two sidecar lines, so each one needs its own closing newline; pickup lines can be passed
		// the same way.
		const std::string sidecar = std::string("level ") + name + "\ntitle \"Rules\"\ndesc \"One room.\"\n" +
			"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
			"restart pos=3,2,1 fwd=1,0,0 up=0,0,1\n"
			"var LEVEL_END 0\n" + variables +
			"texture floor.png checker size=64 cell=8 color=90,160,90\n"
			"texture wall.png grid size=64 cell=16 color=170,150,120\n"
			"texture ceil.png stripes size=64 cell=8 color=120,130,200\n";
		// The fixture below keeps a bare pointer to this text, so the text is stored in a member.
		// The pointer is taken after the push_back and used within this call alone, because a
		// later push_back may move the strings.
		m_sidecars.push_back(sidecar);
		const levelbuild::roomFixture_s fixture = {name, "room r0 0 0 0 4 4 2\n", m_sidecars.back().c_str()};
		levelbuild::diagnostics_s diagnostics;
		const std::filesystem::path sources = std::filesystem::path(harness.Folder()) / "sources" / name;
		ASSERT_TRUE(levelbuild::WriteRoomFixtureSources(fixture, sources.string(), diagnostics)) << diagnostics.Text();
		levelbuild::levelBuildRequest_s request;
		// The builder takes the .obj and .lvl files just written under sources and puts its result
		// under levels, in a folder of the level's name, which is the name Enter starts it by.
		request.obj = (sources / (std::string(name) + ".obj")).string();
		request.sidecar = (sources / (std::string(name) + ".lvl")).string();
		request.out = (std::filesystem::path(harness.Folder()) / "levels" / name).string();
		ASSERT_EQ(levelbuild::BuildLevel(request, diagnostics), 0) << diagnostics.Text();
	}

	// Into the play loop of a built level as a new single-player game, past
	// the ticks that only count: the next tick runs the rules.
	void Enter(const char* name) {
		// Also works from inside a running level, which several cases use to start over. The first
		// tick loads the level and leaves the play loop pending; the second makes it current.
		zoxMorvaneGame::StartSinglePlayerLevel(name);
		game.Tick();
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP) << app.printed;
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		// Checked here so that a case can use the rules and the bike right after entering without
		// testing for null.
		ASSERT_NE(Rules(), nullptr);
		ASSERT_NE(Bike(), nullptr);
		TickPastCountingTicks(game);
	}
	void BuildAndEnter(const char* name, const std::string& variables = "") {
		Build(name, variables);
		Enter(name);
	}

	// Null when there is no mode or it is of another type; the type check comes before the cast,
	// which makes no check itself. Entering a level again starts a new game, so cases fetch the
	// pointer anew after each Enter.
	zoxGameModeSP* Rules() {
		zoxGameMode* mode = game.GetGameModeObject();
		return mode && mode->InstanceOf(zoxGameModeSP::info) ? static_cast<zoxGameModeSP*>(mode) : nullptr;
	}
	// Player 0's bike, without taking a reference; null when the player has none.
	zoxPuppet* Bike() { return game.GetClientPlayer(0)->m_pActor.Get(); }
	zoxMorvaneLevel* Level() { return zoxMorvaneGame::CurrentLevel(); }
	// Runs whole game ticks, with the level and the play loop. Cases that want one step of the
	// rules by themselves call Rules()->Tick() instead.
	void Ticks(int32_t count) {
		for (int32_t i = 0; i < count; ++i) {
			game.Tick();
		}
	}
	// The bike dies and asks to come back: the next tick of the rules deals
	// with the death.
	void Die() {
		// Setting the state by hand skips the time a death takes. It has to follow Kill, which
		// gives the bike a death state of its own.
		Bike()->Kill(nullptr);
		Bike()->m_deathState = zoxPuppet::DEATH_RESPAWN;
	}
	// The top messages player 0 was given, as given.
	std::vector<std::string> Messages() {
		// Gives the texts in slot order, and an empty list when the player has no message widget.
		// A text that was passed as a key, such as $LAST_LIFE, comes back as that key.
		std::vector<std::string> given;
		if (const zoxMorvaneHudTopMsg* top = game.GetClientPlayer(0)->m_pTopMsg) {
			for (uint32_t slot = 0; slot < zoxMorvaneHudTopMsg::MAXMESSAGES; ++slot) {
				const zoxMorvaneHudTopMsg::message_s& message = top->Message(slot);
				if (message.state != zoxMorvaneHudTopMsg::STATE_EMPTY) {
					given.push_back(message.source.c_str());
				}
			}
		}
		return given;
	}
	// Compares whole texts: a message that merely contains the text does not count.
	bool Told(const std::string& text) {
		const std::vector<std::string> given = Messages();
		return std::find(given.begin(), given.end(), text) != given.end();
	}
	// Overwrites the widget in place with a new one for the same player, so pointers to it stay
	// good while its slots go back to their initial state.
	void ForgetMessages() {
		if (zoxMorvaneHudTopMsg* top = game.GetClientPlayer(0)->m_pTopMsg) {
			*top = zoxMorvaneHudTopMsg(top->m_pPlayer);
		}
	}
	// Counts over the whole case, as the device's list is not emptied here; cases take the count
	// before and after a step and compare the difference.
	int32_t LifeSounds() const {
		int32_t count = 0;
		for (const RecordingAudioDevice::play_s& play : device.plays) {
			count += play.path.find("life.wav") != std::string::npos ? 1 : 0;
		}
		return count;
	}
	// Reads the file on disk and not the live profile, so it shows what was really saved.
	std::string ProfileText() const { return ReadFileText(m_root / "profile.zdict"); }

	// One local player is asked for, since the helpers look at player 0 and view 0 alone.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	// The global game instance, borrowed and not owned: what a case changes in it outlives the
	// case unless it is set back.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Installed as the platform's app from SetUp to TearDown. It supplies the folder the profile
	// is kept in and collects the printed text the cases search.
	UserFolderApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	ScopedBikeSkins skins;
	RecordingAudioDevice device;

private:
	std::filesystem::path m_root;
	zoxPlatformApp* m_previousApp = nullptr;
	std::vector<std::string> m_sidecars;
};

}

// A fresh profile's five lives, lost one by one down to the last, then the
// game over and the title screen 300 ticks later; a completed level prints
// its time and stores its status in the profile file.
TEST_F(SinglePlayerRulesTest, AFreshProfilePlaysLivesDownToGameOverAndACompletedLevelIsStored) {
	Build("sprules", "");
	Enter("sprules");
	zoxGameModeSP* rules = Rules();
	EXPECT_EQ(rules->m_dwLives, 5u) << "a fresh profile's lives";
	EXPECT_EQ(rules->m_dwGold, 0u);

	// Completed: the play loop fades out and asks for the title screen.
	ASSERT_NE(Level()->m_cTriggerMgr.m_pLevelEndVar, nullptr);
	// Stands in for the trigger that ends a level. The variable exists because Build writes
	// LEVEL_END into each sidecar.
	Level()->m_cTriggerMgr.m_pLevelEndVar->value = 1;
	// The bound keeps a fade that never finishes from hanging the run; the ASSERT after the loop
	// then reports it.
	for (int32_t tick = 0; tick < 200 && game.GetPendingGameState() == GAMESTATE_NONE; ++tick) {
		game.Tick();
	}
	ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	// Emptied just before the tick that leaves the level, so the completion line found below can
	// come from that change alone.
	app.printed.clear();
	game.Tick();
	const std::string said = "zoxGameModeSP::LevelEnded: Level completion time - 00:00:";
	const size_t at = app.printed.find(said);
	ASSERT_NE(at, std::string::npos) << app.printed;
	// Two digits and the newline, such as "03\n". The text searched for already holds 00:00:, so
	// the level has to have been finished in under a minute.
	const std::string seconds = app.printed.substr(at + said.size(), 3);
	// isdigit is undefined for negative values, which a plain char can hold, hence the cast.
	const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
	EXPECT_TRUE(digit(seconds[0]) && digit(seconds[1]) && seconds[2] == '\n') << seconds;
	// A reference to the one shared record and not a copy, so the checks further down see what the
	// title screen has changed in it since.
	const intermissionInfo_s& record = zoxGameModeSP::IntermissionInfo();
	// The title screen takes the completed level to the intermission.
	EXPECT_FALSE(record.complete) << "taken by the title screen";
	for (int32_t tick = 0; tick < 120 && app.printed.find("opens zoxUIIntermissionInstance") == std::string::npos; ++tick) {
		game.Tick();
	}
	EXPECT_NE(app.printed.find("Title screen opens zoxUIIntermissionInstance"), std::string::npos) << app.printed;
	EXPECT_STREQ(record.levelName.c_str(), "sprules");
	EXPECT_EQ(record.level, 0) << "the profile's update names the level to go on from";
	ASSERT_EQ(record.unlockedLevels.Length(), 1u) << "sptimed needs sprules completed";
	const std::string stored = ProfileText();
	EXPECT_NE(stored.find("stat.sprules.bPlayed"), std::string::npos) << stored;
	EXPECT_NE(stored.find("stat.sptimed.bUnlocked"), std::string::npos) << stored;
	EXPECT_NE(stored.find("stat.player.totallives"), std::string::npos) << stored;

	Enter("sprules");
	rules = Rules();
	EXPECT_EQ(rules->m_dwLives, 5u) << "the lives the completion stored";
	// Five deaths take the count from 5 to 0, and each still brings the bike back. The counter is
	// unsigned, so the loop has to break at 0 before the decrement, which would wrap round to
	// 4294967295.
	for (uint32_t left = 4;; --left) {
		ForgetMessages();
		Die();
		game.Tick();
		ASSERT_EQ(rules->m_dwLives, left);
		ASSERT_FALSE(rules->m_bGameOver) << left;
		EXPECT_EQ(Bike()->m_deathState, zoxPuppet::DEATH_ALIVE) << "respawned with " << left << " left";
		EXPECT_EQ(Told("$LAST_LIFE"), left == 0) << left;
		if (left == 0) {
			break;
		}
	}
	// The sixth death finds no life left, and this one ends the game.
	Die();
	game.Tick();
	ASSERT_TRUE(rules->m_bGameOver);
	EXPECT_EQ(Bike()->m_deathState, zoxGameModeSP::DEATH_GAME_OVER) << "stays dead";
	int32_t ticks = 0;
	// Counts the ticks after the one that ended the game: 300 of them at 60 a second are the five
	// seconds. The bound of 1000 stops a timer that does not run out.
	while (game.GetPendingGameState() == GAMESTATE_NONE && ticks < 1000) {
		game.Tick();
		++ticks;
	}
	EXPECT_EQ(ticks, 300) << "five seconds after the game over";
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
	EXPECT_EQ(zoxGame::cProfile->GetIStat("stat.player.totallives"), 5);
}

// The stats are set in the live profile and not saved, so the new game has to take its counts from
// there. Negative ones become 0: read as unsigned, -3 lives would be 4294967293. Zero lives is a
// usable count and stays 0.
TEST_F(SinglePlayerRulesTest, ANewGameTakesLivesAndGoldFromTheProfileHeldToUsableCounts) {
	const struct {
		int lives, gold;
		uint32_t expectedLives, expectedGold;
	} cases[] = {
		{5, 0, 5, 0},
		{7, 12, 7, 12},
		// An edited profile: an unsigned count would read four billion.
		{-3, -1, 0, 0},
		{0, 9, 0, 9},
	};
	Build("sprules", "");
	for (const auto& c : cases) {
		zoxGame::cProfile->SetStat("stat.player.totallives", c.lives);
		zoxGame::cProfile->SetStat("stat.player.totalgold", c.gold);
		Enter("sprules");
		EXPECT_EQ(Rules()->m_dwLives, c.expectedLives) << c.lives;
		EXPECT_EQ(Rules()->m_dwGold, c.expectedGold) << c.gold;
	}
}

// The end result is the larger of the stored count and 5, so 2 becomes 5 and 7 stays 7. The title
// screen is asked for on the 300th tick after the game over, not on the 299th.
TEST_F(SinglePlayerRulesTest, AGameOverReturnsToTheTitleWithTheProfilesLivesRaisedToFive) {
	const struct {
		int stored;
		int after;
	} cases[] = {{2, 5}, {4, 5}, {5, 5}, {7, 7}, {-4, 5}};
	BuildAndEnter("sprules");
	for (const auto& c : cases) {
		zoxGame::cProfile->SetStat("stat.player.totallives", c.stored);
		ASSERT_TRUE(zoxGame::cProfile->Save());
		// The live count is not what is stored.
		zoxGame::cProfile->SetStat("stat.player.totallives", 1);
		// The live count of 1 tells the two sources apart in the row with 7 stored: raised from
		// the live count it would end at 5, read again from the file it stays 7.
		Enter("sprules");
		zoxGameModeSP* rules = Rules();
		// With no life to spare, the first death is already the game over.
		rules->m_dwLives = 0;
		Die();
		game.Tick();
		ASSERT_TRUE(rules->m_bGameOver) << c.stored;
		Ticks(299);
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.stored;
		game.Tick();
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << c.stored;
		EXPECT_EQ(zoxGame::cProfile->GetIStat("stat.player.totallives"), c.after)
			<< c.stored << ": read again, then raised";
	}
}

// The message gives the count after the loss: 3 lives become 2 and it says "2 lives left". The
// last life has a text of its own, while a game over and a death under the cheat add no message.
TEST_F(SinglePlayerRulesTest, ADeathShowsTheLivesLeftAndTheInfiniteLivesCheatKeepsThem) {
	const struct {
		uint32_t lives;
		uint32_t cheats;
		uint32_t after;
		bool gameOver;
		const char* message;
	} cases[] = {
		{3, 0, 2, false, "2 lives left"},
		{2, 0, 1, false, "1 life left"},
		{1, 0, 0, false, "$LAST_LIFE"},
		{0, 0, 0, true, nullptr},
		{2, CHEAT_INFINITELIVES, 2, false, nullptr},
		{0, CHEAT_INFINITELIVES, 0, false, nullptr},
	};
	BuildAndEnter("sprules");
	zoxGameModeSP* rules = Rules();
	for (const auto& c : cases) {
		// One game serves all the rows, so the state the last row left is put back first. Without
		// that, the game over of the fourth row would still stand in the two cheat rows after it.
		rules->m_dwLives = c.lives;
		rules->m_bGameOver = false;
		rules->m_bDiedThisLevel = false;
		game.SetCheatFlags(c.cheats);
		ForgetMessages();
		// After a game over the bike stays in its final death state; Reset brings it back so that
		// it can die again.
		Bike()->Reset();
		Die();
		// Ticks the rules alone, so exactly one death is dealt with before the checks.
		rules->Tick();
		EXPECT_EQ(rules->m_dwLives, c.after) << c.lives << " cheats " << c.cheats;
		EXPECT_EQ(rules->m_bGameOver, c.gameOver) << c.lives << " cheats " << c.cheats;
		EXPECT_TRUE(rules->m_bDiedThisLevel) << "a death counts for the no-death achievement, cheat or not";
		EXPECT_EQ(Bike()->m_deathState, c.gameOver ? zoxGameModeSP::DEATH_GAME_OVER : zoxPuppet::DEATH_ALIVE);
		if (c.message) {
			EXPECT_TRUE(Told(c.message)) << c.lives;
		}
		// The size catches what Told does not: an extra message beside the expected one, or any
		// message in a row that expects none.
		EXPECT_EQ(Messages().size(), c.message ? 1u : 0u) << c.lives << " cheats " << c.cheats;
	}
}

// Gold is not spent on lives: bars 10 and 20 each give one, so 3 lives become 5 while the gold
// count runs on to 20. On those bars the life's message takes the place of the count.
TEST_F(SinglePlayerRulesTest, EveryTenthGoldBarIsALifeWithItsSoundAndTheExtraLifePickupIsQuiet) {
	BuildAndEnter("sprules");
	zoxGameModeSP* rules = Rules();
	rules->m_dwLives = 3;
	for (uint32_t bar = 1; bar <= 20; ++bar) {
		ForgetMessages();
		const int32_t sounds = LifeSounds();
		rules->GiveGoldBar();
		EXPECT_EQ(rules->m_dwGold, bar);
		const bool life = bar % 10 == 0;
		EXPECT_EQ(LifeSounds() - sounds, life ? 1 : 0) << bar;
		const std::string expected = life ? "$YOUVE_EARNED_EXTRA_LIFE"
			: bar == 1 ? "You have 1 gold bar" : "You have " + std::to_string(bar) + " gold bars";
		EXPECT_EQ(Messages(), std::vector<std::string>{expected}) << bar;
	}
	EXPECT_EQ(rules->m_dwLives, 5u);
	// The level's record counts the bars as well, apart from the rules' own gold count.
	EXPECT_EQ(zoxGameModeSP::IntermissionInfo().goldCollected, 20);

	const struct {
		bool quiet;
		size_t messages;
	} lives[] = {{true, 0}, {false, 1}};
	for (const auto& c : lives) {
		ForgetMessages();
		const int32_t sounds = LifeSounds();
		const uint32_t before = rules->m_dwLives;
		// Quiet leaves out the message only; the life and its sound come either way.
		rules->GiveLife(c.quiet);
		EXPECT_EQ(rules->m_dwLives, before + 1);
		EXPECT_EQ(LifeSounds() - sounds, 1) << c.quiet;
		EXPECT_EQ(Messages().size(), c.messages) << c.quiet;
	}
}

// Each tick moves the rate first, up by about 0.0078 or, when cooled, down by about 0.2113 but not
// below 0. The temperature then moves toward the new rate by at most about 1.3521 without passing
// it. So at a cooled rate of 50 a temperature of 40 still rises, to 41.3521, while from cold it
// stops at the rate's 0.0078.
TEST_F(SinglePlayerRulesTest, HeatRisesTowardItsRateAndCoolingTicksLowerIt) {
	const struct {
		const char* what;
		float rate, temperature;
		bool cooled;
		float rateAfter, temperatureAfter;
	} cases[] = {
		{"from cold", 0.0f, 0.0f, false, 0.0078247608f, 0.0078247608f},
		{"climbing to the rate", 60.0f, 10.0f, false, 60.0078247608f, 10.0f + 1.3521128f},
		{"a cooling tick", 50.0f, 40.0f, true, 50.0f - 0.21126762f, 40.0f + 1.3521128f},
		{"falling to the rate", 20.0f, 30.0f, true, 20.0f - 0.21126762f, 30.0f - 1.3521128f},
		{"cooling at no heat", 0.0f, 0.5f, true, 0.0f, 0.0f},
	};
	// Having the variable in the level is what turns heat on; its value of 0 means no cooling has
	// been asked for.
	BuildAndEnter("sprules", "var Decreasetemperature 0\n");
	zoxGameModeSP* rules = Rules();
	auto* cooling = Level()->m_cTriggerMgr.m_pDecreaseTemperatureVar;
	ASSERT_NE(cooling, nullptr);
	for (const auto& c : cases) {
		rules->m_fHeatRate = c.rate;
		rules->m_fTemperature = c.temperature;
		// The rules set the value back to 0 when they read it, so one request cools for a single
		// tick and each row has to ask again.
		cooling->value = c.cooled ? 1 : 0;
		rules->Tick();
		EXPECT_FLOAT_EQ(rules->m_fHeatRate, c.rateAfter) << c.what;
		EXPECT_FLOAT_EQ(rules->m_fTemperature, c.temperatureAfter) << c.what;
		EXPECT_EQ(cooling->value, 0) << c.what << ": read once";
	}
	// A level without the variable has no heat.
	BuildAndEnter("spplain");
	// With heat on, this tick would change the rate and pull the temperature up from 0; here both
	// have to stay as they are.
	Rules()->m_fHeatRate = 50.0f;
	Rules()->Tick();
	EXPECT_EQ(Rules()->m_fHeatRate, 50.0f);
	EXPECT_EQ(Rules()->m_fTemperature, 0.0f);
}

// Overheating, the time limit and the lost object to defend end the game
// whatever lives are left.
TEST_F(SinglePlayerRulesTest, OverheatingRunningOutOfTimeAndLosingTheDefendedObjectEndTheGame) {
	enum cause_e { HEAT, TIME, DEFENDED };
	const struct {
		const char* what;
		cause_e cause;
		const char* variables;
		std::vector<std::string> messages;
	} cases[] = {
		{"overheating", HEAT, "var Decreasetemperature 0\n", {"$IF_YOU_CANT_TAKE_THE_HEAT", "$GET_OUT_OF_THE_KITCHEN"}},
		{"out of time", TIME, "", {"$OUT_OF_TIME"}},
		{"the defended object lost", DEFENDED, "", {"$OUT_OF_TIME"}},
	};
	int32_t built = 0;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The rows need different variables, so each builds a level of its own: spend0, spend1 and
		// spend2.
		const std::string name = "spend" + std::to_string(built++);
		BuildAndEnter(name.c_str(), c.variables);
		zoxGameModeSP* rules = Rules();
		rules->m_dwLives = 4;
		// Held outside the branch so that the object outlives the level's reference to it; its
		// flags are read after the level has let go.
		zoxRefCountPtr<zoxMorvaneBGObject> defended;
		if (c.cause == HEAT) {
			// The temperature is less than one tick's step of about 1.35 away from the rate, so a
			// single tick is enough to overheat.
			rules->m_fHeatRate = 100.0f;
			rules->m_fTemperature = 99.0f;
		} else if (c.cause == TIME) {
			// One tick takes a countdown of 1 to 0.
			rules->SetCountdown(1.0f);
		} else {
			defended = new zoxMorvaneBGObject();
			defended->m_bAlive = false;
			Level()->m_pDefendBGObject = defended.Get();
		}
		ForgetMessages();
		rules->Tick();
		// Emptying the lives is what makes this death final: the bike is killed in this tick, and
		// the death is dealt with in a later one, which then finds no life to spend.
		EXPECT_EQ(rules->m_dwLives, 0u);
		EXPECT_EQ(Messages(), c.messages);
		EXPECT_NE(Bike()->m_deathState, zoxPuppet::DEATH_ALIVE) << "killed";
		EXPECT_EQ(rules->m_fTemperature, 0.0f);
		EXPECT_FALSE(rules->m_bCountdownActive);
		if (defended.IsValid()) {
			EXPECT_FALSE(Level()->m_pDefendBGObject.IsValid()) << "the level lets go of it";
			EXPECT_NE(defended->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
		}
		// Skips the time the death takes, so that the next tick of the rules handles it.
		Bike()->m_deathState = zoxPuppet::DEATH_RESPAWN;
		rules->Tick();
		EXPECT_TRUE(rules->m_bGameOver) << "the death found no spare life";
	}
}

// The HUD's crystal count follows the level's finds, tick by tick.
TEST_F(SinglePlayerRulesTest, TheHudsCrystalCountFollowsTheCrystalsFoundInTheLevel) {
	BuildAndEnter("spcrystals", "");
	zoxGameModeSP* rules = Rules();
	// The record holds the finds; the rules copy them into their own count on each tick, with no
	// call from whatever changed the record.
	for (const int32_t found : {0, 1, 7}) {
		zoxGameModeSP::IntermissionInfo().crystalsFound = found;
		rules->Tick();
		EXPECT_EQ(rules->m_dwCrystals, static_cast<uint32_t>(found));
	}
}

// The HUD counts the level's crystals out of those it holds, and the
// campaign's out of what the nearest level kept shut by crystals needs: the
// other levels' bests from the profile, and this level's best or its run,
// whichever is more, so a replay counts only what it finds beyond its best.
TEST_F(SinglePlayerRulesTest, TheHudCountsTheCampaignsCrystalsTowardTheNearestLevelTheyOpen) {
	// Replaces the table from SetUp with one that has two more levels shut by crystals, needing 30
	// and 12. It has to be read before the level is entered.
	g_cMapInfo.Clear();
	{
		MemoryPakFiles files;
		files.Set("defs/levels.txt", std::string(kLevels) + "SP_Level 2 { filename spvault minCrystals 30 }\n"
															 "SP_Level 3 { filename spbonus minCrystals 12 }\n");
		g_cMapInfo.OnGameStart();
	}
	zoxMorvaneProfile* profile = zoxGame::cProfile;
	// The bests the totals build on: 2 for sprules, the level being played, and 9 for sptimed.
	// With 1 found the campaign has 9 + 2 = 11, and with 4 found it has 9 + 4 = 13.
	profile->SetStat("stat.sprules.crystals", 2);
	profile->SetStat("stat.sptimed.crystals", 9);
	BuildAndEnter("sprules", "");
	zoxGameModeSP* rules = Rules();
	const struct {
		const char* name;
		// A level opened before the HUD is built again, or null.
		const char* opened;
		int32_t found;
		int32_t total;
		uint32_t campaign;
		uint32_t needed;
	} rows[] = {
		{"a run below the level's best: the best counts", nullptr, 1, 3, 11, 12},
		{"a run beyond it counts instead", nullptr, 4, 5, 13, 12},
		{"the nearer level open: the other's need", "spbonus", 4, 5, 13, 30},
		{"none left shut: nothing needed", "spvault", 0, 0, 11, 0},
	};
	// The rows build on each other, since an opened level stays open: first 12 is the nearest
	// need, then 30 once spbonus is open, then 0 once spvault is open too.
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		if (row.opened) {
			profile->SetStat((std::string("stat.") + row.opened + ".bUnlocked").c_str(), 1);
		}
		// Works out anew which shut level is nearest, so the unlock above has to be in the profile
		// before this call.
		rules->SetupPlayerHudWidgets();
		zoxGameModeSP::IntermissionInfo().crystalsFound = row.found;
		zoxGameModeSP::IntermissionInfo().crystalsTotal = row.total;
		rules->Tick();
		EXPECT_EQ(rules->m_dwCrystals, static_cast<uint32_t>(row.found));
		EXPECT_EQ(rules->m_dwLevelCrystals, static_cast<uint32_t>(row.total));
		EXPECT_EQ(rules->m_dwCampaignCrystals, row.campaign);
		EXPECT_EQ(rules->m_dwCrystalsNeeded, row.needed);
	}
}

// The limit is given in seconds and counted in ticks: 2 becomes 120. Zero and negative limits
// start no countdown at all, so time cannot run out.
TEST_F(SinglePlayerRulesTest, TheLevelsTimeLimitCountsDownATickAtATimeAndNoneIsNoLimit) {
	const struct {
		const char* name;
		int limit;
		bool counts;
	} cases[] = {{"sptimed", 2, true}, {"spnolimit", 0, false}, {"spnegative", -5, false}};
	for (const auto& c : cases) {
		BuildAndEnter(c.name, "var Timelimit " + std::to_string(c.limit) + "\n");
		zoxGameModeSP* rules = Rules();
		// The level's first update hands the limit over; the rules' tick
		// of the next counts it.
		game.Tick();
		EXPECT_EQ(rules->m_bCountdownActive, c.counts) << c.limit;
		if (!c.counts) {
			Ticks(200);
			EXPECT_EQ(Bike()->m_deathState, zoxPuppet::DEATH_ALIVE) << c.limit << " is no limit";
			continue;
		}
		EXPECT_EQ(rules->m_fCountdown, 120.0f);
		// These 119 ticks leave 1 on the clock and the bike alive; the 120th, after the loop,
		// reaches 0 and kills it. Whole numbers this small are exact in a float, so they can be
		// compared with ==.
		for (int32_t tick = 1; tick < 120; ++tick) {
			game.Tick();
			ASSERT_EQ(rules->m_fCountdown, 120.0f - static_cast<float>(tick));
		}
		EXPECT_EQ(Bike()->m_deathState, zoxPuppet::DEATH_ALIVE);
		game.Tick();
		EXPECT_EQ(rules->m_fCountdown, 0.0f);
		EXPECT_FALSE(rules->m_bCountdownActive);
		EXPECT_NE(Bike()->m_deathState, zoxPuppet::DEATH_ALIVE);
		EXPECT_TRUE(Told("$OUT_OF_TIME"));
	}
}

// The level ends in the tick the last enemy goes, and only then.
TEST_F(SinglePlayerRulesTest, TheEnemyCountdownEndsTheLevelOnTheTickTheCountReachesNone) {
	// The NME_COUNT variable is what makes the rules count enemies down in this level.
	BuildAndEnter("sprules", "var NME_COUNT 1\n");
	zoxGameModeSP* rules = Rules();
	auto* levelEnd = Level()->m_cTriggerMgr.m_pLevelEndVar;
	std::vector<zoxRefCountPtr<CountedEnemy>> enemies;
	for (int i = 0; i < 3; ++i) {
		// Creating an enemy is enough for it to be counted; it needs no place in the level.
		enemies.emplace_back(new CountedEnemy());
	}
	rules->Tick();
	EXPECT_TRUE(rules->m_bEnemyCountdownActive);
	// Its counter joins the HUD, after the rules' own widgets.
	const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
	// The cast gives null unless the widget was made for exactly this value type, so the ASSERT
	// below checks the type as well as the place.
	auto* counter = dynamic_cast<zoxMorvaneHudSimpleStatus<unsigned int>*>(widgets[widgets.Length() - 1].Get());
	ASSERT_NE(counter, nullptr);
	EXPECT_STREQ(counter->m_label.c_str(), "$ENEMIES");
	// The widget points at the rules' own count, so a change shows without the widget being told.
	EXPECT_EQ(counter->m_pValue, &rules->m_dwEnemyCount);
	const struct {
		int removed;
		uint32_t count;
		int levelEnd;
	} steps[] = {{0, 3, 0}, {2, 1, 0}, {1, 0, 1}};
	for (const auto& step : steps) {
		for (int i = 0; i < step.removed; ++i) {
			// Remove asks for the enemy to go, and pop_back drops the reference held here.
			// UpdateGameObjects then has to run before the rules tick, or the count would still
			// include it.
			enemies.back()->Remove();
			enemies.pop_back();
		}
		game.UpdateGameObjects();
		rules->Tick();
		EXPECT_EQ(rules->m_dwEnemyCount, step.count);
		EXPECT_EQ(levelEnd->value, step.levelEnd) << step.count << " left";
	}
	// None left before and none now: nothing more is ended.
	levelEnd->value = 0;
	rules->Tick();
	EXPECT_EQ(levelEnd->value, 0);
}

// Fractions of a second are dropped, not rounded: 3723.9 is 3600 + 2 * 60 + 3 and so 1:02:03, and
// 59.99 is 59 seconds and not a minute.
TEST_F(SinglePlayerRulesTest, ALevelCompletedInAnHourTwoMinutesThreeSecondsIsPrintedAndStoredSo) {
	const struct {
		double elapsed;
		int32_t hours, minutes, seconds;
	} cases[] = {
		{3723.0, 1, 2, 3}, {3723.9, 1, 2, 3}, {59.99, 0, 0, 59}, {3600.0, 1, 0, 0}, {0.0, 0, 0, 0},
		// A clock that went back, or is no number, is no time.
		{-5.0, 0, 0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
	};
	for (const auto& c : cases) {
		const zoxGameModeSP::levelTime_s time = zoxGameModeSP::SplitLevelTime(c.elapsed);
		EXPECT_EQ(time.hours, c.hours) << c.elapsed;
		EXPECT_EQ(time.minutes, c.minutes) << c.elapsed;
		EXPECT_EQ(time.seconds, c.seconds) << c.elapsed;
	}
	// The level's secrets are counted from its secret variables: two of them make the total, and
	// the one with the value 1 is found.
	BuildAndEnter("sprules", "var secretA 1\nvar secretB 0\n");
	Rules()->m_dPlayedSeconds = 3723.5;
	// The variable marks the level as completed. Asking for the title screen by hand then leaves
	// it at once, without waiting for the fade.
	Level()->m_cTriggerMgr.m_pLevelEndVar->value = 1;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	app.printed.clear();
	game.Tick();
	EXPECT_NE(app.printed.find("zoxGameModeSP::LevelEnded: Level completion time - 01:02:03\n"), std::string::npos)
		<< app.printed;
	const intermissionInfo_s& record = zoxGameModeSP::IntermissionInfo();
	EXPECT_EQ(record.hours, 1);
	EXPECT_EQ(record.minutes, 2);
	EXPECT_EQ(record.seconds, 3);
	EXPECT_EQ(record.secretsTotal, 2);
	EXPECT_EQ(record.secretsFound, 1);
	int hours = 0, minutes = 0, seconds = 0;
	EXPECT_TRUE(zoxGame::cProfile->GetLevelTime(0, hours, minutes, seconds));
	// Packs the three numbers into one to compare: 1 * 10000 + 2 * 100 + 3 is 10203.
	EXPECT_EQ(hours * 10000 + minutes * 100 + seconds, 10203);
}

// The completion time is the level's time played, counted in the rules'
// ticks: the wall clock also runs on through the pause menu and slow
// loads, and a player who paused for an hour did not fly for one.
TEST_F(SinglePlayerRulesTest, TheCompletionTimeCountsTheTicksPlayedNotTheWallClock) {
	// Both readings come from the same counter, in milliseconds and in seconds, so they agree;
	// time passes only when the case moves the counter.
	class jumpingTimer_t final : public zoxPlatformTimer {
	public:
		uint64_t GetMilliseconds() override { return now; }
		double GetSeconds() override { return static_cast<double>(now) / 1000.0; }
		uint64_t now = 1000;
	} clock;
	zoxPlatformTimer* previous = zoxPlatform::cTimer;
	// Installed before the level is entered, so that its start is seen on this clock too. The
	// clock is a local object, so the previous timer has to be back before the case returns.
	zoxPlatform::cTimer = &clock;
	BuildAndEnter("sprules");
	zoxGameModeSP* rules = Rules();
	// A minute of the wall clock for every tick: a paused or stalled game.
	for (int32_t tick = 0; tick < 150; ++tick) {
		// After 150 ticks the clock has moved two and a half hours, so a completion time taken
		// from it could not begin with 00:00.
		clock.now += 60000;
		rules->Tick();
	}
	// At 60 ticks a second 150 ticks are 2.5 seconds, and at 10 a second they are 15; both lie
	// between the bounds.
	EXPECT_GT(rules->PlayedSeconds(), 1.0);
	EXPECT_LT(rules->PlayedSeconds(), 16.0) << "150 ticks at any engine rate of 10 to 60 a second";
	Level()->m_cTriggerMgr.m_pLevelEndVar->value = 1;
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	app.printed.clear();
	game.Tick();
	// Put back after the tick that ends the level, so that the completion is worked out while the
	// jumping clock is still in place.
	zoxPlatform::cTimer = previous;
	EXPECT_NE(app.printed.find("zoxGameModeSP::LevelEnded: Level completion time - 00:00:"), std::string::npos)
		<< app.printed;
	EXPECT_EQ(zoxGameModeSP::IntermissionInfo().hours, 0);
	EXPECT_EQ(zoxGameModeSP::IntermissionInfo().minutes, 0);
}

// The state change is the same as for a completed level, but LEVEL_END is still 0, so no time is
// printed and the level does not count as played.
TEST_F(SinglePlayerRulesTest, ALevelLeftWithoutCompletingItStoresNothing) {
	BuildAndEnter("sprules");
	app.printed.clear();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	EXPECT_EQ(app.printed.find("Level completion time"), std::string::npos);
	EXPECT_FALSE(zoxGameModeSP::IntermissionInfo().complete);
	EXPECT_FALSE(zoxGame::cProfile->HasLevelBeenPlayed(0));
}

// The fields get values that differ from one another, so most mix-ups of two fields would show.
// The fractions 250.5 and 1.25 are exact in a float and come back equal.
TEST_F(SinglePlayerRulesTest, TheRulesSaveTheirCountsAndTheRecordAndALoadRestartsTheEnemyCountdown) {
	BuildAndEnter("sprules");
	zoxGameModeSP* rules = Rules();
	rules->m_dwLives = 3;
	rules->m_dwGold = 17;
	rules->m_dwEnemyCount = 4;
	rules->m_fCountdown = 250.5f;
	rules->m_bCountdownActive = true;
	rules->m_bEnemyCountdownActive = true;
	rules->m_fGameOverTimer = 1.25f;
	rules->m_fTemperature = 30.0f;
	intermissionInfo_s& record = zoxGameModeSP::IntermissionInfo();
	record.kills = 6;
	record.goldTotal = 9;
	record.seconds = 41;
	record.level = 1;
	record.complete = true;
	record.levelName = "sprules";
	record.unlockedLevels.Add(zoxStr("Next"));
	zoxArchive archive;
	archive.Init();
	rules->Serialize(archive);
	// Empties the shared record, so what the checks find in it afterwards can only have come from
	// the archive.
	record = intermissionInfo_s();
	// Takes the archive back to before its first block, so that reading starts from the beginning.
	archive.m_nCurrentBlock = -1;
	zoxGameModeSP loaded;
	loaded.Deserialize(archive);
	EXPECT_EQ(loaded.m_dwLives, 3u);
	EXPECT_EQ(loaded.m_dwGold, 17u);
	EXPECT_EQ(loaded.m_dwEnemyCount, 4u);
	EXPECT_EQ(loaded.m_fCountdown, 250.5f);
	EXPECT_TRUE(loaded.m_bCountdownActive);
	EXPECT_TRUE(loaded.m_bEnemyCountdownActive);
	EXPECT_EQ(loaded.m_fGameOverTimer, 1.25f);
	EXPECT_EQ(loaded.m_fTemperature, 0.0f) << "heat starts again";
	EXPECT_EQ(record.kills, 6);
	EXPECT_EQ(record.goldTotal, 9);
	EXPECT_EQ(record.seconds, 41);
	EXPECT_EQ(record.level, 1);
	EXPECT_TRUE(record.complete);
	EXPECT_TRUE(record.levelName.IsEmpty()) << "not saved";
	EXPECT_EQ(record.unlockedLevels.Length(), 0u) << "not saved";
}

// The record's totals at a level start: crystals and gold bars at the
// level's pickup points and carried by its enemies, crystals the profile
// holds from earlier plays counted as found.
TEST_F(SinglePlayerRulesTest, ALevelStartCountsItsEnemiesGoldAndCrystalsAndTheCrystalsFoundBefore) {
	// The numbers have to match the pickup definitions below and the type= values in the level's
	// pickup lines.
	constexpr int32_t CRYSTAL = 15;
	constexpr int32_t GOLD = 16;
	constexpr int32_t SHIELD = 2;
	g_cPickupInfo.Clear();
	{
		MemoryPakFiles files;
		files.Set("defs/pickups.txt", "Pickup 2 { class zoxMorvaneShieldPickup }\n"
									  "Pickup 15 { class zoxMorvaneCrystalPickup }\n"
									  "Pickup 16 { class zoxMorvaneGoldBarPickup }\n");
		g_cPickupInfo.OnGameStart();
	}
	// Pickup points 0-3 in the order given; the first crystal's was taken before.
	ASSERT_TRUE(zoxGame::cProfile->CollectCrystalFromPickup(0, 0));
	// Marks the crystal of enemy 5 in level 0 as found earlier. This has to happen before the
	// level starts, because the start is when the earlier finds are counted.
	ASSERT_TRUE(zoxGame::cProfile->CollectCrystalFromNME(0, 5));
	BuildAndEnter("sprules", "pickup c1 type=15 pos=1,1,1\npickup c2 type=15 pos=1,3,1\n"
							 "pickup g1 type=16 pos=3,1,1\npickup s1 type=2 pos=3,3,1\n");
	// Of the four points two are crystals, one is gold, and the shield adds to neither total. One
	// crystal counts as found, from point 0; the one from enemy 5 does not, since no such enemy is
	// in the level yet.
	const intermissionInfo_s& record = zoxGameModeSP::IntermissionInfo();
	EXPECT_EQ(record.enemies, 0);
	EXPECT_EQ(record.crystalsTotal, 2);
	EXPECT_EQ(record.crystalsFound, 1);
	EXPECT_EQ(record.goldTotal, 1);

	// What each enemy carries, -1 for nothing, and the index the profile knows it by.
	const struct {
		int32_t drop;
		uint32_t index;
	} carried[] = {{CRYSTAL, 5}, {CRYSTAL, 6}, {GOLD, 7}, {SHIELD, 8}, {-1, 9}};
	std::vector<zoxRefCountPtr<CountedEnemy>> enemies;
	for (const auto& enemy : carried) {
		enemies.emplace_back(new CountedEnemy());
		enemies.back()->m_levelInfo.pickup = enemy.drop;
		enemies.back()->m_levelInfo.index = enemy.index;
	}
	// Counts again from nothing, now with the enemies: 2 crystals at points and 2 carried make 4,
	// and 1 gold bar at a point and 1 carried make 2.
	Rules()->GameStarted();
	EXPECT_EQ(record.enemies, 5);
	EXPECT_EQ(record.crystalsTotal, 4);
	EXPECT_EQ(record.crystalsFound, 2) << "the first point's and enemy 5's";
	EXPECT_EQ(record.goldTotal, 2);
	// The enemies belong to the shared game, so they are asked to go before the case ends.
	for (const auto& enemy : enemies) {
		enemy->Remove();
	}
	// TearDown does not clear this table, so the case that filled it does.
	g_cPickupInfo.Clear();
}

// A damaged save: counts that read negative, clocks that are no number.
TEST_F(SinglePlayerRulesTest, SavedCountsAndClocksAreHeldToWhatTheRulesCanUse) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// A count whose bits read as negative becomes 0. A countdown that is negative, infinite or no
	// number becomes 0 and is switched off, and a timer is held between 0 and 5 seconds, so 9
	// becomes 5.
	const struct {
		const char* what;
		uint32_t lives;
		float countdown;
		int32_t active;
		float timer;
		uint32_t livesAfter;
		float countdownAfter;
		bool activeAfter;
		float timerAfter;
	} cases[] = {
		{"as saved", 2, 90.0f, 1, 2.0f, 2, 90.0f, true, 2.0f},
		{"a negative life count", 0xFFFFFFFFu, 90.0f, 1, 0.0f, 0, 90.0f, true, 0.0f},
		{"a countdown that is no number", 2, nan, 1, 0.0f, 2, 0.0f, false, 0.0f},
		{"an endless countdown", 2, inf, 1, 0.0f, 2, 0.0f, false, 0.0f},
		{"a negative countdown", 2, -30.0f, 1, 0.0f, 2, 0.0f, false, 0.0f},
		{"a game-over timer that is no number", 2, 0.0f, 0, nan, 2, 0.0f, false, 0.0f},
		{"a game-over timer past its end", 2, 0.0f, 0, 9.0f, 2, 0.0f, false, 5.0f},
	};
	for (const auto& c : cases) {
		zoxArchive archive;
		archive.Init();
		// Written value by value, in the order Deserialize reads them. The explicit types on the
		// constants matter, as they choose the type each value is stored with.
		archive.AddValue(c.lives);
		archive.AddValue(uint32_t{0});
		archive.AddValue(int32_t{0});
		archive.AddValue(int32_t{1});
		archive.AddValue(c.countdown);
		archive.AddValue(c.active);
		archive.AddValue(int32_t{0});
		archive.AddValue(c.timer);
		archive.m_nCurrentBlock = -1;
		zoxGameModeSP loaded;
		loaded.Deserialize(archive);
		EXPECT_EQ(loaded.m_dwLives, c.livesAfter) << c.what;
		EXPECT_EQ(loaded.m_fCountdown, c.countdownAfter) << c.what;
		EXPECT_EQ(loaded.m_bCountdownActive, c.activeAfter) << c.what;
		EXPECT_EQ(loaded.m_fGameOverTimer, c.timerAfter) << c.what;
	}
	// A game over loaded with a broken timer still ends.
	BuildAndEnter("sprules");
	// A broken timer loads as 0, and from there the game over takes the full 300 ticks.
	Rules()->m_bGameOver = true;
	Rules()->m_fGameOverTimer = 0.0f;
	Ticks(300);
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN);
}

// Two box rooms without a player start, with or without one restart point.
bool WriteStartlessLevel(levelbuild::LevelHarness& harness, const std::string& name, bool restartPoint) {
	// Written file by file because Build puts a player start into each level it makes. The boxes
	// given for the room trees repeat the bounds of the two rooms, which share the wall at x =
	// 512, and have to be changed together with them.
	const std::string folder = "levels/" + name + "/";
	levelbuild::mxvFile file =
		levelbuild::BoxRooms({{0, 0, 0, 512, 512, 256, 0}, {512, 0, 0, 1024, 512, 256, 1}}, {"a.png", "b.png"});
	// BoxRooms supplies a start of its own, which this level must not have.
	file.starts.clear();
	zoxArray<zoxBound> boxes;
	boxes.Add(zoxBound(0, 0, 0, 512, 512, 256));
	boxes.Add(zoxBound(512, 0, 0, 1024, 512, 256));
	const std::string bsp = harness.Folder() + "/" + folder + name + ".bsp";
	const std::string pbs = harness.Folder() + "/" + folder + name + ".PBS";
	levelbuild::stpFile points;
	// Without a restart point the .stp file is still written, with no records in it.
	if (restartPoint) {
		levelbuild::stpRecord point;
		point.origin = {256.0f, 128.0f, 256.0f};
		points.records.push_back(point);
	}
	// The writes stop at the first one that fails, and the result is then false.
	return harness.WriteFile(folder + name + ".mxv", levelbuild::WriteMXV(file).bytes) &&
		harness.WriteFile(folder + name + ".stp", levelbuild::WriteSTP(points)) &&
		zoxBSPRoomPolygons::WriteBoxRowTrees(boxes, 256.0f, 128.0f, bsp.c_str(), pbs.c_str()) &&
		harness.WriteTexture(folder + "textures/a.png", 64, 64, 220, 40, 40) &&
		harness.WriteTexture(folder + "textures/b.png", 32, 16, 40, 40, 220);
}

TEST_F(SinglePlayerRulesTest, ALevelWithNeitherAStartNorARestartPointIsRefusedWhenItLoads) {
	const struct {
		const char* name;
		bool restartPoint;
		bool loads;
	} cases[] = {{"spnowhere", false, false}, {"sprestartonly", true, true}};
	// (The play loop wants a player start of its own besides: a level with a
	// restart point only is its to refuse.)
	for (const auto& c : cases) {
		ASSERT_TRUE(WriteStartlessLevel(harness, c.name, c.restartPoint));
		// Made anew for each row, so it holds that row's asserts alone: a refused level has to be
		// reported by a printed message and not by an assert.
		AssertRecorder asserts;
		app.printed.clear();
		zoxMorvaneGame::StartSinglePlayerLevel(c.name);
		// One tick loads the level or refuses it. Enter is not used here, as it demands the play
		// loop, which the refused level does not get.
		game.Tick();
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{}) << c.name;
		EXPECT_EQ(game.GetPendingGameState(), c.loads ? GAMESTATE_PLAYLOOP : GAMESTATE_TITLESCREEN) << c.name;
		const bool said = app.printed.find("has neither a player start nor a restart point") != std::string::npos;
		EXPECT_EQ(said, !c.loads) << c.name << ": " << app.printed;
		// Replaces a pending play loop before the next tick can enter it, so the level with only a
		// restart point is loaded but not played.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}
