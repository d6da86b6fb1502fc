// The memory transport the network tests run on: it keeps direct UDP's
// rules (taken ports, the datagram limit, skipped empty and oversized
// datagrams, the bounded receive loop) and impairs in virtual ticks, the
// same way for the same seed. Expectations are counted from what was sent,
// not from the impairment model, whose own tests pin its draws.
#include "network/zoxNetwork.h"
#include "network/zoxNetworkUDP.h"
#include "support/net/zoxNetworkUDPMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// The holder keeps the derived socket type but deletes through the base pointer, which relies on
// the base class having a virtual destructor.
struct MemorySocketDeleter {
	void operator()(zoxNetworkSocket* socket) const { delete socket; }
};
using memorySocket_t = std::unique_ptr<zoxNetworkSocketMemory, MemorySocketDeleter>;

// The cast is unchecked, so it holds only while this transport opens memory sockets. A taken port
// gives null, the cast keeps it null, and the caller gets an empty holder to test. Destroying the
// holder closes the socket and frees its port.
memorySocket_t OpenMemory(zoxNetworkUDPMemory& network, uint16_t port) {
	return memorySocket_t(static_cast<zoxNetworkSocketMemory*>(network.OpenSocket(port)));
}

// A spec that does not parse fails the test but does not stop it; the caller still gets the
// struct.
netImpairmentSpec_s Spec(const char* text) {
	netImpairmentSpec_s spec;
	std::string error;
	EXPECT_TRUE(ParseImpairmentSpec(text, &spec, &error)) << text << ": " << error;
	return spec;
}

// Writes the number into the first four bytes, lowest byte first: 300 becomes 2C 01 00 00, and the
// rest stays zero. The length must be at least 4.
bytes_t Numbered(uint32_t number, int length = 8) {
	bytes_t bytes(static_cast<size_t>(length), 0);
	for (int i = 0; i < 4; ++i) {
		bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(number >> (8 * i));
	}
	return bytes;
}

// The inverse of Numbered. It reads four bytes without looking at the packet's length, so it suits
// only datagrams Numbered made.
uint32_t NumberOf(zoxNetworkPacket& packet) {
	uint32_t number = 0;
	for (int i = 0; i < 4; ++i) {
		// The cast comes before the shift, because a byte promoted to int and shifted by 24 could
		// run into the sign bit.
		number |= static_cast<uint32_t>(packet.GetData()[i]) << (8 * i);
	}
	return number;
}

struct arrival_s {
	uint32_t number;
	int64_t tick;
};

// Sends `count` numbered datagrams from a to b, one a tick, then ticks on
// until nothing is in flight; answers what b received and when.
std::vector<arrival_s> SendOneATick(zoxNetworkUDPMemory& network, const char* spec, int count) {
	// Both sockets close when the function returns, so afterwards only the network's own records
	// of the line are left to look at.
	const memorySocket_t a = OpenMemory(network, 5029);
	const memorySocket_t b = OpenMemory(network, 5030);
	network.SetImpairment(5029, 5030, Spec(spec));
	std::unique_ptr<zoxNetworkPacket> packet(network.InitPacket());
	std::vector<arrival_s> arrivals;
	// Stamps each datagram with the tick at which b takes it, so b has to be drained once in every
	// tick for the stamp to equal the arrival.
	const auto take = [&] {
		ReceiveWaiting(*b, *packet, [&](zoxNetworkPacket& p) { arrivals.push_back({NumberOf(p), network.Now()}); });
	};
	// Send, take, then tick: an undelayed datagram is taken in the tick it was sent and shows a
	// delay of 0. Ticking before taking would add one to every delay.
	for (int i = 0; i < count; ++i) {
		const bytes_t bytes = Numbered(static_cast<uint32_t>(i));
		EXPECT_EQ(a->SendPacket(bytes.data(), 8, zoxNetworkUDPMemory::Address(5030), 0), 8);
		take();
		network.Tick();
	}
	// The bound ends the loop even if something stays in flight forever, so a faulty transport
	// fails the test instead of hanging it.
	for (int i = 0; i < 100000 && network.InFlight() > 0; ++i) {
		take();
		network.Tick();
	}
	// The last tick of the loop may have delivered datagrams that nobody has taken yet.
	take();
	return arrivals;
}

TEST(zoxNetworkUDPMemory, OpenPortsAnswerNoSocketAndTheSearchTakesTheNext) {
	zoxNetworkUDPMemory network;
	memorySocket_t held = OpenMemory(network, 5029);
	ASSERT_TRUE(held);
	EXPECT_EQ(network.OpenSocket(5029), nullptr);
	EXPECT_EQ(network.OpenIPSession(5029), nullptr);
	uint16_t chosen = 0;
	// The search starts on the held port 5029, so it has to get past one refusal before it settles
	// on 5030.
	memorySocket_t next(static_cast<zoxNetworkSocketMemory*>(OpenFirstFreePort(network, 5029, 100, &chosen)));
	ASSERT_TRUE(next);
	EXPECT_EQ(chosen, 5030);
	EXPECT_EQ(next->LocalPort(), 5030);
	// Port 0 lets the transport choose one nobody holds; closing frees a port.
	memorySocket_t chosenByTransport = OpenMemory(network, 0);
	ASSERT_TRUE(chosenByTransport);
	EXPECT_NE(chosenByTransport->LocalPort(), 0);
	held.reset();
	EXPECT_TRUE(OpenMemory(network, 5029));
}

TEST(zoxNetworkUDPMemory, ACleanLineDeliversAtOnceWithTheSendersAddress) {
	zoxNetworkUDPMemory network;
	const memorySocket_t a = OpenMemory(network, 5029);
	const memorySocket_t b = OpenMemory(network, 5030);
	std::unique_ptr<zoxNetworkPacket> packet(network.InitPacket());
	const bytes_t full(MAX_DATAGRAM, 0x5a);
	std::copy(full.begin(), full.end(), packet->GetData());
	packet->SetLen(MAX_DATAGRAM);
	packet->SetAddress(zoxNetworkUDPMemory::Address(5030));
	// This overload takes the bytes, the length and the destination from the packet itself.
	EXPECT_EQ(a->SendPacket(packet.get(), 0), MAX_DATAGRAM);
	// Longer than a datagram, elsewhere, or to nobody: nothing arrives.
	const bytes_t tooLong(MAX_DATAGRAM + 1, 1);
	// Only the oversized send is reported as -1. The two sends after it return their full 4 bytes
	// although nobody receives them: as with UDP, the sender does not learn of it.
	EXPECT_EQ(a->SendPacket(tooLong.data(), MAX_DATAGRAM + 1, zoxNetworkUDPMemory::Address(5030), 0), -1);
	EXPECT_EQ(a->SendPacket(full.data(), 4, netAddress_t::FromHostOrder(0x0a000001, 5030), 0), 4);
	EXPECT_EQ(a->SendPacket(full.data(), 4, zoxNetworkUDPMemory::Address(6000), 0), 4);

	std::unique_ptr<zoxNetworkPacket> into(network.InitPacket());
	EXPECT_EQ(b->RecievePacket(into.get()), MAX_DATAGRAM);
	EXPECT_EQ(bytes_t(into->GetData(), into->GetData() + into->GetLen()), full);
	EXPECT_TRUE(into->GetAddress() == zoxNetworkUDPMemory::Address(5029));
	EXPECT_EQ(b->RecievePacket(into.get()), 0);
}

TEST(zoxNetworkUDPMemory, HostileDatagramsAreSkippedAndFloodsWaitForTheNextTick) {
	// Each entry of takenPerCall is what one ReceiveWaiting call must hand over. The flood's 600
	// split into one full batch, the remainder and then 0, which needs a batch size of at least
	// 300. The surplus of empty datagrams must be gone after two calls that each report 0.
	struct {
		const char* name;
		std::vector<int> lengths;
		std::vector<int> takenPerCall;
	} const cases[] = {
		{"an empty datagram before a real one", {0, 12}, {1, 0}},
		{"an oversized datagram before a real one", {MAX_DATAGRAM + 1, 12}, {1, 0}},
		{"a flood", std::vector<int>(600, 12), {MAX_DATAGRAMS_PER_TICK, 600 - MAX_DATAGRAMS_PER_TICK, 0}},
		{"more empty ones than a receive skips", std::vector<int>(MAX_SKIPPED_DATAGRAMS + 2, 0), {0, 0}},
	};
	for (const auto& c : cases) {
		zoxNetworkUDPMemory network;
		const memorySocket_t b = OpenMemory(network, 5030);
		for (const int length : c.lengths) {
			const bytes_t bytes(static_cast<size_t>(length), 7);
			// Inject places a datagram in the queue without a sending socket. The oversized case
			// needs this, since SendPacket refuses that length.
			ASSERT_TRUE(network.Inject(netAddress_t::FromHostOrder(0x0a000009, 999), 5030, bytes.data(), bytes.size()))
				<< c.name;
		}
		std::unique_ptr<zoxNetworkPacket> packet(network.InitPacket());
		for (size_t call = 0; call < c.takenPerCall.size(); ++call) {
			EXPECT_EQ(ReceiveWaiting(*b, *packet, [](zoxNetworkPacket&) {}), c.takenPerCall[call]) << c.name << ", call " << call;
		}
		EXPECT_EQ(b->Waiting(), 0u) << c.name;
	}
}

TEST(zoxNetworkUDPMemory, ImpairmentsShapeWhatArrives) {
	constexpr int COUNT = 400;
	// The random cases get wide bounds around their mean: drop=0.25 should leave about 300 of 400
	// and may leave 240 to 360, while dup=0.25 should give about 500 and may give 440 to 560.
	struct {
		const char* spec;
		bool allOnce;       // every datagram arrives exactly once
		bool inOrder;       // in the order sent
		int64_t minDelay;   // ticks between sending and arrival
		int64_t maxDelay;
		int minArrivals;
		int maxArrivals;
	} const cases[] = {
		{"", true, true, 0, 0, COUNT, COUNT},
		{"delay=3", true, true, 3, 3, COUNT, COUNT},
		{"delay=2,jitter=4", true, false, 2, 6, COUNT, COUNT},
		{"reorder=0.3,gap=5", true, false, 0, 5, COUNT, COUNT},
		{"drop=0.25", false, true, 0, 0, COUNT * 60 / 100, COUNT * 90 / 100},
		{"dup=0.25", false, true, 0, 0, COUNT * 110 / 100, COUNT * 140 / 100},
		{"blackhole", false, true, 0, 0, 0, 0},
	};
	for (const auto& c : cases) {
		// Here 5029 is the seed, not a port; a fixed seed makes the counts the same on every run.
		zoxNetworkUDPMemory network(5029);
		const std::vector<arrival_s> arrivals = SendOneATick(network, c.spec, COUNT);
		EXPECT_GE(static_cast<int>(arrivals.size()), c.minArrivals) << c.spec;
		EXPECT_LE(static_cast<int>(arrivals.size()), c.maxArrivals) << c.spec;
		std::map<uint32_t, int> copies;
		bool ordered = true;
		for (size_t i = 0; i < arrivals.size(); ++i) {
			const arrival_s& a = arrivals[i];
			++copies[a.number];
			ASSERT_LT(a.number, static_cast<uint32_t>(COUNT)) << c.spec;
			// Datagram n was sent at tick n.
			EXPECT_GE(a.tick - static_cast<int64_t>(a.number), c.minDelay) << c.spec << ", datagram " << a.number;
			EXPECT_LE(a.tick - static_cast<int64_t>(a.number), c.maxDelay) << c.spec << ", datagram " << a.number;
			// Equal neighbours count as ordered, so a duplicate right behind its original does not
			// break the order.
			ordered = ordered && (i == 0 || arrivals[i - 1].number <= a.number);
		}
		// Compared for equality, so the jitter and reorder cases fail if no datagram overtakes
		// another. Blackhole passes as ordered because nothing arrives.
		EXPECT_EQ(ordered, c.inOrder) << c.spec;
		for (const auto& [number, n] : copies) {
			EXPECT_LE(n, 2) << c.spec << ", datagram " << number;
		}
		// COUNT different numbers, together with the upper bound of COUNT arrivals, leave room for
		// exactly one copy of each.
		if (c.allOnce) {
			EXPECT_EQ(copies.size(), static_cast<size_t>(COUNT)) << c.spec;
		}
		// Read after both sockets have closed, so the counts must outlive them. The out count
		// includes duplicates and leaves out drops.
		const netImpairmentCounts_s counts = network.Counts(5029, 5030);
		EXPECT_EQ(counts.in, static_cast<uint64_t>(COUNT)) << c.spec;
		EXPECT_EQ(counts.out, arrivals.size()) << c.spec;
	}
}

TEST(zoxNetworkUDPMemory, TheSameSeedGivesTheSameArrivalsAndAnotherSeedOthers) {
	const char* spec = "drop=0.1,dup=0.05,reorder=0.1,gap=3,delay=1,jitter=2";
	// Builds a new network for each call, so two runs share nothing but the seed.
	const auto arrivals = [&](uint64_t seed) {
		zoxNetworkUDPMemory network(seed);
		std::vector<std::pair<uint32_t, int64_t>> seen;
		for (const arrival_s& a : SendOneATick(network, spec, 300)) {
			seen.emplace_back(a.number, a.tick);
		}
		return seen;
	};
	EXPECT_EQ(arrivals(5029), arrivals(5029));
	EXPECT_NE(arrivals(5029), arrivals(5030));
}

TEST(zoxNetworkUDPMemory, EachDirectionHasItsOwnSettings) {
	zoxNetworkUDPMemory network(1);
	const memorySocket_t a = OpenMemory(network, 5029);
	const memorySocket_t b = OpenMemory(network, 5030);
	network.SetImpairment(5029, 5030, Spec("blackhole"));
	std::unique_ptr<zoxNetworkPacket> packet(network.InitPacket());
	const bytes_t bytes = Numbered(1);
	a->SendPacket(bytes.data(), 8, zoxNetworkUDPMemory::Address(5030), 0);
	b->SendPacket(bytes.data(), 8, zoxNetworkUDPMemory::Address(5029), 0);
	// No tick is needed before receiving, since an unimpaired line delivers within the send.
	EXPECT_EQ(b->RecievePacket(packet.get()), 0);
	EXPECT_EQ(a->RecievePacket(packet.get()), 8);
	// Lifted, the line carries again.
	network.SetImpairment(5029, 5030, Spec("none"));
	a->SendPacket(bytes.data(), 8, zoxNetworkUDPMemory::Address(5030), 0);
	EXPECT_EQ(b->RecievePacket(packet.get()), 8);
}

TEST(zoxNetworkUDPMemory, ScopedTransportStandsInForDirectUDPAndNamesAreNeverLookedUp) {
	// The inner block ends the scoped transport's life before the last check, which then sees
	// whether the old pointer was put back.
	zoxNetworkUDP* const before = zoxNetwork::cUDP;
	{
		ScopedMemoryTransport scoped;
		EXPECT_EQ(zoxNetwork::cUDP, &scoped.transport);
		scoped.transport.AddHost("server.test", 0x7f000001);
		netAddress_t address;
		EXPECT_TRUE(zoxNetwork::cUDP->ResolveHost(&address, "server.test", 5029));
		EXPECT_TRUE(address == zoxNetworkUDPMemory::Address(5029));
		EXPECT_TRUE(zoxNetwork::cUDP->ResolveHost(&address, "10.0.0.2", 7));
		EXPECT_EQ(address.HostOrderIp(), 0x0a000002u);
		EXPECT_FALSE(zoxNetwork::cUDP->ResolveHost(&address, "elsewhere.test", 5029));
	}
	EXPECT_EQ(zoxNetwork::cUDP, before);
}

}
