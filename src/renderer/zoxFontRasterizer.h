#pragma once
/*
  zoxFontRasterizer: turns the bytes of a TrueType (or other FreeType) font
  file into the glyphs of the 256 engine character codes at one point size:
  the face's metrics, each glyph's metrics, and one RGBA atlas image holding
  every glyph that found room (white where the glyph covers anything, the
  coverage in alpha), ready to become a texture.

  Font files are outside data, so Rasterize is a pure function that never
  asserts and never ends the program: every FreeType failure comes back as
  a result with FreeType's error code, and the loader decides what to say.
  A glyph FreeType cannot load or render is left empty (no pixels, zero
  metrics); a bitmap in any of FreeType's pixel modes is read through an
  8-bit grey copy, so strike fonts with one-bit glyphs are safe too.

  Atlas side: the smallest power of two p >= 2 with p * p at least the
  glyphs' pixel sum, doubled. More than 8192 * 8192 / 4 pixels, or none at
  all, is refused before anything is allocated.

  Threads: any thread; each call has its own FreeType library instance.
  Temporary glyph buffers come from the per-frame "auto" heap.
*/
#include "renderer/zoxFontDescription.h"
#include "renderer/zoxImage.h"

#include <cstddef>
#include <cstdint>

// Metrics of one glyph: the bitmap's size, the bearings in whole pixels, the
// advances still in 26.6 fixed point.
struct fontGlyph_s {
	int32_t width;
	int32_t rows;
	int32_t bearingX;
	int32_t bearingY;
	int32_t vertBearingX;
	int32_t vertBearingY;
	int32_t advanceX;
	int32_t advanceY;
};

enum fontRasterResult_e : int32_t {
	FRR_OK = 0,
	FRR_LIBRARY_FAILED = 1, // FreeType would not start
	FRR_FACE_FAILED = 2,    // the file is not a face FreeType can open or size
	FRR_NO_PIXELS = 3,      // not one glyph has a pixel
	FRR_TOO_LARGE = 4,      // the glyphs would need an atlas above 8192 x 8192
};

// Metrics of a face at its size, in whole pixels; the font keeps those of
// the face it was rasterised from.
struct fontMetrics_s {
	int32_t height = 0;
	int32_t ascent = 0;
	int32_t descent = 0;
	int32_t lineSkip = 0;
	int32_t overhang = 0;
	float italics = 0.0f;
	int32_t underlineOffset = 0;
	int32_t underlineHeight = 0;
	// The requested size, or for a face without outlines the strike used.
	double pointSize = 0.0;
	int32_t strikeIndex = 0;
};

struct fontRaster_s : fontMetrics_s {
	static constexpr int32_t NUM_CHARS = 256;
	static constexpr uint64_t MAX_PIXEL_SUM = 16777216;

	atlas_t atlas[NUM_CHARS] = {};
	fontGlyph_s glyphs[NUM_CHARS] = {};
	uint64_t pixelSum = 0;
	// Side of the square atlas; 0 until the sum is known and allowed.
	int32_t side = 0;
	// Cells placed (the others keep position 0, 0 and no pixels).
	int32_t placed = 0;
	// Top row first once Rasterize returns: a cell's y is its top row.
	zoxImage image;
};

// The engine's single-byte text is Windows-1252; the five bytes that code
// page leaves undefined stand for themselves.
extern const uint32_t zoxFontToUTF32[256];

namespace zoxFontRasterizer {

// The atlas side for a pixel sum (0 when it is above MAX_PIXEL_SUM).
int32_t AtlasSide(uint64_t pixelSum);

// Rasterises size bytes of font file at pointSize. freeTypeError receives
// FreeType's code when the result is a library or face failure, else 0.
fontRasterResult_e Rasterize(const uint8_t* data, size_t size, float pointSize, fontRaster_s& out,
	int32_t& freeTypeError);

}
