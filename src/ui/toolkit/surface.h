#pragma once
/*
  Surfaces: pictures in memory, in a pixel format.

  A pixel format is either indexed (1, 2, 4 or 8 bits per pixel and a
  palette) or packed (8, 16, 24 or 32 bits with a mask per channel). A
  packed channel of fewer than 8 bits is widened by repeating its top bits
  (v << loss | v >> (8 - 2 * loss)), so full intensity stays 255; a format
  without an alpha mask reads opaque. Pixels are stored little-endian; rows
  are `pitch` bytes apart.

  AG_SurfaceStdGL is the toolkit's working format: 32-bit RGBA with red in
  the lowest byte, the layout textures are uploaded in. Surfaces own their
  format and pixels (AG_Malloc); sides are limited to AG_SURFACE_MAX_SIDE
  and the pixel bytes to AG_SURFACE_MAX_BYTES, so sizes read from files can
  never overflow.

  The BMP reader takes uncompressed 1-, 4-, 8-, 24- and 32-bit files (and
  16/32-bit bit fields), stored bottom-up or top-down, and returns a
  StdGL surface or null with the error set. It checks every size and
  offset against the bytes it was given.
*/
#include "ui/toolkit/core.h"

enum {
	AG_SURFACE_MAX_SIDE = 16384,
	AG_SURFACE_MAX_BYTES = 256u * 1024u * 1024u,
};

enum {
	AG_SURFACE_TEXTURE_READY = 0x4, // laid out as a texture upload wants it
};

struct AG_Palette {
	AG_Color* colors;
	unsigned nColors;
};

struct AG_PixelFormat {
	int BitsPerPixel;
	int BytesPerPixel;
	AG_Palette* palette; // indexed formats only
	uint32_t Rmask, Gmask, Bmask, Amask;
	int Rshift, Gshift, Bshift, Ashift;
	int Rloss, Gloss, Bloss, Aloss;
};

struct AG_Surface {
	unsigned flags;
	AG_PixelFormat* format;
	int w, h;
	int pitch;
	uint8_t* pixels;
};

// Formats (AG_Malloc; release with AG_PixelFormatFree).
AG_PixelFormat* AG_PixelFormatRGBA(int bitsPerPixel, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask);
AG_PixelFormat* AG_PixelFormatIndexed(int bitsPerPixel);
AG_PixelFormat* AG_PixelFormatDup(const AG_PixelFormat* format);
void AG_PixelFormatFree(AG_PixelFormat* format);

uint32_t AG_MapPixelRGBA(const AG_PixelFormat* format, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
AG_Color AG_GetColorFromPixel(const AG_PixelFormat* format, uint32_t pixel);

// Null with the error set when a side is negative or too large. The
// surface takes the format.
AG_Surface* AG_SurfaceNew(AG_PixelFormat* format, int w, int h, unsigned flags);
AG_Surface* AG_SurfaceStdGL(int w, int h);
AG_Surface* AG_SurfaceIndexed(int w, int h, int bitsPerPixel);
AG_Surface* AG_SurfaceDup(const AG_Surface* surface);
void AG_SurfaceFree(AG_Surface* surface);
// Converts the overlapping top-left area of `src` into `dst`'s format.
void AG_SurfaceCopy(AG_Surface* dst, const AG_Surface* src);

// Raw pixel value at (x, y); the caller keeps inside the surface.
uint32_t AG_SurfaceGetPixel(const AG_Surface* surface, int x, int y);
void AG_SurfacePutPixel(AG_Surface* surface, int x, int y, uint32_t pixel);
AG_Color AG_SurfaceGetColor(const AG_Surface* surface, int x, int y);

AG_Surface* AG_ReadSurfaceFromBMP(AG_DataSource* ds);
// The pure reader under it: bytes in, surface or null (error set) out.
AG_Surface* AG_ReadBMPFromMemory(const uint8_t* bytes, size_t size);
