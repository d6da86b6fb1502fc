#pragma once
/*
  zoxRHITextureGL: the four texture kinds over OpenGL texture objects, and
  the GL values of the pixel formats and the clamp and filter modes.

  - Construction binds the new texture directly on the active unit and binds
    0 again when done, so the unit's cache entry becomes 0; every later bind
    goes through the render state's unit cache.
  - Depth formats: a two-dimensional or three-dimensional depth texture is
    made without an image (CopyRenderTarget gives a 2D one its contents); a
    one-dimensional one is an engine fault.
  - A single-sampled two-dimensional colour texture gets immutable storage
    where the device has it (HasTextureStorage): allocated once at its
    final size and levels, its pixels copied in; CopyRenderTarget then
    copies into it instead of giving it a new image.
  - A two-dimensional texture with filter mode 4 applies
    r_rhimaxanisotropic (at most the device's maximum) when made and at
    every real bind after the setting changed.
  - Depth-and-stencil formats travel as depth only when read back or
    uploaded (4 bytes a pixel as floats; "D248" as packed 24-bit depth and
    8-bit stencil), since OpenGL takes no float type for them.

  Threads: main thread only.
*/
#include "rhi/zoxRHITexture.h"

#include <GL/glcorearb.h>

class zoxRHIStateGL;

// GL format, internal format and type of a pixel format; GL_RGBA, GL_RGBA8
// and GL_UNSIGNED_BYTE outside 0-13.
GLenum TranslateColorMode(int32_t format);
GLenum TranslatePixelFormat(int32_t format);
GLenum TranslatePixelType(int32_t format);
// The format and type a texture's pixels travel in (uploads, read-backs):
// the table's, except where OpenGL rejects the pair for the format.
void TransferFormat(int32_t format, GLenum& glFormat, GLenum& glType);
GLenum TranslateClampMode(int32_t clamp);
GLenum TranslateFilterMode(int32_t filter);
// The GL target a texture binds to.
GLenum GetTextureDimentionalType(const zoxRHITexture* texture);

class zoxRHI1DTextureGL final : public zoxRHI1DTexture {
public:
	zoxRHI1DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width);
	~zoxRHI1DTextureGL() override;

	void ChangeParameters(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) override;
	void GetImageData(void*& pixels) override;
	void Update(const unsigned char* pixels, int x, int width) override;

private:
	zoxRHIStateGL& m_state;
};

class zoxRHI2DTextureGL final : public zoxRHI2DTexture {
public:
	zoxRHI2DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int samples,
		int levels);
	~zoxRHI2DTextureGL() override;

	void ChangeParameters(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) override;
	void GetImageData(void*& pixels) override;
	void UpdateRect(const unsigned char* pixels, int x, int y, int width, int height) override;
	void CopyRenderTarget(zoxRHIRenderTarget* target, int attachment, int x, int y) override;

	// Applies r_rhimaxanisotropic to the texture bound on GL_TEXTURE_2D.
	void ChangeAnisotropy();
	int AppliedAnisotropy() const { return m_iAnisotropy; }
	// Its storage was made once with all its levels (glTexStorage2D).
	bool Immutable() const { return m_bImmutable; }

private:
	// The bound read buffer at (x, y) into level 0, bound on GL_TEXTURE_2D.
	void CopyReadBuffer(GLenum internalFormat, int x, int y);

	zoxRHIStateGL& m_state;
	int m_iAnisotropy = 0;
	bool m_bImmutable = false;
};

class zoxRHI3DTextureGL final : public zoxRHI3DTexture {
public:
	zoxRHI3DTextureGL(zoxRHIStateGL& state, const unsigned char* pixels, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height, int depth);
	~zoxRHI3DTextureGL() override;

	void Update(const unsigned char* pixels, int x, int y, int z, int width, int height, int depth) override;

private:
	zoxRHIStateGL& m_state;
};

class zoxRHICubeMapTextureGL final : public zoxRHICubeMapTexture {
public:
	zoxRHICubeMapTextureGL(zoxRHIStateGL& state, const unsigned char** faces, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter, rhiPixelFormat_t format, unsigned int reserved, int width, int height);
	~zoxRHICubeMapTextureGL() override;

	void SetCubeMapFaceImage(int x, int y, int z, const unsigned char* pixels) override;

private:
	zoxRHIStateGL& m_state;
};
