/*
 * Builds an Ogg movie in memory from drawn pictures and 16-bit samples. Encode has the Theora and
 * the Vorbis stream made separately, each as a list of finished pages with their times, and then
 * merges the two lists into one file. Pages are moved whole and keep their order within a stream,
 * since Ogg numbers them per stream. The two serial numbers must differ, or a reader couldn't tell
 * the streams apart.
 */
#include "zoxMovieEncode.h"

#include "zoxAudioEncode.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>

namespace zoxMovieEncode {

namespace {

// One finished Ogg page and what Encode needs to place it. A stream's first page has both begin
// and header set; time is in seconds and stays 0 on header pages.
struct page_s {
	std::vector<uint8_t> bytes;
	bool begin = false;
	bool header = false;
	double time = 0.0;
};

void Keep(std::vector<page_s>& pages, const ogg_page& page, bool header, double time) {
	page_s kept;
	// The page only points into libogg's buffers, which later calls reuse, so its bytes are
	// copied.
	kept.bytes.assign(page.header, page.header + page.header_len);
	kept.bytes.insert(kept.bytes.end(), page.body, page.body + page.body_len);
	kept.begin = ogg_page_bos(&page) != 0;
	kept.header = header;
	kept.time = time;
	pages.push_back(std::move(kept));
}

// Copies a plane into a frame-sized buffer, repeating the last column and
// row into the padding the codec needs around the picture.
void Pad(const std::vector<uint8_t>& plane, int width, int height, std::vector<uint8_t>& out, int outWidth,
	int outHeight) {
	out.resize(static_cast<size_t>(outWidth) * outHeight);
	for (int row = 0; row < outHeight; ++row) {
		// Past the picture's edge the last row is read again, and likewise the last column below:
		// a plane 50 wide padded to 64 repeats column 49 in columns 50 to 63. Both sizes must be
		// at least 1.
		const int from = std::min(row, height - 1);
		for (int column = 0; column < outWidth; ++column) {
			out[static_cast<size_t>(row) * outWidth + column] =
				plane[static_cast<size_t>(from) * width + std::min(column, width - 1)];
		}
	}
}

bool EncodePictures(const movie_s& movie, std::vector<page_s>& pages) {
	th_info info;
	th_info_init(&info);
	// Theora codes whole 16 x 16 blocks, so the frame is rounded up to a multiple of 16 while the
	// picture size keeps the real one: 50 becomes 64, 48 stays 48.
	info.frame_width = static_cast<ogg_uint32_t>((movie.width + 15) & ~15);
	info.frame_height = static_cast<ogg_uint32_t>((movie.height + 15) & ~15);
	info.pic_width = static_cast<ogg_uint32_t>(movie.width);
	info.pic_height = static_cast<ogg_uint32_t>(movie.height);
	info.pic_x = 0;
	info.pic_y = 0;
	info.fps_numerator = static_cast<ogg_uint32_t>(movie.fpsNumerator);
	info.fps_denominator = static_cast<ogg_uint32_t>(movie.fpsDenominator);
	info.aspect_numerator = 1;
	info.aspect_denominator = 1;
	info.colorspace = TH_CS_UNSPECIFIED;
	info.pixel_fmt = static_cast<th_pixel_fmt>(movie.pixelFormat);
	// With no target bitrate, the quality setting alone steers the encoder.
	info.target_bitrate = 0;
	info.quality = movie.quality;
	th_enc_ctx* encoder = th_encode_alloc(&info);
	if (!encoder) {
		th_info_clear(&info);
		return false;
	}
	ogg_stream_state stream;
	ogg_stream_init(&stream, movie.videoSerial);
	th_comment comment;
	th_comment_init(&comment);
	ogg_packet packet;
	ogg_page page;
	bool first = true;
	// Every header packet has to be fetched before the first picture goes in.
	while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
		ogg_stream_packetin(&stream, &packet);
		// The first header has a page of its own, as every stream's first page must.
		if (first) {
			while (ogg_stream_flush(&stream, &page) != 0) {
				Keep(pages, page, true, 0.0);
			}
			first = false;
		}
	}
	// Pushes out the remaining headers so that picture data begins on a new page.
	while (ogg_stream_flush(&stream, &page) != 0) {
		Keep(pages, page, true, 0.0);
	}

	const bool halfAcross = movie.pixelFormat != PIXELS_444;
	const bool halfDown = movie.pixelFormat == PIXELS_420;
	picture_s picture;
	picture.width = movie.width;
	picture.height = movie.height;
	// Rounded up so that an odd last column or row still has chroma: a 51 x 49 picture in 4:2:0
	// has chroma planes of 26 x 25, padded to 32 x 32 for its 64 x 64 frame.
	picture.chromaWidth = halfAcross ? (movie.width + 1) / 2 : movie.width;
	picture.chromaHeight = halfDown ? (movie.height + 1) / 2 : movie.height;
	const int frameWidth = static_cast<int>(info.frame_width);
	const int frameHeight = static_cast<int>(info.frame_height);
	const int chromaFrameWidth = halfAcross ? frameWidth / 2 : frameWidth;
	const int chromaFrameHeight = halfDown ? frameHeight / 2 : frameHeight;
	std::vector<uint8_t> planes[3];
	double lastTime = 0.0;
	for (int frame = 0; frame < movie.frameCount; ++frame) {
		// Each frame starts out black (16 is studio-range black, 128 is no colour), so drawFrame
		// may paint just a part without leftovers from the frame before. It must not shrink the
		// planes, as Pad reads them at these sizes.
		picture.y.assign(static_cast<size_t>(picture.width) * picture.height, 16);
		picture.cb.assign(static_cast<size_t>(picture.chromaWidth) * picture.chromaHeight, 128);
		picture.cr.assign(picture.cb.size(), 128);
		if (movie.drawFrame) {
			movie.drawFrame(frame, picture);
		}
		Pad(picture.y, picture.width, picture.height, planes[0], frameWidth, frameHeight);
		Pad(picture.cb, picture.chromaWidth, picture.chromaHeight, planes[1], chromaFrameWidth, chromaFrameHeight);
		Pad(picture.cr, picture.chromaWidth, picture.chromaHeight, planes[2], chromaFrameWidth, chromaFrameHeight);
		th_ycbcr_buffer buffer;
		for (int plane = 0; plane < 3; ++plane) {
			// Plane 0 is luma, 1 and 2 are chroma. Pad leaves no gap between rows, so the stride
			// equals the width.
			buffer[plane].width = plane ? chromaFrameWidth : frameWidth;
			buffer[plane].height = plane ? chromaFrameHeight : frameHeight;
			buffer[plane].stride = buffer[plane].width;
			buffer[plane].data = planes[plane].data();
		}
		if (th_encode_ycbcr_in(encoder, buffer) != 0) {
			break;
		}
		// Passed on to the encoder, which marks the final packet as the end of the stream.
		const int last = frame + 1 == movie.frameCount;
		while (th_encode_packetout(encoder, last, &packet) > 0) {
			ogg_stream_packetin(&stream, &packet);
		}
		// Normally a page leaves only when libogg considers it full; after the last frame
		// everything left is flushed out.
		while (last ? ogg_stream_flush(&stream, &page) != 0 : ogg_stream_pageout(&stream, &page) != 0) {
			const ogg_int64_t granule = ogg_page_granulepos(&page);
			// A page on which no packet ends has granule position -1; it keeps the time of the
			// page before, so it stays in its place in the merge.
			if (granule >= 0) {
				lastTime = th_granule_time(encoder, granule);
			}
			Keep(pages, page, false, lastTime);
		}
	}
	ogg_stream_clear(&stream);
	th_comment_clear(&comment);
	th_encode_free(encoder);
	th_info_clear(&info);
	return true;
}

// The sound goes through the sound generators' own encoder; its pages are
// taken apart again to be interleaved with the pictures'.
bool EncodeSound(const movie_s& movie, std::vector<page_s>& pages) {
	const std::vector<uint8_t> bytes =
		zoxAudioEncode::Vorbis(movie.samples, movie.channels, movie.rate, movie.audioSerial, movie.audioQuality);
	if (bytes.empty()) {
		return false;
	}
	ogg_sync_state sync;
	ogg_sync_init(&sync);
	// Room for the whole file at once, so the loop below can take out page after page without
	// feeding in more.
	char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
	std::copy(bytes.begin(), bytes.end(), buffer);
	ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
	ogg_page page;
	double lastTime = 0.0;
	while (ogg_sync_pageout(&sync, &page) == 1) {
		const ogg_int64_t granule = ogg_page_granulepos(&page);
		// Vorbis header pages have granule position 0; on sound pages it counts the frames so far,
		// so 44100 at 22050 Hz is 2 seconds.
		const bool header = granule == 0;
		if (granule > 0) {
			lastTime = static_cast<double>(granule) / movie.rate;
		}
		Keep(pages, page, header, lastTime);
	}
	ogg_sync_clear(&sync);
	return true;
}

}

// Black gives 16, 128, 128 and white 235, 128, 128; full red gives 81, 90, 240. Inputs outside
// 0..255 are clamped only after the conversion, to what a byte holds.
void RgbToYCbCr(int red, int green, int blue, uint8_t& y, uint8_t& cb, uint8_t& cr) {
	const double r = red;
	const double g = green;
	const double b = blue;
	const auto clamp = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); };
	y = clamp(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
	cb = clamp(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
	cr = clamp(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
}

// A movie with neither frames nor samples also gives an empty result, as no page is made.
std::vector<uint8_t> Encode(const movie_s& movie) {
	std::vector<page_s> video;
	std::vector<page_s> audio;
	if (movie.frameCount > 0 && !EncodePictures(movie, video)) {
		return {};
	}
	if (!movie.samples.empty() && !EncodeSound(movie, audio)) {
		return {};
	}
	// Every stream's first page, then every header page, then the data in
	// time order (pictures first on a tie), as players expect to find them.
	std::vector<uint8_t> out;
	const auto append = [&out](const page_s& page) { out.insert(out.end(), page.bytes.begin(), page.bytes.end()); };
	for (const auto* pages : {&video, &audio}) {
		for (const page_s& page : *pages) {
			if (page.begin) {
				append(page);
			}
		}
	}
	for (const auto* pages : {&video, &audio}) {
		for (const page_s& page : *pages) {
			if (page.header && !page.begin) {
				append(page);
			}
		}
	}
	// The headers stand at the front of each list and are already written, so the merge starts
	// behind them.
	size_t v = 0;
	size_t a = 0;
	while (v < video.size() && video[v].header) {
		++v;
	}
	while (a < audio.size() && audio[a].header) {
		++a;
	}
	while (v < video.size() || a < audio.size()) {
		// Picture pages at 0.5 and 1.0 with sound pages at 0.5 and 0.9 come out as picture 0.5,
		// sound 0.5, sound 0.9, picture 1.0. Once one list runs out, the rest of the other
		// follows.
		if (a >= audio.size() || (v < video.size() && video[v].time <= audio[a].time)) {
			append(video[v++]);
		} else {
			append(audio[a++]);
		}
	}
	return out;
}

}
