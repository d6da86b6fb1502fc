// bloodgen: draws the blood decal pictures, "textures/decals/decal_blood_*.png":
// 128 x 128, dark red, the alpha saying how much the decal darkens the
// scene there. A splat is a main blot with a ragged rim and droplets flung
// around it; the spray is a fan of streaks from one side. Each kind has its
// own seed, so the four pictures differ and every build draws the same bytes.
//
// usage: bloodgen splat07|splat10|splat11|spray04 OUTPUT.png
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kSize = 128;
constexpr double kPi = 3.14159265358979;

// A small deterministic generator (numbers in 0..1).
struct rng_s {
	uint32_t state;
	double Next() {
		state = state * 1664525u + 1013904223u;
		return static_cast<double>(state >> 8) / 16777216.0;
	}
};

struct blob_s {
	double x, y, r;
};

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
	const double dx = bx - ax;
	const double dy = by - ay;
	double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
	t = std::clamp(t, 0.0, 1.0);
	return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct streak_s {
	double ax, ay, bx, by, r;
};

}

int main(int argc, char** argv) {
	if (argc != 3) {
		std::fprintf(stderr, "usage: bloodgen splat07|splat10|splat11|spray04 OUTPUT.png\n");
		return 2;
	}
	const char* kind = argv[1];
	const bool spray = std::strcmp(kind, "spray04") == 0;
	uint32_t seed = 0;
	if (std::strcmp(kind, "splat07") == 0) {
		seed = 7;
	} else if (std::strcmp(kind, "splat10") == 0) {
		seed = 10;
	} else if (std::strcmp(kind, "splat11") == 0) {
		seed = 11;
	} else if (spray) {
		seed = 4;
	} else {
		std::fprintf(stderr, "bloodgen: unknown kind \"%s\"\n", kind);
		return 2;
	}
	rng_s rng{seed * 2654435761u};
	std::vector<blob_s> blobs;
	std::vector<streak_s> streaks;
	const double c = kSize * 0.5;
	if (spray) {
		// Streaks fanning out from the left edge, thinning as they go.
		for (int i = 0; i < 28; ++i) {
			const double angle = (rng.Next() - 0.5) * 1.1;
			const double length = 40.0 + rng.Next() * 70.0;
			const double ax = 8.0 + rng.Next() * 10.0;
			const double ay = c + (rng.Next() - 0.5) * 20.0;
			streaks.push_back({ax, ay, ax + std::cos(angle) * length, ay + std::sin(angle) * length,
				1.0 + rng.Next() * 2.5});
			blobs.push_back({ax + std::cos(angle) * (length + 4.0), ay + std::sin(angle) * (length + 4.0),
				1.0 + rng.Next() * 2.0});
		}
	} else {
		// A ragged main blot of overlapping discs, then droplets.
		blobs.push_back({c, c, 22.0 + rng.Next() * 6.0});
		for (int i = 0; i < 14; ++i) {
			const double angle = rng.Next() * 2.0 * kPi;
			const double distance = 12.0 + rng.Next() * 14.0;
			blobs.push_back({c + std::cos(angle) * distance, c + std::sin(angle) * distance, 6.0 + rng.Next() * 9.0});
		}
		for (int i = 0; i < 24; ++i) {
			const double angle = rng.Next() * 2.0 * kPi;
			const double distance = 34.0 + rng.Next() * 26.0;
			blobs.push_back({c + std::cos(angle) * distance, c + std::sin(angle) * distance, 1.0 + rng.Next() * 3.5});
		}
	}
	std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
	for (int y = 0; y < kSize; ++y) {
		for (int x = 0; x < kSize; ++x) {
			const double px = x + 0.5;
			const double py = y + 0.5;
			double cover = 0.0;
			for (const blob_s& b : blobs) {
				cover = std::max(cover, zoxPictureWrite::Coverage(std::hypot(px - b.x, py - b.y), b.r));
			}
			for (const streak_s& s : streaks) {
				cover = std::max(cover, zoxPictureWrite::Coverage(SegmentDistance(px, py, s.ax, s.ay, s.bx, s.by), s.r));
			}
			// Thicker blood is darker towards the middle of a blot.
			const double shade = 1.0 - 0.35 * std::clamp(1.0 - std::hypot(px - c, py - c) / c, 0.0, 1.0);
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 4];
			p[0] = static_cast<uint8_t>(std::lround(110.0 * shade));
			p[1] = static_cast<uint8_t>(std::lround(8.0 * shade));
			p[2] = static_cast<uint8_t>(std::lround(6.0 * shade));
			p[3] = static_cast<uint8_t>(std::lround(235.0 * cover));
		}
	}
	return zoxPictureWrite::WriteRGBA("bloodgen", argv[2], pixels.data(), kSize, kSize) ? 0 : 1;
}
