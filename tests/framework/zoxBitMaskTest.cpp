/*
 * Exercises zoxBitMask over uint8_t elements by comparing its raw bytes with layouts worked out by
 * hand, so that Set and Test cannot hide a shared mistake. The tests build a mask from a bit count
 * or load one from stored bytes, then copy the storage out for comparison. A mask built from a
 * count holds whole 8-byte words, while a loaded one may be shorter.
 */
#include "framework/zoxBitMask.h"

#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the length from ByteCount(), so comparing two results checks the size as well as the
// content.
std::vector<uint8_t> Bytes(const zoxBitMask<uint8_t>& mask) {
	return std::vector<uint8_t>(mask.Bytes(), mask.Bytes() + mask.ByteCount());
}

TEST(zoxBitMaskTest, AllocatesWholeZeroedWords) {
	struct size_s {
		uint64_t bits;
		uint64_t bytes;
	};
	const size_s cases[] = {{1, 8}, {64, 8}, {65, 16}, {128, 16}, {129, 24}};
	for (const size_s& c : cases) {
		zoxBitMask<uint8_t> mask(c.bits);
		EXPECT_EQ(mask.Size(), c.bytes) << c.bits << " bits";
		EXPECT_EQ(Bytes(mask), std::vector<uint8_t>(c.bytes, 0)) << c.bits << " bits";
	}
}

TEST(zoxBitMaskTest, SetBitsLandInTheirByteAndPosition) {
	struct bit_s {
		uint64_t bit;
		uint64_t byte;
		uint8_t value;
	};
	const bit_s cases[] = {{0, 0, 0x01}, {7, 0, 0x80}, {8, 1, 0x01}, {13, 1, 0x20}, {64, 8, 0x01}, {127, 15, 0x80}};
	for (const bit_s& c : cases) {
		// 65 bits take two words, so every bit up to 127 has storage. Bit 13 lands in byte 13 / 8
		// = 1 at position 13 % 8 = 5, which is 0x20.
		zoxBitMask<uint8_t> mask(65);
		mask.Set(c.bit);
		std::vector<uint8_t> expected(16, 0);
		expected[c.byte] = c.value;
		EXPECT_EQ(Bytes(mask), expected) << "bit " << c.bit;
		for (uint64_t other = 0; other < 128; ++other) {
			EXPECT_EQ(mask.Test(other), other == c.bit) << "bit " << other << " after setting " << c.bit;
		}
	}
}

TEST(zoxBitMaskTest, BitsBeyondTheMaskAreIgnoredAndReadAsClear) {
	zoxBitMask<uint8_t> mask(65);
	mask.Set(200);
	mask.Set(128);
	EXPECT_EQ(Bytes(mask), std::vector<uint8_t>(16, 0));
	const uint64_t beyond[] = {128, 200, 1ull << 40, ~0ull};
	for (uint64_t bit : beyond) {
		EXPECT_FALSE(mask.Test(bit)) << "bit " << bit;
	}
}

TEST(zoxBitMaskTest, MissingMaskReportsAndDoesNothing) {
	AssertRecorder recorder;
	zoxBitMask<uint8_t> mask;
	mask.Set(3);
	EXPECT_FALSE(mask.Test(3));
	EXPECT_EQ(recorder.Conditions(), (std::vector<std::string>{"m_pMask", "m_pMask"}));
}

TEST(zoxBitMaskTest, StoredBytesLoadBack) {
	zoxBitMask<uint8_t> mask(100);
	mask.Set(3);
	mask.Set(99);
	const std::vector<uint8_t> stored = Bytes(mask);

	// Starts with fewer bytes than are stored, so Load has to replace the size too.
	zoxBitMask<uint8_t> loaded(8);
	ASSERT_TRUE(loaded.Load(stored.data(), stored.size()));
	EXPECT_EQ(Bytes(loaded), stored);
	EXPECT_TRUE(loaded.Test(3));
	EXPECT_TRUE(loaded.Test(99));
	EXPECT_FALSE(loaded.Test(98));
}

TEST(zoxBitMaskTest, ShortStoredMaskAnswersClearBeyondItsEnd) {
	const uint8_t stored[] = {0xFF, 0x01};
	zoxBitMask<uint8_t> mask;
	ASSERT_TRUE(mask.Load(stored, sizeof(stored)));
	EXPECT_TRUE(mask.Test(8));
	EXPECT_FALSE(mask.Test(9));
	EXPECT_FALSE(mask.Test(16));
	EXPECT_FALSE(mask.Test(64));
}

TEST(zoxBitMaskTest, EmptyStoredMaskIsRejected) {
	const uint8_t stored[] = {0xFF};
	zoxBitMask<uint8_t> mask(64);
	EXPECT_FALSE(mask.Load(stored, 0));
	// The failed load also drops the storage the mask had before.
	EXPECT_EQ(mask.Size(), 0u);
	EXPECT_EQ(mask.Bytes(), nullptr);
}

}
