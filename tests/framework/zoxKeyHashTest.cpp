/*
 * Pins the hash values of zoxKeyHash for integers, pointers and text, and the equality that goes
 * with them. Of picks the hash by key type: 32-bit integers match Int32, pointers match Address,
 * and text matches zoxStr::Hash whether it is a zoxStr or a plain string. A key stored in one text
 * form can be looked up with the other only if both hash alike and compare by content.
 */
#include "framework/zoxKeyHash.h"

#include <gtest/gtest.h>

namespace {

// Expected values were worked out by hand from the published mixing steps,
// independently of this code.
TEST(zoxKeyHashTest, IntegerHashMatchesKnownValues) {
	struct int_s {
		uint32_t key;
		uint32_t hash;
	};
	const int_s cases[] = {
		{0, 0},
		{1, 0x31251BA7},
		{2, 0x66A79298},
		{12345, 0x68296F19},
		{0x80000000u, 0x3D5A6175},
		{0xFFFFFFFFu, 0x2028884F},
	};
	for (const int_s& c : cases) {
		EXPECT_EQ(zoxKeyHash::Int32(c.key), c.hash) << "key " << c.key;
		EXPECT_EQ(zoxKeyHash::Of(c.key), uint64_t(c.hash)) << "unsigned key " << c.key << " widened without sign";
		EXPECT_EQ(zoxKeyHash::Of(int32_t(c.key)), uint64_t(c.hash)) << "signed key " << int32_t(c.key);
	}
}

TEST(zoxKeyHashTest, SixtyFourBitKeysAddTheirHalvesFirst) {
	struct wide_s {
		uint64_t key;
		uint32_t hash;
	};
	// The first hash has its top bit set, so widening it with a sign would give 0xFFFFFFFFDFB6D245
	// and fail.
	const wide_s cases[] = {
		{0x0000000100000002ull, 0xDFB6D245},   // halves add to 3
		{0xFFFFFFFF00000001ull, 0},           // halves add to 0 in 32 bits
		{0, 0},
	};
	for (const wide_s& c : cases) {
		EXPECT_EQ(zoxKeyHash::Of(c.key), uint64_t(c.hash)) << std::hex << c.key;
	}
}

TEST(zoxKeyHashTest, PointerHashIsTheLookup2MixOfTheAddressOverSixteen) {
	struct pointer_s {
		uint64_t address;
		uint64_t hash;
	};
	const pointer_s cases[] = {
		{0, 0xBD91E0A04A788BADull},
		{0x10, 0xBD91E0DCE59E924Aull},
		{0x1F, 0xBD91E0DCE59E924Aull},   // the low four bits do not count
		{0x7FFF12345670ull, 0x7CAC42EDA2ACEACBull},
		{0xDEADBEEF0ull, 0x5688BABAFB8A689Cull},
	};
	for (const pointer_s& c : cases) {
		EXPECT_EQ(zoxKeyHash::Address(c.address), c.hash) << std::hex << c.address;
		// The pointer is made from a bare number and must not be dereferenced; only the address is
		// hashed.
		const void* pointer = reinterpret_cast<const void*>(uintptr_t(c.address));
		EXPECT_EQ(zoxKeyHash::Of(pointer), c.hash) << std::hex << c.address;
	}
}

TEST(zoxKeyHashTest, TextKeysHashAlikeInBothForms) {
	// The last text has bytes above 0x7F, which are negative where char is signed. The letter t is
	// no hexadecimal digit, so it ends the escape before it.
	const char* texts[] = {"", "a", "progs/default", "\xE9t\xE9"};
	for (const char* text : texts) {
		const zoxStr owned(text);
		EXPECT_EQ(zoxKeyHash::Of(owned), uint64_t(zoxStr::Hash(text))) << text;
		EXPECT_EQ(zoxKeyHash::Of(text), uint64_t(zoxStr::Hash(text))) << text;
	}
}

TEST(zoxKeyHashTest, TextEqualityIsExactAcrossForms) {
	struct equal_s {
		const char* stored;
		const char* probe;
		bool equal;
	};
	const equal_s cases[] = {
		{"name", "name", true},
		{"name", "Name", false},
		{"name", "names", false},
		{"", "", true},
	};
	for (const equal_s& c : cases) {
		// Holds the probe and its terminator, so a probe in the table may have at most 15
		// characters.
		char copy[16];
		std::strcpy(copy, c.probe);
		const char* probe = copy;   // a different pointer to the same text
		EXPECT_EQ(zoxKeyHash::Equal(zoxStr(c.stored), probe), c.equal) << c.stored << " / " << c.probe;
		EXPECT_EQ(zoxKeyHash::Equal(c.stored, probe), c.equal) << c.stored << " / " << c.probe;
		EXPECT_EQ(zoxKeyHash::Equal(zoxStr(c.stored), zoxStr(c.probe)), c.equal) << c.stored << " / " << c.probe;
	}
}

}
