// zoxnetrelay: the loopback relay as a program, for runs of two or more
// game instances through a poor network.
//
//   zoxnetrelay --listen 127.0.0.1:0 --upstream 127.0.0.1:P --seed S
//               --c2s SPEC --s2c SPEC
//
// Prints "RELAY listen=127.0.0.1:R seed=S" once it listens. Standard input
// takes "set c2s|s2c|both SPEC", "blackhole on|off", "stats" and "quit";
// "stats" and the end print the counts of both directions. Ends on "quit",
// after RUN_LIMIT_MS, or when its parent goes.
#include "zoxNetRelay.h"

#include <arpa/inet.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int64_t RUN_LIMIT_MS = 300000;
constexpr int WAIT_MS = 50;

// Carries out one input line; false on "quit".
bool Command(zoxNetRelay& relay, const std::string& line) {
	const relayCommand_s command = ParseRelayCommand(line);
	switch (command.kind) {
	case relayCommand_s::QUIT:
		return false;
	case relayCommand_s::STATS:
		std::fputs(relay.CountsText().c_str(), stdout);
		break;
	case relayCommand_s::BLACKHOLE:
		relay.SetBlackhole(command.on);
		break;
	case relayCommand_s::SET:
		relay.SetSpec(command.directions, command.spec);
		break;
	case relayCommand_s::ERROR:
		std::printf("RELAY error: %s\n", command.error.c_str());
		break;
	case relayCommand_s::NONE:
		break;
	}
	std::fflush(stdout);
	return true;
}

}

int main(int argc, char** argv) {
	prctl(PR_SET_PDEATHSIG, SIGTERM);
	const pid_t parent = getppid();
	netRelayOptions_s options;
	std::string error;
	if (!ParseRelayArguments(argc, argv, &options, &error)) {
		std::fprintf(stderr, "zoxnetrelay: %s\n", error.c_str());
		return 2;
	}
	if (options.help) {
		std::fputs(RELAY_USAGE, stdout);
		return 0;
	}
	zoxNetRelay relay;
	if (!relay.Open(options, &error)) {
		std::fprintf(stderr, "zoxnetrelay: %s\n", error.c_str());
		return 1;
	}
	in_addr listen{};
	listen.s_addr = htonl(options.listenIp);
	char dotted[INET_ADDRSTRLEN] = {};
	inet_ntop(AF_INET, &listen, dotted, sizeof(dotted));
	std::printf("RELAY listen=%s:%u seed=%llu\n", dotted, relay.ListenPort(), static_cast<unsigned long long>(options.seed));
	std::fflush(stdout);

	const auto start = std::chrono::steady_clock::now();
	bool reading = true;
	std::string pending;
	for (;;) {
		const int64_t now =
			std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		if (now >= RUN_LIMIT_MS || getppid() != parent) {
			break;
		}
		if (!relay.Pump(now, WAIT_MS, reading ? STDIN_FILENO : -1)) {
			continue;
		}
		char chunk[512];
		const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
		if (got <= 0) {
			// Input closed: the relay runs on until its time or its parent ends.
			reading = false;
			continue;
		}
		pending.append(chunk, static_cast<size_t>(got));
		bool running = true;
		for (size_t end; running && (end = pending.find('\n')) != std::string::npos;) {
			const std::string line = pending.substr(0, end);
			pending.erase(0, end + 1);
			running = Command(relay, line);
		}
		if (!running) {
			break;
		}
	}
	std::fputs(relay.CountsText().c_str(), stdout);
	return 0;
}
