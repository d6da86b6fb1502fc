// Movie decoding: the movie stream decoder (decoder_s::DecodeAll, the
// stream thread's steps with the player's picture decoding and the sound
// thread's taking, on one thread) against libtheora and libvorbis decoding
// the same file straight from memory in the order of their published
// example; compare the bytes-per-second columns (goal: at least 0.9).
#include "movie/theora/zoxTheoraDecoder.h"
#include "platform/zoxPlatformApp.h"
#include "zoxMovieEncode.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace MovieBench {

namespace {

// 3 s of 320 x 240 pictures at 24 per second, moving bands over a fine
// pattern so that every picture codes real blocks, with stereo sound.
const std::vector<uint8_t>& Movie() {
	// Built on the first call and kept for the rest of the process. Both benchmarks fetch it
	// before their timed loops, so encoding is never part of a measurement and both decode the
	// very same bytes.
	static const std::vector<uint8_t> bytes = [] {
		zoxMovieEncode::movie_s movie;
		movie.width = 320;
		movie.height = 240;
		movie.fpsNumerator = 24;
		movie.frameCount = 72;
		movie.quality = 48;
		movie.drawFrame = [](int frame, zoxMovieEncode::picture_s& picture) {
			// The generator starts from the same seed for every picture, so the fine pattern
			// stands still and only the bands and the chroma ramps move.
			uint32_t seed = 17;
			for (int y = 0; y < picture.height; ++y) {
				for (int x = 0; x < picture.width; ++x) {
					seed = seed * 1664525u + 1013904223u;
					// Diagonal bands 24 pixels wide that shift by 4 pixels a picture. Where x + y
					// is 20, picture 0 gives 20 / 24 = 0 and picture 1 gives 24 / 24 = 1, so the
					// band flips there.
					const int band = ((x + y + frame * 4) / 24) & 1;
					// The top four bits of the seed add 0 to 15, so luma stays between 60 and 175
					// and the cast cannot wrap.
					picture.y[static_cast<size_t>(y) * picture.width + x] =
						static_cast<uint8_t>(60 + band * 100 + (seed >> 28));
				}
			}
			for (int y = 0; y < picture.chromaHeight; ++y) {
				for (int x = 0; x < picture.chromaWidth; ++x) {
					const size_t at = static_cast<size_t>(y) * picture.chromaWidth + x;
					// The ramps keep cb within 108 to 147 and cr within 113 to 142, around the
					// neutral 128.
					picture.cb[at] = static_cast<uint8_t>(128 + ((x + frame) % 40) - 20);
					picture.cr[at] = static_cast<uint8_t>(128 + ((y + frame) % 30) - 15);
				}
			}
		};
		const int rate = 44100;
		movie.rate = rate;
		movie.channels = 2;
		// Three seconds, matching 72 pictures at 24 per second, with left and right interleaved:
		// 44100 * 3 * 2 = 264600 values, or 132300 pairs.
		movie.samples.resize(static_cast<size_t>(rate) * 3 * 2);
		for (size_t i = 0; i < movie.samples.size() / 2; ++i) {
			const double t = static_cast<double>(i) / rate;
			movie.samples[2 * i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220 * t));
			movie.samples[2 * i + 1] = static_cast<int16_t>(6000 * std::sin(2 * M_PI * 331 * t));
		}
		return zoxMovieEncode::Encode(movie);
	}();
	return bytes;
}

// The published example's order, everything in memory: headers, then for
// every page the Vorbis packets to 16-bit PCM and the Theora packets to
// pictures.
uint64_t DecodeDirectly(const std::vector<uint8_t>& bytes) {
	ogg_sync_state sync;
	ogg_sync_init(&sync);
	// The whole file goes into the sync buffer in one write, so a later ogg_sync_pageout that
	// yields no page means the end of the movie, not a need for more input.
	char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
	std::memcpy(buffer, bytes.data(), bytes.size());
	ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
	th_info info;
	th_comment comment;
	th_setup_info* setup = nullptr;
	th_info_init(&info);
	th_comment_init(&comment);
	vorbis_info vinfo;
	vorbis_comment vcomment;
	vorbis_info_init(&vinfo);
	vorbis_comment_init(&vcomment);
	// Only the loop below fills these two states, so the file must hold both a Theora and a Vorbis
	// stream.
	ogg_stream_state video;
	ogg_stream_state audio;
	int theoraHeaders = 0;
	int vorbisHeaders = 0;
	ogg_page page;
	ogg_packet packet;
	uint64_t produced = 0;
	bool dataPage = false;
	// Each stream opens with a page marked as its beginning, and those pages come before all
	// others. The first page without the mark ends the loop but stays in page, and the first
	// feed() below hands it on.
	while (!dataPage && ogg_sync_pageout(&sync, &page) > 0) {
		if (!ogg_page_bos(&page)) {
			dataPage = true;
			break;
		}
		ogg_stream_state test;
		ogg_stream_init(&test, ogg_page_serialno(&page));
		ogg_stream_pagein(&test, &page);
		ogg_stream_packetout(&test, &packet);
		if (!theoraHeaders && th_decode_headerin(&info, &comment, &setup, &packet) >= 0) {
			// The struct copy takes over the storage that test owns, so test is cleared only when
			// neither decoder claims the stream.
			video = test;
			theoraHeaders = 1;
		} else if (!vorbisHeaders && vorbis_synthesis_headerin(&vinfo, &vcomment, &packet) == 0) {
			audio = test;
			vorbisHeaders = 1;
		} else {
			ogg_stream_clear(&test);
		}
	}
	const auto feed = [&] {
		// A stream state refuses a page whose serial number is not its own, so each page can be
		// offered to both without looking up its owner.
		ogg_stream_pagein(&video, &page);
		ogg_stream_pagein(&audio, &page);
	};
	feed();
	// Each codec has three header packets, the first already taken above. The inner loops stop at
	// exactly three so that a data packet on the same page stays queued for decoding, and a new
	// page is fetched only when headers are still wanting.
	while (theoraHeaders < 3 || vorbisHeaders < 3) {
		while (theoraHeaders < 3 && ogg_stream_packetout(&video, &packet) > 0) {
			th_decode_headerin(&info, &comment, &setup, &packet);
			++theoraHeaders;
		}
		while (vorbisHeaders < 3 && ogg_stream_packetout(&audio, &packet) > 0) {
			vorbis_synthesis_headerin(&vinfo, &vcomment, &packet);
			++vorbisHeaders;
		}
		if (theoraHeaders < 3 || vorbisHeaders < 3) {
			if (ogg_sync_pageout(&sync, &page) <= 0) {
				break;
			}
			feed();
		}
	}
	th_dec_ctx* decoder = th_decode_alloc(&info, setup);
	// The setup data is needed only to create the decoder, which keeps what it uses.
	th_setup_free(setup);
	// No post-processing, as the player asks.
	int level = 0;
	th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
	vorbis_dsp_state dsp;
	vorbis_block block;
	vorbis_synthesis_init(&dsp, &vinfo);
	vorbis_block_init(&dsp, &block);
	std::vector<int16_t> pcmOut;
	for (;;) {
		// Sound already decoded is drained before another packet goes in, and the loop ends once
		// the audio stream has no whole packet left.
		for (;;) {
			float** pcm = nullptr;
			const int samples = vorbis_synthesis_pcmout(&dsp, &pcm);
			if (samples > 0) {
				pcmOut.resize(static_cast<size_t>(samples) * vinfo.channels);
				for (int i = 0; i < samples; ++i) {
					for (int c = 0; c < vinfo.channels; ++c) {
						// Clamped before scaling so that a peak beyond full scale cannot overflow
						// 16 bits: 1.2 becomes 32767. In stereo, sample 3 of channel 1 lands at
						// index 7.
						pcmOut[static_cast<size_t>(i) * vinfo.channels + c] =
							static_cast<int16_t>(std::clamp(pcm[c][i], -1.0f, 1.0f) * 32767.0f);
					}
				}
				// Marks the samples as consumed; without it the next vorbis_synthesis_pcmout would
				// return the same ones again.
				vorbis_synthesis_read(&dsp, samples);
				produced += pcmOut.size() * 2;
				continue;
			}
			if (ogg_stream_packetout(&audio, &packet) <= 0) {
				break;
			}
			if (vorbis_synthesis(&block, &packet) == 0) {
				vorbis_synthesis_blockin(&dsp, &block);
			}
		}
		while (ogg_stream_packetout(&video, &packet) > 0) {
			ogg_int64_t granule = 0;
			// Zero means a new picture. A repeated frame gives a positive code and is not fetched
			// again.
			if (th_decode_packetin(decoder, &packet, &granule) == 0) {
				th_ycbcr_buffer planes;
				th_decode_ycbcr_out(decoder, planes);
				// Reading a pixel ties the result to the decoded picture, and the 1 counts the
				// picture even if that pixel is black. The sum only keeps the work alive; it is
				// not a byte count.
				produced += static_cast<uint64_t>(planes[0].data[0]) + 1;
			}
		}
		if (ogg_sync_pageout(&sync, &page) <= 0) {
			break;
		}
		feed();
	}
	// The block and the decoder state go before vinfo, which the state still refers to.
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	th_decode_free(decoder);
	ogg_stream_clear(&video);
	ogg_stream_clear(&audio);
	th_info_clear(&info);
	th_comment_clear(&comment);
	vorbis_comment_clear(&vcomment);
	vorbis_info_clear(&vinfo);
	ogg_sync_clear(&sync);
	return produced;
}

void BM_MovieStreamDecoder(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Movie();
	for (auto _ : state) {
		uint64_t touched = 0;
		// Like the direct decoder, the callback reads one luma byte of each picture.
		const movieSummary_s summary = decoder_s::DecodeAll(bytes.data(), bytes.size(),
			[&touched](const th_ycbcr_buffer& planes, const th_info&) { touched += planes[0].data[0]; });
		// A decode that stopped early would look fast, so anything but the 72 pictures of Movie()
		// fails the run.
		if (summary.frames != 72 || !summary.error.empty()) {
			state.SkipWithError("the movie did not decode whole");
			return;
		}
		benchmark::DoNotOptimize(touched);
	}
	// Counts encoded bytes, the same figure in both benchmarks, so the rates compare directly.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MovieStreamDecoder)->Unit(benchmark::kMillisecond);

void BM_MovieLibtheoraDirect(benchmark::State& state) {
	const std::vector<uint8_t>& bytes = Movie();
	for (auto _ : state) {
		benchmark::DoNotOptimize(DecodeDirectly(bytes));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MovieLibtheoraDirect)->Unit(benchmark::kMillisecond);

}

} // namespace MovieBench
