#pragma once
/*
  zoxImageReader: the decoders of the game's picture files (TGA, BMP, PNG,
  JPEG).
  Each is a pure function: the file's bytes and length in, a decoded picture
  or a report out. zoxImage::LoadFromFile, the tests, the fuzzer and the data
  lint all go through these, so what one accepts the others accept.

  Rules:
  - Nothing is read outside [bytes, bytes + length). A size whose pixel data
    cannot be in the file, or one beyond MAX_SIDE or MAX_PIXELS (CheckSize),
    is refused before any pixel memory is taken.
  - Pictures come out as 8-bit RGBA, top row first. TGA and BMP pictures sit
    in the top-left corner of a zero-filled buffer whose sides are powers of
    two; PNG and JPEG buffers are exactly the picture's size.
  - TGA and BMP rows are always taken bottom row first, whatever the file's
    orientation bits say: the game's data is written that way.
  - Two kinds of failure. IMAGE_READ_UNSUPPORTED: a well-formed variant the
    engine does not decode (RLE, greyscale TGA, compressed or low-depth
    BMP); the loader ends the program with the report, so such a
    file never ships unnoticed. IMAGE_READ_DAMAGED: truncated, lying or
    nonsensical data; the loader only warns and the picture stays empty,
    which draws as "_default".
  - The report names the file as given and is ready to print.

  Threads: any thread; the functions share no state.
*/
#include "renderer/zoxImagePixels.h"

#include <cstddef>
#include <cstdint>

// The pixel layout of an image: bytes per pixel 3 (R, G, B) or 4 (R, G, B, A).
enum texColorMode_t : int32_t {
	TCM_RGB = 0,
	TCM_RGBA = 1,
};

enum imageReadResult_e : int32_t {
	IMAGE_READ_OK = 0,
	IMAGE_READ_DAMAGED = 1,
	IMAGE_READ_UNSUPPORTED = 2,
};

enum imageFileFormat_e : int32_t {
	IMAGE_FORMAT_UNKNOWN = 0,
	IMAGE_FORMAT_TGA = 1,
	IMAGE_FORMAT_BMP = 2,
	IMAGE_FORMAT_PNG = 3,
	IMAGE_FORMAT_JPEG = 4,
};

struct imageDecoded_s {
	zoxImagePixels pixels;
	int32_t texWidth = 0;
	int32_t texHeight = 0;
	int32_t width = 0;
	int32_t height = 0;
	texColorMode_t mode = TCM_RGBA;
	// The report of a failed read, the file's name filled in; empty on success.
	char message[384] = {};
};

namespace zoxImageReader {

// Larger pictures are refused as damaged: no texture of the game comes
// near (the largest are 2048 on a side), and a paletted PNG of a few hundred
// bytes must not make the loader reserve gigabytes. The pixel count is of
// the buffer as stored (TGA and BMP sides rounded up to powers of two).
constexpr int32_t MAX_SIDE = 8192;
constexpr uint64_t MAX_PIXELS = 4096ull * 4096ull;
// The longest file a reader takes: an uncompressed picture of MAX_PIXELS at
// four bytes a pixel, with room for its headers and palette. The loader
// refuses a longer file before reading (or inflating) any of it.
constexpr uint64_t MAX_FILE_BYTES = MAX_PIXELS * 4u + (1u << 20);
// The first bytes CheckHeader looks at.
constexpr size_t HEADER_BYTES = 32;

// The one size check of every reader: IMAGE_READ_OK when a picture of
// width x height, stored as storedWidth x storedHeight, is within the limits
// above, else IMAGE_READ_DAMAGED with a report naming the file and the size.
// kind is the report's word for the format ("png", "tga" ...).
imageReadResult_e CheckSize(const char* kind, const char* name, int64_t width, int64_t height, int64_t storedWidth,
	int64_t storedHeight, imageDecoded_s& out);
// The reader FormatFromName picks, shown only the file's first bytes (at
// most HEADER_BYTES count): IMAGE_READ_DAMAGED with its report when they
// already rule the file out (no signature of the format, a size beyond the
// limits), so that the loader reads no more of it; IMAGE_READ_OK otherwise,
// also when they are too few to tell. decodedBytes, when given, receives
// the bytes of the buffer the reader would fill (0 when the bytes do not
// tell the size).
imageReadResult_e CheckHeader(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out,
	uint64_t* decodedBytes = nullptr);

// The reader the loader picks for a name: the first of ".tga"/".TGA",
// ".bmp"/".BMP", ".png"/".PNG", then ".jpg"/".JPG"/".jpeg"/".JPEG" found
// anywhere in it. Mixed case is unknown.
imageFileFormat_e FormatFromName(const char* name);

imageReadResult_e ReadTGA(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out);
imageReadResult_e ReadBMP(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out);
imageReadResult_e ReadPNG(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out);
// Baseline and progressive, colour or grey, as R, G, B with alpha 255; every
// failure is damage (a CMYK picture too), so a modder's picture never stops
// the game.
imageReadResult_e ReadJPEG(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out);
// The formats the game reads, as a message names them.
constexpr const char* FORMAT_NAMES = "PNG, JPEG, TGA or BMP";
// The reader FormatFromName picks; IMAGE_READ_DAMAGED for an unknown format.
imageReadResult_e ReadByName(const uint8_t* bytes, size_t length, const char* name, imageDecoded_s& out);

}
