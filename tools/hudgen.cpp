// hudgen: draws the HUD's data at build time (never committed).
//
//   hudgen font <ttf> <pixel size> <atlas name in the pack> <atlas.png> <font.zfont>
//     rasterises the Windows-1252 characters 32-255 of a packaged TrueType
//     font into a white-on-transparent atlas and writes the bitmap-font
//     description that names it. Every cell is a whole line high (ascent
//     plus descent) and one advance wide, so a string's top is its y.
//   hudgen picture <recipe> <out.png>
//     draws a picture from a recipe of shapes (tools/recipes/hud/*.pic):
//       size <w> <h>
//       ring <cx> <cy> <radius> <half width> <r> <g> <b> <a>
//       line <x0> <y0> <x1> <y1> <half width> <r> <g> <b> <a>
//       dot <cx> <cy> <radius> <r> <g> <b> <a>
//       frames <count> <radius> <half width> <start degrees> <sweep degrees> <r> <g> <b> <a>
//       rect <x0> <y0> <x1> <y1> <r> <g> <b> <a>
//     "rect" fills the rectangle, edge pixels by the share they cover.
//     "frames" lays count square frames side by side (the picture is count
//     heights wide) and draws in frame n an arc around its centre covering
//     (count - n) / count of the sweep: a gauge that empties frame by frame.
//     Shapes add their coverage; "#" starts a comment.
#include "zoxPictureWrite.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* TOOL = "hudgen";
constexpr double PI = 3.14159265358979323846;

// Windows-1252 bytes 128-159 as Unicode; 0 where the code page has none.
constexpr unsigned CP1252_HIGH[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
	0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
	0x203A, 0x0153, 0, 0x017E, 0x0178};

unsigned Unicode(int code) {
	if (code >= 128 && code < 160) {
		return CP1252_HIGH[code - 128];
	}
	return static_cast<unsigned>(code);
}

struct picture_s {
	int w = 0;
	int h = 0;
	std::vector<double> r, g, b, a;

	void Resize(int width, int height) {
		w = width;
		h = height;
		const size_t n = static_cast<size_t>(w) * h;
		r.assign(n, 0.0);
		g.assign(n, 0.0);
		b.assign(n, 0.0);
		a.assign(n, 0.0);
	}
	// Adds colour at coverage c (0-1) over the pixel.
	void Add(int x, int y, double c, const double colour[4]) {
		if (x < 0 || y < 0 || x >= w || y >= h || c <= 0.0) {
			return;
		}
		const size_t i = static_cast<size_t>(y) * w + x;
		const double alpha = c * colour[3];
		// Colour weighted by coverage so overlapping shapes blend sensibly.
		r[i] = std::max(r[i], colour[0]);
		g[i] = std::max(g[i], colour[1]);
		b[i] = std::max(b[i], colour[2]);
		a[i] = std::min(1.0, a[i] + alpha);
	}
	bool Write(const char* path) const {
		std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
		for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
			rgba[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(r[i], 0.0, 1.0) * 255.0));
			rgba[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(g[i], 0.0, 1.0) * 255.0));
			rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(b[i], 0.0, 1.0) * 255.0));
			rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(std::clamp(a[i], 0.0, 1.0) * 255.0));
		}
		return zoxPictureWrite::WriteRGBA(TOOL, path, rgba.data(), w, h);
	}
};

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
	const double dx = x1 - x0, dy = y1 - y0;
	const double length = dx * dx + dy * dy;
	double t = length > 0.0 ? ((px - x0) * dx + (py - y0) * dy) / length : 0.0;
	t = std::clamp(t, 0.0, 1.0);
	const double ex = x0 + t * dx - px, ey = y0 + t * dy - py;
	return std::sqrt(ex * ex + ey * ey);
}

// The arc of radius around (cx, cy) from start over sweep (radians, clockwise
// on screen from straight up).
void Arc(picture_s& p, double cx, double cy, double radius, double half, double start, double sweep,
	const double colour[4], int left, int right) {
	for (int y = 0; y < p.h; ++y) {
		for (int x = left; x < right; ++x) {
			const double px = x + 0.5 - cx, py = y + 0.5 - cy;
			double angle = std::atan2(px, -py) - start;
			while (angle < 0.0) {
				angle += 2.0 * PI;
			}
			if (angle > sweep) {
				continue;
			}
			const double d = std::fabs(std::sqrt(px * px + py * py) - radius);
			p.Add(x, y, zoxPictureWrite::Coverage(d, half), colour);
		}
	}
}

int Fail(const std::string& where, const std::string& why) {
	std::fprintf(stderr, "%s: %s: %s\n", TOOL, where.c_str(), why.c_str());
	return 1;
}

int Picture(const char* recipePath, const char* outPath) {
	std::ifstream in(recipePath);
	if (!in) {
		return Fail(recipePath, "cannot be read");
	}
	picture_s p;
	std::string line;
	int number = 0;
	while (std::getline(in, line)) {
		++number;
		const std::string where = std::string(recipePath) + ":" + std::to_string(number);
		const size_t hash = line.find('#');
		if (hash != std::string::npos) {
			line.resize(hash);
		}
		std::istringstream words(line);
		std::string shape;
		if (!(words >> shape)) {
			continue;
		}
		std::vector<double> v;
		double value = 0.0;
		while (words >> value) {
			v.push_back(value);
		}
		auto need = [&](size_t count) { return v.size() == count; };
		if (shape == "size") {
			if (!need(2) || v[0] < 1 || v[1] < 1 || v[0] > 4096 || v[1] > 4096) {
				return Fail(where, "size takes a width and a height of 1-4096");
			}
			p.Resize(static_cast<int>(v[0]), static_cast<int>(v[1]));
			continue;
		}
		if (p.w == 0) {
			return Fail(where, "a shape before the size");
		}
		if (shape == "ring" && need(8)) {
			const double colour[4] = {v[4] / 255, v[5] / 255, v[6] / 255, v[7] / 255};
			Arc(p, v[0], v[1], v[2], v[3], 0.0, 2.0 * PI, colour, 0, p.w);
		} else if (shape == "line" && need(9)) {
			const double colour[4] = {v[5] / 255, v[6] / 255, v[7] / 255, v[8] / 255};
			for (int y = 0; y < p.h; ++y) {
				for (int x = 0; x < p.w; ++x) {
					const double d = SegmentDistance(x + 0.5, y + 0.5, v[0], v[1], v[2], v[3]);
					p.Add(x, y, zoxPictureWrite::Coverage(d, v[4]), colour);
				}
			}
		} else if (shape == "dot" && need(7)) {
			const double colour[4] = {v[3] / 255, v[4] / 255, v[5] / 255, v[6] / 255};
			for (int y = 0; y < p.h; ++y) {
				for (int x = 0; x < p.w; ++x) {
					const double dx = x + 0.5 - v[0], dy = y + 0.5 - v[1];
					p.Add(x, y, zoxPictureWrite::Coverage(std::sqrt(dx * dx + dy * dy), v[2]), colour);
				}
			}
		} else if (shape == "rect" && need(8)) {
			const double colour[4] = {v[4] / 255, v[5] / 255, v[6] / 255, v[7] / 255};
			for (int y = 0; y < p.h; ++y) {
				const double cy = std::max(0.0, std::min(y + 1.0, v[3]) - std::max(static_cast<double>(y), v[1]));
				for (int x = 0; x < p.w && cy > 0.0; ++x) {
					const double cx = std::max(0.0, std::min(x + 1.0, v[2]) - std::max(static_cast<double>(x), v[0]));
					p.Add(x, y, cx * cy, colour);
				}
			}
		} else if (shape == "frames" && need(9)) {
			const int count = static_cast<int>(v[0]);
			if (count < 1 || p.w != count * p.h) {
				return Fail(where, "frames needs a picture exactly count heights wide");
			}
			const double colour[4] = {v[5] / 255, v[6] / 255, v[7] / 255, v[8] / 255};
			for (int n = 0; n < count; ++n) {
				const double sweep = v[4] * PI / 180.0 * (count - n) / count;
				Arc(p, n * p.h + p.h / 2.0, p.h / 2.0, v[1], v[2], v[3] * PI / 180.0, sweep, colour, n * p.h,
					(n + 1) * p.h);
			}
		} else {
			return Fail(where, "unknown shape or wrong number of values: " + shape);
		}
	}
	if (p.w == 0) {
		return Fail(recipePath, "no size");
	}
	return p.Write(outPath) ? 0 : 1;
}

int Font(const char* ttf, int pixels, const char* atlasName, const char* pngPath, const char* zfontPath) {
	FT_Library library;
	FT_Face face;
	if (FT_Init_FreeType(&library) != 0) {
		return Fail(ttf, "FreeType does not start");
	}
	if (FT_New_Face(library, ttf, 0, &face) != 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
		return Fail(ttf, "FreeType cannot open or size it");
	}
	const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
	const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
	const int cellHeight = ascent + descent;
	struct cell_s {
		int code, x, y, w;
	};
	std::vector<cell_s> cells;
	constexpr int ATLAS_WIDTH = 256;
	int penX = 0, penY = 0;
	// First pass: the advances and the atlas layout.
	for (int code = 32; code < 256; ++code) {
		const unsigned unicode = Unicode(code);
		if (unicode == 0 || (code >= 127 && code < 128) || FT_Get_Char_Index(face, unicode) == 0) {
			continue;
		}
		if (FT_Load_Char(face, unicode, FT_LOAD_DEFAULT) != 0) {
			continue;
		}
		const int advance = static_cast<int>((face->glyph->advance.x + 63) >> 6);
		if (advance <= 0) {
			continue;
		}
		if (penX + advance + 1 > ATLAS_WIDTH) {
			penX = 0;
			penY += cellHeight + 1;
		}
		cells.push_back({code, penX, penY, advance});
		penX += advance + 1;
	}
	int atlasHeight = 1;
	while (atlasHeight < penY + cellHeight + 1) {
		atlasHeight *= 2;
	}
	picture_s p;
	p.Resize(ATLAS_WIDTH, atlasHeight);
	const double white[4] = {1.0, 1.0, 1.0, 1.0};
	for (const cell_s& cell : cells) {
		FT_Load_Char(face, Unicode(cell.code), FT_LOAD_RENDER);
		const FT_GlyphSlot glyph = face->glyph;
		const FT_Bitmap& bitmap = glyph->bitmap;
		for (unsigned row = 0; row < bitmap.rows; ++row) {
			for (unsigned column = 0; column < bitmap.width; ++column) {
				const int x = cell.x + glyph->bitmap_left + static_cast<int>(column);
				const int y = cell.y + ascent - glyph->bitmap_top + static_cast<int>(row);
				// Ink outside the cell would bleed into the neighbour.
				if (x < cell.x || x >= cell.x + cell.w || y < cell.y || y >= cell.y + cellHeight) {
					continue;
				}
				const double coverage = bitmap.buffer[row * bitmap.pitch + column] / 255.0;
				p.Add(x, y, coverage, white);
			}
		}
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	if (!p.Write(pngPath)) {
		return 1;
	}
	std::FILE* out = std::fopen(zfontPath, "w");
	if (!out) {
		return Fail(zfontPath, "cannot be written");
	}
	std::fprintf(out, "// Drawn by hudgen from %s at %d pixels.\n", std::strrchr(ttf, '/') ? std::strrchr(ttf, '/') + 1 : ttf,
		pixels);
	std::fprintf(out, "texture \"%s\"\npadwidth 0\nscale 1\nlineheight %d\nnosdf\nmapchar {\n", atlasName, cellHeight);
	for (const cell_s& cell : cells) {
		std::fprintf(out, "\t%d %d %d %d %d 0\n", cell.code, cell.x, cell.y, cell.w, cellHeight);
	}
	std::fprintf(out, "}\n");
	return std::fclose(out) == 0 ? 0 : 1;
}

}

int main(int argc, char** argv) {
	if (argc == 7 && std::strcmp(argv[1], "font") == 0) {
		return Font(argv[2], std::atoi(argv[3]), argv[4], argv[5], argv[6]);
	}
	if (argc == 4 && std::strcmp(argv[1], "picture") == 0) {
		return Picture(argv[2], argv[3]);
	}
	std::fprintf(stderr,
		"usage: %s font <ttf> <pixel size> <atlas name> <atlas.png> <font.zfont>\n"
		"       %s picture <recipe> <out.png>\n",
		TOOL, TOOL);
	return 2;
}
