/*
 * Checks zoxCylinder::Intersect on an upright cylinder of radius 1 and height 2 whose base point
 * is passed with each call. The first test runs moves against both caps and the wall and compares
 * the hit flag, fraction and outward normal. The second turns the reset off, so the incoming
 * fraction limits which hits count.
 */
#include "geometry/zoxCylinder.h"

#include "geometry/zoxGeometryTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(zoxCylinderTest, CapsThenTheHorizontalWall) {
	const zoxCylinder cylinder(1.0f, 2.0f);
	struct Case {
		const char* name;
		zoxVec3 base, start, end;
		bool hit;
		float frac;
		zoxVec3 normal;
	};
	const zoxVec3 none(9, 9, 9);
	// The caps end at the rim but the wall has no height limit. The rim case crosses z = 2 at
	// fraction 0.5 with x = 2, outside radius 1, then meets x = 1 at 0.75.
	const Case cases[] = {
		{"down onto the top cap", {0, 0, 0}, {0, 0, 5}, {0, 0, 1}, true, 0.75f, {0, 0, 1}},
		{"up into the bottom cap", {0, 0, 0}, {0.5f, 0, -2}, {0.5f, 0, 2}, true, 0.5f, {0, 0, -1}},
		{"on a raised base", {3, 3, 10}, {3, 3, 20}, {3, 3, 0}, true, 0.4f, {0, 0, 1}},
		{"sideways into the wall", {0, 0, 0}, {-3, 0, 1}, {3, 0, 1}, true, 1.0f / 3, {-1, 0, 0}},
		{"far above, still the wall", {0, 0, 0}, {-3, 0, 10}, {3, 0, 10}, true, 1.0f / 3, {-1, 0, 0}},
		{"past the cap's rim into the wall", {0, 0, 0}, {4, 0, 3}, {0, 0, 1}, true, 0.75f, {1, 0, 0}},
		{"past the side", {0, 0, 0}, {-3, 2, 1}, {3, 2, 1}, false, 1, none},
	};
	for (const Case& c : cases) {
		float frac = 0.0f;
		zoxVec3 normal = none;
		EXPECT_EQ(cylinder.Intersect(c.base, c.start, c.end, frac, &normal, true, false), c.hit) << c.name;
		EXPECT_NEAR(frac, c.frac, 2 * kFastTolerance) << c.name;
		EXPECT_TRUE(VecNear(normal, c.normal, 2 * kFastTolerance)) << c.name;
	}
}

TEST(zoxCylinderTest, WithoutResetAnEarlierHitStands) {
	const zoxCylinder cylinder(1.0f, 2.0f);
	float frac = 0.5f;
	EXPECT_FALSE(cylinder.Intersect(zoxVec3(0, 0, 0), zoxVec3(0, 0, 5), zoxVec3(0, 0, 1), frac, nullptr, false, false));
	EXPECT_FLOAT_EQ(frac, 0.5f);

	frac = 0.9f;
	EXPECT_TRUE(cylinder.Intersect(zoxVec3(0, 0, 0), zoxVec3(0, 0, 5), zoxVec3(0, 0, 1), frac, nullptr, false, false));
	EXPECT_FLOAT_EQ(frac, 0.75f);
}

}
