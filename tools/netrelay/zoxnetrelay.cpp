// zoxnetrelay: the loopback relay as a program, for runs of two or more
// game instances through a poor network.
//
//   zoxnetrelay --listen 127.0.0.1:0 --upstream 127.0.0.1:P --seed S
//               --c2s SPEC --s2c SPEC
//
// Prints "RELAY listen=127.0.0.1:R seed=S" once it listens. Standard input
// takes "set c2s|s2c|both SPEC", "blackhole on|off", "stats" and "quit";
// "stats" and the end print the counts of both directions. A host's game
// goes through it for as long as it lasts: it ends on "quit", SIGINT or
// SIGTERM, or on the bounds a test run gives it (zoxToolRun.h), saying why.
#include "zoxNetRelay.h"
#include "zoxToolRun.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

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
	// The run's own options first; the rest are the relay's.
	zoxToolRun run;
	std::vector<const char*> relayArguments = {argv[0]};
	for (int i = 1; i < argc; ++i) {
		const zoxToolRun::option_e runOption = run.Option(argc, argv, i);
		if (runOption == zoxToolRun::option_e::BAD) {
			std::fprintf(stderr, "zoxnetrelay: %s: needs a whole number of seconds\n", argv[i]);
			return 2;
		}
		if (runOption == zoxToolRun::option_e::NOT_MINE) {
			relayArguments.push_back(argv[i]);
		}
	}
	netRelayOptions_s options;
	std::string error;
	if (!ParseRelayArguments(static_cast<int>(relayArguments.size()), relayArguments.data(), &options, &error)) {
		std::fprintf(stderr, "zoxnetrelay: %s\n", error.c_str());
		return 2;
	}
	if (options.help) {
		std::printf("%s%s", RELAY_USAGE, zoxToolRun::OPTIONS_HELP);
		std::fputs("Runs until \"quit\", SIGINT or SIGTERM unless a bound above is given.\n", stdout);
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

	run.Install();
	const auto start = std::chrono::steady_clock::now();
	bool reading = true;
	std::string pending;
	while (run.KeepRunning("RELAY")) {
		const int64_t now =
			std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
		if (!relay.Pump(now, WAIT_MS, reading ? STDIN_FILENO : -1)) {
			continue;
		}
		char chunk[512];
		const ssize_t got = read(STDIN_FILENO, chunk, sizeof(chunk));
		if (got < 0 && errno == EINTR) {
			continue;
		}
		if (got <= 0) {
			// Input closed: the relay runs on until it is stopped.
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
