/*
 * Draws full-screen and free-standing quads, copies a render target into a texture, and prints
 * world text and queued statistics. Most of the drawing puts its matrices into the shared view
 * uniform block, either by a lasting copy or by an override that ends with its scope, and then
 * submits through the shared vertex batch. Without that block the functions that need it return
 * before drawing. Statistics are queued first, laid out and drawn by ProcessStatsText, and stay
 * queued until ClearStatTexts.
 */
#include "renderer/zoxRenderUtils.h"

#include "core/zoxConsole.h"
#include "framework/zoxAssert.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStack.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureRenderResource.h"
#include "renderer/zoxVertexBuffer.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <cstdarg>
#include <cstring>
#include <numbers>

namespace {

constexpr int RHI_MAX_COLORATTACHMENTS = zoxRHIRenderTarget::MAX_COLOR_ATTACHMENTS;
// BindRenderTarget's selection of all four colour attachments.
constexpr unsigned int ALL_ATTACHMENTS = 15;
// Byte offsets of the two matrices in the view block. The plain copies, the scoped overrides and
// the read in Draw3DText all use them, so they have to agree with the block's layout.
constexpr unsigned int PROJECTION_OFFSET = 0;
constexpr unsigned int MODELVIEW_OFFSET = 64;

using projectionOverride_t = zoxAutoRenderViewUniformBufferField<zoxMatrix, PROJECTION_OFFSET>;
using modelViewOverride_t = zoxAutoRenderViewUniformBufferField<zoxMatrix, MODELVIEW_OFFSET>;

zoxStack<queuedStatsText_t> g_cQueuedStatsText(zoxRenderUtils::STATS_STACK_STEP);
// Scratch buffers shared by all calls: each new text overwrites the last, so the two formatting
// functions cannot run on several threads at once.
char g_szStatsText[zoxRenderUtils::TEXT_BUFFER_SIZE];
char g_sz3DText[zoxRenderUtils::TEXT_BUFFER_SIZE];

// The window size, not the viewport's; the two differ while a smaller render target is being
// drawn. Without an application object both values are 0.
float WindowWidth() { return zoxPlatform::cApp ? static_cast<float>(zoxPlatform::cApp->m_iWidth) : 0.0f; }
float WindowHeight() { return zoxPlatform::cApp ? static_cast<float>(zoxPlatform::cApp->m_iHeight) : 0.0f; }

bool Reversed() { return zoxRHI::cCtx != nullptr && zoxRHI::cCtx->ReversedDC(); }

// The scoped overrides need the block's device buffer; without it there is
// nothing that would place the vertices.
bool HaveViewBlock() { return zoxRenderView::g_cUniformBuffer.BufferPtr().IsValid(); }

// Writes straight into the block, and the matrix stays there until something else replaces it.
// Callers that must leave the view as they found it use the override types instead.
void CopyIntoViewBlock(const zoxMatrix& matrix, unsigned int offset) {
	const zoxSharedPtr<zoxRHIUniformBuffer>& block = zoxRenderView::g_cUniformBuffer.BufferPtr();
	if (!block.IsValid()) {
		return;
	}
	block->Copy(&matrix, offset, sizeof(zoxMatrix));
}

zoxMatrix Ortho(float left, float right, float bottom, float top) {
	zoxMatrix matrix;
	// Quads at z = 0 fall in the middle of the -1 to 1 depth range. Callers pass the larger y as
	// bottom and 0 as top, which makes y grow downwards.
	matrix.SetOrtho(left, right, bottom, top, -1.0f, 1.0f);
	return matrix;
}

void BindWhiteTexture() {
	// With no white texture the previous binding stays, and the quad is drawn with that.
	if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
		white->Bind();
	}
}

// Quads over the whole target: no depth test or writes, no culling.
void NoDepthNoCull(zoxRHIState* state) {
	state->SetDepth(false);
	state->SetDepthMask(0);
	state->SetCull(false);
}

zoxFont* ConsoleFont() { return zox::cConsole ? zox::cConsole->GetFont() : nullptr; }

}

// ---------------------------------------------------------------------------
// Matrices

void zoxRenderUtils::SetProjectionMatrix(const zoxMatrix& matrix) { CopyIntoViewBlock(matrix, PROJECTION_OFFSET); }

void zoxRenderUtils::SetModelViewMatrix(const zoxMatrix& matrix) { CopyIntoViewBlock(matrix, MODELVIEW_OFFSET); }

void zoxRenderUtils::SetOrtho(float left, float top, float right, float bottom) {
	// The whole orthographic transform goes into the model-view slot and the projection gets a
	// default matrix. Both have to be written, since a leftover perspective projection would still
	// act on the vertices.
	SetProjectionMatrix(zoxMatrix());
	SetModelViewMatrix(Ortho(left, right, bottom, top));
}

// One unit per viewport pixel, with the origin at the top left.
void zoxRenderUtils::SetOrtho() {
	const zoxRHIState::viewportRect_t viewport = zoxRHI::CurrentViewport();
	SetOrtho(0.0f, 0.0f, static_cast<float>(viewport.width), static_cast<float>(viewport.height));
}

// ---------------------------------------------------------------------------
// Quads

void zoxRenderUtils::DrawScreenQuad(float x, float y, float width, float height, const zoxColor& colour) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || !HaveViewBlock()) {
		return;
	}
	// Scissor and viewport are reset so that settings left from a render target cannot cut or
	// shrink the quad. They are not put back afterwards.
	state->SetScissorRectState(false);
	state->ClearScissorRect();
	state->ResetViewPort();
	const float windowWidth = WindowWidth();
	const float windowHeight = WindowHeight();
	// Both overrides are named locals, so they last until the function returns; the draw call has
	// to stay inside their scope.
	projectionOverride_t projection{zoxMatrix()};
	modelViewOverride_t modelView{Ortho(0.0f, windowWidth, windowHeight, 0.0f)};
	const bool reversed = Reversed();
	// Width and height fall back separately: width 0 with height 100 gives a strip across the
	// whole window. A reversed device swaps the v coordinates, not the positions.
	zoxRender::cVertexBatch->AddQuad(x, y, 0.0f, width == 0.0f ? windowWidth : width,
		height == 0.0f ? windowHeight : height, 0.0f, reversed ? 1.0f : 0.0f, 1.0f, reversed ? 0.0f : 1.0f, colour);
	NoDepthNoCull(state);
	zoxRender::cVertexBatch->DrawElements();
	// Only depth writes come back on. The depth test and culling stay off, so a later draw that
	// needs them has to set them.
	state->SetDepthMask(1);
}

void zoxRenderUtils::DrawScreenQuad(const zoxColor& colour) { DrawScreenQuad(0.0f, 0.0f, 0.0f, 0.0f, colour); }

renderRect_t zoxRenderUtils::FixedRatioRect(float windowWidth, float windowHeight, float ratioWidth,
	float ratioHeight) {
	renderRect_t rect;
	// A window wider than the ratio limits the height: 1920 x 1080 at 4:3 gives 1440 x 1080 at x
	// 240. Otherwise the width limits: 1280 x 1024 at 16:9 gives 1280 x 720 at y 152. A 0 x 0
	// window makes the quotient NaN, the comparison fails, and the second branch yields an empty
	// rectangle if ratioWidth is not 0.
	if (windowWidth / windowHeight > ratioWidth / ratioHeight) {
		rect.width = ratioWidth * windowHeight / ratioHeight;
		rect.height = windowHeight;
	} else {
		rect.width = windowWidth;
		rect.height = ratioHeight * windowWidth / ratioWidth;
	}
	rect.x = rect.width < windowWidth ? (windowWidth - rect.width) * 0.5f : 0.0f;
	rect.y = rect.height < windowHeight ? (windowHeight - rect.height) * 0.5f : 0.0f;
	return rect;
}

void zoxRenderUtils::DrawScreenFixedRatioQuad(float ratioWidth, float ratioHeight, const zoxColor& colour) {
	if (zoxRHI::cState == nullptr || !HaveViewBlock()) {
		return;
	}
	// This replaces the block's matrices for good, unlike the scoped overrides of the other screen
	// quads. It spans the viewport while the rectangle is measured from the window, so the result
	// is centred when the viewport covers the window.
	SetOrtho();
	const renderRect_t rect = FixedRatioRect(WindowWidth(), WindowHeight(), ratioWidth, ratioHeight);
	zoxRender::cVertexBatch->AddQuad(rect.x, rect.y, 0.0f, rect.width, rect.height, 0.0f, 0.0f, 1.0f, 1.0f, colour);
	zoxRender::cVertexBatch->DrawElements();
}

void zoxRenderUtils::DrawViewportQuad(const zoxColor& colour) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || !HaveViewBlock()) {
		return;
	}
	// Viewport and scissor are used as they stand. That lets ResolveRenderTargetToTexture fill its
	// target, where DrawScreenQuad would switch back to the window.
	const zoxRHIState::viewportRect_t viewport = zoxRHI::CurrentViewport();
	const float width = static_cast<float>(viewport.width);
	const float height = static_cast<float>(viewport.height);
	projectionOverride_t projection{zoxMatrix()};
	modelViewOverride_t modelView{Ortho(0.0f, width, height, 0.0f)};
	const bool reversed = Reversed();
	zoxRender::cVertexBatch->AddQuad(0.0f, 0.0f, 0.0f, width, height, 0.0f, reversed ? 1.0f : 0.0f, 1.0f,
		reversed ? 0.0f : 1.0f, colour);
	NoDepthNoCull(state);
	zoxRender::cVertexBatch->DrawElements();
}

// A NaN opacity fails the first comparison and so ends as 0, fully transparent. The byte is cut,
// not rounded: 0.5 gives 127.
void zoxRenderUtils::DrawBlackOverlay(float opacity) {
	// Outside 0-1 the byte would wrap round (1.5 would give a half-clear overlay).
	float clamped = opacity > 0.0f ? opacity : 0.0f;
	if (clamped > 1.0f) {
		clamped = 1.0f;
	}
	// Bound before the quad because DrawScreenQuad draws with the current texture, and the last
	// picture would show through the overlay.
	BindWhiteTexture();
	DrawScreenQuad(zoxColor(0, 0, 0, static_cast<uint8_t>(static_cast<int>(clamped * 255.0f))));
}

void zoxRenderUtils::DrawTexturedQuad(const zoxVec2& a, const zoxVec2& b, float z0, float z1,
	const zoxColor& colour) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	// A wall standing on the line from a to b: u runs from a to b and v from z0 to z1, so z0 is
	// the edge with the texture's first row. Swapping a and b mirrors the picture and turns the
	// winding round.
	batch->AddVertex(a.x, a.y, z0, 0.0f, 0.0f, colour);
	batch->AddVertex(b.x, b.y, z0, 1.0f, 0.0f, colour);
	batch->AddVertex(a.x, a.y, z1, 0.0f, 1.0f, colour);
	batch->AddVertex(b.x, b.y, z1, 1.0f, 1.0f, colour);
	batch->AddTriangle(0, 1, 2);
	batch->AddTriangle(2, 1, 3);
	batch->DrawElements();
}

void zoxRenderUtils::DrawQuad(const zoxVec2& a, const zoxVec2& b, float z0, float z1, const zoxColor& colour) {
	BindWhiteTexture();
	DrawTexturedQuad(a, b, z0, z1, colour);
}

void zoxRenderUtils::DrawQuad(const zoxVec3& p0, const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3,
	const zoxColor& colour) {
	BindWhiteTexture();
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	// The points go row by row, not round the outline: p0 and p1 form one edge, p2 and p3 the
	// opposite one. In outline order the two triangles would overlap and leave part of the area
	// empty.
	batch->AddVertex(p0, 0.0f, 0.0f, colour);
	batch->AddVertex(p1, 1.0f, 0.0f, colour);
	batch->AddVertex(p2, 0.0f, 1.0f, colour);
	batch->AddVertex(p3, 1.0f, 1.0f, colour);
	batch->AddTriangle(0, 2, 1);
	batch->AddTriangle(1, 2, 3);
	batch->DrawElements();
}

// ---------------------------------------------------------------------------
// Scissor and render targets

scissorRect_t zoxRenderUtils::ScissorFromScreenRect(int32_t viewportX, int32_t viewportY, int32_t viewportHeight,
	int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
	// Widened by a pixel each side and flipped to the bottom-left origin; the
	// size is measured from the unclamped corner.
	const int64_t a = int64_t{x1} - 1 - viewportX;
	const int64_t b = int64_t{viewportHeight} - 1 - y2;
	// With a 480-high viewport at the origin, (10, 20)-(109, 59) gives x 9, y 420, width 101 and
	// height 41.
	const int64_t width = (int64_t{x2} + 1) - a;
	const int64_t height = (int64_t{viewportHeight} + viewportY + 1 - y1) - b;
	// A corner at x1 = 0 computes to -1 and is raised to 0, while the width keeps the extra pixel.
	// An inverted rectangle with a negative size becomes empty instead of reaching the device as a
	// negative number.
	auto clamp = [](int64_t value) {
		if (value < 0) {
			return int32_t{0};
		}
		return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
	};
	return scissorRect_t{clamp(a), clamp(b), clamp(width), clamp(height)};
}

void zoxRenderUtils::SetScissorScreenRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	const zoxRHIState::viewportRect_t viewport = state->GetViewPortRect();
	const scissorRect_t rect = ScissorFromScreenRect(viewport.x, viewport.y, viewport.height, x1, y1, x2, y2);
	// The scissor test is not switched on here. The caller has to have done so, because the state
	// drops the rectangle while the test is off.
	state->SetScissorRect(rect.x, rect.y, rect.width, rect.height);
}

void zoxRenderUtils::BindAndPrepareRenderTarget(zoxRHIRenderTarget* target, float red, float green, float blue,
	float alpha, bool clear) {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || target == nullptr) {
		return;
	}
	if (clear) {
		state->BindAndClearRenderTarget(target, red, green, blue, alpha, ALL_ATTACHMENTS);
	} else {
		state->BindRenderTarget(target, ALL_ATTACHMENTS);
	}
	// Viewport and scissor follow the target's size, or drawing would keep the extent of whatever
	// was bound before. The four colour values matter only when clear is set.
	state->SetViewport(0, 0, target->Width(), target->Height());
	// The state ignores a rectangle while the test is off: switch it on first.
	state->SetScissorRectState(true);
	state->SetScissorRect(0, 0, target->Width(), target->Height());
}

void zoxRenderUtils::ResolveRenderTargetToTexture(zoxRHIRenderTarget* pSourceRenderTarget,
	zoxRHI2DTexture* pDest2DTexture, int nWhichAttachment) {
	zoxAssert(pSourceRenderTarget);
	zoxAssert(pDest2DTexture);
	zoxAssert(nWhichAttachment >= 0 && nWhichAttachment < RHI_MAX_COLORATTACHMENTS);
	zoxRHIState* state = zoxRHI::cState;
	// An assertion answered with "Continue" must not go on to read through null.
	if (pSourceRenderTarget == nullptr || pDest2DTexture == nullptr || nWhichAttachment < 0 ||
		nWhichAttachment >= RHI_MAX_COLORATTACHMENTS || state == nullptr) {
		return;
	}
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	// Blending off makes the copy replace the destination, alpha included. Texture unit 0 is
	// selected here because BindTexture further down names no unit. None of these settings is
	// restored.
	state->SetBlend(false);
	state->SetActiveTexture(0);
	state->SetMSAA(false);

	const int32_t width = pDest2DTexture->Width();
	const int32_t height = pDest2DTexture->Height();
	// The counted pointer keeps this target busy until the function ends, so no other fetch can be
	// lent it during the copy.
	zoxRefCountPtr<zoxRHIRenderTarget> target(
		zoxRenderTargetCache::FetchRenderTargetCache(width, height, zoxRHIRenderTarget::BUFFER_COLOR));
	if (!target.IsValid()) {
		return;
	}
	// The destination stays attached when the function returns. If it came from the texture pool,
	// it counts as held until this target is stripped for reuse or ages out.
	target->AddColorAttachment(0, pDest2DTexture, pDest2DTexture->PixelFormat(), 0);
	state->BindAndClearRenderTarget(target.Get(), 0.0f, 0.0f, 0.0f, 1.0f, ALL_ATTACHMENTS);
	// DrawViewportQuad takes its size from this viewport, so it has to be set before the draw. The
	// quad spans the full 0 to 1 texture range, so a 1280 x 720 source is scaled to fit a 640 x
	// 360 destination.
	state->SetViewport(0, 0, target->Width(), target->Height());
	state->SetScissorRectState(true);
	state->SetScissorRect(0, 0, target->Width(), target->Height());
	state->BindTexture(pSourceRenderTarget->ColorTexture(nWhichAttachment));
	DrawViewportQuad(zoxColor::white);
	state->UnBindRenderTarget();
}

// ---------------------------------------------------------------------------
// Text

void zoxRenderUtils::Draw3DText(const zoxMatrix& orientation, float scale, const zoxVec3& position,
	const zoxColor& colour, const char* format, ...) {
	if (format == nullptr || !HaveViewBlock()) {
		return;
	}
	va_list args;
	va_start(args, format);
	zoxStr::VSNPrintf(g_sz3DText, sizeof(g_sz3DText), format, args);
	va_end(args);

	// The font draws in x right, y down on the z = 0 plane; stand it up in
	// the world (+y forward, +z up) facing the reader.
	zoxMatrix matrix = zoxMatrix(std::numbers::pi_v<float>, 2) *
		(zoxMatrix(std::numbers::pi_v<float> * 0.5f, 0) * orientation);
	// Set after the rotations are combined, so the position is taken as given and not turned with
	// the text.
	matrix.SetTranslation(position);
	zoxMatrix current;
	const unsigned char* block =
		static_cast<const unsigned char*>(zoxRenderView::g_cUniformBuffer.BufferPtr()->LocalBuffer());
	if (block != nullptr) {
		// The current view is read from the block's local copy. If there is none, the default
		// matrix stands in for it.
		std::memcpy(&current, block + MODELVIEW_OFFSET, sizeof(zoxMatrix));
	}
	// The text's own placement comes first in the product and the current view second. The
	// override ends on return, so the caller's view is back for the next draw.
	modelViewOverride_t modelView{matrix * current};
	if (zoxFont* font = ConsoleFont()) {
		font->DrawString(g_sz3DText, 0.0f, 0.0f, scale, false, colour);
	}
}

void zoxRenderUtils::PrintStatsText(const char* label, const char* format, ...) {
	g_szStatsText[0] = '\0';
	if (format != nullptr) {
		va_list args;
		va_start(args, format);
		zoxStr::VSNPrintf(g_szStatsText, sizeof(g_szStatsText), format, args);
		va_end(args);
	}
	// All three fields are written, so nothing from an earlier use of the slot can show. A null
	// label or format becomes an empty string, which the layout skips.
	queuedStatsText_t* line = g_cQueuedStatsText.Get();
	line->label = label != nullptr ? label : "";
	line->value = g_szStatsText;
	line->spacing = false;
}

void zoxRenderUtils::AddDebugLineSpacing() {
	queuedStatsText_t* line = g_cQueuedStatsText.Get();
	// The blank row comes from the two empty strings: LayoutStatsText emits nothing for them but
	// still moves down one line.
	line->label = "";
	line->value = "";
	line->spacing = true;
}

// ProcessStatsText leaves the queue as it is, so this has to be called between frames or the lines
// pile up.
void zoxRenderUtils::ClearStatTexts() { g_cQueuedStatsText.Reset(); }

uint32_t zoxRenderUtils::QueuedStatsCount() { return g_cQueuedStatsText.Length(); }

// The index has to be below QueuedStatsCount.
const queuedStatsText_t& zoxRenderUtils::QueuedStats(uint32_t index) { return g_cQueuedStatsText[index]; }

float zoxRenderUtils::StatsValueX(uint32_t labelLength) {
	const uint64_t needed = uint64_t{labelLength} * STATS_CHAR_WIDTH;
	const uint64_t first = static_cast<uint64_t>(STATS_VALUE_X);
	if (needed <= first) {
		return STATS_VALUE_X;
	}
	const uint64_t step = static_cast<uint64_t>(STATS_VALUE_STEP);
	// Rounds up to whole steps, so values after labels of similar length share a column. If the
	// first column were 200 and the step 50, a label needing 210 would give (10 + 49) / 50 = 1
	// step and a value at 250.
	const uint64_t steps = (needed - first + step - 1) / step;
	return static_cast<float>(first + steps * step);
}

void zoxRenderUtils::LayoutStatsText(const queuedStatsText_t* lines, uint32_t count,
	std::vector<statsTextDraw_t>& out) {
	// Results are appended to out, which is not cleared first. The entries hold pointers into the
	// strings of lines, so those must stay unchanged until the text has been drawn.
	float y = STATS_TOP;
	for (uint32_t i = 0; i < count; ++i) {
		const queuedStatsText_t& line = lines[i];
		if (!line.label.IsEmpty()) {
			out.push_back({line.label.c_str(), STATS_LABEL_X, y, zoxColor(0, 255, 0, 255)});
		}
		if (!line.value.IsEmpty()) {
			out.push_back({line.value.c_str(), StatsValueX(static_cast<uint32_t>(line.label.Length())), y,
				zoxColor(255, 255, 0, 255)});
		}
		y += STATS_LINE_STEP;
	}
}

void zoxRenderUtils::ProcessStatsText() {
	const uint32_t count = g_cQueuedStatsText.Length();
	if (count == 0 || !HaveViewBlock()) {
		return;
	}
	const zoxRHIState::viewportRect_t viewport = zoxRHI::CurrentViewport();
	projectionOverride_t projection{zoxMatrix()};
	modelViewOverride_t modelView{
		Ortho(0.0f, static_cast<float>(viewport.width), static_cast<float>(viewport.height), 0.0f)};
	zoxFont* font = ConsoleFont();
	if (font == nullptr) {
		return;
	}
	std::vector<statsTextDraw_t> draws;
	// The draws point into the queue, so nothing may be queued or cleared before the loop below
	// has finished.
	LayoutStatsText(g_cQueuedStatsText.begin(), count, draws);
	for (const statsTextDraw_t& draw : draws) {
		font->DrawString(draw.text, draw.x, draw.y, 1.0f, false, draw.colour);
	}
}

// ---------------------------------------------------------------------------
// Frustum-corner quad

void zoxRenderUtils::BuildFrustumCornerVertices(float windowWidth, float windowHeight, bool reversed,
	const zoxColor& colour, frustumCornerVertex_t (&out)[4]) {
	const float top = reversed ? 1.0f : 0.0f;
	const float bottom = reversed ? 0.0f : 1.0f;
	// Corners go top-left, top-right, bottom-left, bottom-right. The last field repeats that
	// number for the shader, so the order has to match frustumCornerIndices and the shader's
	// corner data.
	out[0] = {0.0f, 0.0f, 0.0f, 0.0f, top, colour, 0};
	out[1] = {windowWidth, 0.0f, 0.0f, 1.0f, top, colour, 1};
	out[2] = {0.0f, windowHeight, 0.0f, 0.0f, bottom, colour, 2};
	out[3] = {windowWidth, windowHeight, 0.0f, 1.0f, bottom, colour, 3};
}

// Draws from its own buffers, which are kept between calls, instead of the shared batch. It sets
// neither shader nor texture, so the caller binds both first.
void zoxRenderUtils::DrawScreenQuadWithFrustumCorners(const zoxColor& colour) {
	static zoxGlobalRenderResource<zoxVertexBuffer> g_cVertexBuffer;
	static zoxGlobalRenderResource<zoxIndexBuffer> g_cIndexBuffer;
	static zoxColor g_cPrevColor(0, 0, 0, 255);
	// The offsets follow the field sizes: 12 bytes of position, 8 of texture coordinates, 4 of
	// colour, then the corner number at 24. They have to change together with
	// frustumCornerVertex_t.
	static const rhiVertexLayoutInfo_t vtxLayout[4] = {
		{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
		{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
		{RVA_ATTRIB2, RVET_UBYTE4N, 20, 0},
		{RVA_ATTRIB3, RVET_INT1, 24, 0},
	};

	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr || !HaveViewBlock()) {
		return;
	}
	if (!g_cIndexBuffer.m_pBuffer.IsValid()) {
		uint16_t indices[6];
		std::memcpy(indices, frustumCornerIndices, sizeof(indices));
		g_cIndexBuffer.m_pBuffer = state->AllocateIndexBuffer(indices, 6, sizeof(uint16_t), RBOU_STATIC);
	}
	const float windowWidth = WindowWidth();
	const float windowHeight = WindowHeight();
	frustumCornerVertex_t vertices[4];
	BuildFrustumCornerVertices(windowWidth, windowHeight, Reversed(), colour, vertices);
	if (!g_cVertexBuffer.m_pBuffer.IsValid()) {
		// Dynamic: a new colour rewrites the vertices in place, and the
		// device refuses to map a static buffer.
		g_cVertexBuffer.m_pBuffer =
			state->AllocateVertexBuffer(vertices, 4, sizeof(frustumCornerVertex_t), RBOU_DYNAMIC);
		g_cPrevColor = colour;
	} else if (colour != g_cPrevColor) {
		// The remembered colour changes only after a successful map, so a failed one is tried
		// again on the next call.
		if (void* mapped = g_cVertexBuffer.m_pBuffer->Map(RBAT_WRITE_ONLY, true, 0, 0)) {
			std::memcpy(mapped, vertices, sizeof(vertices));
			g_cVertexBuffer.m_pBuffer->UnMap();
			g_cPrevColor = colour;
		}
	}
	// Either allocation may have failed; the buffer is then still invalid and the next call asks
	// for it again.
	if (!g_cVertexBuffer.m_pBuffer.IsValid() || !g_cIndexBuffer.m_pBuffer.IsValid()) {
		return;
	}
	projectionOverride_t projection{zoxMatrix()};
	modelViewOverride_t modelView{Ortho(0.0f, windowWidth, windowHeight, 0.0f)};
	NoDepthNoCull(state);
	state->DrawIndexedGeometry(RGT_TRIANGLES, g_cVertexBuffer.m_pBuffer.Get(), g_cIndexBuffer.m_pBuffer.Get(),
		vtxLayout, 4, 6, 0);
	state->SetDepthMask(1);
}
