/*
 * Builds pixel formats and surfaces, converts between 8-bit colours and raw pixel values, and
 * decodes BMP files. Channel masks are the base of the packed formats: SetChannel derives shifts
 * and losses from them, Narrow packs a colour through them and Widen unpacks it. A format belongs
 * to one surface, which takes it in AG_SurfaceNew even when that call fails. The BMP path fills
 * one layout struct in four checked steps (headers, masks, palette, pixel placement) whose order
 * matters, and only then allocates a StdGL surface and writes the rows.
 */
#include "ui/toolkit/surface.h"

#include <bit>
#include <cstring>

namespace {

// Shift is the mask's lowest set bit and loss is how many bits the channel falls short of 8:
// 0x7c00 gives shift 10 and loss 3. An empty mask is handled apart, since countr_zero would return
// 32 for it.
void SetChannel(uint32_t mask, uint32_t& outMask, int& shift, int& loss) {
	outMask = mask;
	if (!mask) {
		shift = 0;
		loss = 8;
		return;
	}
	shift = std::countr_zero(mask);
	const int bits = std::popcount(mask);
	loss = bits >= 8 ? 0 : 8 - bits;
}

// A channel value of any width as 8 bits: wider ones keep their top bits,
// narrower ones repeat theirs so that the full value maps to 255.
uint8_t Widen(uint32_t pixel, uint32_t mask, int shift) {
	// The mask must not be empty: with bits at 0 the loop below would never advance. Callers test
	// for that or have refused such masks before.
	const int bits = std::popcount(mask);
	uint32_t v = (pixel & mask) >> shift;
	if (bits >= 8) {
		return static_cast<uint8_t>(v >> (bits - 8));
	}
	// The value moves to the top of the byte and is then copied downwards until 8 bits are filled.
	// A 5-bit 31 becomes 248, then 248 | 7 = 255; a 5-bit 16 becomes 128, then 128 | 4 = 132.
	uint32_t out = v << (8 - bits);
	for (int filled = bits; filled < 8; filled += bits) {
		out |= out >> bits;
	}
	return static_cast<uint8_t>(out);
}

// Goes the other way from Widen by cutting off low bits, without rounding: 132 in a 5-bit channel
// gives 16 again. A channel wider than 8 bits gets the value in its top bits and zeros below. An
// empty mask yields 0, so the caller can OR all four channels together.
uint32_t Narrow(uint8_t value, uint32_t mask, int shift) {
	if (!mask) {
		return 0;
	}
	const int bits = std::popcount(mask);
	const uint32_t v = bits >= 8 ? static_cast<uint32_t>(value) << (bits - 8) : static_cast<uint32_t>(value) >> (8 - bits);
	return (v << shift) & mask;
}

// Assembled byte by byte, so the pointer needs no alignment and the host's byte order does not
// matter.
uint16_t Read16(const uint8_t* p) {
	return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The casts come before the shifts so that a top byte of 128 or more does not pass through a
// negative int.
uint32_t Read32(const uint8_t* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		(static_cast<uint32_t>(p[3]) << 24);
}

}

AG_PixelFormat* AG_PixelFormatRGBA(int bitsPerPixel, uint32_t rmask, uint32_t gmask, uint32_t bmask, uint32_t amask) {
	if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
		AG_SetError("%d bits per pixel is not a packed format", bitsPerPixel);
		return nullptr;
	}
	AG_PixelFormat* format = static_cast<AG_PixelFormat*>(AG_Malloc(sizeof(AG_PixelFormat)));
	// Clearing leaves the palette null, which is how mapping, duplicating and freeing tell a
	// packed format from an indexed one.
	std::memset(format, 0, sizeof(*format));
	format->BitsPerPixel = bitsPerPixel;
	format->BytesPerPixel = bitsPerPixel / 8;
	SetChannel(rmask, format->Rmask, format->Rshift, format->Rloss);
	SetChannel(gmask, format->Gmask, format->Gshift, format->Gloss);
	SetChannel(bmask, format->Bmask, format->Bshift, format->Bloss);
	SetChannel(amask, format->Amask, format->Ashift, format->Aloss);
	return format;
}

AG_PixelFormat* AG_PixelFormatIndexed(int bitsPerPixel) {
	if (bitsPerPixel != 1 && bitsPerPixel != 2 && bitsPerPixel != 4 && bitsPerPixel != 8) {
		AG_SetError("%d bits per pixel is not an indexed format", bitsPerPixel);
		return nullptr;
	}
	AG_PixelFormat* format = static_cast<AG_PixelFormat*>(AG_Malloc(sizeof(AG_PixelFormat)));
	std::memset(format, 0, sizeof(*format));
	format->BitsPerPixel = bitsPerPixel;
	// Stays 1 even when several pixels share a byte; row sizes are therefore worked out from
	// BitsPerPixel.
	format->BytesPerPixel = 1;
	format->palette = static_cast<AG_Palette*>(AG_Malloc(sizeof(AG_Palette)));
	format->palette->nColors = 1u << bitsPerPixel;
	format->palette->colors = static_cast<AG_Color*>(AG_Malloc(sizeof(AG_Color) * format->palette->nColors));
	// A grey ramp until the owner sets the colours.
	for (unsigned i = 0; i < format->palette->nColors; ++i) {
		// Spreads the entries evenly from black to white: 2 bits give 0, 85, 170 and 255. There
		// are at least two colours, so the divisor is never zero.
		const uint8_t v = static_cast<uint8_t>(i * 255 / (format->palette->nColors - 1));
		format->palette->colors[i] = AG_Color{v, v, v, 255};
	}
	return format;
}

AG_PixelFormat* AG_PixelFormatDup(const AG_PixelFormat* format) {
	AG_PixelFormat* copy = static_cast<AG_PixelFormat*>(AG_Malloc(sizeof(AG_PixelFormat)));
	*copy = *format;
	// The struct copy above still points at the source's palette. The copy needs its own, or
	// freeing both formats would release the same colours twice.
	if (format->palette) {
		copy->palette = static_cast<AG_Palette*>(AG_Malloc(sizeof(AG_Palette)));
		copy->palette->nColors = format->palette->nColors;
		copy->palette->colors = static_cast<AG_Color*>(AG_Malloc(sizeof(AG_Color) * format->palette->nColors));
		std::memcpy(copy->palette->colors, format->palette->colors, sizeof(AG_Color) * format->palette->nColors);
	}
	return copy;
}

// Null is accepted. The colours go before the palette that points to them, and the palette before
// the format.
void AG_PixelFormatFree(AG_PixelFormat* format) {
	if (!format) {
		return;
	}
	if (format->palette) {
		AG_Free(format->palette->colors);
		AG_Free(format->palette);
	}
	AG_Free(format);
}

// For an indexed format the result is a palette index, otherwise the packed channels. The palette
// search scans every entry, so converting a whole picture costs pixels times colours.
uint32_t AG_MapPixelRGBA(const AG_PixelFormat* format, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
	if (format->palette) {
		// The nearest palette entry.
		unsigned best = 0;
		int bestDistance = 0x7fffffff;
		for (unsigned i = 0; i < format->palette->nColors; ++i) {
			const AG_Color& c = format->palette->colors[i];
			const int dr = c.r - r, dg = c.g - g, db = c.b - b, da = c.a - a;
			// Squared distance over all four channels, alpha included. Its largest value is 4 *
			// 255 * 255 = 260100, well under the starting distance, so the first entry is always
			// accepted; on a tie the lower index stays.
			const int distance = dr * dr + dg * dg + db * db + da * da;
			if (distance < bestDistance) {
				bestDistance = distance;
				best = i;
			}
		}
		return best;
	}
	return Narrow(r, format->Rmask, format->Rshift) | Narrow(g, format->Gmask, format->Gshift) |
		Narrow(b, format->Bmask, format->Bshift) | Narrow(a, format->Amask, format->Ashift);
}

AG_Color AG_GetColorFromPixel(const AG_PixelFormat* format, uint32_t pixel) {
	if (format->palette) {
		// Guards the modulo below against a division by zero. With colours present, an index past
		// the end wraps round instead of reading outside the palette.
		if (format->palette->nColors == 0) {
			return AG_Color{0, 0, 0, 255};
		}
		return format->palette->colors[pixel % format->palette->nColors];
	}
	AG_Color c;
	c.r = format->Rmask ? Widen(pixel, format->Rmask, format->Rshift) : 0;
	c.g = format->Gmask ? Widen(pixel, format->Gmask, format->Gshift) : 0;
	c.b = format->Bmask ? Widen(pixel, format->Bmask, format->Bshift) : 0;
	c.a = format->Amask ? Widen(pixel, format->Amask, format->Ashift) : 255;
	return c;
}

// Owns `format` from the call on: each size failure frees it, so callers must not. A null format
// is passed through as null, which lets a format constructor be nested in the call and keeps the
// error it set.
AG_Surface* AG_SurfaceNew(AG_PixelFormat* format, int w, int h, unsigned flags) {
	if (!format) {
		return nullptr;
	}
	if (w < 0 || h < 0 || w > AG_SURFACE_MAX_SIDE || h > AG_SURFACE_MAX_SIDE) {
		AG_SetError("Surface size %d x %d is out of range", w, h);
		AG_PixelFormatFree(format);
		return nullptr;
	}
	// Rows are rounded up to whole bytes and not padded further: 10 pixels of 1 bit take (10 + 7)
	// / 8 = 2 bytes.
	const uint64_t pitch = (static_cast<uint64_t>(w) * static_cast<uint64_t>(format->BitsPerPixel) + 7) / 8;
	const uint64_t bytes = pitch * static_cast<uint64_t>(h);
	// The side limits are not enough alone: 16384 x 16384 at 32 bits would be 1 GiB.
	if (bytes > AG_SURFACE_MAX_BYTES) {
		AG_SetError("Surface size %d x %d is too large", w, h);
		AG_PixelFormatFree(format);
		return nullptr;
	}
	AG_Surface* surface = static_cast<AG_Surface*>(AG_Malloc(sizeof(AG_Surface)));
	surface->flags = flags;
	surface->format = format;
	surface->w = w;
	surface->h = h;
	surface->pitch = static_cast<int>(pitch);
	surface->pixels = nullptr;
	// A side of zero is valid and gives a surface with null pixels, so code that touches the
	// pixels directly must allow for it. Other surfaces start zeroed.
	if (bytes) {
		surface->pixels = static_cast<uint8_t*>(AG_Malloc(static_cast<size_t>(bytes)));
		std::memset(surface->pixels, 0, static_cast<size_t>(bytes));
	}
	return surface;
}

// These masks put red, green, blue and alpha in bytes 0 to 3. Code that writes whole 32-bit pixels
// or the alpha byte directly, such as ReadBMPRows, depends on this layout.
AG_Surface* AG_SurfaceStdGL(int w, int h) {
	return AG_SurfaceNew(AG_PixelFormatRGBA(32, 0x000000ff, 0x0000ff00, 0x00ff0000, 0xff000000), w, h,
		AG_SURFACE_TEXTURE_READY);
}

// Pixels start at index 0, which is black in the initial grey ramp.
AG_Surface* AG_SurfaceIndexed(int w, int h, int bitsPerPixel) {
	AG_PixelFormat* format = AG_PixelFormatIndexed(bitsPerPixel);
	return format ? AG_SurfaceNew(format, w, h, 0) : nullptr;
}

AG_Surface* AG_SurfaceDup(const AG_Surface* surface) {
	AG_Surface* copy = AG_SurfaceNew(AG_PixelFormatDup(surface->format), surface->w, surface->h, surface->flags);
	// Both pitches follow from the same width and depth, so one block copy covers all rows. An
	// empty surface has nothing to copy.
	if (copy && surface->pixels) {
		std::memcpy(copy->pixels, surface->pixels, static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h));
	}
	return copy;
}

// Frees the format along with the pixels, so two surfaces must never share one format.
void AG_SurfaceFree(AG_Surface* surface) {
	if (!surface) {
		return;
	}
	AG_PixelFormatFree(surface->format);
	AG_Free(surface->pixels);
	AG_Free(surface);
}

// Below 8 bits the leftmost pixel sits in the highest bits of its byte. At 2 bits, x = 5 is in
// byte 1 with a shift of 6 - 2 * 1 = 4.
uint32_t AG_SurfaceGetPixel(const AG_Surface* s, int x, int y) {
	const uint8_t* row = s->pixels + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
	switch (s->format->BitsPerPixel) {
	case 1: return (row[x >> 3] >> (7 - (x & 7))) & 0x1;
	case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 0x3;
	case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xf;
	case 8: return row[x];
	case 16: return Read16(row + 2 * x);
	case 24: {
		const uint8_t* p = row + 3 * x;
		return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
	}
	default: return Read32(row + 4 * x);
	}
}

// Mirrors the bit positions of AG_SurfaceGetPixel. Below 8 bits the pixel's old bits are cleared
// first and the new value is masked, so neighbours in the same byte keep theirs: at 4 bits, x = 3
// changes only the low half of byte 1.
void AG_SurfacePutPixel(AG_Surface* s, int x, int y, uint32_t pixel) {
	uint8_t* row = s->pixels + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
	switch (s->format->BitsPerPixel) {
	case 1: {
		const int bit = 7 - (x & 7);
		row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(1 << bit)) | ((pixel & 1) << bit));
		break;
	}
	case 2: {
		const int bit = 6 - 2 * (x & 3);
		row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3 << bit)) | ((pixel & 3) << bit));
		break;
	}
	case 4: {
		const int bit = x & 1 ? 0 : 4;
		row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xf << bit)) | ((pixel & 0xf) << bit));
		break;
	}
	case 8: row[x] = static_cast<uint8_t>(pixel); break;
	case 16:
		row[2 * x] = static_cast<uint8_t>(pixel);
		row[2 * x + 1] = static_cast<uint8_t>(pixel >> 8);
		break;
	case 24:
		row[3 * x] = static_cast<uint8_t>(pixel);
		row[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
		row[3 * x + 2] = static_cast<uint8_t>(pixel >> 16);
		break;
	default:
		for (int i = 0; i < 4; ++i) {
			row[4 * x + i] = static_cast<uint8_t>(pixel >> (8 * i));
		}
		break;
	}
}

AG_Color AG_SurfaceGetColor(const AG_Surface* surface, int x, int y) {
	return AG_GetColorFromPixel(surface->format, AG_SurfaceGetPixel(surface, x, y));
}

// Each pixel passes through an 8-bit RGBA colour, so channels wider than 8 bits lose their low
// bits and an indexed target gets its nearest palette colour. Pixels of `dst` outside the overlap
// are left alone.
void AG_SurfaceCopy(AG_Surface* dst, const AG_Surface* src) {
	const int w = dst->w < src->w ? dst->w : src->w;
	const int h = dst->h < src->h ? dst->h : src->h;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			const AG_Color c = AG_SurfaceGetColor(src, x, y);
			AG_SurfacePutPixel(dst, x, y, AG_MapPixelRGBA(dst->format, c.r, c.g, c.b, c.a));
		}
	}
}

namespace {

// What a BMP's headers say about its pixels; paletteOffset is where the
// palette starts (after the bit fields when they follow the header).
struct bmpLayout_s {
	// Counted from the start of the file, not from the end of the headers.
	uint32_t dataOffset = 0;
	uint32_t infoSize = 0;
	int64_t width = 0;
	// Positive once ReadBMPHeaders has succeeded; the sign in the file moves to topDown. Being 64
	// bits wide, it can negate even the smallest 32-bit height.
	int64_t height = 0;
	bool topDown = false;
	unsigned bpp = 0;
	uint32_t compression = 0;
	// Zero stands for a full palette of the bit depth.
	uint32_t colorsUsed = 0;
	// Red, green, blue, alpha. A zero alpha mask makes every pixel opaque.
	uint32_t masks[4] = {0, 0, 0, 0};
	size_t paletteOffset = 0;
	AG_Color palette[256];
	unsigned paletteSize = 0;
	uint64_t rowBytes = 0;
};

// The file header and the information header (of any of its six sizes).
bool ReadBMPHeaders(const uint8_t* bytes, size_t size, bmpLayout_s& bmp) {
	// 18 bytes cover the 14-byte file header and the size field after it, the parts read before
	// the full header length is known.
	if (size < 18 || bytes[0] != 'B' || bytes[1] != 'M') {
		AG_SetError("BMP: not a BMP file");
		return false;
	}
	bmp.dataOffset = Read32(bytes + 10);
	const uint32_t infoSize = Read32(bytes + 14);
	bmp.infoSize = infoSize;
	if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
		AG_SetError("BMP: unknown header size %u", infoSize);
		return false;
	}
	// Once this passes, the fixed offsets read below lie inside the file. The list of known sizes
	// was checked first, so the sum cannot wrap.
	if (14u + infoSize > size) {
		AG_SetError("BMP: truncated header");
		return false;
	}
	const uint8_t* info = bytes + 14;
	unsigned planes;
	// The 12-byte header has 16-bit sizes and no compression or colour count. Those two stay 0,
	// which means uncompressed with a full palette.
	if (infoSize == 12) {
		bmp.width = Read16(info + 4);
		bmp.height = static_cast<int16_t>(Read16(info + 6));
		planes = Read16(info + 8);
		bmp.bpp = Read16(info + 10);
	} else {
		bmp.width = static_cast<int32_t>(Read32(info + 4));
		bmp.height = static_cast<int32_t>(Read32(info + 8));
		planes = Read16(info + 12);
		bmp.bpp = Read16(info + 14);
		bmp.compression = Read32(info + 16);
		bmp.colorsUsed = Read32(info + 32);
	}
	bmp.topDown = bmp.height < 0;
	if (bmp.topDown) {
		bmp.height = -bmp.height;
	}
	if (planes != 1) {
		AG_SetError("BMP: %u planes", planes);
		return false;
	}
	if (bmp.width <= 0 || bmp.height <= 0 || bmp.width > AG_SURFACE_MAX_SIDE || bmp.height > AG_SURFACE_MAX_SIDE) {
		AG_SetError("BMP: size %lld x %lld is out of range", static_cast<long long>(bmp.width),
			static_cast<long long>(bmp.height));
		return false;
	}
	const unsigned bpp = bmp.bpp;
	if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
		AG_SetError("BMP: %u bits per pixel is not supported", bpp);
		return false;
	}
	// Provisional: ReadBMPMasks moves it on by 12 when bit fields follow the header, so the masks
	// must be read before the palette.
	bmp.paletteOffset = 14u + infoSize;
	return true;
}

// The colour masks: the bit fields of a compression 3 file (in the header,
// or after a 40-byte one), or the defaults of 16, 24 and 32 bits.
bool ReadBMPMasks(const uint8_t* bytes, size_t size, bmpLayout_s& bmp) {
	const uint8_t* info = bytes + 14;
	uint32_t* masks = bmp.masks;
	if (bmp.compression == 3) {
		if (bmp.bpp != 16 && bmp.bpp != 32) {
			AG_SetError("BMP: bit fields with %u bits per pixel", bmp.bpp);
			return false;
		}
		// Headers of 52 bytes and more hold the masks themselves, at this same offset.
		const uint8_t* maskAt = info + 40;
		if (bmp.infoSize == 40) {
			if (bmp.paletteOffset + 12 > size) {
				AG_SetError("BMP: truncated bit fields");
				return false;
			}
			maskAt = bytes + bmp.paletteOffset;
			bmp.paletteOffset += 12;
		}
		masks[0] = Read32(maskAt);
		masks[1] = Read32(maskAt + 4);
		masks[2] = Read32(maskAt + 8);
		if (bmp.infoSize >= 56) {
			masks[3] = Read32(info + 52);
		}
		// Widen would loop forever on an empty colour mask. Alpha may be empty, because the row
		// reader tests it first.
		if (!masks[0] || !masks[1] || !masks[2]) {
			AG_SetError("BMP: empty colour mask");
			return false;
		}
		const uint32_t pixelBits = bmp.bpp == 32 ? 0xffffffffu : 0xffffu;
		if ((masks[0] | masks[1] | masks[2] | masks[3]) & ~pixelBits) {
			AG_SetError("BMP: colour mask wider than the pixel");
			return false;
		}
	} else if (bmp.compression != 0) {
		AG_SetError("BMP: compression %u is not supported", bmp.compression);
		return false;
	} else if (bmp.bpp == 16) {
		// Five bits per channel; the top bit of the pixel is ignored.
		masks[0] = 0x7c00;
		masks[1] = 0x03e0;
		masks[2] = 0x001f;
	} else if (bmp.bpp == 24 || bmp.bpp == 32) {
		// No alpha mask is set, so the fourth byte of a 32-bit pixel is ignored and the picture
		// reads opaque.
		masks[0] = 0xff0000;
		masks[1] = 0x00ff00;
		masks[2] = 0x0000ff;
	}
	return true;
}

// The palette of 1, 4 and 8 bits per pixel.
bool ReadBMPPalette(const uint8_t* bytes, size_t size, bmpLayout_s& bmp) {
	if (bmp.bpp > 8) {
		return true;
	}
	const unsigned maxColors = 1u << bmp.bpp;
	// Keeps paletteSize at 256 or less, the length of the palette array.
	if (bmp.colorsUsed > maxColors) {
		AG_SetError("BMP: %u palette entries for %u bits per pixel", bmp.colorsUsed, bmp.bpp);
		return false;
	}
	bmp.paletteSize = bmp.colorsUsed ? bmp.colorsUsed : maxColors;
	const size_t entrySize = bmp.infoSize == 12 ? 3 : 4;
	if (bmp.paletteOffset + bmp.paletteSize * entrySize > size) {
		AG_SetError("BMP: truncated palette");
		return false;
	}
	for (unsigned i = 0; i < bmp.paletteSize; ++i) {
		const uint8_t* entry = bytes + bmp.paletteOffset + i * entrySize;
		// Entries are stored blue, green, red; a fourth byte, if there is one, is skipped.
		bmp.palette[i] = AG_Color{entry[2], entry[1], entry[0], 255};
	}
	return true;
}

// The rows' padded length, and whether all of them lie inside the file.
bool PlaceBMPPixels(size_t size, bmpLayout_s& bmp) {
	// File rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12
	// bytes.
	bmp.rowBytes = (static_cast<uint64_t>(bmp.width) * bmp.bpp + 31) / 32 * 4;
	// The last row may lack its padding. Two rows of that example need 12 + 9 = 21 bytes.
	const uint64_t lastRowBytes = (static_cast<uint64_t>(bmp.width) * bmp.bpp + 7) / 8;
	const uint64_t needed = bmp.rowBytes * static_cast<uint64_t>(bmp.height - 1) + lastRowBytes;
	// The offset is compared with the size before the subtraction, which would otherwise wrap
	// round.
	if (bmp.dataOffset < bmp.paletteOffset || bmp.dataOffset > size || needed > size - bmp.dataOffset) {
		AG_SetError("BMP: pixel data (%llu bytes at offset %u) lies outside the %zu-byte file",
			static_cast<unsigned long long>(needed), bmp.dataOffset, size);
		return false;
	}
	return true;
}

// Every row into the surface; false (with the error set) at a pixel whose
// palette entry is not there.
bool ReadBMPRows(const uint8_t* bytes, const bmpLayout_s& bmp, AG_Surface* surface) {
	const unsigned bpp = bmp.bpp;
	const uint32_t* masks = bmp.masks;
	int maskShift[4];
	for (int i = 0; i < 4; ++i) {
		maskShift[i] = masks[i] ? std::countr_zero(masks[i]) : 0;
	}
	for (int64_t row = 0; row < bmp.height; ++row) {
		const uint8_t* src = bytes + bmp.dataOffset + static_cast<size_t>(bmp.rowBytes * static_cast<uint64_t>(row));
		// Bottom-up files store the lowest row first: with a height of 3, stored row 0 goes to y =
		// 2.
		const int y = static_cast<int>(bmp.topDown ? row : bmp.height - 1 - row);
		// One 32-bit value per pixel, which holds because the caller passes a StdGL surface.
		uint32_t* out = reinterpret_cast<uint32_t*>(surface->pixels + static_cast<size_t>(y) * surface->pitch);
		for (int64_t x = 0; x < bmp.width; ++x) {
			AG_Color c;
			if (bpp <= 8) {
				unsigned index;
				if (bpp == 8) {
					index = src[x];
				} else if (bpp == 4) {
					index = (src[x >> 1] >> (x & 1 ? 0 : 4)) & 0xf;
				} else {
					index = (src[x >> 3] >> (7 - (x & 7))) & 0x1;
				}
				// A file may declare fewer colours than its depth can address: with 3 entries at 4
				// bits, index 3 is refused. The row in the message is the stored one, not the
				// surface's y.
				if (index >= bmp.paletteSize) {
					AG_SetError("BMP: pixel (%lld, %lld) uses palette entry %u of %u", static_cast<long long>(x),
						static_cast<long long>(row), index, bmp.paletteSize);
					return false;
				}
				c = bmp.palette[index];
			} else {
				uint32_t pixel;
				if (bpp == 16) {
					pixel = Read16(src + 2 * x);
				} else if (bpp == 24) {
					pixel = static_cast<uint32_t>(src[3 * x]) | (static_cast<uint32_t>(src[3 * x + 1]) << 8) |
						(static_cast<uint32_t>(src[3 * x + 2]) << 16);
				} else {
					pixel = Read32(src + 4 * x);
				}
				c.r = Widen(pixel, masks[0], maskShift[0]);
				c.g = Widen(pixel, masks[1], maskShift[1]);
				c.b = Widen(pixel, masks[2], maskShift[2]);
				c.a = masks[3] ? Widen(pixel, masks[3], maskShift[3]) : 255;
			}
			out[x] = AG_ColorPack(c);
		}
	}
	return true;
}

}

AG_Surface* AG_ReadBMPFromMemory(const uint8_t* bytes, size_t size) {
	bmpLayout_s bmp;
	// Each step uses what the earlier ones stored, and the first failure stops the chain with its
	// error set. Nothing is allocated until the pixel data is known to fit in the file.
	if (!ReadBMPHeaders(bytes, size, bmp) || !ReadBMPMasks(bytes, size, bmp) || !ReadBMPPalette(bytes, size, bmp) ||
		!PlaceBMPPixels(size, bmp)) {
		return nullptr;
	}
	AG_Surface* surface = AG_SurfaceStdGL(static_cast<int>(bmp.width), static_cast<int>(bmp.height));
	if (!surface) {
		return nullptr;
	}
	// A bad palette index can appear in any row, so a partly filled surface is dropped rather than
	// returned.
	if (!ReadBMPRows(bytes, bmp, surface)) {
		AG_SurfaceFree(surface);
		return nullptr;
	}
	return surface;
}

// Reads from the source's current offset. Success moves the offset to the end of the data, however
// little the picture used; failure leaves it where it was.
AG_Surface* AG_ReadSurfaceFromBMP(AG_DataSource* ds) {
	if (!ds) {
		AG_SetError("BMP: no data source");
		return nullptr;
	}
	AG_Surface* surface = AG_ReadBMPFromMemory(ds->data + ds->offset, ds->size - ds->offset);
	if (surface) {
		ds->offset = ds->size;
	}
	return surface;
}
