/*
 * Turns HUD drawing calls into steps for the renderer. A drawing method copies what its step needs
 * into a closure and gives it to Record, which queues it or runs it at once; the closure looks for
 * a device when it runs, then sets state and fills the shared vertex batch. Steps also share the
 * viewport, projection and blend formula, so their order counts: BeginView sets these up for the
 * steps that follow. The static functions at the end choose the canvas callers get and hold the
 * text scale, which is applied when a text is recorded.
 */
#include "game/hud/zoxHudCanvas.h"

#include "math/zoxMatrix.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {


// The flash band as fractions of the viewport: the corners, then the inner
// octagon, and the twelve triangles between them.
constexpr float g_vHudFlashVertices[12][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f},
	{0.5f, 0.4f}, {0.5f, 0.6f}, {0.4f, 0.4f}, {0.6f, 0.4f}, {0.3f, 0.5f}, {0.7f, 0.5f}, {0.4f, 0.6f},
	{0.6f, 0.6f}};
// Each triangle uses at least one viewport corner and none lies inside the octagon, so the middle
// of the view stays uncovered. The first one, {0, 1, 4}, joins the two top corners to the point
// (0.5, 0.4).
constexpr uint32_t g_vHudFlashIndices[12][3] = {{0, 1, 4}, {1, 7, 4}, {1, 9, 7}, {1, 2, 9}, {9, 2, 11},
	{2, 5, 11}, {2, 3, 5}, {3, 10, 5}, {3, 8, 10}, {3, 0, 8}, {0, 6, 8}, {0, 4, 6}};

// A copy of text that lives until the command has run: in the frame arena
// while recording, the caller's own text when the step runs at once.
const char* HoldText(const char* text) {
	zoxRenderCommandList* commands = zoxRender::cCommands;
	if (!commands || !commands->IsRecordingOnThisThread()) {
		return text;
	}
	// The terminating null is counted, so a text of two characters takes 3 bytes and the copy ends
	// where the original does.
	const size_t size = std::strlen(text) + 1;
	char* copy = static_cast<char*>(commands->AllocateFromFrameData(size));
	std::memcpy(copy, text, size);
	return copy;
}

// A copy of count items that lives until the command has run (see HoldText).
template <typename T>
const T* HoldItems(const T* items, int32_t count) {
	zoxRenderCommandList* commands = zoxRender::cCommands;
	// A count of zero or less hands back the caller's pointer, so the arena is never asked for an
	// empty or negative size.
	if (!commands || !commands->IsRecordingOnThisThread() || count <= 0) {
		return items;
	}
	const size_t size = sizeof(T) * static_cast<size_t>(count);
	T* copy = static_cast<T*>(commands->AllocateFromFrameData(size));
	// The bytes are copied without running constructors, and nothing here runs destructors on the
	// copy, so T must be a type for which a plain byte copy is enough.
	std::memcpy(static_cast<void*>(copy), items, size);
	return copy;
}

// The batch's quads: (0, 2, 1) and (1, 2, 3) of every four vertices.
void BatchQuads(zoxTextureRenderResource* texture, const zoxHudCanvas::vertex_s* vertices, int32_t quadCount) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	// The indices below count from 0, so they fit only a batch that holds no earlier vertices.
	batch->CheckReset();
	for (int32_t q = 0; q < quadCount; ++q) {
		const uint32_t base = static_cast<uint32_t>(q * 4);
		for (int32_t i = 0; i < 4; ++i) {
			const zoxHudCanvas::vertex_s& v = vertices[q * 4 + i];
			batch->AddVertex(v.x, v.y, 0.0f, v.u, v.v, v.colour);
		}
		// Both triangles share the edge between vertices 1 and 2. The second quad has base 4 and
		// becomes (4, 6, 5) and (5, 6, 7).
		batch->AddTriangle(base, base + 2, base + 1);
		batch->AddTriangle(base + 1, base + 2, base + 3);
	}
	if (texture) {
		texture->Bind();
	} else {
		// White leaves the vertex colours as they are, so plain coloured quads need no texture of
		// their own.
		zoxRender::g_cWhiteTexture.Get()->Bind();
	}
	batch->DrawElements();
}

// Queues the closure when there is a command list, else runs it on the spot. The closure may run
// after the calling method has returned, so it must capture by value and never by reference. The
// cast forwards a temporary closure as a temporary, so its captures can be moved.
template <typename Closure>
void Record(Closure&& closure) {
	if (zoxRender::cCommands) {
		zoxRender::cCommands->AddCommand(static_cast<Closure&&>(closure));
	} else {
		closure();
	}
}

// Asked inside the closures, because what counts is whether a device exists when the step runs,
// not when it is recorded.
bool HasDevice() {
	return zoxRHI::cState != nullptr;
}

// Multiplied into the scale of each text by Floored while the step is being recorded. Setting it
// back to 1 afterwards therefore leaves texts already queued at their size.
float s_textScale = 1.0f;

// A text's scale in the current view; the fonts take 0 (or near it) as 1.
float Floored(float scale) {
	// With s_textScale at 1.2, a scale of 0.5 gives 0.6, and a scale of 0 counts as 1 and gives
	// 1.2.
	return (scale > 0.01f ? scale : 1.0f) * s_textScale;
}

// Pixels per unit of the aspect-keeping HUD space over a rectangle.
float HudPixels(int32_t width, int32_t height) {
	// The smaller ratio wins so that the whole 640 x 480 space fits: 1920 x 1080 gives min(3,
	// 2.25) = 2.25.
	return std::min(static_cast<float>(width) / zoxHudCanvas::WIDTH, static_cast<float>(height) / zoxHudCanvas::HEIGHT);
}

// Window pixels over the current viewport, y downwards, with the scissor off;
// both view matrices come back when the object goes.
class windowPixelView_t {
public:
	// Reads the viewport when the step runs, so it sees the rectangle set by the steps before it
	// in the queue.
	windowPixelView_t() : viewport(zoxRHI::cState->GetViewPortRect()) {
		zoxRHI::cState->SetScissorRectState(false);
		if (zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid()) {
			zoxMatrix ortho;
			// Height is passed as the bottom and 0 as the top, which puts pixel (0, 0) at the top
			// left and makes y grow downwards.
			ortho.SetOrtho(0.0f, static_cast<float>(viewport.width), static_cast<float>(viewport.height), 0.0f, -1.0f,
				1.0f);
			m_projection.emplace(ortho);
			m_view.emplace(zoxMatrix());
		}
	}

	const zoxRHIState::viewportRect_t viewport;

private:
	// Optional, because the fields are made only when the view's uniform buffer is valid. Their
	// destructors put the old matrices back, so the object has to live until the drawing is done.
	std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 0>> m_projection;
	std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 64>> m_view;
};

// Records what it is asked to draw. Textures are captured as counted references and stay alive
// until the step has run; fonts are captured as plain pointers, so a font must outlive the steps
// that use it.
class zoxHudCanvasRender final : public zoxHudCanvas {
public:
	void BeginView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t windowHeight) override {
		Record([x, y, width, height, windowHeight] {
			if (!HasDevice()) {
				return;
			}
			// Turns the top-left origin into the device's bottom-left one. In a window 1080 high,
			// a view at y 0 with height 540 gets device y 1080 - 0 - 540 = 540, the upper half.
			zoxRHI::cState->SetViewport(x, windowHeight - y - height, width, height);
			zoxRender::cScreen->SetOrtho(false, zoxHudCanvas::WIDTH, zoxHudCanvas::HEIGHT);
			if (zoxRHI::cShaders) {
				zoxRHI::cShaders->SetDefaultShaders();
			}
			// With depth off, the order of the steps decides what covers what.
			zoxRHI::cState->SetDepth(false);
			zoxRHI::cState->SetBlend(true);
			zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		});
	}

	void EndViews(int32_t windowWidth, int32_t windowHeight) override {
		Record([windowWidth, windowHeight] {
			if (HasDevice()) {
				zoxRHI::cState->SetViewport(0, 0, windowWidth, windowHeight);
			}
		});
	}

	void SetOrtho() override {
		Record([] {
			if (HasDevice()) {
				zoxRender::cScreen->SetOrtho(false, zoxHudCanvas::WIDTH, zoxHudCanvas::HEIGHT);
			}
		});
	}

	void SetBlend(int32_t source, int32_t destination) override {
		Record([source, destination] {
			// The formula stays in force for later steps until another one sets it. The integers
			// must be values of the two RHI enums, as they are cast without conversion.
			if (HasDevice()) {
				zoxRHI::cState->SetBlendFormula(static_cast<rhiSrcBlend_t>(source),
					static_cast<rhiDstBlend_t>(destination), RSB_ZERO, RDB_ZERO);
			}
		});
	}

	void Texture(zoxTextureRenderResource* texture, float x, float y, float width, float height,
		const zoxColor& colour) override {
		if (!texture) {
			return;
		}
		Record([held = zoxTexturePtr(texture), x, y, width, height, colour] {
			if (HasDevice()) {
				zoxRender::cScreen->DrawTexture(held.Get(), x, y, colour, width, height);
			}
		});
	}

	void Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) override {
		if (!texture) {
			return;
		}
		// The four vertices travel inside the closure itself, so a single quad takes no arena
		// memory, unlike Quads.
		struct quad_s {
			vertex_s v[4];
		} quad;
		for (int32_t i = 0; i < 4; ++i) {
			quad.v[i] = vertices[i];
		}
		Record([held = zoxTexturePtr(texture), quad] {
			if (!HasDevice()) {
				return;
			}
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			batch->CheckReset();
			for (const vertex_s& v : quad.v) {
				batch->AddVertex(v.x, v.y, 0.0f, v.u, v.v, v.colour);
			}
			batch->AddTriangle(0, 2, 1);
			batch->AddTriangle(1, 2, 3);
			held->Bind();
			batch->DrawElements();
		});
	}

	void Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		if (quadCount <= 0) {
			return;
		}
		// The count is in quads while the copy is in vertices, hence the factor of 4. The copy is
		// made here, so the caller may reuse its array once the call returns.
		Record([held = zoxTexturePtr(texture), copy = HoldItems(vertices, quadCount * 4), quadCount] {
			if (HasDevice()) {
				BatchQuads(held.Get(), copy, quadCount);
			}
		});
	}

	void Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
		const uint32_t* indices, int32_t indexCount) override {
		// Fewer than three indices make no triangle, so no step is recorded.
		if (vertexCount <= 0 || indexCount < 3) {
			return;
		}
		Record([held = zoxTexturePtr(texture), v = HoldItems(vertices, vertexCount), vertexCount,
				   i = HoldItems(indices, indexCount), indexCount] {
			if (!HasDevice()) {
				return;
			}
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			batch->CheckReset();
			for (int32_t n = 0; n < vertexCount; ++n) {
				batch->AddVertex(v[n].x, v[n].y, 0.0f, v[n].u, v[n].v, v[n].colour);
			}
			// Leftover indices are ignored: with 7 of them, triangles start at 0 and 3 and the
			// seventh is dropped. Each index is used as it comes and must be below vertexCount.
			for (int32_t n = 0; n + 2 < indexCount; n += 3) {
				batch->AddTriangle(i[n], i[n + 1], i[n + 2]);
			}
			if (held.IsValid()) {
				held->Bind();
			} else {
				zoxRender::g_cWhiteTexture.Get()->Bind();
			}
			batch->DrawElements();
		});
	}

	void ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		if (quadCount <= 0) {
			return;
		}
		Record([held = zoxTexturePtr(texture), copy = HoldItems(vertices, quadCount * 4), quadCount] {
			if (!HasDevice()) {
				return;
			}
			// Needs a name: a temporary would put the HUD matrices back before the quads are
			// drawn.
			const windowPixelView_t pixels;
			BatchQuads(held.Get(), copy, quadCount);
		});
	}

	void Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre, const zoxColor& top,
		const zoxColor& bottom) override {
		// Checked before recording, so a font not yet loaded or an empty text adds no command at
		// all.
		if (!font || !font->loaded || !text || !*text) {
			return;
		}
		Record([font, held = HoldText(text), x, y, scale = Floored(scale), centre, top, bottom] {
			if (HasDevice()) {
				font->DrawString(held, x, y, scale, centre, top, bottom);
			}
		});
	}

	void ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre, float shadowX,
		float shadowY, const zoxColor& top, const zoxColor& bottom) override {
		if (!font || !font->loaded || !text || !*text) {
			return;
		}
		// Only the text's own scale takes the view's text scale; the shadow offsets go to the font
		// as given.
		Record([font, held = HoldText(text), x, y, scale = Floored(scale), centre, shadowX, shadowY, top, bottom] {
			if (HasDevice()) {
				font->DrawShadowedString(held, x, y, scale, centre, shadowX, shadowY, top, bottom);
			}
		});
	}

	void Brackets(zoxTextureRenderResource* texture, float x, float y, float spread, const zoxColor& colour) override {
		if (!texture) {
			return;
		}
		Record([held = zoxTexturePtr(texture), x, y, spread, colour] {
			if (!HasDevice()) {
				return;
			}
			const windowPixelView_t pixels;
			// The destination is kept whole and the source added by its alpha, so overlapping
			// brackets brighten what is behind them.
			zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ZERO);
			const float w = static_cast<float>(held->GetWidth());
			const float h = static_cast<float>(held->GetHeight());
			// The image's share of a device texture padded beyond it.
			const float u = held->GetTextureWidth() > 0 ? w / static_cast<float>(held->GetTextureWidth()) : 1.0f;
			// An image 48 high in a device texture 64 high gives v = 0.75, which keeps the padding
			// out of the picture. A size of 0 would divide by zero, so the full range is used
			// instead.
			const float v = held->GetTextureHeight() > 0 ? h / static_cast<float>(held->GetTextureHeight()) : 1.0f;
			struct copy_s {
				float dx, dy;
				bool flipU, flipV;
			};
			// The signs move each copy's centre: with x and y at 100 and spread at 10, the first
			// lands at (90, 90) and the second at (110, 110).
			const copy_s copies[4] = {{-1.0f, -1.0f, false, false}, {1.0f, 1.0f, true, true}, {1.0f, -1.0f, true, false},
				{-1.0f, 1.0f, false, true}};
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			batch->CheckReset();
			int32_t base = 0;
			for (const copy_s& copy : copies) {
				const float cx = x + copy.dx * spread;
				const float cy = y + copy.dy * spread;
				// Mirroring swaps the two ends of the range: with u at 0.75, a flipped copy runs
				// from 0.75 to 0.
				const float u0 = copy.flipU ? u : 0.0f;
				const float u1 = copy.flipU ? 0.0f : u;
				const float v0 = copy.flipV ? v : 0.0f;
				const float v1 = copy.flipV ? 0.0f : v;
				batch->AddVertex(cx - w / 2, cy - h / 2, 0.0f, u0, v0, colour);
				batch->AddVertex(cx + w / 2, cy - h / 2, 0.0f, u1, v0, colour);
				batch->AddVertex(cx - w / 2, cy + h / 2, 0.0f, u0, v1, colour);
				batch->AddVertex(cx + w / 2, cy + h / 2, 0.0f, u1, v1, colour);
				batch->AddTriangle(base + 0, base + 2, base + 1);
				batch->AddTriangle(base + 1, base + 2, base + 3);
				base += 4;
			}
			held->Bind();
			batch->DrawElements();
			// This is BeginView's formula, so a caller that wants another one sets it again after
			// the brackets.
			zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		});
	}

	void ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY, float scale,
		bool centre, float shadowX, float shadowY, const zoxColor& top, const zoxColor& bottom) override {
		if (!font || !font->loaded || !text || !*text) {
			return;
		}
		Record([font, held = HoldText(text), x, y, offsetY, scale = Floored(scale), centre, shadowX, shadowY, top,
				   bottom] {
			if (!HasDevice()) {
				return;
			}
			// The conversion changes its arguments in place and captured values are const here, so
			// it works on copies. offsetY is added after it and so stays in HUD units whatever the
			// view's size.
			float hudX = x;
			float hudY = y;
			zoxRender::cScreen->CoordsToRenderScreenCoords(hudX, hudY, true);
			font->DrawShadowedString(held, hudX, hudY + offsetY, scale, centre, shadowX, shadowY, top, bottom);
		});
	}

	void Flash(const zoxColor& colour) override {
		Record([colour] {
			if (!HasDevice()) {
				return;
			}
			const windowPixelView_t pixels;
			const float w = static_cast<float>(pixels.viewport.width);
			const float h = static_cast<float>(pixels.viewport.height);
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			batch->CheckReset();
			// Keeps the corner's red, green and blue so that only alpha falls off across the band;
			// a black inner colour would darken it on the way.
			const zoxColor inner(colour.r, colour.g, colour.b, 0);
			for (int32_t i = 0; i < 12; ++i) {
				// The first four entries are the viewport's corners and take the full colour. At
				// 800 x 600, entry 4 lands at (400, 240).
				batch->AddVertex(g_vHudFlashVertices[i][0] * w, g_vHudFlashVertices[i][1] * h, 0.0f, 0.0f, 0.0f,
					i < 4 ? colour : inner);
			}
			for (const auto& triangle : g_vHudFlashIndices) {
				batch->AddTriangle(triangle[0], triangle[1], triangle[2]);
			}
			zoxRender::g_cWhiteTexture.Get()->Bind();
			batch->DrawElements();
		});
	}
};

zoxHudCanvasRender s_renderCanvas;
// Null stands for the renderer's canvas. The pointer owns nothing, so an installed canvas must
// live until it is replaced.
zoxHudCanvas* s_pCanvas = nullptr;

}

float zoxHudCanvas::TextScaleFor(int32_t viewWidth, int32_t viewHeight, int32_t windowWidth, int32_t windowHeight) {
	// Also keeps the division below away from a view of no size.
	if (viewWidth <= 0 || viewHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) {
		return 1.0f;
	}
	// In a 1280 x 960 window (2 pixels per unit), an 800 x 600 view (1.25) gives 0.75 * 2 / 1.25 =
	// 1.2. A 640 x 480 view gives 1.5, cut to 1.3, and a view as large as the window gives 0.75,
	// raised to 1.
	const float wanted = TEXT_FLOOR * HudPixels(windowWidth, windowHeight) / HudPixels(viewWidth, viewHeight);
	return std::clamp(wanted, 1.0f, TEXT_GROWTH);
}

float zoxHudCanvas::TextScale() {
	return s_textScale;
}

void zoxHudCanvas::SetTextScale(float scale) {
	s_textScale = scale > 0.0f ? scale : 1.0f;
}

zoxHudCanvas& zoxHudCanvas::Current() {
	return s_pCanvas ? *s_pCanvas : s_renderCanvas;
}

zoxHudCanvas* zoxHudCanvas::Install(zoxHudCanvas* canvas) {
	zoxHudCanvas* previous = s_pCanvas;
	s_pCanvas = canvas;
	return previous;
}

// Goes through the virtual Text nine times, so an installed canvas sees nine separate texts. The
// ring's offset is one HUD unit whatever the text's scale.
void zoxHudCanvas::OutlinedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre,
	const zoxColor& colour) {
	// Eight copies a unit away in black, the text over them.
	static constexpr float RING[8][2] = {{-1.0f, -1.0f}, {0.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f},
		{-1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
	const zoxColor outline(0, 0, 0, colour.a);
	for (const auto& offset : RING) {
		Text(font, text, x + offset[0], y + offset[1], scale, centre, outline, outline);
	}
	Text(font, text, x, y, scale, centre, colour, colour);
}
