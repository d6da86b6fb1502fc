#include "audio/zoxAudioWave.h"

#include "zoxAudioEncode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Canonical(int channels = 1, int bits = 16, size_t frames = 8) {
	std::vector<int16_t> samples(frames * static_cast<size_t>(channels));
	for (size_t i = 0; i < samples.size(); ++i) {
		samples[i] = static_cast<int16_t>(i * 1000);
	}
	return zoxAudioEncode::Wav(samples, channels, 22050, bits);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
	for (int i = 0; i < 4; ++i) {
		bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
	}
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
	bytes[at] = static_cast<uint8_t>(value);
	bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// An 18-byte "fmt " body puts "data" at offset 38, off the four-byte grid.
std::vector<uint8_t> DataOffTheGrid() {
	std::vector<uint8_t> bytes = Canonical();
	bytes.insert(bytes.begin() + 36, {0, 0});
	Put32(bytes, 16, 18);
	Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
	return bytes;
}

// Parses an exact-size copy, so the sanitizers catch any read past the file.
bool Parse(const std::vector<uint8_t>& bytes, waveParsed_s& out) {
	std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
	if (!bytes.empty()) {
		std::memcpy(copy.get(), bytes.data(), bytes.size());
	}
	const bool ok = zoxAudioWave::ParseWave(copy.get(), bytes.size(), "t.wav", out);
	if (ok) {
		EXPECT_LE(out.dataOffset + out.dataSize, bytes.size()) << "the samples lie outside the file";
	}
	return ok;
}

TEST(zoxAudioWave, AcceptsOneOrTwoChannelsOfEightOrSixteenBits) {
	const struct {
		int channels;
		int bits;
	} cases[] = {{1, 8}, {1, 16}, {2, 8}, {2, 16}};
	for (const auto& c : cases) {
		const std::vector<uint8_t> bytes = Canonical(c.channels, c.bits, 10);
		waveParsed_s parsed;
		ASSERT_TRUE(Parse(bytes, parsed)) << c.channels << "x" << c.bits << ": " << parsed.message;
		EXPECT_EQ(parsed.format.channels, c.channels);
		EXPECT_EQ(parsed.format.bitsPerSample, c.bits);
		EXPECT_EQ(parsed.format.sampleRate, 22050u);
		EXPECT_EQ(parsed.dataOffset, 44u);
		EXPECT_EQ(parsed.dataSize, 10u * static_cast<unsigned>(c.channels * c.bits / 8));
		EXPECT_EQ(parsed.message[0], '\0');
	}
}

TEST(zoxAudioWave, RefusesDamagedOrUnsupportedFilesWithAReport) {
	using edit_t = std::function<void(std::vector<uint8_t>&)>;
	const struct {
		const char* what;
		edit_t edit;
		const char* report;
	} cases[] = {
		{"empty", [](auto& b) { b.clear(); }, "RIFF header not found in t.wav"},
		{"header cut short", [](auto& b) { b.resize(6); }, "RIFF header not found"},
		{"not RIFF", [](auto& b) { std::memcpy(b.data(), "RIFX", 4); }, "RIFF header not found"},
		{"not WAVE", [](auto& b) { std::memcpy(b.data() + 8, "AVI ", 4); }, "WAVE header not found"},
		{"no fmt", [](auto& b) { std::memcpy(b.data() + 12, "junk", 4); }, "fmt header not found"},
		{"no data", [](auto& b) { std::memcpy(b.data() + 36, "LIST", 4); }, "data header not found"},
		{"data chunk off the grid", [](auto& b) { b = DataOffTheGrid(); }, "data header not found"},
		{"data longer than the file", [](auto& b) { Put32(b, 40, 1000); }, "data chunk of t.wav claims 1000 bytes"},
		{"negative data length", [](auto& b) { Put32(b, 40, 0x80000000u); }, "data chunk of t.wav claims"},
		{"fmt body cut by the file's end",
			[](auto& b) {
				std::memcpy(b.data() + 12, "data", 4);
				Put32(b, 16, 0);
				std::memcpy(b.data() + 36, "fmt ", 4);
				b.resize(44);
			},
			"fmt chunk of t.wav is too short"},
		{"fmt length lies short", [](auto& b) { Put32(b, 16, 8); }, "fmt chunk of t.wav is too short (8 bytes)"},
		{"zero channels", [](auto& b) { Put16(b, 22, 0); }, "Unsupported number of channels - 0 (t.wav)"},
		{"three channels", [](auto& b) { Put16(b, 22, 3); }, "Unsupported number of channels - 3"},
		{"24 bits", [](auto& b) { Put16(b, 34, 24); }, "Unknown bits format - 24 (t.wav)"},
		{"zero rate", [](auto& b) { Put32(b, 24, 0); }, "unusable sample rate 0 in t.wav"},
	};
	for (const auto& c : cases) {
		std::vector<uint8_t> bytes = Canonical();
		c.edit(bytes);
		waveParsed_s parsed;
		EXPECT_FALSE(Parse(bytes, parsed)) << c.what;
		EXPECT_NE(std::string(parsed.message).find(c.report), std::string::npos)
			<< c.what << ": reported \"" << parsed.message << "\"";
		EXPECT_EQ(parsed.dataSize, 0u) << c.what;
	}
}

TEST(zoxAudioWave, ReadsWhatTheChunkScanFindsAndCutsToWholeFrames) {
	using edit_t = std::function<void(std::vector<uint8_t>&)>;
	const struct {
		const char* what;
		edit_t edit;
		size_t dataOffset;
		uint32_t dataSize;
		uint16_t formatTag;
	} cases[] = {
		// The format tag is not tested: a non-PCM tag with 16-bit fields still reads.
		{"non-PCM tag", [](auto& b) { Put16(b, 20, 3); }, 44, 16, 3},
		// An odd data length in 16-bit mono keeps whole samples only.
		{"half a sample", [](auto& b) { Put32(b, 40, 15); }, 44, 14, 1},
		// A RIFF length beyond the file: the scan stops at the file's end.
		{"RIFF length lies long", [](auto& b) { Put32(b, 4, 0x7fffff00u); }, 44, 16, 1},
		// An extra chunk before "data" on the grid is skipped.
		{"extra chunk", [](auto& b) {
			 const uint8_t list[] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
			 b.insert(b.begin() + 36, list, list + sizeof(list));
			 Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
		 },
			56, 16, 1},
	};
	for (const auto& c : cases) {
		std::vector<uint8_t> bytes = Canonical();
		c.edit(bytes);
		waveParsed_s parsed;
		ASSERT_TRUE(Parse(bytes, parsed)) << c.what << ": " << parsed.message;
		EXPECT_EQ(parsed.dataOffset, c.dataOffset) << c.what;
		EXPECT_EQ(parsed.dataSize, c.dataSize) << c.what;
		EXPECT_EQ(parsed.format.formatTag, c.formatTag) << c.what;
	}
}

TEST(zoxAudioWave, FindChunkFindsTagsOnlyOnTheFourByteGrid) {
	std::vector<uint8_t> bytes = Canonical();
	int32_t length = -1;
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "data", &length), bytes.data() + 44);
	EXPECT_EQ(length, 16);
	// The same four bytes at an odd offset are not a chunk.
	std::memcpy(bytes.data() + 45, "zzzz", 4);
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "zzzz", &length), nullptr);
	EXPECT_EQ(length, 0);
	// A tag whose length word would lie past the end is not found.
	std::memcpy(bytes.data() + bytes.size() - 4, "tail", 4);
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "tail", nullptr), nullptr);
}

}
