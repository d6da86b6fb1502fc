// The demo file's readers and writer: the exact bytes of a recording, both
// record versions, and every way a short or damaged file is refused without
// a read past its end.
#include "framework/zoxBufferStream.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "game/framework/zoxPlayerCmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace demo = zoxMorvaneDemoFile;

// Writes demo recordings into memory and checks them byte by byte, then reads them back whole, cut
// short or altered. The stream class here only collects what the writer emits; Recording puts a
// header, a seed and a number of identical records through it. Reading follows the same order:
// ReadHeader gives the offset of the body, and ReadSeed and ReadRecord each move that offset past
// what they took. Validate goes through a complete file in one call and counts its records. The
// damaged files are mostly edited copies of one good recording, so their byte offsets depend on
// the level name being "alpha".
class vectorStream final : public zoxBufferStream {
public:
	// The demo readers take a pointer and a size instead of a stream, so nothing here depends on
	// the value returned.
	uint8_t Read8() override { return 0; }
	void Write8(uint8_t value) override { bytes.push_back(value); }
	std::vector<uint8_t> bytes;
};

// Every field gets a value of its own, so two fields swapped by the writer or the reader show up
// in the comparison. The mask's two bytes differ and the tick uses the high bit, which exposes a
// wrong byte order or a narrowed type.
zoxPlayerCmd SampleCommand() {
	zoxPlayerCmd command;
	command.m_buttons = 0x4105;
	for (int32_t i = 0; i < zoxPlayerCmd::NUMINPUTACTIONS; ++i) {
		command.m_heldTime[i] = static_cast<uint16_t>(100 + i);
	}
	command.m_forward = -0.75f;
	command.m_strafe = 1.0f;
	command.m_yaw = 0.125f;
	command.m_pitch = -1.0f;
	command.m_tick = 0xfffffffeu;
	command.m_mouseX = -12;
	command.m_mouseY = 7;
	command.m_joyPitch = -32767;
	command.m_joyYaw = 32767;
	command.m_joyForward = 3;
	command.m_joyStrafe = -4;
	return command;
}

bool SameCommand(const zoxPlayerCmd& a, const zoxPlayerCmd& b) {
	// Compares bits, not values: 0.0f and -0.0f would count as different, and so would differing
	// padding bytes if the struct had some.
	return std::memcmp(&a, &b, sizeof(zoxPlayerCmd)) == 0;
}

// With the level "alpha" the header takes 15 bytes (4 magic, 4 version, 6 name with its zero, 1
// difficulty), the seed 8 and each record 84: a 2-byte mask, a 4-byte counter count, 15 counters
// of 2 bytes and twelve 4-byte words. Two records make 191 bytes, the first starting at 23 and the
// second at 107. A longer name shifts everything after it.
std::vector<uint8_t> Recording(const char* level, uint64_t seed, int32_t records, int32_t difficulty = 2) {
	vectorStream stream;
	demo::WriteHeader(stream, level, difficulty);
	demo::WriteSeed(stream, seed);
	for (int32_t i = 0; i < records; ++i) {
		demo::WriteRecord(stream, SampleCommand());
	}
	return stream.bytes;
}

}

TEST(DemoFile, ARecordingOfAlphaHasTheHeaderSeedAndEightyFourBytesPerTick) {
	const std::vector<uint8_t> bytes = Recording("alpha", 0x1122334455667788ull, 2);
	const uint8_t header[] = {'Z', 'D', 'M', 'O', 3, 0, 0, 0, 'a', 'l', 'p', 'h', 'a', 0, 2};
	ASSERT_EQ(bytes.size(), sizeof(header) + 8 + 2 * 84);
	EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof(header)), 0)
		<< "magic, version 3, the name and its zero byte, the difficulty";
	const uint8_t seed[] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
	EXPECT_EQ(std::memcmp(bytes.data() + sizeof(header), seed, 8), 0) << "the seed, low byte first";
	const uint8_t* record = bytes.data() + sizeof(header) + 8;
	// The mask 0x4105 is stored low byte first.
	EXPECT_EQ(record[0], 0x05);
	EXPECT_EQ(record[1], 0x41);
	EXPECT_EQ(record[2], 15) << "the counter count";
	EXPECT_EQ(record[6], 100) << "the first held-time counter";
	EXPECT_EQ(record[6 + 28], 114) << "the fifteenth held-time counter";
	float forward = 0.0f;
	// The words start at 36 (2 + 4 + 30), and 8 more bytes skip yaw and pitch. The value is copied
	// out because a float at this offset need not be aligned.
	std::memcpy(&forward, record + 36 + 8, 4);
	EXPECT_EQ(forward, -0.75f) << "the third word after the counters is the forward value, bit for bit";

	demo::header_s parsed;
	ASSERT_EQ(demo::ReadHeader(bytes.data(), bytes.size(), parsed), demo::DEMO_OK);
	EXPECT_EQ(parsed.version, 3u);
	EXPECT_STREQ(parsed.levelName.c_str(), "alpha");
	EXPECT_EQ(parsed.difficulty, 2);
	EXPECT_EQ(parsed.bodyOffset, sizeof(header));
}

TEST(DemoFile, AWrittenCommandReadsBackBitForBitAndTheSeedWhole) {
	const std::vector<uint8_t> bytes = Recording("levelname", 0xfedcba9876543210ull, 3);
	demo::header_s header;
	ASSERT_EQ(demo::ReadHeader(bytes.data(), bytes.size(), header), demo::DEMO_OK);
	size_t offset = header.bodyOffset;
	uint64_t seed = 0;
	ASSERT_EQ(demo::ReadSeed(bytes.data(), bytes.size(), offset, seed), demo::DEMO_OK);
	EXPECT_EQ(seed, 0xfedcba9876543210ull);
	for (int32_t i = 0; i < 3; ++i) {
		zoxPlayerCmd command;
		// The file is version 3 but its records are read as version 2: the two share one record
		// layout, and version 3 differs by the difficulty byte in the header.
		ASSERT_EQ(demo::ReadRecord(bytes.data(), bytes.size(), offset, 2, command), demo::DEMO_OK) << "record " << i;
		EXPECT_TRUE(SameCommand(command, SampleCommand())) << "record " << i;
	}
	// Ending exactly at the file's size shows that the reader consumed as many bytes as the writer
	// produced.
	EXPECT_EQ(offset, bytes.size());
	size_t records = 0;
	EXPECT_EQ(demo::Validate(bytes.data(), bytes.size(), &records), demo::DEMO_OK);
	EXPECT_EQ(records, 3u);
}

TEST(DemoFile, AVersionOneRecordFillsFourteenCountersAndKeepsTheFifteenth) {
	// Mask, 14 counters, the twelve words: 78 bytes.
	std::vector<uint8_t> record = {0x03, 0x00};
	for (int32_t i = 0; i < 14; ++i) {
		record.push_back(static_cast<uint8_t>(i + 1));
		record.push_back(0);
	}
	for (int32_t word = 0; word < 12; ++word) {
		// Word n holds the byte n four times, so the value read tells which word it came from: the
		// tick is word 4 and reads 0x04040404. The first four words become floats, and these
		// patterns are all finite, so the number check lets them through.
		const uint32_t value = 0x01010101u * static_cast<uint32_t>(word);
		for (int32_t b = 0; b < 4; ++b) {
			record.push_back(static_cast<uint8_t>(value >> (8 * b)));
		}
	}
	ASSERT_EQ(record.size(), demo::RECORD_SIZE_V1);
	zoxPlayerCmd command;
	// Set beforehand so that a reader that wrote a fifteenth counter, even a zero, would be
	// noticed.
	command.m_heldTime[14] = 999;
	size_t offset = 0;
	ASSERT_EQ(demo::ReadRecord(record.data(), record.size(), offset, 1, command), demo::DEMO_OK);
	EXPECT_EQ(offset, 78u);
	EXPECT_EQ(command.m_buttons, 3);
	EXPECT_EQ(command.m_heldTime[0], 1);
	EXPECT_EQ(command.m_heldTime[13], 14);
	EXPECT_EQ(command.m_heldTime[14], 999) << "version 1 has no fifteenth counter";
	EXPECT_EQ(command.m_tick, 0x04040404u);
	EXPECT_EQ(command.m_mouseX, 0x05050505);
	EXPECT_EQ(command.m_joyStrafe, 0x0a0a0a0a) << "the twelfth word is free and not read";
}

TEST(DemoFile, AVersionTwoRecordWithFewerCountersReadsOnlyThose) {
	// The mask, a count of 2 and the counters 7 and 8 take 10 bytes; the twelve words added below
	// bring the record to 58 instead of 84.
	std::vector<uint8_t> record = {0x01, 0x00, 2, 0, 0, 0, 7, 0, 8, 0};
	record.resize(record.size() + 48, 0);
	zoxPlayerCmd command;
	command.m_heldTime[2] = 55;
	size_t offset = 0;
	ASSERT_EQ(demo::ReadRecord(record.data(), record.size(), offset, 2, command), demo::DEMO_OK);
	EXPECT_EQ(offset, record.size()) << "the record is as long as its count says";
	EXPECT_EQ(command.m_heldTime[0], 7);
	EXPECT_EQ(command.m_heldTime[1], 8);
	EXPECT_EQ(command.m_heldTime[2], 55);
}

TEST(DemoFile, ShortOrDamagedFilesAreRefusedWithTheirReason) {
	const std::vector<uint8_t> good = Recording("alpha", 5, 2);
	// Where the seed starts: 8 bytes of magic and version, 6 of name and zero byte, 1 of
	// difficulty. The second record therefore starts at body + 8 + 84.
	const size_t body = 15;
	struct damage_s {
		const char* what;
		std::vector<uint8_t> bytes;
		demo::error_e expected;
	};
	std::vector<uint8_t> version4 = good;
	version4[4] = 4;
	std::vector<uint8_t> difficulty4 = good;
	difficulty4[body - 1] = 4;
	std::vector<uint8_t> noDifficulty(good.begin(), good.begin() + body - 1);
	std::vector<uint8_t> badMagic = good;
	badMagic[0] = 'X';
	// Twelve bytes end after "alph", so no zero byte follows the name.
	std::vector<uint8_t> noNameEnd(good.begin(), good.begin() + 12);
	std::vector<uint8_t> emptyName = {'Z', 'D', 'M', 'O', 2, 0, 0, 0, 0};
	const auto named = [](const char* name) {
		// Version 2 has no difficulty byte, so the file can end with its name and the name alone
		// decides the result.
		std::vector<uint8_t> bytes = {'Z', 'D', 'M', 'O', 2, 0, 0, 0};
		bytes.insert(bytes.end(), name, name + std::strlen(name) + 1);
		return bytes;
	};
	std::vector<uint8_t> shortSeed(good.begin(), good.begin() + body + 5);
	std::vector<uint8_t> cutRecord(good.begin(), good.end() - 1);
	// Keeps the second record's mask and only two of the four bytes of its counter count.
	std::vector<uint8_t> cutCount(good.begin(), good.begin() + body + 8 + 84 + 4);
	std::vector<uint8_t> sixteenCounters = good;
	// Sixteen counters would need 86 bytes where 84 are left. The expected error is the count and
	// not the length, so the count has to be checked before the record's size is worked out from
	// it.
	sixteenCounters[body + 8 + 84 + 2] = 16;
	// The second record's yaw, pitch, forward or strafe (words 0-3 after the counters) set to a float's bits.
	const auto withWord = [&good, body](size_t word, uint32_t bits) {
		std::vector<uint8_t> bytes = good;
		// Word 2, forward, lands at byte 151 (107 + 36 + 8). Damaging the second record also
		// proves that validation goes on after a good first one.
		std::memcpy(bytes.data() + body + 8 + 84 + 36 + 4 * word, &bits, 4);
		return bytes;
	};
	const damage_s cases[] = {
		{"version 4", version4, demo::DEMO_BAD_HEADER},
		{"difficulty above the highest", difficulty4, demo::DEMO_BAD_DIFFICULTY},
		{"version 3 without its difficulty", noDifficulty, demo::DEMO_BAD_DIFFICULTY},
		{"wrong magic", badMagic, demo::DEMO_BAD_HEADER},
		{"shorter than magic and version", {'Z', 'D', 'M', 'O', 2}, demo::DEMO_BAD_HEADER},
		{"no bytes", {}, demo::DEMO_BAD_HEADER},
		{"level name never ends", noNameEnd, demo::DEMO_BAD_LEVEL_NAME},
		{"empty level name", emptyName, demo::DEMO_BAD_LEVEL_NAME},
		{"level name climbing out", named("../../secret"), demo::DEMO_BAD_LEVEL_NAME},
		{"level name climbing out halfway", named("a/../../b"), demo::DEMO_BAD_LEVEL_NAME},
		{"absolute level name", named("/etc/passwd"), demo::DEMO_BAD_LEVEL_NAME},
		{"level name with a drive", named("c:level"), demo::DEMO_BAD_LEVEL_NAME},
		{"level name with backslashes", named("a\\b"), demo::DEMO_BAD_LEVEL_NAME},
		{"header and name only", named("a/b.c"), demo::DEMO_OK},
		{"seed cut short", shortSeed, demo::DEMO_SHORT_SEED},
		{"last record cut by a byte", cutRecord, demo::DEMO_SHORT_RECORD},
		{"record cut inside its counter count", cutCount, demo::DEMO_SHORT_RECORD},
		{"counter count of 16", sixteenCounters, demo::DEMO_TOO_MANY_COUNTERS},
		{"yaw not a number", withWord(0, 0x7fc00000u), demo::DEMO_BAD_NUMBER},
		{"pitch a negative not-a-number", withWord(1, 0xffc00001u), demo::DEMO_BAD_NUMBER},
		{"forward infinite", withWord(2, 0x7f800000u), demo::DEMO_BAD_NUMBER},
		{"strafe minus infinity", withWord(3, 0xff800000u), demo::DEMO_BAD_NUMBER},
		{"forward the largest float", withWord(2, 0x7f7fffffu), demo::DEMO_OK},
		{"a not-a-number in the tick word is no angle", withWord(4, 0x7fc00000u), demo::DEMO_OK},
	};
	for (const damage_s& c : cases) {
		// A copy of exactly the file's length, so a read past it is seen by the sanitizers.
		std::vector<uint8_t> exact(c.bytes);
		size_t records = 0;
		// An empty vector's data() may or may not be null, so the case without bytes passes null
		// explicitly.
		EXPECT_EQ(demo::Validate(exact.empty() ? nullptr : exact.data(), exact.size(), &records), c.expected) << c.what;
		EXPECT_STRNE(demo::ErrorText(c.expected), "") << c.what;
	}
}

TEST(DemoFile, AFailedRecordReadLeavesTheOffsetAndTheCommand) {
	const std::vector<uint8_t> good = Recording("alpha", 5, 1);
	std::vector<uint8_t> cut(good.begin(), good.end() - 10);
	// The first record, right after the 15-byte header and the 8-byte seed. The cut file has 97
	// bytes, which leaves 74 of the 84 needed.
	size_t offset = 15 + 8;
	zoxPlayerCmd command;
	command.m_buttons = 0x77;
	EXPECT_EQ(demo::ReadRecord(cut.data(), cut.size(), offset, 3, command), demo::DEMO_SHORT_RECORD);
	EXPECT_EQ(offset, 15u + 8u);
	EXPECT_EQ(command.m_buttons, 0x77);
	// Size minus offset would wrap around to a huge unsigned number here, so a reader relying on
	// that difference alone would take the record as complete.
	size_t past = cut.size() + 5;
	EXPECT_EQ(demo::ReadRecord(cut.data(), cut.size(), past, 2, command), demo::DEMO_SHORT_RECORD) << "an offset past the end";

	std::vector<uint8_t> notNumber = good;
	const uint32_t nanBits = 0x7fc00000u;
	// Byte 63 is the record's second word, the pitch. Mask and counters come before it, so a
	// reader that stored fields as it went would already have changed the command when it reached
	// the bad number.
	std::memcpy(notNumber.data() + 15 + 8 + 36 + 4, &nanBits, 4);
	EXPECT_EQ(demo::ReadRecord(notNumber.data(), notNumber.size(), offset, 3, command), demo::DEMO_BAD_NUMBER);
	EXPECT_EQ(offset, 15u + 8u);
	EXPECT_EQ(command.m_buttons, 0x77) << "nothing of a record with a pitch that is no number is taken";
}
