// Motion blur: the finished colour smeared along each pixel's velocity.
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "math/zoxVec2.h"
#include "renderer/zoxPostProcessTarget.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxUniformBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

zoxCvar r_motionBlur("r_motionBlur", CVF_BOOL | CVF_CONFIG, "0", "Enables motion blur", nullptr);
zoxCvar r_motionBlurSamples("r_motionBlurSamples", CVF_INT | CVF_CONFIG, "32",
	"Number of taps averaged along each pixel's motion", nullptr);
zoxCvar r_motionBlurMaxVelocity("r_motionBlurMaxVelocity", CVF_FLOAT | CVF_CONFIG, "0.04",
	"Sets limit for motion blur velocity", nullptr);

namespace {

// The program loops once per tap: a typed-in count must not stall the GPU.
constexpr int32_t kMaxSamples = 128;

struct alignas(16) cUniformBufferMotionBlurParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(int32_t, uSamples)
	ZOX_UNIFORM_MEMBER(float, uDeltaTime)
	ZOX_UNIFORM_MEMBER(float, uMaxVelocity)
	ZOX_UNIFORM_MEMBER(zoxVec2, uTexelSize)
	ZOX_UNIFORM_BLOCK_END()
};
// The three scalars end at byte 12, and a vec2 needs 8-byte alignment, so it starts at 16. It ends
// at 24, which rounds up to 32. Reordering the members would change these offsets.
static_assert(sizeof(cUniformBufferMotionBlurParams) == 32, "std140: uTexelSize at 16, 32 bytes in all");

zoxUniformBuffer<cUniformBufferMotionBlurParams> g_pUniformBufferMBParams("PostProcess_MB");
zoxShader g_cMBShader("progs/motionBlur");

class zoxRenderPostProcessMotionBlurLocal final : public zoxRenderPostProcessMotionBlur {
public:
	bool IsEnabled() const override { return r_motionBlur.GetBool(); }

	// Draws into a target of the same size and copies back at the end, because colour is the
	// texture being sampled. Each early exit comes before that copy and leaves colour unchanged.
	void Process(zoxRHI2DTexture* colour, zoxRHI2DTexture* depth, zoxRHI2DTexture* velocity) override {
		zoxRHIShader* program = g_cMBShader.GetProgram();
		if (!r_motionBlur.GetBool() || !zoxPostProcessSteps::Usable(program) || colour == nullptr ||
			zox::cEngine == nullptr) {
			return;
		}
		const float frameMilliseconds = static_cast<float>(zox::cEngine->m_dDeltaTime) * 1000.0f;
		// Also keeps the division for uDeltaTime below away from zero.
		if (frameMilliseconds <= 0.0f) {
			return;
		}
		zoxRHIUniformBuffer* buffer =
			g_pUniformBufferMBParams.BufferPtr().IsValid() ? g_pUniformBufferMBParams.Buffer() : nullptr;
		if (buffer == nullptr) {
			return;
		}
		program->Bind();
		const int32_t samples = r_motionBlurSamples.GetInt();
		cUniformBufferMotionBlurParams params{};
		// Held to 1 to 128: 0 becomes 1, 500 becomes 128, and the default 32 passes through.
		params.uSamples = samples < 1 ? 1 : (samples > kMaxSamples ? kMaxSamples : samples);
		// Rescales motion per frame to what a 60 Hz frame would have covered. A 33.3 ms frame
		// gives about 0.5 and an 8.33 ms frame about 2, so the smear keeps a similar length
		// whatever the frame rate.
		params.uDeltaTime = 16.666668f / frameMilliseconds;
		params.uMaxVelocity = r_motionBlurMaxVelocity.GetFloat();
		params.uTexelSize = zoxVec2(1.0f / static_cast<float>(colour->Width()),
			1.0f / static_cast<float>(colour->Height()));
		buffer->Copy(&params, 0, 0);

		zoxPostProcessTarget target;
		// Nothing has been bound as a render target yet, so this exit has no target or viewport to
		// restore.
		if (!target.Fetch(colour->Width(), colour->Height(), RPF_RGBA8, PP_FILTER_NEAREST)) {
			return;
		}
		zoxRHIState* state = zoxRHI::cState;
		state->BindAndClearRenderTarget(target.Target(), 0.0f, 0.0f, 0.0f, 1.0f, PP_ALL_ATTACHMENTS);
		zoxPostProcessSteps::BindOnUnit(2, velocity);
		zoxPostProcessSteps::BindOnUnit(1, depth);
		zoxPostProcessSteps::BindOnUnit(0, colour);
		state->SetStencil(false);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		// With blending off the averaged colour replaces the cleared contents, and the formula set
		// above does not affect this draw.
		state->SetBlend(false);
		state->SetViewport(0, 0, colour->Width(), colour->Height());
		zoxPostProcessSteps::Draw();

		state->UnBindRenderTarget();
		state->ResetViewPort();
		colour->CopyRenderTarget(target.Target(), 0, 0, 0);
	}
};

zoxRenderPostProcessMotionBlurLocal g_cPostProcessMB;

}

zoxRenderPostProcessMotionBlur* zoxRenderPostProcess::MotionBlur() {
	return &g_cPostProcessMB;
}
