// PNG through libpng: the pure reader of zoxImageReader and zoxImage::WritePNG.
// libpng reports errors by a long jump; every function that sets the jump
// point holds nothing with a destructor, and everything it allocates is
// owned by its caller, so a jump skips no clean-up.
#include "renderer/zoxImage.h"
#include "renderer/zoxImageReader.h"

#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// The library interface the engine was written against; libpng accepts any
// 1.6 release for it.
constexpr const char* PNG_VERSION = "1.6.12";
// Deflate expands at most about 1032-fold: a file shorter than its picture's
// raw rows over that cannot hold them, whatever its header says, and is
// refused before the picture's memory is taken.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;
constexpr size_t ERROR_TEXT = 256;

struct pngRead_s {
	const uint8_t* bytes;
	size_t length;
	size_t offset;
	png_bytep* rows;
	char error[ERROR_TEXT];
};

struct pngWrite_s {
	png_bytep* rows;
	char error[ERROR_TEXT];
};

// The error pointer is the reader's or the writer's own record.
template <typename T>
void StoreError(png_structp png, png_const_charp message) {
	T* state = static_cast<T*>(png_get_error_ptr(png));
	std::snprintf(state->error, sizeof(state->error), "%s", message ? message : "unknown error");
}

void OnReadError(png_structp png, png_const_charp message) {
	StoreError<pngRead_s>(png, message);
	png_longjmp(png, 1);
}

void OnWriteError(png_structp png, png_const_charp message) {
	StoreError<pngWrite_s>(png, message);
	png_longjmp(png, 1);
}

// Damaged ancillary chunks are not worth a line each.
void OnWarning(png_structp png, png_const_charp message) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t count) {
	pngRead_s* read = static_cast<pngRead_s*>(png_get_io_ptr(png));
	if (count > read->length - read->offset) {
		png_error(png, "the file ends early");
	}
	std::memcpy(out, read->bytes + read->offset, count);
	read->offset += count;
}

// The jump point of the reader.
imageReadResult_e Decode(png_structp png, png_infop info, pngRead_s* read, imageDecoded_s* out, const char* name) {
	if (setjmp(png_jmpbuf(png))) {
		std::snprintf(out->message, sizeof(out->message), "png (%s) is damaged: %s\n", name, read->error);
		return IMAGE_READ_DAMAGED;
	}
	png_set_read_fn(png, read, ReadBytes);
	png_read_info(png, info);

	const png_uint_32 width = png_get_image_width(png, info);
	const png_uint_32 height = png_get_image_height(png, info);
	const int colorType = png_get_color_type(png, info);
	const int bitDepth = png_get_bit_depth(png, info);
	const int channels = png_get_channels(png, info);
	if (zoxImageReader::CheckSize("png", name, width, height, width, height, *out) != IMAGE_READ_OK) {
		return IMAGE_READ_DAMAGED;
	}
	const uint64_t rawRow = (static_cast<uint64_t>(width) * channels * bitDepth + 7u) / 8u + 1u;
	if (rawRow * height > static_cast<uint64_t>(read->length) * DEFLATE_MAX_RATIO) {
		std::snprintf(out->message, sizeof(out->message), "png (%s) is too short for its size (%u x %u)\n", name,
			static_cast<unsigned>(width), static_cast<unsigned>(height));
		return IMAGE_READ_DAMAGED;
	}

	// Everything becomes 8-bit R, G, B, A: palette indices (of any depth)
	// are looked up, grey is spread to colour, 16-bit channels are scaled
	// down, a transparency chunk becomes alpha (per palette entry or per
	// colour), and pictures without alpha get 255.
	if (bitDepth == 16) {
		png_set_scale_16(png);
	}
	if (colorType == PNG_COLOR_TYPE_PALETTE) {
		png_set_palette_to_rgb(png);
	} else if ((colorType & PNG_COLOR_MASK_COLOR) == 0) {
		if (bitDepth < 8) {
			png_set_expand_gray_1_2_4_to_8(png);
		}
		png_set_gray_to_rgb(png);
	}
	if (png_get_valid(png, info, PNG_INFO_tRNS)) {
		png_set_tRNS_to_alpha(png);
	} else if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) {
		png_set_filler(png, 0xff, PNG_FILLER_AFTER);
	}
	png_set_interlace_handling(png);
	png_read_update_info(png, info);

	const size_t rowBytes = png_get_rowbytes(png, info);
	if (png_get_bit_depth(png, info) != 8 || rowBytes != static_cast<size_t>(width) * 4u) {
		std::snprintf(out->message, sizeof(out->message), "png (%s) has a pixel layout that cannot be read\n",
			name);
		return IMAGE_READ_DAMAGED;
	}
	out->width = out->texWidth = static_cast<int32_t>(width);
	out->height = out->texHeight = static_cast<int32_t>(height);
	out->mode = TCM_RGBA;
	if (!out->pixels.Allocate(static_cast<uint64_t>(rowBytes) * height)) {
		std::snprintf(out->message, sizeof(out->message), "png (%s) does not fit in memory\n", name);
		return IMAGE_READ_DAMAGED;
	}
	read->rows = static_cast<png_bytep*>(zoxMalloc(sizeof(png_bytep) * height, hb_static));
	for (png_uint_32 row = 0; row < height; ++row) {
		read->rows[row] = out->pixels.Data() + static_cast<size_t>(row) * rowBytes;
	}
	png_read_image(png, read->rows);
	png_read_end(png, nullptr);
	return IMAGE_READ_OK;
}

// The jump point of the writer.
bool Encode(png_structp png, png_infop info, pngWrite_s* write, FILE* file, const uint8_t* data, int32_t width,
	int32_t height, int32_t pixel) {
	if (setjmp(png_jmpbuf(png))) {
		return false;
	}
	png_init_io(png, file);
	png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
		pixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
		PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// Stored bottom row first: the file's first row is the last one stored.
	const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(pixel);
	for (int32_t row = 0; row < height; ++row) {
		write->rows[row] = const_cast<png_bytep>(data + static_cast<size_t>(height - 1 - row) * stride);
	}
	png_write_image(png, write->rows);
	png_write_end(png, nullptr);
	return true;
}

}

imageReadResult_e zoxImageReader::ReadPNG(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out) {
	out.message[0] = '\0';
	pngRead_s read{bytes, bytes ? length : 0, 0, nullptr, {}};
	png_structp png = png_create_read_struct(PNG_VERSION, &read, OnReadError, OnWarning);
	if (png == nullptr) {
		std::snprintf(out.message, sizeof(out.message), "Failed to create png read struct");
		return IMAGE_READ_UNSUPPORTED;
	}
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		std::snprintf(out.message, sizeof(out.message), "Failed to create png info struct");
		return IMAGE_READ_UNSUPPORTED;
	}
	const imageReadResult_e result = Decode(png, info, &read, &out, name);
	if (read.rows != nullptr) {
		zoxFree(read.rows);
	}
	png_destroy_read_struct(&png, &info, nullptr);
	if (result != IMAGE_READ_OK) {
		out.pixels.Free();
		out.width = out.height = out.texWidth = out.texHeight = 0;
	}
	return result;
}

void zoxImage::WritePNG(FILE* file) const {
	if (file == nullptr || !CoversTexture()) {
		zoxPlatform::Warn("zoxImage::WritePNG - nothing to write\n");
		return;
	}
	pngWrite_s write{nullptr, {}};
	png_structp png = png_create_write_struct(PNG_VERSION, &write, OnWriteError, OnWarning);
	if (png == nullptr) {
		zoxPlatform::Fatal("Failed creating png_ptr");
	}
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		zoxPlatform::Fatal("Failed creating PNG info_ptr");
	}
	write.rows = static_cast<png_bytep*>(zoxMalloc(sizeof(png_bytep) * static_cast<size_t>(m_iTexHeight), hb_static));
	if (!Encode(png, info, &write, file, m_pData.Data(), m_iTexWidth, m_iTexHeight, BytesPerPixel())) {
		zoxPlatform::Warn("zoxImage::WritePNG - %s\n", write.error);
	}
	zoxFree(write.rows);
	png_destroy_write_struct(&png, &info);
}
