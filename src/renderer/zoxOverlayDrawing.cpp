// The console's and the statistics overlay's drawing. Both live in the core,
// below the renderer, and lay their pictures out themselves; the renderer
// installs what they draw with (fonts, the vertex batch, the screen
// projection) from here, at static construction.
#include "core/zoxConsole.h"
#include "renderer/zoxRendererRegister.h"
#include "core/zoxStatManager.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxOverlayCache.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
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

// ---------------------------------------------------------------------------
// Console

zoxFont* ConsoleAllocateFont(const char* path, float size, bool flag, int32_t filterMode) {
	return zoxFont::AllocTrueType(path, size, flag, static_cast<rhiTexFilterMode_t>(filterMode));
}

float ConsoleStringWidth(const zoxFont* font, const char* text, int32_t count) {
	return font ? font->StringWidth(text, 1.0f, count) : 0.0f;
}

// The console and the statistics overlay share one cached picture. The
// console's changes only when a line is printed, a key typed, the cursor
// blinks or the frame rate moves, so it is drawn anew only then; a value of
// the overlay that changes from frame to frame (a timer's) is drawn over the
// cached picture instead, once it has changed within the last
// STATS_SETTLE_FRAMES frames. Drawn in one frame, both go over it as one
// quad: on a software rasteriser the blended pixels are the cost.
constexpr uint32_t STATS_SETTLE_FRAMES = 16;
zoxGlobalRenderResource<zoxOverlayCache> g_cOverlayCache(STATS_SETTLE_FRAMES);

// While DrawConsoleAndStats runs, the console's picture waits in the cache
// for the overlay's, and its font with it (the overlay draws in the
// console's font). Main thread.
bool g_bOnePicture = false;
zoxFont* g_pPendingConsoleFont = nullptr;

void AddConsoleTexts(zoxOverlayCache& cache, const zoxConsole::drawFrame_s& frame, uint32_t first, uint32_t end) {
	for (uint32_t i = first; i < end && i < frame.texts.Length(); ++i) {
		const zoxConsole::drawText_s& text = frame.texts[i];
		if (static_cast<int32_t>(i) == frame.cursorText) {
			cache.AddLiveText(text.text.c_str(), text.x, text.y, text.colour);
		} else {
			cache.AddText(text.text.c_str(), text.x, text.y, text.colour, true);
		}
	}
}

// The panel's three quads (the panel, the separator, the bottom edge) as
// the console builds them; its size follows the window.
void AddConsolePanel(zoxOverlayCache& cache, const zoxConsole::drawFrame_s& frame) {
	zoxConsole::panelVertex_s vertices[zoxConsole::PANEL_VERTEX_COUNT];
	uint16_t indices[zoxConsole::PANEL_INDEX_COUNT];
	zoxConsole::BuildPanel(frame.width, frame.height, vertices, indices);
	for (int32_t quad = 0; quad < zoxConsole::PANEL_VERTEX_COUNT / 4; ++quad) {
		const zoxConsole::panelVertex_s& topRight = vertices[quad * 4];
		const zoxConsole::panelVertex_s& bottomLeft = vertices[quad * 4 + 3];
		cache.AddQuad(bottomLeft.x, topRight.y, topRight.x - bottomLeft.x, bottomLeft.y - topRight.y, topRight.colour);
	}
}

void ConsoleDrawFrame(zoxFont* font, const zoxConsole::drawFrame_s& frame) {
	if (!font || !zoxRHI::cState) {
		return;
	}
	zoxRenderUtils::SetOrtho();
	SetOverlayState();
	zoxOverlayCache& cache = g_cOverlayCache;
	cache.Begin();
	AddConsoleTexts(cache, frame, 0, frame.textsBeforePanel);
	if (frame.drawPanel) {
		AddConsolePanel(cache, frame);
	}
	AddConsoleTexts(cache, frame, frame.textsBeforePanel, frame.texts.Length());
	if (g_bOnePicture) {
		g_pPendingConsoleFont = font;
		return;
	}
	cache.Draw(font);
}

// ---------------------------------------------------------------------------
// Statistics overlay

// The overlay asks for quads and strings in turn, row by row. Drawn as asked,
// that is two draws a row; instead the quads gather in the cache at once and
// the strings in a store of the painter that follows them into the cache at
// EndStats, so all quads lie under all strings and each kind is one draw.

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
		// A console picture waiting for this one is kept under it.
		if (g_pPendingConsoleFont == nullptr) {
			g_cOverlayCache.Begin();
		}
		m_texts.clear();
		m_textBytes.clear();
	}

	void EndStats() override {
		for (const text_s& text : m_texts) {
			g_cOverlayCache.AddText(m_textBytes.data() + text.offset, text.x, text.y, text.colour);
		}
		// The font is looked up only when there is a string to draw: with
		// nothing enabled the overlay asks for no file.
		zoxFont* font = g_pPendingConsoleFont;
		g_pPendingConsoleFont = nullptr;
		if (font == nullptr && !m_texts.empty()) {
			font = Font();
		}
		if (zoxRHI::cState && g_cOverlayCache.HasItems()) {
			g_cOverlayCache.Draw(font);
		}
		// The view first: overrides unwind in reverse order.
		m_view.reset();
		m_projection.reset();
	}

	float ViewportWidth() override { return ViewportSide(true); }

	// Quads are always drawn untextured, by the cache.
	void BindWhiteTexture() override {}

	void AddQuad(float x, float y, float width, float height, const zoxColor& colour) override {
		g_cOverlayCache.AddQuad(x, y, width, height, colour);
	}

	// The cache draws long runs of quads early itself.
	void DrawQuads() override {}

	float StringWidth(const char* text) override {
		zoxFont* font = Font();
		return font && text ? font->StringWidth(text, 1.0f, 0) : 0.0f;
	}

	float FreeTop() override {
		if (!zox::cConsole || !zox::cConsole->IsShown() || !zoxPlatform::cApp) {
			return 0.0f;
		}
		// The panel and its bottom edge, as the console lays them out over the window.
		return zoxConsole::PanelHeight(static_cast<float>(zoxPlatform::cApp->m_iHeight)) + 5.0f;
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
	zoxFont* m_pFont = nullptr;
	uint32_t m_uFontClearCount = 0;
};

zoxRendererStatPainter g_cStatPainter;

}

void zoxRenderUtils::DrawConsoleAndStats() {
	g_bOnePicture = true;
	if (zox::cConsole) {
		zox::cConsole->Draw();
	}
	g_bOnePicture = false;
	zoxStatManager::DrawAllStats();
	// No painter of ours took the console's picture over.
	if (zoxFont* font = g_pPendingConsoleFont) {
		g_pPendingConsoleFont = nullptr;
		g_cOverlayCache.Draw(font);
	}
}

void zoxRender::RegisterOverlayDrawing() {
	zoxConsole::SetDrawHooks(zoxConsole::drawHooks_s{&ConsoleAllocateFont, &ConsoleStringWidth, &ConsoleDrawFrame});
	zoxStatManager::SetPainter(&g_cStatPainter);
}
