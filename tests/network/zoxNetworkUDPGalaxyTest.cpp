// The peer-to-peer transport over the scripted online service: what it
// hands the service to send, what it takes from it (oversized and empty
// packets consumed and dropped without hiding the next one), the service's
// errors and missing networking read as 0, and two users reaching each
// other by id.
#include "network/zoxNetwork.h"
#include "network/zoxNetworkUDPGalaxy.h"
#include "social/zoxGalaxyUtils.h"
#include "social/zoxSocialManager.h"

#include "online/zoxOnlineScripted.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;
// The tests also use the ids just above this one (PEER + 1, PEER + i) as further senders and
// receivers.
constexpr uint64_t PEER = 0x0001000000000002ULL;

// Installs a service as zoxOnline::cApi for the scope.
class ScopedOnline {
public:
	// Keeps a pointer to the service, which must outlive this object. Declare the service first,
	// so that it is destroyed after the previous one is back in place.
	explicit ScopedOnline(zoxOnline::IApi& api) : m_previous(zoxOnline::cApi) { zoxOnline::cApi = &api; }
	~ScopedOnline() { zoxOnline::cApi = m_previous; }
	ScopedOnline(const ScopedOnline&) = delete;
	ScopedOnline& operator=(const ScopedOnline&) = delete;

private:
	zoxOnline::IApi* m_previous;
};

// Runs in a folder of its own, where the online services' log opens.
class ScopedLogFolder {
public:
	ScopedLogFolder() {
		char pattern[] = "/tmp/zoxPeerXXXXXX";
		// mkdtemp replaces the X's in the array with the name it made. If it fails, m_folder stays
		// empty and the test runs in the current folder, which the destructor then leaves alone.
		if (mkdtemp(pattern)) {
			m_folder = pattern;
			m_previous = std::filesystem::current_path();
			std::filesystem::current_path(m_folder);
		}
		// Closes a log that an earlier test may have left open elsewhere, so that the next entry
		// opens one in this folder.
		zoxGalaxyUtils::CloseLog();
	}
	~ScopedLogFolder() {
		// The order matters: the log is closed while its folder exists, and the process leaves the
		// folder before it is deleted.
		zoxGalaxyUtils::CloseLog();
		if (!m_folder.empty()) {
			std::filesystem::current_path(m_previous);
			// With an error code, remove_all reports a file system error here instead of throwing
			// out of a destructor.
			std::error_code ignored;
			std::filesystem::remove_all(m_folder, ignored);
		}
	}
	ScopedLogFolder(const ScopedLogFolder&) = delete;
	ScopedLogFolder& operator=(const ScopedLogFolder&) = delete;

	// Gives an empty string when no log was written, which is what a test expecting no report can
	// rely on.
	std::string Log() const {
		std::ifstream file(m_folder / zoxGalaxyUtils::LOG_FILE);
		return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

private:
	std::filesystem::path m_folder;
	std::filesystem::path m_previous;
};

// The members are made in this order, since the socket and the packet both come from udp, and
// destroyed in reverse. No online service is needed to build it, so it may stand before one is
// installed.
struct GalaxyFixture {
	zoxNetworkUDPGalaxy udp;
	std::unique_ptr<zoxNetworkSocket> socket{udp.OpenSocket(0)};
	std::unique_ptr<zoxNetworkPacket> packet{udp.InitPacket()};
};

TEST(zoxNetworkUDPGalaxy, SendsUnreliableDatagramsToThePeersId) {
	zoxOnlineScripted online;
	ScopedOnline installed(online);
	GalaxyFixture f;
	const bytes_t full(MAX_DATAGRAM, 0x42);
	std::copy(full.begin(), full.end(), f.packet->GetData());
	f.packet->SetLen(MAX_DATAGRAM);
	f.packet->SetAddress(netAddress_t::FromId(PEER));
	// This transport answers 1 for a packet handed over and 0 for none, where the direct UDP one
	// answers with the number of bytes or -1.
	EXPECT_EQ(f.socket->SendPacket(f.packet.get(), 0), 1);
	EXPECT_EQ(f.socket->SendPacket(full.data(), 3, netAddress_t::FromId(PEER + 1), 0), 1);
	// Longer than a datagram, or than the packet's storage: not handed over.
	const bytes_t tooLong(MAX_DATAGRAM + 1, 1);
	EXPECT_EQ(f.socket->SendPacket(tooLong.data(), MAX_DATAGRAM + 1, netAddress_t::FromId(PEER), 0), 0);
	f.packet->SetLen(MAX_DATAGRAM + 1);
	EXPECT_EQ(f.socket->SendPacket(f.packet.get(), 0), 0);

	const auto& sent = online.SentPackets();
	// Four sends were tried; the two that were too long must not have reached the service.
	ASSERT_EQ(sent.size(), 2u);
	EXPECT_EQ(sent[0].peer, PEER);
	EXPECT_EQ(sent[0].bytes, full);
	EXPECT_EQ(sent[0].sendType, zoxOnline::SEND_UNRELIABLE);
	EXPECT_EQ(sent[0].channel, 0);
	EXPECT_EQ(sent[1].peer, PEER + 1);
	EXPECT_EQ(sent[1].bytes, bytes_t(3, 0x42));
}

TEST(zoxNetworkUDPGalaxy, PacketsTooLargeOrEmptyAreConsumedAndTheNextTaken) {
	struct {
		const char* name;
		std::vector<uint32_t> lengths;
		// Lengths each receive hands on, 0 for none.
		std::vector<uint32_t> received;
	} const cases[] = {
		{"a full datagram", {MAX_DATAGRAM}, {MAX_DATAGRAM, 0}},
		{"one byte too many, then one that fits", {MAX_DATAGRAM + 1, 10}, {10, 0}},
		{"the largest the service carries", {zoxOnline::MAX_PACKET_SIZE, 7}, {7, 0}},
		{"empty, then one", {0, 5}, {5, 0}},
		{"only too large", {MAX_DATAGRAM + 1}, {0, 0}},
		{"more dropped ones than a receive skips", std::vector<uint32_t>(MAX_SKIPPED_DATAGRAMS + 2, MAX_DATAGRAM + 1),
			{0, 0}},
	};
	for (const auto& c : cases) {
		zoxOnlineScripted online;
		ScopedOnline installed(online);
		GalaxyFixture f;
		for (size_t i = 0; i < c.lengths.size(); ++i) {
			// Sender and contents both carry the index. In the row with MAX_DATAGRAM + 1 and then
			// 10, the one that arrives has index 1, so it must come from PEER + 1 and be filled
			// with 2.
			const bytes_t bytes(c.lengths[i], static_cast<uint8_t>(i + 1));
			online.InjectPacket(PEER + i, bytes.data(), c.lengths[i]);
		}
		for (size_t call = 0; call < c.received.size(); ++call) {
			const uint32_t expected = c.received[call];
			// A leftover length that makes no sense: the receive must set its own and not take
			// this one for the room available.
			f.packet->SetLen(-5);
			EXPECT_EQ(f.socket->RecievePacket(f.packet.get()), expected > 0 ? 1 : 0) << c.name << ", call " << call;
			if (expected > 0) {
				EXPECT_EQ(f.packet->GetLen(), static_cast<int>(expected)) << c.name;
				// The sender is the one that sent a datagram of that length.
				const size_t index = static_cast<size_t>(
					std::find(c.lengths.begin(), c.lengths.end(), expected) - c.lengths.begin());
				EXPECT_EQ(f.packet->GetAddress().Id(), PEER + index) << c.name;
				EXPECT_EQ(f.packet->GetData()[0], static_cast<uint8_t>(index + 1)) << c.name;
			}
		}
		uint32_t size = 0;
		// In the row with more dropped packets than one receive skips, the first call gives up at
		// its bound and the second has to clear the rest, so the queue still ends empty.
		EXPECT_FALSE(online.PacketAvailable(size, 0)) << c.name << ": left waiting";
	}
}

TEST(zoxNetworkUDPGalaxy, ServiceErrorsAndMissingNetworkingReadAsNothing) {
	// Each failure touches its own direction: when the send throws, the receive still brings a
	// packet, and the other way round. Without networking both give 0, and that is not logged as
	// an exception.
	struct {
		const char* name;
		const char* failing;
		bool networking;
		int sends;
		int receives;
		bool reported;
	} const cases[] = {
		{"send throws", "Networking.SendPacket", true, 0, 1, true},
		{"availability throws", "Networking.PacketAvailable", true, 1, 0, true},
		{"read throws", "Networking.ReadPacket", true, 1, 0, true},
		{"no networking", nullptr, false, 0, 0, false},
	};
	for (const auto& c : cases) {
		ScopedFakePlatformApp app;
		ScopedLogFolder folder;
		zoxOnlineScripted online;
		ScopedOnline installed(online);
		online.SetAccessor(zoxOnlineScripted::ACCESSOR_NETWORKING, c.networking);
		if (c.failing) {
			online.FailNext(c.failing, zoxOnline::ERROR_RUNTIME);
		}
		const bytes_t bytes(4, 9);
		// Put straight into the queue, so the receive has something to find even in the row where
		// the send fails.
		online.InjectPacket(PEER, bytes.data(), 4);
		GalaxyFixture f;
		EXPECT_EQ(f.socket->SendPacket(bytes.data(), 4, netAddress_t::FromId(PEER), 0), c.sends) << c.name;
		EXPECT_EQ(f.socket->RecievePacket(f.packet.get()), c.receives) << c.name;
		const std::string log = folder.Log();
		EXPECT_EQ(log.find("exception caught at") != std::string::npos &&
					  log.find("zoxNetworkUDPGalaxy.cpp:") != std::string::npos,
			c.reported)
			<< c.name << ": " << log;
	}
}

TEST(zoxNetworkUDPGalaxy, TwoUsersReachEachOtherByTheirIds) {
	zoxOnlineScriptedWorld world;
	zoxOnlineScripted& alice = world.AddUser("alice");
	zoxOnlineScripted& bob = world.AddUser("bob");
	// One transport serves both users. Which of them sends or receives depends on the service
	// installed at the time of the call.
	GalaxyFixture f;
	const bytes_t hello = {'h', 'e', 'l', 'l', 'o'};
	{
		ScopedOnline installed(alice);
		ASSERT_EQ(f.socket->SendPacket(hello.data(), 5, netAddress_t::FromId(bob.LocalId()), 0), 1);
		// The packet went to bob's queue, so alice finds nothing in her own.
		EXPECT_EQ(f.socket->RecievePacket(f.packet.get()), 0);
	}
	ScopedOnline installed(bob);
	ASSERT_EQ(f.socket->RecievePacket(f.packet.get()), 1);
	EXPECT_EQ(bytes_t(f.packet->GetData(), f.packet->GetData() + f.packet->GetLen()), hello);
	EXPECT_EQ(f.packet->GetAddress().Id(), alice.LocalId());
}

TEST(zoxNetworkUDPGalaxy, StartingTheOnlineServicesMakesTheTransport) {
	ScopedFakePlatformApp app;
	ScopedLogFolder folder;
	zoxOnlineScripted online;
	ScopedOnline installed(online);
	zoxNetworkUDP* const previous = zoxNetwork::cUDPManaged;
	// Cleared first, so a transport found afterwards must have been made by Init and not by an
	// earlier test.
	zoxNetwork::cUDPManaged = nullptr;
	ASSERT_NE(zoxSocial::cManager, nullptr);
	zoxSocial::cManager->Init();
	EXPECT_NE(dynamic_cast<zoxNetworkUDPGalaxy*>(zoxNetwork::cUDPManaged), nullptr);
	zoxSocial::cManager->Shutdown();
	zoxNetwork::cUDPManaged = previous;
}

TEST(zoxNetworkUDPGalaxy, PacketsSocketsAndNamesOfTheTransport) {
	zoxNetworkUDP* const previous = zoxNetwork::cUDPManaged;
	zoxNetworkUDP* const made = InitGalaxyManagedUDP();
	EXPECT_EQ(zoxNetwork::cUDPManaged, made);
	// A second call hands back the transport already there instead of making another.
	EXPECT_EQ(InitGalaxyManagedUDP(), made);
	zoxNetwork::cUDPManaged = previous;

	zoxNetworkUDPGalaxy udp;
	zoxNetworkPacket* packet = udp.AllocatePacket(64);
	EXPECT_EQ(packet->GetLen(), 0);
	EXPECT_EQ(packet->GetAddress().Id(), 0u);
	// Storage here is fixed when the packet is made: Resize refuses and changes nothing, unlike
	// the direct UDP packet, which replaces its storage.
	EXPECT_EQ(packet->Resize(128), -1);
	EXPECT_EQ(packet->Capacity(), 64);
	// All 64 bits must come back, the top two bytes included, though the comparison of addresses
	// ignores those.
	packet->SetAddress(netAddress_t::FromId(0xfedcba9876543210ULL));
	EXPECT_EQ(packet->GetAddress().Id(), 0xfedcba9876543210ULL);
	zoxNetworkSocket* socket = udp.OpenIPSession(5029);
	ASSERT_NE(socket, nullptr);
	EXPECT_EQ(socket->Bind(0, nullptr), -1);
	// FreePacket and CloseSocket take the pointer by reference and set it to null, so the caller
	// is not left holding a freed object.
	udp.FreePacket(packet);
	EXPECT_EQ(packet, nullptr);
	udp.CloseSocket(socket);
	EXPECT_EQ(socket, nullptr);
	// A direct-IP connect through it fails at once.
	netAddress_t address;
	EXPECT_FALSE(udp.ResolveHost(&address, "127.0.0.1", 5029));
}

}
