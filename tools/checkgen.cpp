// checkgen: makes the checkbox's check mark, "gfx/check.png": 16 x 16,
// transparent, a green tick with a white edge, kept inside the picture so
// that it stays inside the box the checkbox draws it into.
// Deterministic: the same bytes on every build.
//
// usage: checkgen OUTPUT.png
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 16;

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
	const double dx = bx - ax;
	const double dy = by - ay;
	double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
	t = std::clamp(t, 0.0, 1.0);
	return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}

int main(int argc, char** argv) {
	if (argc != 2) {
		std::fprintf(stderr, "usage: checkgen OUTPUT.png\n");
		return 2;
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
	for (int y = 0; y < kHeight; ++y) {
		for (int x = 0; x < kWidth; ++x) {
			const double px = x + 0.5;
			const double py = y + 0.5;
			const double d = std::min(SegmentDistance(px, py, 3.0, 8.5, 6.5, 12.5),
				SegmentDistance(px, py, 6.5, 12.5, 13.0, 3.0));
			const double edge = zoxPictureWrite::Coverage(d, 2.6);
			const double core = zoxPictureWrite::Coverage(d, 1.4);
			double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
			if (edge > 0.0) {
				// White edge, green core.
				r = 255.0 * (1.0 - core) + 64.0 * core;
				g = 255.0 * (1.0 - core) + 224.0 * core;
				b = 255.0 * (1.0 - core) + 64.0 * core;
				a = 255.0 * edge;
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
			p[0] = static_cast<uint8_t>(std::lround(r));
			p[1] = static_cast<uint8_t>(std::lround(g));
			p[2] = static_cast<uint8_t>(std::lround(b));
			p[3] = static_cast<uint8_t>(std::lround(a));
		}
	}
	return zoxPictureWrite::WriteRGBA("checkgen", argv[1], pixels.data(), kWidth, kHeight) ? 0 : 1;
}
