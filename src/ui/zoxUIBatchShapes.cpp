/*
 * Draws a textured quad as one step handed to zoxUIWidgetFrame::Run: bind the texture, set the
 * default shaders, then emit two triangles through the shared vertex batch. The lambdas capture
 * their arguments by value because the step may run after the caller has returned.
 */
#include "ui/zoxUIBatchShapes.h"

#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"
#include "ui/zoxUIWidgetFrame.h"

namespace {

void DefaultShaders() {
	if (zoxRHI::cShaders != nullptr) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
}

// The triangles share the diagonal from corner 0 to corner 2; x 10, y 20, w 30, h 40 gives corners
// (10,20), (40,20), (40,60), (10,60).
void AddQuad(float x, float y, float w, float h, const zoxColor& colour) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	batch->AddVertex(x, y, 0.0f, 0.0f, 0.0f, colour);
	batch->AddVertex(x + w, y, 0.0f, 1.0f, 0.0f, colour);
	batch->AddVertex(x + w, y + h, 0.0f, 1.0f, 1.0f, colour);
	batch->AddVertex(x, y + h, 0.0f, 0.0f, 1.0f, colour);
	batch->AddTriangle(0, 1, 2);
	batch->AddTriangle(0, 2, 3);
	batch->DrawElements();
}

}

void zoxUIBatchShapes::DrawTexturedQuad(const zoxTexturePtr& texture, float x, float y, float w, float h,
	const zoxColor& colour) {
	if (!texture) {
		return;
	}
	// The device texture is looked at on the main thread, where it is made:
	// one still loading draws nothing rather than the checkerboard.
	zoxUIWidgetFrame::Run([texture, x, y, w, h, colour] {
		if (texture->GetRHITexture() == nullptr) {
			return;
		}
		texture->Bind();
		DefaultShaders();
		AddQuad(x, y, w, h, colour);
	});
}

void zoxUIBatchShapes::DrawTexturedQuad(zoxRHITexture* texture, float x, float y, float w, float h,
	const zoxColor& colour) {
	if (texture == nullptr) {
		return;
	}
	// Just the raw pointer is captured, so the texture must outlive the queued step.
	zoxUIWidgetFrame::Run([texture, x, y, w, h, colour] {
		if (zoxRHI::cState == nullptr) {
			return;
		}
		zoxRHI::cState->BindTexture(texture);
		DefaultShaders();
		AddQuad(x, y, w, h, colour);
	});
}
