#pragma once
// JPEG pictures made in the tests through libjpeg's writer, so no picture
// file is stored: colour or grey, baseline or progressive, rows top first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After what it needs: jpeglib.h includes neither.
#include <jpeglib.h>

struct jpegFixture_s {
	int width = 8;
	int height = 8;
	// 3 (R, G, B), 1 (grey) or 4 (C, M, Y, K) samples a pixel.
	int components = 3;
	bool progressive = false;
	// width x height x components samples, top row first.
	std::vector<uint8_t> samples;
};

inline std::vector<uint8_t> JpegFile(const jpegFixture_s& fixture) {
	jpeg_compress_struct info{};
	jpeg_error_mgr error{};
	info.err = jpeg_std_error(&error);
	jpeg_create_compress(&info);
	unsigned char* buffer = nullptr;
	unsigned long length = 0;
	jpeg_mem_dest(&info, &buffer, &length);
	info.image_width = static_cast<JDIMENSION>(fixture.width);
	info.image_height = static_cast<JDIMENSION>(fixture.height);
	info.input_components = fixture.components;
	info.in_color_space = fixture.components == 1 ? JCS_GRAYSCALE : fixture.components == 4 ? JCS_CMYK : JCS_RGB;
	jpeg_set_defaults(&info);
	jpeg_set_quality(&info, 95, TRUE);
	if (fixture.progressive) {
		jpeg_simple_progression(&info);
	}
	jpeg_start_compress(&info, TRUE);
	std::vector<uint8_t> row(static_cast<size_t>(fixture.width) * fixture.components);
	while (info.next_scanline < info.image_height) {
		const size_t start = static_cast<size_t>(info.next_scanline) * row.size();
		for (size_t i = 0; i < row.size(); ++i) {
			row[i] = start + i < fixture.samples.size() ? fixture.samples[start + i] : 0;
		}
		JSAMPROW rows[1] = {row.data()};
		jpeg_write_scanlines(&info, rows, 1);
	}
	jpeg_finish_compress(&info);
	std::vector<uint8_t> out(buffer, buffer + length);
	jpeg_destroy_compress(&info);
	std::free(buffer);
	return out;
}

// A picture of flat colour blocks (R, G, B each), blockSize pixels square,
// blocks across and down, row by row: JPEG keeps flat 8 x 8 blocks within a
// few steps of their colour.
inline jpegFixture_s JpegBlocks(int blockSize, int across, int down, const std::vector<uint32_t>& colours) {
	jpegFixture_s fixture;
	fixture.width = blockSize * across;
	fixture.height = blockSize * down;
	for (int y = 0; y < fixture.height; ++y) {
		for (int x = 0; x < fixture.width; ++x) {
			const uint32_t colour = colours[static_cast<size_t>((y / blockSize) * across + x / blockSize) % colours.size()];
			fixture.samples.push_back(static_cast<uint8_t>(colour >> 16));
			fixture.samples.push_back(static_cast<uint8_t>(colour >> 8));
			fixture.samples.push_back(static_cast<uint8_t>(colour));
		}
	}
	return fixture;
}

// Writes bytes to path; false when it cannot.
inline bool WriteJpegFile(const std::string& path, const std::vector<uint8_t>& bytes) {
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr) {
		return false;
	}
	const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
	return std::fclose(file) == 0 && written;
}
