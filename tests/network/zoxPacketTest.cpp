// The packet's wire forms (big-endian integers, raw floats, varints,
// strings), its sticky error flag on reads and writes that do not fit, its
// storage (copy, move, resize) and its zlib compression. Streams to inflate
// are made with zlib directly, so the packet's own Compress is not its judge.
#include "network/zoxPacket.h"

#include "framework/zoxStr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using bytes_t = std::vector<uint8_t>;

// Takes everything up to the length, whatever the position is, so it works both after writing and
// halfway through reading.
bytes_t Bytes(const zoxPacket& packet) {
	return bytes_t(packet.Data(), packet.Data() + packet.Length());
}

// A packet holding exactly bytes, to read from.
zoxPacket Holding(const bytes_t& bytes, int32_t capacity = 0) {
	// Without a capacity the packet is as large as its bytes, but at least 1, because a packet
	// without storage starts with its error flag set. CopyFrom leaves the position at 0, ready to
	// read.
	zoxPacket packet(capacity > 0 ? capacity : (bytes.empty() ? 1 : static_cast<int32_t>(bytes.size())));
	EXPECT_TRUE(packet.CopyFrom(bytes.data(), static_cast<int32_t>(bytes.size())));
	return packet;
}

// zlib's own stream of n bytes counting up, independent of Compress.
bytes_t ZlibStream(size_t n) {
	bytes_t plain(n);
	for (size_t i = 0; i < n; ++i) {
		// The product wraps to a byte, so the pattern repeats every 256 bytes. That keeps even
		// 60000 bytes small enough, once compressed, to fit a packet of 1196.
		plain[i] = static_cast<uint8_t>(i * 7);
	}
	// Goes in as the room available and comes back as the stream's real size, to which the buffer
	// is then cut.
	uLongf size = compressBound(static_cast<uLong>(n));
	bytes_t stream(size);
	EXPECT_EQ(compress(stream.data(), &size, plain.data(), static_cast<uLong>(n)), Z_OK);
	stream.resize(size);
	return stream;
}

TEST(zoxPacket, VarintsTakeSevenBitsAByteLowestGroupFirst) {
	struct case_s {
		uint64_t value;
		bytes_t bytes;
	};
	// In 300 the low seven bits are 0x2C, sent as 0xAC with the continuation bit, and 300 >> 7
	// leaves 0x02. Nine bytes carry 63 bits, so bit 63 ends up alone in a tenth byte holding 0x01.
	const case_s cases[] = {
		{0, {0x00}},
		{127, {0x7F}},
		{128, {0x80, 0x01}},
		{300, {0xAC, 0x02}},
		{0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
		{1ull << 63, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
		{UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
	};
	for (const case_s& c : cases) {
		zoxPacket packet(16);
		EXPECT_TRUE(packet.Write7bitEncode(c.value));
		EXPECT_EQ(Bytes(packet), c.bytes) << c.value;
		EXPECT_EQ(zoxPacket::Sizeof7bitEncode(c.value), static_cast<int32_t>(c.bytes.size())) << c.value;
		packet.PosReset();
		EXPECT_EQ(packet.Read7bitEncode(), c.value);
		// The read must consume exactly the bytes written; stopping short would misplace whatever
		// follows in a message.
		EXPECT_EQ(packet.Position(), packet.Length()) << c.value;
		EXPECT_FALSE(packet.Error()) << c.value;
	}
}

TEST(zoxPacket, IntegersAndFloatsGoMostSignificantByteFirst) {
	// Writing is checked against literal bytes before reading back, so a byte order that is wrong
	// the same way in both directions still fails.
	struct case_s {
		const char* what;
		std::function<void(zoxPacket&)> write;
		bytes_t bytes;
		std::function<bool(zoxPacket&)> readsBack;
	};
	// Negative integers go out as two's complement: -100000 is 0xFFFE7960, sent as FF FE 79 60.
	// Floats go out as their IEEE bits: -2.5 is 0xC0200000. The second argument of the float and
	// vector calls must not change either the bytes or the value.
	const case_s cases[] = {
		{"byte", [](zoxPacket& p) { p.WriteByte(0xA5); }, {0xA5}, [](zoxPacket& p) { return p.ReadByte() == 0xA5; }},
		{"int16", [](zoxPacket& p) { p.Writeint16(-2); }, {0xFF, 0xFE}, [](zoxPacket& p) { return p.Readint16() == -2; }},
		{"uint16", [](zoxPacket& p) { p.Writeuint16(0x1234); }, {0x12, 0x34},
			[](zoxPacket& p) { return p.Readuint16() == 0x1234; }},
		{"int32", [](zoxPacket& p) { p.Writeint32(-100000); }, {0xFF, 0xFE, 0x79, 0x60},
			[](zoxPacket& p) { return p.Readint32() == -100000; }},
		{"uint32", [](zoxPacket& p) { p.Writeuint32(0xDEADBEEF); }, {0xDE, 0xAD, 0xBE, 0xEF},
			[](zoxPacket& p) { return p.Readuint32() == 0xDEADBEEF; }},
		{"uint64, high half first", [](zoxPacket& p) { p.Writeuint64(0x0102030405060708ull); },
			{1, 2, 3, 4, 5, 6, 7, 8}, [](zoxPacket& p) { return p.Readuint64() == 0x0102030405060708ull; }},
		{"float, the precision ignored", [](zoxPacket& p) { p.WriteFloat(-2.5f, 40000.0f); }, {0xC0, 0x20, 0x00, 0x00},
			[](zoxPacket& p) { return p.ReadFloat(40000.0f) == -2.5f; }},
		{"vector x y z", [](zoxPacket& p) { p.WriteVec3(zoxVec3(1.0f, -2.0f, 0.5f), 8.0f); },
			{0x3F, 0x80, 0, 0, 0xC0, 0x00, 0, 0, 0x3F, 0x00, 0, 0},
			[](zoxPacket& p) { return p.ReadVec3(8.0f) == zoxVec3(1.0f, -2.0f, 0.5f); }},
		{"quaternion x y z w", [](zoxPacket& p) { p.WriteQuat(zoxQuat(0.0f, 0.5f, -1.0f, 2.0f)); },
			{0, 0, 0, 0, 0x3F, 0x00, 0, 0, 0xBF, 0x80, 0, 0, 0x40, 0x00, 0, 0},
			[](zoxPacket& p) {
				const zoxQuat q = p.ReadQuat();
				return q.x == 0.0f && q.y == 0.5f && q.z == -1.0f && q.w == 2.0f;
			}},
	};
	for (const case_s& c : cases) {
		zoxPacket packet(32);
		c.write(packet);
		EXPECT_FALSE(packet.Error()) << c.what;
		EXPECT_EQ(Bytes(packet), c.bytes) << c.what;
		EXPECT_EQ(packet.Position(), packet.Length()) << c.what;
		packet.PosReset();
		EXPECT_TRUE(c.readsBack(packet)) << c.what;
		EXPECT_EQ(packet.Position(), packet.Length()) << c.what;
		EXPECT_FALSE(packet.Error()) << c.what;
	}
}

TEST(zoxPacket, FloatsComeBackBitForBit) {
	// Compared as bit patterns, since a NaN is not equal to itself and negative zero equals zero;
	// comparing the floats would reject the one and miss a lost sign on the other.
	const uint32_t patterns[] = {
		0x80000000u, // negative zero
		0x7FC00000u, // the quiet NaN
		0x7FA00001u, // a NaN with a payload
		0xFFC12345u, // a negative NaN with a payload
		0x00000001u, // the smallest subnormal
		0xFF800000u, // minus infinity
	};
	for (uint32_t bits : patterns) {
		float value;
		// Copying the bytes moves the pattern into a float without converting its value, which a
		// cast would do.
		std::memcpy(&value, &bits, 4);
		zoxPacket packet(4);
		packet.WriteFloat(value, 0.001f);
		EXPECT_EQ(Bytes(packet), (bytes_t{uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)}));
		packet.PosReset();
		const float back = packet.ReadFloat(0.001f);
		uint32_t backBits;
		std::memcpy(&backBits, &back, 4);
		EXPECT_EQ(backBits, bits) << std::hex << bits;
	}
}

TEST(zoxPacket, StringsAreAVarintLengthThenTheBytes) {
	struct case_s {
		std::string text;
		int32_t max;
		bytes_t bytes;
	};
	// A max of 0 means no limit. Otherwise it counts text bytes without the length prefix, and a
	// character that would be split is left out whole: the euro sign after "ab" needs bytes 3 to
	// 5, so a max of 4 cuts back to 2.
	const case_s cases[] = {
		{"abc", 0, {0x03, 'a', 'b', 'c'}},
		{"abc", 2, {0x02, 'a', 'b'}},
		{"abc", 3, {0x03, 'a', 'b', 'c'}},
		{"abc", 9, {0x03, 'a', 'b', 'c'}},
		{"", 0, {0x00}},
		{std::string("a\0b", 3), 0, {0x03, 'a', 0x00, 'b'}},
		// A cut keeps whole UTF-8 characters.
		{"a\xC3\xA9", 2, {0x01, 'a'}},
		{"a\xC3\xA9", 3, {0x03, 'a', 0xC3, 0xA9}},
		{"ab\xE2\x82\xAC", 4, {0x02, 'a', 'b'}},
		{"a\xF0\x9F\x98\x80", 4, {0x01, 'a'}},
		{"\xC3\xA9", 1, {0x00}},
		// Bytes that are no UTF-8 character are cut where the limit falls.
		{"a\xA9\xA9", 2, {0x02, 'a', 0xA9}},
	};
	for (const case_s& c : cases) {
		zoxPacket packet(16);
		// Built from pointer and size, so the text with a zero byte in it is not cut at that byte.
		EXPECT_TRUE(packet.WriteString(zoxStr(c.text.data(), c.text.size()), c.max));
		EXPECT_EQ(Bytes(packet), c.bytes) << c.text << " max " << c.max;
		packet.PosReset();
		const zoxStr back = packet.ReadString();
		// One byte is taken off for the length prefix, which holds because each text in the table
		// is shorter than 128 bytes.
		EXPECT_EQ(std::string(back.c_str(), static_cast<size_t>(back.Length())),
			c.text.substr(0, c.bytes.size() - 1)) << c.text << " max " << c.max;
		EXPECT_FALSE(packet.Error());
	}
	// A long text's length takes two bytes.
	const std::string longText(200, 'x');
	// 200 has low seven bits 0x48, written as 0xC8 with the continuation bit, followed by 200 >> 7
	// = 1. Two length bytes and 200 of text make 202.
	zoxPacket packet(256);
	packet.WriteString(zoxStr(longText.c_str()));
	EXPECT_EQ(packet.Length(), 202);
	EXPECT_EQ(packet.Data()[0], 0xC8);
	EXPECT_EQ(packet.Data()[1], 0x01);
}

// Reading outside data: a value that does not lie whole before the length
// gives 0, sets the flag and leaves the position where it was.
TEST(zoxPacket, AReadPastTheEndFailsAndTheFlagStays) {
	struct case_s {
		const char* what;
		bytes_t bytes;
		int32_t skip;
		std::function<bool(zoxPacket&)> readGivesNothing;
	};
	// The ten 0x80 bytes each promise another, and a tenth byte of 0x02 would set bit 64. The
	// string lengths of all ones become -1 when narrowed to 32 signed bits, so a check made after
	// narrowing could let them through. A string that fails must also give back its length prefix,
	// since the position is expected not to move.
	const case_s cases[] = {
		{"int32 from 3 bytes", {1, 2, 3}, 0, [](zoxPacket& p) { return p.Readint32() == 0; }},
		{"uint32 from 3 unread bytes", {9, 1, 2, 3}, 1, [](zoxPacket& p) { return p.Readuint32() == 0; }},
		{"byte from none", {7}, 1, [](zoxPacket& p) { return p.ReadByte() == 0; }},
		{"peek at none", {7}, 1, [](zoxPacket& p) { return p.PeekByte() == 0; }},
		{"int16 from 1 byte", {0xFF}, 0, [](zoxPacket& p) { return p.Readint16() == 0; }},
		{"uint16 from 1 byte", {0xFF}, 0, [](zoxPacket& p) { return p.Readuint16() == 0; }},
		{"uint64 from 7 bytes", {1, 2, 3, 4, 5, 6, 7}, 0, [](zoxPacket& p) { return p.Readuint64() == 0; }},
		{"float from 3 bytes", {0x3F, 0x80, 0}, 0, [](zoxPacket& p) { return p.ReadFloat() == 0.0f; }},
		{"varint that ends in its middle", {0x80, 0x80}, 0, [](zoxPacket& p) { return p.Read7bitEncode() == 0; }},
		{"varint of eleven bytes", bytes_t(10, 0x80), 0, [](zoxPacket& p) { return p.Read7bitEncode() == 0; }},
		{"varint past 64 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, 0,
			[](zoxPacket& p) { return p.Read7bitEncode() == 0; }},
		{"string longer than the bytes left", {0x04, 'a', 'b', 'c'}, 0,
			[](zoxPacket& p) { return p.ReadString().IsEmpty(); }},
		{"string whose length fills 64 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'}, 0,
			[](zoxPacket& p) { return p.ReadString().IsEmpty(); }},
		{"string whose length fills 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}, 0,
			[](zoxPacket& p) { return p.ReadString().IsEmpty(); }},
		{"skip past the bytes held", {1, 2, 3}, 1,
			[](zoxPacket& p) {
				// NullRead gives no value to compare, so this case rests on the flag and position
				// checks in the loop.
				p.NullRead(3);
				return true;
			}},
	};
	for (const case_s& c : cases) {
		// The capacity of 64 leaves storage behind the bytes held, so a read has to be stopped by
		// the length and not by the end of the buffer.
		zoxPacket packet = Holding(c.bytes, 64);
		packet.NullRead(c.skip);
		ASSERT_FALSE(packet.Error()) << c.what;
		EXPECT_TRUE(c.readGivesNothing(packet)) << c.what;
		EXPECT_TRUE(packet.Error()) << c.what;
		EXPECT_EQ(packet.Position(), c.skip) << c.what << ": the position stays";
		packet.PosReset();
		// Each case's first byte is nonzero and readable again after PosReset, so a 0 here comes
		// from the flag and not from the data.
		EXPECT_EQ(packet.ReadByte(), 0) << c.what << ": every later read fails";
		EXPECT_TRUE(packet.Error()) << c.what << ": PosReset keeps the flag";
		// The packet has plenty of room, so only the flag can refuse this write.
		EXPECT_FALSE(packet.WriteByte(1)) << c.what << ": and every write";
		packet.Clear();
		EXPECT_FALSE(packet.Error()) << c.what;
	}
}

TEST(zoxPacket, AVectorOrQuaternionCutShortKeepsTheComponentsItRead) {
	// Eleven bytes: 1.0, 2.0 and three of the four bytes of a third float. Each component is read
	// on its own, so the first two stand and z comes back as 0.
	zoxPacket packet = Holding({0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0});
	const zoxVec3 v = packet.ReadVec3();
	EXPECT_TRUE(packet.Error());
	EXPECT_EQ(packet.Position(), 8) << "x and y were consumed";
	EXPECT_EQ(v.x, 1.0f);
	EXPECT_EQ(v.y, 2.0f);
	EXPECT_EQ(v.z, 0.0f);
	// Clear has to come first, because CopyFrom does not reset the error flag and the quaternion
	// read would fail for the old reason.
	packet.Clear();
	packet.CopyFrom(bytes_t{0x3F, 0x80, 0, 0}.data(), 4);
	packet.ReadQuat();
	EXPECT_TRUE(packet.Error());
	// Only x was there, so four bytes were consumed before y failed.
	EXPECT_EQ(packet.Position(), 4);
}

TEST(zoxPacket, AWriteThatDoesNotFitFailsUntilClear) {
	struct case_s {
		const char* what;
		int32_t capacity;
		std::function<bool(zoxPacket&)> write;
		int32_t lengthAfter;
	};
	// Declared outside the table because the string case captures it by reference and runs later,
	// in the loop.
	const zoxStr abc("abc");
	// A single value is written whole or not at all: the uint64 leaves no half behind in 7 bytes,
	// and the string does not even leave its length byte. Vectors and quaternions are written by
	// component, so those that fit stay.
	const case_s cases[] = {
		{"int32 into 3", 3, [](zoxPacket& p) { return p.Writeint32(1); }, 0},
		{"uint64 into 7", 7, [](zoxPacket& p) { return p.Writeuint64(1); }, 0},
		{"int16 into 1", 1, [](zoxPacket& p) { return p.Writeint16(1); }, 0},
		{"varint of 2 into 1", 1, [](zoxPacket& p) { return p.Write7bitEncode(128); }, 0},
		{"string of 4 into 3", 3, [&abc](zoxPacket& p) { return p.WriteString(abc); }, 0},
		{"vector into 8: x and y fit", 8, [](zoxPacket& p) { return p.WriteVec3(zoxVec3(1.0f, 2.0f, 3.0f)); }, 8},
		{"quaternion into 4", 4, [](zoxPacket& p) { return p.WriteQuat(zoxQuat()); }, 4},
	};
	for (const case_s& c : cases) {
		zoxPacket packet(c.capacity);
		EXPECT_FALSE(c.write(packet)) << c.what;
		EXPECT_TRUE(packet.Error()) << c.what;
		EXPECT_EQ(packet.Length(), c.lengthAfter) << c.what;
		EXPECT_EQ(packet.Position(), c.lengthAfter) << c.what;
		packet.Clear();
		EXPECT_FALSE(packet.Error()) << c.what;
		EXPECT_TRUE(packet.WriteByte(0x42)) << c.what << ": usable again after Clear";
		// One byte and nothing before it: Clear also took back the components that had been
		// written.
		EXPECT_EQ(Bytes(packet), bytes_t{0x42}) << c.what;
	}
}

TEST(zoxPacket, OverwritingAfterPosResetNeverGrowsTheLengthPastTheBytes) {
	zoxPacket packet(4);
	packet.Writeuint32(0x01020304);
	packet.PosReset();
	// Overwrites the first two of four bytes. The length stays at 4, because it grows only when
	// the position passes it.
	EXPECT_TRUE(packet.Writeuint16(0xAABB));
	EXPECT_EQ(packet.Length(), 4);
	EXPECT_EQ(Bytes(packet), (bytes_t{0xAA, 0xBB, 3, 4}));
	// The position is 2, and 2 + 4 exceeds the capacity of 4, although the length would not change
	// if old bytes were merely replaced.
	EXPECT_FALSE(packet.Writeuint32(0)) << "the position is what must fit";
}

TEST(zoxPacket, ConstructionCopyMoveAndResize) {
	// A negative capacity counts as no storage, and having none is itself an error state.
	zoxPacket none(-5);
	EXPECT_TRUE(none.Error()) << "no storage";
	EXPECT_EQ(none.BufferSize(), 0);
	none.Clear();
	EXPECT_TRUE(none.Error()) << "Clear leaves a packet without storage as it is";

	zoxPacket source(8);
	source.Writeuint32(0x0A0B0C0D);
	source.PosReset();
	// Moves the position to 1, so that the copies and the move below can be seen to carry it
	// along.
	source.ReadByte();
	zoxPacket copy(source);
	EXPECT_EQ(copy.BufferSize(), 8);
	EXPECT_EQ(copy.Length(), 4);
	EXPECT_EQ(copy.Position(), 1);
	EXPECT_EQ(Bytes(copy), Bytes(source));
	EXPECT_NE(copy.Data(), source.Data()) << "its own storage";

	zoxPacket bigger(100);
	bigger.Copy(source);
	EXPECT_EQ(bigger.BufferSize(), 8) << "Copy takes the source's capacity";
	// 0x0B is the second byte, which shows that Copy took over the position of 1 along with the
	// bytes.
	EXPECT_EQ(bigger.ReadByte(), 0x0B);

	// Remembered before the move, to show that the buffer itself changes hands and is not copied.
	const uint8_t* storage = source.Data();
	// The cast to an rvalue reference is what std::move does. The source must come out with no
	// buffer and all its counters at 0.
	zoxPacket moved(static_cast<zoxPacket&&>(source));
	EXPECT_EQ(moved.Data(), storage);
	EXPECT_EQ(moved.Length(), 4);
	EXPECT_EQ(moved.Position(), 1);
	EXPECT_EQ(source.BufferSize(), 0);
	EXPECT_EQ(source.Length(), 0);
	EXPECT_EQ(source.Position(), 0);
	EXPECT_EQ(source.Data(), nullptr);
	EXPECT_FALSE(source.WriteByte(1)) << "nothing fits a moved-from packet";

	moved.PosReset();
	moved.NullRead(3);
	// Shrinking below the length 4 and the position 3 pulls both back to 2; left alone, they would
	// point past the storage.
	moved.Resize(2);
	EXPECT_EQ(moved.BufferSize(), 2);
	EXPECT_EQ(moved.Length(), 2);
	EXPECT_EQ(moved.Position(), 2);
	EXPECT_EQ(Bytes(moved), (bytes_t{0x0A, 0x0B})) << "the first bytes kept";
	moved.Resize(16);
	EXPECT_EQ(moved.BufferSize(), 16);
	EXPECT_EQ(moved.Length(), 2);
	// Resizing to nothing drops the storage and sets the error flag, the same state the
	// constructor gives for -5.
	moved.Resize(0);
	EXPECT_TRUE(moved.Error());
	EXPECT_EQ(moved.BufferSize(), 0);
	EXPECT_EQ(moved.Data(), nullptr);
	// The refused write above left the flag set on this packet, so Resize has to clear it when it
	// provides storage.
	source.Resize(6);
	EXPECT_FALSE(source.Error()) << "a packet without storage gets some";
	EXPECT_EQ(source.BufferSize(), 6);
	EXPECT_TRUE(source.Writeint32(5));
}

TEST(zoxPacket, ReadToNewMovesTheNextBytesIntoAnotherPacket) {
	struct case_s {
		const char* what;
		int32_t destCapacity;
		int32_t n;
		bool moved;
	};
	const case_s cases[] = {
		{"all that is left", 8, 3, true},
		{"part of it", 8, 2, true},
		{"nothing", 8, 0, true},
		{"more than is left", 8, 4, false},
		{"more than dest holds", 2, 3, false},
		{"a negative count", 8, -1, false},
	};
	for (const case_s& c : cases) {
		zoxPacket packet = Holding({9, 1, 2, 3});
		// Takes the 9 away, so three bytes are left and a position that stays put is seen at 1,
		// not 0.
		packet.ReadByte();
		zoxPacket dest(c.destCapacity);
		// Leftover content in dest must be gone afterwards, whether or not the move succeeds.
		dest.WriteByte(0xEE);
		EXPECT_EQ(packet.ReadToNew(dest, c.n), c.moved) << c.what;
		EXPECT_EQ(packet.Error(), !c.moved) << c.what;
		// A refusal sets the flag on both packets, so a caller who checks only one of them still
		// notices.
		EXPECT_EQ(dest.Error(), !c.moved) << c.what;
		EXPECT_EQ(dest.Position(), 0) << c.what;
		if (c.moved) {
			EXPECT_EQ(Bytes(dest), bytes_t(packet.Data() + 1, packet.Data() + 1 + c.n)) << c.what;
			EXPECT_EQ(packet.Position(), 1 + c.n) << c.what;
		} else {
			EXPECT_EQ(dest.Length(), 0) << c.what << ": dest was cleared";
			EXPECT_EQ(packet.Position(), 1) << c.what;
		}
	}
}

TEST(zoxPacket, CopyFromAppendAndTryAppend) {
	const bytes_t six = {1, 2, 3, 4, 5, 6};
	zoxPacket packet(4);
	// Six bytes into a capacity of 4: the copy is refused as a whole, and only the return value
	// says so.
	EXPECT_FALSE(packet.CopyFrom(six.data(), 6));
	EXPECT_FALSE(packet.Error()) << "CopyFrom leaves the flag alone";
	EXPECT_TRUE(packet.CopyFrom(six.data(), 3));
	EXPECT_EQ(packet.Length(), 3);
	EXPECT_EQ(packet.Position(), 0);

	const zoxPacket two = Holding({7, 8});
	const zoxPacket one = Holding({1});
	zoxPacket bundle(4);
	bundle.WriteByte(0);
	EXPECT_TRUE(bundle.TryAppend(two));
	// A refused TryAppend leaves the bundle usable, so a sender can probe for room; Append fails
	// the same way but also sets the flag, which blocks later writes until Clear.
	EXPECT_FALSE(bundle.TryAppend(two)) << "1 + 2 + 2 bytes do not fit 4";
	EXPECT_FALSE(bundle.Error()) << "TryAppend leaves the flag alone";
	// A message just written, its position still at its end, appends whole.
	zoxPacket written(4);
	written.WriteByte(9);
	EXPECT_TRUE(bundle.Append(written));
	EXPECT_EQ(Bytes(bundle), (bytes_t{0, 7, 8, 9}));
	EXPECT_FALSE(bundle.Append(one));
	EXPECT_TRUE(bundle.Error()) << "Append sets it";

	// CopyTo is given no size, so the target must have room for the packet's whole length, here 4
	// bytes.
	uint8_t out[4] = {};
	bundle.CopyTo(out);
	EXPECT_EQ(bytes_t(out, out + 4), (bytes_t{0, 7, 8, 9}));
}

TEST(zoxPacket, CheckRemainingCountsRoomBeforeTheCapacity) {
	zoxPacket packet(4);
	packet.WriteByte(1);
	EXPECT_TRUE(packet.CheckRemaining(3));
	EXPECT_FALSE(packet.CheckRemaining(4));
	// Four bytes into the three left sets the flag; after that even a request for 0 bytes is
	// refused.
	packet.Writeint32(0);
	EXPECT_FALSE(packet.CheckRemaining(0)) << "never with the flag set";
}

TEST(zoxPacket, DumpToStringWritesUpperCaseHexBytes) {
	zoxStr text("> ");
	// The dump is added to the text already there, with single spaces between bytes and a newline
	// at the end. An empty packet adds nothing, not even the newline.
	Holding({0x00, 0xAB, 0x7F}).DumpToString(text);
	EXPECT_STREQ(text.c_str(), "> 00 AB 7F\n");
	zoxStr empty;
	zoxPacket(4).DumpToString(empty);
	EXPECT_TRUE(empty.IsEmpty());
}

// Each level gives zlib's own stream at that level, whichever was used last
// on the thread (each keeps a stream of its own), and zlib reads it back.
TEST(zoxPacket, EachCompressionLevelGivesZlibsStreamAtThatLevel) {
	bytes_t text;
	for (int i = 0; i < 40; ++i) {
		for (const char c : std::string("speed ") + std::to_string(i * 37) + " ") {
			text.push_back(static_cast<uint8_t>(c));
		}
	}
	// The levels take turns on purpose: with one shared stream, or with state left over from the
	// call before, the later cases would give the wrong bytes.
	struct {
		const char* name;
		bool fast;
		int level;
	} const cases[] = {
		{"the default level", false, Z_DEFAULT_COMPRESSION},
		{"the fastest level", true, Z_BEST_SPEED},
		{"the default level after the fastest", false, Z_DEFAULT_COMPRESSION},
		{"the fastest level after the default", true, Z_BEST_SPEED},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxPacket packet = Holding(text, 1196);
		// The 10 is the type byte written in front of the stream, which is why each comparison
		// below starts at Data() + 1.
		ASSERT_TRUE(packet.Compress(10, c.fast));
		uLongf zlibSize = compressBound(static_cast<uLong>(text.size()));
		bytes_t zlibStream(zlibSize);
		ASSERT_EQ(compress2(zlibStream.data(), &zlibSize, text.data(), static_cast<uLong>(text.size()), c.level), Z_OK);
		zlibStream.resize(zlibSize);
		EXPECT_EQ(bytes_t(packet.Data() + 1, packet.Data() + packet.Length()), zlibStream);
		bytes_t plain(2000);
		// Goes in as the room in plain and comes back as the inflated size; too small a buffer
		// would make uncompress fail.
		uLongf size = plain.size();
		ASSERT_EQ(uncompress(plain.data(), &size, packet.Data() + 1, static_cast<uLong>(packet.Length() - 1)), Z_OK);
		plain.resize(size);
		EXPECT_EQ(plain, text);
	}
}

TEST(zoxPacket, CompressionOnlyWhenItMakesThePacketShorter) {
	// A zlib stream carries two header bytes and a four-byte checksum, so a single byte can only
	// get longer, and the packet has to stay as it was.
	zoxPacket one = Holding({0x55}, 16);
	EXPECT_FALSE(one.Compress(10));
	EXPECT_EQ(Bytes(one), bytes_t{0x55}) << "unchanged";

	// Random bytes do not shrink.
	bytes_t noise(300);
	uint32_t state = 12345;
	for (uint8_t& b : noise) {
		// A linear congruential generator, wrapping modulo 2^32. The fixed start value gives the
		// same noise on each run, and the top byte is used because the low bits of such a
		// generator repeat quickly.
		state = state * 1664525u + 1013904223u;
		b = static_cast<uint8_t>(state >> 24);
	}
	zoxPacket random = Holding(noise, 1196);
	EXPECT_FALSE(random.Compress(10));
	EXPECT_EQ(Bytes(random), noise);

	const bytes_t zeros(1000, 0);
	zoxPacket packet = Holding(zeros, 1196);
	ASSERT_TRUE(packet.Compress(10));
	EXPECT_EQ(packet.Data()[0], 10) << "the type byte first";
	EXPECT_LT(packet.Length(), 40) << "a short stream";
	EXPECT_EQ(packet.Position(), packet.Length());
	// The very bytes zlib's compress() makes of them.
	uLongf zlibSize = compressBound(1000);
	bytes_t zlibStream(zlibSize);
	ASSERT_EQ(compress(zlibStream.data(), &zlibSize, zeros.data(), 1000), Z_OK);
	zlibStream.resize(zlibSize);
	EXPECT_EQ(bytes_t(packet.Data() + 1, packet.Data() + packet.Length()), zlibStream);
	// zlib itself reads the stream behind the type byte.
	bytes_t plain(2000);
	uLongf size = plain.size();
	ASSERT_EQ(uncompress(plain.data(), &size, packet.Data() + 1, static_cast<uLong>(packet.Length() - 1)), Z_OK);
	plain.resize(size);
	EXPECT_EQ(plain, zeros);

	// As the receiver does: the bytes after the type byte, inflated.
	packet.PosReset();
	EXPECT_EQ(packet.ReadByte(), 10);
	zoxPacket scratch(1196);
	// ReadToNew leaves scratch at position 0 holding the stream alone, and Decompress then
	// replaces that stream with the plain bytes in place.
	ASSERT_TRUE(packet.ReadToNew(scratch, packet.Length() - 1));
	ASSERT_TRUE(scratch.Decompress());
	EXPECT_EQ(Bytes(scratch), zeros);
	EXPECT_EQ(scratch.Position(), 0);
}

TEST(zoxPacket, DecompressRefusesWhatInflatesPastTheLimitOrTheCapacity) {
	struct case_s {
		const char* what;
		bytes_t stream;
		int32_t capacity;
		bool inflates;
	};
	const bytes_t exactly = ZlibStream(1196);
	bytes_t damaged = exactly;
	// Flipping every bit of one byte in the middle leaves the header intact, so the damage shows
	// only while inflating or in the checksum.
	damaged[damaged.size() / 2] ^= 0xFF;
	const case_s cases[] = {
		{"exactly 1196 bytes", exactly, 1196, true},
		{"1197 bytes", ZlibStream(1197), 1196, false},
		{"far more", ZlibStream(60000), 1196, false},
		{"more than the capacity", ZlibStream(1000), 900, false},
		{"a damaged stream", damaged, 1196, false},
		{"no stream at all", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, 1196, false},
		{"a stream cut short", bytes_t(exactly.begin(), exactly.begin() + 20), 1196, false},
	};
	for (const case_s& c : cases) {
		// The compressed stream itself has to fit, or Holding would fail first and the refusal
		// would say nothing about the inflated size.
		ASSERT_LE(c.stream.size(), static_cast<size_t>(c.capacity)) << c.what;
		zoxPacket packet = Holding(c.stream, c.capacity);
		// A position other than 0 tells the outcomes apart: success resets it to 0, a refusal
		// leaves it at 2.
		packet.NullRead(2);
		EXPECT_EQ(packet.Decompress(), c.inflates) << c.what;
		// A refusal is reported by the return value alone; the flag stays clear and the packet can
		// still be read.
		EXPECT_FALSE(packet.Error()) << c.what;
		if (c.inflates) {
			EXPECT_EQ(packet.Length(), 1196) << c.what;
			EXPECT_EQ(packet.Position(), 0) << c.what;
			// The last byte shows that the output is complete: 1195 * 7 = 8365, which is 173
			// modulo 256.
			EXPECT_EQ(packet.Data()[1195], static_cast<uint8_t>(1195 * 7)) << c.what;
		} else {
			EXPECT_EQ(Bytes(packet), c.stream) << c.what << ": unchanged";
			EXPECT_EQ(packet.Position(), 2) << c.what;
		}
	}
}

}
