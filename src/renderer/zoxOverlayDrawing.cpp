// The console's and the statistics overlay's drawing. Both live in the core,
// below the renderer, and lay their pictures out themselves; the renderer
// installs what they draw with (fonts, the vertex batch, the screen
// projection) from here, at static construction.
#include "core/zoxConsole.h"
#include "core/zoxStatManager.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

#include <cstring>
#include <optional>

namespace {

constexpr const char* CONSOLE_FONT = "fonts/FreeUniversal-Regular.ttf";

// Text over the scene: blended, never depth-tested.
void SetOverlayState() {
	zoxRHIState* state = zoxRHI::cState;
	state->SetDepth(false);
	state->SetBlend(true);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
}

void BindWhite() {
	if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		zoxRHI::cState->SetActiveTexture(0);
		white->Bind();
	}
}

// ---------------------------------------------------------------------------
// Console

zoxFont* ConsoleAllocateFont(const char* path, float size, bool flag, int32_t filterMode) {
	return zoxFont::AllocTrueType(path, size, flag, static_cast<rhiTexFilterMode_t>(filterMode));
}

float ConsoleStringWidth(const zoxFont* font, const char* text, int32_t count) {
	return font ? font->StringWidth(text, 1.0f, count) : 0.0f;
}

void DrawConsoleTexts(zoxFont* font, const zoxConsole::drawFrame_s& frame, uint32_t first, uint32_t end) {
	for (uint32_t i = first; i < end && i < frame.texts.Length(); ++i) {
		const zoxConsole::drawText_s& text = frame.texts[i];
		font->DrawString(text.text.c_str(), text.x, text.y, 1.0f, false, text.colour);
	}
}

// The panel goes through the frame's vertex batch: its size follows the
// window, so there is nothing to keep in a buffer of its own.
void DrawConsolePanel(const zoxConsole::drawFrame_s& frame) {
	zoxConsole::panelVertex_s vertices[zoxConsole::PANEL_VERTEX_COUNT];
	uint16_t indices[zoxConsole::PANEL_INDEX_COUNT];
	zoxConsole::BuildPanel(frame.width, frame.height, vertices, indices);
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	for (const zoxConsole::panelVertex_s& v : vertices) {
		batch->AddVertex(v.x, v.y, v.z, v.u, v.v, v.colour);
	}
	for (int32_t i = 0; i < zoxConsole::PANEL_INDEX_COUNT; i += 3) {
		batch->AddTriangle(indices[i], indices[i + 1], indices[i + 2]);
	}
	BindWhite();
	batch->DrawElements();
}

void ConsoleDrawFrame(zoxFont* font, const zoxConsole::drawFrame_s& frame) {
	if (!font || !zoxRHI::cState) {
		return;
	}
	zoxRenderUtils::SetOrtho();
	SetOverlayState();
	DrawConsoleTexts(font, frame, 0, frame.textsBeforePanel);
	if (frame.drawPanel) {
		DrawConsolePanel(frame);
	}
	DrawConsoleTexts(font, frame, frame.textsBeforePanel, frame.texts.Length());
}

// ---------------------------------------------------------------------------
// Statistics overlay

class zoxRendererStatPainter final : public zoxStatPainter {
public:
	void BeginStats() override {
		// For the overlay's drawing the view is the identity and the
		// projection window pixels over the viewport, y downwards; both are
		// put back at EndStats. Without a device there is no view block.
		if (zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid()) {
			zoxMatrix projection;
			projection.SetOrtho(0.0f, ViewportSide(true), ViewportSide(false), 0.0f, -1.0f, 1.0f);
			m_projection.emplace(projection);
			m_view.emplace(zoxMatrix());
		}
		if (zoxRHI::cState) {
			SetOverlayState();
		}
	}

	void EndStats() override {
		// The view first: overrides unwind in reverse order.
		m_view.reset();
		m_projection.reset();
	}

	float ViewportWidth() override { return ViewportSide(true); }

	void BindWhiteTexture() override { BindWhite(); }

	void AddQuad(float x, float y, float width, float height, const zoxColor& colour) override {
		zoxRender::cVertexBatch->AddQuad(x, y, width, height, colour);
	}

	void DrawQuads() override { zoxRender::cVertexBatch->DrawElements(); }

	void DrawString(const char* text, float x, float y, const zoxColor& colour) override {
		if (zoxFont* font = zoxFont::AllocTrueType(CONSOLE_FONT, 16.0f, true, RTFM_FONT_NEAREST)) {
			font->DrawString(text, x, y, 1.0f, false, colour);
		}
	}

private:
	// The viewport's width or height; the window's while none is set.
	static float ViewportSide(bool width) {
		if (zoxRHI::cState) {
			const zoxRHIState::viewportRect_t viewport = zoxRHI::cState->GetViewPortRect();
			const int32_t side = width ? viewport.width : viewport.height;
			if (side > 0) {
				return static_cast<float>(side);
			}
		}
		if (!zoxPlatform::cApp) {
			return 0.0f;
		}
		return static_cast<float>(width ? zoxPlatform::cApp->m_iWidth : zoxPlatform::cApp->m_iHeight);
	}

	std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 0>> m_projection;
	std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 64>> m_view;
};

zoxRendererStatPainter g_cStatPainter;

struct installOverlayDrawing_s {
	installOverlayDrawing_s() {
		zoxConsole::SetDrawHooks(zoxConsole::drawHooks_s{&ConsoleAllocateFont, &ConsoleStringWidth, &ConsoleDrawFrame});
		zoxStatManager::SetPainter(&g_cStatPainter);
	}
} g_cInstallOverlayDrawing;

}
