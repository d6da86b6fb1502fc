// loadinggen: makes the loading icon of the data pack, "gfx/loading.png": a
// 64 x 64 ring of twelve dots, white, each a little more transparent than
// the one before, so that turning the picture reads as a spinner.
// Deterministic: the same bytes on every build.
//
// usage: loadinggen OUTPUT.png
#include "zoxPictureWrite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr int kDots = 12;
constexpr double kRingRadius = 22.0;
constexpr double kDotRadius = 5.0;
constexpr double kPi = 3.14159265358979323846;

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: loadinggen OUTPUT.png\n");
		return 2;
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
	for (int y = 0; y < kSize; ++y) {
		for (int x = 0; x < kSize; ++x) {
			double alpha = 0.0;
			for (int dot = 0; dot < kDots; ++dot) {
				const double angle = 2.0 * kPi * dot / kDots;
				const double cx = kSize / 2.0 + kRingRadius * std::cos(angle);
				const double cy = kSize / 2.0 + kRingRadius * std::sin(angle);
				const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
				const double strength = 1.0 - 0.75 * dot / (kDots - 1);
				const double a = zoxPictureWrite::Coverage(d, kDotRadius) * strength;
				alpha = a > alpha ? a : alpha;
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
			p[0] = p[1] = p[2] = 255;
			p[3] = static_cast<uint8_t>(std::lround(alpha * 255.0));
		}
	}
	return zoxPictureWrite::WriteRGBA("loadinggen", argv[1], pixels.data(), kSize, kSize) ? 0 : 1;
}
