// Feeds arbitrary bytes to the JPEG picture reader, as a damaged or hostile
// model picture would reach it through the shared reader entry, and walks
// every picture it accepts: the buffer must hold exactly its pixels, each
// one opaque.
#include "renderer/zoxImageReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace JpegFuzz {

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the file is caught.
	std::unique_ptr<uint8_t[]> blob(new uint8_t[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}
	imageDecoded_s image;
	const imageReadResult_e result = zoxImageReader::ReadByName(blob.get(), size, "fuzz.jpg", image);
	if (result != IMAGE_READ_OK) {
		if (result != IMAGE_READ_DAMAGED || image.pixels.Length() != 0 || image.message[0] == '\0') {
			std::abort();
		}
		return 0;
	}
	const uint64_t expected = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) * 4u;
	if (image.pixels.Length() != expected || image.width != image.texWidth || image.height != image.texHeight ||
		image.width > zoxImageReader::MAX_SIDE || image.height > zoxImageReader::MAX_SIDE) {
		std::abort();
	}
	const uint8_t* pixels = image.pixels.Data();
	for (uint64_t i = 3; i < expected; i += 4) {
		if (pixels[i] != 255) {
			std::abort();
		}
	}
	return 0;
}

} // namespace JpegFuzz
