#pragma once
// Writer of the movie format the engine plays (Ogg with one Theora picture
// stream and one Vorbis sound stream, either optional), for the build-time
// movie generator, the movie tests' fixtures, the fuzzer's seeds and the
// benchmarks. Deterministic: the same pictures and samples give the same
// bytes (fixed serial numbers, no dates).
#include <cstdint>
#include <functional>
#include <vector>

namespace zoxMovieEncode {

// The three planes of one picture, each sized for the pixel format
// (4:2:0 halves the chroma planes both ways, 4:2:2 only across, 4:4:4 not at
// all) and stored row after row without padding.
struct picture_s {
	int width = 0;
	int height = 0;
	int chromaWidth = 0;
	int chromaHeight = 0;
	std::vector<uint8_t> y;
	std::vector<uint8_t> cb;
	std::vector<uint8_t> cr;
};

// Theora's pixel formats, by the values of its headers.
enum pixelFormat_e : int { PIXELS_420 = 0, PIXELS_422 = 2, PIXELS_444 = 3 };

struct movie_s {
	// Picture: frameCount 0 writes no picture stream.
	int width = 64;
	int height = 48;
	int fpsNumerator = 24;
	int fpsDenominator = 1;
	int frameCount = 0;
	pixelFormat_e pixelFormat = PIXELS_420;
	int quality = 48; // Theora's 0..63
	int videoSerial = 1;
	// Fills the picture of frame index (planes already sized).
	std::function<void(int frame, picture_s& picture)> drawFrame;

	// Sound: no samples writes no sound stream. Interleaved 16-bit.
	std::vector<int16_t> samples;
	int channels = 2;
	int rate = 22050;
	int audioSerial = 2;
	float audioQuality = 0.3f;
};

// The whole file; empty when an encoder refuses the settings.
std::vector<uint8_t> Encode(const movie_s& movie);

// RGB (0..255) to the studio-range YCbCr Theora stores (BT.601).
void RgbToYCbCr(int red, int green, int blue, uint8_t& y, uint8_t& cb, uint8_t& cr);

}
