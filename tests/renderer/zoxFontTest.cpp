// Fonts without a device: measuring and wrapping over hand-made cells, the
// ".zfont" reader, the TrueType rasteriser over Debian's Vera and damaged
// copies of it, the code page table, and the font table's keys and caching.
#include "renderer/zoxFont.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFileLocal.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/TestFiles.h"
#include "support/VeraFont.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Installed by the build's fonts-dejavu-core / ttf-bitstream-vera packages.

// A bitmap font whose cell widths are the arguments' (all others 0).
zoxFont BitmapFont(float padWidth, float lineHeight) {
	// Built by hand without the font table or any file, so measuring can be tested with no device.
	zoxFont font;
	// The carriage return gets an absurd width of 100, so that a measurement which counts it is
	// plainly wrong. The line break has a width of its own because StringWidth includes it.
	const struct {
		char c;
		int32_t w;
	} widths[] = {{'a', 5}, {'b', 7}, {'\n', 3}, {'c', 4}, {'d', 6}, {' ', 2}, {'\r', 100}};
	for (const auto& entry : widths) {
		font.MapChar(entry.c, atlas_t{0, 0, entry.w, 8, 0});
	}
	font.padWidth = padWidth;
	// The cells are 8 high, so a line height of 10 shows which of the two the height functions
	// use.
	font.lineHeight = lineHeight;
	return font;
}

// ---------------------------------------------------------------------------
// Measuring

struct measureCase_s {
	const char* what;
	const char* text;
	float padWidth;
	float scale;
	// How many characters to measure. Zero, a negative number or one past the end all mean the
	// whole text.
	int32_t count;
	// Width of the first line only, without its break: "cd\nab\n" gives 4 + 6 = 10 although the
	// second line is wider.
	float lineWidth;
	// Width of the widest line, counting the break that ends it: "ab\ncd" gives 5 + 7 + 3 = 15.
	float stringWidth;
	// One line step for each break plus one, so a trailing break adds an empty line and an empty
	// text is still one line high.
	float stringHeight;
};

// Padding is added per character before scaling. In "a\nb" with padding 1 the first line is 5 + 1
// = 6, and its break adds 3 + 1, which makes the string 10 wide.
const measureCase_s kBitmapMeasures[] = {
	// a 5, b 7, line break 3, c 4, d 6, line height 10.
	{"two lines", "ab\ncd", 0, 1, 0, 12, 15, 20},
	{"scaled", "ab\ncd", 0, 2, 0, 24, 30, 40},
	{"count stops before the break", "ab\ncd", 0, 1, 2, 12, 12, 10},
	{"count takes the break", "ab\ncd", 0, 1, 3, 12, 15, 20},
	{"count past the end is all", "ab\ncd", 0, 1, 99, 12, 15, 20},
	{"negative count is all", "ab\ncd", 0, 1, -4, 12, 15, 20},
	{"the wider second line", "cd\nab\n", 0, 1, 0, 10, 15, 30},
	{"carriage return is nothing", "a\rb", 0, 1, 0, 12, 12, 10},
	{"empty", "", 0, 1, 0, 0, 0, 10},
	{"scale 0 gives 0", "ab\ncd", 0, 0, 0, 0, 0, 0},
	{"pad width on every character", "ab c", 1, 1, 0, 22, 22, 10},
	{"pad width on the break too", "a\nb", 1, 1, 0, 6, 10, 20},
};

void PrintTo(const measureCase_s& c, std::ostream* os) {
	*os << c.what;
}

class BitmapMeasures : public ::testing::TestWithParam<measureCase_s> {};

// All three measurements are run on the same text, scale and count, since they differ in how they
// treat breaks.
TEST_P(BitmapMeasures, MatchTheCellWidths) {
	const measureCase_s& c = GetParam();
	const zoxFont font = BitmapFont(c.padWidth, 10.0f);
	EXPECT_FLOAT_EQ(font.LineWidth(c.text, c.scale, c.count), c.lineWidth) << c.what;
	EXPECT_FLOAT_EQ(font.StringWidth(c.text, c.scale, c.count), c.stringWidth) << c.what;
	EXPECT_FLOAT_EQ(font.StringHeight(c.text, c.scale, c.count), c.stringHeight) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Font, BitmapMeasures, ::testing::ValuesIn(kBitmapMeasures));

TEST(FontMeasure, TrueTypeAdvancesAreWholePixelsAndTheLineStepAddsTheUnderline) {
	zoxFont font;
	// With this flag set, widths come from the glyph advances and the line step from height +
	// underlineHeight, here 19 + 2 = 21.
	font.trueType = true;
	font.height = 19;
	font.underlineHeight = 2;
	// 26.6 advances: the fraction is dropped, a negative one rounds down.
	font.glyphs['a'].advanceX = 10 * 64 + 63;
	// Advances are in 64ths of a pixel. 10 x 64 + 63 becomes 10, while -65 is just under -1 pixel
	// and becomes -2, so "ab" measures 10 - 2 = 8.
	font.glyphs['b'].advanceX = -65;
	font.glyphs['\n'].advanceX = 3 * 64;
	// Cells play no part in TrueType measuring.
	font.MapChar('a', atlas_t{0, 0, 50, 50, 0});
	// Padding belongs to bitmap fonts. If it were added here, every width in the table would be
	// off by at least 7.
	font.padWidth = 7.0f;

	// For "a\na" at scale 2 the line is 10 x 2 = 20, the break brings the string to (10 + 3) x 2 =
	// 26, and two lines are 2 x 21 x 2 = 84 high.
	const struct {
		const char* text;
		float scale;
		float lineWidth;
		float stringWidth;
		float stringHeight;
	} cases[] = {
		{"a", 1, 10, 10, 21},
		{"ab", 1, 8, 8, 21},
		{"a\na", 2, 20, 26, 84},
		{"\r\ra", 1, 10, 10, 21},
	};
	for (const auto& c : cases) {
		EXPECT_FLOAT_EQ(font.LineWidth(c.text, c.scale, 0), c.lineWidth) << c.text;
		EXPECT_FLOAT_EQ(font.StringWidth(c.text, c.scale, 0), c.stringWidth) << c.text;
		EXPECT_FLOAT_EQ(font.StringHeight(c.text, c.scale, 0), c.stringHeight) << c.text;
	}
	EXPECT_FLOAT_EQ(font.GetCharWidth('a'), 10.0f);
	EXPECT_FLOAT_EQ(font.GetCharWidth('b'), -2.0f);
}

// A bitmap font uses its line height when it has one. Otherwise the tallest cell, 15, plus 1 gives
// 16, and scale 2 makes that 32. A TrueType font ignores the cells and gives 21 x 2 = 42.
TEST(FontMeasure, TallestCharHeightByKind) {
	const struct {
		const char* what;
		bool trueType;
		float lineHeight;
		float scale;
		float expected;
	} cases[] = {
		{"bitmap with a line height", false, 12, 2, 24},
		{"bitmap without one: tallest cell + 1", false, 0, 2, 32},
		{"TrueType: the line step", true, 0, 2, 2 * (19 + 2)},
	};
	for (const auto& c : cases) {
		zoxFont font;
		font.MapChar('x', atlas_t{0, 0, 4, 15, 0});
		font.MapChar('y', atlas_t{0, 0, 4, 9, 0});
		font.trueType = c.trueType;
		font.lineHeight = c.lineHeight;
		font.height = 19;
		font.underlineHeight = 2;
		EXPECT_FLOAT_EQ(font.FindTallestCharHeight(c.scale), c.expected) << c.what;
	}
}

// ---------------------------------------------------------------------------
// Wrapping

struct fitCase_s {
	const char* what;
	const char* text;
	// The rectangle starts at 0, 0 in the test, so right and bottom are also its width and height.
	float right;
	float bottom;
	float scale;
	// The scale stored in the font multiplies the one passed in: 0.5 with a font scale of 2
	// measures like 1, so "abcd efgh" is 90 wide and has to wrap at 50.
	float fontScale;
	const char* expected;
};

// Every character 10 wide, lines 10 high, the rectangle starting at 0, 0.
const fitCase_s kFits[] = {
	{"fits as it is", "abcd efgh", 100, 100, 1, 1, "abcd efgh"},
	{"the space becomes a break", "abcd efgh", 50, 100, 1, 1, "abcd\nefgh"},
	{"every overflowing space breaks", "abcd efgh ijkl", 50, 100, 1, 1, "abcd\nefgh\nijkl"},
	{"one word stays over-long", "abcdefgh", 50, 100, 1, 1, "abcdefgh"},
	{"a leading space never breaks", " abcdefgh", 50, 100, 1, 1, " abcdefgh"},
	{"whole last lines are dropped", "a\nb\nc\nd", 100, 25, 1, 1, "a\nb"},
	{"one line is always kept", "a\nb", 100, 5, 1, 1, "a"},
	{"wrapped, then cut to the height", "abcd efgh ijkl", 50, 25, 1, 1, "abcd\nefgh"},
	{"the font's scale counts", "abcd efgh", 50, 100, 0.5f, 2, "abcd\nefgh"},
	{"a smaller scale fits", "abcd efgh", 50, 100, 0.5f, 1, "abcd efgh"},
	{"a line break starts the line again", "ab cd\nefgh", 55, 100, 1, 1, "ab cd\nefgh"},
	{"carriage returns take no room", "a\rb c", 40, 100, 1, 1, "a\rb c"},
};

void PrintTo(const fitCase_s& c, std::ostream* os) {
	*os << c.what;
}

class FitText : public ::testing::TestWithParam<fitCase_s> {};

TEST_P(FitText, WrapsAndCutsToTheRectangle) {
	const fitCase_s& c = GetParam();
	zoxFont font;
	// Every code gets the same cell, so a line's width is simply its number of characters times 10
	// times the scale.
	for (int code = 0; code < 256; ++code) {
		font.MapChar(static_cast<char>(code), atlas_t{0, 0, 10, 10, 0});
	}
	// Must come after the loop, which would overwrite it. One carriage return counted at 1000
	// would force a wrap in the case that expects none.
	font.MapChar('\r', atlas_t{0, 0, 1000, 10, 0});
	font.lineHeight = 10.0f;
	font.scale = c.fontScale;
	zoxStr text(c.text);
	font.FitTextToRect(text, 0.0f, 0.0f, c.right, c.bottom, c.scale);
	EXPECT_STREQ(text.c_str(), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Font, FitText, ::testing::ValuesIn(kFits));

// ---------------------------------------------------------------------------
// ".zfont" descriptions

bool ParseText(const std::string& text, zfontDescription_s& out, zfontParseError_s& error) {
	// The size is passed explicitly, so the parser works from a length and not from a terminator.
	return zoxFontDescription::Parse("test.zfont", text.data(), text.size(), out, error);
}

// The filter line stands before the texture line here, which is why the texture ends up linear
// too.
TEST(FontDescription, ReadsEveryKeyword) {
	zfontDescription_s out;
	zfontParseError_s error;
	ASSERT_TRUE(ParseText("// a font\n"
						  "filter linear\n"
						  "texture \"gfx/font.tga\"\n"
						  "padwidth 1.5\n"
						  "scale 2\n"
						  "lineheight 12\n"
						  "nosdf\n"
						  "mapchar {\n"
						  "  65 1 2 3 4 5\n"
						  "  255 6 7 8 9 -1\n"
						  "}\n",
		out, error))
		<< error.message.c_str();
	EXPECT_EQ(out.filter, RTFM_FONT_LINEAR);
	EXPECT_TRUE(out.hasTexture);
	EXPECT_STREQ(out.texture.c_str(), "gfx/font.tga");
	EXPECT_EQ(out.textureFilter, RTFM_FONT_LINEAR);
	EXPECT_FLOAT_EQ(out.padWidth, 1.5f);
	EXPECT_FLOAT_EQ(out.scale, 2.0f);
	EXPECT_FLOAT_EQ(out.lineHeight, 12.0f);
	EXPECT_TRUE(out.noSDF);
	// Codes 65 and 255 were given, the latter being the highest allowed and having a negative
	// offset. Code 66 was not, so its cell must have stayed all zero.
	const struct {
		int code;
		atlas_t cell;
	} cells[] = {{65, {1, 2, 3, 4, 5}}, {255, {6, 7, 8, 9, -1}}, {66, {0, 0, 0, 0, 0}}};
	for (const auto& c : cells) {
		const atlas_t& got = out.atlas[c.code];
		// One byte comparison covers all five members of the cell.
		EXPECT_EQ(std::memcmp(&got, &c.cell, sizeof(atlas_t)), 0) << "cell " << c.code;
	}
}

// Line ends carry no meaning in a description: the cases put several keywords on one line. A line
// height of 0 is replaced by the tallest cell plus 1, so cells 15 and 7 high give 16.
TEST(FontDescription, SettingsAndDefaults) {
	const struct {
		const char* what;
		const char* text;
		rhiTexFilterMode_t filter;
		rhiTexFilterMode_t textureFilter;
		float lineHeight;
		bool noSDF;
	} cases[] = {
		{"empty: nearest, line height 1", "", RTFM_FONT_NEAREST, RTFM_FONT_NEAREST, 1, false},
		{"texture before filter keeps nearest for the texture", "texture \"t.tga\" filter linear", RTFM_FONT_LINEAR,
			RTFM_FONT_NEAREST, 1, false},
		{"filter nearest after linear", "filter linear filter nearest texture \"t.tga\"", RTFM_FONT_NEAREST,
			RTFM_FONT_NEAREST, 1, false},
		{"line height 0: tallest cell 15 + 1", "lineheight 0 mapchar { 1 0 0 2 15 0 2 0 0 2 7 0 }", RTFM_FONT_NEAREST,
			RTFM_FONT_NEAREST, 16, false},
		{"unknown words and stray tokens are skipped", "foo 12 \"x\" { } ; bar nosdf", RTFM_FONT_NEAREST,
			RTFM_FONT_NEAREST, 1, true},
		{"keywords are case-sensitive", "Filter bogus NOSDF", RTFM_FONT_NEAREST, RTFM_FONT_NEAREST, 1, false},
	};
	for (const auto& c : cases) {
		zfontDescription_s out;
		zfontParseError_s error;
		ASSERT_TRUE(ParseText(c.text, out, error)) << c.what << ": " << error.message.c_str();
		EXPECT_EQ(out.filter, c.filter) << c.what;
		EXPECT_EQ(out.textureFilter, c.textureFilter) << c.what;
		EXPECT_FLOAT_EQ(out.lineHeight, c.lineHeight) << c.what;
		EXPECT_EQ(out.noSDF, c.noSDF) << c.what;
	}
}

// Parse has to return false, fill in a message and name the line, counted from 1. A code too large
// for an integer must be refused as well, and not wrap round into the 0-255 range.
TEST(FontDescription, MistakesAreReportedWithTheirLine) {
	const struct {
		const char* what;
		const char* text;
		const char* message; // a part of it
		int32_t line;
	} cases[] = {
		{"unknown filter", "\nfilter bilinear", "unknown token for filter type: bilinear", 2},
		{"filter at the end", "filter", "unknown token for filter type: ", 1},
		{"word inside a record", "mapchar {\n 65 1 2 x 4 5 }", "x is not a number", 2},
		{"word where a record starts", "mapchar {\n\n abc }", "abc is not a number", 3},
		{"code above 255", "mapchar { 256 0 0 1 1 0 }", "mapchar code 256 is outside 0-255", 1},
		{"negative code", "mapchar { -1 0 0 1 1 0 }", "mapchar code -1 is outside 0-255", 1},
		{"code beyond any integer", "mapchar { 99999999999999999999 0 0 1 1 0 }", "is outside 0-255", 1},
		{"record cut short", "mapchar { 65 1 2", "is not a number", 1},
		{"no brace", "mapchar 65 1 2 3 4 5", "", 1},
		{"texture without a string", "texture 12", "", 1},
		{"scale without a number", "scale big", "big is not a float", 1},
	};
	for (const auto& c : cases) {
		zfontDescription_s out;
		zfontParseError_s error;
		EXPECT_FALSE(ParseText(c.text, out, error)) << c.what;
		// Some cases expect no particular wording and give an empty part, which find matches in
		// anything. This check makes sure that they still get a message.
		EXPECT_FALSE(error.message.IsEmpty()) << c.what;
		EXPECT_NE(std::string(error.message.c_str()).find(c.message), std::string::npos)
			<< c.what << ": " << error.message.c_str();
		EXPECT_EQ(error.line, c.line) << c.what;
	}
}

TEST(FontDescription, TextWithoutTerminatorOrWithZeroBytes) {
	// Only size bytes are read, and a zero byte ends the text early.
	const char text[] = {'n', 'o', 's', 'd', 'f', '\0', 'f', 'i', 'l', 't', 'e', 'r', ' ', 'x'};
	zfontDescription_s out;
	zfontParseError_s error;
	// The size covers the bytes behind the zero too. Had they been read, "filter x" would have
	// made the parse fail.
	EXPECT_TRUE(zoxFontDescription::Parse("z", text, sizeof(text), out, error)) << error.message.c_str();
	EXPECT_TRUE(out.noSDF);
	// Only "nos" may be read, which is an unknown word and is skipped. As out still holds true
	// from the parse before, this also shows that each parse starts again from the defaults.
	EXPECT_TRUE(zoxFontDescription::Parse("z", "nosdf", 3, out, error));
	EXPECT_FALSE(out.noSDF) << "bytes past size were read";
	// A null pointer is accepted together with size 0 and reads as an empty description.
	EXPECT_TRUE(zoxFontDescription::Parse("z", nullptr, 0, out, error));
}

// ---------------------------------------------------------------------------
// Rasterising

TEST(FontRasterizer, AtlasSideIsTheDoubledSquareRootPowerOfTwo) {
	// The side is the smallest power of two that is at least twice the square root rounded up, and
	// never below 4. A sum of 5 rounds up to 3, doubles to 6 and gives 8; 17 gives 5, then 10,
	// then 16. Once the side would have to exceed 8192 the result is 0, meaning no atlas fits.
	const struct {
		uint64_t sum;
		int32_t side;
	} cases[] = {
		{1, 4}, {4, 4}, {5, 8}, {16, 8}, {17, 16}, {4194304, 4096}, {4194305, 8192}, {16777216, 8192}, {16777217, 0},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxFontRasterizer::AtlasSide(c.sum), c.side) << c.sum;
	}
}

// The font is rasterised once for the whole suite and the tests only read the result, so their
// order does not matter.
class VeraRaster : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		s_file = ReadFileBytes(kVeraPath);
		s_raster = new fontRaster_s();
		// The outcome is stored and not asserted here, because SetUp checks it before each test
		// and reports the cause there.
		s_result = zoxFontRasterizer::Rasterize(s_file.data(), s_file.size(), 16.0f, *s_raster, s_error);
	}
	static void TearDownTestSuite() {
		delete s_raster;
		s_raster = nullptr;
	}
	void SetUp() override {
		// An unreadable font file gives an empty buffer, so this is checked first to name the real
		// cause ahead of the FreeType error.
		ASSERT_FALSE(s_file.empty()) << kVeraPath << " is missing (ttf-bitstream-vera)";
		ASSERT_EQ(s_result, FRR_OK) << "FreeType error " << s_error;
	}

	static uint8_t Alpha(int x, int y) {
		const zoxImage& image = s_raster->image;
		// Four bytes per pixel with alpha last: in an atlas 256 wide, x 2 and y 1 give (256 + 2) x
		// 4 + 3 = 1035. The cast keeps the product from being computed as int.
		return image.Data()[(static_cast<size_t>(y) * image.TexWidth() + x) * 4 + 3];
	}

	static inline std::vector<uint8_t> s_file;
	static inline fontRaster_s* s_raster = nullptr;
	static inline fontRasterResult_e s_result = FRR_OK;
	static inline int32_t s_error = 0;
};

TEST_F(VeraRaster, MetricsFollowTheFace) {
	const fontRaster_s& r = *s_raster;
	// The descent is zero or negative, so subtracting it adds the part below the base line. An
	// ascent of 15 and a descent of -4 would give 20.
	EXPECT_EQ(r.height, r.ascent - r.descent + 1);
	EXPECT_GT(r.ascent, 0);
	EXPECT_LE(r.descent, 0);
	EXPECT_GE(r.underlineHeight, 1);
	EXPECT_DOUBLE_EQ(r.pointSize, 16.0);
	EXPECT_FLOAT_EQ(r.italics, 0.207f * static_cast<float>(r.height));
	EXPECT_EQ(r.side, zoxFontRasterizer::AtlasSide(r.pixelSum));
	EXPECT_EQ(r.image.TexWidth(), r.side);
	EXPECT_EQ(r.image.TexHeight(), r.side);
	// A space has an advance and no pixels; a letter has both.
	EXPECT_EQ(r.atlas[' '].w * r.atlas[' '].h, 0);
	// The shift drops the 6 fraction bits of the advance, so the space must move the pen by at
	// least one whole pixel.
	EXPECT_GT(r.glyphs[' '].advanceX >> 6, 0);
	EXPECT_GT(r.atlas['W'].w, r.atlas['i'].w);
	EXPECT_EQ(r.atlas['A'].w, r.glyphs['A'].width);
	EXPECT_EQ(r.atlas['A'].h, r.glyphs['A'].rows);
	EXPECT_EQ(r.atlas['A'].yoffset, 0);
	EXPECT_GT(r.glyphs['A'].bearingY, 0);
	// Rows are counted down from the glyph's top, so more rows than the bearing means that some
	// lie under the base line.
	EXPECT_LT(r.glyphs['g'].bearingY, r.glyphs['g'].rows) << "a descender reaches below the base line";
}

TEST_F(VeraRaster, CellsAreDisjointAndHoldAllTheCoverage) {
	const fontRaster_s& r = *s_raster;
	const int side = r.side;
	// One slot per atlas pixel holding the code of the cell that claims it, or -1 for none. It
	// finds overlaps in the first loop and coverage outside the cells in the second.
	std::vector<int> owner(static_cast<size_t>(side) * side, -1);
	int withPixels = 0;
	for (int code = 0; code < 256; ++code) {
		const atlas_t& cell = r.atlas[code];
		// Characters such as the space have no pixels, and so no area in the atlas to check.
		if (cell.w == 0 || cell.h == 0) {
			continue;
		}
		++withPixels;
		// The bounds are asserted before the inner loops, which index owner with these coordinates
		// and would run outside it otherwise.
		ASSERT_GE(cell.x, 0);
		ASSERT_GE(cell.y, 0);
		ASSERT_LE(cell.x + cell.w, side) << code;
		ASSERT_LE(cell.y + cell.h, side) << code;
		bool covered = false;
		for (int y = cell.y; y < cell.y + cell.h; ++y) {
			for (int x = cell.x; x < cell.x + cell.w; ++x) {
				int& slot = owner[static_cast<size_t>(y) * side + x];
				ASSERT_EQ(slot, -1) << "cells " << slot << " and " << code << " overlap";
				// Recorded for every pixel of the cell, blank ones included, so two cells may not
				// share even their empty corners.
				slot = code;
				covered = covered || Alpha(x, y) != 0;
			}
		}
		EXPECT_TRUE(covered) << "glyph " << code << " left no pixel in its cell";
	}
	// Vera covers the printable Windows-1252 range nearly whole.
	EXPECT_GT(withPixels, 180);
	EXPECT_GE(r.placed, withPixels);
	// Nothing outside the cells, and white wherever there is coverage.
	const uint8_t* pixels = r.image.Data();
	for (int i = 0; i < side * side; ++i) {
		const uint8_t* pixel = pixels + static_cast<size_t>(i) * 4;
		if (owner[i] == -1) {
			ASSERT_EQ(pixel[3], 0) << "coverage outside every cell at " << (i % side) << ", " << (i / side);
		}
		if (pixel[3] != 0) {
			// The AND of the three bytes is 255 only when each of them is 255, so partial coverage
			// shows in alpha alone and never darkens the colour.
			ASSERT_EQ(pixel[0] & pixel[1] & pixel[2], 255);
		}
	}
}

TEST_F(VeraRaster, TheTopRowOfACellIsTheGlyphsTop) {
	// "T" has its bar on its top row and its stem alone on the bottom row.
	const atlas_t& t = s_raster->atlas['T'];
	int topCovered = 0;
	int bottomCovered = 0;
	for (int x = t.x; x < t.x + t.w; ++x) {
		// Each comparison adds 0 or 1. Only pixels above half coverage count, which leaves out the
		// soft edges. If the rows were upside down, the narrow stem would be compared with twice
		// the wide bar and the test would fail.
		topCovered += Alpha(x, t.y) > 128;
		bottomCovered += Alpha(x, t.y + t.h - 1) > 128;
	}
	EXPECT_GT(topCovered, 2 * bottomCovered);
}

TEST(FontRasterizer, DamagedFilesAreErrorsNotCrashes) {
	const std::vector<uint8_t> vera = ReadFileBytes(kVeraPath);
	ASSERT_FALSE(vera.empty()) << kVeraPath;
	std::vector<uint8_t> wrongTables = vera;
	// The table directory: offsets and lengths pointing far outside the file.
	for (size_t i = 12; i < 12 + 16 * 10 && i < wrongTables.size(); i += 16) {
		// A directory record is 16 bytes, with the offset at byte 8 and the length at byte 12,
		// both big-endian. Setting the top byte of each to 0x7f makes them about 2 GB, far beyond
		// the file.
		wrongTables[i + 8] = 0x7f;
		wrongTables[i + 12] = 0x7f;
	}
	std::vector<uint8_t> noise(4096);
	for (size_t i = 0; i < noise.size(); ++i) {
		// A fixed formula in place of random numbers, so a failure repeats with the same bytes on
		// every run.
		noise[i] = static_cast<uint8_t>(i * 131 + 7);
	}
	const struct {
		const char* what;
		std::vector<uint8_t> bytes;
		// A file cut further along may still have a readable header and tables, so FreeType can
		// accept it. For those cases either result will do, as long as the image agrees with it.
		bool mustFail;
	} cases[] = {
		{"empty", {}, true},
		{"noise", noise, true},
		{"header only", std::vector<uint8_t>(vera.begin(), vera.begin() + 100), true},
		{"tables outside the file", wrongTables, true},
		{"cut in half", std::vector<uint8_t>(vera.begin(), vera.begin() + vera.size() / 2), false},
		{"cut before the end", std::vector<uint8_t>(vera.begin(), vera.end() - 100), false},
	};
	for (const auto& c : cases) {
		// An exact-size copy, so any read past the file is caught by the sanitizers.
		std::unique_ptr<uint8_t[]> bytes(new uint8_t[c.bytes.size() + 1]);
		std::copy(c.bytes.begin(), c.bytes.end(), bytes.get());
		fontRaster_s raster;
		int32_t error = 0;
		const fontRasterResult_e result = zoxFontRasterizer::Rasterize(bytes.get(), c.bytes.size(), 12.0f, raster, error);
		if (c.mustFail) {
			EXPECT_EQ(result, FRR_FACE_FAILED) << c.what;
			// The error code must be set as well, since the caller puts it in its message.
			EXPECT_NE(error, 0) << c.what;
		}
		if (result == FRR_OK) {
			EXPECT_EQ(raster.image.TexWidth(), raster.side) << c.what;
		} else {
			EXPECT_EQ(raster.image.DataLength(), 0u) << c.what << ": a failure leaves no atlas";
		}
	}
}

TEST(FontRasterizer, CodePageIsWindows1252) {
	// The little-endian form is named outright so that iconv writes no byte order mark, which
	// would take up the four bytes meant for the character.
	iconv_t convert = iconv_open("UTF-32LE", "CP1252");
	ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
	for (int code = 0; code < 256; ++code) {
		char in = static_cast<char>(code);
		uint32_t out = 0;
		char* inPointer = &in;
		char* outPointer = reinterpret_cast<char*>(&out);
		size_t inLeft = 1;
		size_t outLeft = sizeof(out);
		// A call with null pointers puts the converter back in its initial state, so a byte that
		// failed to convert cannot affect the next one.
		iconv(convert, nullptr, nullptr, nullptr, nullptr);
		const size_t converted = iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft);
		// iconv returns this value when it cannot convert the input, and out is then of no use.
		// For a byte that it can convert, such as 0x80, the table must hold the same code point,
		// here 0x20AC.
		if (converted == static_cast<size_t>(-1)) {
			// Undefined in the code page: the byte stands for itself.
			EXPECT_EQ(zoxFontToUTF32[code], static_cast<uint32_t>(code)) << code;
		} else {
			EXPECT_EQ(zoxFontToUTF32[code], out) << code;
		}
	}
	iconv_close(convert);
	// These five bytes are unassigned in Windows-1252. They are checked again by number, so the
	// rule is tested whatever the local iconv makes of them.
	for (int undefined : {0x81, 0x8d, 0x8f, 0x90, 0x9d}) {
		EXPECT_EQ(zoxFontToUTF32[undefined], static_cast<uint32_t>(undefined));
	}
}

// ---------------------------------------------------------------------------
// The table, over loose files of a temporary base folder

class FontTable : public ::testing::Test {
protected:
	// The previous file system is remembered and replaced by one that reads loose files from a
	// fresh folder, so a test controls exactly which fonts exist.
	void SetUp() override {
		m_base = NewTestFolder("zoxFontTest");
		std::filesystem::create_directories(m_base / "fonts");
		m_previousFiles = zox::cPakFiles;
		m_files.Init();
		zf_basepath.Force(m_base.string().c_str());
		developer.Force("1");
		zox::cPakFiles = &m_files;
	}
	void TearDown() override {
		// The fonts are cleared while the test's own files are still in place. Then the global
		// pointer is put back before m_files shuts down, so it never refers to a closed file
		// system.
		zoxFont::ClearFonts();
		zox::cPakFiles = m_previousFiles;
		m_files.Shutdown();
		developer.Force("0");
		RemoveTestFolder(m_base);
	}
	void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) { WriteFileBytes(m_base / name, bytes); }
	static std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

	// Declared first, so it is destroyed last and outlives m_files. It also collects the printed
	// text that the tests search.
	ScopedFakePlatformApp m_app;
	std::filesystem::path m_base;
	zoxPakFileLocal m_files;
	zoxPakFile* m_previousFiles = nullptr;
};

TEST_F(FontTable, TextureFontsAreKeyedExactly) {
	// With a null second argument the font is made from the arguments alone. No file is written in
	// this test, and the font still counts as loaded.
	zoxFont* first = zoxFont::Alloc("Hud", nullptr, 2.0f, 3.0f);
	EXPECT_TRUE(first->loaded);
	EXPECT_FLOAT_EQ(first->padWidth, 2.0f);
	EXPECT_FLOAT_EQ(first->scale, 3.0f);
	EXPECT_STREQ(first->name.c_str(), "Hud");
	EXPECT_EQ(zoxFont::Alloc("Hud", nullptr, 9.0f, 9.0f), first) << "a second request changes nothing";
	EXPECT_FLOAT_EQ(first->padWidth, 2.0f);
	EXPECT_NE(zoxFont::Alloc("hud", nullptr, 0.0f, 1.0f), first) << "keys are case-sensitive";
	// The three requests made two entries: "Hud", which was asked for twice, and "hud".
	EXPECT_EQ(g_cFontResources.m_fonts.Count(), 2u);
	zoxFont::ClearFonts();
	EXPECT_EQ(g_cFontResources.m_fonts.Count(), 0u);
	// The load factor is checked along with the count, so the table is known to be empty by both
	// measures.
	EXPECT_FLOAT_EQ(g_cFontResources.m_fonts.Load(), 0.0f);
}

TEST_F(FontTable, MissingFilesWarnOnceAndStayUnloaded) {
	zoxFont* bitmap = zoxFont::Alloc("nothere");
	EXPECT_FALSE(bitmap->loaded);
	EXPECT_STREQ(bitmap->name.c_str(), "nothere");
	EXPECT_NE(m_app.app.printed.find("zoxFont::LoadZFont: fonts/nothere.zfont not found"), std::string::npos)
		<< m_app.app.printed;

	zoxFont* trueType = zoxFont::AllocTrueType("fonts/Gone.ttf", 12.0f, true, RTFM_FONT_LINEAR);
	EXPECT_FALSE(trueType->loaded);
	// A failed load still leaves an entry that knows its kind, key and file name, which is what
	// lets it be found again and retried later.
	EXPECT_TRUE(trueType->trueType);
	// The key is the file name without its extension, an underscore and the size with six
	// decimals.
	EXPECT_STREQ(trueType->name.c_str(), "fonts/Gone_12.000000");
	EXPECT_STREQ(trueType->fileName.c_str(), "fonts/Gone.ttf");
	EXPECT_NE(m_app.app.printed.find("zoxFont::LoadTrueTypeFont: Unable to load fonts/Gone.ttf"), std::string::npos)
		<< m_app.app.printed;

	// Cached: no second attempt, and the first request's settings stay.
	m_app.app.printed.clear();
	EXPECT_EQ(zoxFont::Alloc("nothere"), bitmap);
	EXPECT_EQ(zoxFont::AllocTrueType("fonts/Gone.ttf", 12.0f, false, RTFM_FONT_NEAREST), trueType);
	EXPECT_EQ(trueType->filter, RTFM_FONT_LINEAR);
	EXPECT_FALSE(trueType->noSDF);
	EXPECT_TRUE(m_app.app.printed.empty()) << m_app.app.printed;
	// Another size is another key, ending in 12.500000, and so a separate entry.
	EXPECT_NE(zoxFont::AllocTrueType("fonts/Gone.ttf", 12.5f, false, RTFM_FONT_NEAREST), trueType);
}

// A font a mod replaces that FreeType cannot open (bits flipped, an empty
// file) gives way to the game's own, with a warning naming the mod and the
// entry, kept for the title's notice; the game's own font damaged stays
// fatal, naming the file.
TEST(FontFallback, AModsFontTheGameCannotOpenGivesWayToTheGamesOwn) {
	std::vector<uint8_t> flipped = ReadFileBytes(kVeraPath);
	// Every 97th byte is changed, beginning with byte 0, so the signature at the start of the file
	// is damaged along with the data behind it.
	for (size_t i = 0; i < flipped.size(); i += 97) {
		flipped[i] ^= 0x5a;
	}
	const std::vector<uint8_t> whole = ReadFileBytes(kVeraPath);
	const std::string vera(whole.begin(), whole.end());
	const struct {
		const char* what;
		std::string modCopy;
		const char* why;
	} cases[] = {
		{"bits flipped", std::string(flipped.begin(), flipped.end()), "FreeType error (0x"},
		{"an empty file", "", "the file is empty"},
		{"no font at all", "not a font", "FreeType error (0x"},
	};
	g_cFontResources.OnRHIInit();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// A new application and file set for each case, so the printed text and the refused
		// entries below belong to that case alone.
		ScopedFakePlatformApp app;
		MemoryPakFiles files;
		files.Set("fonts/Face.ttf", vera);
		// Override lays the mod's copy over the one added by Set, so the same name now has two
		// versions and the lower one is there to fall back on.
		files.Override("fonts/Face.ttf", c.modCopy);
		zoxFont* font = zoxFont::AllocTrueType("fonts/Face.ttf", 12.0f, false, RTFM_FONT_NEAREST);
		EXPECT_TRUE(font->loaded) << app.app.printed;
		EXPECT_NE(app.app.printed.find("fonts/Face.ttf in the mod mods/override.zpf cannot be used (" +
						  std::string(c.why)),
			std::string::npos)
			<< app.app.printed;
		EXPECT_NE(app.app.printed.find("the game's own file is used instead"), std::string::npos) << app.app.printed;
		ASSERT_EQ(files.refusedEntries.size(), 1u);
		// Searching backwards from position 0 can only match at position 0, so this tests that the
		// entry starts with the pack, the file and an opening bracket.
		EXPECT_EQ(files.refusedEntries[0].rfind("mods/override.zpf: fonts/Face.ttf (", 0), 0u) << files.refusedEntries[0];
		// The next case asks for the same name and size, and would get this loaded font from the
		// table without reading its own files.
		zoxFont::ClearFonts();
	}
	// The game's own font: nothing stands beneath it.
	ThrowingFakeApp throwing;
	// This application throws on a fatal error, so the test can catch it and carry on. It is
	// installed by hand, so the old pointer has to be kept and put back at the end.
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &throwing;
	MemoryPakFiles files;
	files.Set("fonts/Face.ttf", std::string(flipped.begin(), flipped.end()));
	try {
		zoxFont::AllocTrueType("fonts/Face.ttf", 12.0f, false, RTFM_FONT_NEAREST);
		// Reached only if the request returned normally, which would mean that the damaged font
		// had been accepted.
		ADD_FAILURE() << "the game's own damaged font is fatal";
	} catch (const fakeFatal_t& fatal) {
		EXPECT_NE(std::string(fatal.what()).find("fonts/Face.ttf: FreeType error"), std::string::npos) << fatal.what();
	}
	// An entry is refused only when another copy can take its place, so a fatal error records
	// none.
	EXPECT_TRUE(files.refusedEntries.empty());
	zoxPlatform::cApp = previous;
	// Clears whatever the interrupted request left in the table before other tests use it.
	zoxFont::ClearFonts();
}

// A font whose file turns up after it was first asked for (a loose file
// put in place, a pack mounted before the device starts) is tried again once
// the device comes up, not on every request before that.
TEST_F(FontTable, AFailedFontLoadsOnceTheDeviceComesUpAgain) {
	const struct {
		const char* what;
		// A plain function pointer, which the lambdas below convert to because they capture
		// nothing. It lets each case repeat exactly the same request.
		zoxFont* (*request)();
		const char* file;
		std::vector<uint8_t> bytes;
	} cases[] = {
		{"bitmap", [] { return zoxFont::Alloc("late"); }, "fonts/late.zfont",
			Bytes("lineheight 9 mapchar { 65 0 0 8 8 0 }\n")},
		{"TrueType", [] { return zoxFont::AllocTrueType("fonts/Late.ttf", 12.0f, false, RTFM_FONT_NEAREST); },
			"fonts/Late.ttf", ReadFileBytes(kVeraPath)},
	};
	for (const auto& c : cases) {
		zoxFont* font = c.request();
		ASSERT_FALSE(font->loaded) << c.what;
		// Written only after the first request has failed, so from here on the file is there but
		// the cached entry is still unloaded.
		WriteFile(c.file, c.bytes);
		m_app.app.printed.clear();
		EXPECT_FALSE(c.request()->loaded) << c.what << ": tried again before the device came up";
		EXPECT_TRUE(m_app.app.printed.empty()) << c.what << ": " << m_app.app.printed;

		// The device coming up is what triggers the new attempt. It fills in the existing entry,
		// so pointers handed out earlier become usable without asking again.
		g_cFontResources.OnRHIInit();
		EXPECT_EQ(c.request(), font) << c.what << ": the entry others hold is the one that loads";
		EXPECT_TRUE(font->loaded) << c.what << ": " << m_app.app.printed;
	}
	// Asked for through the table once more: 9 is the line height in the file written above, which
	// shows that the new contents were read.
	EXPECT_FLOAT_EQ(zoxFont::Alloc("late")->LineStep(), 9.0f) << "the description that turned up";
	EXPECT_EQ(zoxFont::AllocTrueType("fonts/Late.ttf", 12.0f, false, RTFM_FONT_NEAREST)->pointSize, 12.0)
		<< "rasterised at the size first asked for";
}

// The HUD and the menus ask for fonts on the game thread while the console
// asks on the main thread and the device may come up again: every asker of
// a name gets the one entry, loaded, however the requests interleave.
TEST_F(FontTable, RequestsFromSeveralThreadsShareOneEntryPerName) {
	constexpr int kNames = 32;
	constexpr int kThreads = 4;
	// Each round starts from an empty table, so that every name's first
	// requests meet again.
	constexpr int kRounds = 8;
	for (int n = 0; n < kNames; ++n) {
		// Each file has its own line height, from 1 for f0 to 32 for f31, so an entry loaded from
		// the wrong file is noticed.
		WriteFile("fonts/f" + std::to_string(n) + ".zfont", Bytes("lineheight " + std::to_string(n + 1) + "\n"));
	}
	// Stops after the first round with a failure, as later rounds would mostly repeat the same
	// messages.
	for (int round = 0; round < kRounds && !HasFailure(); ++round) {
		zoxFont::ClearFonts();
		// Each thread writes only to its own row, so the results need no lock. The first 32 places
		// hold the fonts read from files and the next 32 those made without one.
		std::vector<std::vector<zoxFont*>> got(kThreads, std::vector<zoxFont*>(kNames * 2, nullptr));
		// Counts the four threads and this one. Nobody passes until all five have arrived, so the
		// first requests really do overlap.
		std::latch start(kThreads + 1);
		std::vector<std::thread> threads;
		for (int t = 0; t < kThreads; ++t) {
			threads.emplace_back([&, t] {
				start.arrive_and_wait();
				// All threads walk the names in one order: each name's first
				// requests come from every thread at once.
				for (int n = 0; n < kNames; ++n) {
					const std::string name = std::to_string(n);
					got[t][n] = zoxFont::Alloc(("f" + name).c_str());
					got[t][kNames + n] = zoxFont::Alloc(("made" + name).c_str(), nullptr, 0.0f, 1.0f);
				}
			});
		}
		start.arrive_and_wait();
		for (int i = 0; i < 4; ++i) {
			// Runs while the threads are still asking, so retrying failed fonts has to work
			// alongside entries being added and loaded.
			g_cFontResources.OnRHIInit();
		}
		for (std::thread& thread : threads) {
			// All threads must have finished before the table is counted and their results are
			// read.
			thread.join();
		}
		// Four threads asked for 64 names each, yet only 64 entries may exist. A larger count
		// would mean that two threads each added the same name.
		EXPECT_EQ(g_cFontResources.m_fonts.Count(), static_cast<uint64_t>(kNames * 2))
			<< "a name entered twice in round " << round;
		for (int n = 0; n < kNames; ++n) {
			for (int t = 1; t < kThreads; ++t) {
				// Thread 0 is the reference: if every other thread has the same pointer as it
				// does, they all share one entry.
				EXPECT_EQ(got[t][n], got[0][n]) << "f" << n << " on thread " << t << " in round " << round;
				EXPECT_EQ(got[t][kNames + n], got[0][kNames + n]) << "made" << n << " on thread " << t;
			}
			// A null pointer stops the test here, before the lines below look inside the entry.
			ASSERT_NE(got[0][n], nullptr);
			EXPECT_TRUE(got[0][n]->loaded) << "f" << n;
			EXPECT_FLOAT_EQ(got[0][n]->LineStep(), static_cast<float>(n + 1)) << "f" << n;
			EXPECT_EQ(zoxFont::Alloc(("f" + std::to_string(n)).c_str()), got[0][n]) << "f" << n << " looked up again";
		}
	}
}

TEST_F(FontTable, EmptyFontFileWarnsAndADamagedOneIsAFatalError) {
	WriteFile("fonts/Empty.ttf", {});
	zoxFont* empty = zoxFont::AllocTrueType("fonts/Empty.ttf", 12.0f, false, RTFM_FONT_NEAREST);
	EXPECT_FALSE(empty->loaded);
	EXPECT_NE(m_app.app.printed.find("zoxFont::LoadTrueTypeFont: Unable to load fonts/Empty.ttf"), std::string::npos)
		<< m_app.app.printed;

	std::vector<uint8_t> broken = ReadFileBytes(kVeraPath);
	// Makes sure that the resize shortens the data. On a smaller buffer it would add zero bytes
	// instead.
	ASSERT_GT(broken.size(), 100u);
	broken.resize(100);
	WriteFile("fonts/Broken.ttf", broken);
	// In this style the child process runs the test program again from the start of this test, and
	// does not simply continue a fork. That suits a program in which other threads may have been
	// started.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The request ends the process, so it runs in a child, and the parent checks the exit status
	// and matches the error output against the pattern. The brackets are escaped because the text
	// is a regular expression, and any hexadecimal error code is accepted.
	EXPECT_EXIT(zoxFont::AllocTrueType("fonts/Broken.ttf", 12.0f, false, RTFM_FONT_NEAREST),
		::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxFont::LoadTrueTypeFont: fonts/Broken.ttf: FreeType error \\(0x[0-9a-f]+\\)");
}

}
