// The picture decoders over bytes in memory: known pixels out of small TGA,
// BMP and PNG files, and every refusal (truncated, lying and unsupported
// files) reported with its kind instead of a crash or a read past the end.
#include "renderer/zoxImageReader.h"
#include "renderer/zoxImageTestFixtures.h"
#include "support/JpegFixture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using readFn_t = imageReadResult_e (*)(const uint8_t*, size_t, const char*, imageDecoded_s&);

// One file and the picture it must decode to. The width and height are the picture's own, while
// texWidth and texHeight are those of the buffer, which TGA and BMP round up to powers of two. The
// expected list covers the picture without its padding, so a 3x1 picture in a 4x1 buffer has three
// entries.
struct decodeCase_s {
	const char* what;
	readFn_t read;
	imageBytes_t file;
	int32_t width, height, texWidth, texHeight;
	std::vector<rgba_s> expected; // top row first
};

// Takes the value first, the reverse of the vector constructor it calls. The parentheses matter
// there: braces would make a list of the two numbers instead of count copies.
imageBytes_t Repeat(uint8_t value, size_t count) {
	return imageBytes_t(count, value);
}

// Builds the table for DecodesKnownPixels. The small distinct numbers let a swapped channel, a
// flipped row or a wrong offset show up as a different pixel, and filler bytes such as 0xEE must
// never appear in an expected colour.
std::vector<decodeCase_s> DecodeCases() {
	std::vector<decodeCase_s> cases;
	// TGA rows are stored bottom row first; pixels B, G, R (, A).
	cases.push_back({"tga 24-bit 2x2: the file's first row is the picture's last", zoxImageReader::ReadTGA,
		TgaFile({.type = 2, .width = 2, .height = 2, .depth = 24}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 2, 2,
		2, 2, {{9, 8, 7, 255}, {12, 11, 10, 255}, {3, 2, 1, 255}, {6, 5, 4, 255}}});
	cases.push_back({"tga 32-bit 3x1 keeps alpha and pads to 4x1", zoxImageReader::ReadTGA,
		TgaFile({.type = 2, .width = 3, .height = 1, .depth = 32}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), 3, 1, 4,
		1, {{3, 2, 1, 4}, {7, 6, 5, 8}, {11, 10, 9, 12}}});
	// The nine map bytes are three B, G, R entries and the last two bytes are the pixels. Index 2
	// picks 70, 80, 90, which comes out as 90, 80, 70, and index 0 picks the first entry.
	cases.push_back({"tga indexed with a 24-bit map", zoxImageReader::ReadTGA,
		TgaFile({.type = 1, .width = 2, .height = 1, .depth = 8, .mapLength = 3, .mapBits = 24, .colorMapType = 1},
			{10, 20, 30, 40, 50, 60, 70, 80, 90, 2, 0}),
		2, 1, 2, 1, {{90, 80, 70, 255}, {30, 20, 10, 255}}});
	// The indices 1 and 0 are stored bottom row first, so entry 1 (5, 6, 7, 8) ends up in the
	// lower row and entry 0 in the upper one.
	cases.push_back({"tga indexed with a 32-bit map, two rows", zoxImageReader::ReadTGA,
		TgaFile({.type = 1, .width = 1, .height = 2, .depth = 8, .mapLength = 2, .mapBits = 32, .colorMapType = 1},
			{1, 2, 3, 4, 5, 6, 7, 8, 1, 0}),
		1, 2, 1, 2, {{3, 2, 1, 4}, {7, 6, 5, 8}}});
	// A reader that ignored the identification length would take the three letters for the pixel
	// and return 99, 98, 97.
	cases.push_back({"tga identification field is skipped", zoxImageReader::ReadTGA,
		TgaFile({.type = 2, .width = 1, .height = 1, .depth = 24, .idLength = 3}, {'a', 'b', 'c', 1, 2, 3}), 1, 1, 1,
		1, {{3, 2, 1, 255}}});
	// The map's 2 * 3 = 6 bytes come before the pixel although a true-colour picture never looks
	// them up, so the reader has to step over them to reach 1, 2, 3.
	cases.push_back({"tga true-colour file with a colour map skips the map", zoxImageReader::ReadTGA,
		TgaFile({.type = 2, .width = 1, .height = 1, .depth = 24, .mapLength = 2, .mapBits = 24, .colorMapType = 1},
			{99, 99, 99, 98, 98, 98, 1, 2, 3}),
		1, 1, 1, 1, {{3, 2, 1, 255}}});
	// An empty side is accepted, not refused: the buffer becomes 1 x 4, as 0 rounds up to 1 and 3
	// to 4, and there is no pixel to compare.
	cases.push_back({"tga of width 0 writes no pixel", zoxImageReader::ReadTGA,
		TgaFile({.type = 2, .width = 0, .height = 3, .depth = 24}, {}), 0, 3, 1, 4, {}});

	// BMP rows are bottom row first, padded to 4 bytes.
	cases.push_back({"bmp 24-bit 3x2 with 3 padding bytes per row", zoxImageReader::ReadBMP,
		BmpFile({.width = 3, .height = 2, .bits = 24}, {}, {},
			{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE}),
		3, 2, 4, 2, {{12, 11, 10, 255}, {15, 14, 13, 255}, {18, 17, 16, 255}, {3, 2, 1, 255}, {6, 5, 4, 255},
		{9, 8, 7, 255}}});
	// Pixels are little-endian words: 0x7FFF has all three channels at 31, and 31 << 3 = 248, so
	// full intensity is not 255. 0x7C00 is red alone and 0x001F blue alone. Three pixels take 6
	// bytes, padded to 8.
	cases.push_back({"bmp 16-bit 5-5-5 channels shifted left by 3", zoxImageReader::ReadBMP,
		BmpFile({.width = 3, .height = 1, .bits = 16}, {}, {}, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00, 0xEE, 0xEE}), 3,
		1, 4, 1, {{248, 248, 248, 255}, {248, 0, 0, 255}, {0, 0, 248, 255}}});
	// Palette entries are four bytes, B, G, R and one that is not used as alpha: it is 0 here, yet
	// the pixels come out opaque. The row is two indices and two bytes of padding.
	cases.push_back({"bmp 8-bit with two colours used", zoxImageReader::ReadBMP,
		BmpFile({.width = 2, .height = 1, .bits = 8, .colorsUsed = 2}, {1, 2, 3, 0, 4, 5, 6, 0}, {},
			{1, 0, 0xEE, 0xEE}),
		2, 1, 2, 1, {{6, 5, 4, 255}, {3, 2, 1, 255}}});
	{
		imageBytes_t palette;
		for (int i = 0; i < 256; ++i) {
			// Entry i has blue i, green 255 - i and red i / 2, so the colour tells which entry was
			// looked up: index 200 gives 100, 55, 200 and index 7 gives 3, 248, 7.
			palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
		}
		// A count of 0 stands for the full 256 entries here. Index 200 needs them, and the pixels
		// start after all 1024 palette bytes.
		cases.push_back({"bmp 8-bit with colours used 0 reads 256 entries", zoxImageReader::ReadBMP,
			BmpFile({.width = 2, .height = 1, .bits = 8, .colorsUsed = 0}, palette, {}, {200, 7, 0xEE, 0xEE}), 2, 1,
			2, 1, {{100, 55, 200, 255}, {3, 248, 7, 255}}});
	}
	cases.push_back({"bmp 32-bit keeps alpha", zoxImageReader::ReadBMP,
		BmpFile({.width = 1, .height = 1, .bits = 32}, {}, {}, {1, 2, 3, 4}), 1, 1, 1, 1, {{3, 2, 1, 4}}});
	// The headers take 54 bytes, so an offset of 60 leaves a gap of six 0xAB bytes. Reading on
	// straight after the headers would give a grey pixel of 171 instead of 7, 8, 9.
	cases.push_back({"bmp pixel-data offset is honoured", zoxImageReader::ReadBMP,
		BmpFile({.width = 1, .height = 1, .bits = 24, .dataOffset = 60}, {}, Repeat(0xAB, 6), {9, 8, 7, 0}), 1, 1, 1,
		1, {{7, 8, 9, 255}}});
	cases.push_back({"bmp negative height is read as its size, bottom row first", zoxImageReader::ReadBMP,
		BmpFile({.width = 1, .height = -2, .bits = 24}, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 1, 2, 1, 2,
		{{6, 5, 4, 255}, {3, 2, 1, 255}}});
	cases.push_back({"bmp with a longer information header finds its palette after it", zoxImageReader::ReadBMP,
		[] {
			// A length of 44 is four bytes more than the usual 40. The first four zeros passed as
			// palette fill that extra header space, and the real entry 1, 2, 3, 0 follows; a
			// palette looked for at the usual place would be black.
			imageBytes_t file = BmpFile({.width = 1, .height = 1, .bits = 8, .colorsUsed = 1, .headerSize = 44},
				{0, 0, 0, 0, 1, 2, 3, 0}, {}, {0, 0, 0, 0});
			return file;
		}(),
		1, 1, 1, 1, {{3, 2, 1, 255}}});

	// PNG keeps its exact size and comes out as RGBA whatever its colour type.
	cases.push_back({"png RGBA 2x1", zoxImageReader::ReadPNG,
		PngFile({.width = 2, .height = 1, .rows = {1, 2, 3, 4, 5, 6, 7, 8}}), 2, 1, 2, 1,
		{{1, 2, 3, 4}, {5, 6, 7, 8}}});
	cases.push_back({"png RGB 3x1 gains alpha 255", zoxImageReader::ReadPNG,
		PngFile({.width = 3, .height = 1, .colorType = PNG_COLOR_TYPE_RGB, .rows = {1, 2, 3, 4, 5, 6, 7, 8, 9}}), 3,
		1, 3, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}}});
	cases.push_back({"png rows stay top row first", zoxImageReader::ReadPNG,
		PngFile({.width = 1, .height = 2, .rows = {1, 1, 1, 1, 2, 2, 2, 2}}), 1, 2, 1, 2,
		{{1, 1, 1, 1}, {2, 2, 2, 2}}});
	cases.push_back({"png grey spreads to colour", zoxImageReader::ReadPNG,
		PngFile({.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY, .rows = {0x10, 0xF0}}), 2, 1, 2, 1,
		{{16, 16, 16, 255}, {240, 240, 240, 255}}});
	cases.push_back({"png grey with alpha", zoxImageReader::ReadPNG,
		PngFile({.width = 1, .height = 1, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .rows = {0x20, 0x80}}), 1, 1, 1, 1,
		{{32, 32, 32, 128}}});
	// The leftmost pixel is the highest bit, so the upper four bits give 1, 0, 1, 0 and the lower
	// four pad the row to a whole byte. A set bit must be stretched to 255, not left at 1.
	cases.push_back({"png 1-bit grey", zoxImageReader::ReadPNG,
		PngFile({.width = 4, .height = 1, .bitDepth = 1, .colorType = PNG_COLOR_TYPE_GRAY, .rows = {0b10100000}}),
		4, 1, 4, 1, {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}}});
	// High and low byte of a channel are equal, so dropping the low byte and scaling with rounding
	// give the same result, and the case does not depend on which one is used.
	cases.push_back({"png 16-bit channels scale to 8 bits", zoxImageReader::ReadPNG,
		PngFile({.width = 1, .height = 1, .bitDepth = 16, .colorType = PNG_COLOR_TYPE_RGB,
			.rows = {0x12, 0x12, 0x34, 0x34, 0xFF, 0xFF}}),
		1, 1, 1, 1, {{0x12, 0x34, 0xFF, 255}}});
	// The pixel that matches the key keeps its colour 1, 2, 3 and loses its alpha; the other one
	// stays opaque.
	cases.push_back({"png colour key becomes alpha 0", zoxImageReader::ReadPNG,
		PngFile({.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_RGB, .rows = {1, 2, 3, 4, 5, 6},
			.hasKey = true, .key = {1, 2, 3}}),
		2, 1, 2, 1, {{1, 2, 3, 0}, {4, 5, 6, 255}}});
	// Paletted pictures, as image editors write small textures and icons: the
	// entries are looked up at every index depth, a tRNS chunk gives the
	// first entries their alpha and the rest stay opaque.
	const std::vector<png_color> sixColours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}};
	// No palette is given here, so the fixture's own applies; the expected pixels show its entry 0
	// as 10, 20, 30 and entry 1 as 40, 50, 60.
	cases.push_back({"png 8-bit palette", zoxImageReader::ReadPNG,
		PngFile({.width = 2, .height = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {1, 0}}), 2, 1, 2, 1,
		{{40, 50, 60, 255}, {10, 20, 30, 255}}});
	cases.push_back({"png palette with alpha for its first entry", zoxImageReader::ReadPNG,
		PngFile({.width = 3, .height = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {0, 1, 0}, .paletteAlpha = {0x80}}),
		3, 1, 3, 1, {{10, 20, 30, 128}, {40, 50, 60, 255}, {10, 20, 30, 128}}});
	cases.push_back({"png 1-bit palette", zoxImageReader::ReadPNG,
		PngFile({.width = 4, .height = 1, .bitDepth = 1, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {0b10100000}}),
		4, 1, 4, 1, {{40, 50, 60, 255}, {10, 20, 30, 255}, {40, 50, 60, 255}, {10, 20, 30, 255}}});
	// Each row starts on a new byte. 0b11001000 holds the indices 3, 0, 2 and two bits of padding,
	// and 0b01010000 holds 1, 1, 0 and padding. The palette is cut to four colours, the most that
	// two bits can address.
	cases.push_back({"png 2-bit palette, two rows", zoxImageReader::ReadPNG,
		PngFile({.width = 3, .height = 2, .bitDepth = 2, .colorType = PNG_COLOR_TYPE_PALETTE,
			.rows = {0b11001000, 0b01010000}, .palette = {sixColours.begin(), sixColours.begin() + 4}}),
		3, 2, 3, 2, {{10, 11, 12, 255}, {1, 2, 3, 255}, {7, 8, 9, 255}, {4, 5, 6, 255}, {4, 5, 6, 255}, {1, 2, 3, 255}}});
	// 0x51 holds index 5, then index 1, and the high half of the next byte holds index 0. Entry 5
	// lies past the two alpha values and stays opaque, entry 1 gets 200, and entry 0 becomes fully
	// transparent but keeps its colour.
	cases.push_back({"png 4-bit palette with alpha for two entries", zoxImageReader::ReadPNG,
		PngFile({.width = 3, .height = 1, .bitDepth = 4, .colorType = PNG_COLOR_TYPE_PALETTE, .rows = {0x51, 0x00},
			.palette = sixColours, .paletteAlpha = {0, 200}}),
		3, 1, 3, 1, {{16, 17, 18, 255}, {4, 5, 6, 200}, {1, 2, 3, 0}}});
	cases.push_back({"png interlaced palette", zoxImageReader::ReadPNG,
		PngFile({.width = 2, .height = 2, .colorType = PNG_COLOR_TYPE_PALETTE, .interlaced = true, .rows = {0, 1, 1, 0}}),
		2, 2, 2, 2, {{10, 20, 30, 255}, {40, 50, 60, 255}, {40, 50, 60, 255}, {10, 20, 30, 255}}});
	{
		// Interlacing stores the pixels out of order. All nine differ, pixel 4 for example being
		// 40, 41, 42, 204, so one put back in the wrong place is noticed.
		pngDesc_s desc{.width = 3, .height = 3, .interlaced = true, .rows = {}};
		std::vector<rgba_s> expected;
		for (uint8_t i = 0; i < 9; ++i) {
			desc.rows.insert(desc.rows.end(), {uint8_t(i * 10), uint8_t(i * 10 + 1), uint8_t(i * 10 + 2), uint8_t(200 + i)});
			expected.push_back({uint8_t(i * 10), uint8_t(i * 10 + 1), uint8_t(i * 10 + 2), uint8_t(200 + i)});
		}
		cases.push_back({"png interlaced", zoxImageReader::ReadPNG, PngFile(desc), 3, 3, 3, 3, expected});
	}
	return cases;
}

// Runs the whole table through the readers directly. A case that fails to decode ends the test,
// since there would be no picture to compare.
TEST(ImageReader, DecodesKnownPixels) {
	for (const decodeCase_s& c : DecodeCases()) {
		imageDecoded_s image;
		// An exactly sized copy, so any read past the end shows under the sanitizer.
		std::vector<uint8_t> copy(c.file);
		const imageReadResult_e result = c.read(copy.data(), copy.size(), "pics/case", image);
		ASSERT_EQ(result, IMAGE_READ_OK) << c.what << ": " << image.message;
		// Success must leave the report empty as well, not just return the right result.
		EXPECT_STREQ(image.message, "") << c.what;
		ExpectPicture(image, c.width, c.height, c.texWidth, c.texHeight, c.expected, c.what);
	}
}

// 100 x 60 pictures: TGA pads to 128 x 64 with the picture in the top-left
// corner, PNG keeps 100 x 60.
TEST(ImageReader, NonPowerOfTwoSizes) {
	imageBytes_t payload;
	std::vector<rgba_s> expected(100 * 60);
	for (int fileRow = 0; fileRow < 60; ++fileRow) {
		for (int x = 0; x < 100; ++x) {
			// Blue holds the column and green the stored row, so no two pixels are alike. Red
			// reaches at most 99 + 59 = 158, which still fits a byte.
			const uint8_t b = uint8_t(x), g = uint8_t(fileRow), r = uint8_t(x + fileRow);
			payload.insert(payload.end(), {b, g, r});
			// Turns the stored order into top row first: file row 0 is picture row 59 and starts
			// at index 5900, and file row 59 starts at index 0.
			expected[size_t(59 - fileRow) * 100 + x] = {r, g, b, 255};
		}
	}
	const imageBytes_t tga = TgaFile({.type = 2, .width = 100, .height = 60, .depth = 24}, payload);
	imageDecoded_s image;
	ASSERT_EQ(zoxImageReader::ReadTGA(tga.data(), tga.size(), "big.tga", image), IMAGE_READ_OK) << image.message;
	ExpectPicture(image, 100, 60, 128, 64, expected, "100x60 tga");

	// PNG stores its top row first, so the expected pixels are appended in the same order as the
	// file's rows, with no flip.
	pngDesc_s desc{.width = 100, .height = 60, .colorType = PNG_COLOR_TYPE_RGB, .rows = {}};
	std::vector<rgba_s> pngExpected;
	for (int y = 0; y < 60; ++y) {
		for (int x = 0; x < 100; ++x) {
			desc.rows.insert(desc.rows.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y)});
			pngExpected.push_back({uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
		}
	}
	const imageBytes_t png = PngFile(desc);
	imageDecoded_s picture;
	ASSERT_EQ(zoxImageReader::ReadPNG(png.data(), png.size(), "big.png", picture), IMAGE_READ_OK) << picture.message;
	ExpectPicture(picture, 100, 60, 100, 60, pngExpected, "100x60 png");
}

// One file that has to be refused, with the kind of refusal. The kind matters apart from the text:
// an unsupported variant and a damaged value can carry the same report, as TGA types 0 and 77 do.
struct refusalCase_s {
	const char* what;
	readFn_t read;
	imageBytes_t file;
	imageReadResult_e result;
	// The exact report, or empty when only its kind and the file's name matter.
	const char* message;
};

// Changes one byte of a copy. The XOR with a value other than 0 can't leave the byte as it was,
// which writing a fixed value could. The position must lie inside the file, as it is not checked.
imageBytes_t Corrupt(imageBytes_t file, size_t at) {
	file[at] ^= 0x5A;
	return file;
}

// A valid picture for the cases that cut or damage a PNG. It needs 4 * 4 * 4 = 64 bytes of pixels,
// and the largest value, 63 * 3 = 189, fits a byte.
imageBytes_t PngRgba4x4() {
	pngDesc_s desc{.width = 4, .height = 4, .rows = {}};
	for (int i = 0; i < 64; ++i) {
		desc.rows.push_back(uint8_t(i * 3));
	}
	return PngFile(desc);
}

// Appends a PNG chunk: big-endian length, four letters of type, data, checksum. Since the checksum
// is right, a file built from these chunks is refused for what it says, not for a broken chunk.
// The type must have at least four characters.
void PutChunk(imageBytes_t& file, const char* type, const imageBytes_t& data) {
	const uint32_t length = static_cast<uint32_t>(data.size());
	file.insert(file.end(), {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
	// Taken after the length is written, because the checksum covers the type and the data but not
	// the length field.
	const size_t start = file.size();
	file.insert(file.end(), type, type + 4);
	file.insert(file.end(), data.begin(), data.end());
	// The data pointer is fetched here, after the inserts, as each of them may move the buffer.
	const uint32_t crc = static_cast<uint32_t>(::crc32(0, file.data() + start, static_cast<uInt>(4 + data.size())));
	file.insert(file.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
}

// A well-formed PNG that claims a width x height RGBA picture and holds a
// two-byte image chunk.
imageBytes_t PngClaiming(uint32_t width, uint32_t height) {
	imageBytes_t file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	// The width and height are followed by 8 bits per channel and colour type 6, which is RGBA;
	// the three zeros choose the standard compression and filtering and no interlacing.
	PutChunk(file, "IHDR",
		{uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 24),
			uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height), 8, 6, 0, 0, 0});
	PutChunk(file, "IDAT", {0x78, 0x9c});
	PutChunk(file, "IEND", {});
	return file;
}

// A paletted 1-bit PNG of side x side whose image chunk is as long as the
// rows would need at the format's best ratio (a few kilobytes in all).
imageBytes_t PngPaletted1Bit(uint32_t side) {
	imageBytes_t file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
	// Bit depth 1 with colour type 3, a palette, packs eight pixels into a byte. That is what lets
	// so small a file claim so large a picture.
	PutChunk(file, "IHDR",
		{uint8_t(side >> 24), uint8_t(side >> 16), uint8_t(side >> 8), uint8_t(side), uint8_t(side >> 24),
			uint8_t(side >> 16), uint8_t(side >> 8), uint8_t(side), 1, 3, 0, 0, 0});
	PutChunk(file, "PLTE", {0, 0, 0, 255, 255, 255});
	// A row is side / 8 bytes plus one filter byte, so the side should be a multiple of 8. For
	// 16384 that is 2049 * 16384 = 33570816 bytes, and a thousandth of it gives an image chunk of
	// 33570 bytes.
	const uint64_t rows = (uint64_t(side) / 8 + 1) * side;
	PutChunk(file, "IDAT", imageBytes_t(size_t(rows / 1000), 0));
	PutChunk(file, "IEND", {});
	return file;
}

// Builds the table for RefusesDamagedAndUnsupportedFiles. Most rows break a single thing, so that
// the check under test is the one that answers: the TGA of 20000 x 1, for example, comes with all
// of its 20000 * 3 = 60000 bytes, which leaves its side as the reason.
std::vector<refusalCase_s> RefusalCases() {
	const tgaHeader_s tga24{.type = 2, .width = 2, .height = 2, .depth = 24};
	// The 2 * 2 * 3 = 12 bytes that the header above asks for. With the 18 bytes of header the
	// file is whole, so cutting it to 17 breaks the header and to 18 + 11 the last pixel.
	const imageBytes_t tgaPixels = Repeat(7, 12);
	// Offsets in the PNG rows follow the format: the signature and header chunk take 8 + 25 = 33
	// bytes, so 33 + 10 falls behind them, and the empty end chunk is the last 12. The pixel limit
	// counts the stored size: 4097 x 4097 is kept as 8192 x 8192. For PNG, 4097 * 4096 = 16781312
	// is just over 16777216.
	std::vector<refusalCase_s> cases = {
		// TGA: variants the format has, which end the program with the exact report.
		{"tga RLE true-colour", zoxImageReader::ReadTGA, TgaFile({.type = 10}, {}), IMAGE_READ_UNSUPPORTED,
			"RLE images is not supported for x.tga"},
		{"tga RLE indexed", zoxImageReader::ReadTGA, TgaFile({.type = 9}, {}), IMAGE_READ_UNSUPPORTED,
			"RLE indexed images is not supported for x.tga"},
		{"tga RLE grey", zoxImageReader::ReadTGA, TgaFile({.type = 11}, {}), IMAGE_READ_UNSUPPORTED,
			"RLE grayscale images is not supported for x.tga"},
		{"tga grey", zoxImageReader::ReadTGA, TgaFile({.type = 3}, {}), IMAGE_READ_UNSUPPORTED,
			"grayscale images is not supported for x.tga"},
		{"tga type 0", zoxImageReader::ReadTGA, TgaFile({.type = 0}, {}), IMAGE_READ_UNSUPPORTED,
			"x.tga has unknown tga type"},
		{"tga 16-bit true colour", zoxImageReader::ReadTGA, TgaFile({.type = 2, .depth = 16}, {1, 2}),
			IMAGE_READ_UNSUPPORTED, "unknown pixel bit for x.tga"},
		{"tga indexed 24-bit", zoxImageReader::ReadTGA, TgaFile({.type = 1, .depth = 24}, {}), IMAGE_READ_UNSUPPORTED,
			"24 bits (indexed) is not supported for x.tga"},
		{"tga indexed 32-bit", zoxImageReader::ReadTGA, TgaFile({.type = 1, .depth = 32}, {}), IMAGE_READ_UNSUPPORTED,
			"32 bits (indexed) is not supported for x.tga"},
		{"tga indexed with a 16-bit map", zoxImageReader::ReadTGA,
			TgaFile({.type = 1, .depth = 8, .mapLength = 1, .mapBits = 16}, {0, 0, 0}), IMAGE_READ_UNSUPPORTED,
			"16-bit color map not supported for x.tga"},
		// TGA: damage warns with the same report where the format has no such value.
		{"tga type outside the format", zoxImageReader::ReadTGA, TgaFile({.type = 77}, {}), IMAGE_READ_DAMAGED,
			"x.tga has unknown tga type"},
		{"tga depth outside the format", zoxImageReader::ReadTGA, TgaFile({.type = 2, .depth = 7}, {1}),
			IMAGE_READ_DAMAGED, "unknown pixel bit for x.tga"},
		{"tga map entry size outside the format", zoxImageReader::ReadTGA,
			TgaFile({.type = 1, .depth = 8, .mapLength = 1, .mapBits = 5}, {0, 0}), IMAGE_READ_DAMAGED,
			"5-bit color map not supported for x.tga"},
		{"tga shorter than its header", zoxImageReader::ReadTGA, Cut(TgaFile(tga24, tgaPixels), 17),
			IMAGE_READ_DAMAGED, ""},
		{"tga pixels one byte short", zoxImageReader::ReadTGA, Cut(TgaFile(tga24, tgaPixels), 18 + 11),
			IMAGE_READ_DAMAGED, ""},
		{"tga header claims 16000 x 16000 over 12 bytes", zoxImageReader::ReadTGA,
			TgaFile({.type = 2, .width = 16000, .height = 16000, .depth = 24}, tgaPixels), IMAGE_READ_DAMAGED, ""},
		{"tga negative width", zoxImageReader::ReadTGA, TgaFile({.type = 2, .width = -2, .height = 2}, tgaPixels),
			IMAGE_READ_DAMAGED, ""},
		{"tga negative height", zoxImageReader::ReadTGA, TgaFile({.type = 2, .width = 2, .height = -2}, tgaPixels),
			IMAGE_READ_DAMAGED, ""},
		{"tga side above 16384", zoxImageReader::ReadTGA,
			TgaFile({.type = 2, .width = 20000, .height = 1, .depth = 24}, Repeat(1, 60000)), IMAGE_READ_DAMAGED,
			""},
		{"tga identification field past the end", zoxImageReader::ReadTGA,
			TgaFile({.type = 2, .width = 0, .height = 0, .idLength = 200}, {1, 2}), IMAGE_READ_DAMAGED, ""},
		{"tga colour map past the end", zoxImageReader::ReadTGA,
			TgaFile({.type = 1, .width = 1, .height = 1, .depth = 8, .mapLength = 100, .mapBits = 32}, {0, 0, 0, 0}),
			IMAGE_READ_DAMAGED, ""},
		{"tga index beyond the colour map", zoxImageReader::ReadTGA,
			TgaFile({.type = 1, .width = 1, .height = 1, .depth = 8, .mapLength = 1, .mapBits = 24}, {1, 2, 3, 1}),
			IMAGE_READ_DAMAGED, ""},

		// BMP.
		{"bmp RLE compression", zoxImageReader::ReadBMP,
			BmpFile({.bits = 8, .compression = 1}, Repeat(0, 1024), {}, {0, 0, 0, 0}), IMAGE_READ_UNSUPPORTED,
			"compression not supported for bitmap (x.bmp)\n"},
		{"bmp 4-bit", zoxImageReader::ReadBMP, BmpFile({.bits = 4}, {}, {}, {0, 0, 0, 0}), IMAGE_READ_UNSUPPORTED,
			"monochrome and 4-bit pixels not supported for bitmap (x.bmp)\n"},
		{"bmp 1-bit", zoxImageReader::ReadBMP, BmpFile({.bits = 1}, {}, {}, {0, 0, 0, 0}), IMAGE_READ_UNSUPPORTED,
			"monochrome and 4-bit pixels not supported for bitmap (x.bmp)\n"},
		{"bmp wrong signature", zoxImageReader::ReadBMP,
			BmpFile({.signature = {'B', 'X'}}, {}, {}, {1, 2, 3, 0}), IMAGE_READ_DAMAGED,
			"bitmap (x.bmp) has unknown header ID ('BM' only supported\n"},
		{"bmp compression outside the format", zoxImageReader::ReadBMP,
			BmpFile({.compression = 99}, {}, {}, {1, 2, 3, 0}), IMAGE_READ_DAMAGED,
			"compression not supported for bitmap (x.bmp)\n"},
		{"bmp depth 0", zoxImageReader::ReadBMP, BmpFile({.bits = 0}, {}, {}, {0, 0, 0, 0}), IMAGE_READ_DAMAGED,
			"monochrome and 4-bit pixels not supported for bitmap (x.bmp)\n"},
		{"bmp depth 12", zoxImageReader::ReadBMP, BmpFile({.bits = 12}, {}, {}, {0, 0, 0, 0}), IMAGE_READ_DAMAGED,
			"bitmap (x.bmp) has unknown pixel format (12)\n"},
		{"bmp shorter than its header", zoxImageReader::ReadBMP, Cut(BmpFile({}, {}, {}, {1, 2, 3, 0}), 53),
			IMAGE_READ_DAMAGED, ""},
		{"bmp last row's padding missing", zoxImageReader::ReadBMP,
			Cut(BmpFile({.width = 1, .height = 2}, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}), 54 + 7), IMAGE_READ_DAMAGED, ""},
		{"bmp header claims 16000 x 16000", zoxImageReader::ReadBMP,
			BmpFile({.width = 16000, .height = 16000}, {}, {}, Repeat(1, 64)), IMAGE_READ_DAMAGED, ""},
		{"bmp width of the most negative value", zoxImageReader::ReadBMP,
			BmpFile({.width = INT32_MIN, .height = 1}, {}, {}, Repeat(1, 64)), IMAGE_READ_DAMAGED, ""},
		{"bmp palette past the end", zoxImageReader::ReadBMP,
			BmpFile({.bits = 8, .colorsUsed = 200}, Repeat(0, 16), {}, {}), IMAGE_READ_DAMAGED, ""},
		{"bmp pixel-data offset past the end", zoxImageReader::ReadBMP,
			BmpFile({.dataOffset = 5000}, {}, {}, {1, 2, 3, 0}), IMAGE_READ_DAMAGED, ""},
		{"bmp pixel-data offset inside the header", zoxImageReader::ReadBMP,
			BmpFile({.dataOffset = 20}, {}, {}, {1, 2, 3, 0}), IMAGE_READ_DAMAGED, ""},
		{"bmp information header length past the end", zoxImageReader::ReadBMP,
			BmpFile({.bits = 8, .colorsUsed = 1, .headerSize = 0xFFFFFFF0u}, {1, 2, 3, 0}, {}, {0, 0, 0, 0}),
			IMAGE_READ_DAMAGED, ""},

		// PNG.
		{"png cut in the middle of its data", zoxImageReader::ReadPNG, Cut(PngRgba4x4(), PngRgba4x4().size() / 2),
			IMAGE_READ_DAMAGED, ""},
		{"png without its end chunk", zoxImageReader::ReadPNG, Cut(PngRgba4x4(), PngRgba4x4().size() - 12),
			IMAGE_READ_DAMAGED, ""},
		{"png with a damaged image chunk", zoxImageReader::ReadPNG, Corrupt(PngRgba4x4(), 33 + 10),
			IMAGE_READ_DAMAGED, ""},
		{"png with a damaged signature", zoxImageReader::ReadPNG, Corrupt(PngRgba4x4(), 1), IMAGE_READ_DAMAGED, ""},
		{"png of 8 bytes", zoxImageReader::ReadPNG, Cut(PngRgba4x4(), 8), IMAGE_READ_DAMAGED, ""},
		{"png of no bytes", zoxImageReader::ReadPNG, {}, IMAGE_READ_DAMAGED, ""},
		{"png header claims 4096 x 4096 with no data", zoxImageReader::ReadPNG, PngClaiming(4096, 4096),
			IMAGE_READ_DAMAGED, "png (x.png) is too short for its size (4096 x 4096)\n"},
		{"png side above 16384", zoxImageReader::ReadPNG, PngClaiming(20000, 1), IMAGE_READ_DAMAGED,
			"png (x.png) is too large (20000 x 1); the game reads pictures of at most 8192 on a side and 16777216 "
			"pixels\n"},
		// A few kilobytes that would decode to a gigabyte: refused before any pixel memory.
		{"png paletted 16384 x 16384 with data enough for its rows", zoxImageReader::ReadPNG, PngPaletted1Bit(16384),
			IMAGE_READ_DAMAGED, "png (x.png) is too large (16384 x 16384); the game reads pictures of at most 8192 on "
			"a side and 16777216 pixels\n"},
		{"png side of 8193", zoxImageReader::ReadPNG, PngClaiming(8193, 1), IMAGE_READ_DAMAGED,
			"png (x.png) is too large (8193 x 1); the game reads pictures of at most 8192 on a side and 16777216 "
			"pixels\n"},
		{"png of 4097 x 4096 pixels, each side within", zoxImageReader::ReadPNG, PngClaiming(4097, 4096),
			IMAGE_READ_DAMAGED, "png (x.png) is too large (4097 x 4096); the game reads pictures of at most 8192 on a "
			"side and 16777216 pixels\n"},
		{"tga of 5000 x 4000 stored as 8192 x 4096", zoxImageReader::ReadTGA,
			TgaFile({.type = 2, .width = 5000, .height = 4000, .depth = 24}, tgaPixels), IMAGE_READ_DAMAGED,
			"tga (x.tga) is too large (5000 x 4000); the game reads pictures of at most 8192 on a side and 16777216 "
			"pixels\n"},
		{"bmp of 4097 x 4097 stored as 8192 x 8192", zoxImageReader::ReadBMP,
			BmpFile({.width = 4097, .height = 4097}, {}, {}, Repeat(1, 64)), IMAGE_READ_DAMAGED,
			"bitmap (x.bmp) is too large (4097 x 4097); the game reads pictures of at most 8192 on a side and "
			"16777216 pixels\n"},
	};
	return cases;
}

TEST(ImageReader, RefusesDamagedAndUnsupportedFiles) {
	for (const refusalCase_s& c : RefusalCases()) {
		// The reports quote the name, so it has to carry the ending that the table's texts expect
		// for this reader.
		const std::string name = c.read == zoxImageReader::ReadTGA ? "x.tga"
			: c.read == zoxImageReader::ReadBMP                     ? "x.bmp"
																	: "x.png";
		std::vector<uint8_t> copy(c.file);
		imageDecoded_s image;
		// An empty vector may return a null or a non-null pointer, so null is passed outright to
		// make the empty case the same everywhere.
		const imageReadResult_e result = c.read(copy.empty() ? nullptr : copy.data(), copy.size(), name.c_str(), image);
		EXPECT_EQ(result, c.result) << c.what << ": " << image.message;
		if (c.message[0] != '\0') {
			EXPECT_STREQ(image.message, c.message) << c.what;
		} else if (c.result != IMAGE_READ_UNSUPPORTED) {
			EXPECT_NE(std::string(image.message).find(name), std::string::npos)
				<< c.what << ": the report names the file: " << image.message;
		}
		// The output must look untouched after a refusal, even if the reader had got as far as the
		// sizes or some of the pixels.
		EXPECT_EQ(image.pixels.Length(), 0u) << c.what << ": a refused file leaves no pixels";
		EXPECT_EQ(image.width, 0) << c.what;
		EXPECT_EQ(image.texWidth, 0) << c.what;
	}
}

// What the loader reads of a file before the rest: its first bytes.
TEST(ImageReader, TheHeaderAloneRulesOutFilesOfTheWrongKindOrSize) {
	// As many zeros as the header check is ever given here, so these rows fail for their content
	// and not for being short.
	const imageBytes_t zeros(zoxImageReader::HEADER_BYTES, 0);
	// decoded: the buffer the header says the reader fills (0: it cannot tell).
	const struct {
		const char* what;
		const char* name;
		// Often the whole file, not just its start: the test cuts it for the header check and
		// needs all of it for the full read below.
		imageBytes_t head;
		imageReadResult_e result;
		// A part of the report. An empty text is found in any report, which is why accepted rows
		// get a separate check that nothing was reported.
		const char* said;
		uint64_t decoded;
	} cases[] = {
		{"a small png", "a.png", PngRgba4x4(), IMAGE_READ_OK, "", 64},
		{"zeros named as a png", "gfx/title.png", zeros, IMAGE_READ_DAMAGED,
			"png (gfx/title.png) is damaged: Not a PNG file\n", 0},
		{"a png of 16384 x 16384", "gfx/title.png", PngPaletted1Bit(16384), IMAGE_READ_DAMAGED,
			"png (gfx/title.png) is too large (16384 x 16384)", 0},
		{"a png's signature alone", "a.png", Cut(PngRgba4x4(), 8), IMAGE_READ_OK, "", 0},
		{"a tga of 20000 x 1", "a.tga", TgaFile({.type = 2, .width = 20000, .height = 1, .depth = 24}, {}),
			IMAGE_READ_DAMAGED, "tga (a.tga) is too large (20000 x 1)", 0},
		{"a small tga", "a.tga", TgaFile({.type = 2, .width = 2, .height = 2, .depth = 24}, Repeat(7, 12)),
			IMAGE_READ_OK, "", 16},
		{"a tga of 3 x 5, stored as 4 x 8", "a.tga",
			TgaFile({.type = 2, .width = 3, .height = 5, .depth = 24}, Repeat(7, 45)), IMAGE_READ_OK, "", 128},
		{"zeros named as a bitmap", "a.bmp", zeros, IMAGE_READ_DAMAGED, "bitmap (a.bmp) has unknown header ID", 0},
		{"a bitmap of 9000 x 2", "a.bmp", BmpFile({.width = 9000, .height = 2}, {}, {}, {}), IMAGE_READ_DAMAGED,
			"bitmap (a.bmp) is too large (9000 x 2)", 0},
		{"a bitmap of 3 x 3, stored as 4 x 4", "a.bmp", BmpFile({.width = 3, .height = 3}, {}, {}, Repeat(1, 36)),
			IMAGE_READ_OK, "", 64},
		{"a name of no known format", "a.xyz", zeros, IMAGE_READ_OK, "", 0},
	};
	for (const auto& c : cases) {
		// A small file can be shorter than the header size, and then all of it is handed over.
		const size_t length = std::min(c.head.size(), zoxImageReader::HEADER_BYTES);
		imageDecoded_s report;
		// Starts at a value that no row expects, so a check that left it unwritten would fail even
		// where the answer is 0.
		uint64_t decoded = 99;
		EXPECT_EQ(zoxImageReader::CheckHeader(c.head.data(), length, c.name, report, &decoded), c.result) << c.what;
		EXPECT_NE(std::string(report.message).find(c.said), std::string::npos) << c.what << ": " << report.message;
		EXPECT_EQ(decoded, c.decoded) << c.what;
		if (c.result == IMAGE_READ_OK) {
			EXPECT_STREQ(report.message, "") << c.what;
		}
		// What the header promises is what the reader takes.
		if (c.decoded != 0) {
			imageDecoded_s read;
			ASSERT_EQ(zoxImageReader::ReadByName(c.head.data(), c.head.size(), c.name, read), IMAGE_READ_OK)
				<< c.what << ": " << read.message;
			// The promise counts the padded buffer at four bytes a pixel: the 3 x 5 TGA is stored
			// as 4 x 8, hence 4 * 8 * 4 = 128.
			EXPECT_EQ(read.pixels.Length(), c.decoded) << c.what;
		}
	}
}

TEST(ImageReader, EveryPrefixOfAValidFileIsRefusedWithoutReadingPastIt) {
	// Complete files covering the four formats, with TGA in both its true-colour and its indexed
	// form; the indexed one also has an identification field and a map, so cuts fall inside those
	// too.
	const std::vector<std::pair<readFn_t, imageBytes_t>> files = {
		{zoxImageReader::ReadTGA, TgaFile({.type = 2, .width = 2, .height = 2, .depth = 32}, Repeat(9, 16))},
		{zoxImageReader::ReadTGA,
			TgaFile({.type = 1, .width = 2, .height = 1, .depth = 8, .mapLength = 2, .mapBits = 24, .idLength = 2},
				{'i', 'd', 1, 2, 3, 4, 5, 6, 0, 1})},
		{zoxImageReader::ReadBMP, BmpFile({.width = 2, .height = 2, .bits = 8, .colorsUsed = 2},
			{1, 2, 3, 0, 4, 5, 6, 0}, {}, {0, 1, 0, 0, 1, 0, 0, 0})},
		{zoxImageReader::ReadPNG, PngRgba4x4()},
		{zoxImageReader::ReadJPEG, JpegFile(JpegBlocks(8, 2, 1, {0xff0000, 0x0000ff}))},
	};
	for (const auto& [read, file] : files) {
		// Runs from the empty prefix to the file without its last byte. Even that last one must be
		// refused, so a reader can't stop at the pixels and ignore a missing end.
		for (size_t length = 0; length < file.size(); ++length) {
			// An exact heap copy of the prefix: a read past it is an ASan failure.
			std::unique_ptr<uint8_t[]> prefix(new uint8_t[length + 1]);
			std::memcpy(prefix.get(), file.data(), length);
			imageDecoded_s image;
			EXPECT_EQ(read(prefix.get(), length, "prefix", image), IMAGE_READ_DAMAGED)
				<< "a " << length << "-byte prefix of a " << file.size() << "-byte file";
		}
		// Reading the full file afterwards shows that the refusals came from the cut and not from
		// a fault in the fixture.
		imageDecoded_s whole;
		EXPECT_EQ(read(file.data(), file.size(), "whole", whole), IMAGE_READ_OK) << whole.message;
	}
}

// Extensions count in all lower or all upper case, and a mix such as Tga is unknown. The jpg
// ending ranks behind png, as a.jpg.png is taken for a PNG.
TEST(ImageReader, ChoosesTheReaderByTheNamesExtension) {
	const struct {
		const char* name;
		imageFileFormat_e format;
	} cases[] = {
		{"gfx/a.tga", IMAGE_FORMAT_TGA},
		{"gfx/A.TGA", IMAGE_FORMAT_TGA},
		{"gfx/a.bmp", IMAGE_FORMAT_BMP},
		{"gfx/A.BMP", IMAGE_FORMAT_BMP},
		{"gfx/a.png", IMAGE_FORMAT_PNG},
		{"gfx/A.PNG", IMAGE_FORMAT_PNG},
		{"gfx/a.Tga", IMAGE_FORMAT_UNKNOWN},
		{"gfx/a.tGA", IMAGE_FORMAT_UNKNOWN},
		{"gfx/a.jpg", IMAGE_FORMAT_JPEG},
		{"gfx/A.JPG", IMAGE_FORMAT_JPEG},
		{"gfx/a.jpeg", IMAGE_FORMAT_JPEG},
		{"gfx/A.JPEG", IMAGE_FORMAT_JPEG},
		{"gfx/a.Jpg", IMAGE_FORMAT_UNKNOWN},
		{"gfx/a.jpg.png", IMAGE_FORMAT_PNG},
		{"", IMAGE_FORMAT_UNKNOWN},
		// Anywhere in the name, the first of tga, bmp, png that appears in this order wins.
		{"gfx/a.png.tga", IMAGE_FORMAT_TGA},
		{"gfx/a.tga.png", IMAGE_FORMAT_TGA},
		{"gfx/a.bmp.png", IMAGE_FORMAT_BMP},
		{"gfx/a.tgax", IMAGE_FORMAT_TGA},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxImageReader::FormatFromName(c.name), c.format) << c.name;
	}
	// A missing name is answered like an empty one, without a crash.
	EXPECT_EQ(zoxImageReader::FormatFromName(nullptr), IMAGE_FORMAT_UNKNOWN);
}

}

namespace {

// The SOF marker's height and width fields (big-endian) of a JPEG file.
imageBytes_t WithJpegSize(imageBytes_t file, uint16_t width, uint16_t height) {
	// Looks for the first 0xff followed by 0xc0 (baseline) or 0xc2 (progressive). The bound keeps
	// i + 8, the last byte written, inside the file; a file without such a pair comes back
	// unchanged.
	for (size_t i = 0; i + 8 < file.size(); ++i) {
		if (file[i] == 0xff && (file[i + 1] == 0xc0 || file[i + 1] == 0xc2)) {
			// After the two marker bytes come a two-byte length and the precision, so the height
			// starts at offset 5 and the width at 7. A width of 20000 is 0x4E20 and is stored as
			// 0x4E, 0x20.
			file[i + 5] = uint8_t(height >> 8);
			file[i + 6] = uint8_t(height);
			file[i + 7] = uint8_t(width >> 8);
			file[i + 8] = uint8_t(width);
			break;
		}
	}
	return file;
}

// The SOF marker's sample precision.
imageBytes_t WithJpegPrecision(imageBytes_t file, uint8_t bits) {
	for (size_t i = 0; i + 4 < file.size(); ++i) {
		if (file[i] == 0xff && (file[i + 1] == 0xc0 || file[i + 1] == 0xc2)) {
			// The precision is the single byte between the segment's length and its height.
			file[i + 4] = bits;
			break;
		}
	}
	return file;
}

// Compares with a colour packed as 0xRRGGBB. JPEG loses detail, so a channel may be off by up to
// 6: for 0xc03020 a red of 198 passes and 199 does not. Alpha is not stored in the file and has to
// be exactly 255.
bool Near(const rgba_s& got, uint32_t colour) {
	const int expected[3] = {int(colour >> 16) & 0xff, int(colour >> 8) & 0xff, int(colour) & 0xff};
	const int channels[3] = {got.r, got.g, got.b};
	for (int i = 0; i < 3; ++i) {
		if (std::abs(channels[i] - expected[i]) > 6) {
			return false;
		}
	}
	return got.a == 255;
}

}

// Goes through ReadByName, so the choice of the JPEG reader by its ending is covered along with
// the decoding.
TEST(ImageReader, DecodesJpegPicturesNearTheirColoursTopRowFirst) {
	jpegFixture_s grey;
	grey.width = 16;
	grey.height = 8;
	grey.components = 1;
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 16; ++x) {
			// The left 8 x 8 block is 40 and the right one 200, which the table expects as
			// 0x282828 and 0xc8c8c8.
			grey.samples.push_back(x < 8 ? 40 : 200);
		}
	}
	jpegFixture_s progressive = JpegBlocks(16, 2, 2, {0xc03020, 0x20c030, 0x3020c0, 0xe0e0e0});
	progressive.progressive = true;
	const struct {
		const char* what;
		jpegFixture_s fixture;
		// Block colours, across then down, of blockSize-pixel squares.
		int blockSize, across;
		// Listed left to right, then top to bottom, so a picture that came out upside down would
		// fail on the red and blue blocks.
		std::vector<uint32_t> colours;
	} cases[] = {
		{"baseline colour, red above blue", JpegBlocks(8, 1, 2, {0xff0000, 0x0000ff}), 8, 1, {0xff0000, 0x0000ff}},
		{"grey spreads to R, G and B", grey, 8, 2, {0x282828, 0xc8c8c8}},
		{"progressive", progressive, 16, 2, {0xc03020, 0x20c030, 0x3020c0, 0xe0e0e0}},
		{"a size that is no power of two, nor a whole number of blocks", JpegBlocks(24, 3, 1, {0x808000, 0x008080,
			0x800080}), 24, 3, {0x808000, 0x008080, 0x800080}},
	};
	for (const auto& c : cases) {
		const imageBytes_t file = JpegFile(c.fixture);
		imageDecoded_s image;
		ASSERT_EQ(zoxImageReader::ReadByName(file.data(), file.size(), "skins/a.jpg", image), IMAGE_READ_OK)
			<< c.what << ": " << image.message;
		// The sizes and the buffer length stop the test when wrong, because the pixel lookups
		// below would otherwise reach outside the buffer.
		ASSERT_EQ(image.width, c.fixture.width) << c.what;
		ASSERT_EQ(image.height, c.fixture.height) << c.what;
		EXPECT_EQ(image.texWidth, c.fixture.width) << c.what << ": exactly the picture's size, as PNG";
		EXPECT_EQ(image.texHeight, c.fixture.height) << c.what;
		ASSERT_EQ(image.pixels.Length(), uint64_t(image.width) * image.height * 4) << c.what;
		// The centre of every block.
		for (size_t b = 0; b < c.colours.size(); ++b) {
			// Takes the column from the remainder and the row from the quotient. Block 3 of the
			// progressive picture, two across at 16 pixels, is column 1 and row 1, with its centre
			// at 24, 24. Centres are used because compression can blur colours near an edge.
			const int x = int(b % c.across) * c.blockSize + c.blockSize / 2;
			const int y = int(b / c.across) * c.blockSize + c.blockSize / 2;
			const rgba_s got = PixelAt(image.pixels.Data(), image.texWidth, x, y);
			EXPECT_TRUE(Near(got, c.colours[b])) << c.what << ": block " << b << " is " << got;
		}
	}
}

TEST(ImageReader, RefusesDamagedJpegFilesAsDamageNamingTheFile) {
	// A sound picture of 32 x 32 that most rows alter in one place; the report 20000 x 32 shows
	// its height left as it was.
	const imageBytes_t good = JpegFile(JpegBlocks(8, 4, 4, {0xff0000, 0x00ff00, 0x0000ff}));
	// Only the component count and the samples are set, and the samples are enough for 8 x 8
	// pixels of four channels.
	jpegFixture_s cmyk;
	cmyk.components = 4;
	cmyk.samples.assign(8 * 8 * 4, 100);
	// The two large sizes test different checks. 8000 * 4000 = 32000000 is over the pixel limit
	// with both sides allowed, while 4096 * 4096 = 16777216 is exactly at the limit, so that file
	// gets past it and is refused for having too few bytes.
	const struct {
		const char* what;
		imageBytes_t file;
		const char* said;
	} cases[] = {
		{"no JPEG at all", imageBytes_t{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "is damaged: Not a JPEG file"},
		{"empty", imageBytes_t{}, "is truncated"},
		{"cut inside its pixels", Cut(good, good.size() - 40), "is truncated"},
		{"cut just before its end marker", Cut(good, good.size() - 2), "is truncated"},
		{"sides beyond the largest picture", WithJpegSize(good, 20000, 32), "is too large (20000 x 32)"},
		{"within the sides but more pixels than a picture may have", WithJpegSize(good, 8000, 4000),
			"is too large (8000 x 4000); the game reads pictures of at most 8192 on a side and 16777216 pixels"},
		{"a size its few bytes cannot hold", WithJpegSize(good, 4096, 4096), "is too short for its size"},
		{"printer's colours", JpegFile(cmyk), "is in CMYK colours, which the game does not read: save it as RGB"},
		{"a precision the game's library does not take", WithJpegPrecision(good, 12), "is damaged: Unsupported JPEG data precision 12"},
	};
	for (const auto& c : cases) {
		std::vector<uint8_t> copy(c.file);
		imageDecoded_s image;
		const imageReadResult_e result =
			zoxImageReader::ReadJPEG(copy.empty() ? nullptr : copy.data(), copy.size(), "wood.jpg", image);
		// CMYK colours and 12-bit samples are valid JPEG, yet they count as damage here, unlike
		// the TGA and BMP variants reported as unsupported.
		EXPECT_EQ(result, IMAGE_READ_DAMAGED) << c.what << ": " << image.message;
		// Looks for the prefix and the text together, so the file's name has to stand directly
		// before the reason.
		EXPECT_NE(std::string(image.message).find("jpeg (wood.jpg) " + std::string(c.said)), std::string::npos)
			<< c.what << ": " << image.message;
		EXPECT_EQ(image.pixels.Length(), 0u) << c.what;
		EXPECT_EQ(image.width, 0) << c.what;
	}
}
