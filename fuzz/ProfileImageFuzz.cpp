// Feeds arbitrary bytes to the reader of the online service's profile
// pictures, as a broken or hostile service would hand them over, and walks
// every picture it accepts: its sides come from the header, every pixel
// from inside the bytes, and a refused picture leaves the image empty.
#include "renderer/zoxAsyncImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ProfileImageFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the bytes is caught.
	std::unique_ptr<uint8_t[]> blob(new uint8_t[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}
	zoxImage image;
	const zoxAsyncSocialProfileImage::profileImageError_e error =
		zoxAsyncSocialProfileImage::ParseProfileImage(size ? blob.get() : nullptr, size, image);
	if (error != zoxAsyncSocialProfileImage::PROFILE_IMAGE_OK) {
		if (image.HasData() || zoxAsyncSocialProfileImage::ErrorText(error)[0] == '\0') {
			std::abort();
		}
		return 0;
	}
	const size_t width = blob[0];
	const size_t height = blob[1];
	if (image.Width() != static_cast<int32_t>(width) || image.Height() != static_cast<int32_t>(height) ||
		size < 2 + width * height * 4 || image.DataLength() < width * height * 4) {
		std::abort();
	}
	uint32_t sum = 0;
	for (uint64_t i = 0; i < image.DataLength(); ++i) {
		sum += image.Data()[i];
	}
	g_sink = g_sink + sum;
	return 0;
}

} // namespace ProfileImageFuzz
