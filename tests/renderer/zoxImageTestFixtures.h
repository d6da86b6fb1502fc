#pragma once
// Small picture files built in the tests: TGA and BMP byte by byte from
// their headers, PNG through libpng's writer, so every fixture's pixels are
// known without a stored file.
#include "renderer/zoxImageReader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using imageBytes_t = std::vector<uint8_t>;

struct rgba_s {
	uint8_t r, g, b, a;
	bool operator==(const rgba_s& other) const {
		return r == other.r && g == other.g && b == other.b && a == other.a;
	}
};

inline std::ostream& operator<<(std::ostream& out, const rgba_s& c) {
	return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

inline void Put16(imageBytes_t& bytes, uint32_t value) {
	bytes.push_back(static_cast<uint8_t>(value & 0xff));
	bytes.push_back(static_cast<uint8_t>((value >> 8) & 0xff));
}

inline void Put32(imageBytes_t& bytes, uint32_t value) {
	Put16(bytes, value & 0xffff);
	Put16(bytes, value >> 16);
}

inline imageBytes_t Join(imageBytes_t head, const imageBytes_t& tail) {
	head.insert(head.end(), tail.begin(), tail.end());
	return head;
}

// The first length bytes of a file.
inline imageBytes_t Cut(imageBytes_t file, size_t length) {
	file.resize(length);
	return file;
}

// ---------------------------------------------------------------------------
// TGA

struct tgaHeader_s {
	uint8_t type = 2;
	int16_t width = 1;
	int16_t height = 1;
	uint8_t depth = 24;
	uint16_t mapLength = 0;
	uint8_t mapBits = 0;
	uint8_t idLength = 0;
	uint8_t colorMapType = 0;
};

// The header, then the identification field, colour map and pixels as given.
inline imageBytes_t TgaFile(const tgaHeader_s& h, const imageBytes_t& payload) {
	imageBytes_t bytes;
	bytes.push_back(h.idLength);
	bytes.push_back(h.colorMapType);
	bytes.push_back(h.type);
	Put16(bytes, 0);
	Put16(bytes, h.mapLength);
	bytes.push_back(h.mapBits);
	Put16(bytes, 0);
	Put16(bytes, 0);
	Put16(bytes, static_cast<uint16_t>(h.width));
	Put16(bytes, static_cast<uint16_t>(h.height));
	bytes.push_back(h.depth);
	bytes.push_back(0);
	return Join(bytes, payload);
}

// ---------------------------------------------------------------------------
// BMP

struct bmpHeader_s {
	int32_t width = 1;
	int32_t height = 1;
	uint16_t bits = 24;
	uint32_t compression = 0;
	uint32_t colorsUsed = 0;
	uint32_t dataOffset = 0; // 0: none given
	char signature[2] = {'B', 'M'};
	uint32_t headerSize = 40;
};

// File header and 40-byte information header, then palette, a gap (before
// pixel data that an offset points past) and the pixel rows as given.
inline imageBytes_t BmpFile(const bmpHeader_s& h, const imageBytes_t& palette, const imageBytes_t& gap,
	const imageBytes_t& pixels) {
	imageBytes_t bytes;
	bytes.push_back(static_cast<uint8_t>(h.signature[0]));
	bytes.push_back(static_cast<uint8_t>(h.signature[1]));
	Put32(bytes, static_cast<uint32_t>(54 + palette.size() + gap.size() + pixels.size()));
	Put32(bytes, 0);
	Put32(bytes, h.dataOffset);
	Put32(bytes, h.headerSize);
	Put32(bytes, static_cast<uint32_t>(h.width));
	Put32(bytes, static_cast<uint32_t>(h.height));
	Put16(bytes, 1);
	Put16(bytes, h.bits);
	Put32(bytes, h.compression);
	Put32(bytes, static_cast<uint32_t>(pixels.size()));
	Put32(bytes, 2835);
	Put32(bytes, 2835);
	Put32(bytes, h.colorsUsed);
	Put32(bytes, 0);
	return Join(Join(Join(bytes, palette), gap), pixels);
}

// ---------------------------------------------------------------------------
// PNG

struct pngDesc_s {
	uint32_t width = 1;
	uint32_t height = 1;
	int bitDepth = 8;
	int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
	bool interlaced = false;
	// Rows as libpng takes them: packed samples, 16-bit ones big-endian.
	imageBytes_t rows;
	// RGB colour key made transparent (tRNS), when set.
	bool hasKey = false;
	uint16_t key[3] = {};
	// The palette of a paletted picture, and the alpha of its first entries (tRNS) when any.
	std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}};
	imageBytes_t paletteAlpha = {};
};

inline imageBytes_t PngFile(const pngDesc_s& desc) {
	imageBytes_t out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	png_set_write_fn(
		png, &out,
		[](png_structp p, png_bytep data, png_size_t length) {
			imageBytes_t* target = static_cast<imageBytes_t*>(png_get_io_ptr(p));
			target->insert(target->end(), data, data + length);
		},
		nullptr);
	png_set_IHDR(png, info, desc.width, desc.height, desc.bitDepth, desc.colorType,
		desc.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	if (desc.colorType == PNG_COLOR_TYPE_PALETTE) {
		png_set_PLTE(png, info, desc.palette.data(), static_cast<int>(desc.palette.size()));
		if (!desc.paletteAlpha.empty()) {
			png_set_tRNS(png, info, desc.paletteAlpha.data(), static_cast<int>(desc.paletteAlpha.size()), nullptr);
		}
	}
	if (desc.hasKey) {
		png_color_16 key{};
		key.red = desc.key[0];
		key.green = desc.key[1];
		key.blue = desc.key[2];
		png_set_tRNS(png, info, nullptr, 0, &key);
	}
	png_write_info(png, info);
	const size_t rowBytes = png_get_rowbytes(png, info);
	std::vector<png_bytep> rows(desc.height);
	imageBytes_t data = desc.rows;
	data.resize(rowBytes * desc.height);
	for (uint32_t i = 0; i < desc.height; ++i) {
		rows[i] = data.data() + i * rowBytes;
	}
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

// ---------------------------------------------------------------------------
// Checking decoded pictures

inline rgba_s PixelAt(const uint8_t* data, int32_t texWidth, int32_t x, int32_t y) {
	const uint8_t* p = data + (static_cast<size_t>(y) * texWidth + x) * 4;
	return rgba_s{p[0], p[1], p[2], p[3]};
}

// expected holds width x height pixels, top row first; the rest of the
// buffer must be zero.
inline void ExpectPicture(const imageDecoded_s& image, int32_t width, int32_t height, int32_t texWidth,
	int32_t texHeight, const std::vector<rgba_s>& expected, const std::string& what) {
	ASSERT_EQ(image.width, width) << what;
	ASSERT_EQ(image.height, height) << what;
	ASSERT_EQ(image.texWidth, texWidth) << what;
	ASSERT_EQ(image.texHeight, texHeight) << what;
	ASSERT_EQ(image.mode, TCM_RGBA) << what;
	ASSERT_EQ(image.pixels.Length(), static_cast<uint64_t>(texWidth) * texHeight * 4) << what;
	for (int32_t y = 0; y < texHeight; ++y) {
		for (int32_t x = 0; x < texWidth; ++x) {
			const rgba_s got = PixelAt(image.pixels.Data(), texWidth, x, y);
			const bool inside = x < width && y < height;
			const rgba_s want = inside && !expected.empty() ? expected[static_cast<size_t>(y) * width + x]
															: rgba_s{0, 0, 0, 0};
			ASSERT_EQ(got, want) << what << ": pixel (" << x << ", " << y << ")"
								 << (inside ? " of the picture" : " outside the picture must stay zero");
		}
	}
}
