#include "renderer/zoxRenderKeptPicture.h"

#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIRenderTarget.h"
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
	zoxRHIState* state = zoxRHI::cState;
	if (!state || generation != m_dwGeneration.load() || width != WindowWidth() || height != WindowHeight()) {
		return;
	}
	if (!m_pTarget.IsValid() || m_pTarget->Width() != width || m_pTarget->Height() != height) {
		m_pTarget = nullptr;
		m_pTexture = state->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, width, height, 1, 1);
		zoxRefCountPtr<zoxRHIRenderTarget> target =
			m_pTexture.IsValid() ? state->AllocateRenderTarget(width, height, zoxRHIRenderTarget::BUFFER_COLOR, 1) : nullptr;
		if (!target.IsValid()) {
			return;
		}
		target->AddColorAttachment(0, m_pTexture.Get(), RPF_RGBA8, 0);
		if (!target->IsComplete()) {
			return;
		}
		m_pTarget = target;
	}
	// Frame buffer to frame buffer, as the device copies memory: no texture
	// is sampled, here or when the picture is drawn.
	m_pTarget->Copy(nullptr, 0, 0, zoxRHIRenderTarget::BUFFER_COLOR);
	m_iKeptWidth.store(width);
	m_iKeptHeight.store(height);
	m_dwKeptGeneration.store(generation, std::memory_order_release);
}

void zoxRenderKeptPicture::DrawPicture() {
	zoxRHIState* state = zoxRHI::cState;
	if (!state || !m_pTarget.IsValid()) {
		return;
	}
	const int32_t width = m_pTarget->Width();
	const int32_t height = m_pTarget->Height();
	state->CopyRenderTargets(m_pTarget.Get(), 0, zoxRHIRenderTarget::BUFFER_COLOR, 0, 0, 0, 0, width, height, width,
		height);
}

void zoxRenderKeptPicture::OnRHIRelease() {
	m_pTarget = nullptr;
	m_pTexture = nullptr;
	m_dwKeptGeneration.store(0);
	m_dwGeneration.fetch_add(1);
}
