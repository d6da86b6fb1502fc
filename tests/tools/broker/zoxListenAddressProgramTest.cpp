// Where the lobby broker and the stand-in master listen: this machine's
// loopback unless told, every interface or one address when --listen says,
// and a clear refusal of anything but a literal IPv4 address. 127.0.0.2 is a
// second address of loopback: a program bound to 127.0.0.1 does not take
// what is sent there, one bound to every interface does. Every step waits
// on what a program printed or on the socket's own answer.
#include "support/ChildProgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

sockaddr_in At(const char* ip, uint16_t port) {
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_port = htons(port);
	inet_pton(AF_INET, ip, &address.sin_addr);
	return address;
}

// Whether a TCP connection to ip:port is taken.
bool Connects(const char* ip, uint16_t port) {
	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	const sockaddr_in address = At(ip, port);
	const bool taken = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
	close(fd);
	return taken;
}

// The port after prefix in the program's "listening" line; 0 when it did not say.
uint16_t ListeningPort(ChildProgram& program, const std::string& prefix) {
	const std::string line = program.WaitFor(prefix);
	return line.empty() ? 0 : static_cast<uint16_t>(std::atoi(line.c_str() + prefix.size()));
}

struct listenRow_s {
	const char* name;
	std::vector<std::string> arguments;
	// What the program says it listens on.
	const char* shown;
	bool onLoopback;
	bool onSecond;
};

const listenRow_s kListens[] = {
	{"loopback unless told", {}, "127.0.0.1", true, false},
	{"every interface", {"--listen", "0.0.0.0"}, "0.0.0.0", true, true},
	{"one address", {"--listen", "127.0.0.2"}, "127.0.0.2", false, true},
};

// Anything but a literal address is refused before the program listens.
const char* const kRefused[] = {"localhost", "300.1.2.3", "127.0.0", ""};

TEST(ListenAddressProgram, TheBrokerListensWhereItIsToldAndOnLoopbackOnly) {
	for (const listenRow_s& row : kListens) {
		std::vector<std::string> arguments = row.arguments;
		arguments.insert(arguments.end(), {"--port", "0", "--exit-with-parent", "--run-limit", "600"});
		ChildProgram broker(ZOX_BROKER, arguments);
		const uint16_t port = ListeningPort(broker, std::string("BROKER listening ") + row.shown + ":");
		ASSERT_NE(port, 0) << row.name << ":\n" << broker.Seen();
		EXPECT_EQ(Connects("127.0.0.1", port), row.onLoopback) << row.name;
		EXPECT_EQ(Connects("127.0.0.2", port), row.onSecond) << row.name;
		broker.Write("quit\n");
		EXPECT_EQ(broker.Status(), 0) << row.name;
	}
}

TEST(ListenAddressProgram, TheMasterListensWhereItIsToldAndOnLoopbackOnly) {
	for (const listenRow_s& row : kListens) {
		std::vector<std::string> arguments = row.arguments;
		arguments.insert(arguments.end(), {"--port", "0", "--exit-with-parent", "--run-limit", "600"});
		ChildProgram master(ZOX_MASTER, arguments);
		const uint16_t port = ListeningPort(master, std::string("MASTER listening ") + row.shown + ":");
		ASSERT_NE(port, 0) << row.name << ":\n" << master.Seen();
		// Datagrams that are no request, told apart by their length: one to
		// each address, then one to an address the master takes. From one
		// socket over loopback they arrive in order, so by the last one's
		// line the others have come or never will.
		const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
		const struct {
			const char* ip;
			size_t length;
		} sends[] = {{"127.0.0.1", 3}, {"127.0.0.2", 4}, {row.onLoopback ? "127.0.0.1" : "127.0.0.2", 9}};
		for (const auto& send : sends) {
			const std::string bytes(send.length, 'x');
			const sockaddr_in to = At(send.ip, port);
			sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
		}
		close(fd);
		ASSERT_FALSE(master.WaitFor("MASTER ignored 9 bytes").empty()) << row.name << ":\n" << master.Seen();
		const std::string seen = master.Seen();
		EXPECT_EQ(seen.find("MASTER ignored 3 bytes") != std::string::npos, row.onLoopback) << row.name << seen;
		EXPECT_EQ(seen.find("MASTER ignored 4 bytes") != std::string::npos, row.onSecond) << row.name << seen;
		master.Write("quit\n");
		EXPECT_EQ(master.Status(), 0) << row.name;
	}
}

TEST(ListenAddressProgram, BothRefuseAnythingButALiteralAddressAndDescribeTheOptionInTheirHelp) {
	for (const char* program : {ZOX_BROKER, ZOX_MASTER}) {
		for (const char* address : kRefused) {
			ChildProgram refused(program, {"--listen", address, "--port", "0"});
			EXPECT_EQ(refused.Line(), "") << program << " --listen '" << address << "'";
			EXPECT_EQ(refused.Status(), 2) << program << " --listen '" << address << "'";
		}
		ChildProgram help(program, {"--help"});
		std::string text;
		for (std::string line = help.Line(); !line.empty(); line = help.Line()) {
			text += line + "\n";
		}
		EXPECT_EQ(help.Status(), 0) << program;
		EXPECT_NE(text.find("--listen ADDRESS"), std::string::npos) << program << ":\n" << text;
		EXPECT_NE(text.find("0.0.0.0"), std::string::npos) << program << ":\n" << text;
	}
}

}
