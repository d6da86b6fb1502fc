/*
 * Turns the bytes of a TGA or BMP file into an RGBA picture, or into a report and a result kind.
 * ReadByName picks the decoder from the file's name; CheckHeader applies the same size limits to
 * the first bytes alone, so a hopeless file can be turned away early. Both decoders work in one
 * order: header fields, variant, size, place and length of the pixel data, buffer, then pixels,
 * and each step relies on the bounds set by those before it. Failures end in ReportVA, which
 * leaves no half-decoded picture behind.
 */
#include "renderer/zoxImageReader.h"

#include "math/zoxMath.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Fills the report, drops anything decoded so far and answers its kind:
// damaged data warns, a real but unread variant is fatal in the loader. The
// report is printed again through "%s", so it may hold any character.
imageReadResult_e ReportVA(imageDecoded_s& out, imageReadResult_e kind, const char* fmt, va_list args) {
	// A report longer than the message field is cut short but still ends in a zero byte.
	std::vsnprintf(out.message, sizeof(out.message), fmt, args);
	out.pixels.Free();
	out.width = out.height = out.texWidth = out.texHeight = 0;
	return kind;
}

// The kind is the caller's choice here, while Fail fixes it as damaged. The attribute lets the
// compiler check the arguments against the format, which is parameter 3.
__attribute__((format(printf, 3, 4))) imageReadResult_e Report(imageDecoded_s& out, imageReadResult_e kind,
	const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	const imageReadResult_e result = ReportVA(out, kind, fmt, args);
	va_end(args);
	return result;
}

__attribute__((format(printf, 2, 3))) imageReadResult_e Fail(imageDecoded_s& out, const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	const imageReadResult_e result = ReportVA(out, IMAGE_READ_DAMAGED, fmt, args);
	va_end(args);
	return result;
}

// Little-endian: 0x34 0x12 gives 0x1234. Built byte by byte, so p needs no alignment; the caller
// must have checked that both bytes exist.
uint16_t U16(const uint8_t* p) {
	return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift, since a high byte of 0x80 or more shifted by
// 24 would not fit a signed int.
uint32_t U32(const uint8_t* p) {
	return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
		(static_cast<uint32_t>(p[3]) << 24);
}

// An RGBA buffer of power-of-two sides around a width x height picture.
bool AllocateRGBA(imageDecoded_s& out, int32_t width, int32_t height) {
	// The sizes are set before the memory is known to be there; on false the callers go through
	// Fail, which clears them again.
	out.width = width;
	out.height = height;
	out.texWidth = zoxMath::RoundPowerOfTwo(width);
	out.texHeight = zoxMath::RoundPowerOfTwo(height);
	out.mode = TCM_RGBA;
	const uint64_t bytes = static_cast<uint64_t>(out.texWidth) * static_cast<uint64_t>(out.texHeight) * 4u;
	return out.pixels.Allocate(bytes);
}

// Depths the TGA format defines; any other is not a TGA at all.
bool IsTgaDepth(int depth) {
	return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

}

// The order of the tests decides when a name holds several endings: "a.png.tga" and "a.tga.png"
// are both TGA.
imageFileFormat_e zoxImageReader::FormatFromName(const char* name) {
	if (name == nullptr) {
		return IMAGE_FORMAT_UNKNOWN;
	}
	if (std::strstr(name, ".tga") || std::strstr(name, ".TGA")) {
		return IMAGE_FORMAT_TGA;
	}
	if (std::strstr(name, ".bmp") || std::strstr(name, ".BMP")) {
		return IMAGE_FORMAT_BMP;
	}
	if (std::strstr(name, ".png") || std::strstr(name, ".PNG")) {
		return IMAGE_FORMAT_PNG;
	}
	if (std::strstr(name, ".jpg") || std::strstr(name, ".JPG") || std::strstr(name, ".jpeg") ||
		std::strstr(name, ".JPEG")) {
		return IMAGE_FORMAT_JPEG;
	}
	return IMAGE_FORMAT_UNKNOWN;
}

imageReadResult_e zoxImageReader::CheckSize(const char* kind, const char* name, int64_t width, int64_t height,
	int64_t storedWidth, int64_t storedHeight, imageDecoded_s& out) {
	// Expects sides that are not negative, which the callers here ensure. The stored product is
	// formed only once all four sides are within MAX_SIDE, so it cannot overflow.
	const bool sides = width <= MAX_SIDE && height <= MAX_SIDE && storedWidth <= MAX_SIDE && storedHeight <= MAX_SIDE;
	// The rounded buffer counts, not the picture: a 5000 x 3000 TGA is stored as 8192 x 4096, or
	// 33554432 pixels, and is refused although its own 15000000 would be under the limit of
	// 16777216.
	if (sides && static_cast<uint64_t>(storedWidth) * static_cast<uint64_t>(storedHeight) <= MAX_PIXELS) {
		return IMAGE_READ_OK;
	}
	return Fail(out, "%s (%s) is too large (%lld x %lld); the game reads pictures of at most %d on a side and %llu "
		"pixels\n", kind, name ? name : "", static_cast<long long>(width), static_cast<long long>(height), MAX_SIDE,
		static_cast<unsigned long long>(MAX_PIXELS));
}

imageReadResult_e zoxImageReader::CheckHeader(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out, uint64_t* decodedBytes) {
	out.message[0] = '\0';
	if (decodedBytes != nullptr) {
		*decodedBytes = 0;
	}
	// The buffer a reader would fill: four bytes a pixel as stored.
	const auto sized = [&](const char* kind, int64_t width, int64_t height, int64_t storedWidth,
						   int64_t storedHeight) {
		// On a refusal decodedBytes keeps the 0 set above, so a caller cannot take it for a usable
		// size.
		const imageReadResult_e result = CheckSize(kind, name, width, height, storedWidth, storedHeight, out);
		if (result == IMAGE_READ_OK && decodedBytes != nullptr) {
			*decodedBytes = static_cast<uint64_t>(storedWidth) * static_cast<uint64_t>(storedHeight) * 4u;
		}
		return result;
	};
	if (bytes == nullptr) {
		return IMAGE_READ_OK;
	}
	// A null name gives the unknown format and ends in the default case, so the cases that print
	// the name have one.
	switch (FormatFromName(name)) {
	case IMAGE_FORMAT_PNG: {
		static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
		// Only the bytes at hand are compared: a 3-byte start that matches so far passes as too
		// short to tell.
		const size_t compared = length < sizeof(signature) ? length : sizeof(signature);
		if (std::memcmp(bytes, signature, compared) != 0) {
			return Fail(out, "png (%s) is damaged: Not a PNG file\n", name);
		}
		// The first chunk is the header: its width and height, big-endian.
		if (length < 24) {
			return IMAGE_READ_OK;
		}
		// The value stays unsigned until it is widened, so 0xffffffff becomes 4294967295 and is
		// refused as too large instead of turning into -1.
		const auto be32 = [](const uint8_t* p) {
			return static_cast<int64_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
				(static_cast<uint32_t>(p[2]) << 8) | p[3]);
		};
		// The 8-byte signature, the chunk's 4-byte length and its 4-byte type come first, which
		// puts the width at 16 and the height at 20.
		const int64_t width = be32(bytes + 16);
		const int64_t height = be32(bytes + 20);
		return sized("png", width, height, width, height);
	}
	case IMAGE_FORMAT_TGA: {
		if (length < 16) {
			return IMAGE_READ_OK;
		}
		const int32_t width = static_cast<int16_t>(U16(bytes + 12));
		const int32_t height = static_cast<int16_t>(U16(bytes + 14));
		// Left for ReadTGA, which has its own report for a negative size.
		if (width < 0 || height < 0) {
			return IMAGE_READ_OK;
		}
		return sized("tga", width, height, zoxMath::RoundPowerOfTwo(width), zoxMath::RoundPowerOfTwo(height));
	}
	case IMAGE_FORMAT_BMP: {
		if (length >= 2 && (bytes[0] != 'B' || bytes[1] != 'M')) {
			return Fail(out, "bitmap (%s) has unknown header ID ('BM' only supported\n", name);
		}
		if (length < 26) {
			return IMAGE_READ_OK;
		}
		const int64_t signedWidth = static_cast<int32_t>(U32(bytes + 18));
		const int64_t signedHeight = static_cast<int32_t>(U32(bytes + 22));
		// Negated as 64-bit, because the magnitude of -2147483648 does not fit in 32 bits. ReadBMP
		// does the same.
		const int64_t width = signedWidth < 0 ? -signedWidth : signedWidth;
		const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
		// Oversized sides are refused before the casts to int32_t and the rounding below, which
		// need small values.
		if (width > MAX_SIDE || height > MAX_SIDE) {
			return CheckSize("bitmap", name, width, height, width, height, out);
		}
		return sized("bitmap", width, height, zoxMath::RoundPowerOfTwo(static_cast<int32_t>(width)),
			zoxMath::RoundPowerOfTwo(static_cast<int32_t>(height)));
	}
	default:
		return IMAGE_READ_OK;
	}
}

imageReadResult_e zoxImageReader::ReadByName(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out) {
	switch (FormatFromName(name)) {
	case IMAGE_FORMAT_TGA:
		return ReadTGA(bytes, length, name, out);
	case IMAGE_FORMAT_BMP:
		return ReadBMP(bytes, length, name, out);
	case IMAGE_FORMAT_PNG:
		return ReadPNG(bytes, length, name, out);
	case IMAGE_FORMAT_JPEG:
		return ReadJPEG(bytes, length, name, out);
	default:
		return Fail(out, "zoxImage::LoadFromFile(%s) - Unknown file format\n", name ? name : "");
	}
}

// ---------------------------------------------------------------------------
// TGA: 18-byte header, identification field, colour map (indexed), pixels.

imageReadResult_e zoxImageReader::ReadTGA(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out) {
	// Type and depth are judged before size and data length, so an RLE file that is also cut short
	// counts as unsupported, not damaged. The 18-byte check covers every fixed field read here.
	out.message[0] = '\0';
	if (bytes == nullptr || length < 18) {
		return Fail(out, "tga (%s) is truncated\n", name);
	}
	const int idLength = bytes[0];
	const int colorMapType = bytes[1];
	const int type = bytes[2];
	const int mapLength = U16(bytes + 5);
	const int mapEntryBits = bytes[7];
	// Read as signed: 0xffff becomes -1 and is refused below, not taken as 65535.
	const int32_t width = static_cast<int16_t>(U16(bytes + 12));
	const int32_t height = static_cast<int16_t>(U16(bytes + 14));
	const int depth = bytes[16];

	// Variants the format defines but the engine does not decode end the
	// program; type and depth values outside the format are damage.
	switch (type) {
	case 1:
		if (depth == 24) {
			return Report(out, IMAGE_READ_UNSUPPORTED, "24 bits (indexed) is not supported for %s", name);
		}
		if (depth == 32) {
			return Report(out, IMAGE_READ_UNSUPPORTED, "32 bits (indexed) is not supported for %s", name);
		}
		if (depth != 8) {
			// With 8-bit indices required, a depth of 16 is a real variant and unsupported, while
			// 12 is no TGA depth and counts as damage.
			return Report(out, IsTgaDepth(depth) ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED,
				"unknown pixel bit for %s", name);
		}
		if (mapEntryBits != 24 && mapEntryBits != 32) {
			const bool real = mapEntryBits == 15 || mapEntryBits == 16;
			return Report(out, real ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED,
				"%i-bit color map not supported for %s", mapEntryBits, name);
		}
		break;
	case 2:
		if (depth != 24 && depth != 32) {
			return Report(out, IsTgaDepth(depth) ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED,
				"unknown pixel bit for %s", name);
		}
		break;
	case 3:
		return Report(out, IMAGE_READ_UNSUPPORTED, "grayscale images is not supported for %s", name);
	case 9:
		return Report(out, IMAGE_READ_UNSUPPORTED, "RLE indexed images is not supported for %s", name);
	case 10:
		return Report(out, IMAGE_READ_UNSUPPORTED, "RLE images is not supported for %s", name);
	case 11:
		return Report(out, IMAGE_READ_UNSUPPORTED, "RLE grayscale images is not supported for %s", name);
	default: {
		// 0 (no picture), 32 and 33 (compressed colour-mapped) are real TGA types.
		const bool real = type == 0 || type == 32 || type == 33;
		return Report(out, real ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED, "%s has unknown tga type", name);
	}
	}

	if (width < 0 || height < 0) {
		return Fail(out, "tga (%s) has a negative size (%i x %i)\n", name, width, height);
	}
	if (width > MAX_SIDE || height > MAX_SIDE) {
		return CheckSize("tga", name, width, height, width, height, out);
	}
	if (CheckSize("tga", name, width, height, zoxMath::RoundPowerOfTwo(width), zoxMath::RoundPowerOfTwo(height), out) !=
		IMAGE_READ_OK) {
		// CheckSize has already written the report, and damaged is the one failure it returns.
		return IMAGE_READ_DAMAGED;
	}

	uint64_t offset = 18u + static_cast<uint64_t>(idLength);
	const uint8_t* map = nullptr;
	// Exact for type 1, where only 24 and 32 bits get this far (3 and 4 bytes). The true-colour
	// branch below rounds up by itself, so that 15-bit entries take 2 bytes.
	const int entryBytes = mapEntryBits / 8;
	if (type == 1) {
		// When the identification field runs past the end, the pointer is kept inside the file;
		// the length check below then refuses the file before the map is read.
		map = bytes + (offset <= length ? offset : 0);
		offset += static_cast<uint64_t>(mapLength) * static_cast<uint64_t>(entryBytes);
	} else if (colorMapType == 1) {
		// A true-colour file may still carry a colour map; its pixels follow it.
		offset += static_cast<uint64_t>(mapLength) * ((static_cast<uint64_t>(mapEntryBits) + 7u) / 8u);
	}
	const int pixelBytes = depth / 8;
	const uint64_t dataBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * pixelBytes;
	// The offset is compared first so that length - offset cannot wrap. As the offset lies behind
	// the colour map, passing also proves the whole map is in the file.
	if (offset > length || dataBytes > length - offset) {
		return Fail(out, "tga (%s) is truncated\n", name);
	}
	if (!AllocateRGBA(out, width, height)) {
		return Fail(out, "tga (%s) does not fit in memory (%i x %i)\n", name, width, height);
	}

	const uint8_t* source = bytes + offset;
	uint8_t* pixels = out.pixels.Data();
	// Rows are texWidth apart, not width. A 100 x 50 picture sits in a 128 x 64 buffer with a
	// stride of 512, and its first stored row goes to row 49, at byte 25088.
	const uint64_t stride = static_cast<uint64_t>(out.texWidth) * 4u;
	for (int32_t row = 0; row < height; ++row) {
		uint8_t* target = pixels + static_cast<uint64_t>(height - 1 - row) * stride;
		for (int32_t column = 0; column < width; ++column, target += 4) {
			if (type == 1) {
				const int index = *source++;
				// The map holds mapLength entries, so with 16 of them index 16 is already out.
				// Rows decoded before the bad index are dropped by the report.
				if (index >= mapLength) {
					return Fail(out, "tga (%s) has a colour index (%i) beyond its %i-entry colour map\n", name,
						index, mapLength);
				}
				const uint8_t* entry = map + index * entryBytes;
				target[0] = entry[2];
				target[1] = entry[1];
				target[2] = entry[0];
				target[3] = entryBytes == 4 ? entry[3] : 255;
			} else {
				// The file stores blue, green, red; the buffer wants red first. 24-bit pixels
				// carry no alpha and become opaque.
				target[0] = source[2];
				target[1] = source[1];
				target[2] = source[0];
				target[3] = pixelBytes == 4 ? source[3] : 255;
				source += pixelBytes;
			}
		}
	}
	return IMAGE_READ_OK;
}

// ---------------------------------------------------------------------------
// BMP: 14-byte file header, information header (40 bytes or longer), palette
// (8-bit), pixels at the pixel-data offset.

imageReadResult_e zoxImageReader::ReadBMP(const uint8_t* bytes, size_t length, const char* name,
	imageDecoded_s& out) {
	out.message[0] = '\0';
	// 54 is the 14-byte file header plus a 40-byte information header, so the fixed fields below
	// can be read without further checks.
	if (bytes == nullptr || length < 54) {
		return Fail(out, "bitmap (%s) is truncated\n", name);
	}
	if (bytes[0] != 'B' || bytes[1] != 'M') {
		// Not a bitmap at all: damage, not a variant.
		return Fail(out, "bitmap (%s) has unknown header ID ('BM' only supported\n", name);
	}
	const uint32_t compression = U32(bytes + 30);
	if (compression != 0) {
		// 1-6 are the format's compressions (RLE, bit fields, JPEG, PNG).
		return Report(out, compression <= 6 ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED,
			"compression not supported for bitmap (%s)\n", name);
	}
	const int bits = U16(bytes + 28);
	// Only 1, 2 and 4 are real depths in this range; 0, 3, 5, 6 and 7 are damage.
	if (bits <= 7) {
		const bool real = bits == 1 || bits == 2 || bits == 4;
		return Report(out, real ? IMAGE_READ_UNSUPPORTED : IMAGE_READ_DAMAGED,
			"monochrome and 4-bit pixels not supported for bitmap (%s)\n", name);
	}
	if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
		return Fail(out, "bitmap (%s) has unknown pixel format (%i)\n", name, bits);
	}

	const int64_t signedWidth = static_cast<int32_t>(U32(bytes + 18));
	const int64_t signedHeight = static_cast<int32_t>(U32(bytes + 22));
	const int64_t width = signedWidth < 0 ? -signedWidth : signedWidth;
	const int64_t height = signedHeight < 0 ? -signedHeight : signedHeight;
	if (width > MAX_SIDE || height > MAX_SIDE) {
		return CheckSize("bitmap", name, width, height, width, height, out);
	}
	// Both sides are at most MAX_SIDE by now, so the casts lose nothing.
	if (CheckSize("bitmap", name, width, height, zoxMath::RoundPowerOfTwo(static_cast<int32_t>(width)),
			zoxMath::RoundPowerOfTwo(static_cast<int32_t>(height)), out) != IMAGE_READ_OK) {
		return IMAGE_READ_DAMAGED;
	}

	// The palette follows the information header, whatever its length; a
	// header shorter than 40 bytes is read as 40.
	const uint64_t headerSize = U32(bytes + 14);
	// Computed in 64 bits, so a huge header size cannot wrap round to a small offset. The usual 40
	// puts the palette at 54.
	const uint64_t paletteStart = 14u + (headerSize >= 40 ? headerSize : 40u);
	// Zero-filled, so an index beyond a short palette gives opaque black and not stray memory.
	uint8_t palette[256 * 4] = {};
	uint64_t paletteBytes = 0;
	if (bits == 8) {
		// 0 colours used means the full 256, as the format has it.
		const uint32_t used = U32(bytes + 46);
		const uint64_t entries = used == 0 || used > 256 ? 256u : used;
		paletteBytes = entries * 4u;
		if (paletteStart > length || paletteBytes > length - paletteStart) {
			return Fail(out, "bitmap (%s) is truncated\n", name);
		}
		std::memcpy(palette, bytes + paletteStart, static_cast<size_t>(paletteBytes));
	}

	// The pixel-data offset wins when the file gives one.
	const uint32_t dataOffset = U32(bytes + 10);
	// Used when the file gives no offset: right behind the palette, or behind the header when
	// there is none.
	uint64_t pixelStart = paletteStart + paletteBytes;
	if (dataOffset != 0) {
		if (dataOffset < 54) {
			return Fail(out, "bitmap (%s) has its pixel data inside its header (offset %u)\n", name, dataOffset);
		}
		pixelStart = dataOffset;
	}
	// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
	// 3 words, so 12 bytes for 9 bytes of colour.
	const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31u) / 32u * 4u;
	const uint64_t dataBytes = rowBytes * static_cast<uint64_t>(height);
	if (pixelStart > length || dataBytes > length - pixelStart) {
		return Fail(out, "bitmap (%s) is truncated\n", name);
	}
	if (!AllocateRGBA(out, static_cast<int32_t>(width), static_cast<int32_t>(height))) {
		return Fail(out, "bitmap (%s) does not fit in memory (%lld x %lld)\n", name, static_cast<long long>(width),
			static_cast<long long>(height));
	}

	uint8_t* pixels = out.pixels.Data();
	const uint64_t stride = static_cast<uint64_t>(out.texWidth) * 4u;
	for (int64_t row = 0; row < height; ++row) {
		// Worked out afresh for each row, which skips the padding the column loop does not
		// consume.
		const uint8_t* source = bytes + pixelStart + static_cast<uint64_t>(row) * rowBytes;
		uint8_t* target = pixels + static_cast<uint64_t>(height - 1 - row) * stride;
		for (int64_t column = 0; column < width; ++column, target += 4) {
			switch (bits) {
			case 8: {
				// No index check is needed: a byte is at most 255 and the palette has 256 entries.
				const uint8_t* entry = palette + static_cast<size_t>(*source++) * 4u;
				target[0] = entry[2];
				target[1] = entry[1];
				target[2] = entry[0];
				target[3] = 255;
				break;
			}
			case 16: {
				const uint16_t value = U16(source);
				source += 2;
				// Five bits per colour, red highest, with the top bit ignored. The shift fills the
				// upper bits only, so full intensity 31 becomes 248.
				target[0] = static_cast<uint8_t>(((value >> 10) & 0x1f) << 3);
				target[1] = static_cast<uint8_t>(((value >> 5) & 0x1f) << 3);
				target[2] = static_cast<uint8_t>((value & 0x1f) << 3);
				target[3] = 255;
				break;
			}
			case 24:
				target[0] = source[2];
				target[1] = source[1];
				target[2] = source[0];
				target[3] = 255;
				source += 3;
				break;
			default:
				target[0] = source[2];
				target[1] = source[1];
				target[2] = source[0];
				target[3] = source[3];
				source += 4;
				break;
			}
		}
	}
	return IMAGE_READ_OK;
}
