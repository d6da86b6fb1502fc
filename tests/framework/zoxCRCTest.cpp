/*
 * Holds zoxCRC::Mem32 against zlib's crc32, which computes the same checksum and serves as the
 * reference. Blocks of many lengths and alignments are compared directly, and the lookup table
 * entry by entry. The result of one block is the start value for the next, so data split in two
 * has to give the same checksum as the whole.
 */
#include "framework/zoxCRC.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. Only the low 8
// bits of each generated number are kept.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
	std::mt19937 generator(seed);
	std::vector<uint8_t> bytes(count);
	for (uint8_t& b : bytes) {
		b = static_cast<uint8_t>(generator());
	}
	return bytes;
}

uint32_t ZlibCRC(const uint8_t* data, size_t size, uint32_t crc = 0) {
	return static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
}

}

TEST(Mem32, NineDigitsGiveTheCheckValue) {
	const char digits[] = "123456789";
	EXPECT_EQ(zoxCRC::Mem32(digits, 9, 0), 0xCBF43926u);
	const uint32_t head = zoxCRC::Mem32(digits, 4, 0);
	EXPECT_EQ(zoxCRC::Mem32(digits + 4, 5, head), 0xCBF43926u) << "chaining four then five digits";
}

TEST(Mem32, EmptyBlockReturnsCrcUnchanged) {
	const uint32_t starts[] = {0u, 1u, 0xCBF43926u, 0xFFFFFFFFu};
	const uint8_t byte = 0x5A;
	for (uint32_t start : starts) {
		EXPECT_EQ(zoxCRC::Mem32(&byte, 0, start), start);
		// A null pointer is accepted here because the length is 0 and nothing is read.
		EXPECT_EQ(zoxCRC::Mem32(nullptr, 0, start), start);
	}
}

TEST(Mem32, ByteTableIsTheStandardOne) {
	const z_crc_t* reference = get_crc_table();
	for (int i = 0; i < 256; i++) {
		ASSERT_EQ(zoxCRC::crc32_tab[0][i], static_cast<uint32_t>(reference[i])) << "entry " << i;
	}
}

TEST(Mem32, MatchesZlibAtEveryAlignmentAndTailLength) {
	// Offsets cover every lead-in before the 4-byte boundary; lengths cover
	// every tail after the 8-byte groups.
	const std::vector<uint8_t> bytes = RandomBytes(5000, 1);
	// The longest block at the largest offset ends at 7 + 4990 = 4997, inside the 5000 bytes.
	// Raising either limit needs a larger buffer.
	const size_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 11, 15, 16, 17, 23, 24, 31, 63, 64, 65, 255, 1023, 4096, 4990};
	for (size_t offset = 0; offset < 8; offset++) {
		for (size_t length : lengths) {
			const uint8_t* start = bytes.data() + offset;
			ASSERT_EQ(zoxCRC::Mem32(start, length, 0), ZlibCRC(start, length))
				<< "offset " << offset << ", length " << length;
			ASSERT_EQ(zoxCRC::Mem32(start, length, 0x12345678u), ZlibCRC(start, length, 0x12345678u))
				<< "continued, offset " << offset << ", length " << length;
		}
	}
}

TEST(Mem32, ChainedBlocksEqualTheWholeAtEverySplit) {
	const std::vector<uint8_t> bytes = RandomBytes(200, 2);
	const uint32_t whole = ZlibCRC(bytes.data(), bytes.size());
	// Includes both ends, where one of the two parts is empty and must pass the checksum through
	// unchanged.
	for (size_t split = 0; split <= bytes.size(); split++) {
		const uint32_t head = zoxCRC::Mem32(bytes.data(), split, 0);
		ASSERT_EQ(zoxCRC::Mem32(bytes.data() + split, bytes.size() - split, head), whole) << "split at " << split;
	}
}
