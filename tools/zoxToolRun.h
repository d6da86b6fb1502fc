#pragma once
// How a long-running tool (zoxmaster, zoxbroker) ends. A host runs it for
// players elsewhere: it serves until SIGINT or SIGTERM, then says so and
// stops. A test run may bound it with --run-limit SECONDS and tie it to the
// test with --exit-with-parent, so that a test that dies leaves nothing
// behind. --clock-start SECONDS starts the run's clock that far in, so a
// test reaches the long spans a host's run sees without waiting for them.
//
// Main thread only; Install sets the signal handlers once, before the loop.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class zoxToolRun {
public:
	static constexpr const char* OPTIONS_HELP =
		"  --run-limit SECONDS   stop after this long (a test run's bound; none unless said)\n"
		"  --exit-with-parent    stop when the process that started it ends (a test run's tie)\n"
		"  --clock-start SECONDS the run's clock starts this far in (a test drives it past the bound)\n";

	enum class option_e { NOT_MINE, TAKEN, BAD };

	// Takes argv[i] (and its value) when it is one of the options above.
	option_e Option(int argc, char** argv, int& i) {
		const bool hasValue = i + 1 < argc;
		long* target = nullptr;
		if (std::strcmp(argv[i], "--exit-with-parent") == 0) {
			// Taken as early as can be: a parent that ends before the loop
			// starts is still seen to.
			m_parent = getppid();
			m_bExitWithParent = true;
			return option_e::TAKEN;
		}
		if (std::strcmp(argv[i], "--run-limit") == 0) {
			target = &m_limitS;
		} else if (std::strcmp(argv[i], "--clock-start") == 0) {
			target = &m_clockStartS;
		} else {
			return option_e::NOT_MINE;
		}
		if (!hasValue) {
			return option_e::BAD;
		}
		char* end = nullptr;
		const long value = std::strtol(argv[++i], &end, 10);
		if (!*argv[i] || *end || value < 0) {
			return option_e::BAD;
		}
		*target = value;
		return option_e::TAKEN;
	}

	// The start of the run: the signals are taken from here on.
	void Install() {
		m_start = std::chrono::steady_clock::now() - std::chrono::seconds(m_clockStartS);
		struct sigaction action {};
		action.sa_handler = &zoxToolRun::OnSignal;
		sigemptyset(&action.sa_mask);
		// No SA_RESTART: the loop's wait returns at once to see the request.
		sigaction(SIGINT, &action, nullptr);
		sigaction(SIGTERM, &action, nullptr);
	}

	// False once the run is to end, after printing why as "<name> stopping ...".
	bool KeepRunning(const char* name) const {
		const int caught = s_stopSignal;
		if (caught != 0) {
			std::printf("%s stopping on %s\n", name, caught == SIGINT ? "SIGINT" : "SIGTERM");
		} else if (m_limitS > 0 && std::chrono::steady_clock::now() - m_start >= std::chrono::seconds(m_limitS)) {
			std::printf("%s stopping: its run limit of %ld s is reached\n", name, m_limitS);
		} else if (m_bExitWithParent && getppid() != m_parent) {
			std::printf("%s stopping: the process that started it ended\n", name);
		} else {
			return true;
		}
		std::fflush(stdout);
		return false;
	}

private:
	static void OnSignal(int caught) { s_stopSignal = caught; }

	static inline volatile sig_atomic_t s_stopSignal = 0;
	long m_limitS = 0;
	long m_clockStartS = 0;
	bool m_bExitWithParent = false;
	pid_t m_parent = 0;
	std::chrono::steady_clock::time_point m_start;
};
