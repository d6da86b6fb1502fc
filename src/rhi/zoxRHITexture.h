#pragma once
/*
  zoxRHITexture: textures of the render hardware interface (one-, two- and
  three-dimensional textures and cube maps), their pixel formats and their
  clamp and filter modes.

  - Textures are made by the render state (Allocate1DTexture ...) with a
    reference count of 0 and held through zoxRefCountPtr. A texture's GL
    object lives exactly as long as the texture.
  - Every pixel array is tightly packed: rows follow each other without
    padding, g_pixelFormatInfo[format].bytesPerPixel bytes a pixel.
  - A two-dimensional texture's levels follow each other in one array, level
    i being max(1, width >> i) by max(1, height >> i) pixels. Depth formats
    get no image when made; CopyRenderTarget gives them one.
  - Binding goes through the render state's cache of four texture units, so
    that binding the texture already bound on the active unit costs nothing.
    GetImageData reads the texture bound on the active unit: bind it first.
  - Each accessor answers the texture itself when it is of that kind, else
    null; the base class answers null from all of them.

  Threads: main thread only; the game thread reaches textures through render
  commands.
*/
#include "rhi/zoxRefResource.h"

#include <cstdint>

enum rhiPixelFormat_t : int32_t {
	RPF_RGB8 = 0,
	RPF_RGBA8 = 1,
	RPF_R8 = 2,
	RPF_RG8 = 3,
	RPF_RGBA16F = 4,
	RPF_R16F = 5,
	RPF_RG16F = 6,
	RPF_RGBA32F = 7,
	RPF_R32F = 8,
	RPF_RG32F = 9,
	RPF_D16 = 10,
	RPF_D32F = 11,
	RPF_D248 = 12,
	RPF_D32F8 = 13,
	RPF_MAX_FORMATS = 14,
};

enum rhiTexClampMode_t : int32_t {
	RTCM_REPEAT = 0,
	RTCM_CLAMP_TO_EDGE = 1,
	RTCM_REPEAT_ALT = 2,
	RTCM_MIRRORED_REPEAT = 3,
};

// The same filter serves magnification and minification; no mipmap filter.
enum rhiTexFilterMode_t : int32_t {
	RTFM_LINEAR = 0,
	RTFM_FONT_LINEAR = 1,  // "linear" of font descriptions
	RTFM_FONT_NEAREST = 2, // "nearest" of font descriptions
	RTFM_NEAREST = 3,
	RTFM_ANISOTROPIC = 4,  // linear, with anisotropic filtering on 2D textures
};

// One row per pixel format. Only bytesPerPixel and bDepth are read by the
// device; the sizes are descriptive.
struct rhiPixelFormatInfo_t {
	const char* name;
	int32_t size1;
	int32_t size2;
	int32_t bytesPerPixel;
	int32_t channels;
	bool bDepth;
	bool bStencil;
};

namespace zoxRHI {
// Indexed by rhiPixelFormat_t (0-13).
extern const rhiPixelFormatInfo_t g_pixelFormatInfo[RPF_MAX_FORMATS];
}

class zoxRHI1DTexture;
class zoxRHI2DTexture;
class zoxRHI3DTexture;
class zoxRHICubeMapTexture;
class zoxRHIRenderTarget;

class zoxRHITexture : public zoxRefResource {
public:
	~zoxRHITexture() override = default;

	virtual zoxRHI1DTexture* Get1DTexture() { return nullptr; }
	virtual const zoxRHI1DTexture* Get1DTexture() const { return nullptr; }
	virtual zoxRHI2DTexture* Get2DTexture() { return nullptr; }
	virtual const zoxRHI2DTexture* Get2DTexture() const { return nullptr; }
	virtual zoxRHI3DTexture* Get3DTexture() { return nullptr; }
	virtual const zoxRHI3DTexture* Get3DTexture() const { return nullptr; }
	virtual zoxRHICubeMapTexture* GetCubeMapTexture() { return nullptr; }
	virtual const zoxRHICubeMapTexture* GetCubeMapTexture() const { return nullptr; }
	// Nothing when both modes are unchanged.
	virtual void ChangeParameters(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {}
	// Level 0 of the texture bound on the active unit, into the caller's
	// buffer (width × height × bytes per pixel). Kinds that cannot be read set
	// the pointer to null.
	virtual void GetImageData(void*& pixels) { pixels = nullptr; }

	rhiTexClampMode_t ClampMode() const { return m_clampMode; }
	rhiTexFilterMode_t FilterMode() const { return m_filterMode; }
	rhiPixelFormat_t PixelFormat() const { return m_pixelFormat; }
	uint32_t TextureId() const { return m_texid; }
	uint32_t Reserved() const { return m_dwReserved; }
	int Width() const { return m_iWidth; }

protected:
	// What every kind keeps of its creation (the back ends' constructors).
	void KeepCreation(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter, rhiPixelFormat_t format, uint32_t reserved,
		int width) {
		m_clampMode = clamp;
		m_filterMode = filter;
		m_pixelFormat = format;
		m_dwReserved = reserved;
		m_iWidth = width;
	}

	rhiTexClampMode_t m_clampMode = RTCM_REPEAT;
	rhiTexFilterMode_t m_filterMode = RTFM_LINEAR;
	rhiPixelFormat_t m_pixelFormat = RPF_RGBA8;
	uint32_t m_texid = 0;
	uint32_t m_dwReserved = 0; // the caller's word (1 marks a render-target cache texture); the device ignores it
	int m_iWidth = 0;
};

class zoxRHI1DTexture : public zoxRHITexture {
public:
	zoxRHI1DTexture* Get1DTexture() override { return this; }
	const zoxRHI1DTexture* Get1DTexture() const override { return this; }
	// width pixels written from x on.
	virtual void Update(const unsigned char* pixels, int x, int width) = 0;
};

class zoxRHI2DTexture : public zoxRHITexture {
public:
	zoxRHI2DTexture* Get2DTexture() override { return this; }
	const zoxRHI2DTexture* Get2DTexture() const override { return this; }
	// Rows are read as long as the texture is wide: pixels points at the
	// rectangle's first pixel inside a texture-wide image. Single sample only.
	virtual void UpdateRect(const unsigned char* pixels, int x, int y, int width, int height) = 0;
	// Level 0 becomes the texture-sized rectangle at (x, y) of the target's
	// colour attachment (its depth buffer for a depth format), or of the
	// window's back buffer without a target. Single sample only.
	virtual void CopyRenderTarget(zoxRHIRenderTarget* target, int attachment, int x, int y) = 0;

	int Height() const { return m_iHeight; }
	int Samples() const { return m_iSamples; }
	int Levels() const { return m_iLevels; }

protected:
	int m_iHeight = 0;
	int m_iSamples = 1;
	int m_iLevels = 1;
};

class zoxRHI3DTexture : public zoxRHITexture {
public:
	zoxRHI3DTexture* Get3DTexture() override { return this; }
	const zoxRHI3DTexture* Get3DTexture() const override { return this; }
	// Rows as long as the texture is wide; the slice stride is the image
	// height (height × texture width) / width rows (integer division).
	virtual void Update(const unsigned char* pixels, int x, int y, int z, int width, int height, int depth) = 0;

	int Height() const { return m_iHeight; }
	int Depth() const { return m_iDepth; }

protected:
	int m_iHeight = 0;
	int m_iDepth = 0;
};

class zoxRHICubeMapTexture : public zoxRHITexture {
public:
	zoxRHICubeMapTexture* GetCubeMapTexture() override { return this; }
	const zoxRHICubeMapTexture* GetCubeMapTexture() const override { return this; }
	// Replaces one whole face, chosen by the signs: (±1, *, *) ±X, (0, ±1, *)
	// ±Y, (0, 0, ±1) ±Z. Any other value in the deciding number is a fault;
	// (0, 0, 0) writes nothing.
	virtual void SetCubeMapFaceImage(int x, int y, int z, const unsigned char* pixels) = 0;

	int Height() const { return m_iHeight; }

protected:
	int m_iHeight = 0;
};
