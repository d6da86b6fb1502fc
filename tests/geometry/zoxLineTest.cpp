/*
 * Exercises a 2D line segment: the values derived at construction, crossings with another line or
 * segment, distance to a point and rejection against a box. The crossing tests preload the output
 * with a marker value, so a call that should leave it alone is caught when it writes. The normal
 * is the direction turned clockwise, and its side decides the sign of the distances.
 */
#include "geometry/zoxLine.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxGeometryTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

::testing::AssertionResult Vec2Near(const zoxVec2& actual, const zoxVec2& expected, float tolerance) {
	if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << "), expected (" << expected.x
		<< ", " << expected.y << ")";
}

TEST(zoxLineTest, BothConstructorsFillAllTenFloats) {
	const zoxLine fromVectors(zoxVec2(0, 0), zoxVec2(2, 0));
	const zoxLine fromFloats(0, 0, 2, 0);
	for (const zoxLine* line : {&fromVectors, &fromFloats}) {
		EXPECT_TRUE(Vec2Near(line->m_vStart, zoxVec2(0, 0), 0));
		EXPECT_TRUE(Vec2Near(line->m_vEnd, zoxVec2(2, 0), 0));
		EXPECT_TRUE(Vec2Near(line->m_vDir, zoxVec2(2, 0), 0));
		EXPECT_TRUE(Vec2Near(line->m_vNormal, zoxVec2(0, -2), 0));
		EXPECT_TRUE(Vec2Near(line->m_vUnitNormal, zoxVec2(0, -1), kFastTolerance));
	}
	const zoxLine slanted(1, 1, 4, 5);
	// The normal is (dy, -dx), unscaled: the direction (3, 4) gives (4, -3), and dividing by its
	// length 5 gives (0.8, -0.6).
	EXPECT_TRUE(Vec2Near(slanted.m_vNormal, zoxVec2(4, -3), 0));
	EXPECT_TRUE(Vec2Near(slanted.m_vUnitNormal, zoxVec2(0.8f, -0.6f), kFastTolerance));
	// With no direction there is no length to divide by, and the unit normal has to come out as
	// zero.
	const zoxLine point(3, 3, 3, 3);
	EXPECT_TRUE(Vec2Near(point.m_vUnitNormal, zoxVec2(0, 0), 0));
}

TEST(zoxLineTest, IntersectsLineInfiniteGivesTheParameterAlongOther) {
	const zoxLine axis(0, 0, 2, 0);
	struct Case {
		const char* name;
		zoxLine other;
		bool hit;
		float t;
	};
	// t runs from 0 at other's start to 1 at its end: y from -1 to 3 meets the axis at 1/4. The
	// short case still gets its t of -0.5 written although the result is false; the parallel case
	// leaves 99 in place.
	const Case cases[] = {
		{"crossing in the middle", {1, -1, 1, 1}, true, 0.5f},
		{"crossing beyond this segment's end", {7, -1, 7, 3}, true, 0.25f},
		{"stopping short of the line", {1, 1, 1, 3}, false, -0.5f},
		{"parallel", {0, 1, 5, 1}, false, 99},
	};
	for (const Case& c : cases) {
		float t = 99;
		EXPECT_EQ(axis.IntersectsLineInfinite(c.other, &t), c.hit) << c.name;
		EXPECT_FLOAT_EQ(t, c.t) << c.name;
	}
	EXPECT_TRUE(axis.IntersectsLineInfinite(zoxLine(1, -1, 1, 1)));
}

TEST(zoxLineTest, IntersectsLinePreciseNeedsBothSegmentsToCross) {
	struct Case {
		const char* name;
		zoxLine self, other;
		bool hit;
		zoxVec2 point;
	};
	const zoxVec2 none(9, 9);
	const Case cases[] = {
		{"cross at the origin", {0, -1, 0, 1}, {-1, 0, 1, 0}, true, {0, 0}},
		{"beyond other's end", {1, -1, 1, 1}, {-1, 0, 0.5f, 0}, false, none},
		{"not reaching other's line", {0, 1, 0, 3}, {-1, 0, 1, 0}, false, none},
		{"slanted", {0, 0, 4, 4}, {0, 4, 4, 0}, true, {2, 2}},
		{"this segment has no length", {0, 0, 0, 0}, {-1, 0, 1, 0}, false, none},
		{"other has no length", {0, -1, 0, 1}, {0, 0, 0, 0}, false, none},
	};
	for (const Case& c : cases) {
		zoxVec2 point = none;
		EXPECT_EQ(c.self.IntersectsLinePrecise(c.other, &point), c.hit) << c.name;
		EXPECT_TRUE(Vec2Near(point, c.point, 1e-5f)) << c.name;
	}
}

TEST(zoxLineTest, RadiusWithinRangeMeasuresToTheSegment) {
	const zoxLine line(0, 0, 4, 0); // normal (0, -4): "behind" is +Y
	struct Case {
		const char* name;
		zoxVec2 point;
		float radius;
		bool isUnsigned;
		bool within;
		float dist;
	};
	// dist is a squared distance: (-3, 4) gives 9 + 16 = 25, which just fits radius 5, while (7,
	// 4) against radius 4 compares 25 with 16. Past the ends it is measured to the end point.
	const Case cases[] = {
		{"before the start", {-3, 4}, 5, false, true, 25},
		{"beyond the end, never negated", {7, 4}, 4, false, false, 25},
		{"beside, in front", {2, -3}, 2, false, false, 9},
		{"beside, behind: negative and always within", {2, 3}, 0.1f, false, true, -9},
		{"beside, behind, unsigned", {2, 3}, 2, true, false, 9},
		{"on the segment", {1, 0}, 0, false, true, 0},
	};
	for (const Case& c : cases) {
		float dist = 123;
		EXPECT_EQ(line.RadiusWithinRange(c.point, c.radius, dist, c.isUnsigned), c.within) << c.name;
		EXPECT_NEAR(dist, c.dist, 1e-5f) << c.name;
	}
}

TEST(zoxLineTest, IntersectsBoundsRejectsOnlyWhenBothEndsAreOnOneSide) {
	const zoxBound bound(0, 0, -100, 10, 10, 100);
	struct Case {
		const char* name;
		zoxLine line;
		bool expected;
	};
	// A true result only means not rejected: the corner line crosses x = 0 at y = 10.5, above the
	// box, yet its ends share no outer side.
	const Case cases[] = {
		{"left", {-5, 0, -1, 20}, false},
		{"right", {11, 0, 15, 5}, false},
		{"below", {0, -1, 20, -3}, false},
		{"above", {-4, 11, 3, 12}, false},
		{"through", {-5, 5, 15, 5}, true},
		{"past the corner: not rejected", {-1, 9, 1, 12}, true},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(c.line.IntersectsBounds(bound), c.expected) << c.name;
	}
}

}
