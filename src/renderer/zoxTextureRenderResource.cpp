/*
 * Fills, binds and drops the device texture behind a named render resource. The Init methods store
 * modes and layout first and then create the device texture from those stored values; InitBlank
 * goes through InitFromBuffer. An empty image borrows the default texture's state instead, and
 * Bind looks for that default again at draw time.
 */
#include "renderer/zoxTextureRenderResource.h"

#include "renderer/zoxImage.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureManagerLocal.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

zoxTextureRenderResource::~zoxTextureRenderResource() {
	// Passing this keeps another texture registered under the same name in the tables.
	zoxRender::cTextureManager->UnregisterTexture(m_name, this);
	m_pTexture = nullptr;
}

void zoxTextureRenderResource::OnRHIRelease() {
	// Sizes, modes and name stay, and ReloadFileTextures reads the modes back when it rebuilds.
	m_pTexture = nullptr;
}

void zoxTextureRenderResource::SetLayout(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight,
	rhiPixelFormat_t format) {
	m_iWidth = width;
	m_iHeight = height;
	m_iTextureWidth = textureWidth;
	m_iTextureHeight = textureHeight;
	m_format = format;
}

void zoxTextureRenderResource::CreateDeviceTexture(const unsigned char* pixels) {
	if (!zoxRHI::cState) {
		return;
	}
	// Assigning drops the old texture once the new one is held.
	m_pTexture = zoxRHI::cState->Allocate2DTexture(pixels, m_clampMode, m_filterMode, m_format, 0, m_iTextureWidth,
		m_iTextureHeight, 1, 1);
}

void zoxTextureRenderResource::InitFromImage(const zoxImage& image, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter) {
	if (image.HasData()) {
		SetModes(clamp, filter);
		SetLayout(image.Width(), image.Height(), image.TexWidth(), image.TexHeight(),
			image.ColorMode() == TCM_RGBA ? RPF_RGBA8 : RPF_RGB8);
		CreateDeviceTexture(image.Data());
		return;
	}
	// A missing picture shows the checkerboard, with its size, so layouts
	// made from the texture stay sane.
	const zoxTextureRenderResource* fallback = zoxRender::g_cDefaultTexture.Get();
	// The default texture cannot stand in for itself, so without its own picture it is left
	// unchanged.
	if (!fallback || fallback == this) {
		return;
	}
	SetModes(fallback->m_clampMode, fallback->m_filterMode);
	SetLayout(fallback->m_iWidth, fallback->m_iHeight, fallback->m_iTextureWidth, fallback->m_iTextureHeight,
		fallback->m_format);
	m_pTexture = fallback->m_pTexture;
}

void zoxTextureRenderResource::InitFromBuffer(const unsigned char* pixels, int32_t width, int32_t height,
	rhiPixelFormat_t format, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	SetModes(clamp, filter);
	// Packed pixels carry no padding, so picture size and device size are the same.
	SetLayout(width, height, width, height, format);
	CreateDeviceTexture(pixels);
}

void zoxTextureRenderResource::InitBlank(int32_t width, int32_t height, rhiPixelFormat_t format,
	rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	InitFromBuffer(nullptr, width, height, format, clamp, filter);
}

void zoxTextureRenderResource::Bind() {
	if (!zoxRHI::cState) {
		return;
	}
	if (m_pTexture) {
		zoxRHI::cState->BindTexture(m_pTexture.Get());
		return;
	}
	const zoxTextureRenderResource* fallback = zoxRender::g_cDefaultTexture.Get();
	// With no usable default nothing is bound, and the unit keeps what it had.
	if (fallback && fallback != this && fallback->m_pTexture) {
		zoxRHI::cState->BindTexture(fallback->m_pTexture.Get());
	}
}

void zoxTextureRenderResource::RegisterToTextureManager() {
	// Manager lookups use upper-cased keys compared exactly, and the destructor unregisters with
	// this same m_name.
	m_name.ToUpper();
	zoxRender::cTextureManager->RegisterTexture(m_name, this);
}

void zoxLoadTextureFile(zoxTextureRenderResource& texture, const zoxStr& fileName, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter) {
	zoxImage image;
	image.LoadFromFile(fileName.c_str());
	// Without this check InitFromImage would take over the default's sizes and modes.
	if (image.HasData()) {
		texture.InitFromImage(image, clamp, filter);
	}
}

// The lock is recursive because a delete made under it runs the destructor, whose unregistering
// takes it again.
std::recursive_mutex& zoxTextureRenderResource::ReleaseLock() {
	return zoxTextureManagerLocal::TableLock();
}
