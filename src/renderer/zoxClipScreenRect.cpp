/*
 * Finds the window rectangle that a world-space bound covers in a view and sets it as the device's
 * scissor. ClipToBox reduces a box to its bound, and ClipToBounds splits a bound into six faces.
 * Each face first gets its view-space corners from SetupFaceClipInfo, then its own rectangle from
 * SetScissorRect, which cuts the face with ClipFaceToPlane where corners fall outside the view.
 * The faces that pass TestQuad are merged, and SetRHIScissorRect moves the result to the
 * viewport's origin.
 */
#include "renderer/zoxClipScreenRect.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "geometry/zoxPlane.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>

namespace {

// The planes a corner outside the frustum clips against (frustum order of
// zoxRenderView::MakeClipPlanes).
constexpr int PLANE_0 = 0;
constexpr int PLANE_1 = 1;
constexpr int PLANE_2 = 2;
constexpr int PLANE_3 = 3;
// Sides reaching behind the viewer: near first, then the four sides.
constexpr int BEHIND_ORDER[5] = {zoxRenderView::NEAR_PLANE, 2, 0, 1, 3};

// Without an application object the window counts as 0 by 0.
float WindowWidth() { return zoxPlatform::cApp ? static_cast<float>(zoxPlatform::cApp->m_iWidth) : 0.0f; }
float WindowHeight() { return zoxPlatform::cApp ? static_cast<float>(zoxPlatform::cApp->m_iHeight) : 0.0f; }

void ClampToWindow(float rect[4], float windowWidth, float windowHeight) {
	rect[0] = std::max(rect[0], 0.0f);
	rect[1] = std::max(rect[1], 0.0f);
	rect[2] = std::min(rect[2], windowWidth);
	rect[3] = std::min(rect[3], windowHeight);
}

// Rectangles that do not meet come out inverted: 100 to 200 against 300 to 400 gives left 300,
// right 200. Nothing is corrected here, so later code has to accept either order.
void Intersect(float rect[4], const float other[4]) {
	rect[0] = std::max(rect[0], other[0]);
	rect[1] = std::max(rect[1], other[1]);
	rect[2] = std::min(rect[2], other[2]);
	rect[3] = std::min(rect[3], other[3]);
}

}

// Narrows rect to the screen extent of the part of the face in front of the plane. Successive
// calls on one rect can only shrink it.
void ClipFaceToPlane(const zoxRenderView& view, const zoxPlane& plane, const cwClipFace_s& side, float rect[4],
	float windowWidth, float windowHeight) {
	float distances[4];
	bool front[4];
	for (int k = 0; k < 4; ++k) {
		distances[k] = plane.Distance(side.corners[k]);
		// A corner exactly on the plane counts as outside. Of two neighbours that differ, one
		// distance is therefore above 0 and the other is not, so the division below never has a
		// zero divisor.
		front[k] = distances[k] > 0.0f;
	}
	// At most the four corners and one crossing per edge; two edges cross
	// at most, so eight is never reached.
	zoxVec3 points[8];
	int count = 0;
	for (int k = 0; k < 4; ++k) {
		if (front[k]) {
			points[count++] = side.corners[k];
		}
	}
	for (int k = 0; k < 4; ++k) {
		const int next = (k + 1) & 3;
		if (front[k] != front[next]) {
			// Distances of 3 and -1 give 0.75, the crossing three quarters of the way to the next
			// corner.
			const float fraction = distances[k] / (distances[k] - distances[next]);
			// Crossings are stored after all the kept corners, not in outline order; that is
			// enough, as only their smallest and largest coordinates are used.
			points[count++] = side.corners[k] + (side.corners[next] - side.corners[k]) * fraction;
		}
	}
	// A face wholly outside the plane leaves the rectangle unchanged instead of emptying it.
	if (count < 3) {
		return;
	}
	float bounds[4] = {zoxClipScreenRect::EMPTY, zoxClipScreenRect::EMPTY, -zoxClipScreenRect::EMPTY,
		-zoxClipScreenRect::EMPTY};
	for (int i = 0; i < count; ++i) {
		const zoxVec3 projected = view.ProjectPoint(points[i]);
		// Such a point gives no usable limit, so the bounds open to the whole window and the
		// remaining points cannot matter.
		if (projected.z <= 0.0f) {
			bounds[0] = 0.0f;
			bounds[1] = 0.0f;
			bounds[2] = windowWidth;
			bounds[3] = windowHeight;
			break;
		}
		bounds[0] = std::min(bounds[0], projected.x);
		bounds[1] = std::min(bounds[1], projected.y);
		bounds[2] = std::max(bounds[2], projected.x);
		bounds[3] = std::max(bounds[3], projected.y);
	}
	ClampToWindow(bounds, windowWidth, windowHeight);
	Intersect(rect, bounds);
}

// Must run before SetScissorRect, which picks clipping planes from the view-space corners stored
// here.
void cwClipFace_s::SetupFaceClipInfo(const zoxRenderView& view) {
	const zoxMatrix& rotation = view.m_current.rotation;
	const zoxVec3 translation = rotation.GetTranslation();
	for (int k = 0; k < 4; ++k) {
		const zoxVec3 d = corners[k] - view.m_vOrigin;
		viewPoints[k] = zoxVec3(rotation.GetRow(0).Dot(d), rotation.GetRow(1).Dot(d), rotation.GetRow(2).Dot(d)) + translation;
	}
	for (int axis = 0; axis < 3; ++axis) {
		uint8_t count = 0;
		float smallest = std::fabs(viewPoints[0][axis]);
		for (int k = 0; k < 4; ++k) {
			if (viewPoints[k][axis] >= 0.0f) {
				++count;
			}
			smallest = std::min(smallest, std::fabs(viewPoints[k][axis]));
		}
		counts[axis] = count;
		// A face with corners on both sides of zero reaches across it on this axis, so its nearest
		// value there is 0.
		nearest[axis] = count == 0 || count == 4 ? smallest : 0.0f;
	}
	// The sum less half the smallest part: nearest values of 4, 2 and 6 give 12 - 1 = 11.
	distance = nearest[0] + nearest[1] + nearest[2] - 0.5f * std::min({nearest[0], nearest[1], nearest[2]});
}

// r is the limit narrowed by plane cuts, and p is the extent gathered from corners. They are
// intersected at the end, so a corner can widen p but never take the result past r.
void cwClipFace_s::SetScissorRect(const zoxRenderView& view, float windowWidth, float windowHeight) {
	float r[4] = {0.0f, 0.0f, windowWidth, windowHeight};
	bool allInFront = true;
	for (const zoxVec3& corner : corners) {
		allInFront = allInFront && view.TestPointNearPlane(corner);
	}
	if (allInFront) {
		float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		bool set = false;
		for (int k = 0; k < 4; ++k) {
			if (view.TestSphere(corners[k], zoxClipScreenRect::CORNER_RADIUS)) {
				const zoxVec3 projected = view.ProjectPoint(corners[k]);
				if (projected.z <= 0.0f) {
					p[0] = 0.0f;
					p[1] = 0.0f;
					p[2] = windowWidth;
					p[3] = windowHeight;
					set = true;
					break;
				}
				if (!set) {
					p[0] = p[2] = projected.x;
					p[1] = p[3] = projected.y;
					set = true;
				} else {
					p[0] = std::min(p[0], projected.x);
					p[1] = std::min(p[1], projected.y);
					p[2] = std::max(p[2], projected.x);
					p[3] = std::max(p[3], projected.y);
				}
				continue;
			}
			const float vx = viewPoints[k].x;
			const float vz = viewPoints[k].z;
			int plane;
			// The larger of the two view components picks the plane, and a tie goes to x: (-5, 2)
			// takes PLANE_0, while (1, -3) takes PLANE_3.
			if (std::fabs(vx) >= std::fabs(vz)) {
				plane = vx >= 0.0f ? PLANE_1 : PLANE_0;
			} else {
				plane = vz >= 0.0f ? PLANE_2 : PLANE_3;
			}
			ClipFaceToPlane(view, view.m_planes[plane], *this, r, windowWidth, windowHeight);
			// Replaces what earlier corners gathered with the rectangle of the cut face.
			std::copy(r, r + 4, p);
			set = true;
		}
		if (set) {
			Intersect(r, p);
		}
	} else {
		// Corners that fail the near test are not projected directly; the face is cut by each of
		// the five planes in turn, and every cut narrows the same rectangle.
		for (int plane : BEHIND_ORDER) {
			ClipFaceToPlane(view, view.m_planes[plane], *this, r, windowWidth, windowHeight);
		}
	}
	ClampToWindow(r, windowWidth, windowHeight);
	std::copy(r, r + 4, rect);
}

void zoxClipScreenRect::ClipToBounds(const zoxRenderView& view, const zoxBound& bound) {
	ClipToBounds(view, bound, WindowWidth(), WindowHeight());
}

void zoxClipScreenRect::ClipToBounds(const zoxRenderView& view, const zoxBound& bound, float windowWidth,
	float windowHeight) {
	// Starts inverted, so the first face merged sets all four edges. If no face passes TestQuad,
	// these values stay.
	x1 = EMPTY;
	y1 = EMPTY;
	x2 = -EMPTY;
	y2 = -EMPTY;
	const float a = bound.m_vMin.x, b = bound.m_vMin.y, c = bound.m_vMin.z;
	const float A = bound.m_vMax.x, B = bound.m_vMax.y, C = bound.m_vMax.z;
	// Lower-case letters are minimum coordinates, capitals maximum ones. Each row walks round its
	// face, changing one coordinate at a time, because ClipFaceToPlane treats neighbouring entries
	// as edges.
	const zoxVec3 sideCorners[6][4] = {
		{{A, b, C}, {A, B, C}, {A, B, c}, {A, b, c}},
		{{a, B, C}, {a, b, C}, {a, b, c}, {a, B, c}},
		{{a, B, C}, {A, B, C}, {A, b, C}, {a, b, C}},
		{{a, b, c}, {A, b, c}, {A, B, c}, {a, B, c}},
		{{a, b, C}, {A, b, C}, {A, b, c}, {a, b, c}},
		{{A, B, C}, {a, B, C}, {a, B, c}, {A, B, c}},
	};
	cwClipFace_s sides[6] = {};
	for (int s = 0; s < 6; ++s) {
		cwClipFace_s& side = sides[s];
		std::copy(sideCorners[s], sideCorners[s] + 4, side.corners);
		side.rect[0] = EMPTY;
		side.rect[1] = EMPTY;
		side.rect[2] = -EMPTY;
		side.rect[3] = -EMPTY;
		side.screenWidth = windowWidth;
		side.screenHeight = windowHeight;
		side.viewWidth = viewWidth;
		side.viewHeight = viewHeight;
		side.SetupFaceClipInfo(view);
		side.SetScissorRect(view, windowWidth, windowHeight);
	}
	for (const cwClipFace_s& side : sides) {
		if (!view.TestQuad(side.corners)) {
			continue;
		}
		// Both edges go into both the minimum and the maximum, since a face's rectangle may be
		// inverted.
		x1 = std::min({x1, side.rect[0], side.rect[2]});
		x2 = std::max({x2, side.rect[0], side.rect[2]});
		y1 = std::min({y1, side.rect[1], side.rect[3]});
		y2 = std::max({y2, side.rect[1], side.rect[3]});
	}
}

void zoxClipScreenRect::ClipToBox(const zoxRenderView& view, const zoxBox& box) {
	ClipToBox(view, box, WindowWidth(), WindowHeight());
}

// The bound is aligned to the world axes, so a turned box can get a larger rectangle than its own
// outline.
void zoxClipScreenRect::ClipToBox(const zoxRenderView& view, const zoxBox& box, float windowWidth,
	float windowHeight) {
	zoxBound bound;
	for (const zoxVec3& corner : box.m_vCorners) {
		bound.AddPoint(corner);
	}
	ClipToBounds(view, bound, windowWidth, windowHeight);
}

void zoxClipScreenRect::SetRHIScissorRect() const {
	zoxRHIState* state = zoxRHI::cState;
	if (state == nullptr) {
		return;
	}
	const zoxRHIState::viewportRect_t viewport = state->GetViewPortRect();
	// A viewport without area leaves the scissor as it was.
	if (viewport.width <= 0 || viewport.height <= 0) {
		return;
	}
	if (IsEmpty()) {
		// Its corners do not fit an integer, and nothing of the box shows.
		state->SetScissorRect(viewport.x, viewport.y, 0, 0);
		return;
	}
	// The rectangle counts from the viewport's corner, so its origin is added before the cast
	// drops the fraction: 10.9 in a viewport at 100 becomes 110.
	zoxRenderUtils::SetScissorScreenRect(static_cast<int32_t>(x1 + static_cast<float>(viewport.x)),
		static_cast<int32_t>(y1 + static_cast<float>(viewport.y)),
		static_cast<int32_t>(x2 + static_cast<float>(viewport.x)),
		static_cast<int32_t>(y2 + static_cast<float>(viewport.y)));
}
