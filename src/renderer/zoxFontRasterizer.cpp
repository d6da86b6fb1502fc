/*
 * Renders the 256 single-byte codes of a font held in memory into one square RGBA atlas, with a
 * cell and metrics for each glyph. Rasterize opens the face, lets SetSize choose the size and fill
 * the line metrics, then walks the codes twice: once to add up the pixels, from which AtlasSide
 * picks the image size, and once to convert, place and copy each glyph. Every RenderGlyph call
 * overwrites the face's single glyph slot, so a bitmap has to be used before the next code is
 * loaded.
 */
#include "renderer/zoxFontRasterizer.h"

#include "core/zoxTaggedMemory.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <climits>
#include <cstring>

// Indexed by the text byte, giving the Unicode value FreeType looks up. Entries differ from their
// index only within 0x80-0x9f: 0x80 gives 0x20ac, while 0x81 stays 0x81.
const uint32_t zoxFontToUTF32[256] = {
	0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
	0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
	0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f,
	0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x3b, 0x3c, 0x3d, 0x3e, 0x3f,
	0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x4b, 0x4c, 0x4d, 0x4e, 0x4f,
	0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f,
	0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x6b, 0x6c, 0x6d, 0x6e, 0x6f,
	0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x7b, 0x7c, 0x7d, 0x7e, 0x7f,
	0x20ac, 0x81, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021, 0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8d, 0x017d, 0x8f,
	0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x9d, 0x017e, 0x0178,
	0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf,
	0xb0, 0xb1, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xbb, 0xbc, 0xbd, 0xbe, 0xbf,
	0xc0, 0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf,
	0xd0, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xdb, 0xdc, 0xdd, 0xde, 0xdf,
	0xe0, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xeb, 0xec, 0xed, 0xee, 0xef,
	0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff,
};

namespace {

// One FreeType library and face for the length of a call.
class FreeTypeFace {
public:
	// The face goes first: closing the library also destroys its faces, and m_face would then
	// dangle. The null tests cover a call that returned before either was opened.
	~FreeTypeFace() {
		if (m_face) {
			FT_Done_Face(m_face);
		}
		if (m_library) {
			FT_Done_FreeType(m_library);
		}
	}
	FT_Library m_library = nullptr;
	FT_Face m_face = nullptr;
};

// A rendered glyph as 8-bit coverage, one byte per pixel, rows width bytes
// apart, whatever pixel mode FreeType produced.
class GreyBitmap {
public:
	// FT_Bitmap_Convert needs an initialised target. The same buffer is then reused for glyph
	// after glyph.
	explicit GreyBitmap(FT_Library library) : m_library(library) { FT_Bitmap_Init(&m_bitmap); }
	~GreyBitmap() { FT_Bitmap_Done(m_library, &m_bitmap); }

	bool From(const FT_Bitmap& source) {
		// The final 1 is the row alignment, so rows carry no padding.
		if (FT_Bitmap_Convert(m_library, &source, &m_bitmap, 1) != 0) {
			return false;
		}
		// Fewer grey levels (one-bit strikes give 2) are spread over 0-255.
		const int levels = m_bitmap.num_grays;
		if (levels > 1 && levels != 256) {
			for (unsigned row = 0; row < m_bitmap.rows; ++row) {
				uint8_t* line = m_bitmap.buffer + static_cast<size_t>(row) * static_cast<unsigned>(m_bitmap.pitch);
				for (unsigned column = 0; column < m_bitmap.width; ++column) {
					// With 2 levels the value 1 becomes 255; with 16 levels 5 becomes 5 * 255 / 15
					// = 85.
					line[column] = static_cast<uint8_t>(std::min(255, line[column] * 255 / (levels - 1)));
				}
			}
		}
		return true;
	}

	// No range check: row and column must lie within the bitmap last given to From.
	uint8_t At(unsigned row, unsigned column) const {
		return m_bitmap.buffer[static_cast<size_t>(row) * static_cast<unsigned>(m_bitmap.pitch) + column];
	}

private:
	FT_Library m_library;
	FT_Bitmap m_bitmap;
};

// Loads and renders one code; false leaves the glyph empty.
bool RenderGlyph(FT_Face face, int code) {
	if (FT_Load_Char(face, zoxFontToUTF32[code], FT_LOAD_RENDER) != 0) {
		return false;
	}
	// A glyph that stayed an outline (a renderer refused it) has no bitmap
	// to read.
	return face->glyph->format == FT_GLYPH_FORMAT_BITMAP;
}

int32_t ClampInt(int64_t value) {
	return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Sets the face's size and derives the line metrics in whole pixels. Outline faces scale to the
// requested size; strike-only faces can only pick one of their fixed sizes.
fontRasterResult_e SetSize(FT_Face face, float pointSize, fontRaster_s& out, int32_t& freeTypeError) {
	out.pointSize = pointSize;
	if (FT_IS_SCALABLE(face)) {
		// FreeType takes sizes in 1/64 point, so 12 becomes 768. Zero or negative sizes end up as
		// 1, the smallest step. The zero resolutions in the call below mean 72 dpi, where one
		// point is one pixel.
		const double size64 = std::clamp(static_cast<double>(pointSize) * 64.0, 1.0, 1.0e6);
		const FT_Error error = FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(size64), 0, 0);
		if (error != 0) {
			freeTypeError = error;
			return FRR_FACE_FAILED;
		}
		// y_scale turns font units into 1/64 pixels; adding 63 before the shift rounds up. A
		// scaled top of 600 gives 10 and a bottom of -150 gives -2, so height is 10 + 2 + 1 = 13.
		const FT_Fixed yScale = face->size->metrics.y_scale;
		out.ascent = ClampInt((FT_MulFix(face->bbox.yMax, yScale) + 63) >> 6);
		out.descent = ClampInt((FT_MulFix(face->bbox.yMin, yScale) + 63) >> 6);
		out.height = out.ascent - out.descent + 1;
		out.lineSkip = ClampInt((FT_MulFix(face->height, yScale) + 63) >> 6);
		out.underlineOffset = ClampInt(FT_MulFix(face->underline_position, yScale) >> 6);
		out.underlineHeight = ClampInt(FT_MulFix(face->underline_thickness, yScale) >> 6);
	} else {
		// A face with neither outlines nor strikes has no size to take.
		if (face->num_fixed_sizes <= 0 || face->available_sizes == nullptr) {
			freeTypeError = FT_Err_Invalid_Pixel_Size;
			return FRR_FACE_FAILED;
		}
		// Here the point size serves as an index into the strikes, not as a size. Asking for 12 of
		// a face with 3 strikes selects index 2, and out.pointSize then reports 2.
		int32_t strike = static_cast<int32_t>(std::clamp(pointSize, 0.0f, 65535.0f));
		strike = std::min(strike, face->num_fixed_sizes - 1);
		out.pointSize = strike;
		out.strikeIndex = strike;
		const FT_Bitmap_Size& size = face->available_sizes[strike];
		const FT_Error error = FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(size.width), static_cast<FT_UInt>(size.height));
		if (error != 0) {
			freeTypeError = error;
			return FRR_FACE_FAILED;
		}
		// The ascent is estimated from the strike's height: 16 gives 12, and heights of 4 or less
		// give 0.
		out.ascent = size.height > 4 ? size.height - 4 : 0;
		out.descent = 0;
		out.height = size.height;
		out.lineSkip = size.height;
		out.underlineOffset = face->underline_position >> 6;
		out.underlineHeight = face->underline_thickness >> 6;
	}
	// A thin line, such as 40/64 of a pixel, was shifted down to 0; it is kept at least one pixel
	// thick.
	out.underlineHeight = std::max(1, out.underlineHeight);
	out.overhang = face->size ? face->size->metrics.y_ppem / 10 : 0;
	out.italics = 0.207f * static_cast<float>(out.height);
	return FRR_OK;
}

}

// Finds the first power of two whose square holds the pixels, then doubles it, leaving at least
// four times the needed area as room for packing. 10000 pixels stop at 128 and return 256. A
// result of 0 means too many pixels.
int32_t zoxFontRasterizer::AtlasSide(uint64_t pixelSum) {
	if (pixelSum > fontRaster_s::MAX_PIXEL_SUM) {
		return 0;
	}
	uint64_t side = 2;
	while (side * side < pixelSum) {
		side *= 2;
	}
	return static_cast<int32_t>(side * 2);
}

fontRasterResult_e zoxFontRasterizer::Rasterize(const uint8_t* data, size_t size, float pointSize, fontRaster_s& out,
	int32_t& freeTypeError) {
	out = fontRaster_s();
	freeTypeError = 0;
	FreeTypeFace ft;
	FT_Error error = FT_Init_FreeType(&ft.m_library);
	if (error != 0) {
		ft.m_library = nullptr;
		freeTypeError = error;
		return FRR_LIBRARY_FAILED;
	}
	// FreeType reads from data without copying it, so the buffer must stay valid until this call
	// returns; ft closes the face by then.
	error = FT_New_Memory_Face(ft.m_library, data, static_cast<FT_Long>(size), 0, &ft.m_face);
	if (error != 0) {
		ft.m_face = nullptr;
		freeTypeError = error;
		return FRR_FACE_FAILED;
	}
	const fontRasterResult_e sized = SetSize(ft.m_face, pointSize, out, freeTypeError);
	if (sized != FRR_OK) {
		return sized;
	}

	// First pass: how many pixels the glyphs need.
	uint64_t sum = 0;
	for (int code = 0; code < fontRaster_s::NUM_CHARS; ++code) {
		if (RenderGlyph(ft.m_face, code)) {
			const FT_Bitmap& bitmap = ft.m_face->glyph->bitmap;
			sum += static_cast<uint64_t>(bitmap.rows) * bitmap.width;
		}
	}
	out.pixelSum = sum;
	// Checked before any image is made; the line metrics from SetSize are already in out.
	if (sum == 0) {
		return FRR_NO_PIXELS;
	}
	out.side = AtlasSide(sum);
	if (out.side == 0) {
		return FRR_TOO_LARGE;
	}
	out.image = zoxImage(out.side, out.side, TCM_RGBA);

	// Declared after ft and therefore destroyed before it, while the library its destructor needs
	// is still open.
	GreyBitmap grey(ft.m_library);
	for (int code = 0; code < fontRaster_s::NUM_CHARS; ++code) {
		atlas_t& cell = out.atlas[code];
		fontGlyph_s& glyph = out.glyphs[code];
		// A skipped code keeps its zeroed cell and glyph, so its advance is 0 too.
		if (!RenderGlyph(ft.m_face, code) || !grey.From(ft.m_face->glyph->bitmap)) {
			continue;
		}
		const FT_GlyphSlot slot = ft.m_face->glyph;
		const int32_t width = static_cast<int32_t>(slot->bitmap.width);
		const int32_t rows = static_cast<int32_t>(slot->bitmap.rows);
		cell.w = width;
		cell.h = rows;
		glyph.width = width;
		glyph.rows = rows;
		// Bearings are cut to whole pixels, but the advances below stay in 1/64 pixel: a 10 pixel
		// advance is stored as 640.
		glyph.bearingX = ClampInt(slot->metrics.horiBearingX >> 6);
		glyph.bearingY = ClampInt(slot->metrics.horiBearingY >> 6);
		glyph.vertBearingX = ClampInt(slot->metrics.vertBearingX >> 6);
		glyph.vertBearingY = ClampInt(slot->metrics.vertBearingY >> 6);
		glyph.advanceX = ClampInt(slot->advance.x);
		glyph.advanceY = ClampInt(slot->advance.y);

		uint8_t* pixels = nullptr;
		const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(rows) * 4;
		// A blank glyph such as the space has no pixels to copy, yet its metrics above are kept,
		// so it still moves the pen.
		if (bytes != 0) {
			pixels = static_cast<uint8_t*>(zoxAlloca(bytes));
			for (int32_t row = 0; row < rows; ++row) {
				for (int32_t column = 0; column < width; ++column) {
					const uint8_t coverage = grey.At(static_cast<unsigned>(row), static_cast<unsigned>(column));
					uint8_t* pixel = pixels + (static_cast<size_t>(row) * width + column) * 4;
					// Colour is full white wherever there is any coverage, and only alpha carries
					// the amount. A half-covered edge pixel becomes 255, 255, 255, 128, so
					// blending fades it without also darkening it.
					const uint8_t colour = coverage > 0 ? 255 : 0;
					pixel[0] = colour;
					pixel[1] = colour;
					pixel[2] = colour;
					pixel[3] = coverage;
				}
			}
		}
		int32_t x = 0;
		int32_t y = 0;
		// Position and count are recorded only when MapXY finds room.
		if (out.image.MapXY(width, rows, 1, x, y)) {
			cell.x = x;
			cell.y = y;
			++out.placed;
			if (pixels) {
				out.image.Blit(pixels, x, y, width, rows, true);
			}
		}
	}
	// The blits count rows upward from the bottom; flipped, a cell's y is
	// its top row, as the texture coordinates take it.
	out.image.FlipVertical();
	return FRR_OK;
}
