// Feeds arbitrary bytes to the WAV reader, as a damaged or hostile sample
// file would reach the sound device, and walks every sample it accepts: the
// samples must lie inside the file and fit the format it reports.
#include "audio/zoxAudioWave.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace WavFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the file is caught.
	std::unique_ptr<uint8_t[]> blob(new uint8_t[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}
	waveParsed_s parsed;
	if (!zoxAudioWave::ParseWave(blob.get(), size, "fuzz.wav", parsed)) {
		if (parsed.message[0] == '\0' || parsed.dataSize != 0) {
			std::abort();
		}
		return 0;
	}
	const waveFormat_s& format = parsed.format;
	const uint32_t frameBytes = format.channels * format.bitsPerSample / 8u;
	if ((format.channels != 1 && format.channels != 2) || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
		format.sampleRate == 0 || parsed.dataOffset > size || parsed.dataSize > size - parsed.dataOffset ||
		parsed.dataSize % frameBytes != 0 || parsed.message[0] != '\0') {
		std::abort();
	}
	uint32_t sum = 0;
	for (uint32_t i = 0; i < parsed.dataSize; ++i) {
		sum += blob[parsed.dataOffset + i];
	}
	g_sink = g_sink + sum;
	return 0;
}

} // namespace WavFuzz
