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
#include <vector>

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

// The texts share one draw: they are all in the console's font.
void DrawConsoleTexts(zoxFont* font, const zoxConsole::drawFrame_s& frame, uint32_t first, uint32_t end) {
	bool appended = false;
	for (uint32_t i = first; i < end && i < frame.texts.Length(); ++i) {
		const zoxConsole::drawText_s& text = frame.texts[i];
		appended |= font->AppendString(text.text.c_str(), text.x, text.y, 1.0f, false, text.colour, text.colour);
	}
	if (appended) {
		font->DrawAppended();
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

// The overlay asks for quads and strings in turn, row by row. Drawn as asked,
// that is two draws a row; instead the quads (all untextured) gather in the
// vertex batch and the strings in a text store of the painter, and EndStats
// draws all quads, then all strings: one draw each. Quads sit under the text
// either way. The stores keep their memory from frame to frame.
class zoxRendererStatPainter final : public zoxStatPainter {
public:
	// Pending quads drawn early past this many, so that a heap of many blocks
	// does not overflow the batch.
	static constexpr uint32_t QUAD_FLUSH_VERTICES = 4000;

	void BeginStats() override {
		m_texts.clear();
		m_textBytes.clear();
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
		FlushQuads();
		DrawTexts();
		// The view first: overrides unwind in reverse order.
		m_view.reset();
		m_projection.reset();
	}

	float ViewportWidth() override { return ViewportSide(true); }

	// Quads are always drawn untextured, at EndStats or FlushQuads.
	void BindWhiteTexture() override {}

	void AddQuad(float x, float y, float width, float height, const zoxColor& colour) override {
		zoxRender::cVertexBatch->AddQuad(x, y, width, height, colour);
		m_bQuadsPending = true;
	}

	void DrawQuads() override {
		zoxBatchedVertices* batch = zoxRender::cVertexBatch;
		if (batch->VertexCount() - batch->VertexStart() >= QUAD_FLUSH_VERTICES) {
			FlushQuads();
		}
	}

	void DrawString(const char* text, float x, float y, const zoxColor& colour) override {
		if (text == nullptr || text[0] == '\0') {
			return;
		}
		// Copied: the overlay formats its values into one shared buffer.
		const size_t length = std::strlen(text);
		m_texts.push_back(text_s{m_textBytes.size(), x, y, colour});
		m_textBytes.insert(m_textBytes.end(), text, text + length + 1);
	}

private:
	struct text_s {
		size_t offset;
		float x;
		float y;
		zoxColor colour;
	};

	void FlushQuads() {
		if (!m_bQuadsPending) {
			return;
		}
		m_bQuadsPending = false;
		BindWhite();
		zoxRender::cVertexBatch->DrawElements();
	}

	void DrawTexts() {
		if (m_texts.empty()) {
			return;
		}
		zoxFont* font = Font();
		if (font == nullptr) {
			return;
		}
		bool appended = false;
		for (const text_s& text : m_texts) {
			appended |= font->AppendString(m_textBytes.data() + text.offset, text.x, text.y, 1.0f, false, text.colour,
				text.colour);
		}
		if (appended) {
			font->DrawAppended();
		}
	}

	// The console's font, looked up again only after the font table was cleared.
	zoxFont* Font() {
		if (m_pFont == nullptr || m_uFontClearCount != zoxFont::ClearCount()) {
			m_pFont = zoxFont::AllocTrueType(CONSOLE_FONT, 16.0f, true, RTFM_FONT_NEAREST);
			m_uFontClearCount = zoxFont::ClearCount();
		}
		return m_pFont;
	}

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
	std::vector<text_s> m_texts;
	std::vector<char> m_textBytes;
	bool m_bQuadsPending = false;
	zoxFont* m_pFont = nullptr;
	uint32_t m_uFontClearCount = 0;
};

zoxRendererStatPainter g_cStatPainter;

struct installOverlayDrawing_s {
	installOverlayDrawing_s() {
		zoxConsole::SetDrawHooks(zoxConsole::drawHooks_s{&ConsoleAllocateFont, &ConsoleStringWidth, &ConsoleDrawFrame});
		zoxStatManager::SetPainter(&g_cStatPainter);
	}
} g_cInstallOverlayDrawing;

}
