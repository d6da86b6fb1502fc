// The datagram shape two instances share, checked against an independent
// codec (zlib's crc32, the key bytes applied one at a time), so that a fault
// made the same way on both sides of our own code cannot hide.
#include "network/zoxNetworkDatagram.h"

#include "network/zoxPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace datagramTest {

namespace datagram = zoxNetworkDatagram;
using bytes_t = std::vector<uint8_t>;

// Datagrams are built a second way here and compared with what the datagram functions make and
// accept. Reference lays out a checksum of the plain payload in four bytes, highest first,
// followed by the payload combined with the repeating key. Encode must match it byte for byte, and
// Decode and Read are given its output, so each direction is tested without leaning on the other.
// The later tests cover compressed payloads and the guess whether compressing pays, with zlib as
// the judge.
bytes_t Reference(const bytes_t& payload, uint32_t key) {
	const uLong crc = crc32(0L, payload.data(), static_cast<uInt>(payload.size()));
	bytes_t out = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
		static_cast<uint8_t>(crc)};
	for (size_t i = 0; i < payload.size(); ++i) {
		// Key bytes are used from the highest down and start over every four: shifts 24, 16, 8, 0,
		// then 24 again. With key 0xA5C3F00F the payload 1, 2, 3, 4, 5 becomes A4, C1, F3, 0B, A0.
		const int shift = 24 - 8 * static_cast<int>(i % 4);
		out.push_back(static_cast<uint8_t>(payload[i] ^ static_cast<uint8_t>(key >> shift)));
	}
	return out;
}

bytes_t Encoded(const bytes_t& payload, uint32_t key) {
	// The buffer is larger than needed and filled with 0xEE, then cut to the length Encode
	// returns, so a wrong length shows in the comparison. A refusal gives an empty vector.
	bytes_t out(payload.size() + datagram::HEADER_SIZE + 8, 0xEE);
	const int32_t length = datagram::Encode(payload.data(), static_cast<int32_t>(payload.size()), key, out.data());
	out.resize(length < 0 ? 0 : static_cast<size_t>(length));
	return out;
}

bytes_t Bytes(const zoxPacket& packet) {
	return bytes_t(packet.Data(), packet.Data() + packet.Length());
}

bytes_t Counting(size_t n, uint8_t first = 1) {
	bytes_t bytes(n);
	for (size_t i = 0; i < n; ++i) {
		// The step of 7 is odd, so all 256 values come up before one repeats, and a shifted or
		// swapped byte shows: 1, 8, 15 and so on.
		bytes[i] = static_cast<uint8_t>(first + i * 7);
	}
	return bytes;
}

TEST(zoxNetworkDatagram, EncodesAsTheIndependentCodecAndDecodesBack) {
	struct {
		const char* name;
		bytes_t payload;
		uint32_t key;
	} const cases[] = {
		{"a leave, one byte", {2}, 0x01020304},
		{"five bytes cross a key word", {1, 2, 3, 4, 5}, 0xA5C3F00F},
		{"the protocol key", Counting(37), datagram::PROTOCOL_KEY},
		{"a zero key leaves the bytes as they are", Counting(9), 0},
		{"the largest payload", Counting(datagram::MAX_PAYLOAD), 0xFFFFFFFF},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const bytes_t encoded = Encoded(c.payload, c.key);
		EXPECT_EQ(encoded, Reference(c.payload, c.key));
		zoxPacket plain(datagram::MAX_PAYLOAD);
		ASSERT_EQ(datagram::Decode(encoded.data(), static_cast<int32_t>(encoded.size()), c.key, plain), datagram::RESULT_OK);
		EXPECT_EQ(Bytes(plain), c.payload);
		// The packet must be ready to be read from its first byte.
		EXPECT_EQ(plain.Position(), 0);
	}
}

TEST(zoxNetworkDatagram, OnePayloadForTwoKeysGivesTwoDatagramsThatBothDecode) {
	const bytes_t payload = Counting(40);
	const bytes_t first = Encoded(payload, 0x11111111);
	const bytes_t second = Encoded(payload, 0x22222222);
	EXPECT_NE(first, second);
	// Encoding again with the first key gives the same bytes, so neither call changed the payload
	// or left state behind.
	EXPECT_EQ(first, Encoded(payload, 0x11111111));
	zoxPacket plain(datagram::MAX_PAYLOAD);
	ASSERT_EQ(datagram::Decode(second.data(), static_cast<int32_t>(second.size()), 0x22222222, plain), datagram::RESULT_OK);
	EXPECT_EQ(Bytes(plain), payload);
}

TEST(zoxNetworkDatagram, RefusesWhatIsNoDatagramAndLeavesNothingBehind) {
	const bytes_t good = Reference(Counting(20), 0x0BADF00D);
	bytes_t flipped = good;
	// Byte 10 is the seventh payload byte, after the four of the checksum; byte 0 below is the
	// checksum's highest.
	flipped[10] ^= 0x01;
	bytes_t badCrc = good;
	badCrc[0] ^= 0x80;
	const bytes_t fourBytes(good.begin(), good.begin() + 4);
	const bytes_t oneByte = Reference({9}, 5);
	const bytes_t oversize = Reference(Counting(datagram::MAX_PAYLOAD + 1), 5);
	struct {
		const char* name;
		bytes_t bytes;
		uint32_t key;
		datagram::result_e result;
	} const cases[] = {
		{"nothing", {}, 0x0BADF00D, datagram::RESULT_TOO_SHORT},
		{"a checksum alone", fourBytes, 0x0BADF00D, datagram::RESULT_TOO_SHORT},
		{"a payload bit flipped", flipped, 0x0BADF00D, datagram::RESULT_BAD_CHECKSUM},
		{"a checksum bit flipped", badCrc, 0x0BADF00D, datagram::RESULT_BAD_CHECKSUM},
		{"another key", good, 0x0BADF00E, datagram::RESULT_BAD_CHECKSUM},
		{"one byte past the largest", oversize, 5, datagram::RESULT_TOO_LONG},
		{"five bytes are enough", oneByte, 5, datagram::RESULT_OK},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxPacket plain(datagram::MAX_PAYLOAD);
		// Puts a byte in the packet beforehand, so that a length of 0 after a refusal shows Decode
		// emptied it, not that it was empty all along.
		plain.WriteByte(0x77);
		EXPECT_EQ(datagram::Decode(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.key, plain), c.result);
		EXPECT_EQ(plain.Length(), c.result == datagram::RESULT_OK ? static_cast<int32_t>(c.bytes.size()) - 4 : 0);
	}
}

TEST(zoxNetworkDatagram, EncodesOnlyPayloadsOfOneToTheLargestByte) {
	// Really holds one byte more than the largest payload, so the length passed below stays inside
	// the buffer.
	const bytes_t big = Counting(datagram::MAX_PAYLOAD + 1);
	uint8_t out[datagram::MAX_SIZE + 8] = {};
	EXPECT_EQ(datagram::Encode(big.data(), 0, 1, out), -1);
	EXPECT_EQ(datagram::Encode(big.data(), datagram::MAX_PAYLOAD + 1, 1, out), -1);
	// A refused payload must leave the output alone.
	EXPECT_EQ(out[0], 0);
}

// A compressed payload as the sender makes it: the type byte, then zlib's
// compress() of the real payload.
bytes_t Compressed(const bytes_t& inner) {
	// compress() reads size as the room available and writes back the bytes used. compressBound
	// gives the worst case, and the final resize keeps the used bytes plus the type byte.
	uLongf size = compressBound(static_cast<uLong>(inner.size()));
	bytes_t out(size + 1);
	out[0] = datagram::TYPE_COMPRESSED;
	EXPECT_EQ(compress(out.data() + 1, &size, inner.data(), static_cast<uLong>(inner.size())), Z_OK);
	out.resize(size + 1);
	return out;
}

TEST(zoxNetworkDatagram, ACompressedPayloadIsInflatedOnceAndOnlyWithinTheLimit) {
	const bytes_t repeated(600, 4);
	bytes_t garbage = {datagram::TYPE_COMPRESSED, 1, 2, 3, 4, 5};
	// Equal bytes compress to very little, so this payload passes the datagram's own length limit
	// and only the limit on the inflated size can refuse it.
	bytes_t tooLong(datagram::MAX_PAYLOAD + 1, 4);
	struct {
		const char* name;
		bytes_t payload;
		datagram::result_e result;
		bytes_t plain;
	} const cases[] = {
		{"inflated", Compressed(repeated), datagram::RESULT_OK, repeated},
		{"not compressed stays", {4, 1, 2}, datagram::RESULT_OK, {4, 1, 2}},
		{"no zlib stream", garbage, datagram::RESULT_BAD_COMPRESSION, {}},
		{"inflates past the largest payload", Compressed(tooLong), datagram::RESULT_BAD_COMPRESSION, {}},
		{"compressed inside compressed", Compressed(Compressed(repeated)), datagram::RESULT_NESTED_COMPRESSION, {}},
		{"a type byte alone", {datagram::TYPE_COMPRESSED}, datagram::RESULT_BAD_COMPRESSION, {}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const bytes_t wire = Reference(c.payload, 0x5EED5EED);
		zoxPacket payload(datagram::MAX_PAYLOAD);
		zoxPacket scratch(datagram::MAX_PAYLOAD);
		EXPECT_EQ(datagram::Read(wire.data(), static_cast<int32_t>(wire.size()), 0x5EED5EED, payload, scratch), c.result);
		// After any refusal the payload must be empty, so no partly inflated bytes reach the
		// caller.
		EXPECT_EQ(Bytes(payload), c.plain);
	}
}

bytes_t Random(size_t n, uint32_t seed) {
	bytes_t bytes(n);
	uint32_t state = seed;
	for (uint8_t& byte : bytes) {
		state = state * 1664525u + 1013904223u;
		// Takes the top byte because the low bits of such a generator repeat after short periods.
		// A fixed seed gives the same bytes on every run.
		byte = static_cast<uint8_t>(state >> 24);
	}
	return bytes;
}

// Whether zlib's fastest level takes at least a tenth off: the judge of the
// guess below, independent of it.
bool ZlibShrinks(const bytes_t& payload) {
	uLongf size = compressBound(static_cast<uLong>(payload.size()));
	bytes_t out(size);
	EXPECT_EQ(compress2(out.data(), &size, payload.data(), static_cast<uLong>(payload.size()), Z_BEST_SPEED), Z_OK);
	// The added 1 is the type byte sent in front. Whole numbers avoid rounding: a payload of 1000
	// passes with up to 899 compressed bytes, as 900 * 10 equals 1000 * 9.
	return (size + 1) * 10 <= payload.size() * 9;
}

// The guess agrees with zlib on payloads of each kind the session sends,
// and leaves out the shortest ones, where zlib's header eats the gain.
TEST(zoxNetworkDatagram, OnlyPayloadsThatCompressAreWorthCompressing) {
	// Random within its 64 bytes, then repeated 16 times, so the gain comes from the repetition.
	const bytes_t block = Random(64, 7);
	bytes_t repeated;
	for (int i = 0; i < 16; ++i) {
		repeated.insert(repeated.end(), block.begin(), block.end());
	}
	bytes_t eightValues = Random(900, 9);
	for (uint8_t& byte : eightValues) {
		// Leaves at most three bits of information in each byte without adding any repeated
		// pattern, so the gain comes from the few values.
		byte &= 7;
	}
	// Records as game messages write them: a kind, a counter, three nearby floats.
	bytes_t records;
	// Each record takes 1 + 4 + 12 = 17 bytes, 1020 in all, and many of them stay the same from
	// one record to the next.
	for (uint32_t i = 0; i < 60; ++i) {
		const float values[3] = {100.0f + static_cast<float>(i) * 0.5f, -20.0f, static_cast<float>(i % 4)};
		records.push_back(5);
		records.insert(records.end(), {0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)});
		const uint8_t* raw = reinterpret_cast<const uint8_t*>(values);
		records.insert(records.end(), raw, raw + sizeof(values));
	}
	struct {
		const char* name;
		bytes_t payload;
		bool worth;
	} const cases[] = {
		{"an acknowledgement", {9, 0, 0, 1, 2}, false},
		{"zeros one short of the least worth it", bytes_t(datagram::MIN_COMPRESSED - 1, 0), false},
		{"zeros of the least length worth it", bytes_t(datagram::MIN_COMPRESSED, 0), true},
		{"one small random message", Random(70, 3), false},
		{"a datagram of random bytes", Random(1000, 5), false},
		{"a random block over and over", repeated, true},
		{"random bytes of eight values", eightValues, true},
		{"game records", records, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(datagram::WorthCompressing(c.payload.data(), static_cast<int32_t>(c.payload.size())), c.worth);
		// Below the minimum the guess is always no, whereas zlib may still shrink a short run of
		// zeros, so the two are compared only from that length up.
		if (c.payload.size() >= static_cast<size_t>(datagram::MIN_COMPRESSED)) {
			EXPECT_EQ(ZlibShrinks(c.payload), c.worth);
		}
	}
}

TEST(zoxNetworkDatagram, TheProtocolKeySettingStartsAtTheBuiltInKey) {
	// Holds only as long as no earlier test in the same process changes the setting.
	EXPECT_EQ(datagram::ProtocolKey(), datagram::PROTOCOL_KEY);
}

}
