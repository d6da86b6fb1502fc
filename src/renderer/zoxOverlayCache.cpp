/*
 * Records a frame's quads and texts as plain items, counts for how many frames each has stood
 * still, and compares those not drawn live with the list the render target was last drawn from.
 * Only a mismatch redraws the target; one quad then puts it on screen and the live texts follow on
 * top. TrackChanges has to run before HoldsPicture, Redraw and DrawLiveTexts, because all three
 * ask IsLive, which reads the counters and the last quad's place set there. Quads and glyphs pass
 * through the one shared vertex batch, so a run of either kind is drawn before the other is
 * appended.
 */
#include "renderer/zoxOverlayCache.h"

#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// What the overlay draws with, and what Draw leaves behind.
void OverlayBlend(zoxRHIState* state) {
	state->SetBlend(true);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
}

// Into the target: colour weighted by its coverage, coverage gathered in
// alpha, so the target holds the picture premultiplied.
void PremultiplyingBlend(zoxRHIState* state) {
	state->SetBlend(true);
	// Alpha needs its own factors to gather coverage: over a cleared texel, white at alpha 0.5
	// gives colour 0.5 and alpha 0.5, and a second such layer gives 0.75 for both.
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ONE, RDB_ONE_MINUS_SRC_ALPHA);
}

// The premultiplied picture over the frame.
void CompositeBlend(zoxRHIState* state) {
	state->SetBlend(true);
	state->SetBlendFormula(RSB_ONE, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
}

// Flat quads go through the same default shaders as textured ones, so a white texture on unit 0
// leaves their vertex colour unchanged.
void BindWhite() {
	if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		zoxRHI::cState->SetActiveTexture(0);
		white->Bind();
	}
}

// Grows bounds (left, top, right, bottom) by the vertices appended to the
// batch since its last draw.
void GrowByPending(float* bounds) {
	if (bounds == nullptr) {
		return;
	}
	const zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	const batchedVertex_s* vertices = batch->Vertices();
	// Has to run before the batch is drawn, while the pending vertices still lie between
	// VertexStart and VertexCount.
	for (uint32_t i = batch->VertexStart(); i < batch->VertexCount(); ++i) {
		bounds[0] = std::min(bounds[0], vertices[i].x);
		bounds[1] = std::min(bounds[1], vertices[i].y);
		bounds[2] = std::max(bounds[2], vertices[i].x);
		bounds[3] = std::max(bounds[3], vertices[i].y);
	}
}

}

zoxOverlayCache::zoxOverlayCache(uint32_t settleFrames) : m_uSettleFrames(settleFrames) {}

// The target goes before the textures, since m_pTexture is attached to it.
zoxOverlayCache::~zoxOverlayCache() {
	m_pTarget = nullptr;
	m_pTexture = nullptr;
	m_pPicture = nullptr;
}

void zoxOverlayCache::Begin() {
	// Swapping keeps the last frame for TrackChanges and hands its grown arrays to the new frame
	// for reuse.
	std::swap(m_frame, m_previous);
	m_frame.Clear();
}

void zoxOverlayCache::AddQuad(float x, float y, float width, float height, const zoxColor& colour) {
	m_frame.items.push_back(item_s{false, false, false, x, y, width, height, colour, 0, 0});
}

void zoxOverlayCache::AddText(const char* text, float x, float y, const zoxColor& colour, bool steady) {
	if (text == nullptr || text[0] == '\0') {
		return;
	}
	const size_t length = std::strlen(text);
	const uint32_t offset = static_cast<uint32_t>(m_frame.bytes.size());
	// The terminator is copied too, so Text() can be handed on as a C string. Items keep an
	// offset, not a pointer, because the array may move as it grows.
	m_frame.bytes.insert(m_frame.bytes.end(), text, text + length + 1);
	m_frame.items.push_back(
		item_s{true, steady, false, x, y, 0.0f, 0.0f, colour, offset, static_cast<uint32_t>(length)});
}

void zoxOverlayCache::AddLiveText(const char* text, float x, float y, const zoxColor& colour) {
	const size_t before = m_frame.items.size();
	AddText(text, x, y, colour, true);
	// AddText skips null and empty strings; without this check an earlier item would be marked
	// live instead.
	if (m_frame.items.size() > before) {
		m_frame.items.back().live = true;
	}
}

// Strings are compared by content, because the same text can lie at different offsets in the two
// pictures. Places and sizes must match exactly.
bool zoxOverlayCache::SameItem(const picture_s& a, const item_s& x, const picture_s& b, const item_s& y) {
	if (x.text != y.text || x.steady != y.steady || x.live != y.live || x.x != y.x || x.y != y.y ||
		x.colour != y.colour) {
		return false;
	}
	if (!x.text) {
		return x.width == y.width && x.height == y.height;
	}
	return x.length == y.length && std::memcmp(a.Text(x), b.Text(y), x.length) == 0;
}

// Carries each item's count of unchanged frames over from the previous frame. A previous frame
// that never came through here has no counters, so its sizes differ and the layout counts as new.
void zoxOverlayCache::TrackChanges() {
	const size_t count = m_frame.items.size();
	m_frame.unchanged.resize(count);
	// Live texts (the console's blinking cursor) come and go without changing
	// the layout: the other items are matched by their places among
	// themselves, or the cursor's every blink would settle the overlay's
	// changing values into the picture and draw it anew.
	const auto others = [](const picture_s& picture) {
		size_t n = 0;
		for (const item_s& item : picture.items) {
			n += item.live ? 0u : 1u;
		}
		return n;
	};
	// Another number of items is another layout: nothing is compared by place.
	const bool sameLayout =
		m_previous.unchanged.size() == m_previous.items.size() && others(m_previous) == others(m_frame);
	m_uLastQuadEnd = 0;
	size_t before = 0;
	for (size_t i = 0; i < count; ++i) {
		const item_s& item = m_frame.items[i];
		if (!item.text) {
			m_uLastQuadEnd = static_cast<uint32_t>(i + 1);
		}
		if (item.live) {
			m_frame.unchanged[i] = 0;
			continue;
		}
		// Needs no bounds check: both pictures have equally many items that are not live, so one
		// is still left for the current item.
		while (sameLayout && m_previous.items[before].live) {
			++before;
		}
		if (!sameLayout) {
			m_frame.unchanged[i] = m_uSettleFrames;
		} else if (SameItem(m_previous, m_previous.items[before], m_frame, item)) {
			// With a setting of 16, a changed text starts at 0 and reaches 16 after sixteen equal
			// frames. It then stops being live and enters the target, which costs one redraw. The
			// cap keeps the counter from growing further.
			m_frame.unchanged[i] = std::min(m_previous.unchanged[before] + 1, m_uSettleFrames);
		} else {
			m_frame.unchanged[i] = 0;
		}
		++before;
	}
}

bool zoxOverlayCache::IsLive(uint32_t index) const {
	const item_s& item = m_frame.items[index];
	if (item.live) {
		return true;
	}
	// A text before the last quad has to stay in the target: drawn after the composite, it would
	// lie over a quad meant to cover it.
	return m_uSettleFrames > 0 && index >= m_uLastQuadEnd && item.text && !item.steady &&
		m_frame.unchanged[index] < m_uSettleFrames;
}

bool zoxOverlayCache::HoldsPicture(int32_t width, int32_t height, const zoxFont* font) const {
	// The font's clear count is compared as well, since the same pointer does not show that the
	// font table was cleared in between.
	if (!m_bHeldValid || !m_pTarget || width != m_iHeldWidth || height != m_iHeldHeight || font != m_pHeldFont ||
		zoxFont::ClearCount() != m_uHeldFontClears) {
		return false;
	}
	size_t held = 0;
	for (uint32_t i = 0; i < m_frame.items.size(); ++i) {
		if (IsLive(i)) {
			continue;
		}
		// m_held lists only items that were not live, so its index advances only for those. A text
		// that turns live or settles therefore breaks the match and causes a redraw.
		if (held >= m_held.items.size() || !SameItem(m_frame, m_frame.items[i], m_held, m_held.items[held])) {
			return false;
		}
		++held;
	}
	// Held items left over mean that something has gone from the picture.
	return held == m_held.items.size();
}

bool zoxOverlayCache::MakeTarget(int32_t width, int32_t height) {
	if (m_pTarget && m_pTarget->Width() == width && m_pTarget->Height() == height) {
		return true;
	}
	// Invalidated before anything is allocated, so a failure below leaves no target and no claim
	// to hold a picture; the next Draw tries again.
	m_bHeldValid = false;
	m_pTarget = nullptr;
	m_pTexture = nullptr;
	m_pPicture = nullptr;
	zoxRHIState* state = zoxRHI::cState;
	zoxRefCountPtr<zoxRHITexture> texture =
		state->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, width, height, 1, 1);
	if (!texture) {
		return false;
	}
	zoxRefCountPtr<zoxRHIRenderTarget> target =
		state->AllocateRenderTarget(width, height, zoxRHIRenderTarget::BUFFER_COLOR, 1);
	if (!target) {
		return false;
	}
	target->AddColorAttachment(0, texture.Get(), RPF_RGBA8, 0);
	if (!target->IsComplete()) {
		return false;
	}
	m_pTexture = texture;
	m_pTarget = target;
	m_pPicture =
		state->Allocate2DTexture(nullptr, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST, RPF_RGBA8, 0, width, height, 1, 1);
	return true;
}

// At most one kind is pending at a time. Two quads, two texts and a quad make three draws: the
// first text flushes the quads, the last quad flushes the texts, and the end flushes that quad.
template <typename Keep>
void zoxOverlayCache::DrawItems(zoxFont* font, Keep&& keep, float* bounds) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	bool quadsPending = false;
	bool textsPending = false;
	const auto flushQuads = [&] {
		if (quadsPending) {
			GrowByPending(bounds);
			BindWhite();
			batch->DrawElements();
			quadsPending = false;
		}
	};
	const auto flushTexts = [&] {
		if (textsPending) {
			GrowByPending(bounds);
			font->DrawAppended();
			textsPending = false;
		}
	};
	zoxRHI::cShaders->SetDefaultShaders();
	for (uint32_t i = 0; i < m_frame.items.size(); ++i) {
		if (!keep(i)) {
			continue;
		}
		const item_s& item = m_frame.items[i];
		if (item.text) {
			flushQuads();
			// Without a font the texts are skipped and the quads still drawn.
			if (font != nullptr &&
				font->AppendString(m_frame.Text(item), item.x, item.y, 1.0f, false, item.colour, item.colour)) {
				textsPending = true;
			}
		} else {
			flushTexts();
			batch->AddQuad(item.x, item.y, item.width, item.height, item.colour);
			quadsPending = true;
			if (batch->VertexCount() - batch->VertexStart() >= QUAD_FLUSH_VERTICES) {
				flushQuads();
			}
		}
	}
	flushQuads();
	flushTexts();
}

void zoxOverlayCache::Redraw(zoxFont* font, int32_t width, int32_t height) {
	zoxRHIState* state = zoxRHI::cState;
	const zoxRHIState::viewportRect_t viewport = state->GetViewPortRect();
	float clearColour[4];
	state->GetClearColor(clearColour);
	// A scissor left on would limit both the clear and the drawing to its rectangle.
	state->SetScissorRectState(false);
	state->BindRenderTarget(m_pTarget.Get(), 1u);
	// Transparent black lets the frame show through wherever nothing is drawn. The caller's clear
	// colour goes back right after the clear.
	state->SetClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	state->ClearBuffer(zoxRHIState::BUFFER_COLOR);
	state->SetClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
	state->SetViewport(0, 0, width, height);
	PremultiplyingBlend(state);

	// Bounds start inside out so that the first vertex sets them. For 800 by 600 they begin at
	// 800, 800, 0, 0, and if nothing is drawn Draw finds right below left and skips the quad.
	m_bounds[0] = m_bounds[1] = static_cast<float>(std::max(width, height));
	m_bounds[2] = m_bounds[3] = 0.0f;
	DrawItems(font, [this](uint32_t i) { return !IsLive(i); }, m_bounds);

	// Copied while the target is still bound: CopyRenderTarget puts the
	// window's frame buffer back.
	m_bPictureCopied = false;
	if (zoxRHI2DTexture* picture = m_pPicture ? m_pPicture->Get2DTexture() : nullptr) {
		state->SetActiveTexture(0);
		picture->CopyRenderTarget(m_pTarget.Get(), 0, 0, 0);
		m_bPictureCopied = true;
	}
	state->UnBindRenderTarget();
	state->SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);

	m_held.Clear();
	for (uint32_t i = 0; i < m_frame.items.size(); ++i) {
		if (IsLive(i)) {
			continue;
		}
		item_s item = m_frame.items[i];
		if (item.text) {
			// Offsets are made anew because live texts are left out: after a live "12", which
			// takes three bytes, a text at offset 3 in the frame lands at 0 here.
			item.offset = static_cast<uint32_t>(m_held.bytes.size());
			const char* text = m_frame.Text(m_frame.items[i]);
			m_held.bytes.insert(m_held.bytes.end(), text, text + item.length + 1);
		}
		m_held.items.push_back(item);
	}
	m_iHeldWidth = width;
	m_iHeldHeight = height;
	m_pHeldFont = font;
	m_uHeldFontClears = zoxFont::ClearCount();
	m_bHeldValid = true;
	m_uRedraws += 1;
}

void zoxOverlayCache::DrawLiveTexts(zoxFont* font) {
	if (font == nullptr) {
		return;
	}
	bool appended = false;
	for (uint32_t i = 0; i < m_frame.items.size(); ++i) {
		if (!IsLive(i)) {
			continue;
		}
		const item_s& item = m_frame.items[i];
		appended |= font->AppendString(m_frame.Text(item), item.x, item.y, 1.0f, false, item.colour, item.colour);
		m_uLiveTexts += 1;
	}
	if (appended) {
		font->DrawAppended();
	}
}

void zoxOverlayCache::Draw(zoxFont* font) {
	m_uLiveTexts = 0;
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || m_frame.items.empty()) {
		return;
	}
	TrackChanges();
	const zoxRHIState::viewportRect_t viewport = state->GetViewPortRect();
	const int32_t width = viewport.width;
	const int32_t height = viewport.height;
	if (!HoldsPicture(width, height, font)) {
		if (width <= 0 || height <= 0 || !MakeTarget(width, height)) {
			DrawDirect(font);
			return;
		}
		Redraw(font, width, height);
	}

	// Whole pixels around what the target holds, within the viewport.
	const float left = std::floor(std::max(m_bounds[0], 0.0f));
	// Rounding outwards keeps partly covered edge pixels: 10.4 to 20.2 becomes 10 to 21. Whole
	// edges also keep one texel to one pixel.
	const float top = std::floor(std::max(m_bounds[1], 0.0f));
	const float right = std::ceil(std::min(m_bounds[2], static_cast<float>(width)));
	const float bottom = std::ceil(std::min(m_bounds[3], static_cast<float>(height)));
	if (right > left && bottom > top) {
		CompositeBlend(state);
		zoxRHI::cShaders->SetDefaultShaders();
		state->SetActiveTexture(0);
		state->BindTexture(m_bPictureCopied ? m_pPicture.Get() : m_pTexture.Get());
		// The target's rows run upwards from the bottom of the viewport.
		const float w = static_cast<float>(width);
		const float h = static_cast<float>(height);
		// For a height of 600, a top of 0 samples v = 1 and a bottom of 150 samples v = 0.75.
		zoxRender::cVertexBatch->AddQuad(left, top, 0.0f, right - left, bottom - top, left / w, 1.0f - top / h,
			right / w, 1.0f - bottom / h, zoxColor::white);
		zoxRender::cVertexBatch->DrawElements();
	}
	// Live texts are not premultiplied, so the ordinary blend has to be back before they are
	// drawn.
	OverlayBlend(state);
	DrawLiveTexts(font);
}

void zoxOverlayCache::DrawDirect(zoxFont* font) {
	if (zoxRHI::cState == nullptr) {
		return;
	}
	OverlayBlend(zoxRHI::cState);
	// Keeps every item, so neither TrackChanges nor IsLive is needed, and no bounds are gathered.
	DrawItems(font, [](uint32_t) { return true; }, nullptr);
}

void zoxOverlayCache::OnRHIRelease() {
	m_pTarget = nullptr;
	m_pTexture = nullptr;
	m_pPicture = nullptr;
	m_bPictureCopied = false;
	// The frame's items stay, so a Draw after the release can rebuild the target from them.
	m_bHeldValid = false;
}
