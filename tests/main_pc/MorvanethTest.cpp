// The program end to end, run as a user runs it: "Morvaneth -window" with
// "+" settings, `quit` given by a configuration script in the user folder.
// It must start every service, print "Running game session", run a frame,
// shut everything down in order and exit with status 0, leaving
// "stderr.txt" in its working folder and the user configuration written.
// Each run has its own working folder and user folder (XDG_DATA_HOME).
#include <gtest/gtest.h>

#include <png.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct run_s {
	int status = -1;        // exit status; -1 when the program did not exit by itself
	std::string output;     // its standard output
};

std::string ReadFile(const fs::path& path) {
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
	fs::create_directories(path.parent_path());
	std::ofstream file(path, std::ios::binary);
	file << text;
}

// Runs the program in folder with its user data under folder/xdg; under a
// private virtual display when none is set.
run_s RunProgram(const fs::path& folder, const std::vector<std::string>& arguments) {
	const fs::path outputPath = folder / "stdout.capture";
	std::vector<std::string> command;
	if (!std::getenv("DISPLAY")) {
		command = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"};
	}
	command.push_back(ZOX_PROGRAM);
	command.insert(command.end(), arguments.begin(), arguments.end());

	const pid_t child = fork();
	if (child == 0) {
		if (chdir(folder.c_str()) != 0) {
			_exit(126);
		}
		setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
		const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(output, STDOUT_FILENO);
		std::vector<char*> argv;
		for (std::string& argument : command) {
			argv.push_back(argument.data());
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	run_s run;
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
	for (;;) {
		const pid_t done = waitpid(child, &status, WNOHANG);
		if (done == child) {
			break;
		}
		if (std::chrono::steady_clock::now() > deadline) {
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
			ADD_FAILURE() << "the program did not end within two minutes";
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	if (WIFEXITED(status)) {
		run.status = WEXITSTATUS(status);
	}
	run.output = ReadFile(outputPath);
	return run;
}

// Each text must appear after the one before it.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts, const char* what) {
	size_t from = 0;
	for (const std::string& text : texts) {
		const size_t at = output.find(text, from);
		EXPECT_NE(at, std::string::npos) << what << ": \"" << text << "\" missing or out of order in:\n" << output;
		if (at == std::string::npos) {
			return;
		}
		from = at + text.size();
	}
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

const std::vector<std::string> kShutdown = {
	"Running game session\n",
	"Shutting down renderer\n",
	"Shutting down file system\n",
	"Shutting down cvar system\n",
	"Shutting down SDL\n",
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
	// beside the program without "-basepath".
	std::vector<std::string> Arguments(std::initializer_list<std::string> extra) {
		std::vector<std::string> arguments = {"-window"};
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

// The picture of a PNG file as RGBA rows; empty when it cannot be read.
std::vector<unsigned char> ReadPngPixels(const fs::path& path, int& width, int& height) {
	png_image image{};
	image.version = PNG_IMAGE_VERSION;
	std::vector<unsigned char> pixels;
	if (!png_image_begin_read_from_file(&image, path.c_str())) {
		return pixels;
	}
	image.format = PNG_FORMAT_RGBA;
	pixels.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
		pixels.clear();
	}
	width = static_cast<int>(image.width);
	height = static_cast<int>(image.height);
	return pixels;
}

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
	for (const run_case_s& c : cases) {
		// A base folder of its own, holding the data pack: screenshots go there.
		const fs::path base = folder / (c.overlay ? "withOverlay" : "plain");
		fs::create_directories(base);
		fs::copy_file(fs::path(ZOX_PROGRAM_DIR) / "Morvaneth.zpf", base / "Morvaneth.zpf");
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
		if (c.overlay) {
			EXPECT_GT(PixelsUnlikeTheCorner(pixels, width, 600, 200), 500u) << "the overlay's rows and text are in the picture";
		} else {
			EXPECT_EQ(PixelsUnlikeTheCorner(pixels, width, 600, 200), 0u) << "an empty frame is one colour there";
		}
	}
}

TEST_F(MorvanethProgram, StartUpScriptsMayCallScriptFilesAndFileProblemReports) {
	// Both commands need what start-up has not made yet when the script runs:
	// the script engine and a drawn frame.
	const fs::path base = folder / "base";
	fs::create_directories(base);
	fs::copy_file(fs::path(ZOX_PROGRAM_DIR) / "Morvaneth.zpf", base / "Morvaneth.zpf");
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
