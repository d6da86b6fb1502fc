// Feeds arbitrary bytes to the movie stream decoder as a damaged or hostile
// movie file would reach it, through the same steps as the stream thread,
// taking every picture and every piece of sound. Each picture's rows are
// read where the player copies them from, so a picture region outside its
// planes shows up here. Whatever the bytes: an error or the end, never a
// crash, a hang or a read outside a buffer.
#include "FuzzApp.h"
#include "movie/theora/zoxTheoraDecoder.h"

#include <cstddef>
#include <cstdint>

namespace MovieFuzz {

namespace {

FuzzApp g_app;
volatile uint32_t g_sink;

void TouchPicture(const th_ycbcr_buffer& planes, const th_info& info) {
	const int32_t w = static_cast<int32_t>(info.pic_width);
	const int32_t h = static_cast<int32_t>(info.pic_height);
	const int32_t x = static_cast<int32_t>(info.pic_x);
	const int32_t y = static_cast<int32_t>(info.pic_y);
	uint32_t sum = 0;
	const uint8_t* yBase = planes[0].data + (x & ~1) + static_cast<ptrdiff_t>(y & ~1) * planes[0].stride;
	for (int32_t row = 0; row < h; ++row) {
		const uint8_t* line = yBase + static_cast<ptrdiff_t>(row) * planes[0].stride;
		sum += line[0] + line[w - 1];
	}
	for (int plane = 1; plane < 3; ++plane) {
		const uint8_t* base = planes[plane].data + x / 2 + static_cast<ptrdiff_t>(y / 2) * planes[plane].stride;
		for (int32_t row = 0; row < h / 2 && w / 2 > 0; ++row) {
			const uint8_t* line = base + static_cast<ptrdiff_t>(row) * planes[plane].stride;
			sum += line[0] + line[w / 2 - 1];
		}
	}
	g_sink = g_sink + sum;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	if (size > (1u << 20)) {
		return 0;
	}
	const movieSummary_s summary = decoder_s::DecodeAll(data, size, &TouchPicture);
	g_sink = g_sink + summary.frames + static_cast<uint32_t>(summary.audioBytes);
	return 0;
}

} // namespace MovieFuzz
