/*
 * Exercises the string class through its text, length and capacity, mostly with tables of input
 * and expected result. Capacity matters throughout: ordinary construction rounds up, appends grow
 * by at least doubling, and a few operations ask for exact sizes. Further tests compare the hashes
 * with a byte-by-byte definition, and cover UTF-8 conversion, the shared formatting buffers and
 * removal of terminal controls. The file tests replace the process-wide base folder provider and
 * must put the old one back.
 */
#include "framework/zoxStr.h"

#include "framework/zoxArray.h"
#include "framework/zoxBaseFolder.h"
#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <utility>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> ToVectorStr(const zoxArray<zoxStr>& array) {
	std::vector<std::string> out;
	for (uint32_t i = 0; i < array.Length(); ++i) {
		// Passes the length explicitly, so a zero byte inside an element would not cut it short in
		// the comparison.
		out.emplace_back(array[i].c_str(), static_cast<size_t>(array[i].Length()));
	}
	return out;
}

// Bytes from the terminator to the end of the array must be zero after operations that zero or truncate.
bool TailIsZeroed(zoxStr& s) {
	// Starts at the terminator itself, so a missing terminator fails as well as old text left
	// behind it.
	for (int32_t i = s.Length(); i < s.Capacity(); ++i) {
		if (s.Data()[i] != '\0') {
			return false;
		}
	}
	return true;
}

}

TEST(zoxStrCapacity, ConstructionRoundsToNextMultipleOf32Above) {
	struct {
		size_t length;
		int32_t capacity;
	} const cases[] = {{0, 32}, {1, 32}, {31, 32}, {32, 64}, {63, 64}, {64, 96}, {100, 128}};
	for (const auto& c : cases) {
		const std::string text(c.length, 'x');
		const zoxStr s(text.c_str());
		EXPECT_EQ(s.Length(), static_cast<int32_t>(c.length));
		EXPECT_EQ(s.Capacity(), c.capacity) << "length " << c.length;
	}
	const zoxStr empty;
	EXPECT_EQ(empty.Capacity(), 32);
	EXPECT_STREQ(empty.c_str(), "");
	// The cast names the overload, since a bare null could match more than one constructor. The
	// result is an ordinary empty string with its own array.
	const zoxStr fromNull(static_cast<const char*>(nullptr));
	EXPECT_EQ(fromNull.Capacity(), 32);
}

TEST(zoxStrCapacity, AppendGrowsOnlyWhenTheTerminatorNoLongerFits) {
	// 30 characters, one more and the terminator make exactly 32 bytes, so the array stays where
	// it is. Starting from 31 the same append needs 33 bytes and moves to 64.
	zoxStr thirty(std::string(30, 'a').c_str());
	const char* before = thirty.c_str();
	thirty.Concat('b');
	EXPECT_EQ(thirty.Capacity(), 32);
	EXPECT_EQ(thirty.c_str(), before) << "appending to a 30-byte string must not reallocate";

	zoxStr thirtyOne(std::string(31, 'a').c_str());
	thirtyOne.Concat('b');
	EXPECT_EQ(thirtyOne.Capacity(), 64);
	EXPECT_EQ(thirtyOne.Length(), 32);
	std::string expected(31, 'a');
	expected.push_back('b');
	EXPECT_EQ(std::string(thirtyOne.c_str()), expected);
}

TEST(zoxStrCapacity, AppendsAtLeastDoubleTheArraySoBuildingATextIsLinear) {
	zoxStr s;
	int32_t capacity = s.Capacity();
	int growths = 0;
	const int32_t count = 100000;
	for (int32_t i = 0; i < count; ++i) {
		s.Concat(static_cast<char>('a' + i % 26));
		// Looks at the appends that changed the capacity. Eleven doublings would reach 65536, too
		// few for 100000 characters, so a twelfth is needed.
		if (s.Capacity() != capacity) {
			EXPECT_GE(s.Capacity(), 2 * capacity) << "at length " << s.Length();
			EXPECT_EQ(s.Capacity() % 32, 0) << "at length " << s.Length();
			capacity = s.Capacity();
			++growths;
		}
	}
	// 32 doubled 12 times holds 131072 bytes.
	EXPECT_EQ(growths, 12);
	ASSERT_EQ(s.Length(), count);
	EXPECT_EQ(s[count - 1], static_cast<char>('a' + (count - 1) % 26));
	EXPECT_TRUE(TailIsZeroed(s));

	// A long append still takes the rule's size when that is larger.
	zoxStr small("ab");
	// The text needs 2 + 100 + 1 = 103 bytes. Doubling 32 gives 64, which is too small, so the
	// rounded size of 128 is used.
	small.Concat(std::string(100, 'c').c_str());
	EXPECT_EQ(small.Capacity(), 128);
	EXPECT_TRUE(TailIsZeroed(small));
}

TEST(zoxStrCapacity, NeverShrinksOnAssignmentTruncationOrErase) {
	zoxStr s(std::string(70, 'q').c_str());
	ASSERT_EQ(s.Capacity(), 96);
	s = "abc";
	EXPECT_EQ(s.Capacity(), 96);
	EXPECT_STREQ(s.c_str(), "abc");
	EXPECT_TRUE(TailIsZeroed(s)) << "old text must not linger after the terminator";
	// Truncating leaves one character and erasing it leaves none, yet the 96 bytes taken for the
	// first text are kept.
	s.Truncate(1);
	s.Erase(0, 1);
	EXPECT_EQ(s.Capacity(), 96);
	EXPECT_TRUE(TailIsZeroed(s));
}

TEST(zoxStrCapacity, ExplicitCapacityLeftRightAndResizeAreExceptions) {
	// The cast to size_t selects the constructor that takes a capacity, and that number is used as
	// given without rounding.
	const zoxStr sized(static_cast<size_t>(10));
	EXPECT_EQ(sized.Capacity(), 10);
	EXPECT_EQ(sized.Length(), 0);

	const zoxStr text("hello world");
	EXPECT_EQ(text.Left(5).Capacity(), 6);
	EXPECT_STREQ(text.Left(5).c_str(), "hello");
	EXPECT_EQ(text.Right(5).Capacity(), 6);
	EXPECT_STREQ(text.Right(5).c_str(), "world");
	EXPECT_STREQ(text.Left(50).c_str(), "hello world");
	// The capacity follows the number asked for, 50 plus the terminator, although the text has
	// just 11 characters.
	EXPECT_EQ(text.Left(50).Capacity(), 51);

	zoxStr resized(std::string(70, 'z').c_str());
	// The request of 10 is rounded up to 32, and the kept text is cut to the 31 characters that
	// fit before the terminator.
	resized.Resize(10, true);
	EXPECT_EQ(resized.Capacity(), 32);
	EXPECT_EQ(std::string(resized.c_str()), std::string(31, 'z'));

	zoxStr checked("abc");
	// The size given is that of the whole array, terminator included, so 64 stays 64 while 65
	// moves on to 96. The second argument decides whether the text survives a regrowth.
	checked.CheckSize(64, true);
	EXPECT_EQ(checked.Capacity(), 64);
	EXPECT_STREQ(checked.c_str(), "abc");
	checked.CheckSize(10, false);
	EXPECT_EQ(checked.Capacity(), 64) << "CheckSize never shrinks";
	checked.CheckSize(65, false);
	EXPECT_EQ(checked.Capacity(), 96);
	EXPECT_EQ(checked.Length(), 0);
}

TEST(zoxStrMove, SourceIsLeftWithoutArrayAndCopiesAsEmpty) {
	zoxStr source("moving text");
	zoxStr target(std::move(source));
	EXPECT_STREQ(target.c_str(), "moving text");
	// The array has moved to the target, so the source has no storage and Data returns null until
	// something is assigned to it.
	EXPECT_EQ(source.Data(), nullptr);
	EXPECT_EQ(source.Length(), 0);
	EXPECT_EQ(source.Capacity(), 0);

	// Copying a string without an array gives a normal empty string with 32 bytes, not another one
	// without storage.
	const zoxStr copy(source);
	EXPECT_EQ(copy.Capacity(), 32);
	EXPECT_STREQ(copy.c_str(), "");

	source = "alive again";
	EXPECT_STREQ(source.c_str(), "alive again");

	zoxStr assigned;
	assigned = std::move(target);
	EXPECT_STREQ(assigned.c_str(), "moving text");
	EXPECT_EQ(target.Capacity(), 0);
}

TEST(zoxStrAssign, SelfAndAliasedAssignmentsKeepText) {
	zoxStr s("abcdef");
	const zoxStr& alias = s;
	s = alias;
	EXPECT_STREQ(s.c_str(), "abcdef");
	// The source points into the string's own array two characters on, so source and destination
	// overlap during the copy.
	s = s.c_str() + 2;
	EXPECT_STREQ(s.c_str(), "cdef");
	// The first appended byte lands on the terminator that also ends the source, so the length
	// must be known before copying starts.
	s.Concat(s.c_str());
	EXPECT_STREQ(s.c_str(), "cdefcdef");
	// 31 + 31 + 1 = 63 bytes no longer fit in 32, so the array is replaced while the source still
	// points into the old one. Freeing it before the copy would lose the text.
	zoxStr big(std::string(31, 'k').c_str());
	big.Concat(big.c_str());
	EXPECT_EQ(std::string(big.c_str()), std::string(62, 'k')) << "appending itself across a regrowth";
	s = true;
	EXPECT_STREQ(s.c_str(), "true");
	s = false;
	EXPECT_STREQ(s.c_str(), "false");
}

TEST(zoxStrAppend, OperatorsAndConcatForms) {
	zoxStr s("a");
	s += zoxStr("b");
	s += "c";
	s += 'd';
	s += true;
	EXPECT_STREQ(s.c_str(), "abcdtrue");
	EXPECT_STREQ((zoxStr("n=") + 5).c_str(), "n=5");
	// Floats are written with six decimals, as printf does for %f.
	EXPECT_STREQ((zoxStr("f=") + 1.5f).c_str(), "f=1.500000");
	EXPECT_STREQ((zoxStr("b=") + false).c_str(), "b=false");
	EXPECT_STREQ(("pre" + zoxStr("fix")).c_str(), "prefix");

	zoxStr bytes("x");
	// The explicit count carries the zero byte along, so the length becomes 1 + 3 = 4 although the
	// text appears to end after two characters.
	bytes.Concat("a\0b", 3);
	EXPECT_EQ(bytes.Length(), 4);
	// This exceeds 32 bytes and forces a regrowth, which must copy by length: copying up to the
	// first zero would lose the b.
	bytes.Concat(std::string(40, 'y').c_str());
	EXPECT_EQ(bytes.Length(), 44) << "bytes after an embedded NUL survive a regrowth";
	EXPECT_EQ(std::memcmp(bytes.c_str(), "xa\0by", 5), 0);
}

TEST(zoxStrEdit, InsertTable) {
	// Positions from 0 up to and including the length are accepted. A position outside that range,
	// or null text, leaves the string unchanged.
	struct {
		const char* text;
		const char* inserted;
		int32_t position;
		const char* expected;
	} const cases[] = {
		{"ab", "xy", 1, "axyb"},
		{"ab", "xy", 0, "xyab"},
		{"ab", "xy", 2, "abxy"},
		{"ab", "xy", 3, "ab"},
		{"ab", "xy", -1, "ab"},
		{"ab", nullptr, 1, "ab"},
	};
	for (const auto& c : cases) {
		zoxStr s(c.text);
		s.Insert(c.inserted, c.position);
		EXPECT_STREQ(s.c_str(), c.expected) << "insert at " << c.position;
	}
}

TEST(zoxStrEdit, TruncateAndEraseTable) {
	struct {
		const char* text;
		size_t start;
		size_t count;
		const char* expected;
	} const erases[] = {
		{"abcdef", 1, 2, "adef"},
		{"abcdef", 4, 100, "abcd"},
		{"abcdef", 2, zoxStr::npos, "ab"},
		{"abcdef", 0, 0, "abcdef"},
		{"abcdef", 6, 1, "abcdef"},
	};
	for (const auto& c : erases) {
		zoxStr s(c.text);
		s.Erase(c.start, c.count);
		EXPECT_STREQ(s.c_str(), c.expected) << "erase " << c.start << "," << c.count;
		EXPECT_EQ(s.Length(), static_cast<int32_t>(std::strlen(c.expected)));
		EXPECT_TRUE(TailIsZeroed(s));
	}
	zoxStr s("abc");
	// Truncating to more than the length changes nothing and doesn't pad the text.
	s.Truncate(5);
	EXPECT_STREQ(s.c_str(), "abc");
	s.Truncate(0);
	EXPECT_STREQ(s.c_str(), "");
}

TEST(zoxStrEdit, CaseAndReplaceTouchOnlyChosenBytes) {
	// The byte E9 is a letter in some single-byte encodings, but case conversion leaves it alone
	// and changes ASCII letters.
	zoxStr s("aZ\xE9!");
	s.ToUpper();
	EXPECT_STREQ(s.c_str(), "AZ\xE9!");
	s.ToLower();
	EXPECT_STREQ(s.c_str(), "az\xE9!");

	zoxStr r("a-b_c d");
	// The first argument is a set of characters, not a substring, and the result is the number
	// replaced: one hyphen and one underscore. ReplaceNot turns the set round and changes the two
	// dots and the space.
	EXPECT_EQ(r.Replace("-_", '.'), 2);
	EXPECT_STREQ(r.c_str(), "a.b.c d");
	EXPECT_EQ(r.ReplaceNot("abcd", '#'), 3);
	EXPECT_STREQ(r.c_str(), "a#b#c#d");
}

TEST(zoxStrPaths, SlashAndStripTable) {
	enum op_e { NORMALIZE, NORMALIZE_EX, STRIP_PATH, STRIP_EXTENSION, STRIP_FILE };
	// The extended form also joins runs of slashes and drops the last one, except when it is the
	// whole path. StripExtension cuts at the last dot even if that lies in a folder name, so a.b/c
	// becomes a. StripFile leaves folder/name whole, which has no dot, but cuts a/b.c/d back to
	// a/b.c/.
	struct {
		op_e op;
		const char* text;
		const char* expected;
	} const cases[] = {
		{NORMALIZE, "a\\b\\c", "a/b/c"},
		{NORMALIZE_EX, "a\\\\b//c/", "a/b/c"},
		{NORMALIZE_EX, "/", "/"},
		{NORMALIZE_EX, "///", "/"},
		{NORMALIZE_EX, "//a", "/a"},
		{STRIP_PATH, "dir/sub\\file.txt", "file.txt"},
		{STRIP_PATH, "file.txt", "file.txt"},
		{STRIP_EXTENSION, "a.b/c", "a"},
		{STRIP_EXTENSION, "dir/file.tar.gz", "dir/file.tar"},
		{STRIP_EXTENSION, ".hidden", ""},
		{STRIP_EXTENSION, "noext", "noext"},
		{STRIP_FILE, "folder/name", "folder/name"},
		{STRIP_FILE, "a/b.c/d", "a/b.c/"},
		{STRIP_FILE, "dir/file.txt", "dir/"},
		{STRIP_FILE, "file.txt", "file.txt"},
	};
	for (const auto& c : cases) {
		zoxStr s(c.text);
		switch (c.op) {
			case NORMALIZE: s.NormalizeSlashes(); break;
			case NORMALIZE_EX: s.NormalizeSlashesEx(); break;
			case STRIP_PATH: s.StripPath(); break;
			case STRIP_EXTENSION: s.StripExtension(); break;
			case STRIP_FILE: s.StripFile(); break;
		}
		EXPECT_STREQ(s.c_str(), c.expected) << "op " << c.op << " on '" << c.text << "'";
		EXPECT_EQ(s.Length(), static_cast<int32_t>(std::strlen(c.expected)));
	}
}

TEST(zoxStrSearch, FindAndIndexTable) {
	const zoxStr s("abcabc");
	EXPECT_EQ(s.IndexOf("ca"), 2);
	// Searching for empty text finds nothing here, whereas the C function strstr would report
	// position 0.
	EXPECT_EQ(s.IndexOf(""), -1);
	EXPECT_EQ(s.IndexOf("zz"), -1);
	EXPECT_EQ(zoxStr::IndexOf("aab", "ab"), 1);
	EXPECT_EQ(s.Find("bc", 0), 1);
	EXPECT_EQ(s.Find("bc", 2), 4);
	// A start at the length is accepted and simply finds nothing.
	EXPECT_EQ(s.Find("bc", 6), -1);
	EXPECT_EQ(s.Find("zz", 0), -1);
	// Matches any one character of the set, so cb finds the b at 1 although the pair cb does not
	// occur in the text.
	EXPECT_EQ(s.FindFirstOf("cb", 0), 1);
	EXPECT_EQ(s.FindFirstOf("cb", 3), 4);
	EXPECT_EQ(s.FindFirstOf("z", 0), -1);
	EXPECT_EQ(s.FindFirstOf("a", 6), -1);
	EXPECT_EQ(s.FindFirstNotOf("ab", 0), 2);
	EXPECT_EQ(s.FindFirstOf('c'), 2);
	EXPECT_EQ(s.FindFirstOf('\0'), 6) << "NUL finds the terminator";
	EXPECT_EQ(zoxStr().FindFirstOf('a'), -1);
	EXPECT_EQ(s.FindLastOf('a'), 3);
	EXPECT_EQ(s.FindLastOf('z'), -1);
	// The last character that is an a or a b is the b at 4.
	EXPECT_EQ(s.FindLastOf("ab"), 4);
	EXPECT_EQ(s.FindLastOf("xyz"), -1);
	EXPECT_TRUE(s.Contains("cab"));
	EXPECT_FALSE(s.Contains("cba"));
	EXPECT_TRUE(zoxStr::Contains("haystack", "st"));
	EXPECT_TRUE(s.StartsWith(zoxStr("abc")));
	// Empty text is a prefix of anything, unlike IndexOf, which rejects it.
	EXPECT_TRUE(s.StartsWith(zoxStr()));
	EXPECT_FALSE(s.StartsWith(zoxStr("abcabcd")));
	EXPECT_FALSE(s.StartsWith(zoxStr("b")));
}

// Both comparisons return true when the texts differ, so they can't be read as an equality test.
// The less-than operator is what gives an order.
TEST(zoxStrCompare, DiffersRatherThanOrders) {
	struct {
		const char* a;
		const char* b;
		bool caseDiffers;
		bool noCaseDiffers;
	} const cases[] = {
		{"abc", "abc", false, false},
		{"abc", "ABC", true, false},
		{"abc", "abd", true, true},
		{"abc", "ab", true, true},
		{"", "", false, false},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxStr::CompareCase(c.a, c.b), c.caseDiffers) << c.a << " vs " << c.b;
		EXPECT_EQ(zoxStr::Compare(zoxStr(c.a), zoxStr(c.b)), c.noCaseDiffers) << c.a << " vs " << c.b;
	}
	EXPECT_TRUE(zoxStr("abc") < zoxStr("abd"));
	EXPECT_FALSE(zoxStr("b") < zoxStr("a"));
	EXPECT_EQ(zoxStr("Hello").StrCaseCmp("hELLO"), 0);
	// The first three letters agree apart from case. The fourth compares l with P, so a count of 4
	// finds a difference.
	EXPECT_EQ(zoxStr("Hello").StrNCaseCmp("HELP", 3), 0);
	EXPECT_NE(zoxStr("Hello").StrNCaseCmp("HELP", 4), 0);
}

TEST(zoxStrBuild, SubstrMidAndReplaceSubstr) {
	const zoxStr s("hello world");
	EXPECT_STREQ(s.Substr(6, 5).c_str(), "world");
	EXPECT_STREQ(s.Substr(6, 50).c_str(), "world");
	// A start at the very end gives empty text. Mid and the copy from an offset also give empty
	// text when the start is past the end.
	EXPECT_STREQ(s.Substr(11, 1).c_str(), "");
	EXPECT_STREQ(zoxStr().Substr(0, 1).c_str(), "");
	EXPECT_STREQ(s.Mid(6).c_str(), "world");
	EXPECT_STREQ(s.Mid(0, 5).c_str(), "hello");
	EXPECT_STREQ(s.Mid(12).c_str(), "");
	EXPECT_STREQ(zoxStr(s, 20).c_str(), "");

	struct {
		const char* text;
		const char* find;
		const char* replacement;
		const char* expected;
	} const replaces[] = {
		{"aaaa", "aa", "b", "bb"},
		{"abcabc", "bc", "", "aa"},
		{"abc", "", "x", "abc"},
		{"abc", "b", "b", "abc"},
		{"abc", "x", "y", "abc"},
		{"aXbXc", "X", "--", "a--b--c"},
	};
	for (const auto& c : replaces) {
		EXPECT_STREQ(zoxStr(c.text).ReplaceSubstr(zoxStr(c.find), zoxStr(c.replacement)).c_str(), c.expected)
			<< c.text << " / " << c.find;
	}
}

TEST(zoxStrSplit, OneSeparatorTable) {
	struct {
		const char* text;
		std::vector<std::string> expected;
	} const cases[] = {
		{"a,b", {"a", "b"}},
		{"a,b,", {"a", "b"}},
		{",a", {"", "a"}},
		{"a,,b", {"a", "", "b"}},
		{",,", {"", ""}},
		{"abc", {}},
		{"", {}},
	};
	for (const auto& c : cases) {
		zoxArray<zoxStr> out;
		zoxStr(c.text).Split(out, ',');
		EXPECT_EQ(ToVectorStr(out), c.expected) << "'" << c.text << "'";
		zoxArray<zoxStr> staticOut;
		// The static form takes plain text and must follow the same rules as the member.
		zoxStr::Split(c.text, staticOut, ',');
		EXPECT_EQ(ToVectorStr(staticOut), c.expected) << "static form, '" << c.text << "'";
	}
}

TEST(zoxStrSplit, AppendsAfterExistingElements) {
	zoxArray<zoxStr> out;
	out.Add(zoxStr("kept"));
	// Split doesn't clear its output, so a caller who reuses an array must empty it first.
	zoxStr("x;y").Split(out, ';');
	EXPECT_EQ(ToVectorStr(out), (std::vector<std::string>{"kept", "x", "y"}));
	for (uint32_t i = 0; i < out.Length(); ++i) {
		EXPECT_EQ(out[i].Capacity(), 32);
	}
}

TEST(zoxStrSplit, SeparatorSetTable) {
	struct {
		const char* text;
		const char* set;
		bool keepEmpty;
		std::vector<std::string> expected;
	} const cases[] = {
		{"a,;b", ",;", false, {"a", "b"}},
		{"a,;b", ",;", true, {"a", "", "b"}},
		{"a b", "", true, {}},
		{"a,b,", ",", true, {"a", "b"}},
		{"abc", ",", true, {}},
	};
	for (const auto& c : cases) {
		zoxArray<zoxStr> out;
		zoxStr(c.text).Split(out, c.set, c.keepEmpty);
		EXPECT_EQ(ToVectorStr(out), c.expected) << "'" << c.text << "' keepEmpty " << c.keepEmpty;
	}
}

TEST(zoxStrConvert, ToStringTable) {
	struct {
		int value;
		int radix;
		const char* expected;
	} const cases[] = {
		{-255, 16, "ffffff01"},
		{-255, 10, "-255"},
		{5, 1, ""},
		{5, 37, ""},
		{0, 10, "0"},
		{255, 2, "11111111"},
		{35, 36, "z"},
		{INT_MIN, 10, "-2147483648"},
		{INT_MAX, 10, "2147483647"},
		{-1, 2, "11111111111111111111111111111111"},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(zoxStr::ToString(c.value, c.radix).c_str(), c.expected) << c.value << " radix " << c.radix;
	}
	EXPECT_STREQ(zoxStr::ToString(4000000000u).c_str(), "4000000000");
	// This conversion gives 1, while assigning or appending a bool writes the word true.
	EXPECT_STREQ(zoxStr::ToString(true).c_str(), "1");
	EXPECT_STREQ(zoxStr::ToString(0.25f).c_str(), "0.250000");
	EXPECT_STREQ(zoxStr::ToString(2.5).c_str(), "2.500000");
	EXPECT_EQ(zoxStr("42abc").Atoi(), 42);
	EXPECT_FLOAT_EQ(zoxStr("2.5").Atof(), 2.5f);

	// The copy is a separate array made with new[], and the caller has to free it with delete[].
	char* copy = zoxStr("dup").Strdup();
	EXPECT_STREQ(copy, "dup");
	delete[] copy;
}

TEST(zoxStrFormat, FifthCallReusesTheFirstBuffer) {
	const char* results[5];
	for (int i = 0; i < 5; ++i) {
		results[i] = zoxStr::Format("%d", i);
	}
	// Four buffers are used in turn, so the fifth call writes over the first result. A caller can
	// rely on a pointer through three further calls on the same thread and no longer.
	EXPECT_EQ(results[4], results[0]);
	EXPECT_STREQ(results[0], "4");
	EXPECT_STREQ(results[1], "1");
	EXPECT_STREQ(results[3], "3");
	for (int i = 1; i < 4; ++i) {
		EXPECT_NE(results[i], results[0]);
	}
}

TEST(zoxStrFormat, AnotherThreadsResultsLeaveThisThreadsResultAlone) {
	// A file name formatted here must survive the other thread formatting many
	// names of its own, as the game thread's loads do beside the main thread's.
	const char* mine = zoxStr::Format("fonts/%s.zfont", "hudfont");
	// If the threads shared the four buffers, 64 calls would go round them 16 times and overwrite
	// the text formatted above.
	std::thread other([] {
		for (int i = 0; i < 64; ++i) {
			zoxStr::Format("textures/enemy_%d.png", i);
		}
	});
	other.join();
	EXPECT_STREQ(mine, "fonts/hudfont.zfont");
}

TEST(zoxStrFormat, LongTextIsCutAt1023Bytes) {
	const std::string longText(3000, 'w');
	const char* result = zoxStr::Format("%s", longText.c_str());
	// The remaining byte of 1024 is taken by the terminator. Text beyond the limit is dropped
	// without an error.
	EXPECT_EQ(std::strlen(result), 1023u);
}

TEST(zoxStrFormat, SNPrintfAndStrncpyLimits) {
	char buffer[8];
	std::memset(buffer, 'X', sizeof(buffer));
	EXPECT_EQ(zoxStr::SNPrintf(buffer, 0, "abc"), 0u);
	EXPECT_EQ(buffer[0], 'X') << "size 0 writes nothing";
	EXPECT_EQ(zoxStr::SNPrintf(buffer, sizeof(buffer), "abc"), 3u);
	EXPECT_STREQ(buffer, "abc");
	// Returns the 7 bytes written, where the C function snprintf would return the full length of
	// 10.
	EXPECT_EQ(zoxStr::SNPrintf(buffer, sizeof(buffer), "%s", "0123456789"), 7u);
	EXPECT_STREQ(buffer, "0123456");

	char dest[4];
	// The size counts the terminator, so three characters are copied and the result is terminated,
	// which the C function strncpy would not do here.
	zoxStr::Strncpy(dest, "abcdef", sizeof(dest));
	EXPECT_STREQ(dest, "abc");
}

// The text hash is h = h * 65599 + byte (signed) over every byte; the value
// is the same whatever the length, so lengths around each step of eight and
// bytes of both signs are compared with that definition.
TEST(zoxStrHash, EqualsTheBytewiseDefinitionAtEveryLength) {
	// A fixed start makes the generated bytes, and so any failure, the same in each run.
	uint32_t state = 99u;
	char text[80];
	for (size_t length = 0; length < sizeof(text); ++length) {
		for (size_t i = 0; i < length; ++i) {
			state = state * 1664525u + 1013904223u;
			const char c = static_cast<char>(state >> 24);
			// A zero byte would end the text early, so it is replaced to keep the length as
			// intended.
			text[i] = c != 0 ? c : 'x';
		}
		text[length] = '\0';
		uint32_t expected = 0;
		for (size_t i = 0; i < length; ++i) {
			expected = expected * 65599u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
		}
		ASSERT_EQ(zoxStr::Hash(text), expected) << "length " << length;
		ASSERT_EQ(zoxStr(text).Hash(), expected) << "length " << length << " through a zoxStr";
	}
	// Null text hashes like empty text, so callers can't tell the two apart by the hash.
	EXPECT_EQ(zoxStr::Hash(nullptr), 0u);
}

// A string's own hash stops at its first zero byte, like the hash of its
// text, whatever its capacity (a whole number of words or not).
TEST(zoxStrHash, AStringHashesAsItsTextUpToTheFirstZeroByte) {
	struct Case {
		const char* name;
		zoxStr text;
		const char* expectedText;
	};
	zoxStr oddCapacity(static_cast<size_t>(13));
	oddCapacity.Copy("twelve chars");
	zoxStr tightCapacity(static_cast<size_t>(5));
	tightCapacity.Copy("abcd");
	const Case cases[] = {
		{"EmbeddedZero", zoxStr("ab\0cdefghij", 11), "ab"},
		{"ZeroAfterAWord", zoxStr("abcdefgh\0ij", 11), "abcdefgh"},
		{"OddCapacity", oddCapacity, "twelve chars"},
		{"TightCapacity", tightCapacity, "abcd"},
		{"Empty", zoxStr(""), ""},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.text.Hash(), zoxStr::Hash(c.expectedText)) << c.name;
	}
	zoxStr moved("moved away");
	zoxStr target(std::move(moved));
	// The source has no array after the move, so the hash must answer without reading from one.
	EXPECT_EQ(moved.Hash(), 0u) << "a moved-from string hashes as empty text";
}

TEST(zoxStrHash, SignedBytesAndCaseFolding) {
	EXPECT_EQ(zoxStr::Hash(""), 0u);
	EXPECT_EQ(zoxStr::Hash("a"), 97u);
	// The first step gives 97 for a; the second multiplies that by 65599 and adds 98 for b.
	EXPECT_EQ(zoxStr::Hash("ab"), 97u * 65599u + 98u);
	EXPECT_EQ(zoxStr::HashNoCase("ABC"), zoxStr::Hash("abc"));
	// The plain hash takes the byte as signed, so E9 counts as -23, while the case-blind one takes
	// it as 233. The two therefore agree on lower-case ASCII text but not on text with bytes above
	// 127.
	EXPECT_EQ(zoxStr::Hash("\xE9"), static_cast<uint32_t>(0xE9 - 256));
	EXPECT_EQ(zoxStr::HashNoCase("\xE9"), 0xE9u);
	EXPECT_NE(zoxStr("x\xE9").Hash(), zoxStr("x\xE9").HashNoCase());
}

// The case-blind hash is h = h * 65599 + byte (unsigned, ASCII capitals
// lowered) up to the terminator. Its text is placed at every offset in a
// buffer whose other bytes are capitals, so that a byte read before the text
// or after its terminator changes the value; the bytes beside 'A'..'Z' and
// above 127 must not be folded.
TEST(zoxStrHash, NoCaseEqualsTheBytewiseDefinitionAtEveryLengthAndOffset) {
	const char* const alphabet = "AZaz@[`{09_/.\x7F\x80\xC9\xE9\xFF";
	const size_t letters = std::strlen(alphabet);
	// The alignment makes offset the real distance from a 16-byte boundary. The longest text ends
	// at 15 + 40 with its terminator, well inside the 96 bytes.
	alignas(16) char buffer[96];
	for (size_t length = 0; length <= 40; ++length) {
		for (size_t offset = 0; offset < 16; ++offset) {
			std::memset(buffer, 'Q', sizeof(buffer));
			char* text = buffer + offset;
			uint32_t expected = 0;
			for (size_t i = 0; i < length; ++i) {
				// The alphabet has 18 bytes and steps of 7 visit each of them before repeating.
				// Adding the length and offset moves the starting point, so each byte turns up in
				// many positions.
				const char c = alphabet[(i * 7 + length + offset) % letters];
				text[i] = c;
				const auto byte = static_cast<unsigned char>(c);
				expected = expected * 65599u + (byte >= 'A' && byte <= 'Z' ? byte + 32u : byte);
			}
			text[length] = '\0';
			ASSERT_EQ(zoxStr::HashNoCase(text), expected) << "length " << length << " at offset " << offset;
		}
	}
	EXPECT_EQ(zoxStr::HashNoCase(nullptr), 0u);
	EXPECT_EQ(zoxStr("MiXeD/Path.TGA").HashNoCase(), zoxStr::Hash("mixed/path.tga"));
}

TEST(zoxStrUTF8, LeadByteLengths) {
	struct {
		uint8_t lead;
		int32_t length;
	} const cases[] = {{0x00, 1}, {0x7F, 1}, {0x80, -1}, {0xBF, -1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3},
		{0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, -1}, {0xFF, -1}};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxUCS4Str::CharLengthUTF8(c.lead), c.length) << std::hex << int(c.lead);
	}
}

TEST(zoxStrUTF8, WalkAndValidity) {
	// Starts at -1 so that a call which leaves the count unwritten would be noticed.
	int32_t count = -1;
	EXPECT_EQ(zoxUCS4Str::LengthUTF8("a\xC3\xA9z", count), 0);
	EXPECT_EQ(count, 3);
	// A byte that can't begin a character stops the walk with an error, and the count holds the
	// characters before it.
	EXPECT_EQ(zoxUCS4Str::LengthUTF8("ab\x80z", count), -1);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(zoxUCS4Str::LengthUTF8("ab\xE2\x82", count), 0) << "cut-short sequence ends the walk";
	EXPECT_EQ(count, 2);
	EXPECT_EQ(zoxStr::CharLength("\xE2\x82\xAC\xE2\x82\xAC"), 2);
	EXPECT_EQ(zoxStr::CharLength("a\xFFz"), 1);

	EXPECT_FALSE(zoxStr().ValidUTF8());
	EXPECT_FALSE(zoxStr("\x80\xBF\xFE").ValidUTF8());
	// One byte that can begin a character is enough for a true result, even after a stray
	// continuation byte or with its sequence cut short, so this is no full check of the encoding.
	// The literal is split because the a would otherwise be read as part of the hexadecimal
	// escape.
	EXPECT_TRUE(zoxStr("\x80" "a").ValidUTF8());
	EXPECT_TRUE(zoxStr("\xC3").ValidUTF8());
}

TEST(zoxStrUTF8, DecodeTable) {
	struct {
		const char* text;
		std::vector<uint32_t> codePoints;
	} const cases[] = {
		{"A", {0x41}},
		{"\xC3\xA9", {0xE9}},
		{"\xE2\x82\xAC", {0x20AC}},
		{"\xF0\x9F\x98\x80", {0x1F600}},
		{"\xF8\x88\x80\x80\x80", {0x200000}},
		{"\xFC\x84\x80\x80\x80\x80", {0x4000000}},
		{"", {}},
	};
	for (const auto& c : cases) {
		const zoxUCS4Str decoded = zoxUCS4Str::FromCString(c.text, 0);
		// The decoded array ends with a zero element that is included in its size, so even empty
		// text has size 1.
		ASSERT_EQ(decoded.Size(), c.codePoints.size() + 1) << c.text;
		for (size_t i = 0; i < c.codePoints.size(); ++i) {
			EXPECT_EQ(decoded[i], c.codePoints[i]) << "index " << i;
		}
		EXPECT_EQ(decoded[c.codePoints.size()], 0u);
	}
	// Text that fails to decode leaves no array and size 0, which sets it apart from empty text.
	const zoxUCS4Str bad = zoxUCS4Str::FromCString("\x80" "abc", 0);
	EXPECT_EQ(bad.Data(), nullptr);
	EXPECT_EQ(bad.Size(), 0u);

	// With 1 as the second argument each byte becomes one element unchanged, so E9 is accepted
	// although it would be an unfinished sequence in UTF-8.
	const zoxUCS4Str bytes = zoxUCS4Str::FromCString("\xE9z", 1);
	ASSERT_EQ(bytes.Size(), 3u);
	EXPECT_EQ(bytes[0], 0xE9u);
	EXPECT_EQ(bytes[1], static_cast<uint32_t>('z'));

	zoxUCS4Str copy = bytes;
	EXPECT_EQ(copy[0], 0xE9u);
	zoxUCS4Str moved = std::move(copy);
	EXPECT_EQ(copy.Size(), 0u);
	EXPECT_EQ(moved.Size(), 3u);
}

TEST(zoxStrUTF8, Windows1252Table) {
	struct {
		const char* text;
		const char* expected;
	} const cases[] = {
		{"\xE2\x82\xAC", "\x80"},
		{"\xC4\x80", "?"},
		{"\xEF\xBB\xBFok", "ok"},
		{"\xC5\x92", "\x8C"},
		{"\xE2\x84\xA2", "\x99"},
		{"\xC2\xA0\xC3\xBF", "\xA0\xFF"},
		{"\xC2\x85", "?"},
		{"\xE2\x80\xA3", "?"},
		{"\xF0\x9F\x98\x80", "?"},
		{"\x80oops", "?oops"},
		{"a\xC3", "a?"},
		{"\xC3(b", "?(b"},
		{"\xE2\x82", "?"},
		{"\xC0\xAFx", "??x"},
		{"\xE0\x80\xAF", "?"},
		{"\xED\xA0\x80", "?"},
		{"\xF8\x88\x80\x80\x80", "?????"},
		{"caf\xC3\xA9 \xFF ok", "caf\xE9 ? ok"},
		{"", ""},
	};
	for (const auto& c : cases) {
		EXPECT_STREQ(zoxStr::UTF8CharToString(c.text).c_str(), c.expected);
	}
}

TEST(zoxStrIndex, OutOfRangeAssertsAndContinuesSafely) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;
	zoxStr s("ab");
	EXPECT_EQ(s[1], 'b');
	EXPECT_TRUE(fake.boxes.empty());
	const char c = s[5];
	// After the Continue answer the access yields a zero byte, and the string's own text must stay
	// untouched.
	EXPECT_EQ(c, '\0');
	ASSERT_EQ(fake.boxes.size(), 1u);
	EXPECT_NE(fake.boxes[0].message.find("Condition: index >= 0 && index < length"), std::string::npos);
	EXPECT_STREQ(s.c_str(), "ab");
}

TEST(zoxStrFile, WriteToFileWritesWholeTextUnderBaseFolder) {
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zoxStrTest_write";
	std::filesystem::create_directories(folder);
	// The provider is a plain function pointer made from a lambda without captures, so whatever it
	// returns has to live in static storage.
	static std::string folderText;
	folderText = folder.string();
	const zoxBaseFolder::provider_t previous = zoxBaseFolder::SetProvider([] { return folderText.c_str(); });
	ScopedFakeFoundation fake;

	EXPECT_EQ(std::string(zoxStr::FormatPath("sub\\name.txt").c_str()), folderText + "/sub/name.txt");
	struct joinCase_s {
		const char* base;
		const char* name;
		const char* path;
	};
	// Slashes at the end of the base are dropped and a single one joins the two parts, so a base
	// of / alone still gives one slash. Backslashes in the base become forward slashes.
	static const joinCase_s joins[] = {
		{"/games/x/", "shot000.png", "/games/x/shot000.png"},
		{"/games/x//", "a/b.txt", "/games/x/a/b.txt"},
		{"C:\\games\\", "a.txt", "C:/games/a.txt"},
		{"/games/x", "a.txt", "/games/x/a.txt"},
		{"/", "a.txt", "/a.txt"},
		{".", "a.txt", "./a.txt"},
	};
	static const joinCase_s* current = nullptr;
	for (const joinCase_s& c : joins) {
		// Selects the row that the provider will read; it must be set before FormatPath asks for
		// the base.
		current = &c;
		zoxBaseFolder::SetProvider([] { return current->base; });
		EXPECT_EQ(std::string(zoxStr::FormatPath(c.name).c_str()), c.path) << c.base << " + " << c.name;
	}
	// The loop left the provider on its last row, so the temporary folder has to be set again
	// before anything is written.
	zoxBaseFolder::SetProvider([] { return folderText.c_str(); });

	zoxStr("line one\nline two").WriteToFile("out.txt");
	// Binary mode keeps line endings as they are on disk, so the comparison covers the exact
	// bytes.
	std::ifstream in(folder / "out.txt", std::ios::binary);
	std::stringstream content;
	content << in.rdbuf();
	EXPECT_EQ(content.str(), "line one\nline two") << "the last byte must be written too";

	zoxStr().WriteToFile("empty.txt");
	// Empty text creates no file at all, so a caller can't use it to clear an existing one.
	EXPECT_FALSE(std::filesystem::exists(folder / "empty.txt"));

	// Missing folders are not created. The call reports the failure through printed output that
	// names the path and the system's reason.
	zoxStr("x").WriteToFile("missing/dir/out.txt");
	EXPECT_NE(fake.printed.find("zoxStr::WriteToFile: Unable to write"), std::string::npos);
	EXPECT_NE(fake.printed.find("missing/dir/out.txt (No such file or directory)\n"), std::string::npos)
		<< "the file and why";

	zoxBaseFolder::SetProvider(previous);
	std::filesystem::remove_all(folder);
}

// A name from another machine or an account, as it is shown: what a
// terminal would take as an escape sequence goes whole, not just its first
// byte (a space, then "[31m", was drawn before), and other controls are
// spaces.
TEST(zoxStrRemoveControls, EscapeSequencesGoWholeAndOtherControlsBecomeSpaces) {
	const struct {
		const char* name;
		std::string in;
		std::string out;
	} cases[] = {
		{"plain", "Hana", "Hana"},
		{"colour", "\x1b[31mRed\x1b[0m", "Red"},
		{"parameters", "a\x1b[1;38;5;196mb", "ab"},
		{"clear screen", "evil\x1b[2J", "evil"},
		{"title", "\x1b]0;owned\x07name", "name"},
		{"title ended by ST", "\x1b]2;x\x1b\\name", "name"},
		{"two-byte escape", "a\x1b" "cb", "ab"},
		{"charset", "a\x1b(Bb", "ab"},
		{"escape at the end", "name\x1b", "name"},
		{"unfinished sequence", "name\x1b[12", "name"},
		{"C1 CSI", "a\xc2\x9b" "31mb", "ab"},
		{"lone C1", "a\xc2\x85" "b", "ab"},
		{"other controls", "a\tb\nc\x7f", "a b c "},
		{"UTF-8 kept", "J\xc3\xbcrgen \xe2\x80\x94", "J\xc3\xbcrgen \xe2\x80\x94"},
		// What is left meets in a new sequence: it goes too, so a name read
		// again is the same.
		{"a sequence inside a C1 control", "a\xc2\x1b" "8\x97" "b", "ab"},
		{"an escape inside an escape", "a\x1b\x1b[31mb", "ab"},
	};
	for (const auto& c : cases) {
		// The text is edited in place, so each row needs a writable copy. The terminator is added
		// separately and is not part of the length passed in.
		std::vector<char> text(c.in.begin(), c.in.end());
		text.push_back('\0');
		const int32_t length = zoxStr::RemoveControls(text.data(), static_cast<int32_t>(c.in.size()));
		EXPECT_EQ(std::string(text.data(), static_cast<size_t>(length)), c.out) << c.name;
		// Both checks together show that the terminator was moved to the new end and that the
		// returned length agrees with it.
		EXPECT_EQ(std::strlen(text.data()), static_cast<size_t>(length)) << c.name;
		EXPECT_EQ(zoxStr::RemoveControls(text.data(), length), length) << c.name << ": nothing more goes the second time";
	}
}
