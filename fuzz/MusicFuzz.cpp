// Feeds arbitrary bytes to the music player's decoding half, as a damaged or
// hostile music file would reach it: as an Ogg Vorbis image in memory and as
// a FLAC file, looping. Whatever the bytes, a bounded number of buffer fills
// either keeps producing sound or ends the stream; a fill never spins, and
// nothing is read outside the bytes.
#include "audio/openal/zoxMusicOAL.h"
#include "audio/zoxFlacDecoder.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace MusicFuzz {

namespace {

// The player's warnings go nowhere.
class quietApp_t : public zoxPlatformApp {
public:
	void LowLevelPrint(const char*) override {}
	void Log(const char*, ...) override {}
	void Warning(const char*, ...) override {}
};

quietApp_t g_app;
volatile uint32_t g_sink;

void Drain(zoxMusicOAL& player) {
	player.SetLooping(true);
	uint8_t block[8192];
	for (int fill = 0; fill < 16 && !player.StopRequested(); ++fill) {
		const size_t got = player.FillBuffer(block, sizeof(block));
		if (got > sizeof(block)) {
			std::abort();
		}
		g_sink = g_sink + (got ? block[got - 1] : 0u);
	}
	player.CloseStream();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	if (size > (1u << 20)) {
		return 0;
	}
	{
		// The player owns the image once it opens.
		unsigned char* image = new unsigned char[size ? size : 1];
		std::memcpy(image, data, size);
		zoxMusicOAL player;
		if (player.OpenMemory(image, static_cast<int>(size))) {
			Drain(player);
		} else {
			delete[] image;
		}
	}
	{
		std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
		std::memcpy(copy.get(), data, size);
		FILE* file = size ? fmemopen(copy.get(), size, "rb") : nullptr;
		if (zoxFlacDecoder* decoder = zoxFlacDecoder::Open(file)) {
			int32_t samples[zoxFlacDecoder::maxSamplesPerRead];
			for (int pass = 0; pass < 2; ++pass) {
				for (int read = 0; read < 64; ++read) {
					const size_t got = decoder->ReadS32(zoxFlacDecoder::maxSamplesPerRead, samples);
					if (got > zoxFlacDecoder::maxSamplesPerRead) {
						std::abort();
					}
					if (got == 0) {
						break;
					}
					g_sink = g_sink + static_cast<uint32_t>(samples[got - 1]);
				}
				decoder->SeekToStart();
			}
			zoxFlacDecoder::Close(decoder);
		}
	}
	return 0;
}

} // namespace MusicFuzz
