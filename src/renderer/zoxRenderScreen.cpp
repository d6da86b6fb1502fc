/*
 * Lays flat pictures out on a virtual screen and maps that screen onto the viewport. SetOrtho
 * stores the virtual size, which the aspect, coordinate and stretch calculations then read, so a
 * call with another size changes them all. FitAspect does the arithmetic for the 4:3 area, and the
 * other methods turn its margins into a projection, a mouse position or a widened quad. Drawing
 * ends in AppendAndDrawQuad, which uses the texture bound at that moment.
 */
#include "renderer/zoxRenderScreen.h"

#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

namespace {

zoxRenderScreenLocal renderScreen;

// Four corners (top-left, top-right, bottom-left, bottom-right) as two
// triangles, drawn with whatever texture is bound.
void AppendAndDrawQuad(float x, float y, float w, float h, float uLeft, float uRight, float vTop, float vBottom,
	const zoxColor& colour) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	batch->AddVertex(x, y, 0.0f, uLeft, vTop, colour);
	batch->AddVertex(x + w, y, 0.0f, uRight, vTop, colour);
	batch->AddVertex(x, y + h, 0.0f, uLeft, vBottom, colour);
	batch->AddVertex(x + w, y + h, 0.0f, uRight, vBottom, colour);
	batch->AddTriangle(0, 2, 1);
	batch->AddTriangle(1, 2, 3);
	batch->DrawElements();
}

}

zoxRenderScreen* zoxRender::cScreen = &renderScreen;

void zoxRenderScreen::FitAspect(int32_t viewportWidth, int32_t viewportHeight, float virtualWidth,
	float virtualHeight, float& x, float& y, float& w, float& h) {
	// No viewport yet: nothing to fit to, and the ratio would divide by zero.
	if (viewportWidth <= 0 || viewportHeight <= 0) {
		return;
	}
	// Needs 64 bits: a width of 32768 times 65536 no longer fits a signed 32-bit integer. The
	// division truncates, so 1024 x 768 gives exactly 87381.
	const int64_t ratio = (int64_t{viewportWidth} * 65536) / viewportHeight;
	if (ratio == ASPECT_4_3) {
		return;
	}
	const float aspect = static_cast<float>(ratio) / 65536.0f;
	if (ratio >= ASPECT_4_3 + 1) {
		// Wider than 4:3: shrink across and centre. For 1280 x 720 and a 640-wide screen k is
		// about 0.75, so x 0 becomes 80 and w 640 becomes 480.
		const float k = 4.0f / (3.0f * aspect);
		x = x * k + (virtualWidth - k * virtualWidth) / 2.0f;
		w = k * w;
	} else {
		// Narrower than 4:3: d is the height left for the area, 384 at 1280 x 1024 for 640 x 480,
		// so y 0 becomes 48. It comes from the width alone, so the virtual screen itself has to be
		// 4:3.
		const float d = 3.0f * virtualWidth / (4.0f * aspect);
		y = y * d / virtualHeight + (virtualHeight - d) / 2.0f;
		h = h * d / virtualHeight;
	}
}

void zoxRenderScreen::DrawQuad(float x, float w, float y, float h) {
	AppendAndDrawQuad(x, y, w, h, 0.0f, 1.0f, 0.0f, 1.0f, zoxColor::white);
}

void zoxRenderScreen::DrawQuad(float x, float w, float y, float h, const zoxColor& colour) {
	AppendAndDrawQuad(x, y, w, h, 0.0f, 1.0f, 0.0f, 1.0f, colour);
}

void zoxRenderScreen::DrawQuad(float x, float w, float y, float h, float uLeft, float uRight, float vTop,
	float vBottom, const zoxColor& colour) {
	AppendAndDrawQuad(x, y, w, h, uLeft, uRight, vTop, vBottom, colour);
}

void zoxRenderScreenLocal::SetAspectDimentions(float& x, float& y, float& w, float& h) {
	const zoxRHIState::viewportRect_t viewport = zoxRHI::CurrentViewport();
	FitAspect(viewport.width, viewport.height, m_fWidth, m_fHeight, x, y, w, h);
}

void zoxRenderScreenLocal::SetOrtho(bool stretch, float width, float height) {
	m_fWidth = width;
	m_fHeight = height;
	if (stretch) {
		zoxRenderUtils::SetOrtho(0.0f, 0.0f, width, height);
		return;
	}
	float x = 0.0f, y = 0.0f, w = width, h = height;
	SetAspectDimentions(x, y, w, h);
	// CoordsToRenderScreenCoords reproduces this range for the mouse, so the two formulas have to
	// change together.
	zoxRenderUtils::SetOrtho(-x, -y, width + x, height + y);
}

void zoxRenderScreenLocal::CoordsToRenderScreenCoords(float& x, float& y, bool aspect) {
	const zoxRHIState::viewportRect_t viewport = zoxRHI::CurrentViewport();
	if (viewport.width <= 0 || viewport.height <= 0) {
		return;
	}
	const float vw = static_cast<float>(viewport.width);
	const float vh = static_cast<float>(viewport.height);
	float ax = 0.0f, ay = 0.0f, aw = m_fWidth, ah = m_fHeight;
	if (aspect) {
		// With ax 80 and aw 480 the x below runs from -80 at the left edge to 720 at the right,
		// the range of an unstretched SetOrtho. Pass aspect as true when the projection was set
		// without stretch.
		SetAspectDimentions(ax, ay, aw, ah);
	}
	// Without correction (a, w) stay (0, W), which gives W * x / vw.
	x = (2.0f * m_fWidth - aw) * (x / vw) - ax;
	y = (2.0f * m_fHeight - ah) * (y / vh) - ay;
}

void zoxRenderScreenLocal::DrawTexture(zoxTextureRenderResource* texture, float x, float y, const zoxColor& colour,
	float w, float h) {
	if (texture == nullptr) {
		return;
	}
	if (w <= 0.0f) {
		w = static_cast<float>(texture->GetTextureWidth());
	}
	if (h <= 0.0f) {
		h = static_cast<float>(texture->GetTextureHeight());
	}
	texture->Bind();
	AppendAndDrawQuad(x, y, w, h, 0.0f, 1.0f, 0.0f, 1.0f, colour);
}

void zoxRenderScreenLocal::DrawTexture(zoxTextureRenderResource* texture, float x, float y, float w, float h) {
	DrawTexture(texture, x, y, zoxColor::white, w, h);
}

void zoxRenderScreenLocal::DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h) {
	DrawStretchPic(texture, x, y, w, h, zoxColor::white);
}

void zoxRenderScreenLocal::DrawStretchPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
	const zoxColor& colour) {
	if (texture == nullptr) {
		return;
	}
	float ax = 0.0f, ay = 0.0f, aw = m_fWidth, ah = m_fHeight;
	SetAspectDimentions(ax, ay, aw, ah);
	texture->Bind();
	// At 16:9 on 640 x 480, (0, 0, 640, 480) becomes x -80 and width 800. A smaller picture gets
	// the same shift and growth: 100 wide at x 10 is drawn 260 wide from -70.
	AppendAndDrawQuad(x - ax, y - ay, w + m_fWidth - aw, h + m_fHeight - ah, 0.0f, 1.0f, 0.0f, 1.0f, colour);
}

void zoxRenderScreenLocal::DrawFillPic(zoxTextureRenderResource* texture, float x, float y, float w, float h,
	const zoxColor& colour) {
	if (texture == nullptr) {
		return;
	}
	// A texture without a size yet repeats per unit rather than dividing by zero.
	const int32_t textureWidth = texture->GetTextureWidth();
	const int32_t textureHeight = texture->GetTextureHeight();
	const float tw = textureWidth > 0 ? static_cast<float>(textureWidth) : 1.0f;
	const float th = textureHeight > 0 ? static_cast<float>(textureHeight) : 1.0f;
	texture->Bind();
	// A 256-wide area over a 64-wide texture gets u from 0 to 4; the texture's own clamp mode
	// decides whether that repeats.
	AppendAndDrawQuad(x, y, w, h, 0.0f, w / tw, 0.0f, h / th, colour);
}

bool zoxRenderScreenLocal::PointOnPic(zoxTextureRenderResource* texture, float x, float y, float px, float py) {
	if (texture == nullptr) {
		return false;
	}
	// GetWidth and GetHeight are not the sizes DrawTexture falls back to, so this matches a
	// default-sized quad only where both pairs agree.
	return px >= x && py >= y && px <= x + static_cast<float>(texture->GetWidth()) &&
		py <= y + static_cast<float>(texture->GetHeight());
}
