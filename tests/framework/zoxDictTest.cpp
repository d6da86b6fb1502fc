/*
 * Checks zoxDict through its public interface: values read as numbers, vectors, colours and lists,
 * filling and merging, bucket chains and their growth, and the text block form. Many tests run a
 * table of rows against one dictionary and seed the outputs with values the rows do not expect, so
 * an output left unwritten shows up. For the chain tests, ReferenceHash works out buckets
 * independently of the dictionary, KeysInBucket searches for names that collide, and WalkOrder and
 * ChainOf copy the resulting order into plain vectors. RecordingFileHandle keeps written bytes in
 * memory so that Serialize can be compared with ToString.
 */
#include "framework/zoxDict.h"

#include "framework/zoxArray.h"
#include "framework/zoxFileHandle.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The engine's text key hash written out independently: h = h * 65599 + c,
// bytes taken as signed, 32-bit.
uint32_t ReferenceHash(const std::string& text) {
	uint32_t h = 0;
	for (char c : text) {
		// The cast through signed char fixes the sign of bytes above 0x7F, whatever plain char is
		// on the platform: byte 0xE9 adds 0xFFFFFFE9, which is -23 modulo 2^32. Unsigned
		// arithmetic lets the overflow wrap. For "ab" the steps give 97, then 97 * 65599 + 98 =
		// 6363201.
		h = h * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
	}
	return h;
}

// Fixed-width names, so that no key is a piece of another.
std::string KeyName(int number) {
	// Three letters, five digits and the terminator take 9 bytes. The width stays fixed up to
	// 99999; larger numbers still fit but give longer names.
	char text[16];
	std::snprintf(text, sizeof(text), "key%05d", number);
	return text;
}

// The first count names whose bucket, for every table size given, is bucket.
std::vector<std::string> KeysInBucket(uint64_t bucket, const std::vector<uint64_t>& sizes, int count) {
	std::vector<std::string> keys;
	// The search has no upper limit on number and ends only once count names fit, so the sizes
	// must allow a common solution. For bucket 5 with sizes 53 and 97, a hash must be 5 modulo 53
	// * 97 = 5141, so roughly one name in 5141 passes. Names come back in rising number order,
	// which makes the result repeatable.
	for (int number = 0; static_cast<int>(keys.size()) < count; ++number) {
		const std::string key = KeyName(number);
		bool fits = true;
		for (uint64_t size : sizes) {
			// The bucket is reduced too, so a bucket number at or above one of the sizes still
			// describes a reachable slot.
			fits = fits && ReferenceHash(key) % size == bucket % size;
		}
		if (fits) {
			keys.push_back(key);
		}
	}
	return keys;
}

// Copies the key texts, so an order taken before a change to the dictionary can be compared with
// the one after it.
std::vector<std::string> WalkOrder(const zoxDict& dict) {
	std::vector<std::string> keys;
	for (const zoxHashKey& entry : dict) {
		keys.emplace_back(entry.m_key.c_str());
	}
	return keys;
}

// Follows m_pNext from the head of one bucket, so index 0 of the result is the entry at the head
// of the chain.
std::vector<std::string> ChainOf(const zoxDict& dict, uint64_t bucket) {
	std::vector<std::string> keys;
	for (const zoxHashKey* entry = dict.Bucket(bucket); entry != nullptr; entry = entry->m_pNext) {
		keys.emplace_back(entry->m_key.c_str());
	}
	return keys;
}

std::vector<std::string> ToVector(const zoxArray<zoxStr>& array) {
	std::vector<std::string> out;
	for (const zoxStr& s : array) {
		out.emplace_back(s.c_str());
	}
	return out;
}

// Records what Serialize writes.
class RecordingFileHandle : public zoxFileHandle {
public:
	std::string written;
	// When set, Write fails without recording anything, which lets a test see whether the caller
	// passes the failure on.
	bool failWrites = false;

	// The position equals the number of bytes recorded, because writes only append.
	int64_t Tell() override { return static_cast<int64_t>(written.size()); }
	// Seeking reports success but moves nothing; a caller that seeks back to overwrite would have
	// its bytes appended instead.
	bool Seek(int64_t) override { return true; }
	bool SeekFromEnd(int64_t) override { return true; }
	bool Read(void*, int64_t) override { return false; }
	bool Write(const void* buffer, int64_t length) override {
		if (failWrites) {
			return false;
		}
		// The length is explicit, so embedded zero bytes would be kept as well.
		written.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
		return true;
	}
	bool IsValid() const override { return true; }
};

}

// ---------------------------------------------------------------------------
// Typed getters

TEST(zoxDictGetters, IntegerGettersWriteTheDefaultFirstAndParseLikeAtoi) {
	// The values separate plain atoi parsing from the exponent case. "1e3" must give 1000, where
	// atoi alone would stop at 1, and "1e30" is held at the largest int. "0x1e" contains an e but
	// must still read as 0, because parsing stops at the x.
	const zoxDict dict{{"plain", "12abc"}, {"word", "abc"}, {"negative", "-7"}, {"spaced", "  42"},
		{"exponent", "1e3"}, {"fractionExponent", "-2.5e+2"}, {"fraction", "2.5"}, {"hugeExponent", "1e30"},
		{"hexLike", "0x1e"}};
	struct {
		const char* key;
		bool found;
		int expected;
	} const cases[] = {
		{"missing", false, 99}, {"plain", true, 12}, {"word", true, 0}, {"negative", true, -7}, {"spaced", true, 42},
		{"exponent", true, 1000}, {"fractionExponent", true, -250}, {"fraction", true, 2},
		{"hugeExponent", true, 2147483647}, {"hexLike", true, 0},
	};
	for (const auto& c : cases) {
		// No row expects -12345, so a getter that returns without writing its output fails here,
		// also for the missing key.
		int out = -12345;
		EXPECT_EQ(dict.GetInt(c.key, out, 99), c.found) << c.key;
		EXPECT_EQ(out, c.expected) << c.key;
		// The zoxStr overload must agree with the C string overload on both the result and the
		// written value.
		int outByStr = -12345;
		EXPECT_EQ(dict.GetInt(zoxStr(c.key), outByStr, 99), c.found) << c.key;
		EXPECT_EQ(outByStr, c.expected) << c.key;
	}
}

TEST(zoxDictGetters, NarrowIntegerOutputsAreTruncatedToTheirWidth) {
	const zoxDict dict{{"big", "300"}, {"minusOne", "-1"}, {"large", "70000"}};
	// The value is parsed as a full integer and then cut: 300 = 256 + 44 leaves 44 in a char, and
	// 70000 - 65536 leaves 4464 in a short. Nothing is clamped to the range of the narrow type.
	signed char sc = 0;
	EXPECT_TRUE(dict.GetInt("big", sc, 0));
	EXPECT_EQ(sc, static_cast<signed char>(44)) << "300 keeps its low byte";
	unsigned char uc = 0;
	EXPECT_TRUE(dict.GetInt("minusOne", uc, 0));
	EXPECT_EQ(uc, 255);
	short s = 0;
	EXPECT_TRUE(dict.GetInt("large", s, 0));
	EXPECT_EQ(s, static_cast<short>(4464)) << "70000 keeps its low 16 bits";
	EXPECT_TRUE(dict.GetInt(zoxStr("large"), s, 0));
	EXPECT_EQ(s, static_cast<short>(4464));
	unsigned short us = 0;
	EXPECT_TRUE(dict.GetInt("minusOne", us, 0));
	EXPECT_EQ(us, 65535);
	unsigned int ui = 0;
	// For unsigned outputs -1 wraps to the largest value of the type; here that is 2^32 - 1.
	EXPECT_TRUE(dict.GetInt("minusOne", ui, 7u));
	EXPECT_EQ(ui, 4294967295u);

	// Missing keys: the default, cut to the output's width, is written.
	EXPECT_FALSE(dict.GetInt("missing", sc, 300));
	EXPECT_EQ(sc, static_cast<signed char>(44));
	EXPECT_FALSE(dict.GetInt("missing", uc, 9));
	EXPECT_EQ(uc, 9);
	// 65536 + 5 does not fit 16 bits, so the default loses its high part and 5 is written.
	EXPECT_FALSE(dict.GetInt(zoxStr("missing"), us, 65536 + 5));
	EXPECT_EQ(us, 5);
	EXPECT_FALSE(dict.GetInt("missing", ui, 7u));
	EXPECT_EQ(ui, 7u);
}

TEST(zoxDictGetters, BoolFloatAndUint64Conversions) {
	const zoxDict dict{{"word", "true"}, {"two", "2"}, {"zero", "0"}, {"half", "1.5"}, {"junk", "x"},
		{"huge", "18446744073709551615"}, {"small", "12"}};
	struct {
		const char* key;
		bool defaultValue;
		bool found;
		bool expected;
	} const bools[] = {
		{"word", true, true, false}, // atoi of a word is 0
		{"two", false, true, true},
		{"zero", true, true, false},
		{"missing", true, false, true},
	};
	for (const auto& c : bools) {
		// Starting from the opposite of the expected value means that an output left untouched
		// cannot pass by luck.
		bool out = !c.expected;
		EXPECT_EQ(dict.GetBool(c.key, out, c.defaultValue), c.found) << c.key;
		EXPECT_EQ(out, c.expected) << c.key;
	}
	// Without an output argument the return value is the converted value, not whether the key was
	// found. That is why "word", which exists, gives false here but true from the form above.
	EXPECT_TRUE(dict.GetBool("two"));
	EXPECT_FALSE(dict.GetBool("missing"));
	EXPECT_FALSE(dict.GetBool("word"));

	struct {
		const char* key;
		bool found;
		float expected;
	} const floats[] = {{"half", true, 1.5f}, {"junk", true, 0.0f}, {"missing", false, -3.0f}};
	// A key whose text is no number still counts as found and gives 0; the default of -3 is used
	// only when the key is absent.
	for (const auto& c : floats) {
		float out = 77.0f;
		EXPECT_EQ(dict.GetFloat(zoxStr(c.key), out, -3.0f), c.found) << c.key;
		EXPECT_FLOAT_EQ(out, c.expected) << c.key;
	}

	uint64_t big = 0;
	EXPECT_TRUE(dict.GetUint64("huge", big, 1));
	// This is 2^64 - 1, which does not fit a signed 64-bit integer, so the parse has to be
	// unsigned.
	EXPECT_EQ(big, std::numeric_limits<uint64_t>::max());
	EXPECT_TRUE(dict.GetUint64(zoxStr("small"), big, 1));
	EXPECT_EQ(big, 12u);
	EXPECT_FALSE(dict.GetUint64("missing", big, 31));
	EXPECT_EQ(big, 31u);
}

TEST(zoxDictGetters, StringOutputIsLeftAloneForAMissingKey) {
	const zoxDict dict("name", "value");
	// Unlike the numeric getters, this one takes no default here, so a caller may preset the
	// output and rely on it surviving a missing key.
	zoxStr out("keep");
	EXPECT_FALSE(dict.GetString("missing", out));
	EXPECT_STREQ(out.c_str(), "keep");
	EXPECT_TRUE(dict.GetString(zoxStr("name"), out));
	EXPECT_STREQ(out.c_str(), "value");
}

TEST(zoxDictGetters, ScannedGettersKeepTheDefaultWhereTheScanStops) {
	const zoxDict dict{{"full3", "1 2 3"}, {"two", "1 2"}, {"full4", "0.5 -1 2.25 4"}, {"junk", "abc"}};
	// Fields are filled from the left until the scan fails. "1 2" sets x and y, then z holds 0 or
	// 9 depending on the default passed. "abc" fills nothing, yet the key still counts as found.
	struct {
		const char* key;
		bool found;
		zoxVec3 plain;       // default (0, 0, 0)
		zoxVec3 withDefault; // default (9, 9, 9)
	} const vectors[] = {
		{"full3", true, {1, 2, 3}, {1, 2, 3}},
		{"two", true, {1, 2, 0}, {1, 2, 9}},
		{"junk", true, {0, 0, 0}, {9, 9, 9}},
		{"missing", false, {0, 0, 0}, {9, 9, 9}},
	};
	for (const auto& c : vectors) {
		// The 5s match neither default, so an expected default proves that the getter wrote it
		// rather than left the old value.
		zoxVec3 out(5, 5, 5);
		EXPECT_EQ(dict.GetVector(c.key, out), c.found) << c.key;
		EXPECT_TRUE(out.x == c.plain.x && out.y == c.plain.y && out.z == c.plain.z) << c.key;
		zoxVec3 outByStr(5, 5, 5);
		EXPECT_EQ(dict.GetVector(zoxStr(c.key), outByStr), c.found) << c.key;
		EXPECT_TRUE(outByStr.x == c.plain.x && outByStr.y == c.plain.y && outByStr.z == c.plain.z) << c.key;
		zoxVec3 withDefault(5, 5, 5);
		EXPECT_EQ(dict.GetVector(c.key, withDefault, zoxVec3(9, 9, 9)), c.found) << c.key;
		EXPECT_TRUE(withDefault.x == c.withDefault.x && withDefault.y == c.withDefault.y &&
			withDefault.z == c.withDefault.z) << c.key;
	}

	// The default without an argument is the identity rotation, so "1 2" becomes (1, 2, 0, 1): w
	// falls back to 1, not 0.
	struct {
		const char* key;
		bool found;
		zoxQuat plain;       // default (0, 0, 0, 1)
		zoxQuat withDefault; // default (7, 7, 7, 7)
	} const quats[] = {
		{"two", true, {1, 2, 0, 1}, {1, 2, 7, 7}},
		{"full4", true, {0.5f, -1, 2.25f, 4}, {0.5f, -1, 2.25f, 4}},
		{"missing", false, {0, 0, 0, 1}, {7, 7, 7, 7}},
	};
	for (const auto& c : quats) {
		zoxQuat out(5, 5, 5, 5);
		EXPECT_EQ(dict.GetQuaternion(zoxStr(c.key), out), c.found) << c.key;
		EXPECT_TRUE(out.x == c.plain.x && out.y == c.plain.y && out.z == c.plain.z && out.w == c.plain.w) << c.key;
		zoxQuat withDefault(5, 5, 5, 5);
		EXPECT_EQ(dict.GetQuaternion(c.key, withDefault, zoxQuat(7, 7, 7, 7)), c.found) << c.key;
		EXPECT_TRUE(withDefault.x == c.withDefault.x && withDefault.y == c.withDefault.y &&
			withDefault.z == c.withDefault.z && withDefault.w == c.withDefault.w) << c.key;
	}
}

TEST(zoxDictGetters, ColorReadsSignedBytesInEveryIntegerNotationAndKeepsAlpha) {
	// "0x10 010 -1" mixes hexadecimal, octal and a negative number, giving 16, 8 and 0xFF. In "511
	// -129 256" only the low byte of each number counts: 0x1FF gives 0xFF, -129 gives 0x7F and 256
	// gives 0.
	const zoxDict dict{{"orange", "255 128 0"}, {"notations", "0x10 010 -1"}, {"one", "7"}, {"wide", "511 -129 256"}};
	struct {
		const char* key;
		bool found;
		zoxColor expected;
	} const cases[] = {
		{"orange", true, {0xFF, 0x80, 0x00, 255}},
		{"notations", true, {16, 8, 0xFF, 255}},
		{"one", true, {7, 0, 0, 255}},
		{"wide", true, {0xFF, 0x7F, 0x00, 255}},
		{"missing", false, {0, 0, 0, 255}},
	};
	for (const auto& c : cases) {
		// The output starts with alpha 4 while the rows expect 255, so alpha is written even
		// though the text holds only three numbers, and for a missing key too.
		zoxColor out(1, 2, 3, 4);
		EXPECT_EQ(dict.GetColor(c.key, out), c.found) << c.key;
		EXPECT_EQ(out, c.expected) << c.key << ": got " << int(out.r) << " " << int(out.g) << " " << int(out.b) << " "
								   << int(out.a);
		zoxColor outByStr(1, 2, 3, 4);
		dict.GetColor(zoxStr(c.key), outByStr);
		EXPECT_EQ(outByStr, c.expected) << c.key;
	}
}

// ---------------------------------------------------------------------------
// Numbered lists

TEST(zoxDictLists, StringListStopsAtTheFirstGapAndAppends) {
	// Numbering starts at 1 and the first absent number ends the list. item_3 is absent, so item_4
	// is never reached.
	const zoxDict dict{{"item_1", "a"}, {"item_2", "b"}, {"item_4", "d"}, {"other_2", "x"}};
	zoxArray<zoxStr> out;
	// An entry already in the array must stay in front, since the list getters append instead of
	// clearing.
	out.Add(zoxStr("old"));
	EXPECT_TRUE(dict.GetStringList("item", out));
	EXPECT_EQ(ToVector(out), (std::vector<std::string>{"old", "a", "b"}));

	zoxArray<zoxStr> none;
	EXPECT_FALSE(dict.GetStringList("other", none)) << "a list must start at _1";
	EXPECT_EQ(none.Length(), 0u);
	EXPECT_FALSE(dict.GetStringList("absent", none));
}

TEST(zoxDictLists, TypedListsConvertEachValue) {
	// One set of values is read through several element types to show the differences: "70000"
	// wraps in a short but not in an int, and "1.75" is cut to 1 as an integer but kept as a
	// float.
	const zoxDict dict{{"n_1", "70000"}, {"n_2", "-3x"}, {"n_3", "1.75"}, {"v_1", "1 2 3"}, {"v_2", "4"}};
	zoxArray<short> shorts;
	EXPECT_TRUE(dict.GetInt16List("n", shorts));
	ASSERT_EQ(shorts.Length(), 3u);
	EXPECT_EQ(shorts[0], static_cast<short>(4464));
	EXPECT_EQ(shorts[1], -3);
	EXPECT_EQ(shorts[2], 1);

	zoxArray<int> ints;
	EXPECT_TRUE(dict.GetInt32List("n", ints));
	ASSERT_EQ(ints.Length(), 3u);
	EXPECT_EQ(ints[0], 70000);

	zoxArray<float> floats;
	EXPECT_TRUE(dict.GetFloatList("n", floats));
	ASSERT_EQ(floats.Length(), 3u);
	EXPECT_FLOAT_EQ(floats[2], 1.75f);
	EXPECT_FLOAT_EQ(floats[1], -3.0f);

	zoxArray<zoxVec3> vectors;
	EXPECT_TRUE(dict.GetVec3List("v", vectors));
	ASSERT_EQ(vectors.Length(), 2u);
	EXPECT_TRUE(vectors[0].x == 1 && vectors[0].y == 2 && vectors[0].z == 3);
	EXPECT_TRUE(vectors[1].x == 4 && vectors[1].y == 0 && vectors[1].z == 0) << "missing fields are 0";

	zoxArray<int> empty;
	EXPECT_FALSE(dict.GetInt32List("none", empty));
	// floats still holds three entries from the call above; a list that is not found must leave
	// them in place.
	EXPECT_FALSE(dict.GetFloatList("none", floats));
	EXPECT_EQ(floats.Length(), 3u);
}

TEST(zoxDictLists, JoinedListDropsOnlyTheTrailingSeparator) {
	// A separator follows each value and the last one is then taken off. For "tail" the text grows
	// to "x,,y,," and ends as "x,,y,", so commas that belong to the values remain. The separator
	// '\0' means joining with nothing between.
	const zoxDict dict{{"ab_1", "a"}, {"ab_2", "b"}, {"tail_1", "x,"}, {"tail_2", "y,"}, {"blank_1", ""}};
	struct {
		const char* base;
		char separator;
		bool found;
		const char* expected;
	} const cases[] = {
		{"ab", ',', true, "a,b"},
		{"ab", '\0', true, "ab"},
		{"none", ',', false, ""},
		{"tail", ',', true, "x,,y,"}, // only the separator added last goes
		{"blank", ';', true, ""},
	};
	for (const auto& c : cases) {
		// The output is replaced, not appended to, and it is emptied even when no list is found.
		zoxStr out("stale");
		EXPECT_EQ(dict.GetJoinedStringList(c.base, out, c.separator), c.found) << c.base;
		EXPECT_STREQ(out.c_str(), c.expected) << c.base << " with '" << c.separator << "'";
	}
}

// ---------------------------------------------------------------------------
// Filling and lookup

TEST(zoxDictFilling, AddKeepsDuplicatesAndSetAddReplaces) {
	zoxDict dict;
	dict.Add("k", "first");
	// Add does not look for an existing key. Both entries stay, and Find returns the newer because
	// it sits closer to the head of the chain.
	dict.Add(zoxStr("k"), zoxStr("second"));
	EXPECT_EQ(dict.Count(), 2u);
	EXPECT_STREQ(dict.Find("k")->m_value.c_str(), "second") << "the key added last is found";

	// SetAdd changes the entry that Find would return and hands back a pointer to it. The older
	// duplicate holding "first" is not removed, hence the count stays at 2.
	zoxHashKey* replaced = dict.SetAdd("k", "third");
	EXPECT_EQ(dict.Count(), 2u) << "SetAdd of an existing key must not add";
	EXPECT_EQ(replaced, dict.Find("k"));
	EXPECT_STREQ(replaced->m_value.c_str(), "third");

	zoxHashKey* added = dict.SetAdd("new", "v");
	EXPECT_EQ(dict.Count(), 3u);
	EXPECT_EQ(added, dict.Find(zoxStr("new")));

	// A value taken from the entry itself survives being set again.
	dict.SetAdd("new", dict.Find("new")->m_value.c_str());
	EXPECT_STREQ(dict.Find("new")->m_value.c_str(), "v");
}

TEST(zoxDictFilling, LookupsAreCaseSensitive) {
	const zoxDict dict("Name", "v");
	EXPECT_TRUE(dict.HasKey("Name"));
	EXPECT_FALSE(dict.HasKey("name"));
	EXPECT_FALSE(dict.HasKey(zoxStr("NAME")));
	EXPECT_EQ(dict.Find("name"), nullptr);
}

TEST(zoxDictFilling, SetValueChangesOnlyExistingKeys) {
	zoxDict dict("a", "1");
	dict.SetValue(zoxStr("a"), zoxStr("2"));
	// SetValue has no effect for an absent key, where SetAdd would create the entry.
	dict.SetValue(zoxStr("b"), zoxStr("3"));
	EXPECT_STREQ(dict.Find("a")->m_value.c_str(), "2");
	EXPECT_FALSE(dict.HasKey("b"));
	EXPECT_EQ(dict.Count(), 1u);
}

TEST(zoxDictFilling, SetAddAllAndInitializerListsApplyPairsInOrder) {
	zoxDict dict;
	// The third pair names "a" again, so it replaces "1" with "3" and leaves two entries.
	dict.SetAddAll("a", "1", "b", "2", "a", "3");
	EXPECT_EQ(dict.Count(), 2u);
	EXPECT_STREQ(dict.Find("a")->m_value.c_str(), "3");
	dict.SetAdd({{"b", "4"}, {"c", "5"}});
	EXPECT_EQ(dict.Count(), 3u);
	EXPECT_STREQ(dict.Find("b")->m_value.c_str(), "4");
	// Add, unlike SetAdd, makes a second "c". The count rises to 4 and the newer value hides "5".
	dict.Add({{"c", "6"}});
	EXPECT_EQ(dict.Count(), 4u);
	EXPECT_STREQ(dict.Find("c")->m_value.c_str(), "6");
}

TEST(zoxDictFilling, MergeLetsTheOtherDictionaryWin) {
	// "x" is on both sides and takes the right-hand value, "y" is brought in, and "z" survives
	// because the other side lacks it.
	zoxDict dict{{"x", "0"}, {"z", "3"}};
	const zoxDict other{{"x", "1"}, {"y", "2"}};
	dict |= other;
	EXPECT_EQ(dict.Count(), 3u);
	const std::map<std::string, std::string> expected{{"x", "1"}, {"y", "2"}, {"z", "3"}};
	for (const auto& [key, value] : expected) {
		ASSERT_TRUE(dict.HasKey(key.c_str())) << key;
		EXPECT_EQ(std::string(dict.Find(key.c_str())->m_value.c_str()), value) << key;
	}
	// Both operands are the same object here, so the merge must neither duplicate entries nor lose
	// any while it reads them.
	dict |= dict;
	EXPECT_EQ(dict.Count(), 3u) << "merging a dictionary into itself changes nothing";
}

TEST(zoxDictFilling, EmptyKeepsTheBucketsAndCopyIsDeep) {
	zoxDict dict;
	// Sixty insertions are enough to force growth, so the size checks below compare against a size
	// that differs from that of a fresh dictionary.
	for (int i = 0; i < 60; ++i) {
		dict.Add(KeyName(i).c_str(), "v");
	}
	const uint64_t grownSize = dict.Size();
	ASSERT_GT(grownSize, 53u);

	zoxDict copy(dict);
	EXPECT_EQ(copy.Size(), grownSize);
	EXPECT_EQ(copy.Count(), 60u);
	EXPECT_FLOAT_EQ(copy.Load(), dict.Load());
	EXPECT_EQ(WalkOrder(copy), WalkOrder(dict)) << "a copy must keep every chain's order";

	// Only the entries go. Keeping the bucket count means that refilling to the same level needs
	// no new growth.
	dict.Empty();
	EXPECT_EQ(dict.Count(), 0u);
	EXPECT_EQ(dict.Load(), 0.0f);
	EXPECT_EQ(dict.Size(), grownSize);
	EXPECT_EQ(dict.begin(), dict.end());
	EXPECT_TRUE(copy.HasKey(KeyName(5).c_str())) << "emptying the source must not touch the copy";

	// Self-assignment must not empty the dictionary before copying from it.
	copy = copy;
	EXPECT_EQ(copy.Count(), 60u);
	zoxDict assigned;
	assigned = copy;
	EXPECT_EQ(WalkOrder(assigned), WalkOrder(copy));
}

TEST(zoxDictFilling, AllKeyNamesFollowTheIterationOrder) {
	const zoxDict dict{{"alpha", "1"}, {"beta", "2"}, {"gamma", "3"}};
	zoxArray<zoxStr> names;
	// The names are added behind what the array already holds, in the same order as iteration.
	names.Add(zoxStr("before"));
	dict.GetAllKeyNames(names);
	std::vector<std::string> expected{"before"};
	for (const std::string& key : WalkOrder(dict)) {
		expected.push_back(key);
	}
	EXPECT_EQ(ToVector(names), expected);
	EXPECT_EQ(names.Length(), 4u);
}

// ---------------------------------------------------------------------------
// Chains and growth

TEST(zoxDictTable, NewEntriesGoToTheHeadOfTheirBucketChain) {
	// Three entries stay far below the growth limit, so the table still has 53 buckets and the
	// names chosen for that size share bucket 11.
	const std::vector<std::string> keys = KeysInBucket(11, {53}, 3);
	zoxDict dict;
	for (const std::string& key : keys) {
		dict.Add(key.c_str(), "v");
	}
	EXPECT_EQ(ChainOf(dict, 11), (std::vector<std::string>{keys[2], keys[1], keys[0]}));
	// m_qwHash is compared with a 32-bit value, so its upper half has to be 0.
	for (const zoxHashKey& entry : dict) {
		EXPECT_EQ(entry.m_qwHash, ReferenceHash(entry.m_key.c_str())) << "the hash is the key's zero-extended";
	}
}

TEST(zoxDictTable, GrowsOnlyWhenTheLoadBeforeAnInsertionIsAboveThreeQuarters) {
	zoxDict dict;
	EXPECT_EQ(dict.Size(), 53u);
	// The limit for 53 buckets is 39.75 entries. The 40th insertion sees 39 and leaves the table
	// alone; the 41st sees 40, about 0.755, and grows it before linking the new entry.
	for (int i = 0; i < 40; ++i) {
		dict.Add(KeyName(i).c_str(), "v");
	}
	EXPECT_EQ(dict.Size(), 53u) << "the 40th Add sees 39/53 and must not grow";
	dict.Add(KeyName(40).c_str(), "v");
	EXPECT_EQ(dict.Size(), 97u) << "the 41st Add sees 40/53 and grows first";
	EXPECT_FLOAT_EQ(dict.Load(), 41.0f / 97.0f);
}

TEST(zoxDictTable, GrowthWalksThePrimeTableAndStopsAtItsEnd) {
	zoxDict dict;
	std::vector<uint64_t> sizes{dict.Size()};
	// The total must exceed the last size, 98317, for the load to pass 1: 100000 / 98317 is about
	// 1.017.
	const int total = 100000;
	for (int i = 0; i < total; ++i) {
		char key[16];
		std::snprintf(key, sizeof(key), "n%d", i);
		dict.Add(key, "");
		// Recording only changes of size yields the sequence of growth steps, which must match the
		// prime table with no step skipped or repeated.
		if (dict.Size() != sizes.back()) {
			sizes.push_back(dict.Size());
		}
	}
	const std::vector<uint64_t> primes(std::begin(zoxDict::dictPrimes), std::end(zoxDict::dictPrimes));
	EXPECT_EQ(sizes, primes);
	EXPECT_EQ(dict.Size(), 98317u);
	EXPECT_EQ(dict.Count(), static_cast<uint64_t>(total));
	EXPECT_GT(dict.Load(), 1.0f) << "past the last prime the load keeps rising";
	EXPECT_TRUE(dict.HasKey("n0"));
	EXPECT_TRUE(dict.HasKey("n99999"));
}

TEST(zoxDictTable, GrowthKeepsTheWalkOrderWithinEachNewBucket) {
	// Two keys sharing a bucket both before and after growth keep B before A.
	const std::vector<std::string> pair = KeysInBucket(5, {53, 97}, 2);
	zoxDict dict;
	dict.Add(pair[0].c_str(), "A");
	dict.Add(pair[1].c_str(), "B");
	// With the two paired keys this makes 40 entries, the most that 53 buckets take before the
	// next insertion grows the table.
	for (int i = 0; i < 38; ++i) {
		dict.Add(("filler" + std::to_string(i)).c_str(), "");
	}
	ASSERT_EQ(dict.Size(), 53u);
	// Taken right before the growth, so the position of every key except "trigger" is known.
	const std::vector<std::string> before = WalkOrder(dict);
	dict.Add("trigger", "");
	ASSERT_EQ(dict.Size(), 97u);
	const std::vector<std::string> chain = ChainOf(dict, 5);
	// The fillers may land in the same bucket, so the pair is looked up by name instead of by a
	// fixed index.
	const auto a = std::find(chain.begin(), chain.end(), pair[0]);
	const auto b = std::find(chain.begin(), chain.end(), pair[1]);
	ASSERT_TRUE(a != chain.end() && b != chain.end()) << "both keys must share bucket 5 of 97";
	EXPECT_LT(b, a) << "the key added later must stay ahead in its chain";

	// Every new chain lists its keys in the order of the old walk.
	std::map<std::string, size_t> oldPosition;
	for (size_t i = 0; i < before.size(); ++i) {
		oldPosition[before[i]] = i;
	}
	// Positions must rise strictly along each chain. Linking moved entries at the head while
	// walking the old table forwards would reverse them and fail here.
	for (uint64_t bucket = 0; bucket < dict.Size(); ++bucket) {
		size_t last = 0;
		bool first = true;
		for (const std::string& key : ChainOf(dict, bucket)) {
			if (key == "trigger") {
				continue; // inserted after the growth, at a head
			}
			ASSERT_TRUE(oldPosition.count(key)) << key;
			if (!first) {
				EXPECT_LT(last, oldPosition[key]) << "bucket " << bucket << " reordered " << key;
			}
			last = oldPosition[key];
			first = false;
		}
	}
}

TEST(zoxDictTable, HashKeyLinksAndUnlinks) {
	// m_ppLink holds the address of the pointer that leads to the entry: the slot for the head,
	// otherwise the m_pNext of the entry before it. Remove can therefore unlink without searching
	// the chain, provided that the follower's m_ppLink is updated too.
	zoxHashKey* slot = nullptr;
	zoxHashKey a("a", "1");
	zoxHashKey b("b", "2");
	a.Insert(&slot);
	b.Insert(&slot);
	EXPECT_EQ(slot, &b);
	EXPECT_EQ(b.m_pNext, &a);
	EXPECT_EQ(a.m_ppLink, &b.m_pNext);
	b.Remove();
	EXPECT_EQ(slot, &a) << "removing the head hands the slot to the next entry";
	EXPECT_EQ(a.m_ppLink, &slot);
	EXPECT_EQ(b.m_pNext, nullptr);
	EXPECT_EQ(b.m_ppLink, nullptr);
	a.Remove();
	EXPECT_EQ(slot, nullptr);

	// A copy takes the key and hash but not the links, because it is in no chain itself.
	const zoxHashKey copy(a);
	EXPECT_STREQ(copy.m_key.c_str(), "a");
	EXPECT_EQ(copy.m_qwHash, a.m_qwHash);
	EXPECT_EQ(copy.m_ppLink, nullptr);
	const zoxHashKey blank;
	EXPECT_EQ(blank.m_qwHash, 0u);
	EXPECT_TRUE(blank.m_key.IsEmpty());
}

// ---------------------------------------------------------------------------
// Text block form

TEST(zoxDictText, BlockLayoutMatchesTheDefinitionFileForm) {
	// With includeEmpty false, a pair without a value is left out, but the name line and both
	// braces are still written.
	const zoxDict one("k", "v");
	zoxDict withEmpty;
	withEmpty.Add("blank", "");
	struct {
		const zoxDict* dict;
		const char* name;
		const char* extra;
		bool includeEmpty;
		const char* expected;
	} const cases[] = {
		{&one, "profile", nullptr, true, "profile\n{\n    k \"v\"\n}\n\n"},
		{&one, "Enemy", "3", false, "Enemy 3\n{\n    k \"v\"\n}\n\n"},
		{&withEmpty, "profile", nullptr, false, "profile\n{\n}\n\n"},
		{&withEmpty, "profile", nullptr, true, "profile\n{\n    blank \"\"\n}\n\n"},
	};
	for (const auto& c : cases) {
		// ToString appends to the text it is given, so the prefix must remain; Serialize writes
		// the block alone.
		zoxStr text("prefix:");
		c.dict->ToString(text, c.name, c.extra, c.includeEmpty);
		EXPECT_EQ(std::string(text.c_str()), std::string("prefix:") + c.expected);

		RecordingFileHandle file;
		EXPECT_TRUE(c.dict->Serialize(&file, c.name, c.extra, c.includeEmpty));
		EXPECT_EQ(file.written, c.expected);
	}
}

TEST(zoxDictText, SerializeReportsAFailedWrite) {
	const zoxDict dict("k", "v");
	RecordingFileHandle file;
	file.failWrites = true;
	EXPECT_FALSE(dict.Serialize(&file, "profile", nullptr, true));
	// A null file handle is reported as a failure, like a refused write.
	EXPECT_FALSE(dict.Serialize(nullptr, "profile", nullptr, true));
}

// How each value reads back is checked with the real lexer (zoxLexerDictBlocks);
// here: the file form is the text form, whatever the value holds.
TEST(zoxDictText, SerializeWritesWhatToStringBuilds) {
	// The literal "a\x7f" "b" is split because b is a hexadecimal digit and would otherwise join
	// the escape. The last value carries bytes above 0x7F.
	const char* const values[] = {"simple words", "one\ntwo\r\nthree\ttab", "say \"hi\"", "a\x7f" "b", "caf\xc3\xa9"};
	const std::string longValue(700, 'w');
	std::vector<std::string> cases(std::begin(values), std::end(values));
	cases.push_back(longValue);
	for (const std::string& value : cases) {
		// The key contains a space, so the comparison also covers keys that are not a single word.
		const zoxDict dict("two words", value.c_str());
		zoxStr text;
		dict.ToString(text, "profile", nullptr, true);
		RecordingFileHandle file;
		ASSERT_TRUE(dict.Serialize(&file, "profile", nullptr, true));
		EXPECT_EQ(file.written, std::string(text.c_str())) << "value '" << value << "'";
	}
}
