#pragma once
/*
  zoxColorTexture and zoxDefaultTexture: the built-in textures that need no
  file.

  - zoxColorTexture<r, g, b>: a 4 x 4 RGBA8 texture of (r, g, b, 255),
    clamped to the edge, nearest filtering, registered with the texture
    manager under its upper-cased name ("_white" becomes "_WHITE"). Made
    again on every OnRHIInit, so it survives device restarts.
  - zoxDefaultTexture: "_default", the 64 x 64 checkerboard of 32 x 32 cyan
    and white quadrants (cyan at the top left and bottom right), repeating,
    nearest filtering. Everything without a picture draws with it.

  Both are made by the built-in texture pointers (zoxGlobalTexturePtr) at
  the renderer's start-up and deleted at its shutdown.

  Threads: main thread.
*/
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxDefaultTexture : public zoxTextureRenderResource {
public:
	static constexpr int32_t SIZE = 64;
	static constexpr int32_t QUADRANT = 32;

	// The name is fixed; what the pointer passes is not used.
	explicit zoxDefaultTexture(const char* = nullptr) {}

	void OnRHIInit() override;

	// The checkerboard's texel at (column, row): RGBA.
	static void Texel(int32_t column, int32_t row, uint8_t out[4]);
};

namespace zoxColorTextureFill {
// width × height texels of (r, g, b, 255).
void Fill(uint8_t* pixels, int32_t texels, uint8_t r, uint8_t g, uint8_t b);
}

template <uint8_t R, uint8_t G, uint8_t B>
class zoxColorTexture : public zoxGlobalRenderResource<zoxTextureRenderResource> {
public:
	static constexpr int32_t SIZE = 4;

	explicit zoxColorTexture(const char* name) : m_colorName(name) {}

	void OnRHIInit() override {
		uint8_t pixels[SIZE * SIZE * 4];
		zoxColorTextureFill::Fill(pixels, SIZE * SIZE, R, G, B);
		m_name = m_colorName;
		RegisterToTextureManager();
		InitFromBuffer(pixels, SIZE, SIZE, RPF_RGBA8, RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST);
	}

private:
	zoxStr m_colorName;
};
