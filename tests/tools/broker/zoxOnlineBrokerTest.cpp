// The broker back end of the online service against the broker program
// (lobby list with a filter, lobby type, data, peer-to-peer relay) and
// against a broken broker the test plays itself (rubbish, an endless line,
// a vanished or absent broker): the failures arrive as the service's own
// answers, never as a crash or a wait without end.
#include "social/online/zoxOnline.h"
#include "social/online/zoxOnlineBroker.h"
#include "support/ChildProgram.h"
#include "support/TestFiles.h"
#include "support/WarningRecordingApp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int SERVICE_WAIT_MS = 30000;

// Everything the service told one user, in order.
struct recorder_s final : zoxOnline::IAuthListener,
						  zoxOnline::ILobbyCreatedListener,
						  zoxOnline::ILobbyEnteredListener,
						  zoxOnline::ILobbyListListener,
						  zoxOnline::ILobbyDataListener {
	std::vector<std::string> seen;
	void OnAuthSuccess() override { seen.push_back("auth ok"); }
	void OnAuthFailure(int32_t reason) override { seen.push_back("auth failure " + std::to_string(reason)); }
	void OnAuthLost() override { seen.push_back("auth lost"); }
	void OnLobbyCreated(zoxOnline::onlineId_t lobby, int32_t result) override {
		seen.push_back("created " + std::to_string(lobby) + " " + std::to_string(result));
	}
	void OnLobbyEntered(zoxOnline::onlineId_t lobby, int32_t result) override {
		seen.push_back("entered " + std::to_string(lobby) + " " + std::to_string(result));
	}
	void OnLobbyList(uint32_t count, bool ioFailure) override {
		seen.push_back("list " + std::to_string(count) + (ioFailure ? " failed" : ""));
	}
	void OnLobbyDataUpdated(zoxOnline::onlineId_t lobby, zoxOnline::onlineId_t member) override {
		seen.push_back("data " + std::to_string(lobby) + " " + std::to_string(member));
	}
	void Listen(zoxOnline::IApi& api) {
		for (zoxOnline::listenerType_e type : {zoxOnline::AUTH, zoxOnline::LOBBY_CREATED, zoxOnline::LOBBY_ENTERED,
				 zoxOnline::LOBBY_LIST, zoxOnline::LOBBY_DATA}) {
			api.Registrar().Register(type, this);
		}
	}
	bool Saw(const std::string& what) const {
		for (const std::string& line : seen) {
			if (line == what) {
				return true;
			}
		}
		return false;
	}
};

// Runs passes of the service until done answers true or the bound passes.
bool PumpUntil(zoxOnline::IApi& api, const std::function<bool()>& done) {
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(SERVICE_WAIT_MS);
	while (std::chrono::steady_clock::now() < deadline) {
		api.ProcessData();
		if (done()) {
			return true;
		}
		std::this_thread::yield();
	}
	return false;
}

// The broker program, ended with the test (support/ChildProgram.h).
class BrokerProcess {
public:
	BrokerProcess() : m_broker(ZOX_BROKER, {"--port", "0", "--exit-with-parent", "--run-limit", "600"}) {
		const std::string prefix = "BROKER listening ";
		const std::string line = m_broker.Line();
		if (line.rfind(prefix, 0) == 0) {
			m_address = line.substr(prefix.size());
		}
	}
	const std::string& Address() const { return m_address; }

private:
	ChildProgram m_broker;
	std::string m_address;
};

TEST(OnlineBroker, ListsFiltersTypesDataAndPacketsGoThroughTheBroker) {
	BrokerProcess broker;
	ASSERT_FALSE(broker.Address().empty());
	zoxOnlineBroker alice;
	zoxOnlineBroker bob;
	recorder_s aliceSeen;
	recorder_s bobSeen;
	for (auto [api, name, seen] : {std::tuple{&alice, "alice", &aliceSeen}, std::tuple{&bob, "bob", &bobSeen}}) {
		ASSERT_TRUE(api->SetBroker(broker.Address().c_str()));
		api->SetUserName(name);
		seen->Listen(*api);
		api->Init(zoxOnline::InitOptions());
		ASSERT_NE(api->LocalId(), 0u) << name << " not signed in after Init";
		EXPECT_TRUE(api->LoggedOn());
	}
	alice.CreateLobby(zoxOnline::LOBBY_PUBLIC, 16, true, 2);
	ASSERT_TRUE(PumpUntil(alice, [&] { return aliceSeen.seen.size() >= 3; }));
	ASSERT_EQ(aliceSeen.seen[0], "auth ok");
	ASSERT_EQ(aliceSeen.seen[1].rfind("created ", 0), 0u);
	const zoxOnline::onlineId_t lobby = std::stoull(aliceSeen.seen[1].substr(8));
	EXPECT_EQ(aliceSeen.seen[1], "created " + std::to_string(lobby) + " 0");
	EXPECT_EQ(aliceSeen.seen[2], "entered " + std::to_string(lobby) + " 0");
	EXPECT_EQ(alice.Owner(lobby), alice.LocalId());
	alice.SetLobbyData(lobby, "zMapIndex", "3");
	ASSERT_TRUE(PumpUntil(alice, [&] { return alice.LobbyData(lobby, "zMapIndex") == "3"; }));

	struct case_s {
		int32_t filter;  // -1: none
		uint32_t listed;
	};
	const case_s kFilters[] = {{3, 1}, {4, 0}, {-1, 1}};
	for (const case_s& c : kFilters) {
		bobSeen.seen.clear();
		if (c.filter >= 0) {
			bob.AddNumericalFilter("zMapIndex", c.filter, 0);
		}
		bob.RequestLobbyList(false);
		ASSERT_TRUE(PumpUntil(bob, [&] { return !bobSeen.seen.empty() && bobSeen.seen.back().rfind("list", 0) == 0; }));
		EXPECT_EQ(bobSeen.seen.back(), "list " + std::to_string(c.listed)) << "filter " << c.filter;
		EXPECT_EQ(bob.LobbyByIndex(0), c.listed ? lobby : 0u) << "filter " << c.filter;
	}

	// Only the owner changes the lobby; a private lobby is not listed.
	bob.JoinLobby(lobby);
	ASSERT_TRUE(PumpUntil(bob, [&] { return bobSeen.Saw("entered " + std::to_string(lobby) + " 0"); }));
	EXPECT_THROW(bob.SetLobbyType(lobby, zoxOnline::LOBBY_PRIVATE), zoxOnline::Error);
	EXPECT_EQ(bob.MemberCount(lobby), 2u);
	char name[30] = {};
	bob.FriendPersonaNameCopy(alice.LocalId(), name, sizeof(name));
	EXPECT_STREQ(name, "alice");
	EXPECT_THROW(bob.SetLobbyData(lobby, "zMap", "beta"), zoxOnline::Error);
	bob.SetMemberData(lobby, "ready", "1");
	ASSERT_TRUE(PumpUntil(alice, [&] {
		char ready[256] = {};
		alice.MemberDataCopy(lobby, bob.LocalId(), "ready", ready, sizeof(ready));
		return std::string(ready) == "1";
	}));
	alice.SetLobbyType(lobby, zoxOnline::LOBBY_PRIVATE);
	bobSeen.seen.clear();
	bob.RequestLobbyList(false);
	ASSERT_TRUE(PumpUntil(bob, [&] { return bobSeen.Saw("list 0"); }));

	// Packets both ways, in order, any bytes; one above the bound is refused.
	const std::string first("\0\x01\xff", 3);
	const std::string second(4096, 'x');
	ASSERT_TRUE(alice.SendPacket(bob.LocalId(), first.data(), 3, zoxOnline::SEND_UNRELIABLE, 0));
	ASSERT_TRUE(alice.SendPacket(bob.LocalId(), second.data(), 4096, zoxOnline::SEND_UNRELIABLE, 0));
	EXPECT_FALSE(alice.SendPacket(bob.LocalId(), std::string(4097, 'y').data(), 4097, zoxOnline::SEND_UNRELIABLE, 0));
	for (const std::string& expected : {first, second}) {
		uint32_t size = 0;
		ASSERT_TRUE(PumpUntil(bob, [&] { return bob.PacketAvailable(size, 0); }));
		std::vector<char> buffer(size);
		uint32_t length = 0;
		zoxOnline::onlineId_t sender = 0;
		ASSERT_TRUE(bob.ReadPacket(buffer.data(), size, length, sender, 0));
		EXPECT_EQ(std::string(buffer.data(), length), expected);
		EXPECT_EQ(sender, alice.LocalId());
	}
	alice.Shutdown();
	bob.Shutdown();
}

// Packets to a peer the broker does not know (a host that died) are
// refused, and that refusal is final: once it is in, nothing more goes to
// that peer (the game would send one every frame until its time-out) and
// the service says it is gone; another peer is still sent to. The log says
// it once, then the count of those sent before the refusal came.
TEST(OnlineBroker, APeerTheBrokerSaysIsGoneIsSentNothingMore) {
	BrokerProcess broker;
	ASSERT_FALSE(broker.Address().empty());
	WarningRecordingApp app;
	zoxPlatformApp* const previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	zoxOnlineBroker alice;
	zoxOnlineBroker bob;
	recorder_s seen;
	ASSERT_TRUE(alice.SetBroker(broker.Address().c_str()));
	ASSERT_TRUE(bob.SetBroker(broker.Address().c_str()));
	alice.SetUserName("alice");
	bob.SetUserName("bob");
	seen.Listen(alice);
	alice.Init(zoxOnline::InitOptions());
	bob.Init(zoxOnline::InitOptions());
	ASSERT_NE(alice.LocalId(), 0u);
	ASSERT_NE(bob.LocalId(), 0u);
	const zoxOnline::onlineId_t gone = alice.LocalId() + 1000;
	EXPECT_FALSE(alice.PeerGone(gone)) << "nothing said yet";
	int sent = 0;
	ASSERT_TRUE(PumpUntil(alice, [&] {
		if (!alice.SendPacket(gone, "x", 1, zoxOnline::SEND_UNRELIABLE, 0)) {
			return true;
		}
		++sent;
		return false;
	})) << "packets to a peer the broker said is gone are still sent";
	EXPECT_GE(sent, 1);
	EXPECT_TRUE(alice.PeerGone(gone));
	for (int frame = 0; frame < 100; ++frame) {
		EXPECT_FALSE(alice.SendPacket(gone, "x", 1, zoxOnline::SEND_UNRELIABLE, 0)) << frame;
		alice.ProcessData();
	}
	EXPECT_FALSE(alice.PeerGone(bob.LocalId()));
	ASSERT_TRUE(alice.SendPacket(bob.LocalId(), "y", 1, zoxOnline::SEND_UNRELIABLE, 0));
	uint32_t size = 0;
	EXPECT_TRUE(PumpUntil(bob, [&] { return bob.PacketAvailable(size, 0); })) << "another peer is still sent to";
	// The list's answer comes after every refusal.
	alice.RequestLobbyList(false);
	EXPECT_TRUE(PumpUntil(alice, [&] { return seen.Saw("list 0"); }));
	EXPECT_EQ(app.warned, "Online broker refused a request: no such peer; the same again is counted\n");
	app.warned.clear();
	alice.Shutdown();
	bob.Shutdown();
	zoxPlatform::cApp = previous;
	if (sent > 1) {
		EXPECT_EQ(app.warned.rfind("Online broker refused a request: no such peer, " + std::to_string(sent - 1) +
			" more times in ", 0), 0u) << app.warned;
	} else {
		EXPECT_EQ(app.warned, "");
	}
}

// A listening socket the test answers from by hand.
class FakeBroker {
public:
	FakeBroker() {
		m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
		sockaddr_in address{};
		address.sin_family = AF_INET;
		address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
		listen(m_listen, 1);
		socklen_t length = sizeof(address);
		getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
		m_port = ntohs(address.sin_port);
	}
	~FakeBroker() {
		close(m_client);
		close(m_listen);
	}
	std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }
	// Takes the client and answers its HELLO from another thread, since the
	// client's Init waits for it.
	std::thread AnswerHello(const std::string& answer) {
		return std::thread([this, answer] {
			m_client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
			char chunk[512];
			(void)!recv(m_client, chunk, sizeof(chunk), 0);
			Send(answer);
		});
	}
	void Send(const std::string& bytes) const { send(m_client, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
	// The next whole line the client sent, waiting at most waitMs; empty
	// when none came.
	std::string Line(int waitMs = SERVICE_WAIT_MS) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
		for (;;) {
			const size_t end = m_read.find('\n');
			if (end != std::string::npos) {
				std::string line = m_read.substr(0, end);
				m_read.erase(0, end + 1);
				return line;
			}
			// Looked at once more when the time is up.
			const auto left = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
				deadline - std::chrono::steady_clock::now()).count());
			pollfd ready{m_client, POLLIN, 0};
			char chunk[512];
			if (poll(&ready, 1, static_cast<int>(left)) != 1) {
				return std::string();
			}
			const ssize_t got = recv(m_client, chunk, sizeof(chunk), 0);
			if (got <= 0) {
				return std::string();
			}
			m_read.append(chunk, static_cast<size_t>(got));
		}
	}
	void Hang() {
		close(m_client);
		m_client = -1;
	}

private:
	int m_listen = -1;
	int m_client = -1;
	uint16_t m_port = 0;
	std::string m_read;
};

// The sequence number a request line starts with.
std::string Seq(const std::string& line) {
	return line.substr(0, line.find(' '));
}

// A text as the wire writes it: lower-case hexadecimal.
std::string Hex(const std::string& text) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (const char c : text) {
		out += digits[static_cast<unsigned char>(c) >> 4];
		out += digits[static_cast<unsigned char>(c) & 15];
	}
	return out;
}

// Refused for a reason that may pass (here the broker is busy), a packet
// holds that peer's next ones back a while, as lost, and each refusal in a
// row makes the wait longer; once one is taken the next refusal waits the
// shortest again. Nothing of it says the peer is gone.
TEST(OnlineBroker, APacketRefusedForAPassingReasonHoldsThatPeersPacketsBackLongerEachTime) {
	FakeBroker fake;
	WarningRecordingApp app;
	zoxPlatformApp* const previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	zoxOnlineBroker api;
	ASSERT_TRUE(api.SetBroker(fake.Address().c_str()));
	std::thread answer = fake.AnswerHello("1 OK 77\n* AUTH 0\n");
	api.Init(zoxOnline::InitOptions());
	answer.join();
	ASSERT_TRUE(api.LoggedOn());
	ASSERT_TRUE(api.SendPacket(5, "a", 1, zoxOnline::SEND_UNRELIABLE, 0));
	std::string line = fake.Line();
	// Refuses the packet of line, and answers how long until the next of
	// that peer's packets reached the broker.
	auto refuseAndWait = [&](const std::string& why) {
		EXPECT_NE(line.find(" P2P 5 "), std::string::npos) << line;
		fake.Send(Seq(line) + " ERR 1 " + Hex(why) + "\n");
		EXPECT_TRUE(PumpUntil(api, [&] { return app.warned.find(why) != std::string::npos; })) << app.warned;
		const auto refused = std::chrono::steady_clock::now();
		EXPECT_FALSE(api.PeerGone(5)) << why;
		line.clear();
		while (line.empty() && std::chrono::steady_clock::now() - refused < std::chrono::seconds(10)) {
			EXPECT_TRUE(api.SendPacket(5, "c", 1, zoxOnline::SEND_UNRELIABLE, 0)) << "held back, as lost";
			line = fake.Line(1);
		}
		EXPECT_FALSE(line.empty()) << why << ": the peer's packets never went again";
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - refused).count();
	};
	double lastWait = 0.0;
	for (int refusal = 0; refusal < 3; ++refusal) {
		const double wait = refuseAndWait("busy " + std::to_string(refusal));
		EXPECT_GE(wait, zoxOnlineBroker::FIRST_HOLD_S) << refusal;
		EXPECT_GT(wait, lastWait) << refusal << ": the wait grows with each refusal in a row";
		lastWait = wait;
	}
	fake.Send(Seq(line) + " OK\n");
	ASSERT_TRUE(PumpUntil(api, [&] {
		if (!api.SendPacket(5, "d", 1, zoxOnline::SEND_UNRELIABLE, 0)) {
			return false;
		}
		line = fake.Line(1);
		return !line.empty() && line.find(" P2P 5 64") != std::string::npos;
	}));
	EXPECT_LT(refuseAndWait("busy again"), lastWait) << "taken once, the wait starts again from the shortest";
	api.Shutdown();
	zoxPlatform::cApp = previous;
}

TEST(OnlineBroker, ABrokenBrokerEndsInTheServicesFailureAnswers) {
	struct case_s {
		const char* what;
		std::string sent;
	};
	const case_s kCases[] = {
		{"an endless line", std::string(20000, '7')},
		{"rubbish, then hanging up", "* FROB 1\n1 OK 1 2 3\n\xff\xfe\n"},
	};
	for (const case_s& c : kCases) {
		FakeBroker fake;
		zoxOnlineBroker api;
		recorder_s seen;
		ASSERT_TRUE(api.SetBroker(fake.Address().c_str()));
		seen.Listen(api);
		std::thread answer = fake.AnswerHello("1 OK 77\n* AUTH 0\n");
		api.Init(zoxOnline::InitOptions());
		answer.join();
		ASSERT_EQ(api.LocalId(), 77u) << c.what;
		fake.Send(c.sent);
		if (c.sent.back() == '\n') {
			fake.Hang();
		}
		ASSERT_TRUE(PumpUntil(api, [&] { return seen.Saw("auth lost"); })) << c.what;
		EXPECT_TRUE(seen.Saw("auth ok")) << c.what;
		EXPECT_FALSE(api.LoggedOn()) << c.what;
		seen.seen.clear();
		api.CreateLobby(zoxOnline::LOBBY_PUBLIC, 16, true, 2);
		api.JoinLobby(5);
		api.RequestLobbyList(false);
		EXPECT_FALSE(api.SendPacket(5, "x", 1, zoxOnline::SEND_UNRELIABLE, 0)) << c.what;
		api.ProcessData();
		EXPECT_EQ(seen.seen, (std::vector<std::string>{"created 0 1", "entered 0 3", "list 0 failed"})) << c.what;
		api.Shutdown();
	}
}

// A broker that takes the connection and stops reading must not stop the
// game: sending gives up and the connection ends, reported as lost.
TEST(OnlineBroker, ABrokerThatStopsReadingEndsTheConnectionInsteadOfTheGame) {
	FakeBroker fake;
	zoxOnlineBroker api;
	recorder_s seen;
	ASSERT_TRUE(api.SetBroker(fake.Address().c_str()));
	seen.Listen(api);
	std::thread answer = fake.AnswerHello("1 OK 77\n* AUTH 0\n");
	api.Init(zoxOnline::InitOptions());
	answer.join();
	ASSERT_TRUE(api.LoggedOn());
	const std::string packet(4096, 'z');
	int sent = 0;
	// Far more than any socket buffer holds.
	while (sent < 100000 && api.SendPacket(5, packet.data(), 4096, zoxOnline::SEND_UNRELIABLE, 0)) {
		++sent;
	}
	EXPECT_LT(sent, 100000) << "every packet went to a broker that reads nothing";
	EXPECT_FALSE(api.LoggedOn());
	api.ProcessData();
	EXPECT_TRUE(seen.Saw("auth lost"));
	api.Shutdown();
}

// An address where nobody answers: a port bound but not listening, held
// by the socket returned in probe.
std::string AbsentBroker(int& probe) {
	probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
	return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

TEST(OnlineBroker, AnAbsentBrokerStartsAndThenFailsTheSignIn) {
	int probe = -1;
	const std::string where = AbsentBroker(probe);
	zoxOnlineBroker api;
	recorder_s seen;
	ASSERT_TRUE(api.SetBroker(where.c_str()));
	seen.Listen(api);
	EXPECT_NO_THROW(api.Init(zoxOnline::InitOptions()));
	api.SignIn();
	api.ProcessData();
	EXPECT_EQ(seen.seen, std::vector<std::string>{"auth failure 3"});
	EXPECT_FALSE(api.SignedIn());
	api.Shutdown();
	close(probe);
}

struct statsRecorder_s final : zoxOnline::IUserStatsAndAchievementsRetrieveListener,
								zoxOnline::IStatsAndAchievementsStoreListener {
	std::vector<std::string> seen;
	void OnUserStatsAndAchievementsRetrieveSuccess(zoxOnline::onlineId_t) override { seen.push_back("retrieved"); }
	void OnUserStatsAndAchievementsRetrieveFailure(zoxOnline::onlineId_t, int32_t) override {
		seen.push_back("retrieve failed");
	}
	void OnUserStatsAndAchievementsStoreSuccess() override { seen.push_back("stored"); }
	void OnUserStatsAndAchievementsStoreFailure(int32_t) override { seen.push_back("store failed"); }
};

TEST(OnlineBroker, StatisticsAreKeptInTheUserFolderAsOfflineWhetherOrNotTheBrokerAnswers) {
	const std::filesystem::path folder = NewTestFolder("zoxbrokerstats");
	const std::string path = (folder / "onlinestats.txt").string();
	int probe = -1;
	const std::string where = AbsentBroker(probe);
	for (const int32_t pass : {1, 2}) {
		SCOPED_TRACE(pass);
		zoxOnlineBroker api;
		statsRecorder_s seen;
		ASSERT_TRUE(api.SetBroker(where.c_str()));
		api.SetStatsPath(path.c_str());
		api.Init(zoxOnline::InitOptions());
		api.Registrar().Register(zoxOnline::USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, &seen);
		api.Registrar().Register(zoxOnline::STATS_AND_ACHIEVEMENTS_STORE, &seen);
		ASSERT_NE(api.Stats(), nullptr);
		api.Stats()->RequestUserStats(0);
		api.ProcessData();
		// The first pass finds no file and starts from nothing; the second
		// reads what the first stored.
		EXPECT_EQ(api.Stats()->GetStatInt("kills"), pass == 1 ? 0 : 3);
		api.Stats()->SetStatInt("kills", 3);
		api.Stats()->Store();
		api.ProcessData();
		EXPECT_EQ(seen.seen, (std::vector<std::string>{"retrieved", "stored"}));
		api.Registrar().Unregister(zoxOnline::USER_STATS_AND_ACHIEVEMENTS_RETRIEVE, &seen);
		api.Registrar().Unregister(zoxOnline::STATS_AND_ACHIEVEMENTS_STORE, &seen);
		api.Shutdown();
	}
	close(probe);
}

}
