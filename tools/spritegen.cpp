// spritegen: draws the pictures of the game's sprite sheets, so that no
// picture is committed. Each sheet is drawn by code below from its frame
// rectangles, which match the sheet's description under data/sprites/;
// the output is the same PNG for the same sheet on every build.
//
// usage: spritegen SHEET OUTPUT.png
//   SHEET: NUM2 (the seven-segment pieces of the HUD clock), thermo (the
//   quarter frames of the temperature gauge, emptiest first), prtglow (the
//   particles' round glow), prtsmoke (the particles' smoke puff) or
//   laserbeam (the laser beam's four frames).
#include "zoxPictureWrite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct picture_s {
	int width;
	int height;
	std::vector<uint8_t> rgba;

	picture_s(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

	void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
		if (x < 0 || y < 0 || x >= width || y >= height) {
			return;
		}
		uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
		p[0] = r;
		p[1] = g;
		p[2] = b;
		p[3] = a;
	}

	void Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
		for (int row = y; row < y + h; ++row) {
			for (int column = x; column < x + w; ++column) {
				Set(column, row, r, g, b, a);
			}
		}
	}
};

// A segment bar: white, its two ends drawn at half strength so that the
// pieces of a digit meet without a hard corner.
void Bar(picture_s& picture, int x, int y, int w, int h) {
	picture.Fill(x, y, w, h, 255, 255, 255, 255);
	if (w > h) {
		picture.Fill(x, y, 1, h, 255, 255, 255, 128);
		picture.Fill(x + w - 1, y, 1, h, 255, 255, 255, 128);
	} else {
		picture.Fill(x, y, w, 1, 255, 255, 255, 128);
		picture.Fill(x, y + h - 1, w, 1, 255, 255, 255, 128);
	}
}

// Frames (see data/sprites/NUM2_sprite.txt): 0 top, 3 bottom and 6 middle
// bars 16 x 3; 1 upper right, 2 lower right, 4 upper left and 5 lower left
// bars 3 x 17; 7 the colon's dot, 4 x 4.
picture_s DrawDigitSegments() {
	picture_s picture(64, 32);
	Bar(picture, 0, 0, 16, 3);
	Bar(picture, 20, 0, 3, 17);
	Bar(picture, 24, 0, 3, 17);
	Bar(picture, 0, 4, 16, 3);
	Bar(picture, 28, 0, 3, 17);
	Bar(picture, 32, 0, 3, 17);
	Bar(picture, 0, 8, 16, 3);
	picture.Fill(40, 0, 4, 4, 255, 255, 255, 255);
	return picture;
}

// Eight frames of 32 x 64 side by side: the upper right quarter of a round
// gauge whose red column rises with the frame number. The gauge draws each
// frame four times, mirrored, around its centre top.
picture_s DrawThermometer() {
	constexpr int FRAMES = 8;
	constexpr int W = 32;
	constexpr int H = 64;
	picture_s picture(W * FRAMES, H);
	for (int frame = 0; frame < FRAMES; ++frame) {
		const int left = frame * W;
		// The tube: a grey wall at x 6 round a column 6 wide from the
		// quarter's inner edge.
		picture.Fill(left + 6, 0, 2, H, 160, 160, 160, 255);
		picture.Fill(left, 0, 6, 1, 160, 160, 160, 255);
		const int level = (frame + 1) * H / FRAMES;
		picture.Fill(left, H - level, 6, level, 230, 40, 30, 255);
		// Tick marks on the outside of the wall every eighth.
		for (int tick = 1; tick < FRAMES; ++tick) {
			picture.Fill(left + 8, tick * H / FRAMES, 6, 1, 200, 200, 200, 255);
		}
	}
	return picture;
}

// Four frames of 32 x 32 side by side: a white disc whose alpha falls off
// from the centre, each frame fainter than the one before. Particles tint it.
picture_s DrawGlow() {
	constexpr int FRAMES = 4;
	constexpr int S = 32;
	picture_s picture(S * FRAMES, S);
	for (int frame = 0; frame < FRAMES; ++frame) {
		const float strength = 1.0f - 0.2f * static_cast<float>(frame);
		for (int y = 0; y < S; ++y) {
			for (int x = 0; x < S; ++x) {
				const float dx = (static_cast<float>(x) + 0.5f - S / 2.0f) / (S / 2.0f);
				const float dy = (static_cast<float>(y) + 0.5f - S / 2.0f) / (S / 2.0f);
				const float falloff = 1.0f - std::sqrt(dx * dx + dy * dy);
				if (falloff > 0.0f) {
					const float alpha = falloff * falloff * strength * 255.0f;
					picture.Set(frame * S + x, y, 255, 255, 255, static_cast<uint8_t>(alpha));
				}
			}
		}
	}
	return picture;
}

// Four frames of 32 x 32: a grey puff of overlapping soft discs, thinning
// out frame by frame. The lumps come from a fixed sequence, so every build
// draws the same picture.
picture_s DrawSmoke() {
	constexpr int FRAMES = 4;
	constexpr int S = 32;
	picture_s picture(S * FRAMES, S);
	uint32_t seed = 12345u;
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return static_cast<float>((seed >> 16) & 0x7fff) / 32768.0f;
	};
	float lumps[6][3];
	for (float* lump : lumps) {
		lump[0] = 10.0f + next() * 12.0f;
		lump[1] = 10.0f + next() * 12.0f;
		lump[2] = 5.0f + next() * 5.0f;
	}
	for (int frame = 0; frame < FRAMES; ++frame) {
		const float strength = 0.8f - 0.18f * static_cast<float>(frame);
		const float grow = 1.0f + 0.15f * static_cast<float>(frame);
		for (int y = 0; y < S; ++y) {
			for (int x = 0; x < S; ++x) {
				float density = 0.0f;
				for (const float* lump : lumps) {
					const float dx = (static_cast<float>(x) - lump[0]) / (lump[2] * grow);
					const float dy = (static_cast<float>(y) - lump[1]) / (lump[2] * grow);
					const float d = 1.0f - (dx * dx + dy * dy);
					density += d > 0.0f ? d : 0.0f;
				}
				density = density > 1.0f ? 1.0f : density;
				if (density > 0.0f) {
					picture.Set(frame * S + x, y, 200, 200, 200, static_cast<uint8_t>(density * strength * 255.0f));
				}
			}
		}
	}
	return picture;
}

// Four frames of 32 x 64 side by side: a beam seen from its side, running
// along the frame's height. A white core down the middle, a coloured glow
// falling off towards both edges, and bands along the beam that shift a
// quarter of their period each frame so that the beam seems to flow.
picture_s DrawLaserBeam() {
	constexpr int FRAMES = 4;
	constexpr int W = 32;
	constexpr int H = 64;
	constexpr float PI = 3.14159265f;
	picture_s picture(W * FRAMES, H);
	for (int frame = 0; frame < FRAMES; ++frame) {
		for (int y = 0; y < H; ++y) {
			const float phase = (static_cast<float>(y) / 16.0f + static_cast<float>(frame) / 4.0f) * 2.0f * PI;
			const float band = 0.8f + 0.2f * std::sin(phase);
			for (int x = 0; x < W; ++x) {
				const float across = std::fabs((static_cast<float>(x) + 0.5f - W / 2.0f) / (W / 2.0f));
				const float glow = (1.0f - across) * (1.0f - across) * band;
				const float core = across < 0.2f ? 1.0f - across / 0.2f : 0.0f;
				const auto channel = [&](float tint) {
					const float value = (tint * glow + core) * 255.0f;
					return static_cast<uint8_t>(value > 255.0f ? 255.0f : value);
				};
				const float alpha = (glow > core ? glow : core) * 255.0f;
				picture.Set(frame * W + x, y, channel(0.4f), channel(0.8f), channel(1.0f),
					static_cast<uint8_t>(alpha > 255.0f ? 255.0f : alpha));
			}
		}
	}
	return picture;
}

bool WritePNG(const picture_s& picture, const char* path) {
	return zoxPictureWrite::WriteRGBA("spritegen", path, picture.rgba.data(), picture.width, picture.height);
}

}

int main(int argc, char** argv) {
	if (argc != 3) {
		std::fprintf(stderr, "usage: spritegen NUM2|thermo|prtglow|prtsmoke|laserbeam OUTPUT.png\n");
		return 2;
	}
	const std::string sheet = argv[1];
	if (sheet == "NUM2") {
		return WritePNG(DrawDigitSegments(), argv[2]) ? 0 : 1;
	}
	if (sheet == "thermo") {
		return WritePNG(DrawThermometer(), argv[2]) ? 0 : 1;
	}
	if (sheet == "prtglow") {
		return WritePNG(DrawGlow(), argv[2]) ? 0 : 1;
	}
	if (sheet == "prtsmoke") {
		return WritePNG(DrawSmoke(), argv[2]) ? 0 : 1;
	}
	if (sheet == "laserbeam") {
		return WritePNG(DrawLaserBeam(), argv[2]) ? 0 : 1;
	}
	std::fprintf(stderr, "spritegen: no sheet named %s\n", argv[1]);
	return 2;
}
