// The whole single-player game as a new player meets it, and the demo it
// plays replayed exactly. Each test first records deepshaft with the game's
// own writer while the developer's pilot (pilottoend) flies the bike by its
// controls from the start to the exit, fighting and taking pickups on the
// way. The walk then starts on a fresh user folder with the intro movies on
// and goes by keys through the sign-in screen, the title's discs, the level
// select and deepshaft's description into the level; saves there from the
// pause menu; plays the recording to the level's real end at the exit;
// takes the intermission back to the title; loads the save from the title's
// load disc; ends that game from the pause menu and rolls the credits from
// their disc.
// Pictures at the stops are checked against a table (endtoend.expect, the
// ride's format) and kept under ZOX_TEST_SHOTS.
#include "game/framework/zoxMorvaneDemoFile.h"
#include "main_pc/ProgramRun.h"
#include "main_pc/ride/RideTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "main_pc/ProgramFakeKeys.h"

namespace singlePlayerWalk {

namespace fs = std::filesystem;
using namespace programRun;
using namespace rideTable;

// What the title says (developer 1) once its discs take keys again.
const std::string kDiscsTakeKeys = "Title discs take keys at tick ";

const std::vector<std::string> kArguments = {"-window", "-width", "640", "-height", "480", "+developer", "1"};

class SinglePlayerWalk : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxWalkXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
		table = ReadTable(ReadFile(ZOX_ENDTOEND_TABLE));
		ASSERT_TRUE(table.error.empty()) << ZOX_ENDTOEND_TABLE << ": " << table.error;
		setenv("ALSOFT_DRIVERS", "null", 1);
	}
	void TearDown() override {
		if (program > 0 && waitpid(program, nullptr, WNOHANG) == 0) {
			kill(-program, SIGKILL);
			waitpid(program, nullptr, 0);
		}
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}

	// A fresh user folder and a base folder with the pack and the demo
	// (once recorded).
	fs::path NewRun(const std::string& name, const std::string& autoexec) {
		folder = root / name;
		base = BaseFolderWithPack(folder / "base");
		WriteFile(base / "deepshaft.demo", std::string(demo.begin(), demo.end()));
		// The intro movies stand beside the program, as installed.
		fs::copy(fs::path(ZOX_PROGRAM_DIR) / "movies", base / "movies", fs::copy_options::recursive);
		WriteFile(folder / "xdg" / "Quorrin Studios" / "Morvaneth" / "autoexec.cfg", kAnswerKeys + autoexec);
		return folder;
	}
	std::string Output() const { return ReadFile(folder / "stdout.capture"); }

	// Presses and lets go of the key through the X test extension, as a
	// keyboard would; waits for the output to say text once more.
	bool Press(const char* key, const std::string& text) {
		const size_t before = TimesSaid(folder, text);
		return Tap(key) && WaitUntilSaidMore(folder, text, before);
	}
	// The key pressed and let go at once in the program's window through the
	// X test extension; false when there is no window yet.
	bool Tap(const char* key) { return FakeTap(display.name, key); }

	// The table's checks of the shot over a picture the key bound to
	// "screenshot" takes now; the picture is kept when ZOX_TEST_SHOTS names
	// a folder.
	void Shot(const std::string& shot) {
		const std::string name = TakeShot(folder, display.name, "F12", base);
		ASSERT_FALSE(name.empty()) << Output();
		ExpectShot(table, "endtoend.expect", "endtoend", shot, base / name);
	}
	// For a stop whose picture changes as the game runs on (a message that
	// fades, credits that roll), the program takes the picture itself in the
	// frame it says the line that key's binding waits for; the name it will
	// take. Empty when the binding was not answered.
	std::string ArmShot(const char* key) {
		const std::string name = NextShotName(base);
		return PressOnce(folder, display.name, key, "A screenshot waits for a line holding ") ? name : "";
	}
	// The table's checks of the picture an armed key asked for, once written.
	void ArmedShot(const std::string& shot, const std::string& name) {
		ASSERT_FALSE(name.empty()) << Output();
		ASSERT_TRUE(WaitUntilSaidMore(folder, "Saved Screenshot " + (base / name).string(), 0)) << Output();
		ExpectShot(table, "endtoend.expect", "endtoend", shot, base / name);
	}

	// Moves the cursor of the screen opened last from the row it starts on
	// to row, each step waited for; false on time-out.
	bool MoveCursor(const std::string& screen, int row) {
		const std::string cursor = "Menu cursor: 0, ";
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		std::string output = Output();
		size_t at = std::string::npos;
		while ((at = output.find(cursor, output.rfind("Menu opened: " + screen + "\n"))) == std::string::npos) {
			if (std::chrono::steady_clock::now() > deadline) {
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(20));
			output = Output();
		}
		for (int now = std::atoi(output.c_str() + at + cursor.size()); now != row;) {
			const char* key = now < row ? "Down" : "Up";
			now += now < row ? 1 : -1;
			if (!Press(key, cursor + std::to_string(now) + "\n")) {
				return false;
			}
		}
		return true;
	}

	// The label of the disc lit last; empty when none was said to be.
	std::string LitDisc() const {
		// Said on a move, and when a change of discs is done.
		const std::string lit = "lit: ";
		const std::string output = Output();
		const size_t at = output.rfind(lit);
		return at == std::string::npos ? "" : output.substr(at + lit.size(), output.find('\n', at) - at - lit.size());
	}
	// Keys to the title's disc labelled label: back out of the difficulty
	// discs, into the start game discs, along them (or along the main
	// discs to one of theirs); each key waited for.
	bool WalkDiscsTo(const std::string& label) {
		for (int step = 0; step < 12; ++step) {
			const std::string lit = LitDisc();
			if (lit == label) {
				return true;
			}
			const bool toMain = label.rfind("$wheel_main_", 0) == 0;
			const bool onMain = lit.rfind("$wheel_main_", 0) == 0;
			const bool onStart = lit.rfind("$wheel_start_", 0) == 0 || lit == "$wheel_back";
			const char* key = toMain ? (onMain ? "Up" : "Escape")
				: lit == "$wheel_main_startgame" ? "Return"
				: onStart                        ? "Down"
				: onMain                         ? "Up"
												 : "Escape";
			// Between two presses of one key the answer keys: the display may
			// pass over a key pressed again at once. A change of discs takes
			// no keys until it is done.
			const bool change = std::strcmp(key, "Return") == 0 || std::strcmp(key, "Escape") == 0;
			if (!TakeKeys(folder, display.name) || !Press(key, change ? kDiscsTakeKeys : "Title disc lit: ")) {
				return false;
			}
		}
		return false;
	}

	// deepshaft recorded by the game's own writer while the developer's pilot
	// flies the bike from the start to the exit, fighting and taking pickups
	// on the way; the recording ends with the level. Empty on a failure.
	std::vector<uint8_t> RecordDeepshaft() {
		// The walk chooses normal, as the recording is made.
		// The pilot flies at one tick a frame, as fast as frames are drawn.
		NewRun("record", "seta g_difficulty 1\ncl_timedemo 1\nbind f7 \"pilottoend 0\"\nrecordsplashdemo deepshaft\n");
		std::vector<std::string> arguments = kArguments;
		arguments.insert(arguments.end(), {"+g_showintromovie", "0", "-basepath", base.string()});
		program = StartProgram(folder, arguments, display.name);
		const fs::path output = folder / "stdout.capture";
		EXPECT_TRUE(WaitForText(output, "Recording deepshaft into ", kWaitSeconds)) << Output();
		EXPECT_TRUE(WaitForText(output, kFadedIn, kWaitSeconds)) << Output();
		EXPECT_TRUE(PressOnce(folder, display.name, "F7", "pilottoend: player 0 flies from node ")) << Output();
		EXPECT_TRUE(WaitForText(output, "pilottoend: player 0 reached node ", 300)) << Output();
		EXPECT_TRUE(WaitForText(output, "Wrote output.demo\n", kWaitSeconds)) << Output();
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << Output();
		program = -1;
		const std::string recorded = ReadFile(base / "output.demo");
		return ::testing::Test::HasFailure() ? std::vector<uint8_t>()
											 : std::vector<uint8_t>(recorded.begin(), recorded.end());
	}

	// The lines of a demo's playback that start with prefix, in order.
	static std::vector<std::string> Lines(const std::string& output, const std::string& prefix) {
		std::vector<std::string> lines;
		std::istringstream text(output);
		for (std::string line; std::getline(text, line);) {
			if (line.rfind(prefix, 0) == 0) {
				lines.push_back(line);
			}
		}
		return lines;
	}

	fs::path root;
	fs::path folder;
	fs::path base;
	table_s table;
	std::vector<uint8_t> demo;
	privateDisplay_t display;
	pid_t program = -1;
};

// ZOX_ENDTOEND_DEMO names a demo another build recorded (and kept under its
// ZOX_TEST_SHOTS): it is played instead of a new recording, and its build's
// hashes, beside it, must be this build's too.
TEST_F(SinglePlayerWalk, TheDeepshaftDemoPlaysBackToTheSameHashesTwice) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const char* given = std::getenv("ZOX_ENDTOEND_DEMO");
	if (given && *given) {
		const std::string bytes = ReadFile(given);
		demo.assign(bytes.begin(), bytes.end());
	} else {
		demo = RecordDeepshaft();
	}
	ASSERT_FALSE(demo.empty()) << (given ? given : "");
	size_t records = 0;
	ASSERT_EQ(zoxMorvaneDemoFile::Validate(demo.data(), demo.size(), &records), zoxMorvaneDemoFile::DEMO_OK);
	std::vector<std::vector<std::string>> runs;
	std::vector<std::vector<std::string>> objects;
	for (const char* run : {"first", "second"}) {
		SCOPED_TRACE(run);
		// One tick a frame, as fast as frames are drawn: the ticks, and so the
		// hashes, are the same as at the clock's pace.
		NewRun(run, "demohash 2\ncl_timedemo 1\nplaybackdemo deepshaft.demo\n");
		std::vector<std::string> arguments = kArguments;
		arguments.insert(arguments.end(), {"+g_showintromovie", "0", "-basepath", base.string()});
		program = StartProgram(folder, arguments, display.name);
		// The level ends at the exit: the title shows the intermission.
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Intermission of deepshaft: time ", 300)) << Output();
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << Output();
		program = -1;
		// At the exit, as flown: the playback followed the recording there.
		EXPECT_NE(Output().find("Var LEVEL_END modified with 1"), std::string::npos) << Output();
		runs.push_back(Lines(Output(), "Demo hash at tick "));
		objects.push_back(Lines(Output(), "Demo object "));
	}
	// Every 60th tick of the demo hashed; the state moves between hashes.
	ASSERT_EQ(runs[0].size(), records / 60) << Output();
	EXPECT_EQ(runs[0], runs[1]);
	// Where they part, the first object whose values differ.
	const auto parted = std::mismatch(objects[0].begin(), objects[0].end(), objects[1].begin(), objects[1].end());
	if (parted.first != objects[0].end() || parted.second != objects[1].end()) {
		ADD_FAILURE() << "first: " << (parted.first != objects[0].end() ? *parted.first : "(no more)")
					  << "\nsecond: " << (parted.second != objects[1].end() ? *parted.second : "(no more)");
	}
	std::vector<std::string> states;
	for (const std::string& line : runs[0]) {
		states.push_back(line.substr(line.find(": ")));
	}
	std::sort(states.begin(), states.end());
	EXPECT_GT(std::unique(states.begin(), states.end()) - states.begin(), 3) << "the hashes follow the state";
	std::string hashes;
	for (const std::string& line : runs[0]) {
		std::printf("%s\n", line.c_str());
		hashes += line + "\n";
	}
	if (given && *given) {
		const fs::path theirs = fs::path(given).replace_extension(".hashes");
		ASSERT_TRUE(fs::exists(theirs)) << theirs;
		EXPECT_EQ(hashes, ReadFile(theirs)) << "this build against the one that recorded " << given;
	}
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		fs::create_directories(keep, ignored);
		WriteFile(fs::path(keep) / "endtoend-deepshaft.demo", std::string(demo.begin(), demo.end()));
		WriteFile(fs::path(keep) / "endtoend-deepshaft.hashes", hashes);
	}
}

TEST_F(SinglePlayerWalk, ANewPlayerWalksFromTheSignInThroughDeepshaftToTheCredits) {
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	demo = RecordDeepshaft();
	ASSERT_FALSE(demo.empty());
	// The demo plays at one tick a frame, as fast as frames are drawn: the
	// same ticks as at the clock's pace, in less time. The key that asks for
	// the loaded game's picture puts the clock's pace back for the rest.
	NewRun("walk", "bind f7 \"cl_timedemo 1; playbackdemo deepshaft.demo\"\n"
				   "bind f8 \"cl_timedemo 0; screenshotonprint zoxPlayLoop: the level has faded in\"\n"
				   "bind f6 \"screenshotonprint ticks: A Quorrin Studios game\"\n");
	std::vector<std::string> arguments = kArguments;
	arguments.insert(arguments.end(), {"-basepath", base.string()});
	program = StartProgram(folder, arguments, display.name);

	// The intro movies, then the sign-in screen's prompt.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", 300)) << Output();
	for (const char* movie : {"Quorrin", "intro"}) {
		EXPECT_NE(Output().find(std::string("movies/") + movie + ".ogv played to its end\n"), std::string::npos)
			<< Output();
	}
	ExpectInOrder(Output(), {"Playing movies/Quorrin.ogv\n", "Playing movies/intro.ogv\n", "Game state: sign-in\n"},
		"the intro movies before the sign-in");
	Shot("signin");
	// Enter once, the prompt shown and keys taken: the screen fades out
	// after it, and a second press would be the title screen's.
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(Press("Return", "Game state: title screen\n")) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << Output();
	Shot("title");

	// Start game, single player, normal: the level select lists deepshaft first.
	// The menus keep the keys to themselves: the picture of the level's
	// first faded-in frame is asked for while the discs still pass keys on.
	const std::string deepshaft = ArmShot("F8");
	ASSERT_FALSE(deepshaft.empty()) << Output();
	// Each key once: the discs keep a key that comes in a flight for its
	// end, and the screens take theirs once open.
	const std::string chosen = "Title disc chosen at tick ";
	for (size_t step = 1; step <= 3; ++step) {
		ASSERT_TRUE(Press("Return", chosen)) << Output();
	}
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Level select lists ", kWaitSeconds)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", ": Deep Shaft", kWaitSeconds)) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUILevelSelectInstance", kWaitSeconds)) << Output();
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUILevelDescriptionInstance")) << Output();
	ASSERT_TRUE(Press("Return", "Game state: change level\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << Output();
	ArmedShot("deepshaft", deepshaft);

	// Saved from the pause menu into the first slot, which brings the pause
	// menu back; resumed, the demo plays the level again to its exit.
	const fs::path save = folder / "xdg" / "Quorrin Studios" / "Morvaneth" / "saves" / "save_00.sav";
	const std::string pause = "zoxUIInGameMenuInstance";
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(Press("Escape", "Menu opened: " + pause + "\n")) << Output();
	ASSERT_TRUE(MoveCursor(pause, 2)) << Output();
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUISaveMenuInstance\n")) << Output();
	ASSERT_TRUE(MoveCursor("zoxUISaveMenuInstance", 0)) << Output();
	ASSERT_TRUE(Press("Return", "Menu opened: " + pause + "\n")) << Output();
	ASSERT_TRUE(fs::exists(save)) << Output();
	// Resumed from its first row: the pause key would open it again.
	ASSERT_TRUE(MoveCursor(pause, 0)) << Output();
	ASSERT_TRUE(Press("Return", "Menu closed: " + pause + "\n")) << Output();
	const size_t playback = Output().size();
	ASSERT_TRUE(PressOnce(folder, display.name, "F7", "Game state: change level\n")) << Output();
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Intermission of deepshaft: time ", 300)) << Output();
	{
		// The exit's own line, fights won and a pickup taken on the way.
		const std::string played = Output().substr(playback);
		EXPECT_NE(played.find("Var LEVEL_END modified with 1"), std::string::npos) << played;
		EXPECT_NE(played.find("zoxMorvanePickup::OnPickup: player 0 took a pickup"), std::string::npos) << played;
		const std::string kills = ", kills ";
		const size_t at = played.find(kills, played.find("Intermission of deepshaft: time "));
		ASSERT_NE(at, std::string::npos) << played;
		EXPECT_GE(std::atoi(played.c_str() + at + kills.size()), 1) << played;
		EXPECT_EQ(played.find("playback ends"), std::string::npos) << played;
	}

	// A watched run unlocks nothing: the intermission's continue leads to the
	// level select, as the player's own progress stands; backed out of, the
	// discs step back to the start menu, whose load disc opens the load menu.
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUILevelSelectInstance\n")) << Output();
	const size_t takes = TimesSaid(folder, kDiscsTakeKeys);
	ASSERT_TRUE(Press("BackSpace", "Menu closed: zoxUILevelSelectInstance\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kDiscsTakeKeys, takes)) << Output();
	ASSERT_TRUE(WalkDiscsTo("$wheel_start_loadgame")) << Output();
	const std::string loaded = ArmShot("F8");
	ASSERT_FALSE(loaded.empty()) << Output();
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUILoadMenuInstance\n")) << Output();
	const size_t fadedIn = TimesSaid(folder, kFadedIn);
	ASSERT_TRUE(Press("Return", "Loaded the saved game of slot 1\n")) << Output();
	ASSERT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << Output();
	ArmedShot("loaded", loaded);

	// The pause key (Escape) opens the pause menu, whose end of the game,
	// confirmed, leads back to the title; its credits disc rolls the
	// credits, and a press leaves them.
	const size_t titles = TimesSaid(folder, "Game state: title screen\n");
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(Press("Escape", "Menu opened: zoxUIInGameMenuInstance\n")) << Output();
	ASSERT_TRUE(MoveCursor("zoxUIInGameMenuInstance", 6)) << Output();
	ASSERT_TRUE(Press("Return", "Menu opened: zoxUIConfirmMenuInstance\n")) << Output();
	ASSERT_TRUE(MoveCursor("zoxUIConfirmMenuInstance", 0)) << Output();
	const size_t ended = TimesSaid(folder, kDiscsTakeKeys);
	ASSERT_TRUE(Press("Return", "Game state: title screen\n")) << Output();
	ASSERT_GT(TimesSaid(folder, "Game state: title screen\n"), titles);
	ASSERT_TRUE(WaitUntilSaidMore(folder, kDiscsTakeKeys, ended)) << Output();
	ASSERT_TRUE(WalkDiscsTo("$wheel_main_credits")) << Output();
	const std::string credits = ArmShot("F6");
	ASSERT_FALSE(credits.empty()) << Output();
	ASSERT_TRUE(TakeKeys(folder, display.name)) << Output();
	ASSERT_TRUE(Press("Return", "Game state: credits\n")) << Output();
	// The picture waits for the first line in yellow to stand whole on the
	// screen, after the fade-in: where the roll has got to by the frame it
	// is taken in is not a matter of the clock.
	ASSERT_TRUE(WaitUntilSaidMore(folder, "zoxMorvaneCredits: faded in after ", 0)) << Output();
	ArmedShot("credits", credits);
	ExpectInOrder(Output(), {"zoxMorvaneCredits: faded in after ", "ticks: A Quorrin Studios game\n"},
		"the credits' yellow line whole after their fade-in");
	// Once: faded in, they leave on the first key.
	ASSERT_TRUE(Press("Return", "zoxMorvaneCredits: asked to leave after ")) << Output();

	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << Output();
	program = -1;
	const std::string output = Output();
	ExpectInOrder(output, kShutdown, "shutdown");
	for (const char* fault : {"Assertion", "not found\n"}) {
		std::istringstream lines(output);
		for (std::string line; std::getline(lines, line);) {
			EXPECT_EQ(line.find(fault), std::string::npos) << line;
		}
	}
}

}
