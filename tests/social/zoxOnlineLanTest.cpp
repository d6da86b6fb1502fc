// The local network's online service: two instances in one process find
// each other's lobby by broadcast on loopback, join it, share its data and
// exchange the game's packets; strangers and broken datagrams change
// nothing. Each test uses a discovery port of its own, so runs in parallel
// do not see each other's lobbies.
#include "social/online/zoxOnlineLan.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zoxOnline::onlineId_t;

// What one instance's listeners were told.
struct heard_s final : zoxOnline::ILobbyCreatedListener,
					   zoxOnline::ILobbyEnteredListener,
					   zoxOnline::ILobbyListListener,
					   zoxOnline::ILobbyDataListener,
					   zoxOnline::ILobbyLeftListener,
					   zoxOnline::ILobbyMemberStateListener,
					   zoxOnline::IAuthListener {
	void OnLobbyCreated(onlineId_t lobby, int32_t result) override {
		created = lobby;
		createdResult = result;
	}
	void OnLobbyEntered(onlineId_t lobby, int32_t result) override {
		entered = lobby;
		enteredResult = result;
		++enteredCount;
	}
	void OnLobbyList(uint32_t count, bool failed) override {
		listed = static_cast<int32_t>(count);
		listFailed = failed;
	}
	void OnLobbyDataUpdated(onlineId_t lobby, onlineId_t member) override { data.emplace_back(lobby, member); }
	void OnLobbyLeft(onlineId_t lobby, int32_t reason) override {
		left = lobby;
		leftReason = reason;
	}
	void OnLobbyMemberStateChanged(onlineId_t, onlineId_t member, uint32_t change) override {
		memberChanges.emplace_back(member, change);
	}
	void OnAuthSuccess() override { signedIn = true; }
	void OnAuthFailure(int32_t) override {}
	void OnAuthLost() override {}

	onlineId_t created = 0;
	int32_t createdResult = -1;
	onlineId_t entered = 0;
	int32_t enteredResult = -1;
	int32_t enteredCount = 0;
	int32_t listed = -1;
	bool listFailed = false;
	std::vector<std::pair<onlineId_t, onlineId_t>> data;
	onlineId_t left = 0;
	int32_t leftReason = -1;
	std::vector<std::pair<onlineId_t, uint32_t>> memberChanges;
	bool signedIn = false;
};

// A UDP port nothing listens on at the moment.
uint16_t FreeUdpPort() {
	const int fd = socket(AF_INET, SOCK_DGRAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	socklen_t length = sizeof(address);
	getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
	close(fd);
	return ntohs(address.sin_port);
}

struct instance_s {
	zoxOnlineLan lan;
	heard_s heard;

	void Start(const std::string& name, uint16_t discovery, const fs::path& folder) {
		ASSERT_TRUE(lan.SetDiscoveryPort(std::to_string(discovery).c_str()));
		lan.SetUserName(name.c_str());
		lan.SetStatsPath((folder / (name + ".stats")).string().c_str());
		for (const zoxOnline::listenerType_e type :
			{zoxOnline::LOBBY_CREATED, zoxOnline::LOBBY_ENTERED, zoxOnline::LOBBY_LIST, zoxOnline::LOBBY_DATA,
				zoxOnline::LOBBY_LEFT, zoxOnline::LOBBY_MEMBER_STATE, zoxOnline::AUTH}) {
			lan.Registrar().Register(type, &heard);
		}
		lan.Init({});
		lan.SignIn();
	}
	~instance_s() { lan.Shutdown(); }
};

// The discovery setting for one test, put back after it.
class ScopedDiscovery {
public:
	explicit ScopedDiscovery(const char* value)
		: m_variable(*zox::cCvars->Get("net_lanDiscovery")), m_old(m_variable.GetString().c_str()) {
		m_variable.Set(value);
	}
	~ScopedDiscovery() { m_variable.Set(m_old.c_str()); }
	ScopedDiscovery(const ScopedDiscovery&) = delete;
	ScopedDiscovery& operator=(const ScopedDiscovery&) = delete;

private:
	zoxCvar& m_variable;
	std::string m_old;
};

class LanOnline : public ::testing::Test {
protected:
	// A test's queries never leave the machine it runs on.
	ScopedDiscovery loopbackOnly{"loopback"};

	void SetUp() override {
		folder = fs::temp_directory_path() / ("zoxLanOnline" + std::to_string(getpid()));
		fs::create_directories(folder);
		discovery = FreeUdpPort();
		host.Start("alice", discovery, folder);
		guest.Start("bob", discovery, folder);
	}
	void TearDown() override {
		std::error_code ignored;
		fs::remove_all(folder, ignored);
	}

	// Lets both run their passes until done says so; false after the cap,
	// which only a broken service reaches.
	bool Until(const std::function<bool()>& done, int seconds = 20) {
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
		while (!done()) {
			if (std::chrono::steady_clock::now() > deadline) {
				return false;
			}
			host.lan.ProcessData();
			guest.lan.ProcessData();
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
		return true;
	}

	// The host's lobby, made public with a rule set and a name.
	onlineId_t Host(const char* gameMode = "6") {
		host.lan.CreateLobby(zoxOnline::LOBBY_PUBLIC, 4, true, 2);
		if (!Until([&] { return host.heard.created != 0 && host.heard.entered != 0; })) {
			return 0;
		}
		host.lan.SetLobbyData(host.heard.created, "name", "alice's lobby");
		host.lan.SetLobbyData(host.heard.created, "zGamemode", gameMode);
		return host.heard.created;
	}

	// The guest's list under a rule set filter: the number of lobbies listed.
	// The browser's count of lobbies of the rule set, once it lists at least
	// atLeast: a host that answers late (a loaded machine) comes in a list
	// delivered again; -1 when no list came.
	int32_t List(int32_t gameMode, int32_t atLeast = 0) {
		guest.heard.listed = -1;
		guest.lan.AddNumericalFilter("zGamemode", gameMode, 0);
		guest.lan.RequestLobbyList(false);
		Until([&] { return guest.heard.listed >= atLeast; });
		return guest.heard.listed;
	}

	bool Join(onlineId_t lobby) {
		guest.heard.enteredResult = -1;
		guest.lan.JoinLobby(lobby);
		return Until([&] { return guest.heard.enteredResult >= 0; }) && guest.heard.enteredResult == 0;
	}

	// Sends bytes from one instance and waits for them at the other: the
	// sender's id the other saw, 0 when nothing came.
	onlineId_t Exchange(instance_s& from, instance_s& to, onlineId_t peer, const std::string& bytes) {
		if (!from.lan.SendPacket(peer, bytes.data(), static_cast<uint32_t>(bytes.size()), 2, 0)) {
			return 0;
		}
		uint32_t size = 0;
		if (!Until([&] { return to.lan.PacketAvailable(size, 0); })) {
			return 0;
		}
		std::string got(size, '\0');
		uint32_t length = 0;
		onlineId_t sender = 0;
		return to.lan.ReadPacket(got.data(), size, length, sender, 0) && got == bytes ? sender : 0;
	}

	fs::path folder;
	uint16_t discovery = 0;
	instance_s host;
	instance_s guest;
};

std::string Dotted(const sockaddr_in& address) {
	char text[INET_ADDRSTRLEN] = {};
	inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
	return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// Where a query goes follows the setting: a player's reaches every network
// the machine broadcasts on, a test's stays on loopback whatever interfaces
// the machine has. The interface list is made up here, never the machine's.
TEST(LanDiscovery, TheSettingDecidesWhetherQueriesLeaveTheMachine) {
	using iface = zoxOnlineLan::interface_s;
	const std::vector<iface> interfaces = {
		{0x7f000001, 0, true, false},           // lo: no broadcast
		{0xc0000201, 0xc00002ff, true, true},   // 192.0.2.1/24
		{0xc6336401, 0xc63364ff, false, true},  // down
		{0xc0000202, 0xc00002ff, true, true},   // a second address on the same network
		{0xcb007101, 0xcb0071ff, true, true},   // 203.0.113.1/24
		{0x0a000001, 0, true, false},           // point to point
	};
	struct {
		const char* setting;
		std::vector<std::string> targets;
	} const kCases[] = {
		{"lan", {"127.255.255.255:5028", "192.0.2.255:5028", "203.0.113.255:5028"}},
		{"LAN", {"127.255.255.255:5028", "192.0.2.255:5028", "203.0.113.255:5028"}},
		{"loopback", {"127.255.255.255:5028"}},
		{"Loopback", {"127.255.255.255:5028"}},
		// A value it does not know keeps the player's default.
		{"everywhere", {"127.255.255.255:5028", "192.0.2.255:5028", "203.0.113.255:5028"}},
	};
	for (const auto& c : kCases) {
		ScopedDiscovery setting(c.setting);
		std::vector<std::string> got;
		for (const sockaddr_in& target : zoxOnlineLan::DiscoveryTargets(zoxOnlineLan::DiscoveryReach(), 5028, interfaces)) {
			got.push_back(Dotted(target));
			if (zoxOnlineLan::DiscoveryReach() == zoxOnlineLan::REACH_LOOPBACK) {
				EXPECT_EQ(ntohl(target.sin_addr.s_addr) >> 24, 127u) << c.setting << ": " << got.back();
			}
		}
		EXPECT_EQ(got, c.targets) << c.setting;
	}
}

TEST_F(LanOnline, BothSignInUnderTheirOwnNamesAndDistinctIds) {
	ASSERT_TRUE(Until([&] { return host.heard.signedIn && guest.heard.signedIn; }));
	EXPECT_TRUE(host.lan.LoggedOn());
	EXPECT_NE(host.lan.LocalId(), 0u);
	EXPECT_NE(host.lan.LocalId(), guest.lan.LocalId());
	EXPECT_EQ(std::string(guest.lan.PersonaName().c_str()), "bob");
}

TEST_F(LanOnline, TheBrowserListsAHostedLobbyUnderItsRuleSetAndJoinsIt) {
	const onlineId_t lobby = Host();
	ASSERT_NE(lobby, 0u);
	EXPECT_EQ(List(3), 0) << "a lobby of another rule set was listed";
	ASSERT_EQ(List(6, 1), 1);
	ASSERT_EQ(guest.lan.LobbyByIndex(0), lobby);
	EXPECT_EQ(std::string(guest.lan.LobbyData(lobby, "name").c_str()), "alice's lobby");
	EXPECT_EQ(guest.lan.MemberCount(lobby), 1u);

	ASSERT_TRUE(Join(lobby));
	EXPECT_EQ(guest.heard.entered, lobby);
	EXPECT_EQ(guest.lan.Owner(lobby), host.lan.LocalId());
	EXPECT_EQ(guest.lan.MemberCount(lobby), 2u);
	EXPECT_EQ(host.lan.MemberCount(lobby), 2u);
	EXPECT_EQ(host.lan.MemberByIndex(lobby, 1), guest.lan.LocalId());
	char name[30];
	host.lan.FriendPersonaNameCopy(guest.lan.LocalId(), name, sizeof(name));
	EXPECT_STREQ(name, "bob");

	// The game's packets, each way, name their sender.
	EXPECT_EQ(Exchange(guest, host, host.lan.LocalId(), "connect"), guest.lan.LocalId());
	EXPECT_EQ(Exchange(host, guest, guest.lan.LocalId(), std::string("accept\0ed", 9)), host.lan.LocalId());

	// The host's changes reach the member; the member's own data reaches the host.
	host.lan.SetLobbyData(lobby, "zMap", "3");
	ASSERT_TRUE(Until([&] { return std::string(guest.lan.LobbyData(lobby, "zMap").c_str()) == "3"; }));
	EXPECT_THROW(guest.lan.SetLobbyData(lobby, "zMap", "4"), zoxOnline::Error);
	guest.lan.SetMemberData(lobby, "ctcteam", "Red");
	char team[256] = {};
	ASSERT_TRUE(Until([&] {
		host.lan.MemberDataCopy(lobby, guest.lan.LocalId(), "ctcteam", team, sizeof(team));
		return std::string(team) == "Red";
	}));

	guest.lan.LeaveLobby(lobby);
	ASSERT_TRUE(Until([&] { return host.lan.MemberCount(lobby) == 1; }));
	EXPECT_EQ(guest.lan.MemberCount(lobby), 0u);
	EXPECT_FALSE(guest.lan.SendPacket(host.lan.LocalId(), "late", 4, 2, 0)) << "a packet to a lobby left";
}

// A host in a long frame answers after the list went out: the list comes
// again with its lobby.
TEST_F(LanOnline, ALateAnswerStillJoinsTheList) {
	const onlineId_t lobby = Host();
	ASSERT_NE(lobby, 0u);
	guest.lan.RequestLobbyList(false);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(zoxOnlineLan::LIST_WAIT_MS + 200);
	while (guest.heard.listed < 0 && std::chrono::steady_clock::now() < deadline) {
		guest.lan.ProcessData();
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	ASSERT_EQ(guest.heard.listed, 0) << "the host answered while it was kept from running";
	ASSERT_TRUE(Until([&] { return guest.heard.listed == 1; }));
	EXPECT_EQ(guest.lan.LobbyByIndex(0), lobby);
}

TEST_F(LanOnline, AnInvitationsLobbyIdAloneFindsItsHost) {
	const onlineId_t lobby = Host();
	ASSERT_NE(lobby, 0u);
	ASSERT_TRUE(Join(lobby)) << "joined by id without a list";
	EXPECT_EQ(guest.lan.Owner(lobby), host.lan.LocalId());
}

TEST_F(LanOnline, AJoinNobodyAnswersFailsAndAClosedLobbyLetsItsMembersGo) {
	guest.lan.JoinLobby(0x0100000000001234ULL);
	ASSERT_TRUE(Until([&] { return guest.heard.enteredResult >= 0; }));
	EXPECT_EQ(guest.heard.enteredResult, zoxOnline::LOBBY_ENTER_DOES_NOT_EXIST);

	const onlineId_t lobby = Host();
	ASSERT_TRUE(Join(lobby));
	host.lan.LeaveLobby(lobby);
	ASSERT_TRUE(Until([&] { return guest.heard.left == lobby; }));
	EXPECT_EQ(guest.heard.leftReason, 1);
	EXPECT_EQ(guest.lan.MemberCount(lobby), 0u);
}

TEST_F(LanOnline, AFullLobbyRefusesTheNextMember) {
	host.lan.CreateLobby(zoxOnline::LOBBY_PUBLIC, 1, true, 2);
	ASSERT_TRUE(Until([&] { return host.heard.created != 0; }));
	guest.lan.RequestLobbyList(false);
	ASSERT_TRUE(Until([&] { return guest.heard.listed >= 0; }));
	EXPECT_EQ(guest.heard.listed, 0) << "a full lobby was listed";
	guest.lan.JoinLobby(host.heard.created);
	ASSERT_TRUE(Until([&] { return guest.heard.enteredResult >= 0; }));
	EXPECT_EQ(guest.heard.enteredResult, zoxOnline::LOBBY_ENTER_FULL);
}

// Datagrams from a socket that is no member: a packet under a member's id,
// broken lobby datagrams, a flood of queries. The host takes none of them
// as the member's and stays the lobby's host.
TEST_F(LanOnline, AStrangersDatagramsChangeNothing) {
	const onlineId_t lobby = Host();
	ASSERT_TRUE(Join(lobby));
	const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
	ASSERT_GE(stranger, 0);
	sockaddr_in hostAddress{};
	hostAddress.sin_family = AF_INET;
	hostAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	hostAddress.sin_port = htons(host.lan.Port());
	const auto send = [&](const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
		sendto(stranger, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
	};
	uint8_t spoofed[64];
	const size_t spoofedSize = zoxOnline::WriteLanPacket(guest.lan.LocalId(), reinterpret_cast<const uint8_t*>("x"), 1,
		spoofed, sizeof(spoofed));
	send(std::vector<uint8_t>(spoofed, spoofed + spoofedSize), hostAddress);
	zoxOnline::lanDatagram_s leave;
	leave.kind = zoxOnline::LAN_LEAVE;
	leave.lobby = lobby;
	leave.user = guest.lan.LocalId();
	send(zoxOnline::WriteLanDatagram(leave), hostAddress);
	send({'Z', 'X', 'L', 1, 5, 0, 0}, hostAddress);
	send(std::vector<uint8_t>(9000, 'Z'), hostAddress);

	sockaddr_in discoveryAddress = hostAddress;
	discoveryAddress.sin_port = htons(discovery);
	zoxOnline::lanDatagram_s query;
	query.kind = zoxOnline::LAN_QUERY;
	for (int i = 0; i < 200; ++i) {
		send(zoxOnline::WriteLanDatagram(query), discoveryAddress);
	}

	// The member's own packet, sent after them, is the first the host reads.
	EXPECT_EQ(Exchange(guest, host, host.lan.LocalId(), "real"), guest.lan.LocalId());
	EXPECT_EQ(host.lan.MemberCount(lobby), 2u) << "a stranger made the member leave";
	// At most a second's worth of answers came back to the flood.
	int answers = 0;
	uint8_t buffer[8192];
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
	while (std::chrono::steady_clock::now() < deadline) {
		host.lan.ProcessData();
		while (recv(stranger, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
			++answers;
		}
	}
	close(stranger);
	EXPECT_GT(answers, 0);
	EXPECT_LE(answers, zoxOnlineLan::QUERY_ANSWERS_PER_SECOND + 10);
}

}
