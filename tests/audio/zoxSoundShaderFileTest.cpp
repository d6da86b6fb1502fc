// Sound shader files: the header, entries, envelopes and flags a file sets,
// what is skipped, and every malformed file refused with its message.
#include "audio/zoxSoundShaderFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Parses text from memory under a fixed path, so no file is needed. The refusal tests look for
// that same path in the message.
bool ParseSoundShaderFile(const std::string& text, soundShaderBlock_s& block, zoxStr& message) {
	return zoxSoundShaderFile::ParseText("sounds/shaders/test.zsnd", reinterpret_cast<const uint8_t*>(text.data()),
		text.size(), block, message);
}

// One accepted file. The label becomes part of the test's name, so it must be unique and made of
// letters and digits only.
struct readCase_s {
	const char* label;
	const char* text;
	// Runs only after a successful parse. A failed ASSERT inside it leaves just this function,
	// which is enough because nothing follows the call.
	std::function<void(const soundShaderBlock_s&)> check;
};

const readCase_s readCases[] = {
	{"HeaderSetsVolumeRangeTypeAndWeight",
		"sounds [1] = { volume_min = 40 volume_max = 80 type = 3 weight = 5 { } }",
		[](const soundShaderBlock_s& block) {
			EXPECT_EQ(block.volume_min, 40);
			EXPECT_EQ(block.volume_max, 80);
			EXPECT_EQ(block.type, 3);
			EXPECT_EQ(block.weight, 5);
			ASSERT_EQ(block.entries.Length(), 1u);
			EXPECT_EQ(block.entries[0].type, 3) << "entries carry their file's type";
		}},
	{"AnOmittedHeaderKeepsFullVolumeAndWeightOne", "sounds [1] = { type = 2 { } }",
		[](const soundShaderBlock_s& block) {
			EXPECT_EQ(block.volume_min, 100);
			EXPECT_EQ(block.volume_max, 100);
			EXPECT_EQ(block.weight, 1);
		}},
	{"ZeroEntriesEndTheFileWithTypeMinusOne", "sounds [0] = { }",
		[](const soundShaderBlock_s& block) {
			// With no entries a missing type is accepted and stays -1. As soon as there is an
			// entry, the same omission is refused, as the TypeMissing case below shows.
			EXPECT_EQ(block.entries.Length(), 0u);
			EXPECT_EQ(block.type, -1);
		}},
	{"EntriesStartFromTheDefaults", "sounds [1] = { type = 0 { } }",
		[](const soundShaderBlock_s& block) {
			// The entry's braces are empty, so each value checked here is one the parser or the
			// type supplied.
			const soundShader_s& entry = block.entries[0];
			EXPECT_STREQ(entry.wavefile.c_str(), "");
			EXPECT_EQ(entry.delay, 0);
			EXPECT_EQ(entry.priority, 50);
			EXPECT_EQ(entry.random, 1.0f);
			EXPECT_EQ(entry.latentVolume, 1.0f) << "left out, the sample plays at its own loudness";
			EXPECT_EQ(entry.pitch_min, 1.0f) << "left out, the sample plays at its own pitch";
			EXPECT_EQ(entry.pitch_max, 1.0f);
			EXPECT_EQ(entry.flags, 0u);
			EXPECT_EQ(entry.volume_envelope.max, 1.0f);
			EXPECT_EQ(entry.volume_envelope.start, 1.0f);
			EXPECT_EQ(entry.volume_envelope.end, 1.0f);
			EXPECT_EQ(entry.pan_envelope.max, 0.0f);
			EXPECT_EQ(entry.pan_envelope.start, 0.0f);
		}},
	{"EveryEntryKeyReachesItsField",
		"sounds [1] = { type = 9 { wavefile = \"sounds/waves/a.wav\" delay = 30 priority = 100 random = 0.25 "
		"minimumOverlapTime = 0.5 latentVolume = 0.3 latentPitch = 2 pitch_min = 0.9 pitch_max = 1.1 } }",
		[](const soundShaderBlock_s& block) {
			const soundShader_s& entry = block.entries[0];
			EXPECT_STREQ(entry.wavefile.c_str(), "sounds/waves/a.wav");
			EXPECT_EQ(entry.delay, 30);
			EXPECT_EQ(entry.priority, 100);
			EXPECT_FLOAT_EQ(entry.random, 0.25f);
			EXPECT_FLOAT_EQ(entry.minimumOverlapTime, 0.5f);
			EXPECT_FLOAT_EQ(entry.latentVolume, 0.3f);
			// Written as a whole number in the text, yet it must reach a float field.
			EXPECT_FLOAT_EQ(entry.latentPitch, 2.0f);
			EXPECT_FLOAT_EQ(entry.pitch_min, 0.9f);
			EXPECT_FLOAT_EQ(entry.pitch_max, 1.1f);
		}},
	{"EnvelopesReadTheirFiveKeysAndSkipTheRest",
		"sounds [1] = { type = 1 { volume_envelope = { max = 0.5 start = 0 odd end = 1 duration = 30 "
		"envStartTime = 4 } pitch_envelope = { start = 1.5 end = 0.5 duration = 10 } } }",
		[](const soundShaderBlock_s& block) {
			const soundShader_s& entry = block.entries[0];
			EXPECT_FLOAT_EQ(entry.volume_envelope.max, 0.5f);
			// Zero differs from the default of 1, so this shows that the key was read. The stray
			// word "odd" right after it must not swallow the "end" key that follows.
			EXPECT_FLOAT_EQ(entry.volume_envelope.start, 0.0f);
			EXPECT_FLOAT_EQ(entry.volume_envelope.end, 1.0f);
			EXPECT_EQ(entry.volume_envelope.duration, 30);
			EXPECT_EQ(entry.volume_envelope.envStartTime, 4);
			EXPECT_FLOAT_EQ(entry.pitch_envelope.start, 1.5f);
			EXPECT_FLOAT_EQ(entry.pitch_envelope.max, 1.0f) << "not given: the default";
		}},
	{"FlagsAboveZeroSetTheirBitsAndZeroOrLessLeaveThemClear",
		"sounds [1] = { type = 1 { bLooping = 2 bVoice = 0 bFullVolume = -1 bLimitOverlapTime = 1 "
		"bEnableVolumeEnvelope = 1 } }",
		[](const soundShaderBlock_s& block) {
			// Compared as a whole, so a stray bit fails as well. A value of 2 sets just the flag's
			// own bit, while 0 and -1 leave bVoice and bFullVolume clear.
			EXPECT_EQ(block.entries[0].flags,
				soundShader_s::bLooping | soundShader_s::bLimitOverlapTime | soundShader_s::bEnableVolumeEnvelope);
		}},
	{"LimitToSourceIsOneInstancePerSource", "sounds [2] = { type = 1 { bLimitToSource = 1 } { bOneInstancePerSource = 1 } }",
		[](const soundShaderBlock_s& block) {
			// Two spellings of one flag: each entry uses a different key and both must give the
			// same single bit.
			EXPECT_EQ(block.entries[0].flags, 0x40u);
			EXPECT_EQ(block.entries[1].flags, 0x40u);
		}},
	{"UnknownTokensAreSkippedInTheHeaderInEntriesAndBetweenThem",
		"sounds [2] = { type = 1 colour = 3 extra { odd = 4 priority = 7 \"loose\" } between tokens here { priority = 9 } }",
		[](const soundShaderBlock_s& block) {
			// Unknown material sits in the header, inside the first entry and between the two. The
			// count and both priorities come out right only if none of it is taken for an entry or
			// a value.
			ASSERT_EQ(block.entries.Length(), 2u);
			EXPECT_EQ(block.entries[0].priority, 7);
			EXPECT_EQ(block.entries[1].priority, 9);
		}},
	{"CommentsAreNotTokens",
		"// header next\nsounds [1] = { /* the group */ type = 4 { priority = 61 // high\n } }",
		[](const soundShaderBlock_s& block) {
			// The line comment ends at the newline in the text. Without that newline the closing
			// braces would belong to the comment and the file would be cut short.
			EXPECT_EQ(block.type, 4);
			EXPECT_EQ(block.entries[0].priority, 61);
		}},
};

class SoundShaderRead : public ::testing::TestWithParam<readCase_s> {};

TEST_P(SoundShaderRead, ReadsTheFile) {
	soundShaderBlock_s block;
	zoxStr message;
	// An ASSERT, so that check never sees a block from a parse that failed.
	ASSERT_TRUE(ParseSoundShaderFile(GetParam().text, block, message)) << message.c_str();
	GetParam().check(block);
}

// The label replaces gtest's numeric suffix, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Files, SoundShaderRead, ::testing::ValuesIn(readCases),
	[](const ::testing::TestParamInfo<readCase_s>& info) { return std::string(info.param.label); });

// One refused file, with a fragment that its message must contain. The fragment is just "Expected"
// where the rest of the wording is left open.
struct refuseCase_s {
	const char* label;
	const char* text;
	const char* message;
};

// The cases probe the edges of each rule. A count of 1000 in so short a text is refused as a bad
// count, not as a missing entry. Types run from 0 to 65535, so 65536 is the first one too large,
// and 4294967296, which is 2 to the 32nd, would wrap to a valid 0 if it were cut to 32 bits. Pitch
// messages number entries from 1, so the second entry is reported as "entry 2".
const refuseCase_s refuseCases[] = {
	{"NotASoundsFile", "sound [1] = { }", "ParseShader: Expected 'sound', found sound"},
	{"EmptyFile", "", "ParseShader: Expected 'sound', found "},
	{"NegativeCount", "sounds [-1] = { }", "ParseShader: bad entry count -1"},
	{"CountTheTextCannotHold", "sounds [1000] = { type = 1 { } }", "ParseShader: bad entry count 1000"},
	{"CountBeyond32Bits", "sounds [99999999999] = { }", "99999999999 is out of range"},
	{"CountNotANumber", "sounds [two] = { }", "is not a number"},
	{"MissingBracket", "sounds 1] = { }", "Expected"},
	{"MissingEquals", "sounds [1] { type = 1 { } }", "Invalid token: {"},
	{"HeaderRunsToTheEnd", "sounds [1] = { type = 1", "Expected"},
	{"FewerEntriesThanCounted", "sounds [2] = { type = 1 { } }", "Expected"},
	{"EntryNeverClosed", "sounds [1] = { type = 1 { priority = 3 ", "Expected"},
	{"FinalBraceMissing", "sounds [1] = { type = 1 { } ", "Expected"},
	{"EnvelopeNeverClosed", "sounds [1] = { type = 1 { volume_envelope = { start = 1 ", "Expected"},
	{"EnvelopeWithoutBrace", "sounds [1] = { type = 1 { volume_envelope = 3 } }", "Expected"},
	{"NumberKeyWithText", "sounds [1] = { type = 1 { priority = high } }", "is not a number"},
	{"HeaderKeyWithoutValue", "sounds [1] = { weight = { } }", "is not a number"},
	{"WavefileNotAString", "sounds [1] = { type = 1 { wavefile = 3 } }", "Expected"},
	{"TypeMissing", "sounds [1] = { weight = 2 { } }", "ParseShader: type -1 out of range (0 to 65535)"},
	{"TypeNegative", "sounds [1] = { type = -3 { } }", "ParseShader: type -3 out of range (0 to 65535)"},
	{"TypeBeyondTheGroupTable", "sounds [1] = { type = 65536 { } }", "ParseShader: type 65536 out of range (0 to 65535)"},
	{"TypeLargestInt", "sounds [1] = { type = 2147483647 { } }", "ParseShader: type 2147483647 out of range"},
	{"TypeBeyond32Bits", "sounds [1] = { type = 4294967296 { } }", "4294967296 is out of range"},
	{"PitchZero", "sounds [1] = { type = 1 { pitch_min = 0 pitch_max = 1 } }",
		"ParseShader: entry 1: pitch_min 0 is not a pitch above 0"},
	{"PitchNegativeInALaterEntry", "sounds [2] = { type = 1 { } { pitch_max = -0.5 } }",
		"ParseShader: entry 2: pitch_max -0.5 is not a pitch above 0"},
	{"UnterminatedWaveName", "sounds [1] = { type = 1 { wavefile = \"sounds/a.wav } }", "string is not terminated"},
};

class SoundShaderRefuse : public ::testing::TestWithParam<refuseCase_s> {};

TEST_P(SoundShaderRefuse, RefusesWithItsMessage) {
	soundShaderBlock_s block;
	zoxStr message;
	EXPECT_FALSE(ParseSoundShaderFile(GetParam().text, block, message));
	// A substring match, since the parser may put the path and line around the fragment.
	EXPECT_NE(std::strstr(message.c_str(), GetParam().message), nullptr)
		<< "expected \"" << GetParam().message << "\" in: " << message.c_str();
	EXPECT_NE(std::strstr(message.c_str(), "sounds/shaders/test.zsnd"), nullptr) << "the message names the file";
}

INSTANTIATE_TEST_SUITE_P(Files, SoundShaderRefuse, ::testing::ValuesIn(refuseCases),
	[](const ::testing::TestParamInfo<refuseCase_s>& info) { return std::string(info.param.label); });

TEST(SoundShaderFile, AnErrorNamesItsLine) {
	soundShaderBlock_s block;
	zoxStr message;
	ASSERT_FALSE(ParseSoundShaderFile("sounds [1] = {\n type = 1\n {\n priority = oops\n }\n}\n", block, message));
	EXPECT_NE(std::strstr(message.c_str(), "line = 4"), nullptr) << message.c_str();
}

TEST(SoundShaderFile, ReadingAgainReplacesTheEntries) {
	// The same block serves both parses on purpose: the three entries of the first must be gone
	// after the second, not added to or partly overwritten.
	soundShaderBlock_s block;
	zoxStr message;
	ASSERT_TRUE(ParseSoundShaderFile("sounds [3] = { type = 1 { } { } { } }", block, message));
	ASSERT_TRUE(ParseSoundShaderFile("sounds [1] = { type = 1 { priority = 5 } }", block, message));
	ASSERT_EQ(block.entries.Length(), 1u);
	EXPECT_EQ(block.entries[0].priority, 5);
}

}
