/*
 * Borrows colour targets from the render target cache and supplies the bind, draw and copy-back
 * steps that passes run around them.
 */
#include "renderer/zoxPostProcessTarget.h"

#include "math/zoxColor.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

bool zoxPostProcessTarget::Fetch(int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexFilterMode_t filter,
	int32_t levels, int32_t level) {
	// Lets go of the earlier target first, so a repeated Fetch does not hold two at once.
	Release();
	m_pTarget = zoxRenderTargetCache::FetchRenderTargetCache(width, height, zoxRHIRenderTarget::BUFFER_COLOR);
	if (!m_pTarget) {
		return false;
	}
	m_pColour = zoxRenderTargetCache::FetchTextureCache(m_pTarget.Get(), format, filter, PP_CLAMP_EDGE, levels);
	if (m_pColour == nullptr) {
		// Drops the target already fetched, so that a failure leaves nothing held.
		Release();
		return false;
	}
	m_pTarget->AddColorAttachment(0, m_pColour, format, level);
	return true;
}

void zoxPostProcessTarget::Release() {
	m_pTarget = nullptr;
	// A plain pointer that does not keep the texture alive, so it is cleared together with the
	// target.
	m_pColour = nullptr;
}

void zoxPostProcessSteps::Draw() {
	zoxRenderUtils::DrawViewportQuad(zoxColor::white);
}

void zoxPostProcessSteps::BindOnUnit(int unit, zoxRHITexture* texture) {
	if (texture == nullptr) {
		return;
	}
	zoxRHI::cState->SetActiveTexture(unit);
	zoxRHI::cState->BindTexture(texture);
}

void zoxPostProcessSteps::CopyBack(zoxRHI2DTexture* texture, zoxRHIRenderTarget* target) {
	zoxRHI::cState->UnBindRenderTarget();
	texture->CopyRenderTarget(target, 0, 0, 0);
}

bool zoxPostProcessSteps::Usable(const zoxRHIShader* program) {
	// The null test comes first, so a missing program simply answers false.
	return program != nullptr && !program->LinkFailed();
}
