// The level change over the two-room fixture level: who is told and when,
// the music, and the levels it refuses (names leading out of the levels
// folder, missing and damaged files) with the way back to the title screen.
#include "game/gameState/zoxChangeMorvaneLevel.h"

#include "audio/zoxMusic.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/net/zoxMorvaneGameMessage.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/RecordingMusic.h"
#include "support/ScopedSetting.h"
#include "support/SilentMessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "zoxLevelHarness.h"

namespace {

// The change-level messages, with the name of the level in play when each went.
class LevelMessages : public SilentMessages {
public:
	// Reads the level in play at the moment of the call, so a test can tell whether the message
	// went before or after the old level was dropped. With no level in play an empty name is
	// recorded, which keeps both lists the same length, entry for entry.
	void ChangeLevel(const char* level) override {
		const zoxMorvaneLevel* inPlay = zoxMorvaneGame::GetLevel().Get();
		sent.push_back(level);
		levelInPlay.push_back(inPlay ? inPlay->m_levelName.c_str() : "");
	}
	void SetGameState(int32_t state) override { states.push_back(state); }
	std::vector<std::string> sent;
	std::vector<std::string> levelInPlay;
	std::vector<int32_t> states;
};

// Drives the game's own state machine with recording music and messages in place of the global
// ones. A test sets the network role, runs ChangeTo and reads the outcome from the state asked for
// next.
class ChangeLevelTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two"));
		// The globals are saved before they are replaced, so that TearDown can put back whatever
		// was installed.
		m_previousMusic = zox::cMusic;
		zox::cMusic = &music;
		m_previousMessages = zoxNetworkMessages::cMessages;
		zoxNetworkMessages::cMessages = &messages;
		game.SetGameMode(0);
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		// The title screen is entered while the recorders are still installed. The global pointers
		// must be put back afterwards, because music and messages die with the fixture.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zox::cMusic = m_previousMusic;
		zoxNetworkMessages::cMessages = m_previousMessages;
		zoxGame::Session().pendingLevel = zoxStr();
	}

	// A level in play before the change, as a previous level would be.
	void OldLevel() {
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		zoxMorvaneGame::GetLevel()->m_levelName = "old";
	}
	// Runs the change to the level at path; the state asked for next.
	int32_t ChangeTo(const char* path) {
		// One tick enters the change-level state and does the whole change there. The state it
		// asks for is only pending on return, so a caller that wants it entered has to tick once
		// more.
		zoxGame::Session().pendingLevel = path;
		game.SetPendingGameState(GAMESTATE_CHANGELEVEL);
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_CHANGELEVEL);
		return game.GetPendingGameState();
	}
	void Remove(const char* name) { std::filesystem::remove(std::filesystem::path(harness.Folder()) / name); }
	void Damage(const char* name) {
		// A failed ASSERT in a helper returns from the helper only, so the test would go on with
		// the undamaged file.
		ASSERT_TRUE(harness.WriteFile(name, std::vector<uint8_t>{'d', 'a', 'm', 'a', 'g', 'e', 'd'}));
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	RecordingMusic music;
	LevelMessages messages;

private:
	zoxMusic* m_previousMusic = nullptr;
	zoxNetworkMessages* m_previousMessages = nullptr;
};

TEST_F(ChangeLevelTest, OnlyTheSimulatingSideSendsTheChangeAndBeforeTheOldLevelGoes) {
	const struct {
		const char* name;
		bool localSim;
		bool server;
		bool sent;
	} cases[] = {
		{"alone", true, false, true},
		{"server", true, true, true},
		{"client", false, false, false},
	};
	for (const auto& c : cases) {
		messages.sent.clear();
		messages.levelInPlay.clear();
		network.net.localSim = c.localSim;
		network.net.server = c.server;
		// A client counts as being in a network game although it is no server: alone gives false,
		// server gives true, and client gives true because it does not simulate.
		network.net.netgame = c.server || !c.localSim;
		// The recorder's count runs on through all the cases, so each one compares with the count
		// it started from.
		const int32_t stops = music.stops;
		OldLevel();
		EXPECT_EQ(ChangeTo("levels/two/two"), GAMESTATE_PLAYLOOP) << c.name;
		// The role is put back before the checks, so the return to the title screen below runs as
		// a game played alone, even when an ASSERT leaves the test early.
		network.net.localSim = true;
		network.net.server = false;
		network.net.netgame = false;
		EXPECT_EQ(messages.sent, c.sent ? std::vector<std::string>{"levels/two/two"} : std::vector<std::string>{})
			<< c.name;
		// The client sends nothing and so has no recorded level name to compare.
		if (c.sent) {
			EXPECT_EQ(messages.levelInPlay, std::vector<std::string>{"old"}) << c.name << ": sent before the old level went";
		}
		ASSERT_NE(zoxMorvaneGame::CurrentLevel(), nullptr) << c.name;
		EXPECT_STREQ(zoxMorvaneGame::CurrentLevel()->m_levelName.c_str(), "two") << c.name;
		EXPECT_GT(music.stops, stops) << c.name << ": the music stops whatever the next level plays";
		EXPECT_TRUE(game.IsNewGame()) << c.name << ": the play loop starts a new game";
		// Cleared so that the next case sees the flag set by its own change and not by this one.
		game.SetNewGame(false);
		// A change that succeeds sends no game state; only the way back to the title screen does,
		// as the failing cases below expect.
		EXPECT_TRUE(messages.states.empty()) << c.name;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

TEST_F(ChangeLevelTest, ANetworkGamePlaysOnlyLevelsWhoseNameItsSnapshotCarriesWhole) {
	// The length comes from the message's constant, but the expected console text below spells out
	// 63, so the two have to change together.
	const std::string longest(zoxGameMessage::LEVEL_NAME_CHARS, 'l');
	const std::string longer = longest + "x";
	const struct {
		const char* what;
		std::string name;
		bool netgame;
		bool plays;
	} cases[] = {
		{"the longest name a network game sends", longest, true, true},
		{"a name one byte longer", longer, true, false},
		{"that name alone", longer, false, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The level is written for the refused name too, so the refusal can only come from the
		// name's length and not from a missing file.
		ASSERT_TRUE(harness.WriteTwoRoomLevel(c.name));
		network.net.server = c.netgame;
		network.net.netgame = c.netgame;
		messages.sent.clear();
		app.app.printed.clear();
		const std::string path = "levels/" + c.name + "/" + c.name;
		EXPECT_EQ(ChangeTo(path.c_str()), c.plays ? GAMESTATE_PLAYLOOP : GAMESTATE_TITLESCREEN);
		// Compares both ways: the text must appear when the level is refused and must be absent
		// when it plays.
		EXPECT_EQ(app.app.printed.find("its name is longer than the 63 bytes a network game sends") != std::string::npos,
			!c.plays)
			<< app.app.printed;
		EXPECT_EQ(messages.sent.empty(), !c.plays) << "the clients are not sent after a level they would refuse";
		network.net.server = false;
		network.net.netgame = false;
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}

TEST_F(ChangeLevelTest, ALevelThatCannotBePlayedGoesBackToTheTitleScreenNamingTheLevelAndTheFile) {
	struct failCase_s {
		const char* name;
		const char* path;
		const char* removed; // a file of the fixture taken away
		const char* damaged; // a file of the fixture overwritten
		const char* said;    // the level and the reason, as printed
		bool toldClients;    // the clients heard of the change first
	};
	// The clients hear nothing when the name is refused or the .mxv file is missing, as both are
	// found before the message goes. A missing .bsp or .PBS, or any damaged file, shows up only
	// after the change was announced.
	const failCase_s cases[] = {
		{"parent folder", "levels/../../etc/../../etc", nullptr, nullptr, "\"levels/../../etc/../../etc\" cannot be played (\"..\" in its name)", false},
		{"backslash", "levels/two\\two/two\\two", nullptr, nullptr, "cannot be played (a backslash in its name)", false},
		{"absolute name", "levels//tmp/two//tmp/two", nullptr, nullptr, "cannot be played (an absolute path)", false},
		{"drive", "levels/C:/two/C:/two", nullptr, nullptr, "cannot be played (an absolute path)", false},
		{"nothing named", "", nullptr, nullptr, "cannot be played (no level was named)", false},
		{"no such level", "levels/none/none", nullptr, nullptr, "\"none\" cannot be played (levels/none/none.mxv is missing)", false},
		{"missing collision", "levels/two/two", "levels/two/two.bsp", nullptr, "\"two\" cannot be played (levels/two/two.bsp is missing)", true},
		{"missing portals", "levels/two/two", "levels/two/two.PBS", nullptr, "\"two\" cannot be played (levels/two/two.PBS is missing)", true},
		{"damaged geometry", "levels/two/two", nullptr, "levels/two/two.mxv", "\"two\" cannot be played (levels/two/two.mxv is damaged)", true},
		{"damaged collision", "levels/two/two", nullptr, "levels/two/two.bsp", "\"two\" cannot be played (levels/two/two.bsp is damaged)", true},
		{"damaged portals", "levels/two/two", nullptr, "levels/two/two.PBS", "\"two\" cannot be played (levels/two/two.PBS is damaged)", true},
	};
	network.net.server = true;
	network.net.netgame = true;
	for (const failCase_s& c : cases) {
		// Written afresh for each case, since the one before may have removed or damaged a file.
		ASSERT_TRUE(harness.WriteTwoRoomLevel("two")) << c.name;
		if (c.removed) {
			Remove(c.removed);
		}
		if (c.damaged) {
			Damage(c.damaged);
		}
		messages.sent.clear();
		messages.states.clear();
		app.app.printed.clear();
		EXPECT_EQ(ChangeTo(c.path), GAMESTATE_TITLESCREEN) << c.name << ": never the play loop";
		// Only a part of the output is searched for, so other lines printed during the change do
		// no harm.
		EXPECT_NE(app.app.printed.find(c.said), std::string::npos) << c.name << ":\n" << app.app.printed;
		EXPECT_EQ(zoxMorvaneGame::CurrentLevel(), nullptr) << c.name << ": no half-read level stays";
		EXPECT_EQ(messages.sent.size(), c.toldClients ? 1u : 0u) << c.name;
		// Compares the whole list, so the title screen must be sent exactly once.
		EXPECT_EQ(messages.states, std::vector<int32_t>{GAMESTATE_TITLESCREEN}) << c.name << ": the clients follow";
		// This second tick enters the title screen that the change only asked for.
		game.Tick();
		EXPECT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN) << c.name;
		EXPECT_FALSE(game.HasError()) << c.name;
	}
	network.net.server = false;
	network.net.netgame = false;
}

}
