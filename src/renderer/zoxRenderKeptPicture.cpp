#include "renderer/zoxRenderKeptPicture.h"

#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

namespace {

int32_t WindowWidth() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0;
}

int32_t WindowHeight() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0;
}

zoxGlobalRenderResource<zoxRenderKeptPicture> g_cKeptPicture;

}

zoxRenderKeptPicture& zoxRender::KeptPicture() {
	return g_cKeptPicture;
}

bool zoxRenderKeptPicture::Holds(int32_t width, int32_t height) const {
	return width > 0 && height > 0 && m_dwKeptGeneration.load(std::memory_order_acquire) == m_dwGeneration.load() &&
		m_iKeptWidth.load() == width && m_iKeptHeight.load() == height;
}

bool zoxRenderKeptPicture::Draw() {
	if (!Holds(WindowWidth(), WindowHeight())) {
		return false;
	}
	zoxRender::cCommands->AddCommand([this] { DrawPicture(); });
	return true;
}

void zoxRenderKeptPicture::Keep() {
	const int32_t width = WindowWidth();
	const int32_t height = WindowHeight();
	if (width <= 0 || height <= 0 || Holds(width, height)) {
		return;
	}
	const uint32_t generation = m_dwGeneration.load();
	zoxRender::cCommands->AddCommand(
		[this, generation, width, height] { CopyBackBuffer(generation, width, height); });
}

void zoxRenderKeptPicture::Drop() {
	// Also when nothing is kept: a copy still on its way is stale too.
	m_dwGeneration.fetch_add(1);
}

void zoxRenderKeptPicture::CopyBackBuffer(uint32_t generation, int32_t width, int32_t height) {
	// The window may have changed since the command was recorded: a picture
	// of another size than the back buffer's would be a wrong one.
	if (generation != m_dwGeneration.load() || width != WindowWidth() || height != WindowHeight()) {
		return;
	}
	if (!m_pTexture.IsValid() || m_pTexture->Get2DTexture() == nullptr ||
		m_pTexture->Get2DTexture()->Width() != width || m_pTexture->Get2DTexture()->Height() != height) {
		// Held here, the cache never lends it to a pass while it is kept.
		m_pTexture = zoxRenderTargetCache::FetchTextureCache(width, height, 1, RPF_RGBA8, RTFM_NEAREST,
			RTCM_CLAMP_TO_EDGE, 1);
	}
	zoxRHI2DTexture* picture = m_pTexture.IsValid() ? m_pTexture->Get2DTexture() : nullptr;
	if (!picture) {
		return;
	}
	picture->CopyRenderTarget(nullptr, 0, 0, 0);
	m_iKeptWidth.store(width);
	m_iKeptHeight.store(height);
	m_dwKeptGeneration.store(generation, std::memory_order_release);
}

void zoxRenderKeptPicture::DrawPicture() {
	zoxRHIState* state = zoxRHI::cState;
	if (!state || !m_pTexture.IsValid()) {
		return;
	}
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	state->SetBlend(false);
	state->SetDepth(false);
	state->SetActiveTexture(0);
	state->BindTexture(m_pTexture.Get());
	zoxRenderUtils::DrawScreenQuad(0.0f, 0.0f, static_cast<float>(m_iKeptWidth.load()),
		static_cast<float>(m_iKeptHeight.load()), zoxColor::white);
}

void zoxRenderKeptPicture::OnRHIRelease() {
	m_pTexture = nullptr;
	m_dwKeptGeneration.store(0);
	m_dwGeneration.fetch_add(1);
}
