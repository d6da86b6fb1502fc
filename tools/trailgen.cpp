// trailgen: draws the trails' textures: 64 x 64, white, s running along the
// trail and t across it. "smoke" is soft at both sides and breaks into puffs
// along its length; "streak" is a bright core fading to the sides. The
// vertex colours and the definition's colours tint them in the shader.
// Deterministic: the same bytes on every build.
//
// usage: trailgen smoke|streak OUTPUT.png
#include "zoxPictureWrite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 64;
constexpr double kPi = 3.14159265358979323846;

}

int main(int argc, char** argv) {
	const bool smoke = argc == 3 && std::strcmp(argv[1], "smoke") == 0;
	const bool streak = argc == 3 && std::strcmp(argv[1], "streak") == 0;
	if (!smoke && !streak) {
		std::fprintf(stderr, "usage: trailgen smoke|streak OUTPUT.png\n");
		return 2;
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
	for (int y = 0; y < kSize; ++y) {
		// Across the trail: 0 at the sides, 1 in the middle.
		const double across = std::sin(kPi * (y + 0.5) / kSize);
		for (int x = 0; x < kSize; ++x) {
			const double along = (x + 0.5) / kSize;
			double alpha = 0.0;
			if (smoke) {
				const double puffs = 0.75 + 0.25 * std::cos(2.0 * kPi * 3.0 * along + 1.7 * std::sin(2.0 * kPi * along));
				alpha = std::pow(across, 1.5) * puffs;
			} else {
				alpha = std::pow(across, 6.0);
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
			p[0] = p[1] = p[2] = 255;
			p[3] = static_cast<uint8_t>(std::lround(255.0 * alpha));
		}
	}
	return zoxPictureWrite::WriteRGBA("trailgen", argv[2], pixels.data(), kSize, kSize) ? 0 : 1;
}
