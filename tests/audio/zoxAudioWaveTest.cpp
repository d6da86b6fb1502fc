#include "audio/zoxAudioWave.h"

#include "zoxAudioEncode.h"

#include <gtest/gtest.h>

#include <cstddef>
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

// Inserts a chunk before the byte at at and mends the RIFF length.
void InsertChunk(std::vector<uint8_t>& bytes, size_t at, const char* tag, const std::vector<uint8_t>& body) {
	std::vector<uint8_t> chunk(tag, tag + 4);
	for (int i = 0; i < 4; ++i) {
		chunk.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
	}
	chunk.insert(chunk.end(), body.begin(), body.end());
	if (body.size() % 2 != 0) {
		chunk.push_back(0); // the pad byte
	}
	bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), chunk.begin(), chunk.end());
	Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// The bytes of a literal, NULs inside it included.
template <size_t N>
std::vector<uint8_t> Text(const char (&text)[N]) {
	return std::vector<uint8_t>(text, text + N - 1);
}

// Grows the 16-byte "fmt " body to size bytes (zeros after the sixteen).
void GrowFormat(std::vector<uint8_t>& bytes, uint32_t size) {
	bytes.insert(bytes.begin() + 36, size - 16, 0);
	Put32(bytes, 16, size);
	Put32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format tag.
void Extensible(std::vector<uint8_t>& bytes, uint16_t subFormat) {
	GrowFormat(bytes, 40);
	Put16(bytes, 20, 0xfffe);
	Put16(bytes, 36, 22);
	Put16(bytes, 44, subFormat);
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
		{"a data chunk past a chunk that overruns the file",
			[](auto& b) { InsertChunk(b, 36, "LIST", Text("INFO")); Put32(b, 40, 5000); }, "data header not found"},
		{"data longer than the file", [](auto& b) { Put32(b, 40, 1000); }, "data chunk of t.wav claims 1000 bytes"},
		// sox's stand-in length is a stand-in only beside the RIFF length sox writes with it.
		{"sox's data length with the file's own RIFF length", [](auto& b) { Put32(b, 40, 0x7ffff000u); },
			"data chunk of t.wav claims 2147479552 bytes"},
		{"one past sox's data length",
			[](auto& b) { Put32(b, 4, 0x7ffff001u + 36); Put32(b, 40, 0x7ffff001u); },
			"data chunk of t.wav claims 2147479553 bytes"},
		{"sox's data length not cut to whole blocks of 6",
			[](auto& b) { Put16(b, 32, 6); Put32(b, 4, 0x7ffff000u + 36); Put32(b, 40, 0x7ffff000u); },
			"data chunk of t.wav claims 2147479552 bytes"},
		{"sox's RIFF length with a data length of its own", [](auto& b) { Put32(b, 4, 0x7ffff000u + 36); Put32(b, 40, 1000); },
			"data chunk of t.wav claims 1000 bytes"},
		// A streamed 24-bit file from sox (blocks of 3) is refused for its depth, not its length.
		{"24 bits streamed by sox",
			[](auto& b) { Put16(b, 32, 3); Put16(b, 34, 24); Put32(b, 4, 0x7fffefffu + 36); Put32(b, 40, 0x7fffefffu); },
			"Unknown bits format - 24 (t.wav)"},
		{"negative data length", [](auto& b) { Put32(b, 40, 0x80000000u); }, "data chunk of t.wav claims"},
		{"fmt body cut by the file's end",
			[](auto& b) {
				std::memcpy(b.data() + 12, "data", 4);
				std::memcpy(b.data() + 36, "fmt ", 4);
				b.resize(44);
			},
			"fmt chunk of t.wav is too short"},
		{"fmt length lies short", [](auto& b) { Put32(b, 16, 8); }, "fmt chunk of t.wav is too short (8 bytes)"},
		{"zero channels", [](auto& b) { Put16(b, 22, 0); }, "Unsupported number of channels - 0 (t.wav)"},
		{"three channels", [](auto& b) { Put16(b, 22, 3); }, "Unsupported number of channels - 3"},
		{"24 bits", [](auto& b) { Put16(b, 34, 24); }, "Unknown bits format - 24 (t.wav)"},
		{"zero rate", [](auto& b) { Put32(b, 24, 0); }, "unusable sample rate 0 in t.wav"},
		// Encodings whose fields look like PCM are named, whatever else the file holds.
		{"32-bit float",
			[](auto& b) {
				Put16(b, 20, 3);
				Put16(b, 34, 32);
				GrowFormat(b, 18);
				InsertChunk(b, 38, "fact", {8, 0, 0, 0});
			},
			"unsupported format in t.wav (32-bit float samples"},
		{"A-law", [](auto& b) { Put16(b, 20, 6); Put16(b, 34, 8); GrowFormat(b, 18); }, "unsupported format in t.wav (A-law"},
		{"mu-law", [](auto& b) { Put16(b, 20, 7); Put16(b, 34, 8); }, "unsupported format in t.wav (mu-law"},
		{"extensible float", [](auto& b) { Extensible(b, 3); Put16(b, 34, 32); }, "unsupported format in t.wav (32-bit float"},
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

TEST(zoxAudioWave, ReadsTheDataChunkWhereverTheChunkWalkFindsItAndCutsToWholeFrames) {
	using edit_t = std::function<void(std::vector<uint8_t>&)>;
	const struct {
		const char* what;
		edit_t edit;
		size_t dataOffset;
		uint32_t dataSize;
		uint16_t formatTag;
	} cases[] = {
		// Other format tags are not tested: a non-PCM tag with 16-bit fields still reads.
		{"non-PCM tag", [](auto& b) { Put16(b, 20, 2); }, 44, 16, 2},
		{"extensible PCM", [](auto& b) { Extensible(b, 1); }, 68, 16, 0xfffe},
		// An odd data length in 16-bit mono keeps whole samples only.
		{"half a sample", [](auto& b) { Put32(b, 40, 15); }, 44, 14, 1},
		// A RIFF length beyond the file: the scan stops at the file's end.
		{"RIFF length lies long", [](auto& b) { Put32(b, 4, 0x7fffff00u); }, 44, 16, 1},
		// Extra chunks of any size are stepped over by their lengths.
		{"extra chunk", [](auto& b) { InsertChunk(b, 36, "LIST", Text("INFO")); }, 56, 16, 1},
		{"18-byte fmt body", [](auto& b) { GrowFormat(b, 18); }, 46, 16, 1},
		{"26-byte LIST (data at byte 70)",
			[](auto& b) { InsertChunk(b, 36, "LIST", Text("INFOISFT\x0e\0\0\0Lavf60.16.100\0")); }, 78, 16, 1},
		{"odd-sized chunk and its pad byte", [](auto& b) { InsertChunk(b, 36, "note", Text("abc")); }, 56, 16, 1},
		{"bext before fmt", [](auto& b) { InsertChunk(b, 12, "bext", std::vector<uint8_t>(602, 0x20)); }, 654, 16, 1},
		{"a comment holding the word data",
			[](auto& b) { InsertChunk(b, 36, "LIST", Text("INFOICMT\x08\0\0\0database")); }, 72, 16, 1},
		// Streamed: both lengths unknown, the samples run to the end (whole frames).
		{"streamed", [](auto& b) { Put32(b, 4, 0xffffffffu); Put32(b, 40, 0xffffffffu); b.push_back(1); }, 44, 16, 1},
		// sox to a pipe: data 0x7ffff000, RIFF that plus the header.
		{"streamed by sox", [](auto& b) { Put32(b, 4, 0x7ffff000u + 36); Put32(b, 40, 0x7ffff000u); b.push_back(1); }, 44,
			16, 1},
		{"streamed by sox with its RIFF length unknown",
			[](auto& b) { Put32(b, 4, 0xffffffffu); Put32(b, 40, 0x7ffff000u); }, 44, 16, 1},
		{"streamed by sox past a chunk",
			[](auto& b) {
				InsertChunk(b, 36, "LIST", Text("INFO"));
				Put32(b, 4, 0x7ffff000u + 48);
				Put32(b, 52, 0x7ffff000u);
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

TEST(zoxAudioWave, FindChunkWalksTheChunksByTheirLengths) {
	std::vector<uint8_t> bytes = Canonical();
	InsertChunk(bytes, 36, "LIST", Text("INFOICMT\x05\0\0\0zzzz\0"));
	uint32_t length = 7;
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "data", &length), bytes.data() + 70);
	EXPECT_EQ(length, 16u);
	// A tag inside another chunk's body is no chunk, wherever it sits.
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "zzzz", &length), nullptr);
	EXPECT_EQ(length, 0u);
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "RIFF", nullptr), nullptr) << "the header is no chunk";
	// The RIFF length ends the walk.
	Put32(bytes, 4, 4 + 24 + 8 + 14);
	EXPECT_EQ(zoxAudioWave::FindChunk(bytes.data(), bytes.size(), "data", nullptr), nullptr);
	// A chunk header cut by the file's end is not found.
	std::vector<uint8_t> cut = Canonical();
	cut.resize(40);
	EXPECT_EQ(zoxAudioWave::FindChunk(cut.data(), cut.size(), "data", nullptr), nullptr);
}

}
