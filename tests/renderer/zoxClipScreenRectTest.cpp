// Screen clip rectangles from box bounds against worked cases: a camera at
// the origin looking along +y (z up) with a 90-degree field of view in a
// 200 x 200 view, where a point (x, d, z) in front lands at pixel
// (100 + 100 x / d, 100 - 100 z / d). Boxes inside, off to one side, behind
// the viewer, partly off screen and reaching behind the viewer; one side
// clipped against one plane; and the rectangle handed to the device.
#include "renderer/zoxClipScreenRect.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "geometry/zoxPlane.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "support/NullRenderState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// With a 90-degree field of view the half-width in pixels equals the pixels per unit of x / d, so
// 200 puts the centre at 100 and gives the factor 100 used in every expected value below.
constexpr float CLIP_SCREEN_RECT_SIZE = 200.0f;

// Size, angle and origin are set before the matrices and clip planes are built from them. Nothing
// is drawn with this view, so it is not committed to a uniform buffer.
zoxRenderView LookAlongY() {
	zoxRenderView view;
	view.SetWidthHeight(CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
	view.SetFOV(90.0f);
	view.m_vOrigin = zoxVec3(0, 0, 0);
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

struct clipRect_s {
	float x1, y1, x2, y2;
};

// The tolerance is a twentieth of a pixel. EXPECT rather than ASSERT lets one bad case report all
// four of its edges.
void ExpectRect(const zoxClipScreenRect& got, const clipRect_s& expected, const std::string& name) {
	EXPECT_NEAR(got.x1, expected.x1, 0.05f) << name << ": x1";
	EXPECT_NEAR(got.y1, expected.y1, 0.05f) << name << ": y1";
	EXPECT_NEAR(got.x2, expected.x2, 0.05f) << name << ": x2";
	EXPECT_NEAR(got.y2, expected.y2, 0.05f) << name << ": y2";
}

TEST(ClipScreenRect, BoundsGiveTheScreenRectangleOfWhatCanBeSeen) {
	const zoxRenderView view = LookAlongY();
	struct boundsCase_s {
		const char* name;
		zoxBound bound;
		clipRect_s expected;
	};
	// Which depth gives an edge depends on the side of the centre. For x from 20 to 40 and depth
	// 100 to 120, the left edge comes from the far face, 100 + 100 * 20 / 120 = 116.7, and the
	// right edge from the near one, 140. Left of the centre this swaps: x = -40 at depth 100 gives
	// 60. Without clamping, the box off the right edge would end at 100 + 100 * 150 / 90 = 266.7.
	const boundsCase_s cases[] = {
		{"inside the view: its eight projected corners", zoxBound(20, 100, 10, 40, 120, 30),
			{100 + 100 * 20.0f / 120, 100 - 100 * 30.0f / 100, 100 + 100 * 40.0f / 100, 100 - 100 * 10.0f / 120}},
		{"left and below the centre", zoxBound(-40, 100, -30, -20, 120, -10),
			{100 - 100 * 40.0f / 100, 100 + 100 * 10.0f / 120, 100 - 100 * 20.0f / 120, 100 + 100 * 30.0f / 100}},
		{"partly off the right edge: clamped to the window", zoxBound(50, 90, -10, 150, 110, 10),
			{100 + 100 * 50.0f / 110, 100 - 100 * 10.0f / 90, CLIP_SCREEN_RECT_SIZE, 100 + 100 * 10.0f / 90}},
		{"partly above the top edge", zoxBound(-10, 90, 50, 10, 110, 150),
			{100 - 100 * 10.0f / 90, 0, 100 + 100 * 10.0f / 90, 100 - 100 * 50.0f / 110}},
		{"the viewer inside the box: the whole window", zoxBound(-10, -50, -10, 10, 50, 10), {0, 0, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE}},
	};
	for (const boundsCase_s& c : cases) {
		zoxClipScreenRect rect;
		rect.ClipToBounds(view, c.bound, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
		EXPECT_FALSE(rect.IsEmpty()) << c.name;
		ExpectRect(rect, c.expected, c.name);
	}
}

TEST(ClipScreenRect, BoxesNobodyCanSeeLeaveTheRectangleEmpty) {
	const zoxRenderView view = LookAlongY();
	struct hiddenCase_s {
		const char* name;
		zoxBound bound;
	};
	// The second box comes closest to the view at x = -250, depth 110, which lands at pixel 100 -
	// 227 = -127, still left of the window.
	const hiddenCase_s cases[] = {
		{"behind the viewer", zoxBound(-10, -110, -10, 10, -90, 10)},
		{"in front but left of the view", zoxBound(-300, 90, -10, -250, 110, 10)},
		{"in front but below the view", zoxBound(-10, 90, -300, 10, 110, -250)},
	};
	for (const hiddenCase_s& c : cases) {
		zoxClipScreenRect rect;
		// A previous result must not survive.
		rect.x1 = rect.y1 = 5;
		// 5 to 6 is a valid, non-empty rectangle, so a call that returned without resetting it
		// would fail the checks below.
		rect.x2 = rect.y2 = 6;
		rect.ClipToBounds(view, c.bound, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
		EXPECT_TRUE(rect.IsEmpty()) << c.name;
		// Empty is stored inside out: the low edges hold EMPTY and the high edges its negative.
		// The values are compared exactly, because they are assigned and not computed.
		EXPECT_EQ(rect.x1, zoxClipScreenRect::EMPTY) << c.name;
		EXPECT_EQ(rect.y1, zoxClipScreenRect::EMPTY) << c.name;
		EXPECT_EQ(rect.x2, -zoxClipScreenRect::EMPTY) << c.name;
		EXPECT_EQ(rect.y2, -zoxClipScreenRect::EMPTY) << c.name;
	}
}

TEST(ClipScreenRect, BoxesReachingBehindTheViewerStayInsideTheWindow) {
	const zoxRenderView view = LookAlongY();
	// A corner at or behind the viewer has no pixel, as x / d needs d > 0, so these boxes are held
	// to the window's limits instead of exact edges. The last two contain the viewer.
	const zoxBound cases[] = {
		zoxBound(30, -50, -10, 50, 50, 10),
		zoxBound(-50, -80, -10, -10, 60, 10),
		zoxBound(-1000, -1000, -1000, 1000, 5, 1000),
		zoxBound(-0.05f, -0.5f, -0.05f, 0.05f, 0.2f, 0.05f),
	};
	for (const zoxBound& bound : cases) {
		const std::string name = "bound (" + std::to_string(bound.m_vMin.x) + ", " + std::to_string(bound.m_vMin.y) +
			", " + std::to_string(bound.m_vMin.z) + ")-(" + std::to_string(bound.m_vMax.x) + ", " +
			std::to_string(bound.m_vMax.y) + ", " + std::to_string(bound.m_vMax.z) + ")";
		zoxClipScreenRect rect;
		rect.ClipToBounds(view, bound, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
		// ASSERT ends the whole test here, because the edge checks mean nothing for an empty
		// rectangle.
		ASSERT_FALSE(rect.IsEmpty()) << name;
		EXPECT_GE(rect.x1, 0.0f) << name;
		EXPECT_GE(rect.y1, 0.0f) << name;
		EXPECT_LE(rect.x2, CLIP_SCREEN_RECT_SIZE) << name;
		EXPECT_LE(rect.y2, CLIP_SCREEN_RECT_SIZE) << name;
	}
	// Reaching behind on the right: nothing of it lies left of the centre.
	zoxClipScreenRect right;
	// x / d is smallest at the smallest x and greatest depth, 30 / 50, which gives pixel 160.
	// Toward the viewer d shrinks to 0 and x / d grows without limit, so the right edge is the
	// window's.
	right.ClipToBounds(view, zoxBound(30, -50, -10, 50, 50, 10), CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
	EXPECT_GE(right.x1, 100 + 100 * 30.0f / 50 - 0.05f) << "a box right of the viewer starts at its nearest edge";
	EXPECT_FLOAT_EQ(right.x2, CLIP_SCREEN_RECT_SIZE);
}

TEST(ClipScreenRect, BoxGoesThroughItsAxisAlignedBound) {
	const zoxRenderView view = LookAlongY();
	zoxClipScreenRect fromBound, fromBox;
	// This is the first bound of the worked cases above, so its rectangle is already checked there
	// and can serve as the expected value here.
	const zoxBound bound(20, 100, 10, 40, 120, 30);
	fromBound.ClipToBounds(view, bound, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
	fromBox.ClipToBox(view, zoxBox(bound), CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
	ExpectRect(fromBox, {fromBound.x1, fromBound.y1, fromBound.x2, fromBound.y2}, "box of the same bound");
}

TEST(ClipScreenRect, ASideIsNarrowedOnlyByWhatLiesInFrontOfThePlane) {
	const zoxRenderView view = LookAlongY();
	// The side y = 100 from x -50 to 50, z -20 to 20.
	cwClipFace_s side = {};
	// The corners run around the outline, so neighbours in the array share an edge. At depth 100 a
	// point lands at pixel (100 + x, 100 - z), and the whole side covers (50, 80) to (150, 120).
	side.corners[0] = zoxVec3(-50, 100, 20);
	side.corners[1] = zoxVec3(50, 100, 20);
	side.corners[2] = zoxVec3(50, 100, -20);
	side.corners[3] = zoxVec3(-50, 100, -20);
	struct planeCase_s {
		const char* name;
		zoxPlane plane;
		clipRect_s expected;
	};
	// A plane (a, b, c, d) keeps points where ax + by + cz + d > 0. For x + z > 60 only corner
	// (50, 20) is in front. The edges cross the plane at x = 40 on z = 20 and at z = 10 on x = 50,
	// which gives pixels 140 and 90.
	const planeCase_s cases[] = {
		{"x > 0 keeps the right half", zoxPlane(1, 0, 0, 0), {100, 80, 150, 120}},
		{"x > 30 keeps a strip", zoxPlane(1, 0, 0, -30), {130, 80, 150, 120}},
		{"z < 0 keeps the lower half", zoxPlane(0, 0, -1, 0), {50, 100, 150, 120}},
		{"in front of x > 60: nothing, so no narrowing", zoxPlane(1, 0, 0, -60), {0, 0, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE}},
		// One corner in front: with the two edge crossings, three points.
		{"x + z > 60 keeps one corner's triangle", zoxPlane(1, 0, 1, -60), {140, 80, 150, 90}},
	};
	for (const planeCase_s& c : cases) {
		// The array is both input and output, in the order x1, y1, x2, y2. It starts as the full
		// window, so a plane with nothing in front must leave it as it is.
		float rect[4] = {0, 0, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE};
		ClipFaceToPlane(view, c.plane, side, rect, CLIP_SCREEN_RECT_SIZE, CLIP_SCREEN_RECT_SIZE);
		EXPECT_NEAR(rect[0], c.expected.x1, 0.05f) << c.name;
		EXPECT_NEAR(rect[1], c.expected.y1, 0.05f) << c.name;
		EXPECT_NEAR(rect[2], c.expected.x2, 0.05f) << c.name;
		EXPECT_NEAR(rect[3], c.expected.y2, 0.05f) << c.name;
	}
}

class ScissorState : public NullRenderState {
public:
	viewportRect_t GetViewPortRect() override { return viewport; }
	void SetScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
		scissor = {x, y, width, height};
		++calls;
	}
	// The two offsets differ, so mixing up x and y would show in the result.
	viewportRect_t viewport = {5, 7, 200, 200};
	// No expected scissor has -1 in it, so a call that never came cannot look like a match.
	scissorRect_t scissor = {-1, -1, -1, -1};
	int calls = 0;
};

TEST(ClipScreenRect, DeviceScissorIsTheRectangleInTheViewport) {
	ScissorState state;
	zoxRHIState* previous = zoxRHI::cState;
	// The global now points at a local object and must be put back before the test returns. For
	// that reason the checks below are all EXPECT, which does not leave the function early.
	zoxRHI::cState = &state;

	zoxClipScreenRect rect;
	// With the viewport's corner at (5, 7) the edges become 15.7, 27.2, 55.9 and 67.5, truncated
	// to 15, 27, 55 and 67. Rounding to nearest would give 16, 56 and 68 for three of them.
	rect.x1 = 10.7f;
	rect.y1 = 20.2f;
	rect.x2 = 50.9f;
	rect.y2 = 60.5f;
	rect.SetRHIScissorRect();
	// Offset by the viewport's corner, then truncated.
	const scissorRect_t expected = zoxRenderUtils::ScissorFromScreenRect(5, 7, 200, 15, 27, 55, 67);
	EXPECT_EQ(state.calls, 1);
	EXPECT_EQ(state.scissor.x, expected.x);
	EXPECT_EQ(state.scissor.y, expected.y);
	EXPECT_EQ(state.scissor.width, expected.width);
	EXPECT_EQ(state.scissor.height, expected.height);

	// An empty rectangle: a scissor without area, so nothing is drawn.
	zoxClipScreenRect empty;
	// The device is still called, which replaces the scissor left by the rectangle before.
	empty.SetRHIScissorRect();
	EXPECT_EQ(state.calls, 2);
	EXPECT_EQ(state.scissor.width, 0);
	EXPECT_EQ(state.scissor.height, 0);

	// No viewport: nothing to place it in.
	state.viewport = {0, 0, 0, 0};
	rect.SetRHIScissorRect();
	// The count stays at 2: without a viewport the call leaves the device's scissor alone.
	EXPECT_EQ(state.calls, 2);

	zoxRHI::cState = previous;
}

}
