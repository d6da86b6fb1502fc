#pragma once
// Running the program as a user runs it, for the program tests: its files,
// a virtual display of its own, the program started on it and waited for,
// and its screenshots read back. Each program and display started here
// leads a process group that the test's guard ends however the test ends
// (support/StartedProcessGroups.h).
#include "support/StartedProcessGroups.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace programRun {

namespace fs = std::filesystem;

// The longest a program test waits for one thing the program says or does.
// A passing run never comes near it: on two cores with the rest of the
// machine loaded many times over, a level took more than two minutes to
// start. A wait that reaches it has failed, whatever the load.
constexpr int kWaitSeconds = 300;

inline std::string ReadFile(const fs::path& path) {
	std::ifstream file(path, std::ios::binary);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The last lines of a program's output: where it stopped is what a failure
// needs, and a log that shows only the first part of a long message cuts it.
inline std::string LastLines(const std::string& text, size_t lines = 60) {
	size_t at = text.size();
	for (size_t n = 0; n <= lines && at != std::string::npos && at > 0; ++n) {
		at = text.rfind('\n', at - 1);
	}
	return at == std::string::npos || at == 0 ? text : "[...]" + text.substr(at);
}

// A base folder of the program's own at path, holding a copy of the data pack
// beside which its screenshots and recordings land; path itself.
inline fs::path BaseFolderWithPack(const fs::path& path) {
	fs::create_directories(path);
	fs::copy_file(fs::path(ZOX_PROGRAM_DIR) / "Morvaneth.zpf", path / "Morvaneth.zpf");
	return path;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
	fs::create_directories(path.parent_path());
	std::ofstream file(path, std::ios::binary);
	file << text;
}

// Each text must appear after the one before it.
inline void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts, const char* what) {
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

// The closing lines of every run, in order.
inline const std::vector<std::string> kShutdown = {
	"Running game session\n",
	"Shutting down renderer\n",
	"Shutting down file system\n",
	"Shutting down cvar system\n",
	"Shutting down SDL\n",
};

// The picture of a PNG file as RGBA rows; empty when it cannot be read.
inline std::vector<unsigned char> ReadPngPixels(const fs::path& path, int& width, int& height) {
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

#ifdef ZOX_KEPT_SHOTS_DIR
// Keeps a picture for a person to look at after the run: under
// ZOX_TEST_SHOTS when that is set, else under the build's tests/shots.
inline void KeepShot(const fs::path& shot, const char* name) {
	const char* keep = std::getenv("ZOX_TEST_SHOTS");
	const fs::path folder = keep && *keep ? fs::path(keep) : fs::path(ZOX_KEPT_SHOTS_DIR);
	std::error_code ignored;
	fs::create_directories(folder, ignored);
	fs::copy_file(shot, folder / name, fs::copy_options::overwrite_existing, ignored);
}
#endif

// A virtual display of its own; gone with the object.
class privateDisplay_t {
public:
	privateDisplay_t() {
		// A server gone or deaf once it has named its display would leave the
		// program without one: it is started again.
		for (int attempt = 0; attempt < 3 && name.empty(); ++attempt) {
			Start();
			if (!name.empty() && !Answers()) {
				Remove();
				name.clear();
			}
		}
	}
	~privateDisplay_t() { Remove(); }
	void Remove() {
		if (m_server > 0) {
			kill(m_server, SIGTERM);
			waitpid(m_server, nullptr, 0);
			StartedProcessGroups::Forget(m_server);
			m_server = -1;
		}
	}

	std::string name; // empty when the server did not start

private:
	void Start() {
		int numberPipe[2];
		if (pipe(numberPipe) != 0) {
			return;
		}
		m_server = fork();
		if (m_server == 0) {
			setpgid(0, 0);
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			close(numberPipe[0]);
			const int quiet = open("/dev/null", O_WRONLY);
			dup2(quiet, STDERR_FILENO);
			const std::string fd = std::to_string(numberPipe[1]);
			// No reset when the last client leaves: the readiness probe below is
			// a client, and a server resetting after it goes refuses the next one.
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
				"-noreset", static_cast<char*>(nullptr));
			_exit(127);
		}
		if (m_server > 0) {
			setpgid(m_server, m_server);
			StartedProcessGroups::Add(m_server);
		}
		close(numberPipe[1]);
		// The server writes the number, then a line break: closing the pipe
		// before the line break arrives makes that write fail and the server quit.
		std::string number;
		char c = 0;
		while (read(numberPipe[0], &c, 1) == 1 && c != '\n') {
			number += c;
		}
		close(numberPipe[0]);
		if (c == '\n' && !number.empty()) {
			name = ":" + number;
			m_socket = "/tmp/.X11-unix/X" + number;
		}
	}
	// Whether the server is still there and takes a connection on its socket.
	bool Answers() {
		for (int tries = 0; tries < 50; ++tries) {
			if (waitpid(m_server, nullptr, WNOHANG) != 0) {
				StartedProcessGroups::Forget(m_server);
				m_server = -1;
				return false;
			}
			const int client = socket(AF_UNIX, SOCK_STREAM, 0);
			sockaddr_un address{};
			address.sun_family = AF_UNIX;
			std::strncpy(address.sun_path, m_socket.c_str(), sizeof(address.sun_path) - 1);
			const bool connected =
				client >= 0 && connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
			const bool takesClients = connected && TakesAClient(client);
			if (client >= 0) {
				close(client);
			}
			if (takesClients) {
				return true;
			}
			if (connected) {
				// Connected but not let in as a client: a server in trouble.
				return false;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}

	// Whether the server lets a client in on the connection: the opening
	// request of the X protocol (little-endian, version 11, no authorisation)
	// is answered with success. A loaded server may take a while to answer.
	static bool TakesAClient(int client) {
		const unsigned char opening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
		if (write(client, opening, sizeof(opening)) != static_cast<ssize_t>(sizeof(opening))) {
			return false;
		}
		pollfd answer{client, POLLIN, 0};
		unsigned char status = 0;
		return poll(&answer, 1, kWaitSeconds * 1000) == 1 && read(client, &status, 1) == 1 && status == 1;
	}

	pid_t m_server = -1;
	std::string m_socket;
};

// Every program a test starts looks for games on this machine only: the
// lobby browser's queries must never reach the network of the machine that
// runs the tests. The first of a setting given twice counts.
inline const char* const kLoopbackOnly[2] = {"+net_lanDiscovery", "loopback"};

// The program started in folder on display, leading a process group of its
// own so that anything it leaves behind can be found, and ended with it by
// the test's guard. Its standard output goes to "stdout.capture", its
// standard error (the starting terminal's copy of a fatal error) to
// "stderr.capture", never to the test's own. With obeyModes it
// obeys the modes of files and folders even when started by root (which
// otherwise passes over them), as a user's program does.
inline pid_t StartProgram(const fs::path& folder, const std::vector<std::string>& arguments, const std::string& display,
	bool obeyModes = false) {
	// A text waited for must come from this run.
	fs::remove(folder / "stdout.capture");
	fs::remove(folder / "stderr.txt");
	const pid_t child = fork();
	if (child == 0) {
		setpgid(0, 0);
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (obeyModes) {
			prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
			prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
		}
		if (chdir(folder.c_str()) != 0) {
			_exit(126);
		}
		setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
		setenv("DISPLAY", display.c_str(), 1);
		// On that display or not at all: SDL must not fall back to drawing off screen.
		setenv("SDL_VIDEODRIVER", "x11", 1);
		const int output = open((folder / "stdout.capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(output, STDOUT_FILENO);
		const int errors = open((folder / "stderr.capture").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(errors, STDERR_FILENO);
		std::vector<std::string> command = {ZOX_PROGRAM, kLoopbackOnly[0], kLoopbackOnly[1]};
		command.insert(command.end(), arguments.begin(), arguments.end());
		std::vector<char*> argv;
		for (std::string& argument : command) {
			argv.push_back(argument.data());
		}
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		_exit(127);
	}
	if (child > 0) {
		setpgid(child, child);
		StartedProcessGroups::Add(child);
	}
	return child;
}

// Waits up to seconds for the file to hold text; false on time-out.
inline bool WaitForText(const fs::path& path, const std::string& text, int seconds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < deadline) {
		if (ReadFile(path).find(text) != std::string::npos) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return false;
}

// The program's exit status, or -1 when it did not exit by itself within
// seconds (it is then killed with its whole group).
// Where each thread of a program that does not end stands, on the test's
// error output before the program is killed: what a hang in a loaded run
// needs to be found. Says so when the debugger is not installed.
inline void PrintThreads(pid_t program, int seconds) {
	const std::string command = "gdb -batch -nx -p " + std::to_string(program) +
		" -ex 'thread apply all bt 30' 2>&1 | grep -E '^(Thread|#)'";
	std::fprintf(stderr, "The program (process %d) did not end within %d s; its threads:\n", static_cast<int>(program),
		seconds);
	std::fflush(stderr);
	if (std::system(command.c_str()) != 0) {
		std::fprintf(stderr, "(no stacks: gdb is not installed or could not attach)\n");
	}
}

inline int WaitForExit(pid_t program, int seconds) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	int status = 0;
	while (waitpid(program, &status, WNOHANG) != program) {
		if (std::chrono::steady_clock::now() > deadline) {
			PrintThreads(program, seconds);
			StartedProcessGroups::End(program);
			return -1;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	StartedProcessGroups::Forget(program);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}


// The number the program printed after text (its first time), -1 when none.
inline int NumberAfter(const std::string& output, const std::string& text) {
	const size_t at = output.find(text);
	return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + text.size());
}

// The last "listscores" answer (its player lines and its team line), empty
// when there is none, or none after the first time marker was said.
inline std::string LastScores(const std::string& output, const std::string& marker = std::string()) {
	const size_t from = marker.empty() ? 0 : output.find(marker);
	const size_t team = output.rfind("team scores: ");
	if (from == std::string::npos || team == std::string::npos || team < from) {
		return std::string();
	}
	size_t begin = team;
	while (begin > 0) {
		const size_t lineStart = output.rfind('\n', begin - 2);
		const size_t start = lineStart == std::string::npos ? 0 : lineStart + 1;
		if (output.compare(start, 7, "player ") != 0) {
			break;
		}
		begin = start;
	}
	return output.substr(begin, output.find('\n', team) + 1 - begin);
}

// One running program of a test that starts several (a server and its
// clients): its own base folder under the test's, its own display, and the
// program, ended by SIGTERM (End) or, if a failed check left it going, killed
// with its whole group.
struct programInstance_s {
	fs::path folder;
	privateDisplay_t display;
	pid_t program = -1;

	programInstance_s() = default;
	explicit programInstance_s(fs::path base) : folder(std::move(base)) {}
	programInstance_s(const programInstance_s&) = delete;
	programInstance_s& operator=(const programInstance_s&) = delete;
	~programInstance_s() {
		if (program > 0) {
			kill(-program, SIGKILL);
			WaitForExit(program, 10);
		}
	}

	fs::path UserFolder() const { return folder / "xdg" / "Quorrin Studios" / "Morvaneth"; }
	fs::path Output() const { return folder / "stdout.capture"; }
	// The script runs at start (the user's autoexec.cfg); extra arguments
	// follow the windowed, movie-less defaults.
	void Start(const std::string& script, const std::vector<std::string>& extra = {}) {
		fs::create_directories(folder);
		WriteFile(UserFolder() / "autoexec.cfg", script);
		std::vector<std::string> arguments = {"-window", "+g_showintromovie", "0"};
		arguments.insert(arguments.end(), extra.begin(), extra.end());
		program = StartProgram(folder, arguments, display.name);
	}
	// The exit status, or -1 when nothing runs.
	int End() {
		if (program <= 0) {
			return -1;
		}
		kill(program, SIGTERM);
		const int status = WaitForExit(program, kWaitSeconds);
		program = -1;
		return status;
	}
};

// A program test's folder (its user folder under "xdg"), private display
// and program; a run a failed check left going is ended with its whole
// group.
class ProgramFolderTest : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxProgramXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		folder = pattern;
		userFolder = folder / "xdg" / "Quorrin Studios" / "Morvaneth";
	}
	void TearDown() override {
		if (program > 0 && waitpid(program, nullptr, WNOHANG) == 0) {
			kill(-program, SIGKILL);
			waitpid(program, nullptr, 0);
		}
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}
	std::string Output() { return ReadFile(folder / "stdout.capture"); }

	fs::path folder;
	fs::path userFolder;
	privateDisplay_t display;
	pid_t program = -1;
};

// A test's own folder under /tmp, removed afterwards with what the programs left.
class ProgramRootTest : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxProgramXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
		root = pattern;
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(root, ignored);
	}
	fs::path root;
};

}
