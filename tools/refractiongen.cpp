// refractiongen: makes the water's refraction map,
// "textures/special/refractionmap.png": 128 x 128, tiling, a field of
// ripple offsets. Red and green hold the sideways push (128 = none) as the
// slope of a sum of a few waves whose periods divide the picture, so the
// edges meet when it repeats; blue holds the ripple height; alpha is opaque.
// Deterministic: the same bytes on every build.
//
// usage: refractiongen OUTPUT.png
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr double kTwoPi = 6.283185307179586;

struct wave_s {
	int cyclesX;
	int cyclesY;
	double amplitude;
	double phase;
};

// Whole numbers of cycles across the picture keep it seamless.
constexpr wave_s kWaves[] = {
	{1, 2, 1.0, 0.3},
	{3, -1, 0.6, 1.7},
	{-2, 3, 0.45, 4.1},
	{5, 4, 0.25, 2.2},
	{-7, 6, 0.15, 0.9},
};

uint8_t ToByte(double value) {
	return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: refractiongen OUTPUT.png\n");
		return 2;
	}
	double amplitudes = 0.0;
	for (const wave_s& wave : kWaves) {
		amplitudes += wave.amplitude;
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
	for (int y = 0; y < kSize; ++y) {
		for (int x = 0; x < kSize; ++x) {
			double height = 0.0;
			double slopeX = 0.0;
			double slopeY = 0.0;
			for (const wave_s& wave : kWaves) {
				const double angle =
					kTwoPi * (wave.cyclesX * x + wave.cyclesY * y) / static_cast<double>(kSize) + wave.phase;
				height += wave.amplitude * std::sin(angle);
				slopeX += wave.amplitude * wave.cyclesX * std::cos(angle);
				slopeY += wave.amplitude * wave.cyclesY * std::cos(angle);
			}
			uint8_t* pixel = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
			// The steepest sum of slopes stays inside the byte.
			const double slopeScale = 127.0 / (amplitudes * 7.0);
			pixel[0] = ToByte(128.0 + slopeX * slopeScale);
			pixel[1] = ToByte(128.0 + slopeY * slopeScale);
			pixel[2] = ToByte(128.0 + height / amplitudes * 127.0);
			pixel[3] = 255;
		}
	}
	return zoxPictureWrite::WriteRGBA("refractiongen", argv[1], pixels.data(), kSize, kSize) ? 0 : 1;
}
