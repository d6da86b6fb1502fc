// JPEG through libjpeg: the pure reader of zoxImageReader and
// zoxImage::WriteJPG. libjpeg's error exit would end the process; ours keeps
// the library's message and jumps back: a damaged picture is reported, a
// failed screenshot leaves an incomplete file, and the game goes on. Every
// function that sets a jump point holds nothing with a destructor.
#include "renderer/zoxImage.h"
#include "renderer/zoxImageReader.h"

#include "platform/zoxPlatformApp.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the codes of the library's messages.
#include <jerror.h>

namespace {

constexpr int JPEG_QUALITY = 90;
// The fewest bits a JPEG spends on an 8 x 8 block is about two: a file
// claiming more than 1024 pixels per byte cannot hold its picture, whatever
// its header says, and is refused before the picture's memory is taken.
constexpr uint64_t JPEG_MAX_PIXELS_PER_BYTE = 1024;
// A progressive file may repeat scans without end, each a full pass over
// the picture; real encoders write about a dozen.
constexpr int JPEG_MAX_SCANS = 256;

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

struct jpegRead_s {
	jpeg_error_mgr manager; // first, so the library's pointer is ours
	jpeg_progress_mgr progress;
	jmp_buf jump;
	char error[JMSG_LENGTH_MAX];
	// The data ended before the picture: the library pads it with grey.
	bool truncated;
};

void OnReadErrorExit(j_common_ptr info) {
	jpegRead_s* read = reinterpret_cast<jpegRead_s*>(info->err);
	(*info->err->format_message)(info, read->error);
	std::longjmp(read->jump, 1);
}

// Warnings are the library's repairs of small damage; only a missing end
// loses part of the picture.
void OnReadMessage(j_common_ptr info, int level) {
	if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
		reinterpret_cast<jpegRead_s*>(info->err)->truncated = true;
	}
}

void OnReadProgress(j_common_ptr info) {
	const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
	if (decompress->input_scan_number > JPEG_MAX_SCANS) {
		jpegRead_s* read = reinterpret_cast<jpegRead_s*>(info->err);
		std::snprintf(read->error, sizeof(read->error), "more than %d scans", JPEG_MAX_SCANS);
		std::longjmp(read->jump, 1);
	}
}

// The reader's jump point; the caller owns the decompression object and
// destroys it whichever way this returns.
imageReadResult_e Decompress(jpeg_decompress_struct* info, jpegRead_s* read, const uint8_t* bytes, size_t length,
	const char* name, imageDecoded_s* out) {
	if (setjmp(read->jump)) {
		std::snprintf(out->message, sizeof(out->message), "jpeg (%s) is damaged: %s\n", name, read->error);
		return IMAGE_READ_DAMAGED;
	}
	jpeg_create_decompress(info);
	info->progress = &read->progress;
	jpeg_mem_src(info, bytes, static_cast<unsigned long>(length));
	jpeg_read_header(info, TRUE);
	const JDIMENSION width = info->image_width;
	const JDIMENSION height = info->image_height;
	// The same limits as every other format, before a pixel is decoded.
	if (zoxImageReader::CheckSize("jpeg", name, width, height, width, height, *out) != IMAGE_READ_OK) {
		return IMAGE_READ_DAMAGED;
	}
	if (static_cast<uint64_t>(width) * height > static_cast<uint64_t>(length) * JPEG_MAX_PIXELS_PER_BYTE) {
		std::snprintf(out->message, sizeof(out->message), "jpeg (%s) is too short for its size (%u x %u)\n", name,
			static_cast<unsigned>(width), static_cast<unsigned>(height));
		return IMAGE_READ_DAMAGED;
	}
	if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
		std::snprintf(out->message, sizeof(out->message),
			"jpeg (%s) is in CMYK colours, which the game does not read: save it as RGB\n", name);
		return IMAGE_READ_DAMAGED;
	}
	// Grey and YCbCr pictures alike come out as R, G, B.
	info->out_color_space = JCS_RGB;
	jpeg_start_decompress(info);
	if (info->output_components != 3 || info->output_width != width || info->output_height != height) {
		std::snprintf(out->message, sizeof(out->message), "jpeg (%s) has a pixel layout that cannot be read\n", name);
		return IMAGE_READ_DAMAGED;
	}
	out->width = out->texWidth = static_cast<int32_t>(width);
	out->height = out->texHeight = static_cast<int32_t>(height);
	out->mode = TCM_RGBA;
	if (!out->pixels.Allocate(static_cast<uint64_t>(width) * height * 4u)) {
		std::snprintf(out->message, sizeof(out->message), "jpeg (%s) does not fit in memory\n", name);
		return IMAGE_READ_DAMAGED;
	}
	// Each row is decoded into the last three quarters of its own place,
	// then spread forward to R, G, B, A: no pixel is overwritten before it is read.
	uint8_t* pixels = out->pixels.Data();
	const size_t stride = static_cast<size_t>(width) * 4u;
	while (info->output_scanline < height) {
		uint8_t* row = pixels + static_cast<size_t>(info->output_scanline) * stride;
		JSAMPROW rows[1] = {row + width};
		if (jpeg_read_scanlines(info, rows, 1) != 1) {
			std::snprintf(out->message, sizeof(out->message), "jpeg (%s) is truncated\n", name);
			return IMAGE_READ_DAMAGED;
		}
		for (JDIMENSION column = 0; column < width; ++column) {
			const uint8_t* source = row + width + static_cast<size_t>(column) * 3u;
			uint8_t* target = row + static_cast<size_t>(column) * 4u;
			const uint8_t r = source[0], g = source[1], b = source[2];
			target[0] = r;
			target[1] = g;
			target[2] = b;
			target[3] = 255;
		}
	}
	// The end marker is read here: a file cut just before it is cut too.
	jpeg_finish_decompress(info);
	if (read->truncated) {
		std::snprintf(out->message, sizeof(out->message), "jpeg (%s) is truncated\n", name);
		return IMAGE_READ_DAMAGED;
	}
	return IMAGE_READ_OK;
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

imageReadResult_e zoxImageReader::ReadJPEG(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out) {
	out.message[0] = '\0';
	if (bytes == nullptr || length < 4) {
		std::snprintf(out.message, sizeof(out.message), "jpeg (%s) is truncated\n", name);
		return IMAGE_READ_DAMAGED;
	}
	jpeg_decompress_struct info;
	std::memset(&info, 0, sizeof(info));
	jpegRead_s read;
	std::memset(&read, 0, sizeof(read));
	info.err = jpeg_std_error(&read.manager);
	read.manager.error_exit = OnReadErrorExit;
	read.manager.emit_message = OnReadMessage;
	read.progress.progress_monitor = OnReadProgress;
	const imageReadResult_e result = Decompress(&info, &read, bytes, length, name, &out);
	jpeg_destroy_decompress(&info);
	if (result != IMAGE_READ_OK) {
		out.pixels.Free();
		out.width = out.height = out.texWidth = out.texHeight = 0;
	}
	return result;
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
