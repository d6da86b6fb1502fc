/*
 * Checks planes stored as a normal and a d, where a*x + b*y + c*z + d is the signed distance
 * scaled by the normal's length. Building, side and axis queries, headings, movement against the
 * plane and matrix transforms are compared with results worked out by hand. The last test has no
 * expected planes: it moves points by the same matrix and asks the transformed plane to agree with
 * them.
 */
#include "geometry/zoxPlane.h"

#include "geometry/zoxGeometryTestUtil.h"
#include "math/zoxMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

TEST(zoxPlaneTest, ThreePointsGiveUnitNormalAndDistance) {
	struct Case {
		const char* name;
		zoxVec3 p1, p2, p3;
		zoxPlane expected;
	};
	// The winding sets the facing, and d is minus the normal dotted with a point on the plane, so
	// z = 5 facing up gives -5. Colinear points have a zero cross product, and the zero normal
	// must survive normalising.
	const Case cases[] = {
		{"counter-clockwise seen from +Z", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1, 0}},
		{"clockwise faces down", {0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1, 0}},
		{"long edges are normalised", {0, 0, 5}, {4, 0, 5}, {4, 4, 5}, {0, 0, 1, -5}},
		{"slanted", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.57735f, 0.57735f, 0.57735f, -0.57735f}},
		{"colinear points keep a zero normal", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0, 0}},
	};
	for (const Case& c : cases) {
		EXPECT_TRUE(PlaneNear(zoxPlane(c.p1, c.p2, c.p3), c.expected, 1e-5f)) << c.name;
	}
}

TEST(zoxPlaneTest, NormalAndPointKeepTheNormalsLength) {
	// Unlike the three-point constructor this one leaves the normal unnormalised: d is -(2 * 5) =
	// -10, and the point one unit above the plane reports 12 - 10 = 2.
	const zoxPlane plane(zoxVec3(0, 0, 2), zoxVec3(7, 3, 5));
	EXPECT_TRUE(PlaneNear(plane, zoxPlane(0, 0, 2, -10), 0.0f));
	EXPECT_FLOAT_EQ(plane.Distance(zoxVec3(0, 0, 6)), 2.0f);
}

TEST(zoxPlaneTest, NormalIsAViewOfTheFirstThreeFloats) {
	zoxPlane plane(1, 2, 3, 4);
	plane.Normal() = zoxVec3(5, 6, 7);
	EXPECT_TRUE(PlaneNear(plane, zoxPlane(5, 6, 7, 4), 0.0f));
}

TEST(zoxPlaneTest, PointOnSideByDistanceSign) {
	const zoxPlane plane(zoxVec3(0, 0, 0), zoxVec3(1, 0, 0), zoxVec3(1, 1, 0));
	struct Case {
		zoxVec3 point;
		int expected;
	};
	const Case cases[] = {
		{{0, 0, 5}, PSIDE_FRONT},
		{{3, -2, -0.001f}, PSIDE_BACK},
		{{9, 9, 0}, PSIDE_ON},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(plane.PointOnSide(c.point), c.expected) << Describe(c.point);
	}
}

TEST(zoxPlaneTest, BestAxisPicksLargestMagnitudeLowerIndexOnTies) {
	struct Case {
		zoxPlane plane;
		int expected;
	};
	const Case cases[] = {
		{{1, 1, 0, 0}, 0},
		{{0, 1, 1, 0}, 1},
		{{0, 0, 0, 0}, 0},
		{{0.1f, -3, 2, 0}, 1},
		{{0.1f, 0.2f, -0.3f, 0}, 2},
		{{-2, 2, -2, 0}, 0},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.plane.BestAxis(), c.expected) << Describe(c.plane);
	}
}

TEST(zoxPlaneTest, IsTrueAxialNeedsExactlyOneComponentAboveEpsilon) {
	struct Case {
		zoxPlane plane;
		bool expected;
	};
	const Case cases[] = {
		{{0.005f, 0, 1, 0}, true},
		{{0.7f, 0.7f, 0, 0}, false},
		{{0, 0, 0, 0}, false},
		{{0, -1, 0, 3}, true},
		{{0.02f, 0, -1, 0}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.plane.IsTrueAxial(0.01f), c.expected) << Describe(c.plane);
	}
}

TEST(zoxPlaneTest, ToYawIsHeadingOfTheNormal) {
	struct Case {
		zoxPlane plane;
		float expected;
	};
	const Case cases[] = {
		{{1, 0, 0, 0}, kPi / 2},
		{{0, -1, 0, 0}, kPi},
		{{0, 1, 0, 0}, 0},
		{{0, 0, 1, 0}, 0},
		{{-1, 0, 0.5f, 0}, -kPi / 2},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(c.plane.ToYaw(), c.expected, 1e-6f) << Describe(c.plane);
	}
}

TEST(zoxPlaneTest, IsFacingUnlessNormalPointsAlongTheView) {
	struct Case {
		const char* name;
		zoxPlane plane;
		float yaw;
		bool expected;
	};
	// At yaw 0 the view runs along +Y, so a normal of -Y faces the viewer. Edge-on, with the
	// normal at right angles to the view, still counts as facing.
	const Case cases[] = {
		{"wall facing the viewer", {0, -1, 0, 0}, 0, true},
		{"wall seen from behind", {0, 1, 0, 0}, 0, false},
		{"edge-on wall", {1, 0, 0, 0}, 0, true},
		{"viewer turned to +X, wall facing -X", {-1, 0, 0, 0}, kPi / 2, true},
		{"viewer turned to +X, wall facing +X", {1, 0, 0, 0}, kPi / 2, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.plane.IsFacing(c.yaw), c.expected) << c.name;
	}
}

TEST(zoxPlaneTest, ToQuatTurnsTheNormalOntoForward) {
	const zoxPlane planes[] = {{1, 0, 0, 3}, {0, 0, 1, 0}, {0.6f, 0.8f, 0, -1}};
	for (const zoxPlane& plane : planes) {
		EXPECT_TRUE(VecNear(plane.ToQuat() * plane.Normal(), zoxVec3::vecForward, 1e-4f)) << Describe(plane);
	}
}

TEST(zoxPlaneTest, IntersectCrossesOnlyFromFrontToBack) {
	struct Case {
		const char* name;
		zoxVec3 start, end;
		float radius;
		bool embedded;
		bool hit;
		float frac;
	};
	const zoxPlane floor(0, 0, 1, 0);
	// The radius is taken off both distances: heights 10 and -10 with radius 1 become 9 and -11,
	// so the hit is at 9 / 20 = 0.45. Embedded lets a move that starts behind the plane and goes
	// deeper hit at once, at 0.
	const Case cases[] = {
		{"down through, radius 1", {0, 0, 10}, {0, 0, -10}, 1, false, true, 0.45f},
		{"down through, radius 0", {0, 0, 10}, {0, 0, -10}, 0, false, true, 0.5f},
		{"up through", {0, 0, -10}, {0, 0, 10}, 0, false, false, 1},
		{"ends on the plane", {0, 0, 4}, {0, 0, 0}, 0, false, true, 1},
		{"starts on the plane", {0, 0, 0}, {0, 0, -4}, 0, false, true, 0},
		{"stays in front", {0, 0, 4}, {0, 0, 1}, 0, false, false, 1},
		{"stays behind without embedded", {0, 0, -1}, {0, 0, -2}, 0, false, false, 1},
		{"stays behind, embedded, moving in", {0, 0, -1}, {0, 0, -2}, 0, true, true, 0},
		{"behind, embedded, moving out", {0, 0, -2}, {0, 0, -1}, 0, true, false, 1},
		{"lying in the plane", {0, 0, 0}, {5, 0, 0}, 0, false, false, 1},
	};
	for (const Case& c : cases) {
		float frac = -7.0f;
		EXPECT_EQ(floor.Intersect(c.start, c.end, frac, c.radius, c.embedded), c.hit) << c.name;
		EXPECT_NEAR(frac, c.frac, 1e-6f) << c.name;
	}
}

TEST(zoxPlaneTest, TranslationMovesDistanceOnly) {
	zoxMatrix move;
	move.SetTranslation(zoxVec3(0, 0, 2));
	EXPECT_TRUE(PlaneNear(zoxPlane(0, 0, 1, -5) * move, zoxPlane(0, 0, 1, -7), 1e-6f));

	zoxPlane inPlace(0, 0, 1, -5);
	inPlace *= move;
	EXPECT_TRUE(PlaneNear(inPlace, zoxPlane(0, 0, 1, -7), 1e-6f));
}

TEST(zoxPlaneTest, TransformedPlaneHoldsTheTransformedPoints) {
	zoxMatrix turnAndMove(0.7f, 2);
	turnAndMove.SetTranslation(zoxVec3(3, -1, 4));
	zoxMatrix stretch;
	// The diagonal holds the x, y and z scale. Unequal factors change angles, so a plane's normal
	// can't be transformed like a direction.
	stretch.m[0] = 2.0f;
	stretch.m[5] = 0.5f;
	stretch.m[10] = 3.0f;
	zoxMatrix stretchAndMove = stretch;
	stretchAndMove.SetTranslation(zoxVec3(1, 2, 3));
	const zoxMatrix tilt(1.1f, zoxVec3(1, 2, 2) / 3.0f);
	const zoxMatrix tiltThenStretch = tilt * stretchAndMove;

	struct MatrixCase {
		const char* name;
		zoxMatrix m;
	};
	const MatrixCase matrices[] = {
		{"rotation and translation", turnAndMove},
		{"non-uniform scale without translation", stretch},
		{"non-uniform scale with translation", stretchAndMove},
		{"rotation about a slanted axis", tilt},
		{"rotation then scale and translation", tiltThenStretch},
	};
	const zoxPlane planes[] = {
		{0, 0, 1, -5},
		{1.0f / 3, 2.0f / 3, -2.0f / 3, 3},
		{0, 0, 2, -10}, // z = 5 with a normal of length 2
	};

	for (const MatrixCase& mc : matrices) {
		for (const zoxPlane& plane : planes) {
			const zoxVec3 n = plane.Normal();
			// The plane's point nearest the origin. Dividing by the squared length keeps it right
			// for the normal of length 2: (0, 0, 2) * (10 / 4) is (0, 0, 5).
			const zoxVec3 base = n * (-plane.d / n.UnitSq());
			// The helper vector is parallel to none of the normals in the table, so the cross
			// product can't vanish and both tangents are usable.
			zoxVec3 t1 = n.Cross(zoxVec3(1, 0.3f, 0.1f));
			zoxVec3 t2 = n.Cross(t1);
			const zoxVec3 onPlane[] = {base, base + t1 * 3.0f, base + t1 - t2 * 2.0f};
			const zoxVec3 inFront = base + n * 2.0f;

			const zoxPlane moved = plane * mc.m;
			// The transformed normal need not have unit length, so distances are divided by its
			// length before the fixed tolerance applies; the assertion stops a division by zero.
			const float scale = std::sqrt(moved.Normal().UnitSq());
			ASSERT_GT(scale, 0.0f) << mc.name;
			for (const zoxVec3& p : onPlane) {
				EXPECT_NEAR(moved.Distance(mc.m.TransformPoint(p)) / scale, 0.0f, 1e-4f)
					<< mc.name << ", plane " << Describe(plane) << ", point " << Describe(p);
			}
			// A plane flipped by the transform would still hold the points on it, and only this
			// sign check notices.
			EXPECT_GT(moved.Distance(mc.m.TransformPoint(inFront)), 0.0f) << mc.name << ", plane " << Describe(plane);
		}
	}
}

}
