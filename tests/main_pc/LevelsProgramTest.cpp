// Every level of the level list as the program plays it: each loads and
// plays its first seconds without a warning (the program copies each one to
// standard error, "Warning - ..."; those of its start-up are not the
// level's), and in each campaign level a bike with
// god mode, ridden over the path nodes by the developer command ridetoend,
// reaches the area that ends the level and the level ends. Every step waits
// on what the program prints.
#include "ProgramKeys.h"
#include "ProgramRun.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace levelsProgram {

using namespace programRun;

constexpr const char* kFadedIn = "zoxPlayLoop: the level has faded in\n";
constexpr const char* kBikePosition = "bikepos tick ";
// The online services' last word at start-up.
constexpr const char* kServicesReady = "Online: statistics and achievements read\n";
// Ticks (60 a second) of play after the fade-in that make its first seconds.
constexpr int kFirstSecondsTicks = 180;

struct level_s {
	const char* name;
	// The rule set: 0 is the campaign's, 1 free for all on an arena.
	int gameMode;
};

void PrintTo(const level_s& level, std::ostream* out) {
	*out << level.name;
}

// Every level of data/defs/levels.txt.
const level_s kLevels[] = {
	{"deepshaft", 0},
	{"ironworks", 0},
	{"floodgate", 0},
	{"cinderhold", 0},
	{"reactor", 0},
	{"crystalvault", 0},
	{"alpha", 1},
	{"crossfire", 1},
	{"undertow", 1},
	{"spire", 1},
};

// The warnings the program gave once the level began to load, one a line:
// each warning's text (standard error keeps them in order, but apart from
// the prints) found in the output after the change of level.
std::string LevelWarnings(const fs::path& folder) {
	const std::string errors = ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	const size_t loading = output.find("Game state: change level\n");
	if (loading == std::string::npos) {
		return "the level never began to load\n";
	}
	std::string warnings;
	size_t after = loading;
	for (size_t at = errors.find("Warning - "); at != std::string::npos; at = errors.find("Warning - ", at + 1)) {
		const size_t text = at + std::strlen("Warning - ");
		const std::string line = errors.substr(text, errors.find('\n', text) + 1 - text);
		const size_t printed = output.find(line, after);
		if (printed != std::string::npos) {
			warnings += line;
			after = printed + line.size();
		}
	}
	return warnings;
}

// The last play tick bikepos printed, -1 before any.
int LastBikeTick(const fs::path& folder) {
	const std::string output = ReadFile(folder / "stdout.capture");
	const size_t at = output.rfind(kBikePosition);
	return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + std::strlen(kBikePosition));
}

class LevelsProgram : public ::testing::TestWithParam<level_s> {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxLevelsXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const fs::path user = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
		// A settings file of its own: a first start warns that it has none.
		WriteFile(user / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
		const level_s& level = GetParam();
		WriteFile(user / "autoexec.cfg",
			kAnswerKeys + "developer 1\nsv_gamemode " + std::to_string(level.gameMode) +
				"\nbind f5 bikepos\nbind f6 god\nbind f7 \"ridetoend 0\"\nbind f8 \"" +
				(level.gameMode == 0 ? "map " : "netmap ") + level.name + "\"\n");
		program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	}
	void TearDown() override {
		if (program > 0) {
			kill(program, SIGTERM);
			EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
		}
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// Plays the level's first seconds; false (with a failure) when it did not.
	bool PlayFirstSeconds() {
		// Loaded once the online services have said their piece at start-up.
		if (!WaitForText(folder / "stdout.capture", kServicesReady, kWaitSeconds) ||
			!PressOnce(folder, display.name, "F8", "Game state: change level\n")) {
			ADD_FAILURE() << "the level did not begin to load:\n" << ReadFile(folder / "stdout.capture");
			return false;
		}
		if (!WaitForText(folder / "stdout.capture", kFadedIn, kWaitSeconds)) {
			ADD_FAILURE() << "the level did not fade in:\n" << ReadFile(folder / "stdout.capture");
			return false;
		}
		// The game's tick, counted from the first answer after the fade-in.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		int first = -1;
		while ((first < 0 || LastBikeTick(folder) < first + kFirstSecondsTicks) &&
			std::chrono::steady_clock::now() < deadline) {
			// Asked again only once the last question was taken and answered
			// or passed over.
			const size_t answers = TimesSaid(folder, kBikePosition);
			if (!PressUntil(folder, display.name, "F5", kBikePosition, answers + 1)) {
				break;
			}
			if (first < 0 && TimesSaid(folder, kBikePosition) > answers) {
				first = LastBikeTick(folder);
			}
		}
		if (first < 0 || LastBikeTick(folder) < first + kFirstSecondsTicks) {
			ADD_FAILURE() << "the level did not play " << kFirstSecondsTicks << " ticks past its fade-in";
			return false;
		}
		return true;
	}

	privateDisplay_t display;
	fs::path folder;
	pid_t program = -1;
};

TEST_P(LevelsProgram, TheLevelLoadsAndPlaysItsFirstSecondsWithoutAWarning) {
	ASSERT_TRUE(PlayFirstSeconds());
	EXPECT_EQ(LevelWarnings(folder), "");
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelsProgram, ::testing::ValuesIn(kLevels),
	[](const ::testing::TestParamInfo<level_s>& info) { return std::string(info.param.name); });

class CampaignRideProgram : public LevelsProgram {};

TEST_P(CampaignRideProgram, ABikeWithGodModeRiddenOverThePathNodesEndsTheLevel) {
	ASSERT_TRUE(PlayFirstSeconds());
	ASSERT_TRUE(PressOnce(folder, display.name, "F6", "God mode enabled\n")) << ReadFile(folder / "stdout.capture");
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "ridetoend: player 0 rides from node "))
		<< ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "ridetoend: player 0 reached node ", kWaitSeconds))
		<< ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "zoxPlayLoop: the round ended in tick ", kWaitSeconds))
		<< ReadFile(folder / "stdout.capture");
	EXPECT_EQ(LevelWarnings(folder), "");
}

INSTANTIATE_TEST_SUITE_P(Campaign, CampaignRideProgram, ::testing::ValuesIn(kLevels, kLevels + 6),
	[](const ::testing::TestParamInfo<level_s>& info) { return std::string(info.param.name); });


// Deepshaft's enemy file grown to the most records its count can say, as a
// mod: its first placement 32,767 times, each without a leader. Empty when
// the built file is not there.
std::string MostEnemiesMod() {
	const std::string real = ReadFile(fs::path(ZOX_GENERATED_DIR) / "levels" / "deepshaft" / "deepshaft.nme");
	constexpr size_t kHeader = 10;
	constexpr size_t kRecord = 56;
	if (real.size() < kHeader + kRecord) {
		return "";
	}
	std::string record = real.substr(kHeader, kRecord);
	record[50] = record[51] = static_cast<char>(0xff);
	std::string file = real.substr(0, 8) + std::string{static_cast<char>(0xff), static_cast<char>(0x7f)};
	for (int i = 0; i < 32767; ++i) {
		file += record;
	}
	ZipBuilder mod;
	mod.Add("levels/deepshaft/deepshaft.nme", file);
	const std::vector<uint8_t> bytes = mod.Build();
	return std::string(bytes.begin(), bytes.end());
}

// A level whose enemy file holds the most records loads the enemies a level
// runs, and a quit asked meanwhile (a termination signal or the key bound
// to quit) ends the program in order with status 0; the signal, sent as
// the file is read, before the level plays.
TEST(LongLoadProgram, AQuitWhileTheMostEnemiesLoadEndsTheProgramInOrder) {
	const std::string mod = MostEnemiesMod();
	ASSERT_FALSE(mod.empty()) << "the built deepshaft has no enemy file";
	// Printed as the enemies' file is read, before they spawn.
	const std::string reading =
		"levels/deepshaft/deepshaft.nme: 32767 records, more than the 1024 enemies a level runs";
	const struct {
		const char* what;
		// Pressed to quit; null: the termination signal.
		const char* key;
	} cases[] = {
		{"a termination signal", nullptr},
		{"the quit key", "F9"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		char pattern[] = "/tmp/zoxLongLoadXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		const fs::path folder = pattern;
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const fs::path user = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
		WriteFile(user / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
		WriteFile(user / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f9 quit\nmap deepshaft\n");
		WriteFile(folder / "enemies.zpf", mod);
		const pid_t program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "enemies.zpf"}, display.name);
		const fs::path output = folder / "stdout.capture";
		if (!WaitForText(output, reading, kWaitSeconds)) {
			kill(program, SIGTERM);
			WaitForExit(program, kWaitSeconds);
			FAIL() << "the enemy file was not read:\n" << LastLines(ReadFile(output));
		}
		if (c.key) {
			EXPECT_TRUE(PressOnce(folder, display.name, c.key, "Shutting down renderer\n")) << LastLines(ReadFile(output));
		} else {
			kill(program, SIGTERM);
		}
		const int status = WaitForExit(program, kWaitSeconds);
		const std::string said = ReadFile(output);
		EXPECT_EQ(status, 0) << LastLines(said) << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
		// The signal lands while the enemies spawn; the key is pressed once
		// the program answers keys, which a loaded machine may make later.
		if (!c.key) {
			EXPECT_NE(said.find("Termination signal 15 received"), std::string::npos) << LastLines(said);
			EXPECT_EQ(said.find(kFadedIn, said.find(reading)), std::string::npos) << "the level played on:\n" << said;
		}
		ExpectInOrder(said, kShutdown, c.what);
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}
}

// A demo of level alpha whose every tick record holds these yaw, pitch,
// forward and strafe values (bit for bit), as a damaged or hand-edited file
// may; ticks 0 leaves the header alone, without its seed.
std::string DamagedDemoMod(int ticks, float yaw, float pitch, float forward, float strafe) {
	std::string demo("ZDMO\x03\x00\x00\x00" "alpha\x00\x01", 15);
	const auto put32 = [&demo](uint32_t value) {
		for (int shift = 0; shift < 32; shift += 8) {
			demo += static_cast<char>((value >> shift) & 0xff);
		}
	};
	if (ticks > 0) {
		put32(0x1234);
		put32(0);
	}
	for (int tick = 0; tick < ticks; ++tick) {
		demo += std::string("\x00\x00", 2);
		put32(15);
		demo += std::string(30, '\0');
		for (float value : {yaw, pitch, forward, strafe}) {
			uint32_t bits = 0;
			std::memcpy(&bits, &value, 4);
			put32(bits);
		}
		for (int word = 4; word < 12; ++word) {
			put32(word == 4 ? static_cast<uint32_t>(tick) : 0);
		}
	}
	ZipBuilder mod;
	mod.Add("damaged.demo", demo);
	const std::vector<uint8_t> bytes = mod.Build();
	return std::string(bytes.begin(), bytes.end());
}

// Whatever state a damaged demo's playback leaves the game in (a bike
// flung by a huge forward value or turn, a record refused for a value that
// is no number, a file of a header alone), the playback ends, and then the
// quit key or a termination signal ends the program in order.
TEST(DamagedDemoProgram, TheQuitKeyAndTheSignalEndTheProgramAfterADamagedDemo) {
	const float huge = 1e30f;
	const float notNumber = std::numeric_limits<float>::quiet_NaN();
	const struct {
		const char* what;
		std::string mod;
	} demos[] = {
		{"forward 1e30", DamagedDemoMod(90, 0.0f, 0.0f, huge, 0.0f)},
		{"yaw and pitch 1e30", DamagedDemoMod(90, huge, huge, 0.0f, -huge)},
		{"pitch not a number", DamagedDemoMod(90, 0.0f, notNumber, 1.0f, 0.0f)},
		{"a header alone", DamagedDemoMod(0, 0.0f, 0.0f, 0.0f, 0.0f)},
	};
	const char* const quits[] = {"F9", nullptr};
	for (const auto& demo : demos) {
		for (const char* key : quits) {
			SCOPED_TRACE(std::string(demo.what) + (key ? ", the quit key" : ", a termination signal"));
			char pattern[] = "/tmp/zoxDamagedDemoXXXXXX";
			ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
			const fs::path folder = pattern;
			privateDisplay_t display;
			ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
			const fs::path user = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
			WriteFile(user / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
			WriteFile(user / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f9 quit\nplaybackdemo damaged.demo\n");
			WriteFile(folder / "demos.zpf", demo.mod);
			const pid_t program = StartProgram(folder, {"-window", "+g_showintromovie", "0", "demos.zpf"}, display.name);
			const fs::path output = folder / "stdout.capture";
			const bool ended = WaitForText(output, "zoxPlayLoop: the round's end faded out", 240);
			EXPECT_TRUE(ended) << "the playback's level did not end:\n" << LastLines(ReadFile(output));
			if (key) {
				EXPECT_TRUE(PressOnce(folder, display.name, key, "Shutting down renderer\n")) << LastLines(ReadFile(output));
			} else {
				kill(program, SIGTERM);
			}
			const int status = WaitForExit(program, kWaitSeconds);
			const std::string said = ReadFile(output);
			EXPECT_EQ(status, 0) << LastLines(said) << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
			ExpectInOrder(said, kShutdown, demo.what);
			std::error_code ignored;
			fs::remove_all(folder, ignored);
		}
	}
}

// The title screen's attract demos, written at build time: the first plays
// on its level to its end, then the one it names, which leads to the
// credits, without a warning on the way.
TEST(AttractDemosProgram, TheAttractDemosPlayOneAfterTheOtherIntoTheCreditsWithoutAWarning) {
	char pattern[] = "/tmp/zoxAttractXXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
	const fs::path folder = pattern;
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const fs::path user = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
	WriteFile(user / "zoxengine.cfg", "seta g_showintromovie \"0\"\n");
	WriteFile(user / "autoexec.cfg", kAnswerKeys + "developer 1\nbind f8 \"playbacksplashdemo attractMines\"\n");
	const pid_t program = StartProgram(folder, {"-window", "+g_showintromovie", "0"}, display.name);
	const fs::path output = folder / "stdout.capture";
	EXPECT_TRUE(WaitForText(output, "Game state: sign-in\n", kWaitSeconds)) << ReadFile(output);
	EXPECT_TRUE(PressOnce(folder, display.name, "F8", "Game state: play loop\n")) << ReadFile(output);
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Game state: play loop\n", 1, kWaitSeconds)) << "the second demo did not play:\n"
																		   << ReadFile(output);
	EXPECT_TRUE(WaitForText(output, "Game state: credits\n", kWaitSeconds)) << ReadFile(output);
	const std::string errors = ReadFile(folder / "stderr.txt");
	for (const char* text : {"zoxMorvaneDemoLocal", "not found"}) {
		EXPECT_EQ(errors.find(text), std::string::npos) << errors;
	}
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	std::error_code ignored;
	fs::remove_all(folder, ignored);
}

}
