// Interlaced reconstruction: four recent reduced pictures, two per field,
// woven back into one full-size picture.
#include "renderer/zoxPostProcessTarget.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessDeinterleave.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxUniformBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

interlacedStat_s g_sInterlacedStat;

namespace {

// Full-size pictures in a row before the stored ones are let go.
constexpr int32_t kFullSizeCallsBeforeClear = 50;

// False when either is not a 2D texture. Neither pointer may be null, which IsValid makes sure of
// before it calls this.
bool SameSize(const zoxRHITexture* a, const zoxRHITexture* b) {
	const zoxRHI2DTexture* a2 = a->Get2DTexture();
	const zoxRHI2DTexture* b2 = b->Get2DTexture();
	return a2 != nullptr && b2 != nullptr && a2->Width() == b2->Width() && a2->Height() == b2->Height();
}

struct alignas(16) cUniformBufferDeinterleaveParams {
	ZOX_UNIFORM_BLOCK_BEGIN()
	ZOX_UNIFORM_MEMBER(int32_t, uEventAtFrameN)
	ZOX_UNIFORM_MEMBER(float, uWidthFrac)
	ZOX_UNIFORM_MEMBER(float, uHeightFrac)
	ZOX_UNIFORM_BLOCK_END()
};
// The three four-byte members take 12 bytes, and alignas(16) pads them to 16.
static_assert(sizeof(cUniformBufferDeinterleaveParams) == 16, "the block is 16 bytes on the device");

zoxUniformBuffer<cUniformBufferDeinterleaveParams> g_pUniformBufferDeinterleaveParams("PostProcess_Deinterleave");
zoxShader g_cDeinterleaveShader("progs/deinterleave");

class zoxRenderPostProcessDeinterleaveLocal final : public zoxRenderPostProcessDeinterleave {
public:
	// Must run before each frame's Process, or the new picture overwrites the last one. From the
	// cleared state the frames write field 1 slot 1, field 0 slot 1, field 1 slot 0, then field 0
	// slot 0, so four reduced frames fill the history. The field flips first because the slot flip
	// belongs to the field that has just become current.
	void StartFrame() override {
		interlacedStat_s& stat = g_sInterlacedStat;
		stat.currentField ^= 1u;
		stat.fields[stat.currentField].newest ^= 1u;
	}

	void Clear() override { g_sInterlacedStat.Clear(); }

	bool Process(zoxRefCountPtr<zoxRHITexture>& picture, float fullWidth, float fullHeight) override {
		const zoxRHI2DTexture* picture2D = picture ? picture->Get2DTexture() : nullptr;
		if (picture2D == nullptr) {
			return false;
		}
		const int32_t width = static_cast<int32_t>(fullWidth);
		const int32_t height = static_cast<int32_t>(fullHeight);
		if (picture2D->Width() == width && picture2D->Height() == height) {
			m_iFullSizeCalls += 1;
			// Tests for equality so that a long run of full-size pictures clears only once; the
			// count keeps rising until a reduced picture resets it to 0.
			if (m_iFullSizeCalls == kFullSizeCallsBeforeClear) {
				Clear();
			}
			return false;
		}
		m_iFullSizeCalls = 0;
		interlacedStat_s& stat = g_sInterlacedStat;
		interlacedStat_s::fieldSet_s& current = stat.fields[stat.currentField];
		const interlacedStat_s::fieldSet_s& other = stat.fields[stat.currentField ^ 1u];
		// Stored before the checks below, so the history fills even while the program cannot be
		// used yet. IsValid then guarantees that the pointers read further down are not null.
		current.pictures[current.newest] = picture;

		zoxRHIShader* program = g_cDeinterleaveShader.GetProgram();
		if (!stat.IsValid() || !zoxPostProcessSteps::Usable(program) || width <= 0 || height <= 0 ||
			!g_pUniformBufferDeinterleaveParams.BufferPtr().IsValid()) {
			return false;
		}
		zoxPostProcessTarget target;
		if (!target.Fetch(width, height, RPF_RGBA8, PP_FILTER_NEAREST)) {
			return false;
		}
		zoxRenderUtils::BindAndPrepareRenderTarget(target.Target(), 0.0f, 0.0f, 0.0f, 1.0f, true);
		program->Bind();
		const zoxRHI2DTexture* newest = current.Newest()->Get2DTexture();
		cUniformBufferDeinterleaveParams params{};
		params.uEventAtFrameN = stat.currentField == 1u ? 1 : 0;
		// A picture 960 wide in a view 1920 wide gives 0.5.
		params.uWidthFrac = static_cast<float>(newest->Width()) / fullWidth;
		params.uHeightFrac = static_cast<float>(newest->Height()) / fullHeight;
		g_pUniformBufferDeinterleaveParams.Buffer()->Copy(&params, 0, 0);

		// Three of the four pictures are sampled. The other field's previous one must exist for
		// IsValid, but its size is not compared.
		zoxPostProcessSteps::BindOnUnit(2, current.Previous());
		zoxPostProcessSteps::BindOnUnit(1, other.Newest());
		zoxPostProcessSteps::BindOnUnit(0, current.Newest());
		zoxRHI::cState->SetBlend(false);
		zoxPostProcessSteps::Draw();

		zoxRHI::cState->UnBindRenderTarget();
		// The caller's reference takes the texture before the target wrapper lets go of it. The
		// reduced picture it replaces lives on in the history.
		picture = target.Colour();
		target.Release();
		return true;
	}

private:
	int32_t m_iFullSizeCalls = 0;
};

zoxRenderPostProcessDeinterleaveLocal g_cPostProcessDeinterleave;

}

// The indices go back to 0 along with the pictures, so IsValid stays false until all four slots
// are filled again.
void interlacedStat_s::Clear() {
	for (fieldSet_s& field : fields) {
		field.pictures[0] = nullptr;
		field.pictures[1] = nullptr;
		field.newest = 0;
	}
	currentField = 0;
}

bool interlacedStat_s::IsValid() const {
	for (const fieldSet_s& field : fields) {
		if (!field.pictures[0] || !field.pictures[1]) {
			return false;
		}
	}
	const fieldSet_s& current = fields[currentField];
	const fieldSet_s& other = fields[currentField ^ 1u];
	return SameSize(current.Newest(), other.Newest()) && SameSize(current.Newest(), current.Previous());
}

zoxRenderPostProcessDeinterleave* zoxRenderPostProcess::Deinterleave() {
	return &g_cPostProcessDeinterleave;
}
