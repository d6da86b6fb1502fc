/*
 * Lends out pooled textures and render targets, asking the device for a new one only when the pool
 * has no free match. Each fetch builds a key, searches its pool, and on a miss allocates and
 * stores the result. The overloads only work out a size and sample count before joining that path.
 * UpdateCache has to run once per frame, or idle entries stay in the pools.
 */
#include "renderer/zoxRenderTargetCache.h"

#include "renderer/zoxRendererRegister.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

zoxRTTextureCache_t g_rtTextureCache(zoxRenderTargetCache::TEXTURE_MAX_AGE);
zoxRTRenderTargetCache_t g_renderTargetCache(zoxRenderTargetCache::RENDER_TARGET_MAX_AGE);

void zoxRender::RegisterTargetCaches() {
	g_rtTextureCache.Subscribe();
	g_renderTargetCache.Subscribe();
}

namespace {

// The texture's own "kept value": marks it as a cache texture.
constexpr unsigned int CACHE_TEXTURE_MARK = 1;

// Without a device state the size is 0 x 0; the fetch that follows then finds no device to
// allocate from and returns null on a miss.
zoxRHIState::viewportRect_t CurrentViewport() {
	return zoxRHI::cState ? zoxRHI::cState->GetViewPortRect() : zoxRHIState::viewportRect_t{0, 0, 0, 0};
}

zoxRHIRenderTarget* FetchTarget(int32_t width, int32_t height, int32_t samples, uint8_t bufferFlags,
	bool dropAttachments) {
	const zoxRenderTargetCacheKey key(width, height, samples, bufferFlags);
	if (zoxRHIRenderTarget* target = g_renderTargetCache.Find(key)) {
		if (dropAttachments) {
			for (int i = 0; i < zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS; ++i) {
				target->RemoveColorAttachment(i);
			}
		}
		return target;
	}
	if (zoxRHI::cState == nullptr) {
		return nullptr;
	}
	// The key's sample count is passed, not the caller's, so a request for 0 samples is both
	// stored and allocated as 1.
	zoxRHIRenderTarget* target = zoxRHI::cState->AllocateRenderTarget(width, height, bufferFlags, key.m_iSamples);
	if (target == nullptr) {
		return nullptr;
	}
	g_renderTargetCache.AddValue(key, target);
	return target;
}

}

zoxRHITexture* zoxRenderTargetCache::FetchTextureCache(int32_t width, int32_t height, int32_t samples,
	rhiPixelFormat_t format, rhiTexFilterMode_t filter, rhiTexClampMode_t clamp, int32_t levels) {
	const zoxTextureCacheKey key(width, height, samples, levels, format, filter);
	if (zoxRHITexture* texture = g_rtTextureCache.Find(key)) {
		return texture;
	}
	if (zoxRHI::cState == nullptr) {
		return nullptr;
	}
	zoxRHITexture* texture = zoxRHI::cState->Allocate2DTexture(nullptr, clamp, filter, format, CACHE_TEXTURE_MARK,
		width, height, key.m_iSamples, key.m_iLevels);
	if (texture == nullptr) {
		return nullptr;
	}
	// A failed allocation returned above and left no entry, so the next fetch simply tries the
	// device again.
	g_rtTextureCache.AddValue(key, texture);
	return texture;
}

zoxRHITexture* zoxRenderTargetCache::FetchTextureCache(int32_t samples, rhiPixelFormat_t format,
	rhiTexFilterMode_t filter, rhiTexClampMode_t clamp, int32_t levels) {
	const zoxRHIState::viewportRect_t viewport = CurrentViewport();
	return FetchTextureCache(viewport.width, viewport.height, samples, format, filter, clamp, levels);
}

zoxRHITexture* zoxRenderTargetCache::FetchTextureCache(zoxRHIRenderTarget* target, rhiPixelFormat_t format,
	rhiTexFilterMode_t filter, rhiTexClampMode_t clamp, int32_t levels) {
	if (target == nullptr) {
		return nullptr;
	}
	return FetchTextureCache(target->Width(), target->Height(), target->Samples(), format, filter, clamp, levels);
}

zoxRHIRenderTarget* zoxRenderTargetCache::FetchRenderTargetCache(int32_t width, int32_t height, uint8_t bufferFlags) {
	return FetchTarget(width, height, 1, bufferFlags, true);
}

zoxRHIRenderTarget* zoxRenderTargetCache::FetchRenderTargetCache(uint8_t bufferFlags) {
	const zoxRHIState::viewportRect_t viewport = CurrentViewport();
	return FetchTarget(viewport.width, viewport.height, 1, bufferFlags, true);
}

zoxRHIRenderTarget* zoxRenderTargetCache::FetchRenderTargetMultiSampleCache(int32_t width, int32_t height,
	int32_t samples, uint8_t bufferFlags) {
	return FetchTarget(width, height, samples, bufferFlags, false);
}

void zoxRenderTargetCache::UpdateCache() {
	// Textures age before targets. A texture still attached to an idle target counts as held, so
	// it starts ageing only in the step after the target goes: target in the 80th step, texture in
	// the 140th.
	g_rtTextureCache.UpdateCache();
	g_renderTargetCache.UpdateCache();
}
