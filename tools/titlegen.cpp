// titlegen: draws the title pictures of the data pack.
//
//   titlegen title OUTPUT.png    "gfx/title.png": the picture behind the
//                                sign-in screen; 1024 x 512, a night-blue
//                                ground brightening towards a horizon band,
//                                a stack of six teal discs between a grey
//                                lid and base, and the game's name in block
//                                letters above it
//   titlegen credits OUTPUT.png  "gfx/title2.png": the same ground in a
//                                dimmer, warmer light behind the credits'
//                                roll, its middle clear for the lines that
//                                roll up it: a small stack of discs at each
//                                side and no name
//
// Deterministic: the same bytes on every build.
#include "zoxPictureWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 512;

struct rgb_s {
	double r, g, b;
};

// A 5 x 7 letter, row by row from the top, '#' set.
struct letter_s {
	char letter;
	const char* rows[7];
};
const letter_s kLetters[] = {
	{'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
	{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
	{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
	{'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
	{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
	{'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
	{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
	{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
	{'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
};

class picture_c {
public:
	picture_c() : m_pixels(static_cast<size_t>(kWidth) * kHeight * 4, 255) {}

	void Set(int x, int y, rgb_s c, double a) {
		if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || a <= 0.0) {
			return;
		}
		uint8_t* p = &m_pixels[(static_cast<size_t>(y) * kWidth + x) * 4];
		const double src[3] = {c.r, c.g, c.b};
		for (int i = 0; i < 3; ++i) {
			const double mixed = src[i] * a + p[i] * (1.0 - a);
			p[i] = static_cast<uint8_t>(std::lround(std::clamp(mixed, 0.0, 255.0)));
		}
	}
	// A filled ellipse with a soft edge.
	void Ellipse(double cx, double cy, double rx, double ry, rgb_s c) {
		for (int y = static_cast<int>(cy - ry - 2); y <= static_cast<int>(cy + ry + 2); ++y) {
			for (int x = static_cast<int>(cx - rx - 2); x <= static_cast<int>(cx + rx + 2); ++x) {
				const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
				const double d = (std::sqrt(dx * dx + dy * dy) - 1.0) * std::min(rx, ry);
				Set(x, y, c, zoxPictureWrite::Coverage(d + std::min(rx, ry), std::min(rx, ry)));
			}
		}
	}
	void Rect(int x0, int y0, int x1, int y1, rgb_s c) {
		for (int y = y0; y < y1; ++y) {
			for (int x = x0; x < x1; ++x) {
				Set(x, y, c, 1.0);
			}
		}
	}
	const uint8_t* Pixels() const { return m_pixels.data(); }

private:
	std::vector<uint8_t> m_pixels;
};

rgb_s Scale(rgb_s c, double f) {
	return {c.r * f, c.g * f, c.b * f};
}

// A disc seen from above its rim: its side band, then its top.
void StackDisc(picture_c& p, double cx, double cy, double rx, double ry, double thickness, rgb_s top) {
	for (int step = static_cast<int>(thickness); step >= 0; --step) {
		p.Ellipse(cx, cy + step, rx, ry, Scale(top, 0.55));
	}
	p.Ellipse(cx, cy, rx, ry, top);
}

void Text(picture_c& p, const char* text, int x, int y, int cell, rgb_s c) {
	for (const char* at = text; *at; ++at, x += cell * 6) {
		for (const letter_s& letter : kLetters) {
			if (letter.letter != *at) {
				continue;
			}
			for (int row = 0; row < 7; ++row) {
				for (int column = 0; column < 5; ++column) {
					if (letter.rows[row][column] == '#') {
						p.Rect(x + column * cell, y + row * cell, x + (column + 1) * cell - 1, y + (row + 1) * cell - 1, c);
					}
				}
			}
		}
	}
}

void Ground(picture_c& p, double light, rgb_s tint) {
	// Dark above, brightening to a horizon band two thirds down.
	for (int y = 0; y < kHeight; ++y) {
		const double band = std::exp(-std::pow((y - kHeight * 0.66) / 60.0, 2.0));
		const double level = (0.25 + 0.35 * y / kHeight + 0.6 * band) * light;
		p.Rect(0, y, kWidth, y + 1, Scale(tint, level));
	}
}

// The six discs between their lid and base, centred on cx, at that size.
void Stack(picture_c& p, double cx, double size, double light) {
	const double top = 512.0 - 250.0 * size;
	StackDisc(p, cx, top + 208.0 * size, 150 * size, 34 * size, 18 * size, Scale({170, 170, 180}, light));
	for (int disc = 5; disc >= 0; --disc) {
		const rgb_s teal = disc == 0 ? rgb_s{70, 200, 220} : rgb_s{40, 110, 130};
		StackDisc(p, cx, top + (38 + disc * 26.0) * size, 130 * size, 30 * size, 14 * size, Scale(teal, light));
	}
	StackDisc(p, cx, top, 150 * size, 34 * size, 18 * size, Scale({170, 170, 180}, light));
}

// The roll's lines stand centred and up to two thirds of the width wide:
// the stacks stay outside them.
void DrawCredits(picture_c& p, double light, rgb_s tint) {
	Ground(p, light, tint);
	Stack(p, kWidth * 0.09, 0.5, light);
	Stack(p, kWidth * 0.91, 0.5, light);
}

void Draw(picture_c& p, double light, rgb_s tint) {
	Ground(p, light, tint);
	const double cx = kWidth * 0.5;
	Stack(p, cx, 1.0, light);
	const char* name = "MORVANETH";
	const int cell = 10;
	const int width = static_cast<int>(std::strlen(name)) * cell * 6 - cell;
	Text(p, name, (kWidth - width) / 2 + 4, 64 + 4, cell, {0, 0, 0});
	Text(p, name, (kWidth - width) / 2, 64, cell, Scale({0, 255, 255}, light));
}

}

int main(int argc, char** argv) {
	const bool title = argc == 3 && std::strcmp(argv[1], "title") == 0;
	const bool credits = argc == 3 && std::strcmp(argv[1], "credits") == 0;
	if (!title && !credits) {
		std::fprintf(stderr, "usage: titlegen title|credits OUTPUT.png\n");
		return 2;
	}
	picture_c picture;
	if (title) {
		Draw(picture, 1.0, {60, 80, 120});
	} else {
		DrawCredits(picture, 0.6, {110, 70, 60});
	}
	return zoxPictureWrite::WriteRGBA("titlegen", argv[2], picture.Pixels(), kWidth, kHeight) ? 0 : 1;
}
