#pragma once
// The process groups a test program started (each started program leads
// one, and a shell's background tools stay in it), ended with SIGKILL
// however the test goes: at the end of the test that started them when
// its own guard did not get to it (a failed ASSERT returns early), when the
// program exits, and when it dies of a fatal signal. A group is ended only
// while its leader is still this program's child (alive or unreaped), so
// the group's number cannot have passed to anyone else's processes.
//
// Main thread only (GoogleTest runs tests there); the signal path only
// reads the table and calls kill.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

struct startedGroup_s {
	std::atomic<pid_t> group{0};
	// Started inside a test (not by a suite's set-up): ended with it.
	bool inTest = false;
};

class StartedProcessGroups {
public:
	static constexpr int MAX_GROUPS = 256;

	// A group just started (its leader's pid): ended with the test unless
	// Forget sees it reaped first.
	static void Add(pid_t group) {
		Install();
		for (startedGroup_s& entry : s_entries) {
			if (entry.group.load() == 0) {
				entry.inTest = s_inTest;
				entry.group.store(group);
				return;
			}
		}
		std::fprintf(stderr, "StartedProcessGroups: more than %d groups at once; %d is not guarded\n", MAX_GROUPS,
			static_cast<int>(group));
	}
	// Ends the group with everything in it, then reaps its leader.
	static void End(pid_t group) {
		if (group <= 0) {
			return;
		}
		siginfo_t info{};
		// Still a child: the number is ours until reaped.
		if (waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
			kill(-group, SIGKILL);
			waitpid(group, nullptr, 0);
		}
		Forget(group);
	}
	// The leader was reaped elsewhere: the number may be anyone's from now on.
	static void Forget(pid_t group) {
		for (startedGroup_s& entry : s_entries) {
			if (entry.group.load() == group) {
				entry.group.store(0);
			}
		}
	}
	// How many groups are guarded now.
	static int Count() {
		int count = 0;
		for (const startedGroup_s& entry : s_entries) {
			count += entry.group.load() != 0 ? 1 : 0;
		}
		return count;
	}

private:
	class TestEndGuard : public ::testing::EmptyTestEventListener {
		void OnTestStart(const ::testing::TestInfo&) override { s_inTest = true; }
		void OnTestEnd(const ::testing::TestInfo& test) override {
			s_inTest = false;
			for (startedGroup_s& entry : s_entries) {
				const pid_t group = entry.group.load();
				if (group != 0 && entry.inTest) {
					// A leader the test reaped itself is no longer ours to end or name.
					siginfo_t info{};
					if (waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
						Forget(group);
						continue;
					}
					std::fprintf(stderr, "%s.%s left process group %d running: it is ended\n", test.test_suite_name(),
						test.name(), static_cast<int>(group));
					End(group);
				}
			}
		}
	};

	static void EndAll() {
		// A forked copy of this program (a death test) leaves the groups to it.
		if (getpid() != s_owner) {
			return;
		}
		for (startedGroup_s& entry : s_entries) {
			const pid_t group = entry.group.exchange(0);
			if (group != 0) {
				kill(-group, SIGKILL);
			}
		}
	}
	static void OnFatal(int number) {
		EndAll();
		// Then as the program would have died without this handler (or the
		// handler that was there before, such as a sanitizer's).
		sigaction(number, &s_previous[number], nullptr);
		raise(number);
	}
	static void Install() {
		if (s_installed) {
			return;
		}
		s_installed = true;
		s_owner = getpid();
		::testing::UnitTest::GetInstance()->listeners().Append(new TestEndGuard);
		std::atexit(&EndAll);
		for (const int number : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT}) {
			struct sigaction action {};
			action.sa_handler = &OnFatal;
			sigemptyset(&action.sa_mask);
			action.sa_flags = SA_RESETHAND | SA_NODEFER;
			sigaction(number, &action, &s_previous[number]);
		}
	}

	static inline startedGroup_s s_entries[MAX_GROUPS];
	static inline bool s_installed = false;
	static inline bool s_inTest = false;
	static inline pid_t s_owner = 0;
	static inline struct sigaction s_previous[NSIG];
	// Before any test starts, so that the first one's groups count as its own.
	static inline const bool s_installedAtStart = (Install(), true);
};
