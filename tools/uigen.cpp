// uigen: draws the pictures of the GUI for the data pack.
//
//   uigen cursor OUTPUT.png   "gfx/cursor.png": the engine's mouse cursor, the
//                             picture the GUI shows whenever it selects its
//                             placeholder cursor; a 32 x 32 arrow, white with
//                             a black outline, its tip on the hot spot (0, 0)
//   uigen button KIND OUTPUT.png
//                             "gfx/xboxone/xb1btn-KIND.png": a controller
//                             button's glyph for the menus' key prompts, 64 x
//                             64 on a clear ground: the face buttons a, b, x,
//                             y as coloured discs with their letter; view and
//                             menu as dark discs with their sign; lstick and
//                             rstick as rings around L and R; lb, rb, lt and
//                             rt as bumper and trigger plates with their
//                             names; dpad as a cross
//   uigen disconnect OUTPUT.png
//                             "gfx/zox/zox_disconnect.png": the lag icon a
//                             network game shows while its peer is silent;
//                             64 x 64, a dark disc in a red ring holding a
//                             link broken in two
//
// Deterministic: the same bytes on every build.
#include "zoxPictureWrite.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kCursorSize = 32;

// The arrow, row by row from the top: '#' outline, 'o' fill, '.' clear.
// Rows not listed are clear.
const char* const kArrow[] = {
	"................................",
	"#...............................",
	"##..............................",
	"#o#.............................",
	"#oo#............................",
	"#ooo#...........................",
	"#oooo#..........................",
	"#ooooo#.........................",
	"#oooooo#........................",
	"#ooooooo#.......................",
	"#oooooooo#......................",
	"#ooooooooo#.....................",
	"#oooooooooo#....................",
	"#ooooooooooo#...................",
	"#oooooooooooo#..................",
	"#ooooooooooooo#.................",
	"#oooooooooo###..................",
	"#oooooooo##.....................",
	"#ooooo###.......................",
	"#ooo##..........................",
	"####............................",
	"#...............................",
};

std::vector<uint8_t> Cursor() {
	std::vector<uint8_t> pixels(static_cast<size_t>(kCursorSize) * kCursorSize * 4, 0);
	const int rows = static_cast<int>(sizeof(kArrow) / sizeof(kArrow[0]));
	for (int y = 0; y < rows; ++y) {
		for (int x = 0; x < kCursorSize; ++x) {
			uint8_t* p = &pixels[(static_cast<size_t>(y) * kCursorSize + x) * 4];
			const char c = kArrow[y][x];
			if (c == '.') {
				continue;
			}
			const uint8_t v = c == 'o' ? 255 : 0;
			p[0] = p[1] = p[2] = v;
			p[3] = 255;
		}
	}
	return pixels;
}


// ---------------------------------------------------------------------------
// Controller button glyphs

constexpr int kGlyphSize = 64;

struct rgb_s {
	uint8_t r, g, b;
};

// A 5 x 7 letter, row by row from the top, '#' set.
struct letter_s {
	char letter;
	const char* rows[7];
};
const letter_s kLetters[] = {
	{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
	{'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
	{'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
	{'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
	{'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
	{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
	{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

class glyph_c {
public:
	glyph_c() : m_pixels(static_cast<size_t>(kGlyphSize) * kGlyphSize * 4, 0) {}

	// Blends colour over the pixel with coverage a (0-1).
	void Blend(int x, int y, rgb_s c, double a) {
		if (x < 0 || y < 0 || x >= kGlyphSize || y >= kGlyphSize || a <= 0.0) {
			return;
		}
		uint8_t* p = &m_pixels[(static_cast<size_t>(y) * kGlyphSize + x) * 4];
		const double da = p[3] / 255.0;
		const double oa = a + da * (1.0 - a);
		const uint8_t src[3] = {c.r, c.g, c.b};
		for (int i = 0; i < 3; ++i) {
			p[i] = static_cast<uint8_t>(std::lround((src[i] * a + p[i] * da * (1.0 - a)) / oa));
		}
		p[3] = static_cast<uint8_t>(std::lround(oa * 255.0));
	}
	// A filled disc with a soft edge.
	void Disc(double cx, double cy, double r, rgb_s c) {
		for (int y = 0; y < kGlyphSize; ++y) {
			for (int x = 0; x < kGlyphSize; ++x) {
				const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
				Blend(x, y, c, zoxPictureWrite::Coverage(d, r));
			}
		}
	}
	// A ring of half-width w at radius r.
	void Ring(double cx, double cy, double r, double w, rgb_s c) {
		for (int y = 0; y < kGlyphSize; ++y) {
			for (int x = 0; x < kGlyphSize; ++x) {
				const double d = std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r);
				Blend(x, y, c, zoxPictureWrite::Coverage(d, w));
			}
		}
	}
	// A rectangle with rounded corners of radius r.
	void RoundRect(double x0, double y0, double x1, double y1, double r, rgb_s c) {
		for (int y = 0; y < kGlyphSize; ++y) {
			for (int x = 0; x < kGlyphSize; ++x) {
				const double px = x + 0.5;
				const double py = y + 0.5;
				const double qx = std::max({x0 + r - px, 0.0, px - (x1 - r)});
				const double qy = std::max({y0 + r - py, 0.0, py - (y1 - r)});
				Blend(x, y, c, zoxPictureWrite::Coverage(std::hypot(qx, qy), r));
			}
		}
	}
	// Text of the 5 x 7 letters at `scale` pixels a dot, centred on (cx, cy).
	void Text(const char* text, double cx, double cy, int scale, rgb_s c) {
		const int count = static_cast<int>(std::strlen(text));
		const int width = (count * 6 - 1) * scale;
		const int left = static_cast<int>(std::lround(cx - width / 2.0));
		const int top = static_cast<int>(std::lround(cy - 7 * scale / 2.0));
		for (int i = 0; i < count; ++i) {
			const letter_s* letter = nullptr;
			for (const letter_s& l : kLetters) {
				letter = l.letter == text[i] ? &l : letter;
			}
			if (letter == nullptr) {
				continue;
			}
			for (int row = 0; row < 7; ++row) {
				for (int col = 0; col < 5; ++col) {
					if (letter->rows[row][col] != '#') {
						continue;
					}
					for (int dy = 0; dy < scale; ++dy) {
						for (int dx = 0; dx < scale; ++dx) {
							Blend(left + (i * 6 + col) * scale + dx, top + row * scale + dy, c, 1.0);
						}
					}
				}
			}
		}
	}
	const uint8_t* Pixels() const { return m_pixels.data(); }

private:
	std::vector<uint8_t> m_pixels;
};

const rgb_s kWhite = {255, 255, 255};
const rgb_s kDark = {40, 40, 44};
const rgb_s kRim = {200, 200, 205};

// False for a kind it does not know.
bool DrawButton(const std::string& kind, glyph_c& g) {
	const double c = kGlyphSize / 2.0;
	struct face_s {
		const char* kind;
		const char* letter;
		rgb_s colour;
	};
	const face_s faces[] = {
		{"a", "A", {96, 176, 64}},
		{"b", "B", {208, 56, 48}},
		{"x", "X", {48, 112, 208}},
		{"y", "Y", {232, 184, 40}},
	};
	for (const face_s& f : faces) {
		if (kind == f.kind) {
			g.Disc(c, c, 29, kRim);
			g.Disc(c, c, 26, f.colour);
			g.Text(f.letter, c, c, 5, kWhite);
			return true;
		}
	}
	if (kind == "view" || kind == "menu") {
		g.Disc(c, c, 29, kRim);
		g.Disc(c, c, 26, kDark);
		if (kind == "view") {
			// Two overlapping windows.
			g.RoundRect(18, 20, 38, 36, 2, kWhite);
			g.RoundRect(21, 23, 35, 33, 1, kDark);
			g.RoundRect(26, 28, 46, 44, 2, kWhite);
		} else {
			for (int line = 0; line < 3; ++line) {
				g.RoundRect(19, 21 + line * 9, 45, 25 + line * 9, 2, kWhite);
			}
		}
		return true;
	}
	if (kind == "lstick" || kind == "rstick") {
		g.Disc(c, c, 29, kDark);
		g.Ring(c, c, 24, 2.5, kRim);
		g.Text(kind == "lstick" ? "L" : "R", c, c, 4, kWhite);
		return true;
	}
	if (kind == "lb" || kind == "rb") {
		g.RoundRect(4, 18, 60, 46, 10, kRim);
		g.RoundRect(7, 21, 57, 43, 8, kDark);
		g.Text(kind == "lb" ? "LB" : "RB", c, c, 3, kWhite);
		return true;
	}
	if (kind == "lt" || kind == "rt") {
		g.RoundRect(12, 4, 52, 60, 14, kRim);
		g.RoundRect(15, 7, 49, 57, 12, kDark);
		g.Text(kind == "lt" ? "LT" : "RT", c, c, 3, kWhite);
		return true;
	}
	if (kind == "dpad") {
		g.RoundRect(22, 4, 42, 60, 4, kRim);
		g.RoundRect(4, 22, 60, 42, 4, kRim);
		g.RoundRect(25, 7, 39, 57, 3, kDark);
		g.RoundRect(7, 25, 57, 39, 3, kDark);
		return true;
	}
	return false;
}

// The lag icon: the two halves of a link pulled apart, in a warning ring.
void DrawDisconnect(glyph_c& g) {
	const rgb_s red = {220, 50, 40};
	const double c = kGlyphSize / 2.0;
	g.Disc(c, c, 30, red);
	g.Disc(c, c, 25, kDark);
	g.RoundRect(12, 26, 28, 38, 5, kWhite);
	g.RoundRect(36, 26, 52, 38, 5, kWhite);
	g.RoundRect(15, 29, 25, 35, 2, kDark);
	g.RoundRect(39, 29, 49, 35, 2, kDark);
}

}

int main(int argc, char** argv) {
	if (argc == 3 && std::strcmp(argv[1], "cursor") == 0) {
		return zoxPictureWrite::WriteRGBA("uigen", argv[2], Cursor().data(), kCursorSize, kCursorSize) ? 0 : 1;
	}
	if (argc == 4 && std::strcmp(argv[1], "button") == 0) {
		glyph_c glyph;
		if (!DrawButton(argv[2], glyph)) {
			std::fprintf(stderr, "uigen: no button glyph \"%s\"\n", argv[2]);
			return 2;
		}
		return zoxPictureWrite::WriteRGBA("uigen", argv[3], glyph.Pixels(), kGlyphSize, kGlyphSize) ? 0 : 1;
	}
	if (argc == 3 && std::strcmp(argv[1], "disconnect") == 0) {
		glyph_c glyph;
		DrawDisconnect(glyph);
		return zoxPictureWrite::WriteRGBA("uigen", argv[2], glyph.Pixels(), kGlyphSize, kGlyphSize) ? 0 : 1;
	}
	std::fprintf(stderr, "usage: uigen cursor OUTPUT.png | uigen button KIND OUTPUT.png | uigen disconnect OUTPUT.png\n");
	return 2;
}
