#pragma once
// What the build-time picture generators (checkgen, loadinggen, uigen,
// spritegen) share: writing 8-bit RGBA rows as a PNG and the soft edge of a
// stroke. The PNG carries no time or text chunks, so the same pixels give
// the same bytes on every build.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace zoxPictureWrite {

// Writes w x h RGBA pixels, top row first, to path. On failure says why on
// stderr, prefixed with the tool's name, and returns false.
inline bool WriteRGBA(const char* tool, const char* path, const uint8_t* rgba, int w, int h) {
	std::FILE* file = std::fopen(path, "wb");
	if (file == nullptr) {
		std::perror(path);
		return false;
	}
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
	if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		std::fclose(file);
		std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < h; ++y) {
		png_write_row(png, rgba + static_cast<size_t>(y) * w * 4);
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return std::fclose(file) == 0;
}

// Coverage of a stroke of half-width r (or a dot of radius r) at distance d
// from its middle, with one pixel of soft edge.
inline double Coverage(double d, double r) {
	return std::clamp(r + 0.5 - d, 0.0, 1.0);
}

}
