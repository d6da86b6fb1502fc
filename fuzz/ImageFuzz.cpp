// Feeds arbitrary bytes to the three picture readers (TGA, BMP, PNG), as a
// damaged or hostile data file would reach them, and walks every picture
// they accept: the buffer must hold exactly the texture's pixels and the
// picture must lie inside it.
#include "renderer/zoxImageReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace ImageFuzz {

namespace {

volatile uint32_t g_sink;

void Check(imageReadResult_e result, const imageDecoded_s& image) {
	if (result != IMAGE_READ_OK) {
		if (image.pixels.Length() != 0 || image.message[0] == '\0') {
			std::abort();
		}
		return;
	}
	const uint64_t expected = static_cast<uint64_t>(image.texWidth) * static_cast<uint64_t>(image.texHeight) * 4u;
	if (image.pixels.Length() != expected || image.width > image.texWidth || image.height > image.texHeight ||
		image.width < 0 || image.height < 0 || image.texWidth > zoxImageReader::MAX_SIDE ||
		image.texHeight > zoxImageReader::MAX_SIDE ||
		static_cast<uint64_t>(image.texWidth) * static_cast<uint64_t>(image.texHeight) > zoxImageReader::MAX_PIXELS) {
		std::abort();
	}
	uint32_t sum = 0;
	const uint8_t* pixels = image.pixels.Data();
	for (uint64_t i = 0; i < image.pixels.Length(); ++i) {
		sum += pixels[i];
	}
	g_sink = g_sink + sum;
}

}

// The loader's look at the first bytes: a refusal says why, a pass says nothing.
void CheckHeader(const uint8_t* bytes, size_t size, const char* name) {
	imageDecoded_s report;
	const size_t length = size < zoxImageReader::HEADER_BYTES ? size : zoxImageReader::HEADER_BYTES;
	const imageReadResult_e result = zoxImageReader::CheckHeader(bytes, length, name, report);
	if ((result == IMAGE_READ_OK) != (report.message[0] == '\0')) {
		std::abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the file is caught.
	std::unique_ptr<uint8_t[]> blob(new uint8_t[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}
	for (const char* name : {"fuzz.tga", "fuzz.bmp", "fuzz.png"}) {
		CheckHeader(blob.get(), size, name);
	}
	{
		imageDecoded_s image;
		Check(zoxImageReader::ReadTGA(blob.get(), size, "fuzz.tga", image), image);
	}
	{
		imageDecoded_s image;
		Check(zoxImageReader::ReadBMP(blob.get(), size, "fuzz.bmp", image), image);
	}
	{
		imageDecoded_s image;
		Check(zoxImageReader::ReadPNG(blob.get(), size, "fuzz.png", image), image);
	}
	return 0;
}

} // namespace ImageFuzz
