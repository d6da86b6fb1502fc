// Feeds arbitrary bytes to the movie stream decoder as a movie file a mod
// drops into "movies/": the bytes are written to a file and read back the
// way the stream thread reads a movie from disk (the file's stream, 4096
// bytes at a time). What comes out must be exactly what the same bytes give
// from memory; whatever the bytes, an error or the end, never a crash, a
// hang or a read outside a buffer.
#include "FuzzApp.h"
#include "movie/theora/zoxTheoraDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace MovieFileFuzz {

namespace {

FuzzApp g_app;

const std::string& FilePath() {
	static const std::string path = "/tmp/zoxMovieFileFuzz." + std::to_string(getpid()) + ".ogv";
	return path;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	if (size > (1u << 20)) {
		return 0;
	}
	std::FILE* file = std::fopen(FilePath().c_str(), "wb");
	if (!file) {
		return 0;
	}
	const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
	std::fclose(file);
	if (!written) {
		return 0;
	}
	const movieSummary_s fromDisk = decoder_s::DecodeFile(FilePath().c_str());
	std::remove(FilePath().c_str());
	const movieSummary_s fromMemory = decoder_s::DecodeAll(data, size);
	const bool emptyBoth = size == 0 && fromDisk.error != "" && fromMemory.error != "";
	if (!emptyBoth && (fromDisk.error != fromMemory.error || fromDisk.frames != fromMemory.frames ||
						  fromDisk.pictures != fromMemory.pictures || fromDisk.audioBytes != fromMemory.audioBytes)) {
		__builtin_trap();
	}
	return 0;
}

} // namespace MovieFileFuzz
