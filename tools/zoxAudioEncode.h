#pragma once
// Writers of the sound formats the engine reads, for the build-time
// generators (sfxgen, musicgen), the audio tests' fixtures and the
// benchmarks. Deterministic: the same samples give the same bytes (fixed Ogg
// serial numbers, no dates or random padding).
#include <cstdint>
#include <string>
#include <vector>

namespace zoxAudioEncode {

// A canonical WAV file: 44-byte header ("RIFF", "WAVE", a 16-byte "fmt "
// chunk, "data"), PCM, little-endian. samples are interleaved; bits 8 or 16
// (8-bit samples are stored unsigned, as WAV wants).
std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int channels, int rate, int bits = 16);
// Ogg Vorbis at the given VBR quality (-0.1 .. 1.0), one logical stream with
// the given serial number.
std::vector<uint8_t> Vorbis(const std::vector<int16_t>& samples, int channels, int rate, int serial,
	float quality = 0.4f);
// Native FLAC, 16 bits per sample.
std::vector<uint8_t> Flac(const std::vector<int16_t>& samples, int channels, int rate);

// Writes bytes to path through a temporary file renamed over it; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}
