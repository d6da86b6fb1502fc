// The program end to end, run as a user runs it: "Morvaneth -window" with
// "+" settings, `quit` given by a configuration script in the user folder.
// It must start every service, print "Running game session", run a frame,
// shut everything down in order and exit with status 0, leaving
// "stderr.txt" in its working folder and the user configuration written.
// Each run has its own working folder and user folder (XDG_DATA_HOME).
#include "main_pc/ProgramRun.h"

#include <gtest/gtest.h>

#include <png.h>

#include <regex>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace programRun;

// What a fatal error ends the program with (zoxPlatformApp::ERROR_EXIT_STATUS).
constexpr int kFatalErrorStatus = 42;

struct run_s {
	int status = -1;        // exit status; -1 when the program did not exit by itself
	std::string output;     // its standard output
	std::string errors;     // what it wrote to the standard error it was started with
};


using environment_t = std::vector<std::pair<std::string, std::string>>;

// Runs the program in folder with its user data under folder/xdg, with the
// environment's variables set; under a private virtual display when none is set.
run_s RunProgram(const fs::path& folder, const std::vector<std::string>& arguments, const environment_t& environment = {}) {
	const fs::path outputPath = folder / "stdout.capture";
	fs::remove(folder / "stderr.txt");
	std::vector<std::string> command;
	if (!std::getenv("DISPLAY")) {
		command = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset"};
	}
	command.insert(command.end(), {ZOX_PROGRAM, kLoopbackOnly[0], kLoopbackOnly[1]});
	command.insert(command.end(), arguments.begin(), arguments.end());

	// xvfb-run's display is in the program's group: a run that does not end
	// is ended with both.
	const pid_t child = fork();
	if (child == 0) {
		setpgid(0, 0);
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (chdir(folder.c_str()) != 0) {
			_exit(126);
		}
		setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
		for (const auto& [name, value] : environment) {
			setenv(name.c_str(), value.c_str(), 1);
		}
		const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(output, STDOUT_FILENO);
		const int errors = open((folder / "stderr.capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(errors, STDERR_FILENO);
		std::vector<char*> argv;
		for (std::string& argument : command) {
			argv.push_back(argument.data());
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	if (child > 0) {
		setpgid(child, child);
		StartedProcessGroups::Add(child);
	}
	run_s run;
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	bool fatalSeen = false;
	for (;;) {
		siginfo_t ended{};
		if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child) {
			// What xvfb-run started goes with it, while its number is still ours.
			kill(-child, SIGKILL);
			waitpid(child, &status, 0);
			StartedProcessGroups::Forget(child);
			break;
		}
		// A fatal error waits on its box: nobody will click it here, so the
		// run ends at once (the box gives way to SIGTERM) and says why.
		const std::string errors = fatalSeen ? "" : ReadFile(folder / "stderr.txt");
		if (!fatalSeen && errors.find("Error - ") != std::string::npos) {
			fatalSeen = true;
			ADD_FAILURE() << "the program ended with a fatal error:\n" << errors;
			kill(child, SIGTERM);
		}
		if (std::chrono::steady_clock::now() > deadline) {
			StartedProcessGroups::End(child);
			ADD_FAILURE() << "the program did not end within " << kWaitSeconds << " s";
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	if (WIFEXITED(status)) {
		run.status = WEXITSTATUS(status);
	}
	run.output = ReadFile(outputPath);
	run.errors = ReadFile(folder / "stderr.capture");
	return run;
}


const std::vector<std::string> kStartUp = {
	"Cvar System Initialized\n",
	"File System Initialized\n",
	"zoxPakFileLocal::LoadZipFile: Loading",
	"Input Initialized\n",
	"SDL Initialized\n",
	"Video Initialized\n",
	"Initializing RHI and renderer\n",
	"Initializing Rendering Hardware Interface\n",
	"Running game session\n",
	"Archive key built",
};


class MorvanethProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxMorvanethXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		userFolder = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// The program runs from another folder: its data pack must still be found
	// beside the program without "-basepath". The intro movies are left out
	// except where a test is about them.
	std::vector<std::string> Arguments(std::initializer_list<std::string> extra) {
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0"};
		arguments.insert(arguments.end(), extra);
		return arguments;
	}

	fs::path folder;
	fs::path userFolder;
};

TEST_F(MorvanethProgram, AFirstStartRunsAFrameAndQuitsFromAConfigurationScript) {
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s run = RunProgram(folder, Arguments({"+cl_maxlatetics", "7"}));

	EXPECT_EQ(run.status, 0) << run.output;
	ExpectInOrder(run.output, kStartUp, "start-up");
	ExpectInOrder(run.output, kShutdown, "shutdown");
	EXPECT_TRUE(fs::exists(folder / "stderr.txt")) << "standard error goes to stderr.txt in the working folder";
	EXPECT_EQ(run.output.find("Warning: zoxengine.cfg not found"), std::string::npos) << "a first start is no fault";
	EXPECT_NE(run.output.find("No zoxengine.cfg yet: a first start, on the default settings\n"), std::string::npos)
		<< run.output;

	const std::string config = ReadFile(userFolder / "zoxengine.cfg");
	EXPECT_NE(config.find("seta cl_maxlatetics \"7\""), std::string::npos)
		<< "the game's Stop writes the configuration with the \"+\" setting:\n" << config;
	EXPECT_NE(config.find("bind "), std::string::npos) << "the default bindings were run and saved:\n" << config;
}

TEST_F(MorvanethProgram, ALaterStartRunsTheUserConfigurationAndQuits) {
	WriteFile(userFolder / "zoxengine.cfg",
		"seta v_width \"640\"\r\nseta v_height \"480\"\r\nseta cl_engineFPS \"30\"\r\nquit\r\n");
	const run_s run = RunProgram(folder, Arguments({"+cl_engineHZ", "30"}));

	EXPECT_EQ(run.status, 0) << run.output;
	ExpectInOrder(run.output, kShutdown, "shutdown");
	EXPECT_EQ(run.output.find("Warning: zoxengine.cfg not found"), std::string::npos);

	const std::string config = ReadFile(userFolder / "zoxengine.cfg");
	EXPECT_NE(config.find("seta v_width \"640\""), std::string::npos) << config;
	EXPECT_NE(config.find("seta cl_engineFPS \"30\""), std::string::npos)
		<< "a user configuration keeps its frame rate:\n" << config;
}

// A configuration that is empty, too large, or no script at all (UTF-16,
// binary) runs nothing: the game starts from the default bindings, not from
// autoexec's alone, saves those, and keeps a refused file beside.
TEST_F(MorvanethProgram, AnEmptyOrRefusedConfigurationStartsFromTheDefaultBindings) {
	std::string utf16 = "\xff\xfe";
	for (char c : std::string("bind k \"fireprimary\"\r\nseta v_width \"640\"\r\n")) {
		utf16 += c;
		utf16 += '\0';
	}
	std::string binary;
	for (int i = 0; i < 900; ++i) {
		binary += static_cast<char>((i * 131 + 7) & 0xff);
	}
	std::string oversized(1048577, ' ');
	oversized.replace(0, 24, "bind k \"fireprimary\"\r\n\r\n");
	struct case_s {
		const char* what;
		std::string file;
		bool kept;
	};
	const case_s cases[] = {
		{"empty", "", false},
		{"over 1 MB", oversized, true},
		{"UTF-16", utf16, true},
		{"binary", binary, true},
	};
	for (const case_s& c : cases) {
		fs::remove_all(userFolder);
		fs::create_directories(userFolder);
		WriteFile(userFolder / "zoxengine.cfg", c.file);
		WriteFile(userFolder / "autoexec.cfg", "bind j \"echo jumped\"\nquit\n");
		const run_s run = RunProgram(folder, Arguments({}));
		EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
		EXPECT_NE(run.output.find("zoxengine.cfg is empty or was refused: starting from the default settings\n"),
			std::string::npos)
			<< c.what << "\n" << run.output;
		const std::string config = ReadFile(userFolder / "zoxengine.cfg");
		EXPECT_NE(config.find("bind w \"forward\""), std::string::npos) << c.what << ": the default bindings:\n" << config;
		EXPECT_NE(config.find("bind j \"echo jumped\""), std::string::npos) << c.what << ": and autoexec's:\n" << config;
		EXPECT_EQ(fs::exists(userFolder / "zoxengine.cfg.refused"), c.kept) << c.what;
		if (c.kept) {
			EXPECT_EQ(ReadFile(userFolder / "zoxengine.cfg.refused"), c.file) << c.what << ": kept whole";
		}
	}
}

// A configuration cut short keeps what it holds and takes every binding it
// does not mention from the defaults; a folder under its name is refused,
// named, and moved aside, not read as a first start on every start.
TEST_F(MorvanethProgram, ACutOrMisplacedConfigurationStartsWithEveryBinding) {
	struct case_s {
		const char* what;
		const char* file;  // null: a folder
		const char* said;  // in the output
	};
	const case_s cases[] = {
		{"cut short", "bind k \"fireprimary\"\r\nbind mouse_left \"echo kept\"\r\nseta v_wi",
			"zoxengine.cfg does not mention every binding: the rest are the defaults\n"},
		{"a folder", nullptr, "zoxengine.cfg is a folder, not a file; not run\n"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove_all(userFolder);
		fs::create_directories(userFolder);
		if (c.file) {
			WriteFile(userFolder / "zoxengine.cfg", c.file);
		} else {
			fs::create_directories(userFolder / "zoxengine.cfg" / "inside");
		}
		WriteFile(userFolder / "autoexec.cfg", "quit\n");
		const run_s run = RunProgram(folder, Arguments({}));
		EXPECT_EQ(run.status, 0) << run.output;
		EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
		EXPECT_EQ(run.output.find("a first start"), std::string::npos) << run.output;
		const std::string config = ReadFile(userFolder / "zoxengine.cfg");
		EXPECT_NE(config.find("bind w \"forward\""), std::string::npos) << "a default binding:\n" << config;
		if (c.file) {
			EXPECT_NE(config.find("bind k \"fireprimary\""), std::string::npos) << "the file's own:\n" << config;
			EXPECT_NE(config.find("bind mouse_left \"echo kept\""), std::string::npos) << config;
			EXPECT_EQ(config.find("bind mouse_left \"fireprimary\""), std::string::npos)
				<< "a key the file binds keeps its binding alone:\n" << config;
		} else {
			EXPECT_TRUE(fs::is_directory(userFolder / "zoxengine.cfg.refused" / "inside")) << "moved aside whole";
		}
	}
}

// A configuration saved while Enter still opened the pause menu: the pause
// moves to Escape (and the pad's Start) instead of staying on the key that
// selects, and the rest of the player's bindings stay as they were.
TEST_F(MorvanethProgram, AnOldConfigurationsPauseBindingMovesFromEnterToEscape) {
	WriteFile(userFolder / "zoxengine.cfg",
		"bind enter \"*menu_select\"\r\nbind enter \"menu_activate\"\r\nbind escape \"*menu_back\"\r\n"
		"bind joy_0 \"*menu_select\"\r\nbind joy_0 \"menu_activate\"\r\nbind k \"fireprimary\"\r\n");
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s run = RunProgram(folder, Arguments({}));
	EXPECT_EQ(run.status, 0) << run.output;

	const std::string config = ReadFile(userFolder / "zoxengine.cfg");
	struct binding_s {
		const char* line;
		bool kept;
	};
	const binding_s kBindings[] = {
		{"bind enter \"menu_activate\"", false},
		{"bind joy_0 \"menu_activate\"", false},
		{"bind escape \"menu_activate\"", true},
		{"bind joy_6 \"menu_activate\"", true},
		{"bind enter \"*menu_select\"", true},
		{"bind escape \"*menu_back\"", true},
		{"bind joy_0 \"*menu_select\"", true},
		{"bind k \"fireprimary\"", true},
	};
	for (const binding_s& b : kBindings) {
		EXPECT_EQ(config.find(b.line) != std::string::npos, b.kept) << b.line << "\n" << config;
	}
}

// The online service is chosen by ZOX_ONLINE before anything else starts. The
// default, the local network's, signs the desktop's player in under their
// name at the first frame, the offline one in the offline mode; without a
// service the start fails into the online log, saying what failed and what
// ZOX_ONLINE takes instead, and the game runs on.
TEST_F(MorvanethProgram, TheGameRunsAndEndsCleanlyWithTheDefaultServiceTheOfflineOneAndNone) {
	struct case_s {
		const char* service;
		const char* logged;
	};
	const case_s kCases[] = {
		{"", "Online: signed in as 'Tester' on the local network (lobbies found on UDP port 5028)\n"},
		{"offline", "Online: signed in as 'Tester' offline (no lobbies: games by address only)\n"},
		{"none", "Online: the online service did not start (no online service): "},
	};
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	for (const case_s& c : kCases) {
		SCOPED_TRACE(c.service);
		fs::remove(folder / "zoxGalaxy.log");
		const run_s run = RunProgram(folder, Arguments({}), {{"ZOX_ONLINE", c.service}, {"USERNAME", "Tester"}});
		EXPECT_EQ(run.status, 0) << run.output;
		ExpectInOrder(run.output, kStartUp, "start-up");
		ExpectInOrder(run.output, kShutdown, "shutdown");
		const std::string log = ReadFile(folder / "zoxGalaxy.log");
		EXPECT_NE(log.find(c.logged), std::string::npos) << "the online log, in the working folder:\n" << log;
		EXPECT_NE(run.output.find(c.logged), std::string::npos) << "the online log's lines reach the output too";
	}
}

TEST_F(MorvanethProgram, TheDesktopPlayersProfileIsReadAtStartAndWrittenAtTheEnd) {
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s first = RunProgram(folder, Arguments({}));
	ASSERT_EQ(first.status, 0) << first.output;
	std::string profile = ReadFile(userFolder / "profile.zdict");
	ASSERT_NE(profile.find("profile"), std::string::npos) << "the first run writes the profile:\n" << profile;

	// A statistic the next run can only keep by reading the file first.
	const size_t open = profile.find('{');
	ASSERT_NE(open, std::string::npos) << profile;
	profile.insert(open + 1, "\n\t\"stat.handwritten\" \"7\"");
	WriteFile(userFolder / "profile.zdict", profile);
	const run_s second = RunProgram(folder, Arguments({}));
	ASSERT_EQ(second.status, 0) << second.output;
	EXPECT_NE(ReadFile(userFolder / "profile.zdict").find("stat.handwritten \"7\""), std::string::npos)
		<< ReadFile(userFolder / "profile.zdict");
}

TEST_F(MorvanethProgram, WithoutASoundDeviceTheGameRunsSilentAfterOneWarning) {
	// OpenAL Soft's wave writer opens no device without a file to write: a
	// machine without a sound card, on any machine.
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s run = RunProgram(folder, Arguments({}), {{"ALSOFT_DRIVERS", "wave"}});

	EXPECT_EQ(run.status, 0) << run.output << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
	const std::string warning = "No sound device: running without sound\n";
	const size_t at = run.output.find(warning);
	EXPECT_NE(at, std::string::npos) << run.output;
	EXPECT_EQ(run.output.find(warning, at + 1), std::string::npos) << "warned once:\n" << run.output;
	ExpectInOrder(run.output, {warning, "Sound System Initialized (", "Running game session\n"}, "silent start");
	ExpectInOrder(run.output, kShutdown, "shutdown");
}

TEST_F(MorvanethProgram, ABindingMadeInOneRunIsWrittenBeforeTheSettingsAndReadBackInTheNext) {
	WriteFile(userFolder / "autoexec.cfg", "bind j \"echo jumped\"\nquit\n");
	const run_s first = RunProgram(folder, Arguments({}));
	ASSERT_EQ(first.status, 0) << first.output;

	const std::string written = ReadFile(userFolder / "zoxengine.cfg");
	const size_t binding = written.find("bind j \"echo jumped\"\r\n");
	const size_t firstSetting = written.find("seta ");
	ASSERT_NE(binding, std::string::npos) << written;
	ASSERT_NE(firstSetting, std::string::npos) << written;
	EXPECT_LT(binding, firstSetting) << "bind lines come before the seta lines:\n" << written;
	EXPECT_LT(written.rfind("bind "), firstSetting) << written;

	// The second run has no script binding the key: only the configuration can bring it back.
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s second = RunProgram(folder, Arguments({}));
	ASSERT_EQ(second.status, 0) << second.output;
	EXPECT_NE(ReadFile(userFolder / "zoxengine.cfg").find("bind j \"echo jumped\"\r\n"), std::string::npos)
		<< "the binding read back from the configuration is written again";
}
}

namespace {

// Pixels of the top-left width x height area (where the overlay draws, away
// from the cursor in the window's middle) differing from the corner pixel.
size_t PixelsUnlikeTheCorner(const std::vector<unsigned char>& pixels, int imageWidth, int width, int height) {
	size_t count = 0;
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width && x < imageWidth; ++x) {
			const size_t i = (static_cast<size_t>(y) * imageWidth + x) * 4;
			if (i + 3 >= pixels.size()) {
				return count;
			}
			if (pixels[i] != pixels[0] || pixels[i + 1] != pixels[1] || pixels[i + 2] != pixels[2]) {
				count += 1;
			}
		}
	}
	return count;
}

}

TEST_F(MorvanethProgram, AScreenshotShowsTheStatisticsOverlayTurnedOnByAScript) {
	struct run_case_s {
		const char* script;
		bool overlay;
	};
	const run_case_s cases[] = {
		{"screenshot\nquit\n", false},
		{"stat engine\nscreenshot\nquit\n", true},
	};
	// What else a start-up frame shows there depends on how far the start got
	// when the picture was taken (a loaded machine gets further): the overlay
	// is what the script adds over the plain run's picture.
	size_t plain = 0;
	for (const run_case_s& c : cases) {
		// A base folder of its own, holding the data pack: screenshots go there.
		const fs::path base = BaseFolderWithPack(folder / (c.overlay ? "withOverlay" : "plain"));
		WriteFile(userFolder / "autoexec.cfg", c.script);
		const run_s run = RunProgram(folder, Arguments({"-basepath", base.string()}));

		ASSERT_EQ(run.status, 0) << run.output;
		EXPECT_NE(run.output.find("Saved Screenshot " + (base / "shot000.png").string()), std::string::npos)
			<< run.output;
		int width = 0;
		int height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / "shot000.png", width, height);
		ASSERT_FALSE(pixels.empty()) << c.script;
		EXPECT_GT(width, 0);
		const size_t unlike = PixelsUnlikeTheCorner(pixels, width, 600, 200);
		if (c.overlay) {
			EXPECT_GT(unlike, plain + 500u) << "the overlay's rows and text are in the picture";
		} else {
			plain = unlike;
		}
	}
}

// Ends asked for from outside the game: a termination signal and the display
// going away, during start-up, during play and while a fatal box is up. Each
// run has a display of its own, so that it can be taken away.
namespace {

// Whether any process of the group is still there (a message box's, say)
// kWaitSeconds after the program ended: one going with it may take a while
// to be gone on a loaded machine.
bool GroupLeftBehind(pid_t group) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (kill(-group, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	const bool left = kill(-group, 0) == 0;
	if (left) {
		kill(-group, SIGKILL);
	}
	return left;
}

// Whether a process of the group other than the program itself exists: the
// box SDL shows in a process of its own.
bool BoxProcessUp(pid_t program, int seconds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < deadline) {
		// A program that has ended (a zombie until it is waited for) shows no box.
		const std::string own = ReadFile(fs::path("/proc") / std::to_string(program) / "stat");
		const size_t ownNameEnd = own.rfind(')');
		if (ownNameEnd == std::string::npos || ownNameEnd + 2 >= own.size() || own[ownNameEnd + 2] == 'Z') {
			return false;
		}
		for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
			const std::string stat = ReadFile(entry.path() / "stat");
			const size_t nameEnd = stat.rfind(')');
			if (nameEnd == std::string::npos || nameEnd + 4 >= stat.size()) {
				continue;
			}
			if (std::atoi(stat.c_str() + nameEnd + 4) == program) {
				return true;
			}
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	return false;
}

}

TEST_F(MorvanethProgram, AnEndAskedFromOutsideSavesTheSettingsAndEndsInOrder) {
	struct case_s {
		const char* what;
		const char* waitFor; // in the program's standard output
		bool removeDisplay;  // else SIGTERM
		const char* told;
	};
	const case_s cases[] = {
		{"SIGTERM during start-up", "Cvar System Initialized\n", false, "Termination signal 15 received"},
		{"SIGTERM during play", "Game state: sign-in\n", false, "Termination signal 15 received"},
		{"the display going away as play starts", "Archive key built", true, "The display went away"},
		// The main thread then draws loading frames: the draw that asks about
		// the window on the dead connection must not be carried through.
		{"the display going away as the frame loop starts", "Running game session\n", true, "The display went away"},
		{"the display going away during play", "Game state: sign-in\n", true, "The display went away"},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove(userFolder / "zoxengine.cfg");
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({"+cl_maxlatetics", "7"}), display.name);
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", c.waitFor, kWaitSeconds)) << ReadFile(folder / "stdout.capture");
		if (c.removeDisplay) {
			display.Remove();
		} else {
			kill(program, SIGTERM);
		}
		const int status = WaitForExit(program, kWaitSeconds);
		const std::string output = ReadFile(folder / "stdout.capture");
		EXPECT_EQ(status, 0) << output << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
		EXPECT_NE(output.find(c.told), std::string::npos) << output;
		ExpectInOrder(output, {"Running game session\n", "Shutting down renderer\n", "Shutting down SDL\n"}, c.what);
		EXPECT_NE(ReadFile(userFolder / "zoxengine.cfg").find("seta cl_maxlatetics \"7\""), std::string::npos)
			<< "the settings were saved";
		EXPECT_FALSE(GroupLeftBehind(program));
	}
}

// However far start-up has got (the data pack mounted, the sound device or
// the window opening, an intro movie playing), a termination signal ends
// the program in order with status 0 at its first frame, the rest of
// start-up unwaited for: no intro movie plays to its end, a movie playing
// stops at once and the next does not start.
TEST_F(MorvanethProgram, SIGTERMAnywhereInStartUpEndsTheProgramPromptlyAndInOrder) {
	struct case_s {
		const char* what;
		const char* waitFor; // in the program's standard output
		const char* stopped; // the movie playing then, said to have stopped; null: none
		const char* unshown; // a movie that must not start after it; null: none
	};
	// The intro movies (2 s and 2.5 s) start once the scripts are ready.
	const case_s cases[] = {
		{"as the data pack is mounted", "zoxPakFileLocal::LoadZipFile: Loading", nullptr, nullptr},
		{"as the sound device opens", "Sound System Initialized", nullptr, nullptr},
		{"as the window opens", "Video Initialized\n", nullptr, nullptr},
		{"as the device's context starts", "Initializing Rendering Hardware Interface\n", nullptr, nullptr},
		{"during the studio's card", "Playing movies/Quorrin.ogv\n", "movies/Quorrin.ogv stopped\n",
			"Playing movies/intro.ogv\n"},
		{"during the game's title card", "Playing movies/intro.ogv\n", "movies/intro.ogv stopped\n", nullptr},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		fs::remove(userFolder / "zoxengine.cfg");
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, {"-window", "+cl_maxlatetics", "7"}, display.name);
		ASSERT_TRUE(WaitForText(folder / "stdout.capture", c.waitFor, kWaitSeconds)) << ReadFile(folder / "stdout.capture");
		kill(program, SIGTERM);
		const int status = WaitForExit(program, kWaitSeconds);
		const std::string output = ReadFile(folder / "stdout.capture");
		EXPECT_EQ(status, 0) << "neither an abort (134) nor a crash:\n" << output << "\nstderr.txt:\n"
							 << ReadFile(folder / "stderr.txt");
		// What the signal found under way is not waited for.
		EXPECT_EQ(output.find(" played to its end\n", output.find(c.waitFor)), std::string::npos)
			<< "a movie was waited for:\n" << output;
		if (c.stopped) {
			EXPECT_NE(output.find(c.stopped), std::string::npos) << output;
		}
		if (c.unshown) {
			EXPECT_EQ(output.find(c.unshown), std::string::npos) << "the next movie started:\n" << output;
		}
		EXPECT_NE(output.find("Termination signal 15 received"), std::string::npos) << output;
		ExpectInOrder(output, {"Running game session\n", "Shutting down renderer\n", "Shutting down SDL\n"}, c.what);
		EXPECT_NE(ReadFile(userFolder / "zoxengine.cfg").find("seta cl_maxlatetics \"7\""), std::string::npos)
			<< "the settings were saved";
		EXPECT_FALSE(GroupLeftBehind(program));
	}
}

TEST_F(MorvanethProgram, AFatalBoxGivesWayToSIGTERMAndToTheDisplayGoingAway) {
	struct case_s {
		const char* what;
		bool removeDisplay; // else SIGTERM
		int status;
	};
	const case_s cases[] = {
		{"SIGTERM ends the program at once", false, 128 + SIGTERM},
		// The fatal error's own status: a failure, not an abort with its core.
		{"a display that goes away takes the box with it", true, kFatalErrorStatus},
	};
	WriteFile(userFolder / "autoexec.cfg", "testerror \"it broke\"\n");
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({}), display.name);
		ASSERT_TRUE(WaitForText(folder / "stderr.txt", "Error - it broke", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
		if (!BoxProcessUp(program, 60)) {
			WaitForExit(program, 10);
			GTEST_SKIP() << "no message box can be shown on this display (SDL needs the X core fonts, xfonts-base)";
		}
		if (c.removeDisplay) {
			display.Remove();
		} else {
			kill(program, SIGTERM);
		}
		// A box waited on would never let the program end (-1: killed at the deadline).
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), c.status) << "the box was not waited on";
		EXPECT_FALSE(GroupLeftBehind(program)) << "the box's process is gone with the program";
	}
}

TEST_F(MorvanethProgram, StartUpScriptsMayCallScriptFilesAndFileProblemReports) {
	// Both commands need what start-up has not made yet when the script runs:
	// the script engine and a drawn frame.
	const fs::path base = BaseFolderWithPack(folder / "base");
	WriteFile(base / "hello.txt", "void hello(void) { App.Print(\"hello from a start-up script\"); }\n");
	WriteFile(userFolder / "autoexec.cfg", "callfile hello.txt hello\nbugit report\nquit\n");
	const run_s run = RunProgram(folder, Arguments({"-basepath", base.string()}));

	ASSERT_EQ(run.status, 0) << run.output;
	ExpectInOrder(run.output, {"callfile hello.txt: held until the script system has started\n",
		"hello from a start-up script", "Script System Initialized\n"}, "held call");
	EXPECT_TRUE(fs::exists(base / "report.txt")) << run.output;
	// A JPEG of the first frame: its start marker and more than a header.
	const std::string picture = ReadFile(base / "report.jpg");
	ASSERT_GT(picture.size(), 600u) << "the picture holds a frame";
	EXPECT_EQ(static_cast<unsigned char>(picture[0]), 0xFFu);
	EXPECT_EQ(static_cast<unsigned char>(picture[1]), 0xD8u);
}

TEST_F(MorvanethProgram, TheIntroMoviesPlayAtStartAndDamagedOnesAreSkippedWithAWarning) {
	const char* const failed = "zoxMoviePlayerTheora::StartVideoStream: An error occured while playing";
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	// Beside the program: the project's own cards, the studio's and the game's.
	const run_s played = RunProgram(folder, {"-window"});
	ASSERT_EQ(played.status, 0) << played.output;
	EXPECT_EQ(played.output.find(failed), std::string::npos) << played.output;
	ExpectInOrder(played.output,
		{"Playing movies/Quorrin.ogv\n", "movies/Quorrin.ogv played to its end\n", "Playing movies/intro.ogv\n",
			"movies/intro.ogv played to its end\n"},
		"both cards played through");
	ExpectInOrder(played.output, kShutdown, "after the movies");

	// A base folder whose studio card is damaged and whose title card is missing.
	const fs::path base = BaseFolderWithPack(folder / "base");
	fs::create_directories(base / "movies");
	std::string damaged = ReadFile(fs::path(ZOX_PROGRAM_DIR) / "movies" / "Quorrin.ogv");
	ASSERT_GT(damaged.size(), 2000u);
	damaged.resize(1000);
	WriteFile(base / "movies" / "Quorrin.ogv", damaged);
	const run_s damagedRun = RunProgram(folder, {"-window", "-basepath", base.string()});
	ASSERT_EQ(damagedRun.status, 0) << damagedRun.output;
	ExpectInOrder(damagedRun.output,
		{std::string(failed) + " movies/Quorrin.ogv.\n",
			"zoxTheoraMovieFile::OpenTheoraFile: Could not open file 'movies/intro.ogv'\n",
			std::string(failed) + " movies/intro.ogv.\n", "Shutting down renderer\n"},
		"the program goes on past both");
}

TEST_F(MorvanethProgram, ADemoRecordedInOneRunPlaysBackInTheNext) {
	// A base folder of its own, so the recording lands there: the data pack
	// beside a level's geometry file for the playback to find.
	const fs::path base = BaseFolderWithPack(folder / "base");
	// The recording being written: a file beside its final name until it is finished.
	const auto recordingSize = [&] {
		uintmax_t size = 0;
		for (const fs::directory_entry& entry : fs::directory_iterator(base)) {
			if (entry.path().filename().string().rfind("output.demo.", 0) == 0) {
				size = std::max(size, entry.file_size());
			}
		}
		return size;
	};
	// A run recording, or one ended once its output holds waitFor.
	const auto run = [&](const char* script, bool recording, const char* waitFor = nullptr) {
		WriteFile(userFolder / "autoexec.cfg", script);
		privateDisplay_t display;
		EXPECT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
		EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
		if (recording) {
			// Some fifty ticks reach the disk (the writes are buffered).
			const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
			while (recordingSize() < 22 + 50 * 84 && std::chrono::steady_clock::now() < deadline) {
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
			}
		} else {
			EXPECT_TRUE(WaitForText(folder / "stdout.capture", waitFor, kWaitSeconds)) << waitFor << " in:\n"
																			  << ReadFile(folder / "stdout.capture");
		}
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
		return ReadFile(folder / "stdout.capture");
	};

	const std::string recorded = run("recordsplashdemo alpha\n", true);
	EXPECT_NE(recorded.find("zoxMorvaneDemoLocal::StopDemo: Wrote output.demo"), std::string::npos) << recorded;
	const std::string demo = ReadFile(base / "output.demo");
	// Recorded at the game's default difficulty, normal.
	const std::string header("ZDMO\x03\x00\x00\x00" "alpha\x00\x01", 15);
	ASSERT_GE(demo.size(), header.size() + 8 + 50 * 84) << "the header, the seed and the ticks seen being written";
	EXPECT_EQ(demo.substr(0, header.size()), header);
	EXPECT_EQ((demo.size() - header.size() - 8) % 84, 0u) << "whole tick records";

	const std::string played = run("developer 1\nplaybackdemo output.demo\n", false, "Game state: play loop\n");
	EXPECT_NE(played.find("Cheats have been enabled. All achievements will be disabled."), std::string::npos)
		<< "the playback started its level:\n" << played;
	for (const char* refusal : {"not found", "invalid or out of date", "does not exist", "playback ends"}) {
		EXPECT_EQ(played.find(refusal), std::string::npos) << refusal << " in:\n" << played;
	}
	EXPECT_EQ(ReadFile(base / "output.demo"), demo) << "a playback leaves the recording alone";

	// The pack's fixture level loads with map: no game error of its geometry,
	// which a level whose geometry file is not one gets.
	WriteFile(base / "levels" / "broken" / "broken.mxv", "geometry");
	const std::string broken = run("developer 1\nmap broken\n", false, "Incompatible MXV file");
	EXPECT_NE(broken.find("zoxMorvaneLevel::LoadLevel - Incompatible MXV file levels/broken/broken.mxv"),
		std::string::npos) << broken;
	const std::string mapped = run("map alpha\n", false, "Game state: play loop\n");
	EXPECT_EQ(mapped.find("zoxMorvaneLevel::LoadLevel"), std::string::npos) << mapped;
	// Its spot effects come with it: no warning of a missing or refused fx file.
	EXPECT_EQ(mapped.find("LoadSpotFX"), std::string::npos) << mapped;
	// So does its logic: no warning of a missing or refused trg file.
	EXPECT_EQ(mapped.find("LoadTriggers"), std::string::npos) << mapped;
	// And its trigger area, teleporters and force: no warning of a missing or
	// refused zon, tel or gf file.
	for (const char* reader : {"LoadTriggerAreas", "LoadTeleporters", "LoadExternalForce"}) {
		EXPECT_EQ(mapped.find(reader), std::string::npos) << mapped;
	}
}

// Included last: the X headers define short macro names.
#include "main_pc/ProgramKeys.h"

TEST_F(MorvanethProgram, TheMissionCommandsPrintThePackLevelsTextsInPlay) {
	// Keys bound to the two commands are pressed until the level is in play,
	// where the commands answer (they are silent before).
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 g_missionname\nbind f6 g_missiondesc\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	const std::string description = "A short test level.\nOpen the door, clear the arena, reach the exit.\n";
	// Questions: each asked again only once the last went unanswered.
	EXPECT_TRUE(PressUntil(folder, display.name, "F5", "Test Site Alpha\n")) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressUntil(folder, display.name, "F6", description)) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output, {"Test Site Alpha\n", description}, "the sample level's name, then its description");
	for (const char* kind : {"LoadMsgInfo", "LoadRTLights"}) {
		EXPECT_EQ(output.find(kind), std::string::npos) << "its messages and lights load without a warning:\n" << output;
	}
}

TEST_F(MorvanethProgram, TheBikePutIntoTheFixtureAreaSetsItsVariableAndTheTeleporterMovesIt) {
	// The pack's alpha has a trigger area in its hall whose entry sets
	// secret1, and a teleporter beside it that sends the bike to the arena
	// (room 2) at (0, 3072, 128). Keys bound to the moves are pressed until the level is in play
	// (the bike's first tick in play only marks where its moves start);
	// the bug report line gives where the bike ended up. Reports are written
	// beside the program, so the title is this run's own.
	const std::string title = "teleported" + std::to_string(getpid());
	const fs::path report = fs::path(ZOX_PROGRAM).parent_path() / (title + ".txt");
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\n"
		"bind f6 \"bugitgo 100 60 128 0 0 0 0\"\n"
		"bind f7 \"bugitgo 160 96 128 0 0 0 0\"\n"
		"bind f8 \"bugitgo 48 208 128 0 0 0 0\"\n"
		"bind f9 \"bugit " + title + "\"\n"
		"map alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	const std::string entered = "Var secret1 modified with 1 (op: 0)";
	// Each round flies from beside the area into it, so one of them enters
	// it however long the level takes to come into play; each move is
	// ticked before the next.
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (ReadFile(folder / "stdout.capture").find(entered) == std::string::npos &&
		std::chrono::steady_clock::now() < deadline) {
		for (const char* key : {"F6", "F7"}) {
			PressAndSettle(folder, display.name, key);
		}
	}
	deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (ReadFile(report).find("bugitgo 0.000000 3072.000000 128.000000 2 ") == std::string::npos &&
		std::chrono::steady_clock::now() < deadline) {
		// Each round starts in room 0 (bugitgo takes the group that holds
		// the point), then flies into the teleporter, and is reported once
		// the teleporter has had a tick.
		for (const char* key : {"F7", "F8"}) {
			PressAndSettle(folder, display.name, key);
		}
		PressOnce(folder, display.name, "F9", "Wrote " + report.string());
	}
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	EXPECT_NE(output.find(entered), std::string::npos) << output;
	EXPECT_NE(ReadFile(report).find("bugitgo 0.000000 3072.000000 128.000000 2 "), std::string::npos)
		<< "the teleporter put the bike in the arena: " << ReadFile(report) << "\n" << output;
	fs::remove(report);
	fs::remove(fs::path(report).replace_extension(".jpg"));
}

TEST_F(MorvanethProgram, ListParticlesNamesEveryParticleFileOfThePackWithItsTypeID) {
	// Each file under data/particles claims the typeID its own text gives;
	// the list is asked for by a bound key once the game has started.
	std::vector<std::string> expected;
	const fs::path root = fs::path(ZOX_DATA_DIR) / "particles";
	const std::regex claim(R"(typeID\s*=\s*(\d+))", std::regex::icase);
	for (const auto& entry : fs::recursive_directory_iterator(root)) {
		if (!entry.is_regular_file()) {
			continue;
		}
		std::smatch match;
		const std::string text = ReadFile(entry.path());
		ASSERT_TRUE(std::regex_search(text, match, claim)) << entry.path();
		std::string name = "particles/" + fs::relative(entry.path(), root).generic_string();
		std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
		expected.push_back(name + " (typeID: " + match[1].str() + ")\n");
	}
	ASSERT_FALSE(expected.empty());
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 listparticles\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressUntil(folder, display.name, "F5", expected.front())) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	for (const std::string& line : expected) {
		EXPECT_NE(output.find(line), std::string::npos) << line << output;
	}
}

TEST_F(MorvanethProgram, TheSampleLevelsDoorOpensWithItsMessageAndReachingTheExitEndsTheLevel) {
	// Put into the door's area (bugitgo keeps the hall the bike is in),
	// the bike sets door_open: the message shows on the screen and event 2
	// opens the door after it. Setting LEVEL_END then prints the exit's
	// message, and the level fades to black and gives way to the title
	// screen, after which the mission command no longer answers.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "bind f5 screenshot\n"
		"bind f6 \"bugitgo 0 768 256 0 0 0 0\"\n"
		"bind f7 \"settriggervar LEVEL_END 1\"\n"
		"bind f8 \"g_missionname; g_showintromovie\"\n"
		"map alpha\n");
	const fs::path base = BaseFolderWithPack(folder / "exitBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"+developer", "1", "-basepath", base.string()}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	const auto output = [&] { return ReadFile(folder / "stdout.capture"); };
	// In play once the mission command answers.
	ASSERT_TRUE(PressUntil(folder, display.name, "F8", "Test Site Alpha\n")) << output();
	const std::string opened = "Door open. Clear the arena.\n";
	EXPECT_TRUE(PressOnce(folder, display.name, "F6", opened)) << output();
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Event 2 processed", kWaitSeconds)) << output();
	ExpectInOrder(output(), {opened, "Event 2 processed"}, "the message, then the door's event");
	// What the screen shows once each message is out: pixels of an area
	// (fractions of the window) passing a colour test.
	const auto picture = [&](const char* what) {
		const std::string name = TakeShot(folder, display.name, "F5", base);
		EXPECT_FALSE(name.empty()) << what;
		int width = 0, height = 0;
		std::vector<unsigned char> pixels = ReadPngPixels(base / name, width, height);
		if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
			std::error_code ignored;
			fs::copy_file(base / name, fs::path(keep) / (std::string("exit-") + what + ".png"),
				fs::copy_options::overwrite_existing, ignored);
		}
		return [pixels, width, height](double x0, double y0, double x1, double y1, auto test) {
			size_t count = 0;
			for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
				for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
					const unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
					count += test(p[0], p[1], p[2]) ? 1 : 0;
				}
			}
			return count;
		};
	};
	const auto cyan = [](int r, int g, int b) { return r < 80 && g > 200 && b > 200; };
	// The level's messages show low in the middle of the HUD's 640 x 480
	// layout, the top messages at its top.
	EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << output();
	EXPECT_GT(picture("door")(0.3, 0.68, 0.7, 0.8, cyan), 100u) << "the door's message on the screen";
	const size_t titles = TimesSaid(folder, "Game state: title screen");
	EXPECT_TRUE(PressOnce(folder, display.name, "F7", "Exit reached.\n")) << output();
	EXPECT_TRUE(WaitUntilSaidMore(folder, "Game state: title screen", titles)) << output();
	ExpectInOrder(output(), {"Exit reached.\n", "Game state: title screen"},
		"the ended level fades out and the title screen follows");
	// The level is left: the mission command asked again says nothing more.
	// Each round asks for it and then for a setting's value, which always
	// answers: a round with no name between two values is one out of play.
	const std::string marker = "g_showintromovie: ";
	const auto count = [](const std::string& text, const std::string& what) {
		size_t found = 0;
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
			++found;
		}
		return found;
	};
	bool left = false;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (!left && std::chrono::steady_clock::now() < deadline) {
		const std::string before = output();
		PressKeys(display.name, {"F8"});
		while (count(output(), marker) == count(before, marker) && std::chrono::steady_clock::now() < deadline) {
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		const std::string after = output();
		left = count(after, marker) > count(before, marker) &&
			count(after, "Test Site Alpha\n") == count(before, "Test Site Alpha\n");
	}
	const std::string text = output();
	EXPECT_TRUE(left) << "the mission command still answered:\n" << text;
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	for (const char* reader : {"LoadBGObjects", "LoadPickups", "LoadRestartPoints", "LoadWater", "LoadRTLights",
			 "LoadMsgInfo", "LoadTriggers", "LoadTriggerAreas", "LoadTeleporters", "LoadExternalForce"}) {
		EXPECT_EQ(text.find(reader), std::string::npos) << "alpha loads without a word from " << reader << ":\n" << text;
	}
}

TEST_F(MorvanethProgram, TheSubviewStatisticsShowOverTheSampleLevelInPlay) {
	// The gathering's rows are drawn by "stat subview" once "map alpha" plays;
	// a bound key takes pictures until one shows them (the first frames in
	// play may have gathered nothing yet).
	const fs::path base = BaseFolderWithPack(folder / "subview");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 screenshot\nstat subview\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program =
		StartProgram(folder, Arguments({"-basepath", base.string(), "+g_showintromovie", "0"}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Game state: play loop\n", kWaitSeconds))
		<< ReadFile(folder / "stdout.capture");
	int width = 0;
	int height = 0;
	std::vector<unsigned char> pixels;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		const std::string shot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(shot.empty()) << ReadFile(folder / "stdout.capture");
		pixels = ReadPngPixels(base / shot, width, height);
	} while (PixelsUnlikeTheCorner(pixels, width, 600, 200) <= 500u && std::chrono::steady_clock::now() < deadline);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	ASSERT_FALSE(pixels.empty()) << ReadFile(folder / "stdout.capture");
	EXPECT_GT(PixelsUnlikeTheCorner(pixels, width, 600, 200), 500u) << "the group's title and timer rows";
}

TEST_F(MorvanethProgram, FloatCamTogglesTheBikesFloatCameraInALevel) {
	// The command answers only in play (single player allows it); a bound key
	// is pressed until it has been switched on and off again.
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 floatcam\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	// Again only while a press taken went unanswered (not yet in play): a
	// second press that answered would switch it back.
	EXPECT_TRUE(PressUntil(folder, display.name, "F5", "float cam on\n")) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressOnce(folder, display.name, "F5", "float cam off\n")) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output, {"float cam on\n", "float cam off\n"}, "switched on, then off");
}

TEST_F(MorvanethProgram, MapAlphaPutsTheBikeOnTheLevelsFirstStart) {
	// The pack's alpha starts in the middle of room 0, at (0, 0, 128);
	// the bug report line gives where the bike is once the level is in play.
	const std::string title = "started" + std::to_string(getpid());
	const fs::path report = fs::path(ZOX_PROGRAM).parent_path() / (title + ".txt");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f9 \"bugit " + title + "\"\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	// The report is written as the command runs; asked for again only
	// while one written holds no place (not yet in play).
	EXPECT_TRUE(PressUntilSaid(folder, display.name, "F9",
		[&] { return ReadFile(report).find("bugitgo ") != std::string::npos; }))
		<< ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	EXPECT_NE(ReadFile(report).find("bugitgo 0.000000 0.000000 128.000000 0 "), std::string::npos)
		<< ReadFile(report) << "\n" << ReadFile(folder / "stdout.capture");
	fs::remove(report);
	fs::remove(fs::path(report).replace_extension(".jpg"));
}

TEST_F(MorvanethProgram, AGameSavedInAlphaIsLoadedBackByTheNextRunFromTheTitleScreen) {
	// The first run saves in alpha; the second run, which never enters a
	// level itself, loads the save from the title screen: the level comes
	// back from the save alone (its mission text answers in play), its
	// objects back in their slots without a warning.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\n"
		// The bike is moved in the same key as the save: the save has it at 600.
		"bind f6 \"bugitgo 600 0 128 0 0 0 0; testsave\"\n"
		"map alpha\n");
	{
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({}), display.name);
		EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
		// Again only while a press taken went unanswered (not yet in play).
		EXPECT_TRUE(PressUntil(folder, display.name, "F6", "testsave: saved the game in slot 1"))
			<< ReadFile(folder / "stdout.capture");
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
		ASSERT_NE(ReadFile(folder / "stdout.capture").find("testsave: saved the game in slot 1"), std::string::npos)
			<< ReadFile(folder / "stdout.capture");
	}

	// The bug report line gives where the loaded bike is.
	const std::string title = "loaded" + std::to_string(getpid());
	const fs::path report = fs::path(ZOX_PROGRAM).parent_path() / (title + ".txt");
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\n"
		"bind f7 testload\n"
		"bind f8 g_missionname\n"
		"bind f9 \"bugit " + title + "\"\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Archive key built", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	// Each load is asked for once, when the program takes keys: a press
	// repeated while the first waited in a slow frame would load twice.
	// The mission command is asked for once the save's level is loaded, so
	// that the level it gives way to cannot answer.
	const auto load = [&](size_t times) {
		EXPECT_TRUE(PressOnce(folder, display.name, "F7", "testload: loading the saved game of slot 1"))
			<< ReadFile(folder / "stdout.capture");
		EXPECT_TRUE(WaitUntilSaidMore(folder, "Loaded the saved game of slot 1", times - 1))
			<< ReadFile(folder / "stdout.capture");
		// Counted once this load is done: a press of the round before, still
		// queued then, may have been answered twice and made up the count.
		const size_t answered = TimesSaid(folder, "Test Site Alpha\n");
		EXPECT_TRUE(PressUntil(folder, display.name, "F8", "Test Site Alpha\n", answered + 1))
			<< ReadFile(folder / "stdout.capture");
	};
	load(1);
	// Loaded again in play: the level in play gives way to the save's.
	load(2);
	EXPECT_TRUE(PressUntilSaid(folder, display.name, "F9",
		[&] { return ReadFile(report).find("bugitgo ") != std::string::npos; }))
		<< ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_NE(ReadFile(report).find("bugitgo 600.000000 0.000000 128.000000 "), std::string::npos)
		<< "the loaded bike is where it was saved:\n" << ReadFile(report);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	// Only now: a press still queued when the report appeared writes another.
	fs::remove(report);
	fs::remove(fs::path(report).replace_extension(".jpg"));
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output,
		{"testload: loading the saved game of slot 1", "Test Site Alpha\n", "Loaded the saved game of slot 1",
			"Test Site Alpha\n"},
		"the save is loaded from the title screen and again in play, the restored level answering each time");
	for (const char* warning : {"out of range", "damaged", "not put back", "Condition:"}) {
		EXPECT_EQ(output.find(warning), std::string::npos) << warning << ":\n" << output;
	}
}

TEST_F(MorvanethProgram, InALevelTheHudShowsTheReticleAndTheShieldAndHullGauges) {
	// Two screenshots in play, with the HUD and without it: the crosshair and
	// the two gauges are what the HUD adds. In play after "map alpha", and
	// after a game saved there is loaded back in play.
	const struct {
		const char* what;
		const char* base;
		bool load;
	} cases[] = {
		{"the level started by map", "hudBase", false},
		{"a saved game loaded in play", "hudLoadBase", true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The HUD hidden by the case before is kept in the user configuration.
		WriteFile(userFolder / "autoexec.cfg",
			kAnswerKeys + "developer 1\nhud_show 1\nbind f6 g_missionname\nbind f5 screenshot\nbind f7 \"hud_show 0\"\nbind f8 testsave\n"
			"bind f9 testload\nmap alpha\n");
		const fs::path base = BaseFolderWithPack(folder / c.base);
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
		const auto pressUntil = [&](const char* key, const std::string& text) {
			return PressUntil(folder, display.name, key, text);
		};
		EXPECT_TRUE(pressUntil("F6", "Test Site Alpha\n")) << "in play; the program said:\n" << ReadFile(folder / "stderr.txt");
		// The level fades in from black: the pictures wait for it to clear.
		size_t fadedIn = 0;
		if (c.load) {
			EXPECT_TRUE(pressUntil("F8", "testsave: saved the game in slot 1"));
			// The load is asked for once, and the mission command once the
			// save's level is loaded: the level it gives way to cannot answer.
			EXPECT_TRUE(PressOnce(folder, display.name, "F9", "testload: loading the saved game of slot 1"));
			EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Loaded the saved game of slot 1", kWaitSeconds));
			// The loaded level fades in at least a second after its load.
			fadedIn = TimesSaid(folder, kFadedIn);
			// In play again once the mission command answers a second time.
			EXPECT_TRUE(PressUntil(folder, display.name, "F6", "Test Site Alpha\n", 2))
				<< ReadFile(folder / "stdout.capture");
		}
		EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << ReadFile(folder / "stdout.capture");
		const std::string shownShot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(shownShot.empty()) << ReadFile(folder / "stdout.capture");
		int width = 0, height = 0, width2 = 0, height2 = 0;
		const std::vector<unsigned char> shown = ReadPngPixels(base / shownShot, width, height);
		ASSERT_FALSE(shown.empty());
		if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
			std::error_code ignored;
			fs::copy_file(base / shownShot, fs::path(keep) / (std::string(c.base) + ".png"),
				fs::copy_options::overwrite_existing, ignored);
		}
		// Pixels of the area (fractions of the window) whose channel ch is
		// brighter by 60 with the HUD than without it.
		std::vector<unsigned char> hidden;
		const auto brighter = [&](double x0, double y0, double x1, double y1, int ch) {
			size_t count = 0;
			for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
				for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
					const size_t i = (static_cast<size_t>(y) * width + x) * 4 + ch;
					count += shown[i] > hidden[i] + 60 ? 1 : 0;
				}
			}
			return count;
		};
		// The HUD keeps its 640 x 480 layout in the middle of the window: the
		// crosshair at the centre, the shield gauge low on the left of the
		// middle, the hull gauge low on the right.
		const auto crosshair = [&] { return brighter(0.47, 0.47, 0.53, 0.53, 1); };
		const auto shield = [&] { return brighter(0.15, 0.75, 0.45, 0.95, 2); };
		const auto hull = [&] { return brighter(0.55, 0.75, 0.85, 0.95, 0); };
		// The HUD hidden: pictures are taken until one is without it, for a
		// frame drawn before the setting took.
		EXPECT_TRUE(PressAndSettle(folder, display.name, "F7"));
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
		do {
			const std::string hiddenShot = TakeShot(folder, display.name, "F5", base);
			ASSERT_FALSE(hiddenShot.empty()) << ReadFile(folder / "stdout.capture");
			hidden = ReadPngPixels(base / hiddenShot, width2, height2);
			ASSERT_EQ(shown.size(), hidden.size());
		} while ((crosshair() <= 10u || shield() <= 100u || hull() <= 100u) &&
			std::chrono::steady_clock::now() < deadline);
		kill(program, SIGTERM);
		EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
		EXPECT_GT(crosshair(), 10u) << "the crosshair";
		EXPECT_GT(shield(), 100u) << "the blue shield gauge";
		EXPECT_GT(hull(), 100u) << "the red hull gauge";
	}
}

TEST_F(MorvanethProgram, InAlphaTheBSPCommandsPrintTheirNodesAndTheAutomapShowsTheRooms) {
	// In play: node 0 selected and its missing parent reported; the bike
	// moved from the hall into the corridor, so the hall is visited; then
	// the map opened by its command: the corridor (the bike's group) bright
	// green, the hall orange, the arena linked to the corridor blue, the
	// bike's yellow arrow pointing up the screen (the bike faces along the
	// map camera's heading), the legend at the left. The exit's room is not
	// on the map until the all-map cheat shows every room: its mark then is.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "bind f8 g_missionname\n"
		"bind f5 \"bspselect 0\"\n"
		"bind f4 bspup\n"
		"bind f3 \"bugitgo 0 1536 128 0 0 0 0\"\n"
		"bind f6 automap\n"
		"bind f7 screenshot\n"
		"bind f9 allmap\n"
		"map alpha\n");
	const fs::path base = BaseFolderWithPack(folder / "automapBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
	const auto pressUntil = [&](const char* key, const std::string& text) {
		return PressUntil(folder, display.name, key, text);
	};
	EXPECT_TRUE(pressUntil("F8", "Test Site Alpha\n")) << "in play; the program said:\n" << ReadFile(folder / "stderr.txt");
	EXPECT_TRUE(pressUntil("F5", "Node 0 selected\n"));
	EXPECT_TRUE(pressUntil("F4", "No parent node\n"));
	// The bike is in the corridor once its move has had a tick; the map
	// then opens, and pictures are taken until one shows it drawn (it is
	// drawn a frame after it opens, and its camera eases in).
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F3"));
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F6"));
	size_t green = 0, orange = 0, blue = 0, marker = 0, hint = 0, outline = 0;
	size_t legendSwatch = 0, legendText = 0, exitMark = 0;
	// The bike's arrow's width near its top and near its bottom.
	int tipWidth = 0, endWidth = 0;
	std::string shot;
	const auto look = [&] {
		shot = TakeShot(folder, display.name, "F7", base);
		if (shot.empty()) {
			return false;
		}
		int width = 0, height = 0;
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		if (pixels.empty()) {
			return false;
		}
		// The legend at the left under the title, in fractions of the window:
		// its swatches, then its words.
		const auto inLegend = [&](int x, int y, double x0, double x1) {
			return x >= width * x0 && x < width * x1 && y >= height * 0.14 && y < height * 0.31;
		};
		green = orange = blue = marker = hint = outline = legendSwatch = legendText = exitMark = 0;
		std::vector<int> markerRowLeft(static_cast<size_t>(height), width), markerRowRight(static_cast<size_t>(height), -1);
		for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
			const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
			const int row = static_cast<int>(i / 4) / width;
			const int column = static_cast<int>(i / 4) % width;
			green += g > 200 && r > 40 && r < 120 && b > 40 && b < 120 ? 1 : 0;
			orange += r > 180 && g > 30 && g < 90 && b < 30 ? 1 : 0;
			blue += b > 140 && g > 80 && g < 140 && r > 30 && r < 90 ? 1 : 0;
			// The 640 x 480 layout's bottom lines hold the key hint; the map
			// between them and the title has yellow only in the bike's marker.
			const bool yellow = r > 200 && g > 200 && b < 80;
			const bool magenta = r > 200 && g < 100 && b > 200;
			const bool bottom = row >= height - height * 3 / 20;
			hint += bottom && yellow ? 1 : 0;
			const bool legend = inLegend(column, row, 0.0, 0.14);
			if (!bottom && row > height / 6 && yellow && !legend) {
				marker += 1;
				markerRowLeft[static_cast<size_t>(row)] = std::min(markerRowLeft[static_cast<size_t>(row)], column);
				markerRowRight[static_cast<size_t>(row)] = std::max(markerRowRight[static_cast<size_t>(row)], column);
			}
			// The rooms' edges are drawn light over every group colour.
			outline += !bottom && row > height / 6 && !legend && r > 140 && g > 140 && b > 140 ? 1 : 0;
			legendSwatch += magenta && inLegend(column, row, 0.01, 0.04) ? 1 : 0;
			legendText += r > 200 && g > 200 && b > 200 && inLegend(column, row, 0.042, 0.14) ? 1 : 0;
			exitMark += magenta && !legend ? 1 : 0;
		}
		int first = -1, last = -1;
		for (int row = 0; row < height; ++row) {
			if (markerRowRight[static_cast<size_t>(row)] >= 0) {
				first = first < 0 ? row : first;
				last = row;
			}
		}
		// Two rows in from each end: the tip's point and the shaft's square end.
		const auto span = [&](int row) {
			return row >= 0 && row < height && markerRowRight[static_cast<size_t>(row)] >= 0
				? markerRowRight[static_cast<size_t>(row)] - markerRowLeft[static_cast<size_t>(row)] + 1
				: 0;
		};
		tipWidth = first >= 0 ? span(first + 2) : 0;
		endWidth = first >= 0 ? span(last - 2) : 0;
		return true;
	};
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		ASSERT_TRUE(look()) << ReadFile(folder / "stdout.capture");
	} while ((green <= 200u || orange <= 200u || blue <= 200u || marker <= 200u || hint <= 50u ||
				 outline <= 500u || legendSwatch <= 20u || legendText <= 100u || endWidth <= std::max(tipWidth, 1) * 3) &&
		std::chrono::steady_clock::now() < deadline);
	const std::string mapShot = shot;
	const size_t exitBefore = exitMark;
	const bool arrowUp = endWidth > std::max(tipWidth, 1) * 3;
	const size_t swatch = legendSwatch, text = legendText;
	// Every room shown: the exit's mark with it.
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F9"));
	deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		ASSERT_TRUE(look()) << ReadFile(folder / "stdout.capture");
	} while (exitMark <= 100u && std::chrono::steady_clock::now() < deadline);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output, {"Node 0 selected\n", "No parent node\n"}, "the node, then its missing parent");

	if (const char* shots = std::getenv("ZOX_TEST_SHOTS"); shots && *shots) {
		fs::copy_file(base / mapShot, fs::path(shots) / "automap-alpha.png", fs::copy_options::overwrite_existing);
		fs::copy_file(base / shot, fs::path(shots) / "automap-alpha-allmap.png", fs::copy_options::overwrite_existing);
	}
	EXPECT_GT(green, 200u) << "the bike's group in bright green";
	EXPECT_GT(orange, 200u) << "the visited hall in orange";
	EXPECT_GT(blue, 200u) << "the arena, linked to the corridor, in blue";
	EXPECT_GT(marker, 200u) << "the bike's marker in yellow, over the map";
	EXPECT_TRUE(arrowUp) << "the marker an arrow pointing up the screen, its tip at the top, its shaft's end at the "
							"bottom: " << tipWidth << " pixels wide near the top, " << endWidth << " near the bottom";
	EXPECT_GT(hint, 50u) << "the line naming the keys that fly the map";
	EXPECT_GT(outline, 500u) << "the rooms' edges outlined, so walls stand out from open space";
	EXPECT_GT(swatch, 20u) << "the legend's exit swatch";
	EXPECT_GT(text, 100u) << "the legend's words";
	EXPECT_EQ(exitBefore, 0u) << "no exit mark while the exit's room is not on the map";
	EXPECT_GT(exitMark, 100u) << "the exit's mark once every room is shown";
	EXPECT_NE(output.find("Automap opened: W/S zoom   A/D Space/C move the map"), std::string::npos)
		<< "the flight keys, as bound, move the map's camera:\n" << output;
}

TEST_F(MorvanethProgram, HoldingPrimarySelectInALevelOpensTheWeaponWheel) {
	// Two screenshots in play in the Qel style, with the select action held
	// and after it was let go: the wheel's dark green ring is what holding adds,
	// and the Qel-style bars show at the top left in both.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "g_hudType 3\nbind f6 g_missionname\nbind f5 screenshot\nbind p primaryselect\nmap alpha\n");
	const fs::path base = BaseFolderWithPack(folder / "wheelBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
	const auto pressUntil = [&](const char* key, const std::string& text) {
		return PressUntil(folder, display.name, key, text);
	};
	EXPECT_TRUE(pressUntil("F6", "Test Site Alpha\n")) << "in play; the program said:\n" << ReadFile(folder / "stderr.txt");
	int width = 0, height = 0, width2 = 0, height2 = 0;
	// Pixels of the area (fractions of the window) that are green-tinted
	// (green above red and blue by 20) in a picture.
	const auto greenish = [&](const std::vector<unsigned char>& pixels, double x0, double y0, double x1, double y1) {
		size_t count = 0;
		for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y) {
			for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
				const size_t i = (static_cast<size_t>(y) * width + x) * 4;
				count += pixels[i + 1] > pixels[i] + 20 && pixels[i + 1] > pixels[i + 2] + 20 ? 1 : 0;
			}
		}
		return count;
	};
	// The ring between radius 77 and 205 around the centre of the 640 x 480
	// layout: above the centre at about 140 units. The wheel opens and
	// closes over some frames: pictures are taken until one shows the held
	// key's wheel open, then after the release until one is without it.
	SendKey(display.name, "p", true);
	std::vector<unsigned char> open;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		const std::string openShot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(openShot.empty()) << ReadFile(folder / "stdout.capture");
		open = ReadPngPixels(base / openShot, width, height);
		ASSERT_FALSE(open.empty());
	} while (greenish(open, 0.45, 0.19, 0.55, 0.23) <= 100u && std::chrono::steady_clock::now() < deadline);
	EXPECT_GT(greenish(open, 0.45, 0.19, 0.55, 0.23), 100u) << "the open wheel's ring";
	SendKey(display.name, "p", false);
	std::vector<unsigned char> closed;
	deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		const std::string closedShot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(closedShot.empty()) << ReadFile(folder / "stdout.capture");
		closed = ReadPngPixels(base / closedShot, width2, height2);
	} while ((closed.size() != open.size() || greenish(closed, 0.45, 0.19, 0.55, 0.23) >= 10u) &&
		std::chrono::steady_clock::now() < deadline);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	ASSERT_EQ(open.size(), closed.size());
	EXPECT_LT(greenish(closed, 0.45, 0.19, 0.55, 0.23), 10u) << "gone once let go";
}

TEST_F(MorvanethProgram, InTheSampleLevelTheSceneShowsTheHallFromTheBikesSeat) {
	// Without the HUD the picture is the scene alone: the hall's lit, textured
	// walls fill the window instead of the cleared black.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "bind f6 g_missionname\nbind f5 screenshot\nhud_show 0\nmap alpha\n");
	const fs::path base = BaseFolderWithPack(folder / "sceneBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
	const auto pressUntil = [&](const char* key, const std::string& text) {
		return PressUntil(folder, display.name, key, text);
	};
	EXPECT_TRUE(pressUntil("F6", "Test Site Alpha\n")) << "in play; the program said:\n" << ReadFile(folder / "stderr.txt");
	// The level's first frames in play may still be coming in: pictures are
	// taken until one shows it.
	int width = 0, height = 0;
	size_t lit = 0;
	std::set<uint32_t> colours;
	std::string shot;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		shot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(shot.empty()) << ReadFile(folder / "stdout.capture");
		const std::vector<unsigned char> pixels = ReadPngPixels(base / shot, width, height);
		ASSERT_FALSE(pixels.empty()) << ReadFile(folder / "stdout.capture");
		lit = 0;
		colours.clear();
		for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
			lit += pixels[i] + pixels[i + 1] + pixels[i + 2] > 45 ? 1 : 0;
			colours.insert(
				static_cast<uint32_t>(pixels[i]) << 16 | static_cast<uint32_t>(pixels[i + 1]) << 8 | pixels[i + 2]);
		}
	} while ((lit <= static_cast<size_t>(width) * height / 2 || colours.size() <= 200u) &&
		std::chrono::steady_clock::now() < deadline);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	// Kept for a person to look at, as the device tests keep theirs.
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS")) {
		std::error_code ignored;
		fs::copy_file(base / shot, fs::path(keep) / "MorvanethSceneInAlpha.png",
			fs::copy_options::overwrite_existing, ignored);
	}
	const size_t all = static_cast<size_t>(width) * height;
	EXPECT_GT(lit, all / 2) << "most of the window shows the level";
	EXPECT_GT(colours.size(), 200u) << "textures and lighting, not a flat fill";
}

namespace {

// How often text occurs in output.
size_t Occurrences(const std::string& output, const std::string& text) {
	size_t count = 0;
	for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) {
		++count;
	}
	return count;
}

}

TEST_F(MorvanethProgram, TheCommandLineSaysOnceWhatNothingActsOnAndRunsNoCommand) {
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	const run_s run = RunProgram(folder, Arguments({"--bogus-option", "+nosuchcvar", "1", "-width", "abc", "-height",
											  "600", "+map", "alpha", "+newGame"}));
	EXPECT_EQ(run.status, 0) << run.output;
	const std::string warnings[] = {
		"Command line: unknown option \"--bogus-option\"; ignored\n",
		"Command line: \"+nosuchcvar\" names no setting; ignored\n",
		"Command line: \"-width abc\": the width must be a whole number of pixels above 0; ignored\n",
		"Command line: \"+map alpha\" is not run: map is a command, and the command line only sets settings "
		"(\"+name value\"); commands go in \"autoexec.cfg\" in " + userFolder.string(),
		"Command line: \"+newGame\" is not run: newGame is a command",
	};
	for (const std::string& warning : warnings) {
		EXPECT_EQ(Occurrences(run.output, warning), 1u) << warning << "\nonce, in:\n" << run.output;
		EXPECT_EQ(Occurrences(run.errors, warning), 1u) << warning << "\nonce on the terminal's standard error:\n"
														<< run.errors;
	}
	EXPECT_EQ(run.output.find("Cheats have been enabled"), std::string::npos) << "no map was started:\n" << run.output;
	ExpectInOrder(run.output, kShutdown, "shutdown");
}

// Asked for help the program lists what its command line takes and ends
// before it opens a window or writes a file.
TEST_F(MorvanethProgram, HelpListsTheOptionsAndTheSettingsFormAndStartsNothing) {
	for (const char* asked : {"--help", "-h"}) {
		SCOPED_TRACE(asked);
		const run_s run = RunProgram(folder, {asked});
		EXPECT_EQ(run.status, 0) << run.output;
		for (const char* shown : {"Usage: Morvaneth ", "  -window ", "  -width <pixels> -height <pixels>",
				 "  -connect <host[:port]> ", "  +name value ", "stderr.txt"}) {
			EXPECT_NE(run.output.find(shown), std::string::npos) << shown << " in:\n" << run.output;
		}
		EXPECT_EQ(run.output.find("Running game session"), std::string::npos) << run.output;
		EXPECT_FALSE(fs::exists(folder / "stderr.txt"));
	}
}

// The settings the help gives as examples ("+name 0") are settings the
// program takes from its command line without a word.
TEST_F(MorvanethProgram, TheHelpsExampleSettingsAreTakenAsTheyAreShown) {
	const run_s help = RunProgram(folder, {"--help"});
	std::vector<std::string> examples;
	for (size_t at = help.output.find("(+"); at != std::string::npos; at = help.output.find("(+", at + 1)) {
		const std::string group = help.output.substr(at + 1, help.output.find(')', at) - at - 1);
		std::istringstream words(group);
		std::string name;
		std::string value;
		while (words >> name >> value) {
			if (!value.empty() && value.back() == ',') {
				value.pop_back();
			}
			if (name.size() > 1 && name[0] == '+' && !value.empty() && std::isdigit(static_cast<unsigned char>(value[0]))) {
				examples.push_back(name);
				examples.push_back(value);
			}
		}
	}
	ASSERT_GE(examples.size(), 2u) << "no example setting in:\n" << help.output;
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	std::vector<std::string> arguments = {"-window"};
	arguments.insert(arguments.end(), examples.begin(), examples.end());
	const run_s run = RunProgram(folder, arguments);
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_EQ(run.output.find("Command line:"), std::string::npos) << run.output;
}

TEST_F(MorvanethProgram, WithoutADisplayTheStartEndsSayingSoUnlessOffScreenDrawingWasAskedFor) {
	struct case_s {
		const char* videoDriver; // SDL_VIDEODRIVER; null: not set
		int status;
		const char* said;        // on standard output
	};
	const case_s cases[] = {
		{nullptr, kFatalErrorStatus, "No display to show the game on: SDL found none and could only draw off screen"},
		{"offscreen", 0, "Drawing off screen, as SDL_VIDEODRIVER asks: no window is shown\n"},
	};
	WriteFile(userFolder / "autoexec.cfg", "quit\n");
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.videoDriver ? c.videoDriver : "no video driver asked for");
		fs::remove(folder / "stderr.txt");
		const pid_t program = fork();
		if (program == 0) {
			setpgid(0, 0);
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			if (chdir(folder.c_str()) != 0) {
				_exit(126);
			}
			setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
			unsetenv("DISPLAY");
			unsetenv("WAYLAND_DISPLAY");
			if (c.videoDriver) {
				setenv("SDL_VIDEODRIVER", c.videoDriver, 1);
			} else {
				unsetenv("SDL_VIDEODRIVER");
			}
			const int output = open((folder / "stdout.capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(output, STDOUT_FILENO);
			const int errors = open((folder / "stderr.capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(errors, STDERR_FILENO);
			std::vector<std::string> command = {
				ZOX_PROGRAM, kLoopbackOnly[0], kLoopbackOnly[1], "-window", "+g_showintromovie", "0"};
			std::vector<char*> argv;
			for (std::string& argument : command) {
				argv.push_back(argument.data());
			}
			argv.push_back(nullptr);
			execv(argv[0], argv.data());
			_exit(127);
		}
		setpgid(program, program);
		StartedProcessGroups::Add(program);
		const int status = WaitForExit(program, kWaitSeconds);
		const std::string output = ReadFile(folder / "stdout.capture");
		EXPECT_EQ(status, c.status) << output << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
		EXPECT_NE(output.find(c.said), std::string::npos) << "said on the terminal:\n" << output;
		if (c.status != 0) {
			EXPECT_NE(output.find("to run it off screen on purpose.\n"), std::string::npos)
				<< "the message ends its line:\n" << output;
			// A failure goes where a terminal shows failures, too.
			const std::string errors = ReadFile(folder / "stderr.capture");
			EXPECT_NE(errors.find(std::string("Error - ") + c.said), std::string::npos)
				<< "said on the terminal's standard error:\n" << errors;
		}
		if (c.status == 0) {
			ExpectInOrder(output, kShutdown, "shutdown");
		} else {
			EXPECT_EQ(output.find("Running game session\n"), std::string::npos) << output;
		}
	}
}

TEST_F(MorvanethProgram, AWriteTheBaseFolderCannotTakeSaysWhichFileAndWhy) {
	// Folders where the files belong: no file can take their place, whoever runs the test.
	const fs::path base = BaseFolderWithPack(folder / "base");
	for (const char* name : {"shot000.png", "report.txt", "output.demo"}) {
		fs::create_directories(base / name);
	}
	WriteFile(userFolder / "autoexec.cfg", "screenshot\nbugit report\nrecordsplashdemo alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
	const std::string said[] = {
		"zoxEngineLocal::DoBugReport: Unable to write " + (base / "report.txt").string() + " (Is a directory)\n",
		"zoxMorvaneDemoLocal::StartRecording: Unable to write " + (base / "output.demo").string() +
			" (Is a directory)\n",
		"zoxEngineLocal::WriteScreenShot: Unable to write " + (base / "shot000.png").string() + " (Is a directory)\n",
	};
	for (const std::string& text : said) {
		EXPECT_TRUE(WaitForText(folder / "stdout.capture", text, kWaitSeconds)) << text << "\nin:\n"
																	   << ReadFile(folder / "stdout.capture");
	}
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
}

TEST_F(MorvanethProgram, APlaybackOfTheBaseFoldersRecordingWithoutDeveloperSaysWhatItNeeds) {
	const fs::path base = BaseFolderWithPack(folder / "base");
	WriteFile(base / "output.demo", std::string("ZDMO\x02\x00\x00\x00" "alpha\x00", 14));
	WriteFile(userFolder / "autoexec.cfg", "playbackdemo output.demo\nquit\n");
	const run_s run = RunProgram(folder, Arguments({"-basepath", base.string()}));
	EXPECT_EQ(run.status, 0) << run.output;
	EXPECT_NE(run.output.find("zoxMorvaneDemoLocal::StartPlayback: output.demo is a file of the base folder, which the "
							  "game reads only with developer 1: give \"developer 1\", then playbackdemo output.demo\n"),
		std::string::npos)
		<< run.output;
	EXPECT_EQ(run.output.find("output.demo not found"), std::string::npos) << run.output;
}

TEST_F(MorvanethProgram, AMapFromTheStartUpScriptStillReadsAndWritesTheProfile) {
	// Handwritten: only a run that read the profile writes it back in its own form.
	WriteFile(userFolder / "profile.zdict", "profile\n{\n\t\"stat.handwritten\" \"7\"\n}\n");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f8 g_missionname\nbind f7 quit\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(PressUntil(folder, display.name, "F8", "Test Site Alpha\n")) << ReadFile(folder / "stdout.capture");
	// In play, so the quit key is taken the first time.
	EXPECT_TRUE(PressOnce(folder, display.name, "F7", "Shutting down SDL\n")) << ReadFile(folder / "stdout.capture");
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string profile = ReadFile(userFolder / "profile.zdict");
	EXPECT_NE(profile.find("stat.handwritten \"7\""), std::string::npos)
		<< "the profile was read at the start and written at the end:\n" << profile;
	EXPECT_EQ(ReadFile(folder / "stdout.capture").find("zoxMorvaneProfileLocal"), std::string::npos)
		<< "the handwritten profile reads without a warning:\n" << ReadFile(folder / "stdout.capture");
}

TEST_F(MorvanethProgram, StatRHIDrawsUnderTheConsolesPanel) {
	// The figures show at the top left; once the console is down, its panel
	// lies over them and its own text is all that is bright there. The
	// console is emptied before its picture is taken, so that none of its
	// lines lie there: the line that does both waits in its history, for the
	// up key to bring back.
	const fs::path base = BaseFolderWithPack(folder / "statrhi");
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "statrhi\nbind f5 screenshot\n");
	WriteFile(userFolder / "consoleHistory.txt", "clear; screenshot\r\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"-basepath", base.string()}), display.name);
	EXPECT_EQ(TakeShot(folder, display.name, "F5", base), "shot000.png") << ReadFile(folder / "stdout.capture");
	// Every picture asked for so far is written before the next one's name is known.
	EXPECT_TRUE(TakeKeys(folder, display.name, 2));
	const std::string consoleShot = NextShotName(base);
	PressKeys(display.name, {"grave", "Up", "Return"});
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", consoleShot, kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");

	// Pixels of the figures' corner (x below 400, y 24 to 120) that are
	// bright in any channel, and those pure green as the labels are.
	const auto count = [](const std::vector<unsigned char>& pixels, int width, bool greenOnly) {
		size_t found = 0;
		for (int y = 24; y < 120; ++y) {
			for (int x = 0; x < 400 && x < width; ++x) {
				const size_t i = (static_cast<size_t>(y) * width + x) * 4;
				const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
				found += greenOnly ? (g > 200 && r < 80 && b < 80 ? 1 : 0) : (std::max({r, g, b}) > 120 ? 1 : 0);
			}
		}
		return found;
	};
	int width = 0, height = 0;
	const std::vector<unsigned char> plain = ReadPngPixels(base / "shot000.png", width, height);
	ASSERT_FALSE(plain.empty());
	EXPECT_GT(count(plain, width, true), 50u) << "the figures' green labels show without the console";
	const std::vector<unsigned char> down = ReadPngPixels(base / consoleShot, width, height);
	ASSERT_FALSE(down.empty()) << consoleShot;
	EXPECT_EQ(count(down, width, false), 0u) << "nothing bright over the console's panel";
}

TEST_F(MorvanethProgram, LoadFrameTimesReportTheFramesAroundALevelsLoad) {
	// The figures themselves are the load benchmark's: how long a frame takes
	// depends on what else the machine runs. Here the line must come, once
	// the first level frame and the frames after it were shown, with figures
	// that fit together.
	WriteFile(userFolder / "autoexec.cfg", "r_loadframetimes 1\nmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program =
		StartProgram(folder, Arguments({"-width", "640", "-height", "480"}), display.name);
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Load frames:", kWaitSeconds)) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output, {"Game state: play loop\n", "Load frames:"}, "the report follows the level's start");
	const size_t at = output.find("Load frames:");
	ASSERT_NE(at, std::string::npos);
	double firstLevel = 0.0, longest = 0.0, mainThread = 0.0;
	int longestFrame = 0, mainThreadFrame = 0, frames = 0;
	char kind[16] = {};
	ASSERT_EQ(std::sscanf(output.c_str() + at,
				  "Load frames: first level frame %lf ms after the load began, longest %lf ms (frame %d, %15[a-z]), "
				  "longest on the main thread %lf ms (frame %d), %d frames",
				  &firstLevel, &longest, &longestFrame, kind, &mainThread, &mainThreadFrame, &frames),
		7)
		<< output.substr(at);
	// A loading frame at least, the first level frame and the 120 after it.
	EXPECT_GE(frames, 122);
	EXPECT_GT(firstLevel, 0.0);
	EXPECT_GT(longest, 0.0);
	EXPECT_LE(longest, firstLevel + 120 * 1000.0) << "no frame is longer than the whole record";
	EXPECT_LE(longestFrame, frames);
	EXPECT_LE(mainThreadFrame, frames);
	EXPECT_TRUE(std::string(kind) == "loading" || std::string(kind) == "level") << kind;
	EXPECT_EQ(output.find("Load frames:", at + 1), std::string::npos) << "one line for one load";
}

TEST_F(MorvanethProgram, InAlphaTheRearViewMirrorShowsTheViewBehindInItsRectangle) {
	// With one player the mirror looks backwards from the bike and is drawn
	// over the main view in a rectangle of its own: at 1280 x 1024 from
	// (960, 136) to (1216, 328). Two pictures without the HUD, the mirror
	// shown and then switched off: from the start in alpha the mirror sees the
	// back wall over the floor where the main view has the wall alone, so
	// much of the rectangle changes, and nothing just outside it does (the
	// door's scrolling stripes, far from it, may). Both at full size: the
	// software device's settings scale the resolution with the load, and a
	// scale that changes between the pictures would soften the edges around.
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\nhud_show 0\nr_resolutionscale 0\ng_showRearViewMirror 1\nbind f5 screenshot\n"
		"bind f6 showrearmirror\nmap alpha\n");
	const fs::path base = BaseFolderWithPack(folder / "mirrorBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program =
		StartProgram(folder, Arguments({"-width", "1280", "-height", "1024", "-basepath", base.string()}), display.name);
	EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << ReadFile(folder / "stdout.capture");
	const std::string shownShot = TakeShot(folder, display.name, "F5", base);
	ASSERT_FALSE(shownShot.empty()) << ReadFile(folder / "stdout.capture");
	int width = 0, height = 0, width2 = 0, height2 = 0;
	const std::vector<unsigned char> shown = ReadPngPixels(base / shownShot, width, height);
	ASSERT_EQ(width, 1280);
	ASSERT_EQ(height, 1024);

	struct area_s {
		int x0, y0, x1, y1;
	};
	const area_s mirror = {960, 136, 1216, 328};
	// A band of 8 pixels around the rectangle.
	const area_s around = {mirror.x0 - 8, mirror.y0 - 8, mirror.x1 + 8, mirror.y1 + 8};
	std::vector<unsigned char> hidden;
	// Whether a channel of the pixel differs by more than 24 between the two.
	const auto differs = [&](int x, int y) {
		const size_t at = (static_cast<size_t>(y) * width + x) * 4;
		for (size_t ch = 0; ch < 3; ++ch) {
			if (std::abs(shown[at + ch] - hidden[at + ch]) > 24) {
				return true;
			}
		}
		return false;
	};
	const auto count = [&](const area_s& area) {
		size_t n = 0;
		for (int y = area.y0; y < area.y1; ++y) {
			for (int x = area.x0; x < area.x1; ++x) {
				n += differs(x, y) ? 1 : 0;
			}
		}
		return n;
	};
	const size_t mirrorPixels = static_cast<size_t>(mirror.x1 - mirror.x0) * (mirror.y1 - mirror.y0);
	const size_t bandPixels = static_cast<size_t>(around.x1 - around.x0) * (around.y1 - around.y0) - mirrorPixels;

	// Switched off: pictures are taken until one is without the mirror, for a
	// frame drawn before the setting took.
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F6"));
	std::string hiddenShot;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	do {
		hiddenShot = TakeShot(folder, display.name, "F5", base);
		ASSERT_FALSE(hiddenShot.empty()) << ReadFile(folder / "stdout.capture");
		hidden = ReadPngPixels(base / hiddenShot, width2, height2);
		ASSERT_EQ(shown.size(), hidden.size());
	} while (count(mirror) <= mirrorPixels / 4 && std::chrono::steady_clock::now() < deadline);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		fs::copy_file(base / shownShot, fs::path(keep) / "MorvanethMirrorShown.png", fs::copy_options::overwrite_existing,
			ignored);
		fs::copy_file(base / hiddenShot, fs::path(keep) / "MorvanethMirrorHidden.png",
			fs::copy_options::overwrite_existing, ignored);
	}

	EXPECT_GT(count(mirror), mirrorPixels / 4) << "the mirror's picture is not the main view's";
	EXPECT_LE(count(around) - count(mirror), bandPixels / 200) << "the main view just outside the mirror is unchanged";
	// The changed pixels of the rectangle reach each of its edges: the
	// mirror fills it (the band above shows it stops there).
	area_s changed = {mirror.x1, mirror.y1, mirror.x0 - 1, mirror.y0 - 1};
	for (int y = mirror.y0; y < mirror.y1; ++y) {
		for (int x = mirror.x0; x < mirror.x1; ++x) {
			if (differs(x, y)) {
				changed = {std::min(changed.x0, x), std::min(changed.y0, y), std::max(changed.x1, x + 1),
					std::max(changed.y1, y + 1)};
			}
		}
	}
	EXPECT_EQ(changed.x0, mirror.x0) << "left edge";
	EXPECT_EQ(changed.y0, mirror.y0) << "top edge";
	EXPECT_EQ(changed.x1, mirror.x1) << "right edge";
	EXPECT_EQ(changed.y1, mirror.y1) << "bottom edge";
}

TEST_F(MorvanethProgram, AFreeForAllNetmapOfAlphaPlaysUntilItIsEnded) {
	// A network game of one local player in free for all: the level comes into
	// play, fades in (held below zero, the multiplayer fade still passes
	// clear) and runs without a failed assertion until SIGTERM ends it.
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "developer 1\nsv_gamemode 1\nbind f5 g_missionname\nnetmap alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	EXPECT_TRUE(PressUntil(folder, display.name, "F5", "Test Site Alpha\n"))
		<< "in play; the program said:\n" << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << ReadFile(folder / "stdout.capture");
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	const std::string output = ReadFile(folder / "stdout.capture");
	ExpectInOrder(output, {"Game state: play loop\n", "Test Site Alpha\n", kFadedIn},
		"the play loop starts, its level answers, then fades in");
	const std::string errors = ReadFile(folder / "stderr.txt");
	for (const char* assertion : {"Condition:", "Assertion"}) {
		EXPECT_EQ(output.find(assertion), std::string::npos) << output;
		EXPECT_EQ(errors.find(assertion), std::string::npos) << errors;
	}
}

TEST_F(MorvanethProgram, AQuickLoadInAlphaPutsTheBikeBackWhereTheQuickSaveHadIt) {
	// The bike is put at (600, 0, 128), quick saved, moved back to the start
	// and quick loaded; bug reports give where it is before and after the
	// load. Quick save and load are asked for by menu bits the play loop
	// reads in its next tick; the save itself says nothing: its file is
	// waited for.
	const std::string title = "quickload" + std::to_string(getpid());
	const fs::path report = fs::path(ZOX_PROGRAM).parent_path() / (title + ".txt");
	const fs::path quickSave = userFolder / "saves" / "quicksave.sav";
	WriteFile(userFolder / "autoexec.cfg",
		kAnswerKeys + "developer 1\n"
		"bind f5 \"bugitgo 600 0 128 0 0 0 0\"\n"
		"bind f6 menu_quicksave\n"
		"bind f7 \"bugitgo 0 0 128 0 0 0 0\"\n"
		"bind f8 menu_quickload\n"
		"bind f9 \"bugit " + title + "\"\n"
		"map alpha\n");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({}), display.name);
	// Faded in: the play loop is past its counting ticks.
	EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, 0)) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F5"));
	EXPECT_FALSE(fs::exists(quickSave));
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F6"));
	const auto saved = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
	while (!fs::exists(quickSave) && std::chrono::steady_clock::now() < saved) {
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_TRUE(fs::exists(quickSave)) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressAndSettle(folder, display.name, "F7"));
	const std::string wrote = "Wrote " + report.string();
	EXPECT_TRUE(PressOnce(folder, display.name, "F9", wrote)) << ReadFile(folder / "stdout.capture");
	const std::string moved = ReadFile(report);
	const size_t fadedIn = TimesSaid(folder, kFadedIn);
	EXPECT_TRUE(PressOnce(folder, display.name, "F8", "Loaded the saved game of the quick-save slot\n"))
		<< ReadFile(folder / "stdout.capture");
	// The loaded level fades in again before the bike is reported.
	EXPECT_TRUE(WaitUntilSaidMore(folder, kFadedIn, fadedIn)) << ReadFile(folder / "stdout.capture");
	EXPECT_TRUE(PressOnce(folder, display.name, "F9", wrote)) << ReadFile(folder / "stdout.capture");
	const std::string loaded = ReadFile(report);
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");
	fs::remove(report);
	fs::remove(fs::path(report).replace_extension(".jpg"));
	EXPECT_NE(moved.find("bugitgo 0.000000 0.000000 128.000000 "), std::string::npos)
		<< "moved away before the load:\n" << moved;
	EXPECT_NE(loaded.find("bugitgo 600.000000 0.000000 128.000000 "), std::string::npos)
		<< "back where it was saved:\n" << loaded << "\n" << ReadFile(folder / "stdout.capture");
	ExpectInOrder(ReadFile(folder / "stdout.capture"),
		{"Game state: play loop\n", "Game state: load game\n", "Loaded the saved game of the quick-save slot\n"},
		"the quick load goes through the load state");
}

TEST_F(MorvanethProgram, TheTitleScreenShowsItsDiscsAndTakesStartGameSinglePlayerNormal) {
	// After the sign-in the title screen's camera flies in to the discs; the
	// enter key then chooses start game, single player and normal, each
	// once the stack is idle again (presses during a menu change are not
	// taken), and the level-select screen opens when the camera reaches the
	// right side of the room, a second after the choice.
	WriteFile(userFolder / "autoexec.cfg", kAnswerKeys + "bind f5 screenshot\nseta g_difficulty 3\n");
	WriteFile(userFolder / "consoleHistory.txt", "g_difficulty\r\n");
	const fs::path base = BaseFolderWithPack(folder / "titleBase");
	privateDisplay_t display;
	ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
	const pid_t program = StartProgram(folder, Arguments({"+developer", "1", "-basepath", base.string()}), display.name);
	const auto output = [&] { return ReadFile(folder / "stdout.capture"); };
	// Past the sign-in screen with enter once it prompts.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "zoxMorvaneSignIn: the prompt shows after ", kWaitSeconds)) << output();
	ASSERT_TRUE(SignIn(folder, display.name)) << output();
	// Pictured once the stack has stopped swinging in.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Title stack at rest at tick", kWaitSeconds)) << output();

	// The room is lit and the labels show over the discs: the selected one
	// in cyan, the others in pale cyan (colours nothing else in the room has).
	const std::string name = TakeShot(folder, display.name, "F5", base);
	ASSERT_FALSE(name.empty()) << output();
	if (const char* keep = std::getenv("ZOX_TEST_SHOTS"); keep && *keep) {
		std::error_code ignored;
		fs::copy_file(base / name, fs::path(keep) / "title.png", fs::copy_options::overwrite_existing, ignored);
	}
	int width = 0, height = 0;
	const std::vector<unsigned char> pixels = ReadPngPixels(base / name, width, height);
	size_t selected = 0, others = 0, lit = 0;
	for (size_t at = 0; at + 3 < pixels.size(); at += 4) {
		const int r = pixels[at], g = pixels[at + 1], b = pixels[at + 2];
		lit += r + g + b > 60 ? 1 : 0;
		selected += r < 80 && g > 200 && b > 200 ? 1 : 0;
		others += r >= 170 && r <= 215 && g >= 215 && b >= 215 ? 1 : 0;
	}
	EXPECT_GT(lit, pixels.size() / 4 / 2) << "most of the window shows the room";
	EXPECT_GT(selected, 100u) << "the selected disc's label";
	EXPECT_GT(others, 300u) << "the other discs' labels";

	// Each once: the discs keep a key that comes in a flight for its end.
	const std::string chosen = "Title disc chosen at tick ";
	for (size_t step = 1; step <= 3; ++step) {
		EXPECT_TRUE(PressAndWait(folder, display.name, "Return", chosen)) << output();
	}
	const std::string opens = "Title screen opens zoxUILevelSelectInstance at tick ";
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", opens, kWaitSeconds)) << output();
	// Keys bound to commands wait while the screen is open: the console's
	// history line asks.
	ASSERT_TRUE(WaitForText(folder / "stdout.capture", "Menu opened: zoxUILevelSelectInstance", kWaitSeconds)) << output();
	PressKeys(display.name, {"grave", "Up", "Return"});
	EXPECT_TRUE(WaitForText(folder / "stdout.capture", "g_difficulty: 1 ", kWaitSeconds)) << output();
	kill(program, SIGTERM);
	EXPECT_EQ(WaitForExit(program, kWaitSeconds), 0) << ReadFile(folder / "stderr.txt");

	const std::string text = output();
	ExpectInOrder(text,
		{chosen, "$wheel_main_startgame\n", chosen, "$wheel_start_singleplayer\n", chosen, "$wheel_skill_normal\n",
			opens},
		"start game, single player, normal, then the level-select screen");
	const size_t normal = text.rfind(chosen);
	const size_t opened = text.find(opens);
	ASSERT_TRUE(normal != std::string::npos && opened != std::string::npos) << text;
	const int choiceTick = std::atoi(text.c_str() + normal + chosen.size());
	const int openTick = std::atoi(text.c_str() + opened + opens.size());
	EXPECT_GE(openTick - choiceTick, 58) << text;
	EXPECT_LE(openTick - choiceTick, 62) << text;
	EXPECT_EQ(text.find(chosen, opened), std::string::npos) << "no disc is chosen while the screen is open";
}

// A named pipe where the game reads a file would block the open for good:
// it is refused with a warning naming it, and SIGTERM still ends the game,
// in order once it runs (a mod it cannot open still stops the start with
// an error, which SIGTERM ends too).
TEST_F(MorvanethProgram, ANamedPipeInTheUserFolderIsRefusedAndTheGameStillEndsOnSIGTERM) {
	struct case_s {
		const char* name;
		bool plays; // the game starts and runs on
	};
	const case_s cases[] = {
		{"zoxengine.cfg", true},
		{"consoleHistory.txt", true},
		{"profile.zdict", true},
		{"mods/piped.zpf", false},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.name);
		fs::remove_all(userFolder);
		fs::create_directories(userFolder / "mods");
		WriteFile(userFolder / "autoexec.cfg", kAnswerKeys);
		const fs::path pipe = userFolder / c.name;
		ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
		privateDisplay_t display;
		ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
		const pid_t program = StartProgram(folder, Arguments({}), display.name);
		const std::string warning = pipe.string() + " is a named pipe, not a file";
		if (c.plays) {
			EXPECT_TRUE(WaitForText(folder / "stdout.capture", "Game state: sign-in\n", kWaitSeconds))
				<< ReadFile(folder / "stdout.capture");
		}
		// The profile is read once the player has signed in: enter once
		// the prompt shows.
		EXPECT_TRUE(WaitForText(folder / "stdout.capture", warning, c.plays ? 1 : kWaitSeconds) ||
					(WaitForText(folder / "stdout.capture", kSignInPrompt, kWaitSeconds) &&
						(TimesSaid(folder, warning) > 0 || PressOnce(folder, display.name, "Return", warning))))
			<< ReadFile(folder / "stdout.capture");
		kill(program, SIGTERM);
		const int status = WaitForExit(program, kWaitSeconds);
		const std::string output = ReadFile(folder / "stdout.capture");
		if (c.plays) {
			EXPECT_EQ(status, 0) << output << "\nstderr.txt:\n" << ReadFile(folder / "stderr.txt");
			ExpectInOrder(output, {"Termination signal 15 received", "Shutting down SDL\n"}, c.name);
		} else {
			EXPECT_NE(status, -1) << "it ended by itself:\n" << output;
		}
		EXPECT_FALSE(GroupLeftBehind(program));
	}
}
