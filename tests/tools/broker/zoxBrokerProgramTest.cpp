// The lobby broker as instances use it: two processes of the online layer
// meet in a lobby through it, an invitation reaches the second one's join
// listener, a client that sends rubbish is answered and cut off without
// harm to the others, and a silent one is dropped after the idle time. Every step waits on what a program printed.
#include "social/online/zoxOnlineBrokerWire.h"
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

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Generous: the machine may be loaded; a passing run never waits this long.
constexpr int WAIT_MS = 30000;

class BrokerProgram : public ::testing::Test {
protected:
	void SetUp() override {
		char pattern[] = "/tmp/zoxBrokerXXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		m_folder = pattern;
		m_broker = std::make_unique<ChildProgram>(ZOX_BROKER, std::vector<std::string>{"--port", "0", "--exit-with-parent", "--run-limit", "600"},
			std::vector<std::string>{}, m_folder);
		const std::string listening = m_broker->WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << m_broker->Seen();
		m_port = listening.substr(std::string("BROKER listening 127.0.0.1:").size());
	}
	void TearDown() override {
		m_broker.reset();
		std::error_code ignored;
		fs::remove_all(m_folder, ignored);
	}
	// An instance of the online layer signed in to the broker as name; its id.
	std::unique_ptr<ChildProgram> Client(const std::string& name, std::string& id) {
		const fs::path folder = m_folder / name;
		fs::create_directories(folder);
		auto client = std::make_unique<ChildProgram>(ZOX_LOBBY_CLIENT, std::vector<std::string>{},
			std::vector<std::string>{"ZOX_ONLINE=broker:127.0.0.1:" + m_port, "ZOX_ONLINE_USER=" + name}, folder);
		const std::string user = client->WaitFor("CLIENT user=");
		EXPECT_FALSE(user.empty()) << name << " did not sign in:\n" << client->Seen();
		id = user.substr(std::string("CLIENT user=").size());
		return client;
	}

	fs::path m_folder;
	std::string m_port;
	std::unique_ptr<ChildProgram> m_broker;
};

TEST_F(BrokerProgram, TwoInstancesMeetInALobbyAndAnInvitationReachesTheSecond) {
	std::string alice;
	std::string bob;
	auto host = Client("alice", alice);
	auto guest = Client("bob", bob);
	ASSERT_FALSE(alice.empty());
	ASSERT_NE(alice, bob);

	host->Write("host\n");
	const std::string hosted = host->WaitFor("CLIENT lobby state=3 ");
	ASSERT_FALSE(hosted.empty()) << host->Seen();
	const size_t idStart = hosted.find("id=") + 3;
	const std::string lobby = hosted.substr(idStart, hosted.find(' ', idStart) - idStart);
	EXPECT_EQ(hosted, "CLIENT lobby state=3 id=" + lobby + " owner=" + alice + " members=1 name=alice's lobby");
	for (const std::string& line : {"BROKER lobby " + lobby + " created owner=" + alice + " type=2",
			 "BROKER lobby " + lobby + " data name=alice's lobby",
			 "BROKER presence " + alice + " connect=+connect_lobby " + lobby}) {
		EXPECT_EQ(m_broker->WaitFor(line), line) << m_broker->Seen();
	}

	// An invitation with the host's connect text: the guest's join listener
	// holds the lobby, and the guest joins it as the network layer would.
	m_broker->Write("invite bob alice +connect_lobby " + lobby + "\n");
	EXPECT_EQ(guest->WaitFor("CLIENT request"), "CLIENT request lobby=" + lobby) << guest->Seen();
	guest->Write("join " + lobby + "\n");
	const std::string joined = guest->WaitFor("CLIENT lobby state=3 ");
	EXPECT_EQ(joined, "CLIENT lobby state=3 id=" + lobby + " owner=" + alice + " members=2 name=") << guest->Seen();
	const std::string joinLine = "BROKER lobby " + lobby + " join " + bob + " result=0";
	EXPECT_EQ(m_broker->WaitFor(joinLine), joinLine) << m_broker->Seen();
	EXPECT_NE(host->WaitFor("CLIENT lobby state=3 id=" + lobby + " owner=" + alice + " members=2"), "")
		<< host->Seen();

	// The host leaves: the guest inherits the lobby.
	host->Write("leave\n");
	EXPECT_NE(guest->WaitFor("CLIENT lobby state=3 id=" + lobby + " owner=" + bob + " members=1"), "")
		<< guest->Seen();
	host->Write("quit\n");
	guest->Write("quit\n");
	EXPECT_EQ(host->Status(), 0);
	EXPECT_EQ(guest->Status(), 0);
}

TEST_F(BrokerProgram, AJoinToALobbyThatDoesNotExistFails) {
	std::string bob;
	auto guest = Client("bob", bob);
	guest->Write("join 72057594037927999\n");
	EXPECT_NE(guest->WaitFor("CLIENT lobby state=5 "), "") << guest->Seen();
	guest->Write("quit\n");
	EXPECT_EQ(guest->Status(), 0);
}

// A raw connection to the broker.
class RawClient {
public:
	explicit RawClient(const std::string& port) {
		m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		m_bConnected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
	}
	~RawClient() { close(m_fd); }
	bool Connected() const { return m_bConnected; }
	void Send(const std::string& bytes) const { send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
	// The next line, or empty once the broker closed the connection (or nothing came).
	std::string Line() {
		for (;;) {
			const size_t end = m_pending.find('\n');
			if (end != std::string::npos) {
				std::string line = m_pending.substr(0, end);
				m_pending.erase(0, end + 1);
				return line;
			}
			pollfd entry{m_fd, POLLIN, 0};
			char chunk[4096];
			ssize_t got = 0;
			if (poll(&entry, 1, WAIT_MS) != 1 || (got = recv(m_fd, chunk, sizeof(chunk), 0)) <= 0) {
				return std::string();
			}
			m_pending.append(chunk, static_cast<size_t>(got));
		}
	}

private:
	int m_fd = -1;
	bool m_bConnected = false;
	std::string m_pending;
};

std::string ErrorText(const std::string& line) {
	zoxOnline::brokerLine_s record;
	std::string error;
	if (!zoxOnline::ParseBrokerLine(line, record, error)) {
		return "unreadable: " + error;
	}
	return record.verb + ": " + (record.verb == "ERR" ? record.Text(1) : record.Text(0));
}

TEST_F(BrokerProgram, ABrokenClientGetsClearErrorsAndTheOthersAreServed) {
	RawClient rogue(m_port);
	ASSERT_TRUE(rogue.Connected());
	struct case_s {
		std::string sent;
		const char* answer;
	};
	const case_s kCases[] = {
		{"garbage\n", "ERROR: no verb"},
		{"1 JOIN 5\n", "ERR: not signed in: HELLO first"},
		{"2 JOIN 99999999999999999999\n", "ERROR: JOIN field 1: not an unsigned 64-bit decimal number"},
		{"* AUTH 0\n", "ERROR: AUTH is the broker's to send"},
		{std::string("3 HELLO 61\0\0\n", 13), "ERROR: HELLO field 1: not lower-case hexadecimal"},
		{"4 HELLO 726f677565\n", "OK: "},
		{"5 CREATE 2 17 1\n", "ERR: type 0 to 3 and a limit of 1 to 16 members"},
		{"6 SET 72057594037927999 6b 76\n", "ERR: only the lobby's owner may change it"},
		{"7 P2P 281474976710999 -\n", "ERR: no such peer"},
	};
	for (const case_s& c : kCases) {
		rogue.Send(c.sent);
		std::string line = rogue.Line();
		if (line.rfind("* AUTH", 0) == 0) {
			line = rogue.Line();
		}
		EXPECT_EQ(ErrorText(line).substr(0, std::string(c.answer).size()), c.answer) << c.sent;
	}
	// A line past the bound ends the connection, after saying why.
	rogue.Send(std::string(20000, 'x'));
	EXPECT_EQ(ErrorText(rogue.Line()), "ERROR: line longer than 16384 bytes; connection closed");
	EXPECT_EQ(rogue.Line(), "");

	std::string carol;
	auto client = Client("carol", carol);
	EXPECT_FALSE(carol.empty()) << "the broker stopped serving after a broken client";
	client->Write("quit\n");
	EXPECT_EQ(client->Status(), 0);

	// Its own input is checked too, then "quit" ends it cleanly.
	const char* const kConsole[] = {"invite nobody carol +connect_lobby 5", "joinreq carol", "frob"};
	for (const char* line : kConsole) {
		m_broker->Write(std::string(line) + "\n");
		EXPECT_EQ(m_broker->WaitFor("BROKER error: ").substr(0, 14), "BROKER error: ") << line;
	}
	m_broker->Write("quit\n");
	EXPECT_EQ(m_broker->Status(), 0);
}

}

namespace {

// A raw client signed in as name; its user id.
uint64_t SignIn(RawClient& client, const char* name) {
	client.Send(zoxOnline::WriteBrokerLine({1, false, "HELLO", {zoxOnline::BrokerText(name)}}));
	for (std::string line = client.Line(); !line.empty(); line = client.Line()) {
		zoxOnline::brokerLine_s record;
		std::string error;
		if (zoxOnline::ParseBrokerLine(line, record, error) && record.seq == 1 && record.verb == "OK") {
			return record.Number(0);
		}
	}
	return 0;
}

// The texts of the packets the client is handed until count of them came,
// or (count 0) until the answer to request seq; other lines are skipped.
std::vector<std::string> Packets(RawClient& client, size_t count, uint32_t seq = 0) {
	std::vector<std::string> packets;
	while (count == 0 || packets.size() < count) {
		const std::string line = client.Line();
		zoxOnline::brokerLine_s record;
		std::string error;
		if (line.empty() || !zoxOnline::ParseBrokerLine(line, record, error)) {
			break;
		}
		if (record.isEvent && record.verb == "P2P") {
			packets.push_back(record.Text(1));
		} else if (count == 0 && !record.isEvent && record.seq == seq) {
			break;
		}
	}
	return packets;
}

}

TEST(BrokerImpairment, PeerPacketsMeetThePoorNetworkTheBrokerIsGiven) {
	char pattern[] = "/tmp/zoxBrokerImpairXXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const fs::path folder = pattern;
	const struct {
		const char* spec;
		std::vector<std::string> arrive;
		const char* counts;
	} kRows[] = {
		{"none", {"a", "b", "c"}, "BROKER p2p alice>bob in=3 out=3 drop=0 dup=0 reord=0"},
		{"drop=1", {}, "BROKER p2p alice>bob in=3 out=0 drop=3 dup=0 reord=0"},
		{"dup=1", {"a", "a", "b", "b", "c", "c"}, "BROKER p2p alice>bob in=3 out=6 drop=0 dup=3 reord=0"},
		// All held back by the same gap: they keep their order.
		{"reorder=1,gap=200", {"a", "b", "c"}, "BROKER p2p alice>bob in=3 out=3 drop=0 dup=0 reord=3"},
	};
	for (const auto& row : kRows) {
		SCOPED_TRACE(row.spec);
		ChildProgram broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600", "--seed", "7", "--p2p", row.spec}, {}, folder);
		const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << broker.Seen();
		const std::string port = listening.substr(std::string("BROKER listening 127.0.0.1:").size());
		RawClient alice(port);
		RawClient bob(port);
		ASSERT_NE(SignIn(alice, "alice"), 0u);
		const uint64_t bobId = SignIn(bob, "bob");
		ASSERT_NE(bobId, 0u);
		uint32_t seq = 2;
		for (const char* text : {"a", "b", "c"}) {
			alice.Send(zoxOnline::WriteBrokerLine(
				{seq++, false, "P2P", {zoxOnline::BrokerNumber(bobId), zoxOnline::BrokerText(text)}}));
		}
		// Passed on or held once the broker answered the last.
		EXPECT_TRUE(Packets(alice, 0, seq - 1).empty());
		broker.Write("stats\n");
		EXPECT_EQ(broker.WaitFor("BROKER p2p alice>bob "), row.counts) << broker.Seen();
		if (!row.arrive.empty()) {
			EXPECT_EQ(Packets(bob, row.arrive.size()), row.arrive);
		}
		// Nothing more comes before the answer to a request of bob's own.
		bob.Send(zoxOnline::WriteBrokerLine(
			{9, false, "PRESENCE", {zoxOnline::BrokerText("k"), zoxOnline::BrokerText("v")}}));
		EXPECT_TRUE(Packets(bob, 0, 9).empty());
		broker.Write("quit\n");
		EXPECT_EQ(broker.Status(), 0);
	}
	std::error_code ignored;
	fs::remove_all(folder, ignored);
}

namespace {

// Whether the broker answered request seq with OK; events before it are skipped.
bool AnsweredOk(RawClient& client, uint32_t seq) {
	for (std::string line = client.Line(); !line.empty(); line = client.Line()) {
		if (line.rfind("* ", 0) != 0) {
			return line == std::to_string(seq) + " OK";
		}
	}
	return false;
}

TEST(BrokerIdle, ASilentClientIsToldAndDroppedWhileOneThatPingsIsKept) {
	char pattern[] = "/tmp/zoxBrokerIdleXXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const fs::path folder = pattern;
	{
		ChildProgram broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600", "--idle", "2"}, {}, folder);
		const std::string listening = broker.WaitFor("BROKER listening 127.0.0.1:");
		ASSERT_FALSE(listening.empty()) << broker.Seen();
		const std::string port = listening.substr(std::string("BROKER listening 127.0.0.1:").size());
		RawClient silent(port);
		RawClient talker(port);
		const uint64_t silentId = SignIn(silent, "mute");
		ASSERT_NE(silentId, 0u);
		ASSERT_NE(SignIn(talker, "chatty"), 0u);
		silent.Send(zoxOnline::WriteBrokerLine(
			{2, false, "CREATE", {zoxOnline::BrokerNumber(2), zoxOnline::BrokerNumber(16), zoxOnline::BrokerNumber(1)}}));

		// The talker pings on its own thread until the silent one is dropped.
		std::atomic<bool> done{false};
		std::atomic<int> answered{0};
		std::thread pinger([&] {
			for (uint32_t seq = 2; !done; ++seq) {
				talker.Send(zoxOnline::WriteBrokerLine({seq, false, "PING", {}}));
				if (AnsweredOk(talker, seq)) {
					++answered;
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(250));
			}
		});
		std::string error;
		for (std::string line = silent.Line(); !line.empty(); line = silent.Line()) {
			if (line.rfind("* ERROR", 0) == 0) {
				error = ErrorText(line);
			}
		}
		done = true;
		pinger.join();
		EXPECT_EQ(error, "ERROR: silent for 2 s; connection closed");
		const std::string dropped = "BROKER idle " + std::to_string(silentId) + " dropped";
		EXPECT_EQ(broker.WaitFor("BROKER idle "), dropped) << broker.Seen();
		// Its lobby went with it.
		EXPECT_NE(broker.WaitFor("BROKER lobby ").find(" leave " + std::to_string(silentId)), std::string::npos)
			<< broker.Seen();
		EXPECT_GT(answered.load(), 0);
		// The one that kept talking is still served.
		talker.Send(zoxOnline::WriteBrokerLine({1000, false, "PING", {}}));
		EXPECT_TRUE(AnsweredOk(talker, 1000));
		broker.Write("quit\n");
		EXPECT_EQ(broker.Status(), 0);
	}
	std::error_code ignored;
	fs::remove_all(folder, ignored);
}

}
