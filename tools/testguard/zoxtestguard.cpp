// zoxtestguard: runs one test command and, once it ends, ends whatever it
// left running, so that the test runner never waits on a stray.
//
//   zoxtestguard PROGRAM [ARGUMENT...]
//
// CTest reads a test's output until every process holding the output's
// pipe has closed it; a server a failed test left behind holds it for as
// long as it runs. This program is the test's reaper: every process the
// test starts, however deep and whatever process group or session it
// moves to, comes back to it as an orphan, and when the test's own
// process ends, each one left is killed (named on standard error). The
// exit status is the test's (128 + the signal when a signal ended it).
// Killed itself, it takes the test along.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct process_s {
	pid_t pid;
	char state;
	std::string command;
};

volatile pid_t s_test = 0;

void Forward(int number) {
	if (s_test > 0) {
		kill(s_test, number);
	}
}

// "/proc/<pid>/stat", empty once the process is gone (a read of one that
// just went fails, which a C++ stream would throw for).
std::string StatOf(const char* pid) {
	char text[1024];
	const int file = open((std::string("/proc/") + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
	if (file < 0) {
		return std::string();
	}
	const ssize_t got = read(file, text, sizeof(text) - 1);
	close(file);
	return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
}

// The processes whose parent is this one (the test's orphans, the test
// itself while it runs).
std::vector<process_s> Children() {
	std::vector<process_s> children;
	const pid_t self = getpid();
	DIR* folder = opendir("/proc");
	if (!folder) {
		return children;
	}
	for (dirent* entry = readdir(folder); entry; entry = readdir(folder)) {
		char* end = nullptr;
		const long pid = std::strtol(entry->d_name, &end, 10);
		if (*end || pid <= 0) {
			continue;
		}
		const std::string text = StatOf(entry->d_name);
		// "pid (command) state ppid ...": the command may hold spaces and parentheses.
		const size_t close = text.rfind(')');
		const size_t open = text.find('(');
		if (close == std::string::npos || open == std::string::npos) {
			continue;
		}
		char state = 0;
		long parent = 0;
		if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
			children.push_back({static_cast<pid_t>(pid), state, text.substr(open + 1, close - open - 1)});
		}
	}
	closedir(folder);
	return children;
}

int StatusOf(int status) {
	if (WIFEXITED(status)) {
		return WEXITSTATUS(status);
	}
	return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}

int main(int argc, char** argv) {
	if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
		std::fprintf(argc < 2 ? stderr : stdout,
			"usage: zoxtestguard PROGRAM [ARGUMENT...]\n"
			"Runs the test command, then kills every process it left running; exits with its status.\n");
		return argc < 2 ? 2 : 0;
	}
	if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
		std::fprintf(stderr, "zoxtestguard: cannot take the test's orphans (%s); running it unguarded\n",
			std::strerror(errno));
		execvp(argv[1], argv + 1);
		return 127;
	}
	const pid_t guard = getpid();
	const pid_t test = fork();
	if (test < 0) {
		std::perror("zoxtestguard: fork");
		return 1;
	}
	if (test == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		if (getppid() != guard) {
			_exit(1);
		}
		execvp(argv[1], argv + 1);
		std::fprintf(stderr, "zoxtestguard: cannot run %s: %s\n", argv[1], std::strerror(errno));
		_exit(127);
	}
	// A runner that stops the test stops it here too, then the rest goes.
	s_test = test;
	struct sigaction action {};
	action.sa_handler = &Forward;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);
	int status = 0;
	for (;;) {
		int reaped = 0;
		const pid_t done = waitpid(-1, &reaped, 0);
		if (done == test) {
			status = reaped;
			break;
		}
		if (done < 0 && errno != EINTR) {
			break;
		}
	}
	// Killing one may hand its own children to this process: again until none is left.
	std::set<pid_t> killed;
	for (std::vector<process_s> children = Children(); !children.empty(); children = Children()) {
		for (const process_s& child : children) {
			// One that ended on its own only waits to be reaped.
			if (child.state != 'Z' && kill(child.pid, SIGKILL) == 0 && killed.insert(child.pid).second) {
				std::fprintf(stderr, "zoxtestguard: %s left process %d (%s) running: killed\n", argv[1],
					static_cast<int>(child.pid), child.command.c_str());
			}
		}
		while (waitpid(-1, nullptr, WNOHANG) > 0) {
		}
		usleep(1000);
	}
	return StatusOf(status);
}
