/*
 * Checks the hex text form of binary seeds in both directions, the test that tells text from
 * binary, and the seed files themselves. Tables of named cases feed the parameterised tests; the
 * encoding test passes its output back through Decode, so the two must agree on the format. The
 * last test walks the seed directory, asking IsText about a file's bytes first and decoding only
 * the .hex files that pass.
 */
#include "zoxHexSeed.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct decodeCase_s {
	const char* name;
	std::string_view text;
	std::vector<uint8_t> bytes;
	const char* error; // a part of the error, or nullptr when the text is good
};

// A line's length is judged before its digits. "01 02" has five characters and is refused as odd,
// without naming the space; "0 0102" has six, so the space at column 2 is what gets reported.
const decodeCase_s kDecodeCases[] = {
	{"TwoLines", "00ff10\n7f80\n", {0x00, 0xff, 0x10, 0x7f, 0x80}, nullptr},
	{"UpperCaseDigits", "ABcd\n", {0xab, 0xcd}, nullptr},
	{"NoFinalLineBreak", "0102", {0x01, 0x02}, nullptr},
	{"CarriageReturns", "0102\r\n03\r\n", {0x01, 0x02, 0x03}, nullptr},
	{"CommentFirst", "# a version-2 query\n5a01\n", {0x5a, 0x01}, nullptr},
	{"CommentHoldingDigits", "#00\n01\n", {0x01}, nullptr},
	{"BlankLines", "\n01\n\n02\n", {0x01, 0x02}, nullptr},
	{"Empty", "", {}, nullptr},
	{"CommentOnly", "# nothing\n", {}, nullptr},
	{"OddLength", "0102\n030\n", {}, "line 2: an odd number of hex digits"},
	{"BadDigitHigh", "0g\n", {}, "line 1, column 2: 'g' is not a hex digit"},
	{"BadDigitLow", "01\n2x\n", {}, "line 2, column 2: 'x' is not a hex digit"},
	{"SpaceBetweenBytes", "01 02\n", {}, "an odd number of hex digits"},
	{"SpaceInAByte", "0 0102\n", {}, "line 1, column 2: ' ' is not a hex digit"},
	{"CommentNotAtLineStart", "01 # one\n", {}, "line 1"},
};

class HexSeedDecode : public testing::TestWithParam<decodeCase_s> {};

TEST_P(HexSeedDecode, ReadsBytesOrSaysWhereTheTextIsWrong) {
	const decodeCase_s& c = GetParam();
	const zoxHexSeed::decoded_s decoded = zoxHexSeed::Decode(c.text);
	if (c.error == nullptr) {
		EXPECT_EQ(decoded.error, "");
		EXPECT_EQ(decoded.bytes, c.bytes);
	} else {
		EXPECT_NE(decoded.error.find(c.error), std::string::npos) << decoded.error;
		// Nothing read before the fault may be handed out: in "01\n2x\n" the first line is good,
		// yet no byte comes back.
		EXPECT_TRUE(decoded.bytes.empty());
	}
}

// The case's name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HexSeedDecode, testing::ValuesIn(kDecodeCases),
	[](const testing::TestParamInfo<decodeCase_s>& info) { return std::string(info.param.name); });

struct encodeCase_s {
	const char* name;
	size_t size;
	const char* comment;
	size_t lines; // of the text, the comment's among them
};

// A full line holds 32 bytes as 64 digits, so 33 bytes need two lines and 256 need eight. A
// comment adds one line, making 64 bytes three, and an empty comment adds none.
const encodeCase_s kEncodeCases[] = {
	{"Empty", 0, "", 0},
	{"OneByte", 1, "", 1},
	{"OneFullLine", 32, "", 1},
	{"OneOver", 33, "", 2},
	{"TwoFullLinesAndAComment", 64, "every byte value", 3},
	{"EveryByteValue", 256, "", 8},
};

class HexSeedEncode : public testing::TestWithParam<encodeCase_s> {};

TEST_P(HexSeedEncode, WritesLowerCaseLinesOf32BytesThatReadBack) {
	const encodeCase_s& c = GetParam();
	std::vector<uint8_t> bytes(c.size);
	for (size_t i = 0; i < bytes.size(); ++i) {
		// 7 shares no factor with 256, so 256 bytes take every value once: 255, 248, 241 and so
		// on, wrapping from 3 to 252.
		bytes[i] = static_cast<uint8_t>(255 - i * 7);
	}
	const std::string text = zoxHexSeed::Encode(bytes, c.comment);
	size_t lines = 0;
	size_t start = 0;
	while (start < text.size()) {
		const size_t end = text.find('\n', start);
		// This has to stop the test: with npos, end + 1 would wrap to 0 and the loop would begin
		// again at the first line for ever.
		ASSERT_NE(end, std::string::npos) << "the last line has no line break";
		const std::string line = text.substr(start, end - start);
		if (line.front() != '#') {
			EXPECT_LE(line.size(), 64u) << line;
			EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
		}
		++lines;
		start = end + 1;
	}
	EXPECT_EQ(lines, c.lines);
	const zoxHexSeed::decoded_s decoded = zoxHexSeed::Decode(text);
	EXPECT_EQ(decoded.error, "");
	EXPECT_EQ(decoded.bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexSeedEncode, testing::ValuesIn(kEncodeCases),
	[](const testing::TestParamInfo<encodeCase_s>& info) { return std::string(info.param.name); });

struct textCase_s {
	const char* name;
	std::string_view bytes;
	bool text;
};

// Rows with a zero byte give their length, since a view made from a plain literal ends at the
// first zero and would miss what the row is about.
const textCase_s kTextCases[] = {
	{"Plain", "bind w \"+forward\"\n", true},
	{"TabsAndCarriageReturns", "a\tb\r\nc", true},
	{"Empty", "", true},
	{"TwoByteCharacter", "caf\xc3\xa9\n", true},
	{"FourByteCharacter", "\xf0\x9f\x9a\x80", true},
	{"LeadingZeroByte", std::string_view("\0bind", 5), false},
	{"ZeroByteInside", std::string_view("a\0b", 3), false},
	{"Escape", "\x1b[0m", false},
	{"Delete", "a\x7f", false},
	{"LoneContinuation", "a\x80z", false},
	{"CutCharacterAtTheEnd", "caf\xc3", false},
	{"CharacterCutByAnother", "\xe2\x82z", false},
	{"ByteNeverInText", "\xff\xfe", false},
	{"PngSignature", "\x89PNG\r\n\x1a\n", false},
};

class HexSeedIsText : public testing::TestWithParam<textCase_s> {};

TEST_P(HexSeedIsText, TellsTextFromBinary) {
	EXPECT_EQ(zoxHexSeed::IsText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexSeedIsText, testing::ValuesIn(kTextCases),
	[](const testing::TestParamInfo<textCase_s>& info) { return std::string(info.param.name); });

// No binary file is committed: every seed is text, a binary one in the text
// form, and every file in the text form reads.
TEST(CommittedSeeds, AreAllTextAndEveryHexSeedReads) {
	const std::filesystem::path root(ZOX_FUZZ_SEEDS_SOURCE_DIR);
	ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
	// Faults are gathered rather than asserted one by one, so a single run names every file that
	// needs attention.
	std::vector<std::string> faults;
	size_t seen = 0;
	size_t hex = 0;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
		if (!entry.is_regular_file()) {
			continue;
		}
		++seen;
		// Opened as binary so that the bytes judged are those on disk, with no line break
		// translated.
		std::ifstream file(entry.path(), std::ios::binary);
		const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		const std::string name = std::filesystem::relative(entry.path(), root).string();
		if (!zoxHexSeed::IsText(bytes)) {
			faults.push_back(name + ": binary; commit it as " + name + ".hex (hexseeds --encode)");
		} else if (entry.path().extension() == ".hex") {
			++hex;
			const zoxHexSeed::decoded_s decoded = zoxHexSeed::Decode(bytes);
			if (!decoded.error.empty()) {
				faults.push_back(name + ": " + decoded.error);
			}
		}
	}
	// An empty directory, or one without .hex files, would yield no faults and pass without
	// checking anything.
	EXPECT_GT(seen, 0u);
	EXPECT_GT(hex, 0u);
	EXPECT_EQ(faults, std::vector<std::string>{});
}

}
