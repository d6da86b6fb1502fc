// The demo service in the least game: a recorded run plays back with the
// same commands and random draws tick by tick, version 1 files still play,
// the commands' argument checks and messages, refusals that leave the game
// alone, damaged files that end playback early, and splash demos.
#include "core/zoxCommand.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxGameSession.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxGameInstance.h"
#include "support/BikeSkins.h"
#include "support/DefinitionTexts.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxMorvaneDemoLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfileLocal.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/menu/zoxUIInGameMenuInstance.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformTimer.h"
#include "social/zoxSocialManager.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakeNetwork.h"
#include "support/FakePakFiles.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "zoxLevelHarness.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one tick of the level saw: player 0's command after the bike passed
// it through the demo service, and the random value drawn after it.
struct tickSeen_s {
	zoxPlayerCmd command;
	uint32_t draw;
};

// Ticks after the bikes (made earlier): watches the command and draws.
class WatchingActor : public zoxActor {
public:
	void Tick() override {
		seen.push_back({zoxGame::cLocal->GetPlayer(0)->m_cmd, zoxRand::Uint()});
		zoxActor::Tick();
	}
	static inline std::vector<tickSeen_s> seen;
};

class FixedTimer final : public zoxPlatformTimer {
public:
	uint64_t GetMilliseconds() override { return now; }
	uint64_t now = 1000;
};

class DemoTest : public ::testing::Test {
protected:
	void SetUp() override {
		m_root = NewTestFolder("zoxDemoTest");
		WriteFileText(m_root / "levels" / "alpha" / "alpha.mxv", "geometry");
		basePath.emplace(zf_basepath, m_root.string().c_str());
		m_pak = std::make_unique<ScopedFakePakFiles>(m_root);
		m_levels = std::make_unique<levelbuild::LevelHarness>(true);
		ASSERT_TRUE(m_levels->WriteTwoRoomLevel("alpha"));
		m_previousTimer = zoxPlatform::cTimer;
		zoxPlatform::cTimer = &timer;
		zoxSocial::cManager->SetAchievementsDisabled(false);
		DefinitionTexts::Clear();
		skins.emplace();
		WatchingActor::seen.clear();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_TITLESCREEN);
	}

	void TearDown() override {
		Demo().StopDemo();
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		zoxPlatform::cTimer = m_previousTimer;
		basePath.reset();
		DefinitionTexts::Clear();
		m_levels.reset();
		m_pak.reset();
		RemoveTestFolder(m_root);
	}

	static zoxMorvaneDemoLocal& Demo() { return *static_cast<zoxMorvaneDemoLocal*>(zoxMorvaneGame::Demo()); }

	void Run(const char* command) { zox::cCommands->Execute(command); }

	// The level change asked for, into the play loop, with the watcher.
	void EnterLevel() {
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
		game.Tick();
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP);
		game.Tick();
		ASSERT_EQ(game.GetCurrentGameState(), GAMESTATE_PLAYLOOP);
		ASSERT_TRUE(game.GetPlayer(0)->m_pActor.IsValid()) << "the local player flies a bike";
		// The level's first ticks only count: nothing is updated or recorded.
		for (int32_t tick = 0; tick < zoxPlayLoop::FIRST_UPDATE_TICK; ++tick) {
			game.Tick();
		}
		new WatchingActor;
	}

	// Ticks until the ended level asks for the next state (its fade to black
	// takes at most a second of ticks); the state asked for.
	int32_t TickUntilAsked() {
		for (int32_t tick = 0; tick <= 60 && game.GetPendingGameState() == GAMESTATE_NONE; ++tick) {
			game.Tick();
		}
		return game.GetPendingGameState();
	}

	// One tick with this mouse and stick input on local client 0.
	void TickWithInput(int32_t value) {
		zoxGame::Session().commands[0].m_mouseX = value;
		zoxGame::Session().commands[0].m_mouseY = -2 * value;
		inputEvent_s stick{};
		stick.data1 = value * 100;
		stick.data3 = -value;
		zoxGame::Session().commands[0].SetJoy(&stick);
		game.Tick();
	}

	void LeaveLevel() {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}

	std::vector<uint8_t> ReadFile(const char* name) { return ReadFileBytes(m_root / name); }
	void WriteFile(const char* name, const std::vector<uint8_t>& bytes) { WriteFileBytes(m_root / name, bytes); }

	bool Printed(const std::string& text) const {
		for (const ConsolePrintRecorder::line_s& line : printed.lines()) {
			if (line.text.find(text) != std::string::npos) {
				return true;
			}
		}
		return false;
	}

	// A recording of level alpha with the given inputs, returned as seen.
	std::vector<tickSeen_s> Record(const std::vector<int32_t>& inputs) {
		Run("recordsplashdemo alpha");
		EXPECT_TRUE(Demo().IsRecording());
		EnterLevel();
		for (int32_t value : inputs) {
			TickWithInput(value);
		}
		LeaveLevel();
		EXPECT_FALSE(Demo().IsRecording());
		return WatchingActor::seen;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	fs::path m_root;
	std::optional<ScopedSetting> basePath;
	std::unique_ptr<ScopedFakePakFiles> m_pak;
	std::unique_ptr<levelbuild::LevelHarness> m_levels;
	FixedTimer timer;
	zoxPlatformTimer* m_previousTimer = nullptr;
	ScopedFakePlatformApp app;
	ConsolePrintRecorder printed;
	ScopedFakeNetwork network;
	// Bikes spawn on the default rider and its handling blocks (read after
	// the definitions are cleared).
	std::optional<ScopedBikeSkins> skins;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
};

// Everything a record holds; the smoothing ring is the live input's own.
bool SameCommandDemo(const zoxPlayerCmd& a, const zoxPlayerCmd& b) {
	return std::memcmp(&a, &b, offsetof(zoxPlayerCmd, m_mouseHistory)) == 0;
}

}

TEST_F(DemoTest, APlaybackReplaysTheRecordedCommandsAndRandomDrawsTickByTick) {
	timer.now = 1000;
	const std::vector<int32_t> inputs = {3, -7, 11, 0, 25};
	const std::vector<tickSeen_s> recorded = Record(inputs);
	ASSERT_EQ(recorded.size(), inputs.size());
	EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::StopDemo: Wrote output.demo\n"));
	EXPECT_TRUE(zoxSocial::cManager->AchievementsDisabled()) << "a recording disables achievements";

	const std::vector<uint8_t> file = ReadFile("output.demo");
	size_t records = 0;
	ASSERT_EQ(zoxMorvaneDemoFile::Validate(file.data(), file.size(), &records), zoxMorvaneDemoFile::DEMO_OK);
	EXPECT_EQ(records, inputs.size());

	// A different time seeds the level differently unless the demo's seed wins.
	timer.now = 987654;
	WatchingActor::seen.clear();
	Run("playbackdemo output.demo");
	ASSERT_TRUE(Demo().IsPlayingBack());
	EnterLevel();
	for (size_t i = 0; i < inputs.size(); ++i) {
		TickWithInput(1000 + static_cast<int32_t>(i)); // live input the playback must ignore
	}
	const std::vector<tickSeen_s>& played = WatchingActor::seen;
	ASSERT_EQ(played.size(), recorded.size());
	for (size_t tick = 0; tick < recorded.size(); ++tick) {
		EXPECT_TRUE(SameCommandDemo(played[tick].command, recorded[tick].command)) << "command of tick " << tick;
		EXPECT_EQ(played[tick].draw, recorded[tick].draw) << "random draw of tick " << tick;
		EXPECT_EQ(recorded[tick].command.m_mouseX, inputs[tick]) << "the recording saw the live input";
	}

	// The records are used up: the level ends once and the command is empty.
	EXPECT_FALSE(Demo().EndReached());
	TickWithInput(55);
	EXPECT_TRUE(Demo().EndReached());
	EXPECT_EQ(WatchingActor::seen.back().command.m_mouseX, 0) << "a cleared command after the last record";
	EXPECT_EQ(TickUntilAsked(), GAMESTATE_TITLESCREEN) << "the ended level fades back to the title screen";
	game.Tick();
	EXPECT_FALSE(Demo().IsPlayingBack()) << "leaving the play loop stops the demo";
}

// What a demo's level draws while it loads and starts, before the demo's
// seed is taken, does not follow the clock: two recordings at other times
// take the same seed, which the draws before it lead to. A level played
// without a demo still starts on the clock's draws.
TEST_F(DemoTest, ADemosLevelLoadsOnTheSameRandomDrawsWhateverTheClockSays) {
	std::vector<uint64_t> recorded;
	for (uint64_t now : {1000u, 987654u}) {
		timer.now = now;
		Record({3});
		const std::vector<uint8_t> file = ReadFile("output.demo");
		zoxMorvaneDemoFile::header_s header;
		ASSERT_EQ(zoxMorvaneDemoFile::ReadHeader(file.data(), file.size(), header), zoxMorvaneDemoFile::DEMO_OK);
		size_t offset = header.bodyOffset;
		uint64_t seed = 0;
		ASSERT_EQ(zoxMorvaneDemoFile::ReadSeed(file.data(), file.size(), offset, seed), zoxMorvaneDemoFile::DEMO_OK);
		recorded.push_back(seed);
	}
	EXPECT_EQ(recorded[0], recorded[1]);

	std::vector<uint64_t> seeds;
	for (uint64_t now : {1000u, 987654u}) {
		timer.now = now;
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		EnterLevel();
		seeds.push_back(zoxRand::seed);
		LeaveLevel();
	}
	EXPECT_NE(seeds[0], seeds[1]);
}

TEST_F(DemoTest, AfterTheLastRecordEveryCommandIsClearedAndTheLevelEndsOnce) {
	Record({4});
	Run("playbackdemo output.demo");
	EnterLevel();
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	ASSERT_NE(level, nullptr);
	zoxPlayerCmd command;
	Demo().ProcessPlayerCmd(command);
	EXPECT_EQ(command.m_mouseX, 4);
	EXPECT_FALSE(level->HasLevelEnded());
	for (int32_t extra = 0; extra < 3; ++extra) {
		command.m_mouseX = 9;
		command.m_buttons = 1;
		Demo().ProcessPlayerCmd(command);
		EXPECT_EQ(command.m_mouseX, 0) << "extra tick " << extra;
		EXPECT_EQ(command.m_buttons, 0) << "extra tick " << extra;
		// Only the first run past the end sets the variable.
		EXPECT_EQ(level->HasLevelEnded(), extra == 0) << "extra tick " << extra;
		ASSERT_NE(level->m_cTriggerMgr.m_pLevelEndVar, nullptr) << "the fixture's logic has LEVEL_END";
		level->m_cTriggerMgr.m_pLevelEndVar->value = 0;
	}
}

TEST_F(DemoTest, APlaybackRunsAtItsRecordingsDifficultyAndGivesThePlayerTheirsBack) {
	ScopedSetting difficulty("g_difficulty", 3);
	Record({1, 2});
	const std::vector<uint8_t> recorded = ReadFile("output.demo");
	// The same file as version 2 says nothing of its difficulty.
	std::vector<uint8_t> older = recorded;
	older[4] = 2;
	older.erase(older.begin() + 14);
	WriteFile("older.demo", older);
	const struct {
		const char* file;
		int32_t during;
	} cases[] = {{"output.demo", 3}, {"older.demo", 0}};
	for (const auto& c : cases) {
		difficulty.Store(0);
		Run((std::string("playbackdemo ") + c.file).c_str());
		ASSERT_TRUE(Demo().IsPlayingBack()) << c.file;
		EnterLevel();
		EXPECT_EQ(zoxMorvaneGame::GetDifficulty(), c.during) << c.file;
		LeaveLevel();
		EXPECT_FALSE(Demo().IsPlayingBack()) << c.file << ": leaving the play loop stops it";
		EXPECT_EQ(difficulty->GetInt(), 0) << c.file << ": the player's own difficulty afterwards";
	}
}

TEST_F(DemoTest, AVersionOneFilePlaysItsShorterRecordsAndKeepsTheFifteenthCounter) {
	std::vector<uint8_t> bytes = {'Z', 'D', 'M', 'O', 1, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0};
	for (int32_t i = 0; i < 8; ++i) {
		bytes.push_back(static_cast<uint8_t>(0x10 + i));
	}
	for (int32_t tick = 1; tick <= 2; ++tick) {
		bytes.push_back(static_cast<uint8_t>(tick));
		bytes.push_back(0);
		for (int32_t counter = 0; counter < 14; ++counter) {
			bytes.push_back(static_cast<uint8_t>(tick * 10 + counter));
			bytes.push_back(0);
		}
		for (int32_t word = 0; word < 12; ++word) {
			const int32_t value = word == 5 ? tick * 3 : 0;
			bytes.push_back(static_cast<uint8_t>(value));
			bytes.insert(bytes.end(), 3, 0);
		}
	}
	WriteFile("old.demo", bytes);
	Run("playbackdemo old.demo");
	ASSERT_TRUE(Demo().IsPlayingBack());
	EXPECT_TRUE(Demo().VersionOne());
	EnterLevel();
	EXPECT_EQ(zoxRand::seed, 0x1716151413121110ull) << "the file's seed replaced the level's";
	zoxPlayerCmd command;
	command.m_heldTime[14] = 4321;
	for (int32_t tick = 1; tick <= 2; ++tick) {
		Demo().ProcessPlayerCmd(command);
		EXPECT_EQ(command.m_buttons, tick);
		EXPECT_EQ(command.m_heldTime[13], tick * 10 + 13);
		EXPECT_EQ(command.m_heldTime[14], 4321) << "no fifteenth counter in version 1";
		EXPECT_EQ(command.m_mouseX, tick * 3);
	}
	EXPECT_EQ(Demo().ReadOffset(), bytes.size()) << "two 78-byte records";
}

TEST_F(DemoTest, ADamagedRecordEndsThePlaybackWithAWarning) {
	Record({1, 2, 3});
	std::vector<uint8_t> bytes = ReadFile("output.demo");
	struct damage_s {
		const char* what;
		size_t cut;        // bytes taken off the end
		int32_t countAt;   // record whose counter count becomes 200, or -1
		int32_t goodRecords;
	};
	const damage_s cases[] = {
		{"last record cut short", 20, -1, 2},
		{"second record claims 200 counters", 0, 1, 1},
	};
	for (const damage_s& c : cases) {
		std::vector<uint8_t> damaged(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(c.cut));
		if (c.countAt >= 0) {
			damaged[15 + 8 + 84 * c.countAt + 2] = 200;
		}
		WriteFile("damaged.demo", damaged);
		printed.clear();
		Run("playbackdemo damaged.demo");
		ASSERT_TRUE(Demo().IsPlayingBack()) << c.what;
		EnterLevel();
		zoxPlayerCmd command;
		for (int32_t tick = 0; tick < c.goodRecords; ++tick) {
			Demo().ProcessPlayerCmd(command);
			EXPECT_EQ(command.m_mouseX, tick + 1) << c.what;
		}
		EXPECT_FALSE(Demo().EndReached()) << c.what;
		command.m_mouseX = 77;
		Demo().ProcessPlayerCmd(command);
		EXPECT_TRUE(Demo().EndReached()) << c.what;
		EXPECT_EQ(command.m_mouseX, 0) << c.what << ": nothing of a damaged record is used";
		EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::ProcessPlayerCmd: playback ends")) << c.what;
		LeaveLevel();
	}

	// Cut inside the seed: the level keeps its own seed and ends at once.
	WriteFile("damaged.demo", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 15 + 5));
	printed.clear();
	Run("playbackdemo damaged.demo");
	EnterLevel();
	EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::ProcessRandomSeed: playback ends")) << "a seed cut short";
	zoxPlayerCmd command;
	command.m_mouseX = 5;
	Demo().ProcessPlayerCmd(command);
	EXPECT_TRUE(Demo().EndReached());
	EXPECT_EQ(command.m_mouseX, 0);
}

TEST_F(DemoTest, CommandsCheckTheirArgumentsAndTheNetworkFirst) {
	struct command_s {
		const char* line;
		bool netgame;
		const char* message;
	};
	const command_s cases[] = {
		{"recordsplashdemo", false, "recordsplashdemo <levelname>\n"},
		{"recordsplashdemo alpha beta", false, "recordsplashdemo <levelname>\n"},
		{"recordsplashdemo alpha", true, "Shutdown the network first before recording demo\n"},
		{"playbackdemo", false, "playbackdemo <demofile>\n"},
		{"playbackdemo a.demo b.demo", false, "playbackdemo <demofile>\n"},
		{"playbackdemo a.demo", true, "Shutdown the network first before playing demo\n"},
		{"playbacksplashdemo", false, "playbacksplashdemo <splash info definition name>\n"},
		{"playbacksplashdemo intro", true, "Shutdown the network first before playing demo\n"},
	};
	for (const command_s& c : cases) {
		network.net.netgame = c.netgame;
		printed.clear();
		Run(c.line);
		ASSERT_EQ(printed.lines().size(), 1u) << c.line;
		EXPECT_EQ(printed.lines()[0].text, c.message) << c.line;
		EXPECT_FALSE(Demo().IsRecording()) << c.line;
		EXPECT_FALSE(Demo().IsPlayingBack()) << c.line;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.line << " leaves the game alone";
	}
	network.net.netgame = false;
	EXPECT_FALSE(fs::exists(m_root / "output.demo"));
}

TEST_F(DemoTest, RefusedPlaybacksWarnAndLeaveTheGameAlone) {
	std::vector<uint8_t> version4 = {'Z', 'D', 'M', 'O', 4, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0, 1};
	WriteFile("v4.demo", version4);
	std::vector<uint8_t> badDifficulty = {'Z', 'D', 'M', 'O', 3, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0, 9};
	WriteFile("hard.demo", badDifficulty);
	std::vector<uint8_t> otherLevel = {'Z', 'D', 'M', 'O', 2, 0, 0, 0, 'b', 'e', 't', 'a', 0};
	WriteFile("beta.demo", otherLevel);
	struct refusal_s {
		const char* line;
		const char* warning;
	};
	const refusal_s cases[] = {
		{"playbackdemo missing.demo", "zoxMorvaneDemoLocal::StartPlayback: missing.demo not found\n"},
		{"playbackdemo v4.demo", "zoxMorvaneDemoLocal::StartPlayback: Demo file is either invalid or out of date\n"},
		{"playbackdemo hard.demo", "zoxMorvaneDemoLocal::StartPlayback: hard.demo: the difficulty is missing or above 3\n"},
		{"playbackdemo beta.demo", "zoxMorvaneDemoLocal::StartPlayback: Level 'beta' does not exist\n"},
		{"playbacksplashdemo nosuch", "zoxMorvaneDemoLocal::StartSplashDemo: No splash info named 'nosuch' exists\n"},
	};
	for (const refusal_s& c : cases) {
		printed.clear();
		Run(c.line);
		EXPECT_TRUE(Printed(c.warning)) << c.line;
		EXPECT_FALSE(Demo().IsPlayingBack()) << c.line;
		EXPECT_FALSE(Demo().SplashDemoActive()) << c.line;
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE) << c.line;
		EXPECT_FALSE(zoxSocial::cManager->AchievementsDisabled()) << c.line;
	}
}

// The campaign's ending and the attract demos are the game's own: nothing
// is earned while they play, and the achievements are on again after them.
// Only a playback asked for at the console counts as a cheat.
TEST_F(DemoTest, OnlyAPlaybackAskedForAtTheConsoleTurnsTheAchievementsOffForTheRun) {
	Record({1, 2});
	DefinitionTexts::Load({{"defs/splashInfo.txt", "ending { demoFile \"output.demo\" bJumpToCredits 1 }\n"}});
	skins.emplace();
	const std::string cheat = "Cheats have been enabled. All achievements will be disabled.";
	struct start_s {
		const char* name;
		const char* line; // a console line, else the game starts the ending itself
		bool offBefore;	  // a cheat had already turned them off
		bool offAfter;
	} cases[] = {
		{"the game's ending", nullptr, false, false},
		{"the game's ending after a cheat", nullptr, true, true},
		{"playbacksplashdemo", "playbacksplashdemo ending", false, true},
		{"playbackdemo", "playbackdemo output.demo", false, true},
	};
	for (const start_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxSocial::cManager->SetAchievementsDisabled(c.offBefore);
		printed.clear();
		if (c.line) {
			Run(c.line);
		} else {
			Demo().StartSplashDemo("ending");
		}
		ASSERT_TRUE(Demo().IsPlayingBack());
		EnterLevel();
		game.Tick();
		EXPECT_TRUE(zoxSocial::cManager->AchievementsDisabled()) << "earned while a recorded run plays";
		LeaveLevel();
		ASSERT_FALSE(Demo().IsPlayingBack());
		EXPECT_EQ(zoxSocial::cManager->AchievementsDisabled(), c.offAfter);
		EXPECT_EQ(Printed(cheat), c.line != nullptr);
	}
	zoxSocial::cManager->SetAchievementsDisabled(false);
}

TEST_F(DemoTest, ADemoThatIsThereButCannotBeReadIsNotCalledMissing) {
	// What the file system answers for a 2 GB demo: there, but not handed
	// over (it has said why itself).
	class unreadable_t final : public zoxPakFile {
	public:
		void Shutdown() override {}
		void LoadUserFiles() override {}
		void LoadZipFile(const char*, bool) override {}
		void LoadToRAM() override {}
		uint64_t OpenFile(const char*, uint8_t** out, zoxTaggedMemBlock&) const override {
			*out = nullptr;
			return nosize;
		}
		bool FileExists(const char* name) const override { return name && std::string(name) == "huge.demo"; }
		void GetMatchingFiles(zoxArray<zoxStr>&, const char*, filematch_e) override {}
		void Init() override {}
		void WrapUp() override {}
		const char* GetDigest() override { return ""; }
		void GetMods(zoxStr&, char) override {}
		void GetFilesInDirectory(zoxArray<zoxStr>&, const char*) override {}
	} unreadable;
	zoxPakFile* previous = zox::cPakFiles;
	zox::cPakFiles = &unreadable;
	printed.clear();
	Run("playbackdemo huge.demo");
	EXPECT_FALSE(Printed("not found"));
	EXPECT_FALSE(Demo().IsPlayingBack());
	Run("playbackdemo gone.demo");
	EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::StartPlayback: gone.demo not found"));
	zox::cPakFiles = previous;
}

TEST_F(DemoTest, ARecordingThatCannotBeCreatedWarnsAndKeepsTheOldFile) {
	// A folder where the file belongs cannot be replaced by a file.
	fs::create_directories(m_root / "output.demo");
	Run("recordsplashdemo alpha");
	EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::StartRecording: Unable to write " + (m_root / "output.demo").string() +
		" (Is a directory)\n"))
		<< "the file and the reason";
	EXPECT_FALSE(Demo().IsRecording());
	EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_NONE);
	fs::remove(m_root / "output.demo");

	// Until a new recording is finished the previous one stays whole.
	Record({5, 6});
	const std::vector<uint8_t> first = ReadFile("output.demo");
	Run("recordsplashdemo alpha");
	EnterLevel();
	TickWithInput(9);
	EXPECT_EQ(ReadFile("output.demo"), first) << "the file being written is not the old one";
	LeaveLevel();
	EXPECT_NE(ReadFile("output.demo"), first);
}

TEST_F(DemoTest, ADemoAskedForDuringPlayStartsWithItsOwnLevel) {
	// The level in play stops for the demo's level; the demo must outlive it.
	Record({7});
	const std::vector<uint8_t> recorded = ReadFile("output.demo");
	struct during_s {
		const char* line;
		bool recording;
	};
	const during_s cases[] = {
		{"recordsplashdemo alpha", true},
		{"playbackdemo output.demo", false},
	};
	for (const during_s& c : cases) {
		WriteFile("output.demo", recorded);
		Run("map alpha");
		EnterLevel();
		Run(c.line);
		EnterLevel();
		EXPECT_EQ(Demo().IsRecording(), c.recording) << c.line;
		EXPECT_EQ(Demo().IsPlayingBack(), !c.recording) << c.line;
		WatchingActor::seen.clear();
		for (int32_t value : {3, 4, 5}) {
			TickWithInput(value);
		}
		ASSERT_FALSE(WatchingActor::seen.empty()) << c.line;
		EXPECT_EQ(WatchingActor::seen.front().command.m_mouseX, c.recording ? 3 : 7)
			<< c.line << ": the live input is recorded, the recorded one played back";
		LeaveLevel();
		if (c.recording) {
			const std::vector<uint8_t> file = ReadFile("output.demo");
			size_t records = 0;
			EXPECT_EQ(zoxMorvaneDemoFile::Validate(file.data(), file.size(), &records), zoxMorvaneDemoFile::DEMO_OK);
			EXPECT_EQ(records, 3u) << "every tick of the demo's level, from its first";
		}
	}
}

// A save made during a playback would load the demo's run as the player's
// own game, in a level the player may never have reached.
TEST_F(DemoTest, WhileADemoPlaysThePauseMenuOffersNoSaveAndNoSaveIsMade) {
	Record({7});
	const std::vector<uint8_t> recorded = ReadFile("output.demo");
	struct during_s {
		const char* line;
		bool saves;
	};
	const during_s cases[] = {
		{"map alpha", true},
		{"recordsplashdemo alpha", true},
		{"playbackdemo output.demo", false},
	};
	zoxSaveManagerLocal& saves = zoxSaveManagerLocal::Get();
	for (const during_s& c : cases) {
		SCOPED_TRACE(c.line);
		WriteFile("output.demo", recorded);
		Run(c.line);
		EnterLevel();
		const uint32_t offered = zoxUIInGameMenuInstance::OfferedEntries();
		EXPECT_EQ((offered & (1u << zoxUIInGameMenuInstance::ENTRY_SAVE)) != 0, c.saves) << "the pause menu's Save";
		EXPECT_NE(offered & (1u << zoxUIInGameMenuInstance::ENTRY_LOAD), 0u) << "Load stays";
		EXPECT_EQ(saves.CanSave(), c.saves);
		if (!c.saves) {
			EXPECT_FALSE(saves.Save(1)) << "a slot";
			EXPECT_FALSE(saves.QuickSave()) << "the quick save key";
			Run("testsave");
			EXPECT_TRUE(Printed("testsave: nothing saved: a demo is playing\n"));
		}
		LeaveLevel();
	}
}

TEST_F(DemoTest, APlaybackOfARecordingOnlyTheBaseFolderHoldsSaysWhatItNeeds) {
	// The data reads a loose file only with developer 1: here it holds nothing.
	const fs::path empty = NewTestFolder("zoxDemoTestNoData");
	{
		ScopedFakePakFiles noData(empty);
		WriteFile("output.demo", {'Z', 'D', 'M', 'O', 2, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0});
		Run("playbackdemo output.demo");
		EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::StartPlayback: output.demo is a file of the base folder, which the "
							"game reads only with developer 1: give \"developer 1\", then playbackdemo output.demo\n"));
		EXPECT_FALSE(Printed("not found"));
		Run("playbackdemo gone.demo");
		EXPECT_TRUE(Printed("zoxMorvaneDemoLocal::StartPlayback: gone.demo not found\n"));
		EXPECT_FALSE(Demo().IsPlayingBack());
	}
	RemoveTestFolder(empty);
}

TEST_F(DemoTest, SplashDemosFollowTheirDefinitions) {
	Record({1});
	DefinitionTexts::Load({{"defs/splashInfo.txt",
		"intro { demoFile \"output.demo\" nextSplashDemo credits }\n"
		"credits { demoFile \"output.demo\" bJumpToCredits 1 }\n"
		"broken { demoFile \"missing.demo\" }\n"}});
	// Loading those texts cleared the riders.
	skins.emplace();

	Run("playbacksplashdemo broken");
	EXPECT_FALSE(Demo().SplashDemoActive()) << "a definition whose demo is missing runs nothing";
	EXPECT_EQ(Demo().GetActiveSplashDemoInfo(), nullptr);

	Run("playbacksplashdemo intro");
	ASSERT_TRUE(Demo().SplashDemoActive());
	EXPECT_STREQ(Demo().GetActiveSplashDemoInfo()->name.c_str(), "intro");
	EnterLevel();
	game.Tick(); // the one record
	game.Tick(); // past the end: the level ends, and once faded the next splash demo follows
	EXPECT_EQ(TickUntilAsked(), GAMESTATE_CHANGELEVEL);
	game.Tick(); // the play loop stops, the next splash demo starts
	ASSERT_TRUE(Demo().SplashDemoActive());
	EXPECT_STREQ(Demo().GetActiveSplashDemoInfo()->name.c_str(), "credits");
	ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_PLAYLOOP);
	game.Tick();
	for (int32_t tick = 0; tick < zoxPlayLoop::FIRST_UPDATE_TICK; ++tick) {
		game.Tick();
	}
	new WatchingActor;
	game.Tick();
	game.Tick();
	EXPECT_EQ(TickUntilAsked(), GAMESTATE_CREDITS) << "this one jumps to the credits";
}

// A playback replays someone's recorded run: however its file ends (used up,
// only a header, a record that is no number) the level it ends is not the
// player's, and the profile keeps what it held. The same level ended in play
// is recorded, so the profile does take a level's end here.
TEST_F(DemoTest, APlaybacksEndLeavesThePlayersProfileAsItWas) {
	DefinitionTexts::Load({{"defs/sp.txt", "SP_Level 0 { filename alpha bUnlocked 1 }\nSP_Level 1 { filename beta }\n"}});
	skins.emplace();
	zoxMorvaneProfileLocal& profile = *static_cast<zoxMorvaneProfileLocal*>(zoxGame::cProfile);
	const auto endLevelInPlay = [this]() {
		zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
		ASSERT_NE(level, nullptr);
		level->m_cTriggerMgr.SetLevelEnd();
		EXPECT_EQ(TickUntilAsked(), GAMESTATE_TITLESCREEN);
		game.Tick();
	};

	Record({1, 2, 3});
	const std::vector<uint8_t> recorded = ReadFile("output.demo");
	profile.Reset();
	zoxMorvaneGame::StartSinglePlayerLevel("alpha");
	EnterLevel();
	endLevelInPlay();
	ASSERT_TRUE(profile.HasLevelBeenPlayed(0)) << "a level the player ends is recorded";
	ASSERT_TRUE(profile.IsLevelUnlocked(1));

	std::vector<uint8_t> notNumber = recorded;
	const uint32_t nanBits = 0x7fc00000u;
	std::memcpy(notNumber.data() + 15 + 8 + 84 + 36 + 4, &nanBits, 4);
	const struct {
		const char* what;
		std::vector<uint8_t> bytes;
	} demos[] = {
		{"a recording played to its end", recorded},
		{"a header and seed alone", std::vector<uint8_t>(recorded.begin(), recorded.begin() + 15 + 8)},
		{"a header alone", std::vector<uint8_t>(recorded.begin(), recorded.begin() + 15)},
		{"a second record whose pitch is no number", notNumber},
	};
	for (const auto& demo : demos) {
		profile.Reset();
		const zoxStr before = profile.ToText();
		WriteFile("played.demo", demo.bytes);
		Run("playbackdemo played.demo");
		ASSERT_TRUE(Demo().IsPlayingBack()) << demo.what;
		EnterLevel();
		// The records run out (or stop at the damaged one), the level ends
		// and fades back to the title screen.
		for (int32_t tick = 0; tick < 120 && game.GetPendingGameState() == GAMESTATE_NONE; ++tick) {
			TickWithInput(tick);
		}
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << demo.what;
		game.Tick();
		EXPECT_FALSE(Demo().IsPlayingBack()) << demo.what;
		EXPECT_FALSE(profile.HasLevelBeenPlayed(0)) << demo.what;
		EXPECT_FALSE(profile.IsLevelUnlocked(1)) << demo.what << ": the next level stays locked";
		int hours = 0;
		int minutes = 0;
		int seconds = 0;
		EXPECT_FALSE(profile.GetLevelTime(0, hours, minutes, seconds)) << demo.what << ": no best time";
		EXPECT_STREQ(profile.ToText().c_str(), before.c_str()) << demo.what;
	}
	profile.Reset();
}

// A demo whose level cannot be played stops with the refusal, asked for
// from the title screen or during play (where the stop of the level being
// left is passed over, that one only): the next level the player starts is
// flown with the player's own input, not the demo's.
TEST_F(DemoTest, ADemoWhoseLevelIsRefusedStopsAndLeavesTheNextLevelToThePlayer) {
	Record({7});
	std::vector<uint8_t> refused = ReadFile("output.demo");
	// The same recording for level "broke", whose geometry is there but is none.
	std::memcpy(refused.data() + 8, "broke", 5);
	WriteFile("broke.demo", refused);
	WriteFile("levels/broke/broke.mxv", {'g', 'e', 'o', 'm'});
	for (const bool duringPlay : {false, true}) {
		SCOPED_TRACE(duringPlay ? "asked for during play" : "asked for from the title screen");
		if (duringPlay) {
			Run("map alpha");
			EnterLevel();
		}
		Run("playbackdemo broke.demo");
		ASSERT_TRUE(Demo().IsPlayingBack());
		ASSERT_EQ(game.GetPendingGameState(), GAMESTATE_CHANGELEVEL);
		game.Tick();
		EXPECT_EQ(game.GetPendingGameState(), GAMESTATE_TITLESCREEN) << "the level is refused";
		game.Tick();
		EXPECT_FALSE(Demo().IsPlayingBack()) << "the refusal stops the demo";

		Run("map alpha");
		EnterLevel();
		WatchingActor::seen.clear();
		TickWithInput(3);
		ASSERT_FALSE(WatchingActor::seen.empty());
		EXPECT_EQ(WatchingActor::seen.back().command.m_mouseX, 3) << "the player's own input, not the demo's 7";
		LeaveLevel();
	}
}
