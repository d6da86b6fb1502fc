#pragma once
/*
  zoxTextureRenderResource: a counted render resource holding one device
  texture with its picture size, its device size (larger when an image was
  padded to powers of two), clamp and filter mode, pixel format and name.
  The texture manager (zoxTextureManager.h) names and hands them out.

  - Anything without a device texture draws as the built-in "_default"
    checkerboard: Bind falls back to it, and InitFromImage with an empty
    image (a missing file) takes the default's sizes, modes and device
    texture (shared, counted). So a missing picture never stops the program.
  - OnRHIInit does nothing (whoever owns the texture fills it); OnRHIRelease
    drops the device texture.
  - RegisterToTextureManager upper-cases the name in place and registers
    it; the destructor unregisters exactly this resource, so a second
    texture under the same name stays findable.

  zoxGlobalTexture<clamp, filter> is a static texture built from an image
  file when the device comes up (and again after each device restart). A
  missing file leaves it without a device texture: it draws as "_default".

  Counted references: zoxTexturePtr. A global texture keeps one reference
  to itself for its whole life, so handing it out through the manager and
  dropping the last outside reference never deletes it.

  Threads: Init* and Bind on the main thread; the sizes may be read on any
  thread (the game thread lays out with them while the device texture is
  still being made).
*/
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHITexture.h"

#include <cstdint>
#include <mutex>

class zoxImage;

class zoxTextureRenderResource : public zoxRenderResourceRefCounted<zoxRenderResource> {
public:
	zoxTextureRenderResource() = default;
	~zoxTextureRenderResource() override;

	// Held by the last release from its check to the delete: the texture
	// manager's table lock, under which names are looked up.
	static std::recursive_mutex& ReleaseLock();
	// Whether a release command is on its way to the main thread.
	bool ReleasePending() const { return zoxRenderResourceRelease::IsPending(&m_bReleasePending); }

	void OnRHIRelease() override;

	// From an image's pixels; an image without pixels shares "_default".
	void InitFromImage(const zoxImage& image, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter);
	// width × height tightly packed pixels of format.
	void InitFromBuffer(const unsigned char* pixels, int32_t width, int32_t height, rhiPixelFormat_t format,
		rhiTexClampMode_t clamp, rhiTexFilterMode_t filter);
	// Contents undefined until written.
	void InitBlank(int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexClampMode_t clamp,
		rhiTexFilterMode_t filter);

	// On the active unit; "_default" stands in for a missing device texture.
	void Bind();
	void RegisterToTextureManager();

	zoxRHITexture* GetRHITexture() const { return m_pTexture.Get(); }
	int32_t GetWidth() const { return m_iWidth; }
	int32_t GetHeight() const { return m_iHeight; }
	int32_t GetTextureWidth() const { return m_iTextureWidth; }
	int32_t GetTextureHeight() const { return m_iTextureHeight; }
	rhiTexClampMode_t GetClampMode() const { return m_clampMode; }
	rhiTexFilterMode_t GetFilterMode() const { return m_filterMode; }
	rhiPixelFormat_t GetFormat() const { return m_format; }
	const zoxStr& GetName() const { return m_name; }
	void SetName(const zoxStr& name) { m_name = name; }
	// The file a loaded texture came from, spelt as its loader spelt it
	// (the name is upper-cased, and file systems may tell cases apart).
	const zoxStr& GetFileName() const { return m_fileName; }
	void SetFileName(const zoxStr& fileName) { m_fileName = fileName; }

	// Modes, sizes and format without touching the device (the manager sets
	// them early for the game thread, and before a blank or byte creation).
	void SetLayout(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
		rhiPixelFormat_t format);
	void SetModes(rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
		m_clampMode = clamp;
		m_filterMode = filter;
	}

protected:
	// Replaces the held device texture with a new one of the stored layout.
	void CreateDeviceTexture(const unsigned char* pixels);

	zoxRefCountPtr<zoxRHITexture> m_pTexture;
	int32_t m_iWidth = 0;
	int32_t m_iHeight = 0;
	int32_t m_iTextureWidth = 0;
	int32_t m_iTextureHeight = 0;
	rhiTexClampMode_t m_clampMode = RTCM_REPEAT;
	rhiTexFilterMode_t m_filterMode = RTFM_LINEAR;
	rhiPixelFormat_t m_format = RPF_RGBA8;
	zoxStr m_name;
	zoxStr m_fileName;
};

using zoxTexturePtr = zoxRefCountPtr<zoxTextureRenderResource, zoxRenderResourceRefAdaptor<zoxTextureRenderResource>>;

// Loads an image and, when it has pixels, InitFromImage; shared by the
// file textures. A missing file changes nothing.
void zoxLoadTextureFile(zoxTextureRenderResource& texture, const zoxStr& fileName, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter);

// A static texture from an image file.
template <rhiTexClampMode_t Clamp, rhiTexFilterMode_t Filter>
class zoxGlobalTexture : public zoxGlobalRenderResource<zoxTextureRenderResource> {
public:
	explicit zoxGlobalTexture(const char* fileName) { m_fileName = fileName; }

	void OnRHIInit() override {
		m_name = m_fileName;
		RegisterToTextureManager();
		zoxLoadTextureFile(*this, m_fileName, Clamp, Filter);
	}
};
