/*
 * Checks the vector types' arithmetic, geometry and text form against values worked out by hand.
 * Comparisons are exact where the inputs and results fit a float, and go through VecNear or
 * EXPECT_NEAR where square roots or trigonometry round. The larger tests walk a local table of
 * cases, and Describe names the failing vector in many of them. Tests share no vectors, but the
 * random generator is global, so the test that draws from it sets the seed first.
 */
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "math/zoxVec5.h"

#include "math/zoxRand.h"
#include "math/zoxVecTestUtil.h"
#include "support/FakeFoundation.h"
#include "support/FloatPi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {


}

TEST(zoxVec3, AxesAreRightHanded) {
	// With right as x, forward as y and up as z, these are the cyclic products x × y = z, y × z =
	// x and z × x = y. Swapping the operands of one would flip its sign.
	EXPECT_EQ(zoxVec3::vecRight.Cross(zoxVec3::vecForward), zoxVec3::vecUp);
	EXPECT_EQ(zoxVec3::vecForward.Cross(zoxVec3::vecUp), zoxVec3::vecRight);
	EXPECT_EQ(zoxVec3::vecUp.Cross(zoxVec3::vecRight), zoxVec3::vecForward);
	EXPECT_EQ(zoxVec3::vecZero, zoxVec3(0, 0, 0));
	EXPECT_EQ(zoxVec3(), zoxVec3::vecZero) << "default construction is the zero vector";
	EXPECT_EQ(zoxVec2::vecRight.x, 1.0f);
	EXPECT_EQ(zoxVec2::vecForward.y, 1.0f);
	EXPECT_EQ(zoxVec4::vecZero, zoxVec4(0, 0, 0, 0));
}

TEST(zoxVec3, ComponentOperatorsWorkInPlaceAndReturnTheVector) {
	zoxVec3 v(2, 4, 8);
	EXPECT_EQ(&(v += zoxVec3(1, 1, 1)), &v);
	EXPECT_EQ(v, zoxVec3(3, 5, 9));
	v -= zoxVec3(1, 1, 1);
	// v is back at (2, 4, 8) here, so the product is (2, 8, 24), and dividing by those same
	// numbers gives ones.
	v *= zoxVec3(1, 2, 3);
	EXPECT_EQ(v, zoxVec3(2, 8, 24));
	v /= zoxVec3(2, 8, 24);
	EXPECT_EQ(v, zoxVec3(1, 1, 1));
	EXPECT_EQ(zoxVec3(1, 2, 3) / 3.0f, zoxVec3(1.0f / 3.0f, 2.0f / 3.0f, 1.0f))
		<< "division by a float is three divisions, not a reciprocal";
	EXPECT_EQ(-zoxVec3(1, -2, 3), zoxVec3(-1, 2, -3));
	// 4 - 10 + 18 = 12.
	EXPECT_EQ(zoxVec3(1, 2, 3).Dot(zoxVec3(4, -5, 6)), 12.0f);
}

TEST(zoxVec3, IndexReadsAndWritesComponents) {
	zoxVec3 v(1, 2, 3);
	v[1] = 7;
	EXPECT_EQ(v[0], 1.0f);
	EXPECT_EQ(v[1], 7.0f);
	EXPECT_EQ(v[2], 3.0f);
}

TEST(zoxVec3, IndexOutsideTheVectorFailsTheCheckAndStaysInside) {
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	zoxVec3 v(1, 2, 3);
	// The const reference selects the read-only operator[], while v[-1] below goes through the
	// writable one, so both are tested.
	const zoxVec3& constant = v;
	EXPECT_EQ(constant[3], 3.0f) << "after Continue the index is clamped to the last component";
	EXPECT_EQ(v[-1], 1.0f);
	// Each of the two bad reads raised one box. ASSERT stops the test here if there are none,
	// before boxes[0] is read.
	ASSERT_EQ(fake.boxes.size(), 2u);
	EXPECT_NE(fake.boxes[0].message.find("Condition: index >= 0 && index < 3"), std::string::npos)
		<< fake.boxes[0].message;
}

// Unit, Distance and Normalize use the fast square root: close to the exact value, not equal.
TEST(zoxVec3, FastLengthsStayWithinTheFastSquareRootError) {
	const zoxVec3 cases[] = {{3, 4, 0}, {1, 1, 1}, {-2, 0.5f, 7}, {1e-3f, 0, 0}, {250, -3000, 12}};
	for (const zoxVec3& v : cases) {
		const float exact = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
		// Multiplying by exact makes the tolerance relative: the vector of length about 3010 may
		// be off by about 7.5, the one of length 0.001 by only 0.0000025.
		EXPECT_NEAR(v.Unit(), exact, exact * kFastTolerance) << Describe(v);
		EXPECT_NEAR(zoxVec3::vecZero.Distance(v), exact, exact * kFastTolerance) << Describe(v);
		// Squared lengths need no square root, so only ordinary float rounding is allowed.
		EXPECT_FLOAT_EQ(v.DistanceSq(zoxVec3::vecZero), v.UnitSq());
		zoxVec3 n = v;
		EXPECT_EQ(&n.Normalize(), &n);
		EXPECT_TRUE(VecNear(n, v / exact, kFastTolerance));
	}
}

TEST(zoxVec3, ZeroLengthsNeverDivideByZero) {
	zoxVec3 zero;
	EXPECT_EQ(zero.Unit(), 0.0f);
	EXPECT_EQ(zero.Normalize(), zoxVec3::vecZero);
	EXPECT_FALSE(zero.Clamp(0.0f));
	// A division by the zero length would leave NaN in the vector, and NaN fails this equality.
	EXPECT_EQ(zero, zoxVec3::vecZero);
}

TEST(zoxVec3, ClampScalesOnlyLongerVectors) {
	struct clampCase_s {
		zoxVec3 v;
		float max;
		bool scaled;
		zoxVec3 expected;
	};
	// (3, 4, 0) has length 5, so a limit of 2 scales it by 0.4 to (1.2, 1.6, 0). A length equal to
	// the limit counts as not longer: (0, 0, -2) must come back unchanged with false.
	const clampCase_s cases[] = {
		{{3, 4, 0}, 2, true, {1.2f, 1.6f, 0}},
		{{1, 0, 0}, 2, false, {1, 0, 0}},
		{{0, 0, -2}, 2, false, {0, 0, -2}},
		{{0, 0, -10}, 0.5f, true, {0, 0, -0.5f}},
	};
	for (const clampCase_s& c : cases) {
		zoxVec3 v = c.v;
		EXPECT_EQ(v.Clamp(c.max), c.scaled) << Describe(c.v);
		EXPECT_TRUE(VecNear(v, c.expected, 2 * c.max * kFastTolerance)) << Describe(c.v);
	}
}

TEST(zoxVec3, YawAndPitchFollowTheAxes) {
	struct angleCase_s {
		zoxVec3 v;
		float yaw;
		float pitch;
	};
	// Yaw is the angle from +y towards +x, and pitch is positive for vectors pointing up. The zero
	// vector has no direction, yet its result is fixed too: yaw 0 and pitch -PI / 2. In the last
	// case the horizontal length and the drop are both √2, hence -PI / 4.
	const angleCase_s cases[] = {
		{{0, 1, 0}, 0, 0},
		{{1, 0, 0}, PI / 2, 0},
		{{0, -1, 0}, PI, 0},
		{{-1, 0, 0}, -PI / 2, 0},
		{{0, 0, 5}, 0, PI / 2},
		{{0, 0, -5}, 0, -PI / 2},
		{{0, 0, 0}, 0, -PI / 2},
		{{0, 3, 3}, 0, PI / 4},
		{{1, 1, -std::sqrt(2.0f)}, PI / 4, -PI / 4},
	};
	for (const angleCase_s& c : cases) {
		EXPECT_NEAR(c.v.ToYaw(), c.yaw, 1e-6f) << Describe(c.v);
		EXPECT_NEAR(c.v.ToPitch(), c.pitch, kFastTolerance) << Describe(c.v);
	}
}

TEST(zoxVec3, ProjectAndReflectRemoveOrMirrorTheNormalPart) {
	struct planeCase_s {
		const char* name;
		bool reflect;
		float f;
		zoxVec3 expected;
	};
	const zoxVec3 start(1, -2, 3);
	const zoxVec3 normal(0, 1, 0);
	// The part of start along the normal is -2. Project takes away f times that part, so f = 0.5
	// gives y = -2 + 1 = -1. Reflect takes away 1 + f times it, so f = 1 gives y = -2 + 4 = 2.
	const planeCase_s cases[] = {
		{"Project f=1 removes the n part", false, 1, {1, 0, 3}},
		{"Project f=0.5 halves it", false, 0.5f, {1, -1, 3}},
		{"Reflect f=1 mirrors", true, 1, {1, 2, 3}},
		{"Reflect f=0 removes the n part", true, 0, {1, 0, 3}},
	};
	for (const planeCase_s& c : cases) {
		zoxVec3 v = start;
		zoxVec3& result = c.reflect ? v.Reflect(normal, c.f) : v.Project(normal, c.f);
		EXPECT_EQ(&result, &v) << c.name;
		EXPECT_EQ(v, c.expected) << c.name;
	}
}

TEST(zoxVec3, LerpReturnsANewVectorAndLerpInPlaceStoresIt) {
	const zoxVec3 a(0, 10, -4);
	const zoxVec3 b(2, 20, 4);
	EXPECT_EQ(a.Lerp(b, 0.25f), zoxVec3(0.5f, 12.5f, -2));
	zoxVec3 v = a;
	// The result is dropped so that the next check sees only whether v itself changed.
	v.Lerp(b, 0.5f);
	EXPECT_EQ(v, a) << "the plain form never changes the vector";
	v.LerpInPlace(b, 0.5f);
	EXPECT_EQ(v, zoxVec3(1, 15, 0));
}

TEST(zoxVec3, CurvesPassThroughTheirEndsAndWeighTheControls) {
	const zoxVec3 start(0, 0, 0), end(8, 0, 0), c1(0, 8, 0), c2(8, 8, 0);
	struct curveCase_s {
		float t;
		zoxVec3 quadratic;  // CubicCurve: one control point
		zoxVec3 cubic;      // QuadraticCurve: two control points
	};
	// At t = 0.5 one control point gives weights 1/4, 1/2, 1/4, so x = 8/4 = 2 and y = 8/2 = 4.
	// Two control points give 1/8, 3/8, 3/8, 1/8, so x = 3 + 1 = 4 and y = 3 + 3 = 6.
	const curveCase_s cases[] = {
		{0, start, start},
		{1, end, end},
		{0.5f, {2, 4, 0}, {4, 6, 0}},
	};
	for (const curveCase_s& c : cases) {
		zoxVec3 v = start;
		v.CubicCurve(end, c.t, c1);
		EXPECT_TRUE(VecNear(v, c.quadratic, 1e-5f)) << "CubicCurve t=" << c.t;
		// The vector is both the start point and the output, so it must be reset before the second
		// curve.
		v = start;
		v.QuadraticCurve(end, c.t, c1, c2);
		EXPECT_TRUE(VecNear(v, c.cubic, 1e-5f)) << "QuadraticCurve t=" << c.t;
	}
}

TEST(zoxVec3, ToAxisBuildsAnOrthonormalRightHandedFrame) {
	zoxVec3 forward, up, right;
	zoxVec3::ToAxis(&forward, &up, &right, 0, 0, 0);
	EXPECT_EQ(forward, zoxVec3(0, 1, 0));
	EXPECT_EQ(right, zoxVec3(1, 0, 0));
	EXPECT_EQ(up, zoxVec3(0, 0, 1));

	struct axisCase_s {
		float yaw, pitch, roll;
	};
	// Yaws stay between -PI and PI and pitches between -PI / 2 and PI / 2, because the angles
	// recovered below with ToYaw and asin cannot leave those ranges.
	const axisCase_s cases[] = {{PI / 2, 0, 0}, {0.3f, 0.4f, 0}, {-1.2f, 0.7f, 0.5f}, {2.9f, -1.1f, -2.0f}};
	for (const axisCase_s& c : cases) {
		zoxVec3::ToAxis(&forward, &up, &right, c.yaw, c.pitch, c.roll);
		EXPECT_NEAR(forward.ToYaw(), c.yaw, 1e-5f);
		// This sign is opposite to ToPitch, which is positive for a vector pointing up.
		EXPECT_NEAR(std::asin(-forward.z), c.pitch, 1e-5f) << "a positive pitch tilts forward downwards";
		EXPECT_TRUE(VecNear(right.Cross(forward), up, 1e-5f));
		EXPECT_NEAR(forward.Dot(up), 0, 1e-6f);
		EXPECT_NEAR(right.Dot(right), 1, 1e-6f);
	}

	// Outputs left null are skipped.
	forward.Clear();
	zoxVec3::ToAxis(&forward, nullptr, nullptr, PI / 2, 0, 0);
	EXPECT_TRUE(VecNear(forward, zoxVec3(1, 0, 0), 1e-6f));
}

TEST(zoxVec3, RandomizeBlendsTowardsARandomDirection) {
	zoxRand::SetSeed(42);
	zoxVec3 full(5, 5, 5);
	full.Randomize(1.0f);
	EXPECT_NEAR(full.Unit(), 1.0f, 2 * kFastTolerance) << "f = 1 lands on the unit direction";

	zoxRand::SetSeed(42);
	zoxVec3 half(5, 5, 5);
	half.Randomize(0.5f);
	// With f = 1 the start vector drops out, so full holds the drawn direction itself. Half way is
	// then the mean of (5, 5, 5) and full, provided the seed was set again before the second draw.
	EXPECT_TRUE(VecNear(half, (zoxVec3(5, 5, 5) + full) * 0.5f, 1e-5f))
		<< "the same seed draws the same direction";

	zoxVec3 none(1, 2, 3);
	none.Randomize(0.0f);
	EXPECT_EQ(none, zoxVec3(1, 2, 3));
}

TEST(zoxVec3, ToStringWritesEachComponentWithSixDecimals) {
	EXPECT_STREQ(zoxVec3(0.5f, -1, 2).ToString().c_str(), "0.500000 -1.000000 2.000000");
	EXPECT_STREQ(zoxVec2(0.5f, -1).ToString().c_str(), "0.500000 -1.000000");
}

TEST(zoxVec5, CutsInterpolateTextureCoordinatesWithThePosition) {
	const zoxVec5 front(0, 0, 0, 0, 1);
	const zoxVec5 back(4, 8, -2, 1, 0);
	// A quarter of the way, the fourth component rises from 0 to 0.25 while the fifth falls from 1
	// to 0.75.
	EXPECT_EQ(front.Lerp(back, 0.25f), zoxVec5(1, 2, -0.5f, 0.25f, 0.75f));
	EXPECT_EQ(zoxVec5(zoxVec3(1, 2, 3)), zoxVec5(1, 2, 3, 0, 0));
	EXPECT_EQ(back.ToVec3(), zoxVec3(4, 8, -2));
}
