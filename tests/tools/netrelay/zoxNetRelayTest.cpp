// The loopback relay: its arguments, the seeded loss it applies (the exact
// pattern the impairment model gives for its seed, flow and direction), a
// socket of its own towards the server for each client with answers going
// back, and the relay program run as a user runs it. Everything waits on
// datagrams and lines under generous bounds, never on time.
#include "zoxNetRelay.h"

#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7f000001;
constexpr int WAIT_MS = 10000;

// A blocking-free UDP socket on 127.0.0.1.
class RawEnd {
public:
	RawEnd() {
		m_descriptor = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
		sockaddr_in local{};
		local.sin_family = AF_INET;
		local.sin_addr.s_addr = htonl(LOOPBACK);
		bind(m_descriptor, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
	}
	~RawEnd() { close(m_descriptor); }
	RawEnd(const RawEnd&) = delete;
	RawEnd& operator=(const RawEnd&) = delete;

	uint16_t Port() const {
		sockaddr_in local{};
		socklen_t size = sizeof(local);
		getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&local), &size);
		return ntohs(local.sin_port);
	}
	void Send(uint16_t port, uint32_t number) const {
		sockaddr_in to{};
		to.sin_family = AF_INET;
		to.sin_addr.s_addr = htonl(LOOPBACK);
		to.sin_port = htons(port);
		ASSERT_EQ(sendto(m_descriptor, &number, sizeof(number), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)), 4);
	}
	// The next datagram waiting, with its sender's port; false when none.
	bool Take(uint32_t* number, uint16_t* from = nullptr) const {
		sockaddr_in sender{};
		socklen_t size = sizeof(sender);
		if (recvfrom(m_descriptor, number, sizeof(*number), 0, reinterpret_cast<sockaddr*>(&sender), &size) != 4) {
			return false;
		}
		if (from) {
			*from = ntohs(sender.sin_port);
		}
		return true;
	}
	bool WaitReadable() const {
		pollfd entry{m_descriptor, POLLIN, 0};
		return poll(&entry, 1, WAIT_MS) == 1;
	}

private:
	int m_descriptor = -1;
};

netImpairmentSpec_s Spec(const char* text) {
	netImpairmentSpec_s spec;
	std::string error;
	EXPECT_TRUE(ParseImpairmentSpec(text, &spec, &error)) << error;
	return spec;
}

// Pumps the relay until the condition holds; false when it never does.
// The condition may take what it waits for, so it is asked once a round.
bool PumpUntil(zoxNetRelay& relay, const std::function<bool()>& done) {
	for (int i = 0; i < WAIT_MS / 50; ++i) {
		if (done()) {
			return true;
		}
		relay.Pump(0, 50);
	}
	return done();
}

TEST(zoxNetRelay, ArgumentsAreReadOrRefusedNamingTheArgument) {
	struct {
		std::vector<const char*> arguments;
		const char* errorNames;
	} const cases[] = {
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:5029", "--seed", "7", "--c2s", "drop=0.1", "--s2c", "dup=0.2"}, nullptr},
		{{"--listen", "127.0.0.1:0"}, "--upstream"},
		{{"--upstream", "127.0.0.1:5029"}, "--listen"},
		{{"--listen", "127.0.0.1", "--upstream", "127.0.0.1:5029"}, "--listen"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:0"}, "--upstream"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:70000"}, "--upstream"},
		{{"--listen", "127.0.0.1:0", "--upstream", "localhost:5029"}, "--upstream"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:5029", "--seed", "-1"}, "--seed"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:5029", "--c2s", "drop=2"}, "--c2s: drop"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:5029", "--s2c"}, "--s2c"},
		{{"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:5029", "--fast", "1"}, "--fast"},
	};
	for (const auto& c : cases) {
		std::vector<const char*> line = {"zoxnetrelay"};
		line.insert(line.end(), c.arguments.begin(), c.arguments.end());
		netRelayOptions_s options;
		std::string error;
		const bool read = ParseRelayArguments(static_cast<int>(line.size()), line.data(), &options, &error);
		EXPECT_EQ(read, c.errorNames == nullptr) << (c.errorNames ? c.errorNames : "valid");
		if (c.errorNames) {
			EXPECT_NE(error.find(c.errorNames), std::string::npos) << error;
		} else {
			EXPECT_EQ(options.upstreamPort, 5029);
			EXPECT_EQ(options.seed, 7u);
			EXPECT_EQ(options.c2s.drop, 0.1);
			EXPECT_EQ(options.s2c.dup, 0.2);
		}
	}
}

TEST(zoxNetRelay, InputLinesAreReadOrRefusedWithAReason) {
	struct {
		const char* line;
		relayCommand_s::kind_e kind;
		int directions;
		bool on;
		const char* errorNames;
	} const cases[] = {
		{"", relayCommand_s::NONE, 0, false, nullptr},
		{"quit", relayCommand_s::QUIT, 0, false, nullptr},
		{"stats\r", relayCommand_s::STATS, 0, false, nullptr},
		{"quit ", relayCommand_s::QUIT, 0, false, nullptr},
		{"blackhole off \t\r", relayCommand_s::BLACKHOLE, 0, false, nullptr},
		{"blackhole on", relayCommand_s::BLACKHOLE, 0, true, nullptr},
		{"blackhole off", relayCommand_s::BLACKHOLE, 0, false, nullptr},
		{"set c2s drop=0.5", relayCommand_s::SET, RELAY_C2S, false, nullptr},
		{"set s2c none", relayCommand_s::SET, RELAY_S2C, false, nullptr},
		{"set both delay=3", relayCommand_s::SET, RELAY_BOTH, false, nullptr},
		{"set both", relayCommand_s::SET, RELAY_BOTH, false, nullptr},
		{"set up drop=0.5", relayCommand_s::ERROR, 0, false, "c2s|s2c|both"},
		{"set c2s drop=5", relayCommand_s::ERROR, RELAY_C2S, false, "drop"},
		{"blackhole", relayCommand_s::ERROR, 0, false, "blackhole"},
		{"quit now", relayCommand_s::ERROR, 0, false, "quit now"},
		{"status", relayCommand_s::ERROR, 0, false, "status"},
	};
	for (const auto& c : cases) {
		const relayCommand_s command = ParseRelayCommand(c.line);
		EXPECT_EQ(command.kind, c.kind) << c.line;
		EXPECT_EQ(command.directions, c.directions) << c.line;
		EXPECT_EQ(command.on, c.on) << c.line;
		if (c.errorNames) {
			EXPECT_NE(command.error.find(c.errorNames), std::string::npos) << c.line << ": " << command.error;
		}
	}
	EXPECT_EQ(ParseRelayCommand("set both delay=3").spec.delay, 3);
}

TEST(zoxNetRelay, RelaysOnlyToLoopback) {
	netRelayOptions_s options;
	options.upstreamIp = 0x0a000001;
	options.upstreamPort = 5029;
	zoxNetRelay relay;
	std::string error;
	EXPECT_FALSE(relay.Open(options, &error));
	EXPECT_NE(error.find("127.0.0.0/8"), std::string::npos);
}

// What the server receives from one client through the relay, datagram by
// datagram, ended by a fence sent with the line cleared.
std::vector<uint32_t> Carried(uint64_t seed, const char* spec, uint32_t count) {
	RawEnd server;
	RawEnd client;
	netRelayOptions_s options;
	options.upstreamPort = server.Port();
	options.seed = seed;
	options.c2s = Spec(spec);
	zoxNetRelay relay;
	std::string error;
	EXPECT_TRUE(relay.Open(options, &error)) << error;
	std::vector<uint32_t> received;
	const auto drain = [&] {
		for (uint32_t number; server.Take(&number);) {
			received.push_back(number);
		}
	};
	for (uint32_t i = 0; i <= count; ++i) {
		if (i == count) {
			relay.SetSpec(RELAY_C2S, {});
		}
		client.Send(relay.ListenPort(), i);
		EXPECT_TRUE(PumpUntil(relay, [&] { return relay.Counts(RELAY_C2S).in == i + 1; })) << "datagram " << i;
		drain();
	}
	for (int i = 0; i < WAIT_MS / 50 && (received.empty() || received.back() != count); ++i) {
		server.WaitReadable();
		drain();
	}
	return received;
}

TEST(zoxNetRelay, ReproducesTheSeededLossPatternExactly) {
	constexpr uint32_t COUNT = 300;
	const char* spec = "drop=0.3,dup=0.1";
	// The pattern the model gives for the first client's flow, client to server.
	const auto expected = [&](uint64_t seed) {
		zoxNetImpairment line(seed, 0, 0, Spec(spec));
		std::vector<uint32_t> pattern;
		for (uint32_t i = 0; i < COUNT; ++i) {
			pattern.insert(pattern.end(), static_cast<size_t>(line.Decide().copies), i);
		}
		pattern.push_back(COUNT);
		return pattern;
	};
	const std::vector<uint32_t> pattern = expected(5029);
	ASSERT_NE(pattern, expected(5030));
	EXPECT_EQ(Carried(5029, spec, COUNT), pattern);
	EXPECT_EQ(Carried(5029, spec, COUNT), pattern);
}

TEST(zoxNetRelay, EachClientGetsItsOwnPeerAndTheServersAnswersGoBack) {
	RawEnd server;
	RawEnd first;
	RawEnd second;
	netRelayOptions_s options;
	options.upstreamPort = server.Port();
	zoxNetRelay relay;
	std::string error;
	ASSERT_TRUE(relay.Open(options, &error)) << error;

	// Each client's datagram reaches the server from a port of its own.
	uint16_t peers[2] = {};
	const RawEnd* clients[2] = {&first, &second};
	for (uint32_t i = 0; i < 2; ++i) {
		clients[i]->Send(relay.ListenPort(), 100 + i);
		uint32_t number = 0;
		ASSERT_TRUE(PumpUntil(relay, [&] { return server.Take(&number, &peers[i]); }));
		EXPECT_EQ(number, 100 + i);
	}
	EXPECT_NE(peers[0], peers[1]);
	EXPECT_EQ(relay.FlowCount(), 2u);

	// Answers to each peer come back to its client, from the relay.
	for (uint32_t i = 0; i < 2; ++i) {
		server.Send(peers[1 - i], 200 + i);
		uint32_t number = 0;
		uint16_t from = 0;
		ASSERT_TRUE(PumpUntil(relay, [&] { return clients[1 - i]->Take(&number, &from); }));
		EXPECT_EQ(number, 200 + i);
		EXPECT_EQ(from, relay.ListenPort());
	}
	// The blackhole swallows both ways, new settings or not; the counts say so.
	relay.SetBlackhole(true);
	relay.SetSpec(RELAY_BOTH, {});
	server.Send(peers[0], 300);
	first.Send(relay.ListenPort(), 301);
	ASSERT_TRUE(PumpUntil(relay, [&] { return relay.Counts(RELAY_C2S).drop == 1 && relay.Counts(RELAY_S2C).drop == 1; }));
	EXPECT_EQ(relay.CountsText(), "RELAY c2s in=3 out=2 drop=1 dup=0 reord=0\nRELAY s2c in=3 out=2 drop=1 dup=0 reord=0\n");
}

// The relay program with pipes for its input and output.
class RelayProgram : public ChildProgram {
public:
	explicit RelayProgram(const std::vector<std::string>& arguments) : ChildProgram(ZOX_NETRELAY, arguments) {}
};

TEST(zoxNetRelayProgram, CarriesBothWaysObeysItsInputAndReportsItsCounts) {
	RawEnd server;
	RawEnd client;
	RelayProgram program({"--listen", "127.0.0.1:0", "--upstream", "127.0.0.1:" + std::to_string(server.Port()),
		"--seed", "5029"});
	const std::string listening = program.Line();
	const std::string prefix = "RELAY listen=127.0.0.1:";
	ASSERT_EQ(listening.rfind(prefix, 0), 0u) << listening;
	ASSERT_NE(listening.find(" seed=5029"), std::string::npos) << listening;
	const auto relayPort = static_cast<uint16_t>(std::stoi(listening.substr(prefix.size())));

	client.Send(relayPort, 1);
	uint32_t number = 0;
	uint16_t peer = 0;
	ASSERT_TRUE(server.WaitReadable());
	ASSERT_TRUE(server.Take(&number, &peer));
	EXPECT_EQ(number, 1u);
	server.Send(peer, 2);
	ASSERT_TRUE(client.WaitReadable());
	ASSERT_TRUE(client.Take(&number));
	EXPECT_EQ(number, 2u);

	// Counts come on request; a blackholed datagram shows as dropped.
	program.Write("set both loss=1\nblackhole on\n");
	EXPECT_EQ(program.Line(), "RELAY error: unknown setting \"loss\"");
	client.Send(relayPort, 3);
	std::string counts;
	for (int i = 0; i < 200 && counts.find("drop=1") == std::string::npos; ++i) {
		program.Write("stats\n");
		counts = program.Line();
		EXPECT_EQ(program.Line(), "RELAY s2c in=1 out=1 drop=0 dup=0 reord=0");
	}
	EXPECT_EQ(counts, "RELAY c2s in=2 out=1 drop=1 dup=0 reord=0");

	program.Write("quit\n");
	EXPECT_EQ(program.Line(), "RELAY c2s in=2 out=1 drop=1 dup=0 reord=0");
	EXPECT_EQ(program.Line(), "RELAY s2c in=1 out=1 drop=0 dup=0 reord=0");
	EXPECT_EQ(program.Status(), 0);
}

// A game played through the relay lasts as long as its players like: the
// relay serves on past any span until SIGINT or SIGTERM, which it answers
// with a line and its counts; a test run's limit ends it only when asked
// for. The run's clock is started past the span rather than waited for.
TEST(zoxNetRelayProgram, ServesPastAnySpanUntilASignalOrTheLimitAskedForEndsItWithALine) {
	struct {
		const char* name;
		std::vector<std::string> arguments;
		// 0: ends on its own.
		int signal;
		const char* line;
	} const rows[] = {
		{"SIGTERM ends a run past 300 s", {"--clock-start", "301"}, SIGTERM, "RELAY stopping on SIGTERM"},
		{"and SIGINT one of a day", {"--clock-start", "86400"}, SIGINT, "RELAY stopping on SIGINT"},
		{"a test run's limit ends it when reached", {"--clock-start", "601", "--run-limit", "600"}, 0,
			"RELAY stopping: its run limit of 600 s is reached"},
	};
	for (const auto& row : rows) {
		SCOPED_TRACE(row.name);
		RawEnd server;
		RawEnd client;
		std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--upstream",
			"127.0.0.1:" + std::to_string(server.Port())};
		arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
		RelayProgram program(arguments);
		const std::string prefix = "RELAY listen=127.0.0.1:";
		const std::string listening = program.WaitFor(prefix);
		ASSERT_FALSE(listening.empty()) << program.Seen() << program.Errors();
		if (row.signal != 0) {
			// Still carrying datagrams.
			client.Send(static_cast<uint16_t>(std::stoi(listening.substr(prefix.size()))), 7);
			uint32_t number = 0;
			ASSERT_TRUE(server.WaitReadable());
			ASSERT_TRUE(server.Take(&number));
			EXPECT_EQ(number, 7u);
			program.Signal(row.signal);
		}
		EXPECT_EQ(program.WaitFor("RELAY stopping"), row.line) << program.Seen();
		EXPECT_EQ(program.WaitFor("RELAY s2c").rfind("RELAY s2c in=", 0), 0u) << program.Seen();
		EXPECT_EQ(program.Status(), 0);
	}
}

TEST(zoxNetRelayProgram, HelpDescribesEachOptionAndTheInputAndEndsWell) {
	for (const std::vector<std::string>& arguments :
		{std::vector<std::string>{"--help"}, std::vector<std::string>{"--listen", "127.0.0.1:0", "--help"}}) {
		RelayProgram help(arguments);
		std::string text;
		for (std::string line = help.Line(); !line.empty(); line = help.Line()) {
			text += line + "\n";
		}
		EXPECT_EQ(help.Status(), 0) << arguments.size() << " arguments:\n" << text;
		for (const char* shown : {"--listen", "--upstream", "--seed", "--c2s", "--s2c", "drop=P", "blackhole on|off",
				 "--run-limit", "--exit-with-parent", "--clock-start", "SIGTERM"}) {
			EXPECT_NE(text.find(shown), std::string::npos) << shown << " missing from:\n" << text;
		}
	}
}

TEST(zoxNetRelayProgram, RefusesArgumentsItCannotUse) {
	struct {
		std::vector<std::string> arguments;
		int status;
	} const cases[] = {
		{{"--listen", "127.0.0.1:0"}, 2},
		{{"--listen", "127.0.0.1:0", "--upstream", "10.0.0.1:5029"}, 1},
	};
	for (const auto& c : cases) {
		RelayProgram program(c.arguments);
		EXPECT_EQ(program.Line(), "");
		EXPECT_EQ(program.Status(), c.status);
	}
}

}
