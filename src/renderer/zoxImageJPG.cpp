// JPEG through libjpeg: zoxImage::WriteJPG. libjpeg's error exit would end
// the process; ours prints the library's message as a warning and jumps
// back, so a failed screenshot leaves an incomplete file and the game goes on.
#include "renderer/zoxImage.h"

#include "platform/zoxPlatformApp.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace {

constexpr int JPEG_QUALITY = 90;

struct jpegError_s {
	jpeg_error_mgr manager; // first, so the library's pointer is ours
	jmp_buf jump;
};

void PrintMessage(j_common_ptr info) {
	char text[JMSG_LENGTH_MAX];
	(*info->err->format_message)(info, text);
	zoxPlatform::Warn("%s\n", text);
}

void OnErrorExit(j_common_ptr info) {
	PrintMessage(info);
	std::longjmp(reinterpret_cast<jpegError_s*>(info->err)->jump, 1);
}

// The jump point: holds nothing with a destructor; the caller owns the
// compression object and the row buffer.
bool Compress(jpeg_compress_struct* info, jpegError_s* error, FILE* file, const uint8_t* data, int32_t width,
	int32_t height, int32_t pixel, uint8_t* row) {
	if (setjmp(error->jump)) {
		return false;
	}
	jpeg_create_compress(info);
	jpeg_stdio_dest(info, file);
	info->image_width = static_cast<JDIMENSION>(width);
	info->image_height = static_cast<JDIMENSION>(height);
	info->input_components = 3;
	info->in_color_space = JCS_RGB;
	jpeg_set_defaults(info);
	jpeg_set_quality(info, JPEG_QUALITY, TRUE);
	jpeg_start_compress(info, TRUE);
	// Stored bottom row first: the file's first row is the last one stored.
	const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(pixel);
	while (info->next_scanline < info->image_height) {
		const uint8_t* source = data + (static_cast<size_t>(height) - 1 - info->next_scanline) * stride;
		for (int32_t column = 0; column < width; ++column, source += pixel) {
			row[column * 3 + 0] = source[0];
			row[column * 3 + 1] = source[1];
			row[column * 3 + 2] = source[2];
		}
		JSAMPROW rows[1] = {row};
		jpeg_write_scanlines(info, rows, 1);
	}
	jpeg_finish_compress(info);
	return true;
}

}

void zoxImage::WriteJPG(FILE* file) const {
	if (file == nullptr || !CoversTexture()) {
		zoxPlatform::Warn("zoxImage::WriteJPG - nothing to write\n");
		return;
	}
	jpeg_compress_struct info;
	std::memset(&info, 0, sizeof(info));
	jpegError_s error;
	info.err = jpeg_std_error(&error.manager);
	error.manager.error_exit = OnErrorExit;
	error.manager.output_message = PrintMessage;
	uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(m_iTexWidth) * 3u));
	if (row != nullptr) {
		Compress(&info, &error, file, m_pData.Data(), m_iTexWidth, m_iTexHeight, BytesPerPixel(), row);
	}
	jpeg_destroy_compress(&info);
	std::free(row);
}
