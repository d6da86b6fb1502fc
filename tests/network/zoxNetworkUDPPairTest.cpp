// One transport over two: the direct side's port is the one asked for, a
// direct peer comes back marked and is answered on the direct side, a lobby
// peer on the lobby side, and a flood on one side does not hold the other's
// datagrams back. Two memory transports stand in for both sides.
#include "network/zoxNetworkUDPPair.h"

#include "support/net/zoxNetworkUDPMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pair is built from references to the two transports, so it is declared last: members are
// constructed in order and destroyed in reverse, and both sides outlive it.
class UDPPair : public ::testing::Test {
protected:
	zoxNetworkUDPMemory lobby;
	zoxNetworkUDPMemory direct;
	zoxNetworkUDPPair pair{lobby, direct};
};

// The bytes of a datagram the socket took, as text.
std::string Taken(zoxNetworkSocket& socket, zoxNetworkPacket& packet) {
	// An error and an empty queue both give the empty string, which callers read as nothing
	// received.
	if (socket.RecievePacket(&packet) <= 0) {
		return "";
	}
	return std::string(reinterpret_cast<const char*>(packet.GetData()), static_cast<size_t>(packet.GetLen()));
}

TEST_F(UDPPair, APortHeldOnTheDirectSideMovesTheSearchOn) {
	// Only the direct side holds 5029; the lobby side could still open it, yet the pair has to
	// refuse the port as a whole.
	std::unique_ptr<zoxNetworkSocket> held(direct.OpenSocket(5029));
	uint16_t chosen = 0;
	std::unique_ptr<zoxNetworkSocket> socket(OpenFirstFreePort(pair, 5029, 3, &chosen));
	ASSERT_NE(socket, nullptr);
	EXPECT_EQ(chosen, 5030);
	EXPECT_NE(direct.SocketOn(5030), nullptr);
	EXPECT_NE(lobby.SocketOn(5030), nullptr);
	EXPECT_EQ(lobby.SocketOn(5029), nullptr) << "the lobby side's socket of the refused port was let go";
}

TEST_F(UDPPair, EachPeerIsAnsweredOnTheSideItCameFrom) {
	std::unique_ptr<zoxNetworkSocket> socket(pair.OpenSocket(5029));
	ASSERT_NE(socket, nullptr);
	std::unique_ptr<zoxNetworkPacket> packet(pair.InitPacket());
	struct {
		const char* name;
		zoxNetworkUDPMemory* side;
		zoxNetworkUDPMemory* other;
		bool marked;
	} const cases[] = {
		{"a direct peer", &direct, &lobby, true},
		{"a lobby peer", &lobby, &direct, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The peer and the stranger hold the same port on opposite sides, so their addresses are
		// equal and only the mark can steer the answer to the right one.
		std::unique_ptr<zoxNetworkSocket> peer(c.side->OpenSocket(7000));
		std::unique_ptr<zoxNetworkSocket> stranger(c.other->OpenSocket(7000));
		const std::string hello = "hello";
		ASSERT_GT(peer->SendPacket(reinterpret_cast<const uint8_t*>(hello.data()), static_cast<int>(hello.size()),
					  zoxNetworkUDPMemory::Address(5029), 0),
			0);
		ASSERT_EQ(Taken(*socket, *packet), hello);
		const netAddress_t from = packet->GetAddress();
		EXPECT_EQ(zoxNetworkUDPPair::IsDirect(from), c.marked);
		// Holds for the marked address too, so equality does not take the mark into account.
		EXPECT_EQ(from, zoxNetworkUDPMemory::Address(7000));

		const std::string answer = "answer";
		std::memcpy(packet->GetData(), answer.data(), answer.size());
		packet->SetLen(static_cast<int>(answer.size()));
		// The address goes back exactly as it was received; one rebuilt from host and port would
		// lose the mark.
		packet->SetAddress(from);
		EXPECT_GT(socket->SendPacket(packet.get(), 0), 0);
		std::unique_ptr<zoxNetworkPacket> received(c.side->InitPacket());
		EXPECT_EQ(Taken(*peer, *received), answer);
		EXPECT_EQ(Taken(*stranger, *received), "") << "the answer went to the other side's peer";
	}
}

TEST_F(UDPPair, ReceivesTakeTurnsBetweenTheSides) {
	std::unique_ptr<zoxNetworkSocket> socket(pair.OpenSocket(5029));
	ASSERT_NE(socket, nullptr);
	std::unique_ptr<zoxNetworkPacket> packet(pair.InitPacket());
	const uint8_t flood[] = {'d'};
	const uint8_t member[] = {'l'};
	for (int i = 0; i < 10; ++i) {
		ASSERT_TRUE(direct.Inject(zoxNetworkUDPMemory::Address(8000), 5029, flood, sizeof(flood)));
	}
	for (int i = 0; i < 2; ++i) {
		ASSERT_TRUE(lobby.Inject(zoxNetworkUDPMemory::Address(8001), 5029, member, sizeof(member)));
	}
	std::string order;
	// Each payload is one byte long, so an empty string can only mean that both queues have run
	// dry.
	for (std::string one = Taken(*socket, *packet); !one.empty(); one = Taken(*socket, *packet)) {
		order += one;
	}
	ASSERT_EQ(order.size(), 12u);
	// Strict turns starting with the direct side give dldl and then eight d, which puts the last l
	// at index 3. Draining the direct side first would put it at 11.
	EXPECT_EQ(order.find_last_of('l'), 3u) << order << ": the lobby's datagrams waited behind the flood";
}

}
