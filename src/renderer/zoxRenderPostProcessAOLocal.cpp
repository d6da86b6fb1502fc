// Ambient obscurance: a six-level chain of linear depth at the occlusion
// target's size, the obscurance estimate over it, then the bilateral blur.
#include "core/zoxCvar.h"
#include "math/zoxColor.h"
#include "math/zoxVec2.h"
#include "math/zoxVec4.h"
#include "renderer/zoxPostProcessTarget.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPostProcessBlur.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxUniformBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

zoxCvar r_ambientOcclusion("r_ambientOcclusion", CVF_BOOL | CVF_CONFIG, "0", "Enables ambient occlusion", nullptr);
zoxCvar r_visualizeAO("r_visualizeAO", CVF_BOOL, "0", "Show ambient occlusion results (debugging)", nullptr);

const float g_fGaussWeights[6] = {0.15317f, 0.144893f, 0.122649f, 0.092902f, 0.06297f, 0.0f};

namespace {

// Must stay equal to the array size in the uniform block below, because Process writes one size
// entry for each level it makes.
constexpr int32_t kDepthLevels = 6;

struct cUniformBufferSAOParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_ARRAY(zoxVec4, uTextureSizes, 6)
	ZOX_UNIFORM_BLOCK_END()
};
static_assert(sizeof(cUniformBufferSAOParams) == 96, "six vec4 of level sizes");

zoxUniformBuffer<cUniformBufferSAOParams> g_pUniformBufferSSAOParams("PostProcess_SAO");

zoxShader g_cCopyDepthMipShader("progs/copyDepthMip");
zoxShader g_cSSAOShader("progs/sao");
zoxShader g_cBilateralBlurShader("progs/bilateralBlur");

class zoxRenderPostProcessBlurLocal final : public zoxRenderPostProcessBlur {
public:
	// Runs its two passes through separate targets, because sampling a texture while drawing into
	// it is undefined. The caller's texture is written only by the final copy, so a failed fetch
	// leaves it as it was instead of half blurred.
	void ProcessBilateralBlur(zoxRHI2DTexture* texture, zoxRHI2DTexture* depth, float stride) override {
		zoxRHIShader* program = g_cBilateralBlurShader.GetProgram();
		if (texture == nullptr || program == nullptr) {
			return;
		}
		zoxRHIState* state = zoxRHI::cState;
		program->Bind();
		program->SetUniform("uStrides", stride);
		program->SetUniform("uGaussWeights", g_fGaussWeights, 6);
		state->SetBlend(false);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		const int32_t width = texture->Width();
		const int32_t height = texture->Height();
		const zoxVec2 size(static_cast<float>(width), static_cast<float>(height));

		zoxPostProcessTarget first;
		if (!first.Fetch(width, height, RPF_RGBA8, PP_FILTER_NEAREST)) {
			return;
		}
		state->BindAndClearRenderTarget(first.Target(), 0.0f, 0.0f, 0.0f, 0.0f, PP_ALL_ATTACHMENTS);
		zoxPostProcessSteps::BindOnUnit(1, depth);
		zoxPostProcessSteps::BindOnUnit(0, texture);
		program->SetUniform("uStage", 0);
		program->SetUniform("uTextureSize", size);
		state->SetViewport(0, 0, width, height);
		zoxPostProcessSteps::Draw();

		zoxPostProcessTarget second;
		// The first target is still bound here, so this exit has to unbind it and restore the
		// viewport, which the earlier exits need not do.
		if (!second.Fetch(width, height, RPF_RGBA8, PP_FILTER_NEAREST)) {
			state->UnBindRenderTarget();
			state->ResetViewPort();
			return;
		}
		state->BindAndClearRenderTarget(second.Target(), 0.0f, 0.0f, 0.0f, 0.0f, PP_ALL_ATTACHMENTS);
		zoxPostProcessSteps::BindOnUnit(1, depth);
		zoxPostProcessSteps::BindOnUnit(0, first.Colour());
		program->SetUniform("uStage", 1);
		program->SetUniform("uTextureSize", size);
		state->SetViewport(0, 0, width, height);
		zoxPostProcessSteps::Draw();

		state->UnBindRenderTarget();
		state->ResetViewPort();
		texture->CopyRenderTarget(second.Target(), 0, 0, 0);
	}
};

class zoxRenderPostProcessAOLocal final : public zoxRenderPostProcessAO {
public:
	bool IsEnabled() const override { return r_ambientOcclusion.GetInt() == 1; }
	bool VisualizeAO() const override { return r_visualizeAO.GetBool(); }

	void Process(zoxRHI2DTexture* target, zoxRHI2DTexture* depth) override;
};

zoxRenderPostProcessBlurLocal g_cPostProcessBlur;
zoxRenderPostProcessAOLocal g_cPostProcessAO;

void zoxRenderPostProcessAOLocal::Process(zoxRHI2DTexture* target, zoxRHI2DTexture* depth) {
	zoxRHIShader* occlusion = g_cSSAOShader.GetProgram();
	if (r_ambientOcclusion.GetInt() < 1 || !zoxPostProcessSteps::Usable(occlusion) || target == nullptr ||
		depth == nullptr) {
		return;
	}
	zoxUniformBuffer<cUniformBufferSAOParams>& block = g_pUniformBufferSSAOParams;
	if (!block.BufferPtr().IsValid()) {
		return;
	}
	zoxRHIState* state = zoxRHI::cState;
	state->SetBlend(false);
	state->ClearTextureState();
	// A scissor rectangle left from earlier drawing would clip the full-target draws below.
	state->ClearScissorRect();

	const int32_t w0 = target->Width();
	const int32_t h0 = target->Height();
	if (w0 <= 0 || h0 <= 0) {
		return;
	}
	// Filled one level at a time in the loop and uploaded once, just before the occlusion pass
	// draws.
	cUniformBufferSAOParams params{};
	zoxRHIShader* copyDepth = g_cCopyDepthMipShader.GetProgram();
	if (copyDepth != nullptr) {
		copyDepth->Bind();
	}
	zoxRefCountPtr<zoxRHIRenderTarget> levels[kDepthLevels];
	zoxRefCountPtr<zoxRHITexture> chain;
	for (int32_t i = 0; i < kDepthLevels; ++i) {
		// A level never shrinks below one texel, as the device's own mip
		// chain does not; a zero-sized target could not be drawn into.
		const int32_t width = (w0 >> i) > 0 ? (w0 >> i) : 1;
		// A 960x540 target gives 960x540, 480x270, 240x135, 120x67, 60x33 and 30x16. With a 20x10
		// target the height shifts to 0 at level 4 and the width at level 5, and both are held at
		// 1.
		const int32_t height = (h0 >> i) > 0 ? (h0 >> i) : 1;
		levels[i] = zoxRenderTargetCache::FetchRenderTargetCache(width, height, zoxRHIRenderTarget::BUFFER_COLOR);
		if (!levels[i]) {
			return;
		}
		params.uTextureSizes[i] = zoxVec4(static_cast<float>(width), static_cast<float>(height), 0.0f, 0.0f);
		// The chain is one texture, fetched on the first pass because the fetch takes level 0's
		// target. Each level's target then attaches its own mip of it, and the occlusion pass
		// binds the whole chain as a single texture.
		if (i == 0) {
			chain = zoxRenderTargetCache::FetchTextureCache(levels[0].Get(), RPF_R32F, PP_FILTER_NEAREST,
				PP_CLAMP_EDGE, kDepthLevels);
			if (!chain) {
				return;
			}
		}
		levels[i]->AddColorAttachment(0, chain.Get(), RPF_R32F, i);
		state->BindAndClearRenderTarget(levels[i].Get(), 1.0f, 1.0f, 1.0f, 1.0f, PP_ALL_ATTACHMENTS);
		state->SetBlend(false);
		state->SetActiveTexture(0);
		if (copyDepth != nullptr) {
			copyDepth->SetUniform("uMipIndex", i - 1);
			// Each level is drawn straight from the depth texture, not from the level before, so
			// the ratio is taken against the full depth size. With 1920x1080 depth and a 960x540
			// target it is 2 by 2 at level 0 and 64 by 67.5 at level 5, where the height was
			// rounded down to 16.
			copyDepth->SetUniform("uImageSize", zoxVec2(static_cast<float>(depth->Width()) / width,
				static_cast<float>(depth->Height()) / height));
		}
		zoxPostProcessSteps::BindOnUnit(0, depth);
		state->SetViewport(0, 0, width, height);
		zoxPostProcessSteps::Draw();
	}

	occlusion->Bind();
	zoxPostProcessTarget result;
	if (!result.Fetch(w0, h0, RPF_RGBA8, PP_FILTER_NEAREST)) {
		state->UnBindRenderTarget();
		state->ResetViewPort();
		return;
	}
	// Clearing to 1 means that a pixel the quad did not cover would read as open.
	state->BindAndClearRenderTarget(result.Target(), 1.0f, 1.0f, 1.0f, 1.0f, PP_ALL_ATTACHMENTS);
	block.Buffer()->Copy(&params, 0, 0);
	zoxPostProcessSteps::BindOnUnit(0, chain.Get());
	state->SetStencil(false);
	state->SetViewport(0, 0, w0, h0);
	zoxRenderUtils::DrawScreenQuadWithFrustumCorners(zoxColor::white);

	state->UnBindRenderTarget();
	state->ResetViewPort();
	target->CopyRenderTarget(result.Target(), 0, 0, 0);
	// The blur reads its input from target, so the raw occlusion has to be copied there first. If
	// the blur gives up, that unblurred occlusion stays as the result.
	g_cPostProcessBlur.ProcessBilateralBlur(target, depth, 1.0f);
}

}

zoxRenderPostProcessAO* zoxRenderPostProcess::AO() {
	return &g_cPostProcessAO;
}

zoxRenderPostProcessBlur* zoxRenderPostProcess::Blur() {
	return &g_cPostProcessBlur;
}
