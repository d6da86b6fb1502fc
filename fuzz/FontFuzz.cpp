// Feeds arbitrary bytes to the ".zfont" reader as a damaged or hostile font
// description from a mod would reach it. Whatever the text, the reader must
// answer: a description whose line height is set, or a message with a
// position; it never asserts, never writes outside its 256 cells.
#include "renderer/zoxFontDescription.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace FontFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the text is caught.
	std::unique_ptr<char[]> text(new char[size ? size : 1]);
	if (size) {
		std::memcpy(text.get(), data, size);
	}
	zfontDescription_s out;
	zfontParseError_s error;
	if (zoxFontDescription::Parse("fuzz.zfont", text.get(), size, out, error)) {
		if (out.lineHeight == 0.0f || (out.filter != RTFM_FONT_LINEAR && out.filter != RTFM_FONT_NEAREST)) {
			std::abort();
		}
		uint32_t sum = 0;
		for (const atlas_t& cell : out.atlas) {
			sum += static_cast<uint32_t>(cell.x) + static_cast<uint32_t>(cell.w) + static_cast<uint32_t>(cell.yoffset);
		}
		g_sink = g_sink + sum + static_cast<uint32_t>(out.texture.Length());
	} else {
		if (error.message.IsEmpty() || error.line < 1) {
			std::abort();
		}
		g_sink = g_sink + static_cast<uint32_t>(error.message.Length());
	}
	return 0;
}

} // namespace FontFuzz
