// flaregen: draws the lens flares' sprite sheet, "gfx/sprites/lensflare.png":
// four 32 x 32 white frames on transparency, tinted by each element's colour:
// 0 a soft glow, 1 a hard-edged disc, 2 a thin ring, 3 a hexagon as an
// aperture blade makes it. Deterministic: the same bytes on every build.
//
// usage: flaregen OUTPUT.png
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFrame = 32;
constexpr int kFrames = 4;
constexpr double kPi = 3.14159265358979323846;

// Coverage 0..1 of one frame at (x, y) from its centre, radius 1 at the edge.
double Frame(int frame, double x, double y) {
	const double r = std::hypot(x, y);
	switch (frame) {
	case 0:
		return std::pow(std::max(0.0, 1.0 - r), 2.0);
	case 1:
		return std::clamp((0.8 - r) * 16.0, 0.0, 1.0) * 0.8;
	case 2:
		return std::clamp(1.0 - std::fabs(r - 0.75) * 12.0, 0.0, 1.0);
	default: {
		// Distance to a hexagon's edge: the largest projection on its six normals.
		double edge = 0.0;
		for (int k = 0; k < 6; ++k) {
			const double angle = kPi / 3.0 * k;
			edge = std::max(edge, x * std::cos(angle) + y * std::sin(angle));
		}
		return std::clamp((0.75 - edge) * 16.0, 0.0, 1.0) * 0.6;
	}
	}
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: flaregen OUTPUT.png\n");
		return 2;
	}
	const int width = kFrame * kFrames;
	std::vector<uint8_t> pixels(static_cast<size_t>(width) * kFrame * 4, 0);
	for (int y = 0; y < kFrame; ++y) {
		for (int x = 0; x < width; ++x) {
			const int frame = x / kFrame;
			const double fx = ((x % kFrame) + 0.5) / (kFrame * 0.5) - 1.0;
			const double fy = (y + 0.5) / (kFrame * 0.5) - 1.0;
			uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
			p[0] = p[1] = p[2] = 255;
			p[3] = static_cast<uint8_t>(std::lround(255.0 * Frame(frame, fx, fy)));
		}
	}
	return zoxPictureWrite::WriteRGBA("flaregen", argv[1], pixels.data(), width, kFrame) ? 0 : 1;
}
