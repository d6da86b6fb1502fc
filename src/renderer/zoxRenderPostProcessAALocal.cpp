// Anti-aliasing: multisampling is only a sample count for the scene's target;
// FXAA and SMAA are screen-space passes over the finished frame texture.
#include "core/zoxCvar.h"
#include "math/zoxVec4.h"
#include "renderer/zoxPostProcessTarget.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAA.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxSMAATables.h"
#include "renderer/zoxSMAATextures.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

zoxCvar r_antialiasing("r_antialiasing", CVF_INT | CVF_CONFIG, "0", "Sets a antialiasing mode", nullptr);

zoxGlobalTexturePtr<zoxSMAAAreaTexture> g_cSMAAAreaTexture;
zoxGlobalTexturePtr<zoxSMAASearchTexture> g_cSMAASearchTexture;

void zoxSMAAAreaTexture::OnRHIInit() {
	m_name = "_areaTex";
	RegisterToTextureManager();
	// Clamping keeps lookups at the table's border from wrapping round to the opposite side.
	InitFromBuffer(zoxSMAATables::AreaTexBytes(), zoxSMAATables::AREA_WIDTH, zoxSMAATables::AREA_HEIGHT, RPF_RG8,
		PP_CLAMP_EDGE, PP_FILTER_LINEAR);
}

void zoxSMAASearchTexture::OnRHIInit() {
	m_name = "_searchTex";
	RegisterToTextureManager();
	InitFromBuffer(zoxSMAATables::SearchTexBytes(), zoxSMAATables::SEARCH_WIDTH, zoxSMAATables::SEARCH_HEIGHT,
		RPF_R8, PP_CLAMP_EDGE, PP_FILTER_LINEAR);
}

namespace {

zoxShader g_cFXAAShader("progs/fxaa");
zoxShader g_cFXAAFastShader("progs/fxaa_fast");
zoxShader g_cDetectEdgeShader("progs/SMAA/SMAA_edgeDetection");
zoxShader g_cBlendWeightShader("progs/SMAA/SMAA_blendWeights");
zoxShader g_cNeighborHoodBlendShader("progs/SMAA/SMAA_neighborhoodBlending");

// Answers null when the global pointer holds no texture yet, instead of calling through it.
zoxRHITexture* LookupTexture(const zoxGlobalTexturePtrBase& pointer) {
	return pointer.Get() != nullptr ? pointer.Get()->GetRHITexture() : nullptr;
}

// Holds no fields: each answer is read from the setting again, so a change to r_antialiasing shows
// at the next call.
class zoxRenderPostProcessAALocal final : public zoxRenderPostProcessAA {
public:
	// Both answers come from the setting itself: the scene asks whether to
	// multisample before it asks for the count.
	bool UsingMSAA() const override { return SamplesFor(r_antialiasing.GetInt()) > 0; }

	int GetMSAASamples() override { return SamplesFor(r_antialiasing.GetInt()); }

	// Modes 1 to 4 give two to the power of the mode, so mode 3 gives 8. The screen-space modes 5
	// to 7 land in the default and give 0, which is what makes UsingMSAA false for them.
	static int SamplesFor(int mode) {
		switch (mode) {
		case 1:
			return 2;
		case 2:
			return 4;
		case 3:
			return 8;
		case 4:
			return 16;
		default:
			return 0;
		}
	}

	void ProcessAntialiasing(zoxRHI2DTexture* frame) override {
		if (UsingMSAA() || frame == nullptr) {
			return;
		}
		switch (r_antialiasing.GetInt()) {
		case 5:
			ProcessFXAA(frame, false);
			break;
		case 6:
			ProcessFXAA(frame, true);
			break;
		case 7:
			ProcessSMAA(frame);
			break;
		default:
			break;
		}
	}

	bool UsingScreenPass() const override {
		const int mode = r_antialiasing.GetInt();
		return !UsingMSAA() && mode >= 5 && mode <= 7;
	}

	void ProcessFXAA(zoxRHI2DTexture* frame, bool fast) override {
		zoxRHIState* state = zoxRHI::cState;
		const zoxRHIState::viewportRect_t rect = state->GetViewPortRect();
		if (frame == nullptr || rect.width <= 0 || rect.height <= 0) {
			return;
		}
		// With blending on, the filtered colour would be mixed with the cleared target instead of
		// replacing it.
		state->SetBlend(false);
		zoxRHIShader* program = (fast ? g_cFXAAFastShader : g_cFXAAShader).GetProgram();
		if (program != nullptr) {
			program->Bind();
		}
		// A texture cannot dependably be sampled while it is being drawn into, so the filter
		// writes to a temporary target and CopyBack then brings the result into frame.
		zoxPostProcessTarget target;
		if (!target.Fetch(rect.width, rect.height, RPF_RGBA8, PP_FILTER_LINEAR)) {
			return;
		}
		state->BindAndClearRenderTarget(target.Target(), 0.0f, 0.0f, 0.0f, 0.0f, PP_ALL_ATTACHMENTS);
		zoxPostProcessSteps::BindOnUnit(0, frame);
		state->SetViewport(0, 0, frame->Width(), frame->Height());
		zoxPostProcessSteps::Draw();
		zoxPostProcessSteps::CopyBack(frame, target.Target());
	}

	// Works in three draws: edges found from the frame, blend weights worked out from the edges
	// and the two lookup tables, then the frame blended by those weights. The programs are checked
	// before any state changes, so a missing one leaves both the frame and the device state as
	// they were.
	void ProcessSMAA(zoxRHI2DTexture* frame) override {
		zoxRHIShader* edges = g_cDetectEdgeShader.GetProgram();
		zoxRHIShader* weights = g_cBlendWeightShader.GetProgram();
		zoxRHIShader* blend = g_cNeighborHoodBlendShader.GetProgram();
		if (frame == nullptr || !zoxPostProcessSteps::Usable(edges) || !zoxPostProcessSteps::Usable(weights) ||
			!zoxPostProcessSteps::Usable(blend)) {
			return;
		}
		zoxRHIState* state = zoxRHI::cState;
		const zoxRHIState::viewportRect_t rect = state->GetViewPortRect();
		if (rect.width <= 0 || rect.height <= 0) {
			return;
		}
		const float w = static_cast<float>(rect.width);
		const float h = static_cast<float>(rect.height);
		// Holds the size of one pixel and then the size in pixels: a viewport of 800 by 500 gives
		// (0.00125, 0.002, 800, 500). The divisions rely on the check for an empty viewport above.
		const zoxVec4 rtSize(1.0f / w, 1.0f / h, w, h);
		// The first two passes store data in the colour channels, alpha included, which blending
		// would corrupt.
		state->SetBlend(false);

		zoxPostProcessTarget edgeTarget;
		if (!edgeTarget.Fetch(rect.width, rect.height, RPF_RGBA8, PP_FILTER_LINEAR)) {
			return;
		}
		// Cleared to zero so that a pixel the edge pass leaves unwritten reads as having no edge.
		zoxRenderUtils::BindAndPrepareRenderTarget(edgeTarget.Target(), 0.0f, 0.0f, 0.0f, 0.0f, true);
		edges->Bind();
		edges->SetUniform("uRTSize", rtSize);
		zoxPostProcessSteps::BindOnUnit(0, frame);
		zoxPostProcessSteps::Draw();

		zoxPostProcessTarget weightTarget;
		if (!weightTarget.Fetch(rect.width, rect.height, RPF_RGBA8, PP_FILTER_LINEAR)) {
			// The edge target is still bound at this point, so giving up has to unbind it; the
			// earlier failure returned before anything was bound.
			state->UnBindRenderTarget();
			return;
		}
		zoxRenderUtils::BindAndPrepareRenderTarget(weightTarget.Target(), 0.0f, 0.0f, 0.0f, 0.0f, true);
		weights->Bind();
		weights->SetUniform("uRTSize", rtSize);
		// The unit numbers have to agree with the samplers of the weights program: edges on 0,
		// area table on 1, search table on 2.
		zoxPostProcessSteps::BindOnUnit(2, LookupTexture(g_cSMAASearchTexture));
		zoxPostProcessSteps::BindOnUnit(1, LookupTexture(g_cSMAAAreaTexture));
		zoxPostProcessSteps::BindOnUnit(0, edgeTarget.Colour());
		zoxPostProcessSteps::Draw();
		// Nothing reads the edges once the weights are drawn. Releasing them before the next Fetch
		// means that no more than two temporary targets are held at a time.
		edgeTarget.Release();

		blend->Bind();
		blend->SetUniform("uRTSize", rtSize);
		zoxPostProcessTarget blendTarget;
		if (!blendTarget.Fetch(rect.width, rect.height, RPF_RGBA8, PP_FILTER_LINEAR)) {
			state->UnBindRenderTarget();
			return;
		}
		state->BindAndClearRenderTarget(blendTarget.Target(), 0.0f, 0.0f, 0.0f, 0.0f, PP_ALL_ATTACHMENTS);
		// weightTarget has to stay held until this last draw, which reads the weights on unit 1
		// and the untouched frame on unit 0.
		zoxPostProcessSteps::BindOnUnit(1, weightTarget.Colour());
		zoxPostProcessSteps::BindOnUnit(0, frame);
		state->SetViewport(0, 0, frame->Width(), frame->Height());
		zoxPostProcessSteps::Draw();
		// The frame is overwritten only here, so each early return above leaves its picture
		// unfiltered but whole.
		zoxPostProcessSteps::CopyBack(frame, blendTarget.Target());
	}

private:
};

zoxRenderPostProcessAALocal g_cPostProcessAA;

}

zoxRenderPostProcessAA* zoxRenderPostProcess::AA() {
	// Callers borrow this static object; the interface's protected destructor keeps them from
	// deleting it.
	return &g_cPostProcessAA;
}
