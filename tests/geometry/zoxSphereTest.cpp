/*
 * Checks a sphere's push-out and segment intersection, in 3D and in flattened 2D form, against
 * results worked out by hand. The first two tests run tables of named cases, so a failure prints
 * the case it came from; the later ones make a few direct calls. Intersection takes a fraction of
 * the segment as both limit and result, so each check starts from a freshly set fraction unless
 * the carried-over value is what it tests.
 */
#include "geometry/zoxSphere.h"

#include "geometry/zoxGeometryTestUtil.h"
#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

namespace {

const zoxSphere kUnitSphere(1.0f, zoxVec3(0, 0, 0));

TEST(zoxSphereTest, PushAwayMovesInsidePointsToTheSurface) {
	const zoxSphere sphere(2.0f, zoxVec3(1, 1, 1));
	struct Case {
		const char* name;
		zoxVec3 point;
		zoxVec3 pushed;
		// Differs from the 3D result only in the last case: the point is 8 above the centre,
		// beyond the radius of 2, but 0.5 away in plan, so x goes to 1 + 2 = 3 and z stays 9.
		zoxVec3 pushed2D;
	};
	const Case cases[] = {
		{"inside", {1.5f, 1, 1}, {3, 1, 1}, {3, 1, 1}},
		{"outside stays", {4, 1, 1}, {4, 1, 1}, {4, 1, 1}},
		{"on the surface", {1, 3, 1}, {1, 3, 1}, {1, 3, 1}},
		{"the centre has no direction", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},
		{"above: only the 2D form pushes", {1.5f, 1, 9}, {1.5f, 1, 9}, {3, 1, 9}},
	};
	for (const Case& c : cases) {
		zoxVec3 p = c.point;
		sphere.PushAway(p);
		EXPECT_TRUE(VecNear(p, c.pushed, 4 * kFastTolerance)) << c.name;
		// The push changes the point in place, so the 2D form needs the original again.
		p = c.point;
		sphere.PushAway2D(p);
		EXPECT_TRUE(VecNear(p, c.pushed2D, 4 * kFastTolerance)) << c.name << " (2D)";
	}
}

TEST(zoxSphereTest, IntersectFindsTheFirstContactBeforeFrac) {
	struct Case {
		const char* name;
		zoxVec3 start, end;
		float frac;
		bool inside;
		bool hit;
		// On a miss this repeats the fraction passed in. For the glancing case the contact lies at
		// x = -0.8, so (3 - 0.8) / 6 = 0.3667. The allowed inside case finds the surface behind
		// the start: (-1 - 0.5) / 1.5 = -1.
		float newFrac;
		zoxVec3 normal;
		zoxVec3 point;
	};
	// A value that no hit yields, so a miss that wrote to the normal or the point would show.
	const zoxVec3 none(9, 9, 9);
	const Case cases[] = {
		{"straight through", {-3, 0, 0}, {3, 0, 0}, 1, false, true, 1.0f / 3, {-1, 0, 0}, {-1, 0, 0}},
		{"already nearer contact", {-3, 0, 0}, {3, 0, 0}, 0.2f, false, false, 0.2f, none, none},
		{"stops short", {-3, 0, 0}, {-2, 0, 0}, 1, false, false, 1, none, none},
		{"misses", {-3, 2, 0}, {3, 2, 0}, 1, false, false, 1, none, none},
		{"glancing", {-3, 0.6f, 0}, {3, 0.6f, 0}, 1, false, true, 0.3667f, {-0.8f, 0.6f, 0}, {-0.8f, 0.6f, 0}},
		{"inside moving away, not allowed", {0.5f, 0, 0}, {2, 0, 0}, 1, false, false, 1, none, none},
		{"inside moving away, allowed", {0.5f, 0, 0}, {2, 0, 0}, 1, true, true, -1, {1, 0, 0}, {-1, 0, 0}},
		{"outside moving away, allowed", {2, 0, 0}, {3, 0, 0}, 1, true, false, 1, none, none},
		{"zero-length segment", {0.5f, 0, 0}, {0.5f, 0, 0}, 1, true, false, 1, none, none},
	};
	for (const Case& c : cases) {
		float frac = c.frac;
		zoxVec3 normal = none;
		zoxVec3 point = none;
		EXPECT_EQ(kUnitSphere.Intersect(c.start, c.end, frac, &normal, &point, c.inside), c.hit) << c.name;
		EXPECT_NEAR(frac, c.newFrac, 2 * kFastTolerance) << c.name;
		EXPECT_TRUE(VecNear(normal, c.normal, 2 * kFastTolerance)) << c.name;
		EXPECT_TRUE(VecNear(point, c.point, 2 * kFastTolerance)) << c.name;
	}
}

TEST(zoxSphereTest, AContactMustComeStrictlyBeforeTheCurrentOne) {
	float frac = 1.0f;
	ASSERT_TRUE(kUnitSphere.Intersect(zoxVec3(-3, 0, 0), zoxVec3(3, 0, 0), frac));
	const float first = frac;
	// The fraction still holds the first contact, and an equal one is refused.
	EXPECT_FALSE(kUnitSphere.Intersect(zoxVec3(-3, 0, 0), zoxVec3(3, 0, 0), frac));
	EXPECT_EQ(frac, first);
}

TEST(zoxSphereTest, Intersect2DFlattensTheSegmentAndTheNormal) {
	// The segment is taken at z = 0 while the centre keeps its height, so a
	// sphere centred on the ground acts as an upright cylinder.
	const zoxSphere ground(1.0f, zoxVec3(0, 0, 0));
	float frac = 1.0f;
	zoxVec3 normal;
	zoxVec3 hit;
	EXPECT_TRUE(ground.Intersect2D(zoxVec3(-3, 0, 40), zoxVec3(3, 0, -7), frac, &normal, &hit));
	EXPECT_NEAR(frac, 1.0f / 3, kFastTolerance);
	EXPECT_TRUE(VecNear(normal, zoxVec3(-1, 0, 0), kFastTolerance));
	EXPECT_TRUE(VecNear(hit, zoxVec3(-1, 0, 0), kFastTolerance));

	// Raised by 0.8 the flat segment meets a circle of radius 0.6; the 3D
	// normal at the contact tilts down and comes back flattened.
	const zoxSphere raised(1.0f, zoxVec3(0, 0, 0.8f));
	// The first call left 1/3 here, which would rule out the contact at (3 - 0.6) / 6 = 0.4.
	frac = 1.0f;
	EXPECT_TRUE(raised.Intersect2D(zoxVec3(-3, 0, 5), zoxVec3(3, 0, 5), frac, &normal));
	EXPECT_NEAR(frac, 0.4f, kFastTolerance);
	EXPECT_TRUE(VecNear(normal, zoxVec3(-1, 0, 0), kFastTolerance));
}

TEST(zoxSphereTest, FracOutsideMinusOneToOneIsAnEngineFault) {
	// Must exist before the call whose failed condition it records.
	AssertRecorder asserts;
	float frac = 1.5f;
	// The call carries on past the failed condition and still reports the hit.
	EXPECT_TRUE(kUnitSphere.Intersect(zoxVec3(-3, 0, 0), zoxVec3(3, 0, 0), frac));
	ASSERT_EQ(asserts.Conditions().size(), 1u);
	EXPECT_EQ(asserts.Conditions()[0], "fInOutFrac >= -1 && fInOutFrac <= 1");
}

}
