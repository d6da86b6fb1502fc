// levelpicgen: draws a level's picture for the level select and the level
// description, "levels/<name>/<name>.png": a tunnel of glowing rings
// running into the distance over a dark backdrop, its colour and bend taken
// from the level's name. It needs nothing of the level itself, so every
// level of the level list has a picture whether its geometry exists yet or
// not. 16:9, the proportions the menus ask for.
// Deterministic: the same bytes for the same name on every build.
//
// usage: levelpicgen NAME OUTPUT.png
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;
constexpr int kRings = 14;
constexpr double kPi = 3.14159265358979323846;

// FNV-1a of the name: the picture's seed.
uint32_t Seed(const char* name) {
	uint32_t hash = 2166136261u;
	for (const char* c = name; *c != '\0'; ++c) {
		hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
	}
	return hash;
}

// Red, green and blue (0 to 1) of a hue (0 to 1) at full saturation.
void Hue(double hue, double (&rgb)[3]) {
	for (int channel = 0; channel < 3; ++channel) {
		const double k = std::fmod(hue * 6.0 + 4.0 - 2.0 * channel + 6.0, 6.0);
		rgb[channel] = 1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
	}
}

}

int main(int argc, char** argv) {
	constexpr const char* USAGE = "usage: levelpicgen NAME OUTPUT.png\n"
								  "  draws the 16:9 picture of the level NAME (levels/NAME/NAME.png)\n";
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
		std::printf("%s", USAGE);
		return 0;
	}
	if (argc != 3) {
		std::fprintf(stderr, "%s", USAGE);
		return 2;
	}
	const uint32_t seed = Seed(argv[1]);
	double colour[3];
	Hue((seed & 0xFFFFu) / 65536.0, colour);
	// Where the tunnel leads: off centre by up to a fifth of the picture.
	const double bendX = (static_cast<double>((seed >> 16) & 0xFFu) / 255.0 - 0.5) * 0.4 * kWidth;
	const double bendY = (static_cast<double>((seed >> 24) & 0xFFu) / 255.0 - 0.5) * 0.4 * kHeight;
	const double sides = 4.0 + static_cast<double>((seed >> 8) & 3u);

	std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
	for (int y = 0; y < kHeight; ++y) {
		for (int x = 0; x < kWidth; ++x) {
			const double px = x + 0.5;
			const double py = y + 0.5;
			// The backdrop darkens toward the edges.
			const double edge = std::hypot((px - kWidth / 2.0) / kWidth, (py - kHeight / 2.0) / kHeight);
			double light[3];
			for (int c = 0; c < 3; ++c) {
				light[c] = (0.05 + 0.12 * colour[c]) * (1.0 - edge);
			}
			for (int ring = 0; ring < kRings; ++ring) {
				// Nearer rings are larger, further out from the bend and brighter.
				const double depth = static_cast<double>(ring) / kRings;
				const double size = 0.9 * kHeight * std::pow(0.78, ring);
				const double cx = kWidth / 2.0 + bendX * depth;
				const double cy = kHeight / 2.0 + bendY * depth;
				const double dx = px - cx;
				const double dy = py - cy;
				// A rounded polygon: the radius of its side at this angle.
				const double angle = std::atan2(dy, dx);
				const double wedge = 2.0 * kPi / sides;
				const double within = std::fmod(angle + 2.0 * kPi, wedge) - wedge / 2.0;
				const double radius = size * std::cos(kPi / sides) / std::cos(within);
				const double d = std::fabs(std::hypot(dx, dy) - radius);
				const double glow = zoxPictureWrite::Coverage(d, 1.5 + 2.0 * (1.0 - depth)) * (1.0 - 0.8 * depth) +
					0.25 * std::exp(-d / 6.0) * (1.0 - depth);
				for (int c = 0; c < 3; ++c) {
					light[c] += glow * (0.35 + 0.65 * colour[c]);
				}
			}
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
			for (int c = 0; c < 3; ++c) {
				p[c] = static_cast<uint8_t>(std::lround(std::clamp(light[c], 0.0, 1.0) * 255.0));
			}
			p[3] = 255;
		}
	}
	return zoxPictureWrite::WriteRGBA("levelpicgen", argv[2], pixels.data(), kWidth, kHeight) ? 0 : 1;
}
