// The LAN lobbies' datagrams: what a peer accepts from another, written out
// here byte by byte rather than by the writer, and the error it gives for
// what it refuses.
#include "social/online/zoxOnlineLanWire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zoxOnline::lanDatagram_s;
using zoxOnline::ParseLanDatagram;

using bytes_t = std::vector<uint8_t>;

bytes_t Header(uint8_t kind) {
	return {'Z', 'X', 'L', 1, kind};
}

bytes_t operator+(bytes_t a, const bytes_t& b) {
	a.insert(a.end(), b.begin(), b.end());
	return a;
}

bytes_t Id(uint64_t id) {
	bytes_t out;
	for (int shift = 56; shift >= 0; shift -= 8) {
		out.push_back(static_cast<uint8_t>(id >> shift));
	}
	return out;
}

bytes_t Text(const std::string& text) {
	bytes_t out = {static_cast<uint8_t>(text.size())};
	out.insert(out.end(), text.begin(), text.end());
	return out;
}

// A lobby's state: lobby 5, owner 7, public, four places, joinable, the
// owner and one member, one data pair, one member-data entry.
bytes_t State() {
	return Id(5) + Id(7) + bytes_t{2, 4, 1} + bytes_t{2} + Id(7) + Text("alice") + Id(9) + Text("bob") + bytes_t{1} +
		Text("zGamemode") + Text("6") + bytes_t{1} + Id(9) + Text("ready") + Text("1");
}

TEST(LanWire, DatagramsInBoundsAreReadAndWrittenBackAlike) {
	struct case_s {
		const char* what;
		bytes_t bytes;
		zoxOnline::lanKind_e kind;
	};
	const case_s kCases[] = {
		{"query", Header(1) + bytes_t{0, 0, 1, 2}, zoxOnline::LAN_QUERY},
		{"announce", Header(2) + bytes_t{0, 0, 1, 2} + State(), zoxOnline::LAN_ANNOUNCE},
		{"join", Header(3) + Id(5) + Id(9) + Text("bob"), zoxOnline::LAN_JOIN},
		{"join without a name", Header(3) + Id(5) + Id(9) + Text(""), zoxOnline::LAN_JOIN},
		{"entered, full", Header(4) + Id(5) + bytes_t{2}, zoxOnline::LAN_ENTERED},
		{"state", Header(5) + State(), zoxOnline::LAN_STATE},
		{"leave", Header(6) + Id(5) + Id(9), zoxOnline::LAN_LEAVE},
		{"closed", Header(7) + Id(5), zoxOnline::LAN_CLOSED},
		{"member set", Header(8) + Id(5) + Id(9) + Text("ready") + Text(""), zoxOnline::LAN_MEMBERSET},
		{"packet", Header(9) + Id(9) + bytes_t{0, 1, 2, 255}, zoxOnline::LAN_PACKET},
		{"the longest packet", Header(9) + Id(9) + bytes_t(4096, 0xab), zoxOnline::LAN_PACKET},
	};
	for (const case_s& c : kCases) {
		lanDatagram_s record;
		std::string error;
		ASSERT_TRUE(ParseLanDatagram(c.bytes.data(), c.bytes.size(), record, error)) << c.what << ": " << error;
		EXPECT_EQ(record.kind, c.kind) << c.what;
		EXPECT_EQ(zoxOnline::WriteLanDatagram(record), c.bytes) << c.what;
	}
}

TEST(LanWire, AStateCarriesEveryMemberAndPair) {
	const bytes_t bytes = Header(2) + bytes_t{0xde, 0xad, 0xbe, 0xef} + State();
	lanDatagram_s record;
	std::string error;
	ASSERT_TRUE(ParseLanDatagram(bytes.data(), bytes.size(), record, error)) << error;
	EXPECT_EQ(record.nonce, 0xdeadbeefu);
	EXPECT_EQ(record.lobby, 5u);
	EXPECT_EQ(record.owner, 7u);
	EXPECT_EQ(record.type, 2);
	EXPECT_EQ(record.limit, 4);
	EXPECT_TRUE(record.joinable);
	ASSERT_EQ(record.members.size(), 2u);
	EXPECT_EQ(record.members[1].first, 9u);
	EXPECT_EQ(record.members[1].second, "bob");
	ASSERT_EQ(record.data.size(), 1u);
	EXPECT_EQ(record.data[0].first, "zGamemode");
	EXPECT_EQ(record.data[0].second, "6");
	ASSERT_EQ(record.memberData.size(), 1u);
	EXPECT_EQ(record.memberData[0].member, 9u);
	EXPECT_EQ(record.memberData[0].key, "ready");
}

TEST(LanWire, BrokenOrHostileDatagramsAreRefusedWithTheirReason) {
	const bytes_t state = Header(5) + State();
	bytes_t overlong = Header(9) + Id(9) + bytes_t(4097, 0);
	bytes_t tooManyMembers = Header(5) + Id(5) + Id(7) + bytes_t{2, 16, 1} + bytes_t{17};
	for (int i = 0; i < 17; ++i) {
		tooManyMembers = tooManyMembers + Id(7) + Text("x");
	}
	tooManyMembers = tooManyMembers + bytes_t{0, 0};
	struct case_s {
		const char* what;
		bytes_t bytes;
		const char* error;
	};
	const case_s kCases[] = {
		{"empty", {}, "shorter than the header"},
		{"header cut", {'Z', 'X', 'L', 1}, "shorter than the header"},
		{"another protocol", {'Z', 'X', 'M', 1, 1, 0, 0, 0, 0}, "not a LAN lobby datagram"},
		{"a later version", {'Z', 'X', 'L', 2, 1, 0, 0, 0, 0}, "version 2, not 1"},
		{"unknown kind", Header(10), "unknown kind 10"},
		{"kind 0", Header(0), "unknown kind 0"},
		{"query cut short", Header(1) + bytes_t{0, 0, 1}, "cut short in nonce"},
		{"query with a tail", Header(1) + bytes_t{0, 0, 1, 2, 3}, "1 bytes after the fields"},
		{"join for lobby 0", Header(3) + Id(0) + Id(9) + Text("bob"), "zero id for lobby"},
		{"join from user 0", Header(3) + Id(5) + Id(0) + Text("bob"), "zero id for user"},
		{"name longer than its bytes", Header(3) + Id(5) + Id(9) + bytes_t{4, 'b', 'o', 'b'}, "cut short in name"},
		{"a NUL in a name", Header(3) + Id(5) + Id(9) + Text(std::string("b\0b", 3)), "a NUL byte in name"},
		{"entry result 4", Header(4) + Id(5) + bytes_t{4}, "entry result above 3"},
		{"lobby type 4", Header(5) + Id(5) + Id(7) + bytes_t{4, 4, 1, 0, 0, 0}, "lobby type above 3"},
		{"member limit 0", Header(5) + Id(5) + Id(7) + bytes_t{2, 0, 1, 0, 0, 0}, "member limit outside 1-16"},
		{"member limit 17", Header(5) + Id(5) + Id(7) + bytes_t{2, 17, 1, 0, 0, 0}, "member limit outside 1-16"},
		{"joinable 2", Header(5) + Id(5) + Id(7) + bytes_t{2, 4, 2, 0, 0, 0}, "joinable is neither 0 nor 1"},
		{"17 members", tooManyMembers, "too many members"},
		{"more members than places",
			Header(5) + Id(5) + Id(7) + bytes_t{2, 1, 1, 2} + Id(7) + Text("a") + Id(8) + Text("b") + bytes_t{0, 0},
			"more members than the limit"},
		{"17 data pairs", Header(5) + Id(5) + Id(7) + bytes_t{2, 4, 1, 0, 17}, "too many lobby data"},
		{"33 member data", Header(5) + Id(5) + Id(7) + bytes_t{2, 4, 1, 0, 0, 33}, "too many member data"},
		{"state cut in its last value", bytes_t(state.begin(), state.end() - 1), "cut short in member data value"},
		{"state with a tail", state + bytes_t{0}, "1 bytes after the fields"},
		{"packet from user 0", Header(9) + Id(0) + bytes_t{1}, "zero id for sender"},
		{"packet of 4097 bytes", overlong, "a packet longer than 4096 bytes"},
		{"beyond 8192 bytes", Header(9) + Id(9) + bytes_t(8200, 0), "longer than 8192 bytes"},
	};
	for (const case_s& c : kCases) {
		lanDatagram_s record;
		std::string error;
		EXPECT_FALSE(ParseLanDatagram(c.bytes.data(), c.bytes.size(), record, error)) << c.what;
		EXPECT_EQ(error, c.error) << c.what;
	}
}

TEST(LanWire, NothingAReaderWouldRefuseIsWritten) {
	lanDatagram_s longName;
	longName.kind = zoxOnline::LAN_JOIN;
	longName.lobby = 5;
	longName.user = 9;
	longName.name = std::string(256, 'a');
	lanDatagram_s noOwner;
	noOwner.kind = zoxOnline::LAN_STATE;
	noOwner.lobby = 5;
	noOwner.limit = 4;
	lanDatagram_s crowded;
	crowded.kind = zoxOnline::LAN_STATE;
	crowded.lobby = 5;
	crowded.owner = 7;
	crowded.limit = 1;
	crowded.members = {{7, "a"}, {8, "b"}};
	lanDatagram_s bigPacket;
	bigPacket.kind = zoxOnline::LAN_PACKET;
	bigPacket.user = 9;
	bigPacket.bytes.assign(4097, 0);
	for (const lanDatagram_s* record : {&longName, &noOwner, &crowded, &bigPacket}) {
		EXPECT_TRUE(zoxOnline::WriteLanDatagram(*record).empty()) << int(record->kind);
	}
	uint8_t out[64];
	const uint8_t payload[3] = {1, 2, 3};
	EXPECT_EQ(zoxOnline::WriteLanPacket(0, payload, 3, out, sizeof(out)), 0u) << "a packet from nobody";
	EXPECT_EQ(zoxOnline::WriteLanPacket(9, payload, 3, out, 15), 0u) << "a buffer one byte short";
	ASSERT_EQ(zoxOnline::WriteLanPacket(9, payload, 3, out, 16), 16u);
	EXPECT_EQ(bytes_t(out, out + 16), Header(9) + Id(9) + bytes_t({1, 2, 3}));
}

}
