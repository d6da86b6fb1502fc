// The direct UDP transport on loopback: full datagrams both ways, sends it
// refuses, datagrams it drops without hiding the next one, a port that is
// taken and the port search past it, host resolution, and the bounded
// receive loop. Raw sockets send the hostile datagrams, so the transport's
// own send is not their judge. Nothing waits on time: receivers poll with
// generous bounds for what was sent.
#include "network/zoxNetwork.h"
#include "network/zoxNetworkResolvedHost.h"
#include "network/zoxNetworkUDP.h"
#include "network/zoxNetworkUDPBSD.h"

#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7f000001;
// A ceiling, not a delay: poll returns as soon as something arrives. WaitQueuedAbove uses the same
// number as a count of one-millisecond sleeps, so its real limit is somewhat longer.
constexpr int WAIT_MS = 10000;

using bytes_t = std::vector<uint8_t>;

// Byte i is seed + 7 * i, cut to eight bits: Pattern(3, 9) gives 9, 16, 23. Two different seeds
// differ at every position, so a datagram mistaken for another of the same length shows in the
// comparison.
bytes_t Pattern(int length, uint8_t seed) {
	bytes_t bytes(static_cast<size_t>(length));
	for (int i = 0; i < length; ++i) {
		bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(seed + i * 7);
	}
	return bytes;
}

// Lets a unique_ptr own the socket, so a test that leaves early through an ASSERT still destroys
// it.
struct SocketDeleter {
	void operator()(zoxNetworkSocket* socket) const { delete socket; }
};
using socketPtr_t = std::unique_ptr<zoxNetworkSocketBSD, SocketDeleter>;
using packetPtr_t = std::unique_ptr<zoxNetworkPacket>;

// Port 0 lets the system choose a free port, which LocalPort then tells. The cast is unchecked and
// relies on this transport making BSD sockets; a null result stays null, so callers test it before
// use.
socketPtr_t Open(zoxNetworkUDPBSD& udp, uint16_t port) {
	return socketPtr_t(static_cast<zoxNetworkSocketBSD*>(udp.OpenSocket(port)));
}

// True when a datagram can be read within the bound; a timeout, a poll error or a wake-up without
// POLLIN counts as false. The datagram stays in the queue for the transport to read.
bool WaitReadable(int descriptor) {
	pollfd entry{descriptor, POLLIN, 0};
	return poll(&entry, 1, WAIT_MS) == 1 && (entry.revents & POLLIN) != 0;
}

// Bytes the socket's receive queue holds, datagrams' bookkeeping included.
uint32_t QueuedBytes(int descriptor) {
	uint32_t info[SK_MEMINFO_VARS] = {};
	socklen_t size = sizeof(info);
	if (getsockopt(descriptor, SOL_SOCKET, SO_MEMINFO, info, &size) != 0) {
		// An unreadable counter reads as 0, which is above no threshold, so WaitQueuedAbove runs
		// out and fails instead of passing by mistake.
		return 0;
	}
	// This is the memory charged to the queue, not the payload, so even a datagram of length 0
	// raises it. Waiting for POLLIN could not tell one waiting datagram from two.
	return info[SK_MEMINFO_RMEM_ALLOC];
}

// Waits, within the bound, until the queue holds more than `bytes`: the
// next datagram sent has arrived behind those already waiting.
bool WaitQueuedAbove(int descriptor, uint32_t bytes) {
	for (int i = 0; i < WAIT_MS; ++i) {
		if (QueuedBytes(descriptor) > bytes) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return false;
}

// Returns -1 on failure, which the caller checks; the caller also closes the descriptor.
int RawSocket() {
	return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

// ASSERT_EQ needs a function returning void and leaves this function alone, so after a failed send
// the calling test still goes on to its next line.
void RawSend(int descriptor, const bytes_t& bytes, uint16_t port) {
	sockaddr_in to{};
	to.sin_family = AF_INET;
	to.sin_port = htons(port);
	to.sin_addr.s_addr = htonl(LOOPBACK);
	ASSERT_EQ(sendto(descriptor, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to)),
		static_cast<ssize_t>(bytes.size()));
}

// The number includes "." and ".." and the descriptor opendir itself uses. These extras are the
// same at each call, so compare two results and do not read one as an exact count.
int OpenDescriptors() {
	int count = 0;
	if (DIR* folder = opendir("/proc/self/fd")) {
		while (readdir(folder)) {
			++count;
		}
		closedir(folder);
	}
	return count;
}

// Copies the bytes out so they can be compared after the packet is used again. GetLen must not be
// negative, so call it after a receive that succeeded.
bytes_t Received(zoxNetworkPacket& packet) {
	return bytes_t(packet.GetData(), packet.GetData() + packet.GetLen());
}

TEST(zoxNetworkUDPBSD, TwoTransportsExchangeFullDatagramsOnLoopback) {
	zoxNetworkUDPBSD udp;
	const socketPtr_t a = Open(udp, 0);
	const socketPtr_t b = Open(udp, 0);
	ASSERT_TRUE(a && b);
	// The addresses can be built only now, since the ports were chosen by the system when the
	// sockets opened.
	const netAddress_t addressA = netAddress_t::FromHostOrder(LOOPBACK, a->LocalPort());
	const netAddress_t addressB = netAddress_t::FromHostOrder(LOOPBACK, b->LocalPort());
	packetPtr_t packet(udp.InitPacket());
	ASSERT_EQ(packet->Capacity(), MAX_DATAGRAM);

	// A to B through a packet, B to A through the bytes-and-peer form.
	const bytes_t there = Pattern(MAX_DATAGRAM, 1);
	// The copy writes MAX_DATAGRAM bytes, which fit because the capacity was asserted just before.
	std::copy(there.begin(), there.end(), packet->GetData());
	packet->SetLen(MAX_DATAGRAM);
	packet->SetAddress(addressB);
	ASSERT_EQ(a->SendPacket(packet.get(), 0), MAX_DATAGRAM);
	const bytes_t back = Pattern(MAX_DATAGRAM, 2);
	ASSERT_EQ(b->SendPacket(back.data(), MAX_DATAGRAM, addressA, 0), MAX_DATAGRAM);

	struct {
		zoxNetworkSocketBSD* receiver;
		const bytes_t* expected;
		netAddress_t sender;
	} const legs[] = {{b.get(), &there, addressA}, {a.get(), &back, addressB}};
	// Both datagrams are sent before either is read, so each leg also shows that the receiver got
	// the other side's bytes and not its own.
	for (const auto& leg : legs) {
		packetPtr_t into(udp.InitPacket());
		ASSERT_TRUE(WaitReadable(leg.receiver->Descriptor()));
		EXPECT_EQ(leg.receiver->RecievePacket(into.get()), MAX_DATAGRAM);
		EXPECT_EQ(Received(*into), *leg.expected);
		EXPECT_TRUE(into->GetAddress() == leg.sender);
		EXPECT_EQ(into->GetAddress().HostOrderPort(), leg.sender.HostOrderPort());
		// Nothing more waits.
		EXPECT_EQ(leg.receiver->RecievePacket(into.get()), 0);
	}
}

TEST(zoxNetworkUDPBSD, SendRefusesLengthsNoDatagramHolds) {
	// The two rows with 8 bytes of storage part the checks: 9 is one byte over what the packet
	// holds, while -1 would pass a test that looked at the upper bound alone.
	struct {
		const char* name;
		int capacity;
		int length;
	} const cases[] = {
		{"longer than a datagram", 1500, MAX_DATAGRAM + 1},
		{"longer than the storage", 8, 9},
		{"negative", 8, -1},
	};
	ScopedFakePlatformApp app;
	zoxNetworkUDPBSD udp;
	const socketPtr_t sender = Open(udp, 0);
	const socketPtr_t receiver = Open(udp, 0);
	ASSERT_TRUE(sender && receiver);
	const netAddress_t to = netAddress_t::FromHostOrder(LOOPBACK, receiver->LocalPort());
	for (const auto& c : cases) {
		// Cleared for each row, so the message looked for below has to come from this row's send.
		app.app.printed.clear();
		packetPtr_t packet(udp.AllocatePacket(c.capacity));
		// The length is set beyond what the packet can hold, or below zero, and the refusal is
		// expected from SendPacket, not from here.
		packet->SetLen(c.length);
		packet->SetAddress(to);
		EXPECT_EQ(sender->SendPacket(packet.get(), 0), -1) << c.name;
		EXPECT_NE(app.app.printed.find("BSDSendPacket failed with error: "), std::string::npos) << c.name;
	}
	const bytes_t tooLong(MAX_DATAGRAM + 1, 5);
	// This form is given no capacity, so the datagram limit alone can refuse it. The vector does
	// hold the extra byte, so the length passed is true.
	EXPECT_EQ(sender->SendPacket(tooLong.data(), MAX_DATAGRAM + 1, to, 0), -1);

	// Had any gone out, it would stand before this one.
	const bytes_t marker = Pattern(3, 9);
	ASSERT_EQ(sender->SendPacket(marker.data(), 3, to, 0), 3);
	packetPtr_t into(udp.InitPacket());
	ASSERT_TRUE(WaitReadable(receiver->Descriptor()));
	EXPECT_EQ(receiver->RecievePacket(into.get()), 3);
	EXPECT_EQ(Received(*into), marker);
}

// A link the system refuses refuses every datagram: the socket says so once
// and counts the rest, rather than a warning a datagram.
TEST(zoxNetworkUDPBSD, ASendTheSystemKeepsRefusingIsReportedOnce) {
	ScopedFakePlatformApp app;
	zoxNetworkUDPBSD udp;
	// No descriptor: every send is refused (EBADF), and nothing leaves.
	zoxNetworkSocketBSD refusing(-1);
	packetPtr_t packet(udp.AllocatePacket(64));
	// 16 bytes fit the 64 of storage, so the length is acceptable and the refusal comes from the
	// system call.
	packet->SetLen(16);
	packet->SetAddress(netAddress_t::FromHostOrder(LOOPBACK, 5029));
	// 200 immediate failures end long before the ten seconds after which repeats would be
	// reported, so one line is all that may appear.
	for (int i = 0; i < 200; ++i) {
		EXPECT_EQ(refusing.SendPacket(packet.get(), 0), -1);
	}
	const std::string& printed = app.app.printed;
	size_t lines = 0;
	// Looks for the start that the first report and the later count lines have in common, so an
	// early count line would raise the total too. Searching on from at + 1 keeps the same match
	// from being found twice.
	for (size_t at = printed.find("BSDSendPacket failed"); at != std::string::npos;
		 at = printed.find("BSDSendPacket failed", at + 1)) {
		++lines;
	}
	EXPECT_EQ(lines, 1u) << printed.substr(0, 400);
}

TEST(zoxNetworkUDPBSD, DroppedDatagramsDoNotHideTheOneBehind) {
	struct {
		const char* name;
		int length;
	} const cases[] = {
		{"empty", 0},
		{"one byte longer than a datagram", MAX_DATAGRAM + 1},
		{"far longer", 9000},
	};
	zoxNetworkUDPBSD udp;
	const socketPtr_t receiver = Open(udp, 0);
	ASSERT_TRUE(receiver);
	const int raw = RawSocket();
	ASSERT_GE(raw, 0);
	packetPtr_t into(udp.InitPacket());
	for (const auto& c : cases) {
		const int descriptor = receiver->Descriptor();
		// The level is taken anew for each row. The previous row ended with a receive that found
		// nothing, so the queue is empty here.
		const uint32_t before = QueuedBytes(descriptor);
		RawSend(raw, bytes_t(static_cast<size_t>(c.length), 0xee), receiver->LocalPort());
		// The datagram to be dropped must be in the queue before the good one is sent; otherwise
		// the order, which is what the test is about, would be left to chance.
		ASSERT_TRUE(WaitQueuedAbove(descriptor, before)) << c.name;
		const uint32_t withDropped = QueuedBytes(descriptor);
		// The seed comes from the row's length, cut to eight bits: 9000 gives 40, 0 gives 0. A
		// good datagram left over from another row would therefore not match.
		const bytes_t behind = Pattern(40, static_cast<uint8_t>(c.length));
		RawSend(raw, behind, receiver->LocalPort());
		ASSERT_TRUE(WaitQueuedAbove(descriptor, withDropped)) << c.name;

		// One call has to pass over the dropped datagram and bring the next. Answering 0 for the
		// dropped one would look like an empty queue and make a caller stop reading.
		EXPECT_EQ(receiver->RecievePacket(into.get()), 40) << c.name;
		EXPECT_EQ(Received(*into), behind) << c.name;
		EXPECT_EQ(receiver->RecievePacket(into.get()), 0) << c.name;
	}
	close(raw);
}

TEST(zoxNetworkUDPBSD, ASocketThatCannotBeHadAnswersNoneAndKeepsNoDescriptor) {
	struct {
		const char* name;
		bool descriptorsUsedUp;
		// A taken port is an ordinary answer and is expected to print nothing, while running out
		// of descriptors prints a warning. 24 is EMFILE on Linux.
		const char* warning;
	} const cases[] = {
		{"a port another socket holds", false, ""},
		{"no descriptor left", true, "socket failed with error: 24\n"},
	};
	ScopedFakePlatformApp app;
	zoxNetworkUDPBSD udp;
	const socketPtr_t holder = Open(udp, 0);
	ASSERT_TRUE(holder);
	const uint16_t taken = holder->LocalPort();
	ASSERT_NE(taken, 0);
	for (const auto& c : cases) {
		app.app.printed.clear();
		// Counted while the limit is still normal, for comparison after both attempts: a socket
		// created but not closed when its bind failed would leave one more.
		const int before = OpenDescriptors();
		rlimit kept{};
		ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &kept), 0);
		if (c.descriptorsUsedUp) {
			// The lowest free descriptor becomes the limit: no new one fits.
			const int lowestFree = dup(0);
			ASSERT_GE(lowestFree, 0);
			close(lowestFree);
			rlimit none = kept;
			// The limit is one above the highest descriptor number allowed. If 0 to 6 are open,
			// dup gives 7, and a limit of 7 leaves no number for a new socket while those already
			// open keep working.
			none.rlim_cur = static_cast<rlim_t>(lowestFree);
			ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
		}
		zoxNetworkSocket* const opened = udp.OpenSocket(c.descriptorsUsedUp ? 0 : taken);
		zoxNetworkSocket* const session = udp.OpenIPSession(c.descriptorsUsedUp ? 0 : taken);
		// Lifted before the checks, because OpenDescriptors needs a free descriptor to open its
		// folder.
		setrlimit(RLIMIT_NOFILE, &kept);
		EXPECT_EQ(opened, nullptr) << c.name;
		EXPECT_EQ(session, nullptr) << c.name;
		EXPECT_EQ(OpenDescriptors(), before) << c.name;
		// OpenSocket and OpenIPSession each fail once, so the row's warning is expected two times.
		const std::string twice = std::string(c.warning) + c.warning;
		EXPECT_EQ(app.app.printed, twice) << c.name;
	}
}

TEST(zoxNetworkUDPBSD, PortSearchMovesPastATakenPortAndNeverWrapsToZero) {
	zoxNetworkUDPBSD udp;
	const socketPtr_t holder = Open(udp, 0);
	ASSERT_TRUE(holder);
	const uint16_t taken = holder->LocalPort();
	uint16_t chosen = 0;
	// The search begins at the held port itself. With 40000 taken and 100 tries, the answer must
	// lie from 40001 to 40099.
	const socketPtr_t next(static_cast<zoxNetworkSocketBSD*>(OpenFirstFreePort(udp, taken, 100, &chosen)));
	ASSERT_TRUE(next);
	EXPECT_GT(chosen, taken);
	EXPECT_LT(chosen, taken + 100);
	EXPECT_EQ(next->LocalPort(), chosen);

	// The last port taken: past it lies no port to try, not port 0.
	const socketPtr_t last = Open(udp, 65535);
	// If another process has the port, the test stops here as skipped rather than failed.
	if (!last) {
		GTEST_SKIP() << "port 65535 is in use here";
	}
	chosen = 0;
	zoxNetworkSocket* wrapped = OpenFirstFreePort(udp, 65535, 100, &chosen);
	// One step past 65535 would turn into 0 in sixteen bits, and port 0 means any free port, so a
	// wrapped search would seem to succeed. None may be opened, and chosen keeps the 0 set above.
	EXPECT_EQ(wrapped, nullptr);
	EXPECT_EQ(chosen, 0);
	// Releases the socket in case the search did return one and the expectations above failed.
	udp.CloseSocket(wrapped);
}

TEST(zoxNetworkUDPBSD, ResolveHostTakesTheFirstIPv4AddressOnly) {
	struct {
		const char* host;
		bool resolves;
		uint32_t ip;
	} const cases[] = {
		{"127.0.0.1", true, LOOPBACK},
		{"10.1.2.3", true, 0x0a010203},
		{"localhost", true, LOOPBACK},
		{"::1", false, 0},
		{"", false, 0},
		{nullptr, false, 0},
	};
	zoxNetworkUDPBSD udp;
	for (const auto& c : cases) {
		const char* name = c.host ? c.host : "(null)";
		// Starts from an address that matches no row, so a call that answered true without writing
		// the address would be noticed.
		netAddress_t address = netAddress_t::FromHostOrder(1, 1);
		EXPECT_EQ(udp.ResolveHost(&address, c.host, 5029), c.resolves) << name;
		if (c.resolves) {
			EXPECT_EQ(address.HostOrderIp(), c.ip) << name;
			EXPECT_EQ(address.HostOrderPort(), 5029) << name;
		}
	}
}

TEST(zoxNetworkUDPBSD, ResizeReplacesTheStorageAndAddressesRoundTrip) {
	zoxNetworkUDPBSD udp;
	packetPtr_t packet(udp.AllocatePacket(16));
	packet->SetLen(16);
	// Growing the storage also sets the length back to 0, so the 16 set before does not survive to
	// describe bytes that were replaced.
	EXPECT_EQ(packet->Resize(40), 40);
	EXPECT_EQ(packet->Capacity(), 40);
	EXPECT_EQ(packet->GetLen(), 0);
	// A negative size is taken as 0: no capacity and no storage, so GetData gives null.
	EXPECT_EQ(packet->Resize(-3), 0);
	EXPECT_EQ(packet->GetData(), nullptr);

	const netAddress_t address = netAddress_t::FromHostOrder(0xc0a80114, 5029);
	packet->SetAddress(address);
	EXPECT_EQ(packet->GetAddress().HostOrderIp(), 0xc0a80114u);
	EXPECT_EQ(packet->GetAddress().HostOrderPort(), 5029);
	// The socket layer's byte order: 192.168.1.20:5029 as C0 A8 01 14, 13 A5.
	const netAddress_t stored = packet->GetAddress();
	const auto* bytes = reinterpret_cast<const uint8_t*>(&stored.ip);
	EXPECT_EQ(bytes[0], 0xc0);
	EXPECT_EQ(bytes[3], 0x14);
	// Ids compare on their low six bytes.
	EXPECT_TRUE(netAddress_t::FromId(0x0001000000000007ull) == netAddress_t::FromId(0x0002000000000007ull));
	EXPECT_FALSE(netAddress_t::FromId(0x0001000000000007ull) == netAddress_t::FromId(0x0001000000000008ull));
	// The top two bytes are ignored by the comparison but not lost: Id gives back all eight.
	EXPECT_EQ(netAddress_t::FromId(0x0123456789abcdefull).Id(), 0x0123456789abcdefull);
}

// Counts lookups and answers from a table of names.
class CountingResolver final : public zoxNetworkUDP {
public:
	int lookups = 0;
	zoxNetworkPacket* AllocatePacket(int) override { return nullptr; }
	zoxNetworkSocket* OpenSocket(uint16_t) override { return nullptr; }
	void CloseSocket(zoxNetworkSocket*&) override {}
	bool ResolveHost(netAddress_t* out, const char* host, uint16_t port) override {
		++lookups;
		// std::string cannot be built from a null pointer, so the caller has to refuse a null host
		// before it gets here.
		if (std::string(host) != "master.example") {
			return false;
		}
		*out = netAddress_t::FromHostOrder(0x0a000001, port);
		return true;
	}
};

TEST(zoxNetworkResolvedHost, LooksUpOnlyANewNameOrPort) {
	struct {
		const char* host;
		uint16_t port;
		bool resolves;
		// Whether this step should reach the transport. A single answer is kept: in the last row
		// the name and port of the third are looked up again, because the failed name took their
		// place.
		bool looksUp;
	} const steps[] = {
		{"master.example", 20700, true, true},
		{"master.example", 20700, true, false},
		{"master.example", 20701, true, true},
		{"nowhere.example", 20701, false, true},
		// A failure is kept too: not looked up (nor reported) again.
		{"nowhere.example", 20701, false, false},
		{"master.example", 20701, true, true},
	};
	CountingResolver transport;
	zoxNetworkResolvedHost host;
	int expectedLookups = 0;
	for (size_t i = 0; i < std::size(steps); ++i) {
		const auto& s = steps[i];
		netAddress_t address;
		EXPECT_EQ(host.Resolve(transport, s.host, s.port, &address), s.resolves) << "step " << i;
		EXPECT_EQ(host.LookedUp(), s.looksUp) << "step " << i;
		expectedLookups += s.looksUp ? 1 : 0;
		EXPECT_EQ(transport.lookups, expectedLookups) << "step " << i;
		if (s.resolves) {
			EXPECT_EQ(address.HostOrderPort(), s.port) << "step " << i;
		}
	}
	// The name and port below are those of the last step, so without Forget the kept answer would
	// be used and LookedUp would be false. The null out pointer shows that a caller may ask
	// without wanting the address.
	host.Forget();
	EXPECT_TRUE(host.Resolve(transport, "master.example", 20701, nullptr));
	EXPECT_TRUE(host.LookedUp());
	EXPECT_FALSE(host.Resolve(transport, std::string(300, 'a').c_str(), 1, nullptr));
	EXPECT_FALSE(host.Resolve(transport, nullptr, 1, nullptr));
}

// A socket with datagrams waiting without end.
class FloodingSocket final : public zoxNetworkSocket {
public:
	int reads = 0;
	int Bind(int, const netAddress_t*) override { return -1; }
	int SendPacket(zoxNetworkPacket*, int) override { return 0; }
	int SendPacket(const uint8_t*, int, netAddress_t, int) override { return 0; }
	// Never answers 0, so the receive loop cannot end for want of datagrams; its own bound has to
	// stop it.
	int RecievePacket(zoxNetworkPacket* packet) override {
		++reads;
		packet->SetLen(1);
		return 1;
	}
};

TEST(zoxNetworkUDP, ReceiveWaitingStopsAtItsBoundUnderAFlood) {
	FloodingSocket socket;
	// The transport is a temporary, gone at the end of this statement, while the packet is used
	// after it.
	packetPtr_t packet(zoxNetworkUDPBSD().AllocatePacket(MAX_DATAGRAM));
	int handled = 0;
	EXPECT_EQ(ReceiveWaiting(socket, *packet, [&](zoxNetworkPacket&) { ++handled; }), MAX_DATAGRAMS_PER_TICK);
	EXPECT_EQ(handled, MAX_DATAGRAMS_PER_TICK);
	// As many reads as handled datagrams: the loop must not take one more from the socket and then
	// drop it because the bound was reached.
	EXPECT_EQ(socket.reads, MAX_DATAGRAMS_PER_TICK);
}

TEST(zoxNetworkUDP, DirectUDPIsThereFromStaticStartUp) {
	// Nothing in this test sets the transport up. The cast gives null both for a pointer not set
	// and for another kind of transport, so one check covers both.
	EXPECT_NE(dynamic_cast<zoxNetworkUDPBSD*>(zoxNetwork::cUDP), nullptr);
}

}
