// The master-server client over the in-memory transport: the test plays the
// master and the listed servers on sockets of its own, with its own codec
// (zlib's CRC, its own scrambling), and ticks the client one frame a call.
#include "network/zoxNetworkMaster.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "network/zoxNetworkDatagram.h"
#include "network/zoxPacket.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedSetting.h"
#include "support/net/zoxNetworkUDPMemory.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace masterTest {

namespace datagram = zoxNetworkDatagram;
namespace wire = zoxNetworkMasterWire;
using bytes_t = std::vector<uint8_t>;

// The same number stands as text in the fixture's sv_masterserver value, so the two must change
// together. The address test also expects it as the port of a master named without one.
constexpr uint16_t MASTER_PORT = 20700;
// Heartbeats, list requests and challenges go out under this key. Info replies do not: they are
// scrambled with the key that the challenge carried.
constexpr uint32_t KEY = datagram::PROTOCOL_KEY;

// An independent datagram writer: CRC-32 of the payload big-endian, then the
// payload exclusive-ored with the key's bytes, most significant first.
bytes_t Datagram(const bytes_t& payload, uint32_t key) {
	// The CRC covers the plain payload, so it is taken before scrambling, and its four bytes go
	// out unscrambled.
	const uint32_t crc = static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size())));
	bytes_t out = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
		static_cast<uint8_t>(crc)};
	for (size_t i = 0; i < payload.size(); ++i) {
		// The shift runs 24, 16, 8, 0 and starts again at every fourth byte: payload byte 5 has i
		// & 3 = 1, so it is mixed with key >> 16. The cast keeps the low eight bits.
		out.push_back(static_cast<uint8_t>(payload[i] ^ (key >> (24 - 8 * (i & 3)))));
	}
	return out;
}

// Undoes Datagram, since applying the same exclusive-or twice gives the byte back. The four CRC
// bytes are skipped without being checked, and the key position counts from i - 4 so that it
// starts with the payload. Input of four bytes or fewer gives an empty payload.
bytes_t Unscrambled(const bytes_t& bytes, uint32_t key) {
	bytes_t payload;
	for (size_t i = 4; i < bytes.size(); ++i) {
		payload.push_back(static_cast<uint8_t>(bytes[i] ^ (key >> (24 - 8 * ((i - 4) & 3)))));
	}
	return payload;
}

// Builds the plain payload of a server's answer: type, length and name, length and map, then the
// mode. Each length is one byte, so a text may have at most 255 characters. Datagram must still
// wrap the result before it is sent.
bytes_t InfoReply(const std::string& name, const std::string& map, uint8_t mode) {
	bytes_t payload = {datagram::TYPE_CHALLENGE, static_cast<uint8_t>(name.size())};
	payload.insert(payload.end(), name.begin(), name.end());
	payload.push_back(static_cast<uint8_t>(map.size()));
	payload.insert(payload.end(), map.begin(), map.end());
	payload.push_back(mode);
	return payload;
}

// A record for 127.0.0.1 and the port.
bytes_t Record(uint16_t port) {
	uint8_t out[wire::RECORD_SIZE];
	wire::WriteRecord(out, zoxNetworkUDPMemory::Address(port));
	return bytes_t(out, out + wire::RECORD_SIZE);
}

// The end mark is one whole record of zeros, so Records({}, true) is six zero bytes: a list that
// ends before its first server.
bytes_t Records(std::initializer_list<uint16_t> ports, bool endMark) {
	bytes_t out;
	for (uint16_t port : ports) {
		const bytes_t record = Record(port);
		out.insert(out.end(), record.begin(), record.end());
	}
	if (endMark) {
		out.insert(out.end(), wire::RECORD_SIZE, 0);
	}
	return out;
}

// Address 0xC0A80114 becomes 14 01 A8 C0, and port 5029, which is 0x13A5, becomes A5 13. Only
// records are reversed this way: the key in both requests and the port in a heartbeat go most
// significant byte first.
TEST(MasterWire, RecordsCarryTheAddressAndPortBytesLastOneFirst) {
	uint8_t record[wire::RECORD_SIZE];
	const netAddress_t address = netAddress_t::FromHostOrder(0xC0A80114, 5029);
	wire::WriteRecord(record, address);
	EXPECT_EQ(bytes_t(record, record + 6), (bytes_t{0x14, 0x01, 0xA8, 0xC0, 0xA5, 0x13}));
	wire::listReply_s reply;
	wire::ReadListReply(record, 6, reply);
	ASSERT_EQ(reply.count, 1);
	EXPECT_EQ(reply.records[0].HostOrderIp(), 0xC0A80114u);
	EXPECT_EQ(reply.records[0].HostOrderPort(), 5029);

	uint8_t request[wire::LIST_REQUEST_SIZE];
	// The size is one type byte, four key bytes and one six-byte record, 11 in all. The record
	// names the server after which the master is to continue.
	ASSERT_EQ(wire::WriteListRequest(request, 0x01020304, address), wire::LIST_REQUEST_SIZE);
	EXPECT_EQ(bytes_t(request, request + 11), (bytes_t{11, 1, 2, 3, 4, 0x14, 0x01, 0xA8, 0xC0, 0xA5, 0x13}));
	uint8_t heartbeat[wire::HEARTBEAT_SIZE];
	// One type byte, four key bytes and two port bytes make 7. Port 5030 is 0x13A6 and appears
	// here as 13 A6, not swapped as in a record.
	ASSERT_EQ(wire::WriteHeartbeat(heartbeat, 0x01020304, 5030), wire::HEARTBEAT_SIZE);
	EXPECT_EQ(bytes_t(heartbeat, heartbeat + 7), (bytes_t{12, 1, 2, 3, 4, 0x13, 0xA6}));
}

// A zero port or a zero address alone ends the list, and what follows is not read: the case with
// the nines holds a second full record that must not be counted. Eight bytes are one record and a
// tail of two, which is dropped.
TEST(MasterWire, ListRepliesEndAtAZeroFieldAndIgnoreAShortTail) {
	struct {
		const char* name;
		bytes_t bytes;
		int32_t count;
		// Set by a zero field, not by running out of bytes: an empty reply has no records and
		// still has not ended.
		bool ended;
	} const cases[] = {
		{"two then the end", Records({5029, 5030}, true), 2, true},
		{"no end mark", Records({5029}, false), 1, false},
		{"zero port ends", bytes_t{1, 0, 0, 127, 0, 0, 9, 9, 9, 9, 9, 9}, 0, true},
		{"zero address ends", bytes_t{0, 0, 0, 0, 0x13, 0xA5}, 0, true},
		{"short tail ignored", bytes_t{1, 0, 0, 127, 0xA5, 0x13, 7, 7}, 1, false},
		{"empty", bytes_t{}, 0, false},
	};
	for (const auto& c : cases) {
		wire::listReply_s reply;
		wire::ReadListReply(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), reply);
		EXPECT_EQ(reply.count, c.count) << c.name;
		EXPECT_EQ(reply.ended, c.ended) << c.name;
	}
}

// Type, exact size, key and a nonzero port must all fit. Each refused case breaks one of these and
// keeps the rest plausible; the wrong key, for example, differs in its last byte, 0x57 for 0x56.
TEST(MasterWire, TheMastersReaderTakesOnlyWholeRequestsUnderTheKey) {
	uint8_t heartbeat[wire::HEARTBEAT_SIZE];
	wire::WriteHeartbeat(heartbeat, KEY, 5031);
	uint8_t list[wire::LIST_REQUEST_SIZE];
	wire::WriteListRequest(list, KEY, zoxNetworkUDPMemory::Address(5029));
	struct {
		const char* name;
		bytes_t bytes;
		wire::request_e kind;
	} const cases[] = {
		{"heartbeat", bytes_t(heartbeat, heartbeat + 7), wire::REQUEST_HEARTBEAT},
		{"list request", bytes_t(list, list + 11), wire::REQUEST_LIST},
		{"heartbeat one byte long", bytes_t{12, 0x4D, 0x6F, 0x72, 0x56, 0x13, 0xA5, 0}, wire::REQUEST_NONE},
		{"list type at heartbeat size", bytes_t{11, 0x4D, 0x6F, 0x72, 0x56, 0x13, 0xA5}, wire::REQUEST_NONE},
		{"wrong key", bytes_t{12, 0x4D, 0x6F, 0x72, 0x57, 0x13, 0xA5}, wire::REQUEST_NONE},
		{"heartbeat of port 0", bytes_t{12, 0x4D, 0x6F, 0x72, 0x56, 0, 0}, wire::REQUEST_NONE},
	};
	for (const auto& c : cases) {
		const wire::request_s request = wire::ReadRequest(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), KEY);
		EXPECT_EQ(request.kind, c.kind) << c.name;
	}
	// Beyond the kind, the fields must come back as written: the port in host order and the record
	// as an address.
	EXPECT_EQ(wire::ReadRequest(heartbeat, 7, KEY).port, 5031);
	EXPECT_EQ(wire::ReadRequest(list, 11, KEY).after, zoxNetworkUDPMemory::Address(5029));
}

TEST(MasterWire, AnInfoReplyMakesTheDisplayLine) {
	struct {
		bytes_t payload;
		// In seconds, while the display line shows milliseconds: 0.05 is printed as 50ms.
		float ping;
		bool valid;
		const char* display;
	} const cases[] = {
		{InfoReply("Alpha", "Canyon", 1), 0.05f, true, "[Alpha] (50ms) Canyon : Free for all"},
		{InfoReply("Beta", "Spire", 2), 0.05f, true, "[Beta] (50ms) Spire : Flag chase"},
		{InfoReply("Beta", "Spire", 3), 0.05f, true, "[Beta] (50ms) Spire : Bounty"},
		{InfoReply("Beta", "Spire", 4), 0.05f, true, "[Beta] (50ms) Spire : Team bounty"},
		{InfoReply("Beta", "Spire", 5), 0.05f, true, "[Beta] (50ms) Spire : Team deathmatch"},
		{InfoReply("Beta", "Spire", 6), 0.05f, true, "[Beta] (50ms) Spire : Capture the flag"},
		{InfoReply("Solo", "Deep", 0), 0.0f, true, "[Solo] (0ms) Deep : Singleplayer"},
		{InfoReply("%s%n", "x", 7), 0.2f, true, "[%s%n] (200ms) x : Unknown"},
		{bytes_t{13, 5, 'A', 'l'}, 0.05f, false, ""},
		{bytes_t{13, 1, 'A', 1, 'B'}, 0.05f, false, ""},
	};
	// The name "%s%n" must come out unchanged, which shows that names are treated as text and not
	// as a format. The last two payloads are cut short, one inside a name that claims five
	// characters and has two, the other before the mode byte, and must leave the entry invalid.
	for (const auto& c : cases) {
		zoxPacket payload(datagram::MAX_PAYLOAD);
		ASSERT_TRUE(payload.CopyFrom(c.payload.data(), static_cast<int32_t>(c.payload.size())));
		// ProcessBroadcast starts at the name's length, so the type byte has to be consumed first.
		payload.ReadByte();
		zoxNetworkMaster::netEntry_t entry;
		// The ping must be set before the call, because the display line is composed from it
		// there.
		entry.ping = c.ping;
		zoxNetworkMaster::ProcessBroadcast(entry, payload, zoxNetworkUDPMemory::Address(5029));
		EXPECT_EQ(entry.valid, c.valid) << c.display;
		if (c.valid) {
			EXPECT_EQ(std::string(entry.display.c_str()), c.display);
			EXPECT_EQ(entry.address, zoxNetworkUDPMemory::Address(5029));
		}
	}
}

// The client, the test's master and its servers on one memory network.
class Master : public ::testing::Test {
protected:
	void SetUp() override {
		m_previousMaster = zoxNetwork::cMaster;
		// Code that reaches the client through the global pointer must find this test's instance;
		// TearDown puts the former one back.
		zoxNetwork::cMaster = &master;
		masterSocket = net.transport.OpenSocket(MASTER_PORT);
	}
	void TearDown() override {
		// The client lets go first, while the transport and the global pointer are still in place.
		master.Reset();
		zoxNetwork::cMaster = m_previousMaster;
		// serverA and serverB stay null unless a test opens them. Other sockets are closed by the
		// test that opened them.
		for (zoxNetworkSocket* socket : {masterSocket, serverA, serverB}) {
			if (socket) {
				net.transport.CloseSocket(socket);
			}
		}
	}

	// One frame: the client's step, then the network's tick.
	void Frame() {
		// With this order a packet the client sends in its step can be taken by the test right
		// after the frame. An answer the test sends before a frame is carried by that frame's tick
		// and read by the client in the next one.
		master.CheckMasterRequest();
		net.transport.Tick();
	}
	// What waits on a socket, as {from, bytes}.
	std::vector<std::pair<netAddress_t, bytes_t>> Take(zoxNetworkSocket* socket) {
		std::vector<std::pair<netAddress_t, bytes_t>> out;
		zoxNetworkPacketMemory packet(MAX_DATAGRAM);
		// Empties the socket, so a second call returns just what has arrived since. The one packet
		// is reused for each receive, which is why its bytes are copied out inside the loop.
		while (socket->RecievePacket(&packet) > 0) {
			out.emplace_back(packet.GetAddress(), bytes_t(packet.GetData(), packet.GetData() + packet.GetLen()));
		}
		return out;
	}
	void SendFrom(zoxNetworkSocket* socket, netAddress_t to, const bytes_t& bytes) {
		socket->SendPacket(bytes.data(), static_cast<int>(bytes.size()), to, -1);
	}
	// The client's list socket, as the master saw it.
	netAddress_t client;
	// The master's list requests: each answered from the script of pages.
	int32_t ServeRequests(const std::vector<bytes_t>& pages, size_t& next) {
		// Each request uses up one page, and the caller keeps the position in next across frames.
		// Once the pages run out, requests are still counted but get no answer, which is how a
		// test plays a silent master.
		int32_t requests = 0;
		for (const auto& [from, bytes] : Take(masterSocket)) {
			const wire::request_s request = wire::ReadRequest(bytes.data(), static_cast<int32_t>(bytes.size()), KEY);
			EXPECT_EQ(request.kind, wire::REQUEST_LIST);
			client = from;
			++requests;
			if (next < pages.size()) {
				SendFrom(masterSocket, from, pages[next++]);
			}
		}
		return requests;
	}

	// Members are built in this order and destroyed in reverse, so the client is gone before the
	// transport it uses, and the transport before the platform application.
	ScopedFakePlatformApp app;
	ScopedMemoryTransport net;
	zoxNetworkMaster master;
	zoxNetworkSocket* masterSocket = nullptr;
	zoxNetworkSocket* serverA = nullptr;
	zoxNetworkSocket* serverB = nullptr;
	ScopedSetting masterSetting{"sv_masterserver", "127.0.0.1:20700", ScopedSetting::store_e::SET};

private:
	zoxNetworkMaster* m_previousMaster = nullptr;
};

// Each case runs the same exchange with another script of pages. In the two-page case 6002 comes
// twice, so four records leave three servers waiting. Page then silence makes seven requests: the
// answered one, then the six that a silent master gets.
TEST_F(Master, ListStatesFollowWhatTheMasterSends) {
	struct {
		const char* name;
		std::vector<bytes_t> pages;
		// 60 steps are a second, so 400 are about 6.7 s, enough to pass the limit of 5 s.
		int32_t frames;
		int32_t state;
		int32_t requests;
		uint32_t unchallenged;
	} const cases[] = {
		// The first record all zeros: state 2 and at once 0, in one step.
		{"empty list", {Records({}, true)}, 2, zoxNetworkMaster::STATE_IDLE, 1, 0},
		// Silent: asked again once a second, given up after 5 s.
		{"silent master", {}, 400, zoxNetworkMaster::STATE_NO_END, 6, 0},
		// A page without end mark asks for the next, after its last record.
		{"two pages", {Records({6001, 6002}, false), Records({6002, 6003}, true)}, 3,
			zoxNetworkMaster::STATE_CHALLENGING, 2, 3},
		{"page then silence", {Records({6001}, false)}, 400, zoxNetworkMaster::STATE_NO_END, 7, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		master.Reset();
		// Drops requests left over from the previous case, which would otherwise be counted in
		// this one.
		Take(masterSocket);
		master.SendMasterServerListRequest();
		ASSERT_EQ(master.ListState(), zoxNetworkMaster::STATE_LISTING);
		size_t next = 0;
		int32_t requests = 0;
		for (int32_t frame = 0; frame < c.frames; ++frame) {
			// The first tick carries the client's request to the master and the second carries the
			// answer back, so the client can read it in the same frame.
			net.transport.Tick();
			requests += ServeRequests(c.pages, next);
			net.transport.Tick();
			master.CheckMasterRequest();
		}
		EXPECT_EQ(master.ListState(), c.state);
		EXPECT_EQ(requests, c.requests);
		EXPECT_EQ(master.Unchallenged().Length(), c.unchallenged);
		if (c.state == zoxNetworkMaster::STATE_NO_END) {
			// One more step in this state must leave the list socket closed and the failure
			// reported.
			master.CheckMasterRequest();
			EXPECT_FALSE(master.ListSocketOpen());
			EXPECT_NE(app.app.printed.find("listmaster: no answer from the master server\n"), std::string::npos);
		}
	}
}

TEST_F(Master, ListRepliesFromAnyoneButTheMasterAreIgnored) {
	master.SendMasterServerListRequest();
	Frame();
	const auto requests = Take(masterSocket);
	ASSERT_EQ(requests.size(), 1u);
	zoxNetworkSocket* stranger = net.transport.OpenSocket(6100);
	const netAddress_t listSocket = requests[0].first;
	// The reply is well formed, has an end mark and goes to the right socket, so the sender's
	// address is the one thing wrong with it.
	SendFrom(stranger, listSocket, Records({6001, 6002}, true));
	// The first frame delivers the reply and the second lets the client read it; after one frame
	// the checks would pass without testing anything.
	Frame();
	Frame();
	EXPECT_EQ(master.ListState(), zoxNetworkMaster::STATE_LISTING);
	EXPECT_EQ(master.Unchallenged().Length(), 0u);
	net.transport.CloseSocket(stranger);
}

TEST_F(Master, AListThatNeverEndsIsCutAtTheCap) {
	master.SendMasterServerListRequest();
	Frame();
	const auto requests = Take(masterSocket);
	ASSERT_EQ(requests.size(), 1u);
	const netAddress_t listSocket = requests[0].first;
	// Distinct addresses, page after page, never an end mark.
	uint32_t ip = 0x0A000001;
	// All eight pages are waiting before the client's single step, which has to stop at the cap by
	// itself and go on to challenging although no end mark came.
	for (int32_t page = 0; page < 8; ++page) {
		bytes_t bytes;
		for (int32_t i = 0; i < wire::MAX_RECORDS_PER_REPLY; ++i) {
			uint8_t record[wire::RECORD_SIZE];
			// A new address for each record, since repeated servers would not add to the list and
			// the cap might not be reached.
			wire::WriteRecord(record, netAddress_t::FromHostOrder(ip++, 5029));
			bytes.insert(bytes.end(), record, record + wire::RECORD_SIZE);
		}
		SendFrom(masterSocket, listSocket, bytes);
	}
	net.transport.Tick();
	master.CheckMasterRequest();
	EXPECT_EQ(master.Unchallenged().Length(), static_cast<uint32_t>(zoxNetworkMaster::MAX_LIST));
	EXPECT_EQ(master.ListState(), zoxNetworkMaster::STATE_CHALLENGING);
}

TEST_F(Master, ListedServersAreChallengedUntilTheyAnswerAtMostThreeTimes) {
	serverA = net.transport.OpenSocket(6001);
	serverB = net.transport.OpenSocket(6002);
	zoxNetworkSocket* stranger = net.transport.OpenSocket(6003);
	master.SendMasterServerListRequest();
	const std::vector<bytes_t> pages = {Records({6001, 6002}, true)};
	size_t next = 0;
	int32_t challengesA = 0;
	int32_t challengesB = 0;
	int32_t frames = 0;
	// The limit of 1200 steps, 20 s, keeps a client that never becomes idle from hanging the test.
	for (; frames < 1200 && (frames < 2 || master.ListState() != zoxNetworkMaster::STATE_IDLE); ++frames) {
		ServeRequests(pages, next);
		for (const auto& [from, bytes] : Take(serverA)) {
			const bytes_t challenge = Unscrambled(bytes, KEY);
			// One type byte and the four bytes of the key that the answer must be scrambled with.
			ASSERT_EQ(challenge.size(), 5u);
			EXPECT_EQ(challenge[0], datagram::TYPE_CHALLENGE);
			const uint32_t key = (uint32_t(challenge[1]) << 24) | (uint32_t(challenge[2]) << 16) |
								 (uint32_t(challenge[3]) << 8) | challenge[4];
			EXPECT_EQ(key, master.ChallengeKey());
			++challengesA;
			// A stranger's answer first: only listed servers are heard.
			SendFrom(stranger, from, Datagram(InfoReply("Mallory", "Nowhere", 1), key));
			// Two answers from the same server arrive for one challenge. The first one counts: the
			// list must end up with a single entry named Alpha.
			SendFrom(serverA, from, Datagram(InfoReply("Alpha", "Canyon", 1), key));
			SendFrom(serverA, from, Datagram(InfoReply("Alpha again", "Canyon", 1), key));
		}
		// This server never answers, so it shows how often a challenge is repeated. serverA has to
		// get exactly one, because its answer ends the repeats.
		challengesB += static_cast<int32_t>(Take(serverB).size());
		Frame();
	}
	// The last frame's tick may have delivered a challenge after the loop's last look at this
	// socket.
	challengesB += static_cast<int32_t>(Take(serverB).size());
	EXPECT_EQ(master.ListState(), zoxNetworkMaster::STATE_IDLE);
	EXPECT_EQ(challengesA, 1);
	EXPECT_EQ(challengesB, 3);
	// Three passes about 3 s apart: the last challenge near 6 s.
	EXPECT_GT(frames, 360);
	// 6 s are 360 steps. The upper bound leaves 40 more, so the client has to finish soon after
	// the third challenge and not wait another 3 s.
	EXPECT_LT(frames, 400);
	ASSERT_EQ(master.ServerList().Length(), 1u);
	const zoxNetworkMaster::netEntry_t& entry = master.ServerList()[0];
	EXPECT_EQ(std::string(entry.name.c_str()), "Alpha");
	EXPECT_GT(entry.ping, 0.0f);
	EXPECT_NE(app.app.printed.find(std::string(entry.display.c_str()) + "\nlistmaster: 1 servers\n"), std::string::npos);
	// A server that stayed silent is dropped at the end as well, not kept for the next request.
	EXPECT_TRUE(master.Unchallenged().IsEmpty());

	// A second request: the same server answering again replaces its entry.
	master.SendMasterServerListRequest();
	// Serves the same page again, so that both servers are listed a second time.
	next = 0;
	for (int32_t frame = 0; frame < 30; ++frame) {
		ServeRequests(pages, next);
		for (const auto& [from, bytes] : Take(serverA)) {
			SendFrom(serverA, from, Datagram(InfoReply("Alpha", "Mesa", 1), master.ChallengeKey()));
		}
		Take(serverB);
		Frame();
	}
	ASSERT_EQ(master.ServerList().Length(), 1u);
	EXPECT_EQ(std::string(master.ServerList()[0].map.c_str()), "Mesa");
	net.transport.CloseSocket(stranger);
}

TEST_F(Master, ListmasterWhileARequestRunsDoesNothing) {
	master.SendMasterServerListRequest();
	const uint32_t key = master.ChallengeKey();
	Frame();
	// Goes through the console command, not the method. The running request must keep its key, and
	// the master must hold just the one request.
	zox::cCommands->Execute("listmaster");
	EXPECT_EQ(master.ChallengeKey(), key);
	EXPECT_EQ(Take(masterSocket).size(), 1u);
}

// A second colon makes the whole port part void, so "master.test:6200:7" falls back to the default
// port. A port that is no number, or one above 65535 such as 70000, makes the address fail
// instead.
TEST_F(Master, MasterAddressesAreHostAndAtMostOnePort) {
	net.transport.AddHost("master.test", zoxNetworkUDPMemory::LOCAL_IP);
	struct {
		const char* value;
		uint16_t port;
		bool fails;
	} const cases[] = {
		{"master.test", MASTER_PORT, false},
		{"master.test:6200", 6200, false},
		{"master.test:6200:7", MASTER_PORT, false},
		{"master.test:port", 0, true},
		{"master.test:70000", 0, true},
		{"nowhere.test:6200", 0, true},
	};
	zoxNetworkSocket* other = net.transport.OpenSocket(6200);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.value);
		master.Reset();
		app.app.printed.clear();
		// Lies over the fixture's own setting for one pass of the loop.
		ScopedSetting value("sv_masterserver", c.value, ScopedSetting::store_e::SET);
		master.SendMasterServerListRequest();
		net.transport.Tick();
		// Both sockets are emptied in every case, so a request that went to the wrong port shows
		// up there and does not leak into the next case.
		const size_t atMaster = Take(masterSocket).size();
		const size_t atOther = Take(other).size();
		if (c.fails) {
			EXPECT_EQ(master.ListState(), zoxNetworkMaster::STATE_IDLE);
			// Compared as a whole, so nothing else may be printed, and the message must show the
			// setting as it was written, port included.
			EXPECT_EQ(app.app.printed, std::string("zoxNetwork::SendMasterServerListRequest: Failed to resolve master "
												   "server address ") + c.value + "\n");
		} else {
			EXPECT_EQ(atMaster, c.port == MASTER_PORT ? 1u : 0u);
			EXPECT_EQ(atOther, c.port == 6200 ? 1u : 0u);
		}
	}
	net.transport.CloseSocket(other);
}

class MasterHeartbeat : public Master {
protected:
	// Heartbeats leave through this fake network, not through the client's list socket, so these
	// tests look at rawSent and not at masterSocket.
	ScopedFakeNetwork session;
	// Steps as a server tick calls them; answers the heartbeats sent.
	int32_t Steps(int32_t n) {
		// The difference is returned, so heartbeats sent before the call are not counted.
		const size_t before = session.net.rawSent.size();
		for (int32_t i = 0; i < n; ++i) {
			master.SendMasterServerHeartbeat(false);
		}
		return static_cast<int32_t>(session.net.rawSent.size() - before);
	}
};

TEST_F(MasterHeartbeat, ADirectServerBeatsAtOnceThenEvery180Seconds) {
	session.net.server = true;
	// The heartbeat announces this port: 5031 is 0x13A7, the last two bytes expected below.
	session.net.listenPort = 5031;
	master.EnableMasterServerHeartbeat(true);
	// True asks for a heartbeat at once; the steps pass false and wait for the timer.
	master.SendMasterServerHeartbeat(true);
	ASSERT_EQ(session.net.rawSent.size(), 1u);
	EXPECT_EQ(session.net.rawSent[0].first, zoxNetworkUDPMemory::Address(MASTER_PORT));
	EXPECT_EQ(session.net.rawSent[0].second, (bytes_t{12, 0x4D, 0x6F, 0x72, 0x56, 0x13, 0xA7}));
	// 180 s are 10800 steps; float steps arrive a step or so either side.
	EXPECT_EQ(Steps(10790), 0);
	// Together with the 10790 steps before, this reaches 10810, just past the 10800 of a full
	// interval, so exactly one heartbeat is due.
	EXPECT_EQ(Steps(20), 1);
	// Looked up once, not at every heartbeat.
	EXPECT_EQ(net.transport.Resolves(), 1);
}

TEST_F(MasterHeartbeat, NothingIsSentWhenOffNotAServerOrNotBroadcasting) {
	struct {
		const char* name;
		bool enabled;
		bool server;
		const char* broadcast;
		// The timer expected after the steps: the full interval where heartbeats are off, zero
		// where they are on but held back.
		float timer;
	} const cases[] = {
		{"heartbeats off (a lobby host)", false, true, "1", zoxNetworkMaster::HEARTBEAT_SECONDS},
		{"not a server", true, false, "1", 0.0f},
		{"sv_broadcast 0", true, true, "0", 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		master.Reset();
		session.net.rawSent.clear();
		session.net.server = c.server;
		ScopedSetting broadcast("sv_broadcast", c.broadcast, ScopedSetting::store_e::SET);
		master.EnableMasterServerHeartbeat(c.enabled);
		master.SendMasterServerHeartbeat(true);
		EXPECT_EQ(Steps(600), 0);
		EXPECT_EQ(master.HeartbeatTimer(), c.timer);
	}
	// Broadcasting again: the next heartbeat leaves 180 s later.
	master.Reset();
	session.net.server = true;
	ScopedSetting broadcast("sv_broadcast", "0", ScopedSetting::store_e::SET);
	master.EnableMasterServerHeartbeat(true);
	master.SendMasterServerHeartbeat(true);
	// Almost a full interval passes with broadcasting off. Had that time counted, a heartbeat
	// would leave about 20 steps after the switch; instead the next 10790 steps must send nothing.
	ASSERT_EQ(Steps(10780), 0);
	broadcast.Store("1");
	EXPECT_EQ(Steps(10790), 0);
	EXPECT_EQ(Steps(20), 1);
}

TEST_F(MasterHeartbeat, AnUnresolvableMasterIsReportedAndLookedUpOnce) {
	session.net.server = true;
	ScopedSetting value("sv_masterserver", "nowhere.test", ScopedSetting::store_e::SET);
	master.EnableMasterServerHeartbeat(true);
	master.SendMasterServerHeartbeat(true);
	// The second call must neither look the name up again nor repeat the message: a failed lookup
	// is remembered just as a successful one is.
	master.SendMasterServerHeartbeat(true);
	EXPECT_TRUE(session.net.rawSent.empty());
	EXPECT_EQ(app.app.printed,
		"zoxNetwork::SendMasterServerHeartbeat: Failed to resolve master server address nowhere.test\n");
	EXPECT_EQ(net.transport.Resolves(), 1);
}

}
