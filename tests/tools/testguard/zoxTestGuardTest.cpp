// No process a test starts outlives the test, however it ends: what a
// started program starts in turn (a shell's background tool, one in a
// session of its own) ends with the program's guard, with the test that
// returned early, with the test program that died, and, whatever is left
// after the test program ended, with the test guard CTest runs each test
// under, whose output pipe then closes so that CTest never waits on it.
// Every step waits on a line or on the process's own state.
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A tool started in the background by a shell that stays: "TOOL <pid>".
const char* const kShellWithTool = "sleep 1000 & echo \"TOOL $!\"; read -r done";

// Whether the process is gone (or only waits to be reaped), waited for
// within the bound.
bool Ended(pid_t pid) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ChildProgram::WAIT_MS);
	for (;;) {
		// Read plainly: a read of one that just went fails, which a C++ stream throws for.
		char stat[1024];
		const int file = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
		const ssize_t got = file < 0 ? -1 : read(file, stat, sizeof(stat) - 1);
		if (file >= 0) {
			close(file);
		}
		const std::string text = got > 0 ? std::string(stat, static_cast<size_t>(got)) : std::string();
		const size_t end = text.rfind(')');
		if (end == std::string::npos || text.compare(end, 3, ") Z") == 0) {
			return true;
		}
		if (std::chrono::steady_clock::now() > deadline) {
			return false;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

pid_t ToolPid(ChildProgram& program) {
	const std::string line = program.WaitFor("TOOL ");
	return line.empty() ? 0 : static_cast<pid_t>(std::atoi(line.c_str() + 5));
}

// Tests this program runs in a copy of itself, which ends as each says.
TEST(StartedProcessesHelper, DISABLED_StartsAToolThenFailsAnAssert) {
	ChildProgram shell("/bin/sh", {"-c", kShellWithTool});
	std::printf("TOOL %d\n", static_cast<int>(ToolPid(shell)));
	std::fflush(stdout);
	ASSERT_TRUE(false) << "returns early on purpose";
}

TEST(StartedProcessesHelper, DISABLED_StartsAToolThenAborts) {
	ChildProgram shell("/bin/sh", {"-c", kShellWithTool});
	std::printf("TOOL %d\n", static_cast<int>(ToolPid(shell)));
	std::fflush(stdout);
	std::abort();
}

TEST(StartedProcessesHelper, DISABLED_StartsAToolAndLetsTheGuardGo) {
	{
		ChildProgram shell("/bin/sh", {"-c", kShellWithTool});
		std::printf("TOOL %d\n", static_cast<int>(ToolPid(shell)));
		std::fflush(stdout);
	}
	// Only the guard ended it: the test is still running.
	std::printf("GUARD GONE\n");
	std::fflush(stdout);
	std::string line;
	std::getline(std::cin, line);
}

TEST(StartedProcesses, AToolAStartedProgramStartedEndsHoweverTheTestEnds) {
	struct {
		const char* helper;
		// The test program's exit status, -1 for a signal.
		int status;
	} const rows[] = {
		{"StartsAToolAndLetsTheGuardGo", 0},
		{"StartsAToolThenFailsAnAssert", 1},
		{"StartsAToolThenAborts", -1},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.helper);
		ChildProgram test("/proc/self/exe",
			{"--gtest_also_run_disabled_tests", std::string("--gtest_filter=StartedProcessesHelper.DISABLED_") + row.helper});
		const pid_t tool = ToolPid(test);
		ASSERT_GT(tool, 0) << test.Seen() << test.Errors();
		if (row.status == 0) {
			EXPECT_EQ(test.WaitFor("GUARD GONE"), "GUARD GONE") << test.Seen();
			EXPECT_TRUE(Ended(tool)) << "the tool outlived its starter's guard";
			test.Write("end\n");
		}
		EXPECT_EQ(test.Status(), row.status) << test.Seen() << test.Errors();
		EXPECT_TRUE(Ended(tool)) << "the tool outlived the test";
		if (!Ended(tool)) {
			kill(tool, SIGKILL);
		}
	}
}

// What CTest sees through the guard: the test's status, and its output's
// end once the test ended, with nothing left running, wherever it went.
TEST(StartedProcesses, TheTestGuardEndsWhatATestLeftAndPassesItsStatusOn) {
	struct {
		const char* name;
		const char* script;
		int status;
	} const rows[] = {
		{"a background tool", "sleep 1000 & echo \"TOOL $!\"", 0},
		{"one in a session of its own", "setsid sleep 1000 & echo \"TOOL $!\"; exit 3", 3},
		{"one left by a test killed", "sleep 1000 & echo \"TOOL $!\"; kill -9 $$", 128 + SIGKILL},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		ChildProgram guard(ZOX_TEST_GUARD, {"/bin/sh", "-c", row.script});
		const pid_t tool = ToolPid(guard);
		ASSERT_GT(tool, 0) << guard.Seen() << guard.Errors();
		// The output ends: nobody holds it open any more.
		EXPECT_EQ(guard.Line(), "") << guard.Seen();
		EXPECT_EQ(guard.Status(), row.status) << guard.Errors();
		EXPECT_TRUE(Ended(tool));
		// Named as it stood (the shell's copy may not have become the tool yet).
		const std::string named = guard.Errors();
		EXPECT_NE(named.find("left process " + std::to_string(tool) + " ("), std::string::npos) << named;
		EXPECT_NE(named.find(") running: killed\n"), std::string::npos) << named;
		if (!Ended(tool)) {
			kill(tool, SIGKILL);
		}
	}
}

}
