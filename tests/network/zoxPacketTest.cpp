// The packet's wire forms: 7-bit numbers, big-endian floats, scaled vectors,
// and reads past the end or of damaged numbers.
#include "network/zoxPacket.h"

#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint8_t> Bytes(const zoxPacket& packet) {
	return std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size());
}

TEST(zoxPacket, UnsignedNumbersTakeSevenBitsAByteLeastSignificantFirst) {
	struct case_s {
		uint32_t value;
		std::vector<uint8_t> bytes;
	};
	const case_s cases[] = {
		{0, {0x00}},
		{127, {0x7f}},
		{128, {0x80, 0x01}},
		{300, {0xac, 0x02}},
		{16383, {0xff, 0x7f}},
		{16384, {0x80, 0x80, 0x01}},
		{0xffffffffu, {0xff, 0xff, 0xff, 0xff, 0x0f}},
	};
	for (const case_s& c : cases) {
		zoxPacket packet;
		packet.WriteUnsigned(c.value);
		EXPECT_EQ(Bytes(packet), c.bytes) << c.value;
		EXPECT_EQ(packet.ReadUnsigned(), c.value);
		EXPECT_FALSE(packet.Error());
	}
}

TEST(zoxPacket, FloatsGoMostSignificantByteFirst) {
	zoxPacket packet;
	packet.WriteFloat(1.0f);
	packet.WriteFloat(-2.5f);
	EXPECT_EQ(Bytes(packet), (std::vector<uint8_t>{0x3f, 0x80, 0x00, 0x00, 0xc0, 0x20, 0x00, 0x00}));
	EXPECT_EQ(packet.ReadFloat(), 1.0f);
	EXPECT_EQ(packet.ReadFloat(), -2.5f);
}

TEST(zoxPacket, VectorsAndQuaternionsComeBackThroughTheirScale) {
	zoxPacket packet;
	packet.WriteVec3(zoxVec3(1.0f, -2.0f, 0.5f), 4.0f);
	packet.WriteQuat(zoxQuat(0.0f, 0.5f, -0.5f, 0.5f), 0.0f);
	EXPECT_EQ(packet.Size(), 28u);
	zoxPacket written(packet.Data(), 4);
	EXPECT_EQ(written.ReadFloat(), 4.0f) << "the scale is applied on the wire";
	const zoxVec3 v = packet.ReadVec3(4.0f);
	EXPECT_EQ(v.x, 1.0f);
	EXPECT_EQ(v.y, -2.0f);
	EXPECT_EQ(v.z, 0.5f);
	const zoxQuat q = packet.ReadQuat(0.0f);
	EXPECT_EQ(q.y, 0.5f);
	EXPECT_EQ(q.w, 0.5f);
	EXPECT_FALSE(packet.Error());
}

TEST(zoxPacket, ReadsPastTheEndOrOfDamagedNumbersGiveZeroAndKeepTheError) {
	struct case_s {
		const char* what;
		std::vector<uint8_t> bytes;
		int32_t read; // 0 byte, 1 number, 2 float
	};
	const case_s cases[] = {
		{"an empty packet has no byte", {}, 0},
		{"a number whose last byte is missing", {0x80}, 1},
		{"a number longer than five bytes", {0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 1},
		{"a float of three bytes", {0x3f, 0x80, 0x00}, 2},
	};
	for (const case_s& c : cases) {
		zoxPacket packet(c.bytes.data(), c.bytes.size());
		const double value = c.read == 0 ? packet.ReadByte() : (c.read == 1 ? packet.ReadUnsigned() : packet.ReadFloat());
		EXPECT_EQ(value, 0.0) << c.what;
		EXPECT_TRUE(packet.Error()) << c.what;
		EXPECT_EQ(packet.ReadByte(), 0) << c.what;
		EXPECT_TRUE(packet.Error()) << c.what << ": the flag stays";
		packet.Rewind();
		EXPECT_FALSE(packet.Error()) << c.what;
	}
}

}
