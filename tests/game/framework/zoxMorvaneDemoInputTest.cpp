// Scripted input from a demo file's records: one record a tick drives the
// first rider in the level in play (on a client, the command sent to the
// server), the game's tick and random stream stay its own, the rider's own
// input resumes when the records run out or the level is left, and each
// refusal (no developer mode, no level, a missing or damaged file) says why
// and feeds nothing.
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxMorvaneDemoInput.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPlayer.h"
#include "math/zoxRand.h"
#include "support/BikeSkins.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedPlatformImports.h"
#include "support/ScopedSetting.h"
#include "support/SilentMessages.h"

#include <gtest/gtest.h>

#include "zoxLevelHarness.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// One tick of a script: the actions held and the turn.
struct scripted_s {
	uint16_t buttons;
	float yaw;
};

// The demo file of the ticks, its records' own tick numbers from 1000 (which
// the game must not take); cut short by cut bytes.
std::vector<uint8_t> Script(const std::vector<scripted_s>& ticks, size_t cut = 0) {
	// The sum follows the file's layout: magic, a four-byte version, the level name with its
	// terminator (sizeof counts it), one more header byte, the seed, then the records. The buffer
	// never grows, so a change to the header format has to be matched here.
	std::vector<uint8_t> bytes(zoxMorvaneDemoFile::MAGIC_SIZE + 4 + sizeof("alpha") + 1 + zoxMorvaneDemoFile::SEED_SIZE +
		ticks.size() * zoxMorvaneDemoFile::RECORD_SIZE);
	zoxBufferStreamDirect stream(bytes.data(), bytes.size());
	zoxMorvaneDemoFile::WriteHeader(stream, "alpha", 1);
	zoxMorvaneDemoFile::WriteSeed(stream, 77);
	// One command serves all the records, so the fields the loop doesn't set stay the same from
	// record to record.
	zoxPlayerCmd command;
	for (size_t i = 0; i < ticks.size(); ++i) {
		command.m_buttons = ticks[i].buttons;
		// Counts 1, 2, 3 over the script, so a record that is skipped or fed twice shows up in the
		// held time as well.
		command.m_heldTime[0] = static_cast<uint16_t>(i + 1);
		command.m_yaw = ticks[i].yaw;
		command.m_forward = 0.5f;
		command.m_tick = static_cast<uint32_t>(1000 + i);
		zoxMorvaneDemoFile::WriteRecord(stream, command);
	}
	// Bytes come off the end, so a small cut damages only the last record and leaves the header,
	// seed and earlier records whole.
	bytes.resize(bytes.size() - cut);
	return bytes;
}

// The buttons overlap: bit 0 is held for the first two ticks and bit 2 for the last two, so each
// tick differs from its neighbour. The yaws are exact in binary, which lets the tests compare
// floats with EXPECT_EQ.
const std::vector<scripted_s> kThreeTicks = {{0x1, 0.25f}, {0x5, -0.5f}, {0x4, 0.125f}};

// Records, as the server would get it, the first rider's command whenever a
// client sends its input.
class SentInput final : public SilentMessages {
public:
	// Takes a copy at the moment of sending, because the next tick writes the same m_cmd again.
	void PlayerInputClient() override { sent.push_back(zoxGame::cLocal->GetPlayer(0)->m_cmd); }
	std::vector<zoxPlayerCmd> sent;
};

class DemoInputTest : public ::testing::Test {
protected:
	void SetUp() override {
		withDeveloper.imports.console.developer = &zoxEngineCvars::DeveloperMode;
		withDeveloper.Install();
		// Without developer mode playinput refuses to run, so it is on for every test, and the
		// refusal test turns it off just for the one command.
		developer.Force("1");
		skins.emplace();
		ASSERT_TRUE(levels.WriteTwoRoomLevel("alpha"));
		ASSERT_TRUE(levels.WriteFile("three.demo", Script(kThreeTicks)));
		game.SetGameMode(0);
		// A pending state is only a request; the tick after it makes the change.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		zoxMorvaneDemoInput::Instance().Stop();
		// A client test leaves its network flags set. They are cleared before the tick below, so
		// that the level is left as in a local game.
		network.net = FakeNetwork();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		// The players belong to the game, which outlives the fixture, so their state would
		// otherwise reach the next test.
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			game.GetPlayer(id)->Reset();
		}
		developer.Force("0");
	}

	// Takes two ticks: the first carries out the level change, the second enters the play loop.
	// The ASSERTs end only this helper, so a caller goes on after a failure here.
	void EnterLevel() {
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		game.Tick();
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		ASSERT_TRUE(game.GetPlayer(0)->m_pActor.IsValid());
	}

	std::string Say(const char* line) {
		// Emptied first, so the result holds only what this command printed.
		app.app.printed.clear();
		zox::cCommands->Execute(line, 0);
		return app.app.printed;
	}

	// One tick; the first rider's command in it.
	zoxPlayerCmd Tick() {
		game.Tick();
		return game.GetPlayer(0)->m_cmd;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	ScopedPlatformImports withDeveloper;
	levelbuild::LevelHarness levels;
	ScopedFakeNetwork network;
	std::optional<ScopedBikeSkins> skins;
};

}

TEST_F(DemoInputTest, EachRecordDrivesTheFirstRiderForOneTickThenItsOwnInputResumes) {
	EnterLevel();
	const uint64_t seed = zoxRand::seed;
	EXPECT_EQ(Say("playinput three.demo"), "playinput: player 0 plays 3 ticks of three.demo\n");
	EXPECT_EQ(zoxRand::seed, seed) << "the level's random stream is not the demo's";
	for (size_t i = 0; i < kThreeTicks.size(); ++i) {
		// Read before the tick, since the command is expected to carry the count the tick began
		// with.
		const int32_t tick = game.GetTickCount();
		const zoxPlayerCmd command = Tick();
		EXPECT_EQ(command.m_buttons, kThreeTicks[i].buttons) << "tick " << i;
		EXPECT_EQ(command.m_yaw, kThreeTicks[i].yaw) << "tick " << i;
		EXPECT_EQ(command.m_forward, 0.5f) << "tick " << i;
		EXPECT_EQ(command.m_heldTime[0], i + 1) << "tick " << i;
		EXPECT_EQ(command.m_tick, static_cast<uint32_t>(tick)) << "the game's tick, not the record's";
	}
	EXPECT_EQ(zoxMorvaneDemoInput::Instance().RecordsFed(), kThreeTicks.size());

	app.app.printed.clear();
	// The rider's own input: the mouse moved, no key down.
	zoxGame::Session().commands[0].m_mouseX = 64;
	// The fourth tick finds no record left. In that same tick the script ends, prints its message
	// and hands over to the live input, so no tick passes with an empty command.
	const zoxPlayerCmd own = Tick();
	EXPECT_EQ(app.app.printed, "playinput: three.demo ran out after 3 ticks; player 0's own input resumes\n");
	EXPECT_FALSE(zoxMorvaneDemoInput::Instance().Active());
	EXPECT_EQ(own.m_buttons, 0);
	EXPECT_GT(own.m_yaw, 0.0f) << "the mouse turns the rider again";
	EXPECT_EQ(own.m_forward, 0.0f);
}

TEST_F(DemoInputTest, OnAClientTheScriptedCommandIsTheOneSentToTheServer) {
	EnterLevel();
	SentInput messages;
	// The recorder lives on this test's stack, so the old pointer must be back before the test
	// returns. No ASSERT stands between the swap and the restore, as one that failed would return
	// early and leave the pointer dangling.
	zoxNetworkMessages* previous = zoxNetworkMessages::cMessages;
	zoxNetworkMessages::cMessages = &messages;
	network.net.netgame = true;
	network.net.client = true;
	network.net.localSim = false;
	Say("playinput three.demo");
	for (size_t i = 0; i < kThreeTicks.size(); ++i) {
		game.Tick();
	}
	zoxNetworkMessages::cMessages = previous;
	// An ASSERT, because the loop below indexes sent by the script's length.
	ASSERT_EQ(messages.sent.size(), kThreeTicks.size());
	for (size_t i = 0; i < kThreeTicks.size(); ++i) {
		EXPECT_EQ(messages.sent[i].m_buttons, kThreeTicks[i].buttons) << "tick " << i;
		EXPECT_EQ(messages.sent[i].m_yaw, kThreeTicks[i].yaw) << "tick " << i;
	}
}

TEST_F(DemoInputTest, LeavingTheLevelStopsTheScriptAndSaysHowFarItGot) {
	EnterLevel();
	Say("playinput three.demo");
	game.Tick();
	app.app.printed.clear();
	game.SetPendingGameState(GAMESTATE_TITLESCREEN);
	game.Tick();
	// Searched for instead of compared whole, so other output printed while leaving the level
	// doesn't matter. One tick was played, hence 1 of 3.
	EXPECT_NE(app.app.printed.find("playinput: three.demo stopped with its level after 1 of 3 ticks\n"), std::string::npos)
		<< app.app.printed;
	EXPECT_FALSE(zoxMorvaneDemoInput::Instance().Active());
}

TEST_F(DemoInputTest, ARefusedScriptSaysWhyAndFeedsNothing) {
	// Five bytes short: the first two records are whole and only the third is damaged, yet the
	// whole file must be refused before any tick is fed.
	ASSERT_TRUE(levels.WriteFile("cut.demo", Script(kThreeTicks, 5)));
	ASSERT_TRUE(levels.WriteFile("empty.demo", Script({})));
	ASSERT_TRUE(levels.WriteFile("text.demo", {'n', 'o', 't', ' ', 'a', ' ', 'd', 'e', 'm', 'o'}));
	const struct {
		const char* name;
		bool inLevel;
		bool developerMode;
		const char* line;
		// The start of the expected output. The rows for damaged files stop after the file's name,
		// leaving the wording of the reason open.
		const char* said;
	} rows[] = {
		{"no developer mode", true, false, "playinput three.demo", "playinput needs developer mode\n"},
		{"no file named", true, true, "playinput", "playinput <demo file>\n"},
		{"no level in play", false, true, "playinput three.demo", "playinput: no level is in play\n"},
		{"a missing file", true, true, "playinput gone.demo", "playinput: gone.demo not found\n"},
		{"a record cut short", true, true, "playinput cut.demo", "playinput: cut.demo: "},
		{"no records", true, true, "playinput empty.demo", "playinput: empty.demo holds no tick records\n"},
		{"not a demo", true, true, "playinput text.demo", "playinput: text.demo: "},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		if (row.inLevel) {
			EnterLevel();
		}
		developer.Force(row.developerMode ? "1" : "0");
		const std::string said = Say(row.line);
		// Back on before the checks, so the switched-off mode covers nothing but the command
		// itself.
		developer.Force("1");
		// rfind with position 0 can match only at the start, which makes this a prefix test.
		EXPECT_EQ(said.rfind(row.said, 0), 0u) << said;
		EXPECT_FALSE(zoxMorvaneDemoInput::Instance().Active());
		if (row.inLevel) {
			// The first scripted record holds button 0x1, so a script that had started in spite of
			// its message would show here.
			EXPECT_EQ(Tick().m_buttons, 0) << "the rider's own input, no key down";
		}
		// Each row ends on the title screen, so the row without a level really has none and the
		// others enter a fresh one.
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
}
