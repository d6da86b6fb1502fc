/*
 * Checks an axis-aligned box kept as a minimum and a maximum corner, mostly against values worked
 * out by hand. Many tests walk a table of cases and print the case's name or values on failure, so
 * the failing row can be told apart. Planes are written as a normal and an offset d, where
 * distance is normal dot point plus d and a negative distance lies behind the plane. The matrix
 * test has no fixed numbers; it compares with a box rebuilt from the transformed corners.
 */
#include "geometry/zoxBound.h"

#include "geometry/zoxGeometryTestUtil.h"
#include "math/zoxMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const zoxBound kUnit(0, 0, 0, 1, 1, 1);

TEST(zoxBoundTest, ClearedBoundGrowsFromTheFirstPoint) {
	zoxBound bound;
	// The cleared state is inside out, min at 1e30 and max at -1e30, so the first point replaces
	// both and becomes the whole box.
	EXPECT_TRUE(BoundNear(bound, zoxBound(1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f), 0.0f));
	bound.AddPoint(zoxVec3(1, 2, 3));
	EXPECT_TRUE(BoundNear(bound, zoxBound(1, 2, 3, 1, 2, 3), 0.0f));
	bound.AddPoint(zoxVec3(-1, 5, 3));
	EXPECT_TRUE(BoundNear(bound, zoxBound(-1, 2, 3, 1, 5, 3), 0.0f));

	// Clear has to drop the old extents. If min stayed at (-1, 2, 3), adding (4, 4, 4) would not
	// give a box of zero size.
	bound.Clear();
	bound.AddPoint(zoxVec3(4, 4, 4));
	EXPECT_TRUE(BoundNear(bound, zoxBound(4, 4, 4, 4, 4, 4), 0.0f));
}

TEST(zoxBoundTest, RadiusHoldsTheBoxAroundTheOrigin) {
	struct Case {
		zoxBound bound;
		float expected;
	};
	// The radius runs from the origin, not the box centre, to the farthest corner. Taking the
	// larger absolute value on each axis, the first box gives 1, 2, 3 and so 1 + 4 + 9 = 14.
	const Case cases[] = {
		{{-1, -2, -3, 1, 1, 1}, std::sqrt(14.0f)},
		{{2, 2, 2, 3, 3, 3}, std::sqrt(27.0f)},
		{{0, 0, 0, 0, 0, 0}, 0.0f},
	};
	for (const Case& c : cases) {
		// The tolerance scales with the expected value, so the all-zero box must give exactly 0.
		EXPECT_NEAR(c.bound.Radius(), c.expected, c.expected * kFastTolerance) << Describe(c.bound);
	}
}

TEST(zoxBoundTest, GrowShrinkMoveAndSweep) {
	struct Case {
		const char* name;
		zoxBound result;
		zoxBound expected;
	};
	zoxBound grown = kUnit;
	grown += 2.0f;
	zoxBound shrunk = kUnit;
	shrunk -= 0.25f;
	zoxBound moved = kUnit;
	moved += zoxVec3(1, 2, 3);
	zoxBound movedBack = kUnit;
	movedBack -= zoxVec3(1, 2, 3);
	zoxBound swept = kUnit;
	// A component of zero or more pushes max out by itself plus 1; a negative one pushes min out
	// by itself minus 1. Here max x is 1 + 3 + 1 = 5, max y is 1 + 0 + 1 = 2 and min z is 0 - 1 -
	// 1 = -2.
	swept *= zoxVec3(3, 0, -1);
	const Case cases[] = {
		{"+ float", kUnit + 2.0f, {-2, -2, -2, 3, 3, 3}},
		{"+= float", grown, {-2, -2, -2, 3, 3, 3}},
		{"- float", kUnit - 0.25f, {0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f}},
		{"-= float", shrunk, {0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f}},
		{"+ vector", kUnit + zoxVec3(1, 2, 3), {1, 2, 3, 2, 3, 4}},
		{"+= vector", moved, {1, 2, 3, 2, 3, 4}},
		{"- vector", kUnit - zoxVec3(1, 2, 3), {-1, -2, -3, 0, -1, -2}},
		{"-= vector", movedBack, {-1, -2, -3, 0, -1, -2}},
		{"sweep: zero components still add 1 to max", kUnit * zoxVec3(0, -2, 0), {0, -3, 0, 2, 1, 2}},
		{"sweep in place", swept, {0, 0, -2, 5, 2, 1}},
	};
	for (const Case& c : cases) {
		EXPECT_TRUE(BoundNear(c.result, c.expected, 0.0f)) << c.name;
	}
}

TEST(zoxBoundTest, CornersFollowTheSharedOrder) {
	const zoxBound bound(1, 2, 3, 4, 5, 6);
	// The first four corners lie at min y and the last four repeat their x and z at max y, so
	// corner i + 4 is corner i moved across the box in y.
	const zoxVec3 expected[8] = {
		{4, 2, 3}, {4, 2, 6}, {1, 2, 6}, {1, 2, 3}, {4, 5, 3}, {4, 5, 6}, {1, 5, 6}, {1, 5, 3},
	};
	zoxVec3 corners[8];
	float points[24];
	bound.ToVectors(corners);
	bound.ToPoints(points);
	for (int i = 0; i < 8; i++) {
		EXPECT_TRUE(VecNear(corners[i], expected[i], 0.0f)) << "corner " << i;
		EXPECT_TRUE(VecNear(zoxVec3(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]), expected[i], 0.0f))
			<< "point " << i;
	}
}

TEST(zoxBoundTest, PlanesFaceOutwardsInOrder) {
	const zoxBound bound(1, 2, 3, 4, 5, 6);
	// The order is +Z, -Z, +Y, -Y, +X, -X. A max face has d = -max and a min face d = min: z = 6
	// gives -6, z = 3 gives 3.
	const zoxPlane expected[6] = {
		{0, 0, 1, -6}, {0, 0, -1, 3}, {0, 1, 0, -5}, {0, -1, 0, 2}, {1, 0, 0, -4}, {-1, 0, 0, 1},
	};
	zoxPlane planes[6];
	bound.ToPlanes(planes);
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(PlaneNear(planes[i], expected[i], 0.0f)) << "face " << i;
		// The centre is inside, so a flipped normal shows up as a positive distance. For the first
		// face it is 4.5 - 6 = -1.5.
		EXPECT_LT(planes[i].Distance(bound.Center()), 0.0f) << "face " << i;
	}
}

// The reference box: every transformed corner added to a cleared bound.
zoxBound BoundOfTransformedCorners(const zoxBound& bound, const zoxMatrix& m) {
	zoxVec3 corners[8];
	bound.ToVectors(corners);
	zoxBound result;
	for (const zoxVec3& corner : corners) {
		result.AddPoint(m.TransformPoint(corner));
	}
	return result;
}

TEST(zoxBoundTest, MatrixGivesTheBoxAroundTheTransformedCorners) {
	zoxMatrix turned(0.6f, 2);
	turned.SetTranslation(zoxVec3(10, -3, 2));
	zoxMatrix stretched(0.4f, zoxVec3(0.6f, 0, 0.8f));
	// Doubling these elements after the rotation is built means the matrix no longer keeps
	// lengths, so a shortcut that relies on a pure rotation would fail here.
	stretched.m[0] *= 2.0f;
	stretched.m[1] *= 2.0f;
	stretched.m[2] *= 2.0f;
	const zoxMatrix matrices[] = {zoxMatrix(), turned, stretched};
	const zoxBound bounds[] = {{0, 0, 0, 2, 1, 1}, {-3, 1, -2, -1, 4, 5}};

	for (const zoxMatrix& m : matrices) {
		for (const zoxBound& bound : bounds) {
			const zoxBound expected = BoundOfTransformedCorners(bound, m);
			EXPECT_TRUE(BoundNear(bound * m, expected, 1e-4f)) << Describe(m);
			EXPECT_TRUE(BoundNear(bound | m, expected, 1e-4f)) << Describe(m);
			zoxBound inPlace = bound;
			inPlace *= m;
			EXPECT_TRUE(BoundNear(inPlace, expected, 1e-4f)) << Describe(m);
			inPlace = bound;
			inPlace |= m;
			EXPECT_TRUE(BoundNear(inPlace, expected, 1e-4f)) << Describe(m);
		}
	}
}

TEST(zoxBoundTest, DistanceToPlaneIsTheGapOrZeroWhenCut) {
	struct Case {
		zoxPlane plane;
		float expected;
	};
	// The result is the signed distance of the corner nearest the plane. In the last row that
	// corner has x = y = 1, giving 0.6 + 0.8 - 3 = -1.6.
	const Case cases[] = {
		{{0, 0, 1, -3}, -2.0f},  // box below z = 3
		{{0, 0, 1, 2}, 2.0f},    // box above z = -2
		{{0, 0, 1, -0.5f}, 0.0f}, // cut
		{{0.6f, 0.8f, 0, -3}, -1.6f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(kUnit.DistanceToPlane(c.plane), c.expected, 1e-6f) << Describe(c.plane);
	}
}

TEST(zoxBoundTest, BehindPlaneCountsMinusZeroAsBehind) {
	struct Case {
		const char* name;
		zoxPlane plane;
		bool expected;
	};
	// A corner lying on the plane counts as behind only if its zero has a minus sign. Adding +0
	// and -0 gives +0, so the plane (0, 0, -1, 0) fails at z = 0, while a plane whose zeros are
	// all negative sums to -0 there and passes.
	const Case cases[] = {
		{"wholly behind", {0, 0, 1, -2}, true},
		{"cut", {0, 0, 1, -0.5f}, false},
		{"touching the top: distances of +0", {0, 0, 1, -1}, false},
		{"touching the bottom: distances of +0", {0, 0, -1, 0}, false},
		{"touching the bottom: distances of -0", {-0.0f, -0.0f, -1, -0.0f}, true},
		{"wholly in front", {0, 0, 1, 5}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(kUnit.BehindPlane(c.plane), c.expected) << c.name;
	}
}

TEST(zoxBoundTest, DistanceToPointTakesTheNearestFacePlane) {
	struct Case {
		const char* name;
		zoxVec3 point;
		float expected;
	};
	// Outside, the smallest positive gap to a face plane wins. The point (3, 0.5, 2) is 2 beyond x
	// and 1 above z, so the result is 1, although the box is about 2.24 away.
	const Case cases[] = {
		{"inside", {0.5f, 0.5f, 0.5f}, 0},
		{"above", {0.5f, 0.5f, 3}, 2},
		{"left", {-4, 0.5f, 0.5f}, 4},
		{"edge region: the nearer face plane, not the true distance", {3, 0.5f, 2}, 1},
		{"on a face", {1, 0.5f, 0.5f}, 0},
	};
	for (const Case& c : cases) {
		EXPECT_FLOAT_EQ(kUnit.DistanceToPoint(c.point), c.expected) << c.name;
	}
}

TEST(zoxBoundTest, LineIntersectBySeparatingAxes) {
	struct Case {
		const char* name;
		zoxVec3 start, end;
		bool expected;
	};
	// The corner rows overlap the box on x, y and z taken singly, so only an axis across the
	// segment can separate them. In xy one runs along x + y = 2.1, past the corner whose sum is 2,
	// and the other along 1.9, cutting it.
	const Case cases[] = {
		{"through the middle", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
		{"inside", {0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, true},
		{"short of the box", {-3, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, false},
		{"above, parallel", {-1, 0.5f, 2}, {2, 0.5f, 2}, false},
		{"past the corner in xy", {1.5f, 0.6f, 0.5f}, {0.6f, 1.5f, 0.5f}, false},
		{"across the corner in xy", {1.4f, 0.5f, 0.5f}, {0.5f, 1.4f, 0.5f}, true},
		{"past the corner in yz", {0.5f, 1.5f, 0.6f}, {0.5f, 0.6f, 1.5f}, false},
		{"past the corner in zx", {0.6f, 0.5f, 1.5f}, {1.5f, 0.5f, 0.6f}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(kUnit.LineIntersect(c.start, c.end), c.expected) << c.name;
	}
}

TEST(zoxBoundTest, IntersectFindsTheFirstFaceAndKeepsNegativeFractions) {
	struct Case {
		const char* name;
		zoxVec3 start, end;
		bool hit;
		float frac;
		zoxVec3 normal;
	};
	const zoxVec3 untouched(9, 9, 9);
	// The direction of travel picks the face, not the side the start is on. Going from x = 2 to 3
	// aims at x = 0, so the fraction is (0 - 2) / 1 = -2 and still a hit, while 3 / 2 = 1.5 in the
	// short row is a miss.
	const Case cases[] = {
		{"through the -X face", {-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, true, 0.5f, {-1, 0, 0}},
		{"from inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, true, 0, untouched},
		{"down onto the top", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, true, 0.5f, {0, 0, 1}},
		{"in through +Y", {0.5f, 2, 0.5f}, {0.5f, 0, 0.5f}, true, 0.5f, {0, 1, 0}},
		{"beside the box", {-1, 3, 0.5f}, {1, 3, 0.5f}, false, 0.5f, untouched},
		{"stops short", {-3, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, false, 1.5f, untouched},
		{"moving away still reports the face behind", {2, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true, -2, {-1, 0, 0}},
	};
	for (const Case& c : cases) {
		// Neither start value is a result the table expects from a hit, so the checks show that
		// the fraction is written even on a miss and the normal only on a hit from outside.
		float frac = 7.0f;
		zoxVec3 normal = untouched;
		EXPECT_EQ(kUnit.Intersect(c.start, c.end, frac, &normal), c.hit) << c.name;
		EXPECT_NEAR(frac, c.frac, 1e-6f) << c.name;
		EXPECT_TRUE(VecNear(normal, c.normal, 0.0f)) << c.name;
	}
}

}
