#pragma once
/*
  zoxClipScreenRect: the smallest screen rectangle that covers the visible
  part of a box as a render view sees it, for limiting the pixels one
  object, decal or level group can touch with a scissor rectangle.

  The box is treated as six sides. A side wholly in front of the near plane
  is bounded by its projected corners, and a corner outside the frustum
  clips the side against one side plane chosen from where the corner lies
  in view axes; a side that reaches behind the near plane is clipped
  against the near, top, right, left and bottom planes in turn. Only the
  parts in front of a plane are projected, so a box behind the viewer never
  gives coordinates outside (0, 0)-(W, H), the window's size. The result
  joins the rectangles of the sides that pass the view's quad test.

  Rules:
  - Corners: (x1, y1) top left, (x2, y2) bottom right, in pixels with y
    down. x1 > x2 or y1 > y2 is empty, and every computation starts from
    the empty (1e30, 1e30, -1e30, -1e30); a box no side of which can be
    seen stays that way.
  - A side whose part in front of a plane has fewer than three points is
    not narrowed by that plane; a point projected to depth 0 or less makes
    the bounds of that clip the whole window.
  - SetRHIScissorRect offsets the rectangle by the current viewport's corner
    and hands it to zoxRenderUtils::SetScissorScreenRect (conversions
    truncate). An empty rectangle sets a device scissor of no area at the
    viewport's corner, so nothing is drawn for a box nobody can see.
  - The side records are per call: two computations may run at once.

  Threads: the computations on any thread that owns the view;
  SetRHIScissorRect issues a device call: main thread only.
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxBound;
class zoxBox;
class zoxRenderView;
class zoxPlane;

// One side of the box while its rectangle is worked out.
struct cwClipFace_s {
	zoxVec3 corners[4];
	// The corners in view axes.
	zoxVec3 viewPoints[4];
	// Per view axis: corners with a coordinate of 0 or more.
	uint8_t counts[3];
	// Per view axis: the smallest absolute coordinate, 0 when the corners
	// lie on both sides.
	float nearest[3];
	float distance;
	// x1, y1, x2, y2.
	float rect[4];
	float screenWidth;
	float screenHeight;
	float viewWidth;
	float viewHeight;

	void SetupFaceClipInfo(const zoxRenderView& view);
	// The side's rectangle in a window of windowWidth x windowHeight.
	void SetScissorRect(const zoxRenderView& view, float windowWidth, float windowHeight);
};

class zoxClipScreenRect {
public:
	static constexpr float EMPTY = 1e30f;
	// The radius within which a corner counts as inside the frustum.
	static constexpr float CORNER_RADIUS = 0.05f;

	float x1 = EMPTY;
	float y1 = EMPTY;
	float x2 = -EMPTY;
	float y2 = -EMPTY;
	// Set by the caller to the render view's size; copied into the sides.
	float viewWidth = 0.0f;
	float viewHeight = 0.0f;

	bool IsEmpty() const { return x1 > x2 || y1 > y2; }

	// In the application window's size.
	void ClipToBounds(const zoxRenderView& view, const zoxBound& bound);
	void ClipToBounds(const zoxRenderView& view, const zoxBound& bound, float windowWidth, float windowHeight);
	// The axis-aligned bound of the box's corners.
	void ClipToBox(const zoxRenderView& view, const zoxBox& box);
	void ClipToBox(const zoxRenderView& view, const zoxBox& box, float windowWidth, float windowHeight);
	// Main thread only.
	void SetRHIScissorRect() const;
};

// Narrows rect (x1, y1, x2, y2) to the screen bounds of the part of the side
// in front of the plane.
void ClipFaceToPlane(const zoxRenderView& view, const zoxPlane& plane, const cwClipFace_s& side, float rect[4],
	float windowWidth, float windowHeight);
