/*
 * These tests cover the toolkit's pixel formats, surface copies and BMP reader. Formats are
 * checked by widening packed pixels to 8-bit channels and mapping some of them back, and copies by
 * passing a small picture between indexed, 32-bit and 16-bit surfaces. For the reader, a builder
 * assembles BMP files in memory from a few settings, so a test can spoil a single property and
 * check either the decoded corners or the error text. Surfaces and formats created here are freed
 * by the test that made them.
 */
#include "agToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using agtest::ToolkitTest;
using SurfaceTest = ToolkitTest;

bool SameColor(AG_Color a, AG_Color b) {
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
TEST_F(SurfaceTest, PackedChannelsWidenToFullIntensity) {
	struct row_t {
		const char* what;
		int bpp;
		uint32_t r, g, b, a;
		uint32_t pixel;
		AG_Color expected;
	};
	// A narrow channel is widened by repeating its bits: blue 10000 in 565 becomes 10000100, which
	// is 132, and the nibble 5 becomes 0x55. That way the largest value reaches 255 and not 248. A
	// zero alpha mask means the format has no alpha, and the colour reads as opaque.
	const row_t rows[] = {
		{"565 red", 16, 0xf800, 0x07e0, 0x001f, 0, 0xf800, {255, 0, 0, 255}},
		{"565 green", 16, 0xf800, 0x07e0, 0x001f, 0, 0x07e0, {0, 255, 0, 255}},
		{"565 mid blue repeats its top bits", 16, 0xf800, 0x07e0, 0x001f, 0, 0x0010, {0, 0, 132, 255}},
		{"1555 alpha bit", 16, 0x7c00, 0x03e0, 0x001f, 0x8000, 0x8000, {0, 0, 0, 255}},
		{"1555 without alpha bit", 16, 0x7c00, 0x03e0, 0x001f, 0x8000, 0x7fff, {255, 255, 255, 0}},
		{"4444 nibbles", 16, 0xf000, 0x0f00, 0x00f0, 0x000f, 0x8f05, {0x88, 0xff, 0x00, 0x55}},
		{"StdGL: red lowest", 32, 0xff, 0xff00, 0xff0000, 0xff000000, 0x80402010, {0x10, 0x20, 0x40, 0x80}},
		{"24-bit BGR has no alpha", 24, 0xff0000, 0xff00, 0xff, 0, 0x123456, {0x12, 0x34, 0x56, 255}},
	};
	for (const row_t& row : rows) {
		AG_PixelFormat* format = AG_PixelFormatRGBA(row.bpp, row.r, row.g, row.b, row.a);
		ASSERT_NE(format, nullptr) << row.what;
		const AG_Color got = AG_GetColorFromPixel(format, row.pixel);
		EXPECT_TRUE(SameColor(got, row.expected)) << row.what << ": " << Describe(got);
		// Full-intensity colours map back to the same pixel.
		if (row.expected.r % 255 == 0 && row.expected.g % 255 == 0 && row.expected.b % 255 == 0) {
			// Rows with partial intensities, such as the 132 blue, are left out by the condition
			// above. The masks drop bits of the pixel that belong to no channel.
			EXPECT_EQ(AG_MapPixelRGBA(format, row.expected.r, row.expected.g, row.expected.b, row.expected.a),
				row.pixel & (row.r | row.g | row.b | row.a)) << row.what;
		}
		AG_PixelFormatFree(format);
	}
	// 12 bits per pixel is not a supported depth.
	EXPECT_EQ(AG_PixelFormatRGBA(12, 1, 2, 4, 0), nullptr);
}

TEST_F(SurfaceTest, CopyConvertsBetweenIndexedAndPackedFormats) {
	// At 4 bits per pixel two neighbours share a byte, so the writes to x 0 and x 1 in row 0 test
	// that each leaves the other half alone.
	AG_Surface* indexed = AG_SurfaceIndexed(3, 2, 4);
	ASSERT_NE(indexed, nullptr);
	indexed->format->palette->colors[1] = AG_Color{200, 10, 20, 255};
	indexed->format->palette->colors[2] = AG_Color{5, 6, 7, 128};
	AG_SurfacePutPixel(indexed, 0, 0, 1);
	AG_SurfacePutPixel(indexed, 1, 0, 2);
	AG_SurfacePutPixel(indexed, 2, 1, 1);
	EXPECT_EQ(AG_SurfaceGetPixel(indexed, 1, 0), 2u) << "nibbles do not disturb each other";
	AG_Surface* rgba = AG_SurfaceStdGL(3, 2);
	AG_SurfaceCopy(rgba, indexed);
	EXPECT_TRUE(SameColor(AG_SurfaceGetColor(rgba, 0, 0), AG_Color{200, 10, 20, 255}));
	EXPECT_TRUE(SameColor(AG_SurfaceGetColor(rgba, 1, 0), AG_Color{5, 6, 7, 128}));
	EXPECT_TRUE(SameColor(AG_SurfaceGetColor(rgba, 2, 1), AG_Color{200, 10, 20, 255}));
	EXPECT_EQ(rgba->pixels[0], 200) << "StdGL keeps red in the first byte";

	// Back into an indexed surface: the nearest palette entry.
	AG_Surface* back = AG_SurfaceDup(indexed);
	// The copy starts with the same pixels as the original, so they are wiped first. Otherwise the
	// checks would pass even if the conversion did nothing. Pitch times height includes any
	// padding at the end of the rows.
	std::memset(back->pixels, 0, static_cast<size_t>(back->pitch) * back->h);
	AG_SurfaceCopy(back, rgba);
	EXPECT_EQ(AG_SurfaceGetPixel(back, 0, 0), 1u);
	EXPECT_EQ(AG_SurfaceGetPixel(back, 1, 0), 2u);

	// Into 565: the overlapping top-left area only.
	AG_Surface* small = AG_SurfaceNew(AG_PixelFormatRGBA(16, 0xf800, 0x07e0, 0x001f, 0), 1, 1, 0);
	AG_SurfaceCopy(small, rgba);
	const AG_Color c = AG_SurfaceGetColor(small, 0, 0);
	// Five bits cannot hold 200 exactly: cutting gives 25, which widens to 206, and rounding gives
	// 24, which widens to 198. The ranges accept either.
	EXPECT_TRUE(c.r >= 192 && c.r <= 207 && c.g <= 15 && c.b <= 31) << Describe(c);
	AG_SurfaceFree(small);
	AG_SurfaceFree(back);
	AG_SurfaceFree(rgba);
	AG_SurfaceFree(indexed);

	EXPECT_EQ(AG_SurfaceStdGL(AG_SURFACE_MAX_SIDE + 1, 1), nullptr);
	// Each side is within the limit by itself, so this is stopped by the total size.
	EXPECT_EQ(AG_SurfaceStdGL(AG_SURFACE_MAX_SIDE, AG_SURFACE_MAX_SIDE), nullptr) << "more bytes than allowed";
}

// A BMP file built field by field.
struct bmp_t {
	// The defaults describe a plain 2 by 2, 24-bit, uncompressed file, so a test sets just the
	// fields it is about.
	int width = 2;
	int height = 2; // negative: top-down
	int bpp = 24;
	uint32_t infoSize = 40;
	uint32_t compression = 0;
	uint32_t colorsUsed = 0;
	std::vector<uint32_t> masks;  // bit fields after a 40-byte header
	std::vector<AG_Color> palette;
	std::vector<std::vector<uint8_t>> rows; // file order, unpadded
	// Added to the pixel offset written in the header, while the pixels stay where they are.
	long dataOffsetDelta = 0;
	// Bytes cut from the end of the finished file, with the header still describing the full
	// picture.
	size_t truncateBy = 0;

	// Writes the file header, info header, masks, palette and rows in that order, low byte first.
	// Nothing is validated, so inconsistent settings come out as a damaged file.
	std::vector<uint8_t> Bytes() const {
		std::vector<uint8_t> out;
		auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
		auto put32 = [&](uint32_t v) { put16(v & 0xffff); put16(v >> 16); };
		// 14 is the size of the file header. The sum is where the pixels really start, whatever
		// offset the header claims.
		const uint32_t headerBytes = 14 + infoSize + uint32_t(masks.size() * 4) + uint32_t(palette.size() * 4);
		out.push_back('B');
		out.push_back('M');
		put32(0);
		put32(0);
		put32(uint32_t(long(headerBytes) + dataOffsetDelta));
		put32(infoSize);
		put32(uint32_t(width));
		// A negative height is stored as its two's complement, so -2 is written as 0xfffffffe.
		put32(uint32_t(height));
		put16(1);
		put16(uint32_t(bpp));
		put32(compression);
		put32(0);
		put32(0);
		put32(0);
		put32(colorsUsed);
		put32(0);
		// The fields above fill a 40-byte info header. A longer one is padded with zeros, 16 of
		// them for a size of 56.
		while (out.size() < 14 + infoSize) {
			out.push_back(0);
		}
		for (uint32_t mask : masks) {
			put32(mask);
		}
		for (AG_Color c : palette) {
			// Palette entries are stored blue first, with an unused fourth byte.
			out.push_back(c.b);
			out.push_back(c.g);
			out.push_back(c.r);
			out.push_back(0);
		}
		for (const std::vector<uint8_t>& row : rows) {
			out.insert(out.end(), row.begin(), row.end());
			// Rows are padded to 4 bytes counted from the start of the pixels. Counting from the
			// start of the file would be wrong, since the usual 54 header bytes are not a multiple
			// of 4. A 24-bit row of two pixels grows from 6 bytes to 8.
			while ((out.size() - headerBytes) % 4) {
				out.push_back(0);
			}
		}
		out.resize(out.size() - truncateBy);
		return out;
	}
};

const AG_Color kRed = {255, 0, 0, 255}, kGreen = {0, 255, 0, 255}, kBlue = {0, 0, 255, 255},
			   kWhite = {255, 255, 255, 255};

TEST_F(SurfaceTest, BMPReaderDecodesDepthsOrientationsAndPalettes) {
	struct row_t {
		const char* what;
		bmp_t bmp;
		AG_Color topLeft, topRight, bottomLeft;
	};
	bmp_t bgr;
	// Bytes are blue, green, red: red and green in the first row, blue and white in the second.
	bgr.rows = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}}; // bottom row first
	bmp_t topDown = bgr;
	// The same bytes with a negative height, so the first row is now the top one and the picture
	// flips.
	topDown.height = -2;
	bmp_t indexed8;
	indexed8.bpp = 8;
	indexed8.colorsUsed = 3;
	indexed8.palette = {kRed, kGreen, kBlue};
	indexed8.rows = {{2, 0}, {1, 2}};
	bmp_t indexed4 = indexed8;
	indexed4.bpp = 4;
	// The high nibble is the left pixel: 0x20 holds entries 2 and 0, the same picture as the 8-bit
	// file.
	indexed4.rows = {{0x20}, {0x12}};
	bmp_t mono;
	mono.bpp = 1;
	mono.palette = {AG_Color{0, 0, 0, 255}, kWhite};
	// The highest bit is the left pixel, so 0x80 is white then black. colorsUsed stays 0, which
	// stands for the full two entries of this depth.
	mono.rows = {{0x80}, {0x40}};
	bmp_t argb;
	argb.bpp = 32;
	argb.compression = 3;
	argb.infoSize = 56;
	argb.masks = {};
	argb.rows = {{0, 0, 255, 255, 0, 255, 0, 128}, {255, 0, 0, 0, 255, 255, 255, 255}};
	bmp_t bitfields16;
	bitfields16.bpp = 16;
	bitfields16.compression = 3;
	bitfields16.masks = {0xf800, 0x07e0, 0x001f};
	// Each pixel is low byte first: 00 f8 is 0xf800, full red.
	bitfields16.rows = {{0x00, 0xf8, 0xe0, 0x07}, {0x1f, 0x00, 0xff, 0xff}};
	const row_t rows[] = {
		{"24-bit bottom-up", bgr, kBlue, kWhite, kRed},
		{"24-bit top-down", topDown, kRed, kGreen, kBlue},
		{"8-bit palette", indexed8, kGreen, kBlue, kBlue},
		{"4-bit palette", indexed4, kGreen, kBlue, kBlue},
		{"1-bit", mono, AG_Color{0, 0, 0, 255}, kWhite, kWhite},
		{"16-bit 565 bit fields", bitfields16, kBlue, kWhite, kRed},
	};
	for (const row_t& row : rows) {
		const std::vector<uint8_t> bytes = row.bmp.Bytes();
		AG_DataSource* ds = AG_OpenConstCore(bytes.data(), bytes.size());
		AG_Surface* s = AG_ReadSurfaceFromBMP(ds);
		// Closed before the assertion, which would leave the test on failure. The surface is read
		// afterwards, so it must not depend on the source.
		AG_CloseCore(ds);
		ASSERT_NE(s, nullptr) << row.what << ": " << AG_GetError();
		EXPECT_EQ(s->w, 2) << row.what;
		EXPECT_EQ(s->h, 2) << row.what;
		EXPECT_TRUE(SameColor(AG_SurfaceGetColor(s, 0, 0), row.topLeft)) << row.what << ": " << Describe(AG_SurfaceGetColor(s, 0, 0));
		EXPECT_TRUE(SameColor(AG_SurfaceGetColor(s, 1, 0), row.topRight)) << row.what << ": " << Describe(AG_SurfaceGetColor(s, 1, 0));
		EXPECT_TRUE(SameColor(AG_SurfaceGetColor(s, 0, 1), row.bottomLeft)) << row.what << ": " << Describe(AG_SurfaceGetColor(s, 0, 1));
		AG_SurfaceFree(s);
	}
	// A 56-byte header carries its own masks, alpha included.
	std::vector<uint8_t> bytes = argb.Bytes();
	const uint32_t masks[] = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
	for (int i = 0; i < 4; ++i) {
		for (int b = 0; b < 4; ++b) {
			// Bytes() left the last 16 bytes of the 56-byte header at zero. The four masks go
			// there, low byte first, from offset 54 up to the pixels at 70.
			bytes[14 + 40 + 4 * i + b] = uint8_t(masks[i] >> (8 * b));
		}
	}
	AG_Surface* s = AG_ReadBMPFromMemory(bytes.data(), bytes.size());
	ASSERT_NE(s, nullptr) << AG_GetError();
	// The second pixel of the first stored row, which is the bottom one: blue 0, green 255, red 0,
	// alpha 128.
	EXPECT_TRUE(SameColor(AG_SurfaceGetColor(s, 1, 1), AG_Color{0, 255, 0, 128})) << Describe(AG_SurfaceGetColor(s, 1, 1));
	AG_SurfaceFree(s);
}

TEST_F(SurfaceTest, BMPReaderRefusesDamagedFilesWithAReason) {
	struct row_t {
		const char* what;
		bmp_t bmp;
		const char* error;
	};
	bmp_t base;
	base.rows = {{0, 0, 255, 0, 255, 0}, {255, 0, 0, 255, 255, 255}};
	bmp_t truncated = base;
	truncated.truncateBy = 4;
	bmp_t hugeWidth = base;
	hugeWidth.width = 0x7fffffff;
	bmp_t overflow = base;
	// These sides pass the range check, so the refusal has to come from comparing the size they
	// need with the few bytes in the file.
	overflow.width = 16384;
	overflow.height = 16384;
	bmp_t offsetPastEnd = base;
	offsetPastEnd.dataOffsetDelta = 1000;
	bmp_t offsetIntoHeader = base;
	// 54 - 20 = 34, which is still inside the info header.
	offsetIntoHeader.dataOffsetDelta = -20;
	bmp_t badIndex;
	badIndex.bpp = 8;
	badIndex.colorsUsed = 2;
	badIndex.palette = {kRed, kGreen};
	// The 7 is the last pixel stored, so every index has to be checked, not just the first few.
	badIndex.rows = {{0, 1}, {1, 7}};
	bmp_t tooManyColors = badIndex;
	tooManyColors.bpp = 1;
	// One bit per pixel can address two entries.
	tooManyColors.colorsUsed = 3;
	bmp_t rle = base;
	rle.compression = 1;
	bmp_t oddDepth = base;
	oddDepth.bpp = 12;
	bmp_t oddHeader = base;
	oddHeader.infoSize = 41;
	bmp_t zeroHeight = base;
	zeroHeight.height = 0;
	const row_t rows[] = {
		{"truncated pixels", truncated, "outside"},
		{"huge width", hugeWidth, "out of range"},
		{"16384 square with no pixels", overflow, "outside"},
		{"data offset past the end", offsetPastEnd, "outside"},
		{"data offset inside the header", offsetIntoHeader, "outside"},
		{"palette index beyond the palette", badIndex, "palette entry 7 of 2"},
		{"more colours than the depth holds", tooManyColors, "palette entries"},
		{"run-length compression", rle, "compression 1"},
		{"12 bits per pixel", oddDepth, "12 bits"},
		{"unknown header size", oddHeader, "header size 41"},
		{"no rows", zeroHeight, "out of range"},
	};
	for (const row_t& row : rows) {
		const std::vector<uint8_t> bytes = row.bmp.Bytes();
		AG_Surface* s = AG_ReadBMPFromMemory(bytes.data(), bytes.size());
		EXPECT_EQ(s, nullptr) << row.what;
		// Normally null here. The call matters if a damaged file is accepted after all, because
		// the expectation above does not stop the test.
		AG_SurfaceFree(s);
		EXPECT_NE(std::string(AG_GetError()).find(row.error), std::string::npos) << row.what << ": " << AG_GetError();
	}
	// Too short for a header and without the "BM" signature.
	const uint8_t notBmp[] = {'P', 'K', 3, 4};
	EXPECT_EQ(AG_ReadBMPFromMemory(notBmp, sizeof(notBmp)), nullptr);
	EXPECT_EQ(AG_ReadBMPFromMemory(nullptr, 0), nullptr);
}

}
