// Feeds arbitrary bytes to the GUI toolkit's BMP reader, as a damaged or
// hostile picture from the archives would reach it. It either answers with
// a surface whose pixels lie inside its buffer, or with an error message;
// it never reads past the bytes it was given.
#include "ui/toolkit/surface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace UIBmpFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the file is caught.
	std::unique_ptr<uint8_t[]> blob(new uint8_t[size ? size : 1]);
	if (size) {
		std::memcpy(blob.get(), data, size);
	}
	AG_DataSource* ds = AG_OpenConstCore(blob.get(), size);
	AG_Surface* surface = AG_ReadSurfaceFromBMP(ds);
	AG_CloseCore(ds);
	if (!surface) {
		if (AG_GetError()[0] == '\0') {
			std::abort();
		}
		return 0;
	}
	if (surface->w <= 0 || surface->h <= 0 || surface->w > AG_SURFACE_MAX_SIDE || surface->h > AG_SURFACE_MAX_SIDE ||
		surface->pitch != surface->w * 4 || surface->format->BitsPerPixel != 32) {
		std::abort();
	}
	uint32_t sum = 0;
	const size_t bytes = static_cast<size_t>(surface->pitch) * static_cast<size_t>(surface->h);
	for (size_t i = 0; i < bytes; ++i) {
		sum += surface->pixels[i];
	}
	g_sink = g_sink + sum;
	AG_SurfaceFree(surface);
	return 0;
}

} // namespace UIBmpFuzz
