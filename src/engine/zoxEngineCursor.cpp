// The engine-drawn mouse cursor: the renderer's cursor picture unless the UI
// layer sets a texture of its own, drawn at the mouse position less its hot
// spot in the overlay pass of every frame.
//
// The cursor texture is a counted reference, so a texture the UI drops stays
// alive while the cursor shows it. Across a graphics-device restart the
// reference is dropped first (the texture dies with the device) and the
// picture comes back afterwards, with hot spot (0, 0).
#include "engine/zoxEngineCursor.h"

#include "engine/zoxEngineLocal.h"
#include "math/zoxColor.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST> g_pCursorPic("gfx/cursor.png");

namespace {

// The same texture keeps its reference; any other is swapped for it.
void StoreCursorTexture(zoxRefCountPtr<zoxRHITexture>& cursor, zoxRHITexture* texture) {
	if (cursor.Get() != texture) {
		cursor = texture;
	}
}

}

void zoxEngineLocal::SetCursor(zoxRHITexture* texture, int32_t x, int32_t y) {
	StoreCursorTexture(m_pCursorTexture, texture);
	m_iCursorOffsetX = x;
	m_iCursorOffsetY = y;
}

void zoxEngineLocal::RestoreCursor() {
	StoreCursorTexture(m_pCursorTexture, g_pCursorPic.GetRHITexture());
	m_iCursorOffsetX = 0;
	m_iCursorOffsetY = 0;
}

void zoxEngineLocal::InitCursor() {
	StoreCursorTexture(m_pCursorTexture, g_pCursorPic.GetRHITexture());
	m_bShowCursor = true;
}

void zoxEngineLocal::OnRestart() {
	m_pCursorTexture = nullptr;
}

void zoxEngineLocal::OnPostRestart() {
	RestoreCursor();
}

void zoxEngineLocal::DrawCursor() {
	if (!m_bShowCursor) {
		return;
	}
	zoxPlatformInput* input = zoxPlatform::cInput;
	if (input && (input->JoystickActive(-1) || input->m_bPointerParked.load())) {
		return;
	}
	// Nothing can be drawn from a missing texture (set to none by the UI, or
	// between a device's restart callbacks).
	zoxRHITexture* texture = m_pCursorTexture.Get();
	zoxRHI2DTexture* picture = texture ? texture->Get2DTexture() : nullptr;
	if (!picture || !zoxRHI::cState || !zoxRender::cVertexBatch) {
		return;
	}
	const float x = static_cast<float>((input ? input->m_iMouseX.load() : 0) - m_iCursorOffsetX);
	const float y = static_cast<float>((input ? input->m_iMouseY.load() : 0) - m_iCursorOffsetY);
	const float width = static_cast<float>(picture->Width());
	const float height = static_cast<float>(picture->Height());

	// Mouse positions are pixels of the viewport, y downwards.
	zoxRenderUtils::SetOrtho();

	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	zoxRHIState& state = *zoxRHI::cState;
	state.SetBlend(true);
	state.SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	state.SetActiveTexture(0);
	state.BindTexture(texture);
	zoxRender::cVertexBatch->AddQuad(x, y, width, height, zoxColor::white);
	zoxRender::cVertexBatch->DrawElements();
}
