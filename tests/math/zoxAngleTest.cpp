/*
 * Checks that angles in radians stay between −π and π, whether a plain float is wrapped in place
 * or an angle object is built, assigned or computed with. Most tests walk a table of inputs and
 * expected results. The expected values are written as the raw sum plus or minus whole turns, so a
 * row shows how many turns have to come off. The tests on differences, blending and stepping rely
 * on the wrapping pinned down by the first ones.
 */
#include "math/zoxAngle.h"
#include "support/FloatPi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float TWO_PI = 6.2831855f;

}

TEST(zoxAngle, NormalizeWrapsIntoMinusPiToPi) {
	struct wrapCase_s {
		float in;
		float out;
	};
	// 100 lies nearest to sixteen turns (100.531), so it ends at −0.531; −20 plus three turns ends
	// at −1.150.
	const wrapCase_s cases[] = {
		{0, 0},
		{3 * PI / 2, -PI / 2},
		{-3 * PI / 2, PI / 2},
		{PI, PI},
		{-PI, -PI},
		{7, 7 - TWO_PI},
		{-20, -20 + 3 * TWO_PI},
		{100, 100 - 16 * TWO_PI},
	};
	for (const wrapCase_s& c : cases) {
		float value = c.in;
		zoxAngle::Normalize(value);
		EXPECT_NEAR(value, c.out, 2e-5f) << "Normalize(" << c.in << ")";
		EXPECT_NEAR(static_cast<float>(zoxAngle(c.in)), c.out, 2e-5f) << "zoxAngle(" << c.in << ")";
	}
	// π and −π are already in range and stay bit for bit.
	float edge = PI;
	zoxAngle::Normalize(edge);
	EXPECT_EQ(edge, PI);
	edge = -PI;
	// Both ends belong to the range, so −π must not be turned into π although they point the same
	// way.
	zoxAngle::Normalize(edge);
	EXPECT_EQ(edge, -PI);
}

// Subtracting 2π at a time would never change a float this large.
TEST(zoxAngle, NormalizeOfHugeValuesEndsInRange) {
	// Only the range is checked here: near 1e9 neighbouring floats are 64 apart, about ten turns,
	// so no particular direction could be expected.
	const float cases[] = {1e9f, -3e12f, 1e30f, 123456.7f};
	for (float in : cases) {
		float value = in;
		zoxAngle::Normalize(value);
		EXPECT_GE(value, -PI) << in;
		EXPECT_LE(value, PI) << in;
	}
	float infinite = std::numeric_limits<float>::infinity();
	zoxAngle::Normalize(infinite);
	EXPECT_TRUE(std::isnan(infinite)) << "an infinite angle has no direction";
}

TEST(zoxAngle, Normalize360GivesDegreesInZeroExclusiveTo360) {
	struct degreeCase_s {
		float radians;
		float degrees;
	};
	// A zero angle answers 360, not 0, and negative angles count down from 360: −π/2 gives 270.
	const degreeCase_s cases[] = {
		{0, 360}, {-PI / 2, 270}, {PI / 2, 90}, {PI, 180}, {-PI, 180}, {TWO_PI + 0.5f, 0.5f * 360 / TWO_PI},
	};
	for (const degreeCase_s& c : cases) {
		float value = c.radians;
		// The argument is overwritten with degrees, so after the call it must not be used as
		// radians again.
		EXPECT_NEAR(zoxAngle::Normalize360(value), c.degrees, 1e-3f) << c.radians;
		EXPECT_NEAR(value, c.degrees, 1e-3f) << "the degrees are stored as well";
	}
}

TEST(zoxAngle, ArithmeticNormalises) {
	const zoxAngle a(3.0f);
	// 3 + 1 = 4 is past π, so a whole turn comes off and leaves −2.283.
	EXPECT_NEAR(a + 1.0f, 4.0f - TWO_PI, 1e-6f);
	EXPECT_NEAR(a - (-1.0f), 4.0f - TWO_PI, 1e-6f);
	EXPECT_NEAR(a + zoxAngle(1.0f), 4.0f - TWO_PI, 1e-6f);
	EXPECT_NEAR(zoxAngle(-3.0f) - zoxAngle(1.0f), -4.0f + TWO_PI, 1e-6f);
	EXPECT_EQ(static_cast<float>(-a), -3.0f);

	zoxAngle b(3.0f);
	b += 1.0f + 10 * TWO_PI;
	EXPECT_NEAR(b, 4.0f - TWO_PI, 1e-4f) << "+= wraps the step first";
	b -= zoxAngle(1.0f);
	EXPECT_NEAR(b, 3.0f, 1e-4f) << "3 - 2π is below −π and wraps back";

	zoxAngle c;
	EXPECT_EQ(static_cast<float>(c), 0.0f);
	c = 5.0f;
	EXPECT_NEAR(c, 5.0f - TWO_PI, 1e-6f) << "assignment normalises";
}

TEST(zoxAngle, DiffTakesTheShortWay) {
	struct diffCase_s {
		float a;
		float x;
		float diff;
	};
	// The raw difference is wrapped: 3 − (−3) = 6 becomes −0.283, the short way across ±π.
	const diffCase_s cases[] = {
		{3.0f, -3.0f, 6.0f - TWO_PI},
		{-3.0f, 3.0f, TWO_PI - 6.0f},
		{0.5f, -0.25f, 0.75f},
		{0.0f, 1.0f + TWO_PI, -1.0f},
		{1.0f, 1.0f, 0.0f},
	};
	for (const diffCase_s& c : cases) {
		const zoxAngle a(c.a);
		EXPECT_NEAR(a.Diff(c.x), c.diff, 1e-5f) << c.a << " - " << c.x;
		EXPECT_NEAR(a.Diff(zoxAngle(c.x)), c.diff, 1e-5f) << c.a << " - angle " << c.x;
	}
}

TEST(zoxAngle, InterpolateBlendsTheShortWayAndKeepsTheAngle) {
	struct blendCase_s {
		float from;
		float to;
		float t;
		float expected;
	};
	// From −3 to 3 the short way is −0.283; a quarter of it gives −3.071.
	const blendCase_s cases[] = {
		{0.0f, 1.0f, 0.5f, 0.5f},
		{3.0f, -3.0f, 0.5f, PI},           // across ±π, not through 0
		{-3.0f, 3.0f, 0.25f, -3.0f - (TWO_PI - 6.0f) * 0.25f},
		{0.0f, PI, 0.5f, PI / 2},          // exactly half a turn keeps the direct way
		{1.0f, 1.0f + 2 * TWO_PI, 1.0f, 1.0f},
		{2.0f, -1.0f, 1.0f, -1.0f},
	};
	for (const blendCase_s& c : cases) {
		const zoxAngle a(c.from);
		const float result = a.Interpolate(c.to, c.t);
		// Near ±π the result may come out on either side of the seam, so the error is measured
		// around the circle and not by plain subtraction.
		const float error = zoxAngle(result).Diff(c.expected);
		EXPECT_NEAR(error, 0.0f, 1e-5f) << c.from << " -> " << c.to << " at " << c.t << " gave " << result;
		EXPECT_EQ(static_cast<float>(a), static_cast<float>(zoxAngle(c.from)));
	}
	EXPECT_GT(std::fabs(zoxAngle(3.0f).Interpolate(-3.0f, 0.5f)), 3.0f);
}

TEST(zoxAngle, IncMaxGrowsByTheSmallerStep) {
	struct incCase_s {
		float b;
		float c;
		float growth;
	};
	// The expected growth is the smaller of b and c squared: c = 0.5 or −0.5 gives 0.25, while c =
	// 3 stops at b = 0.5.
	const incCase_s cases[] = {{0.5f, 0.5f, 0.25f}, {0.5f, 3.0f, 0.5f}, {0.5f, -0.5f, 0.25f}, {0.5f, 1.0f, 0.5f}};
	for (const incCase_s& c : cases) {
		zoxAngle a(1.0f);
		a.IncMax(-2.0f, c.b, c.c);
		EXPECT_NEAR(a, 1.0f + c.growth, 1e-6f) << "b=" << c.b << " c=" << c.c;
	}
	zoxAngle wrap(3.0f);
	wrap.IncMax(0.0f, 0.5f, 1.0f);
	EXPECT_NEAR(wrap, 3.5f - TWO_PI, 1e-6f);
}

// The first point is the corner. The result runs from 0 up to a full turn rather than from −π to
// π: a clockwise quarter turn is expected as 3π/2.
TEST(zoxAngle, DeltaBetweenPointsIsCounterClockwiseFromTheFirstDirection) {
	struct deltaCase_s {
		zoxVec2 p0, p1, p2;
		float angle;
		float tolerance;
	};
	// The fast inverse square root leaves unit directions about 0.17% short;
	// the arc cosine magnifies that near ±1, so opposite directions come out
	// about 0.08 short of π. Same-direction points off an axis-aligned line
	// have the same fault, which is why axis-aligned lines are caught first.
	const deltaCase_s cases[] = {
		{{0, 0}, {1, 0}, {0, 1}, PI / 2, 3e-3f},
		{{0, 0}, {1, 0}, {0, -1}, 3 * PI / 2, 3e-3f},
		{{0, 0}, {1, 0}, {-1, 0}, PI, 0.09f},
		{{1, 1}, {2, 1}, {5, 1}, 0, 0},      // one horizontal line
		{{1, 1}, {1, 3}, {1, 2}, 0, 0},      // one vertical line
		{{0, 0}, {1, 0}, {1, 1}, PI / 4, 3e-3f},
		{{2, 2}, {2, 5}, {1, 2}, PI / 2, 3e-3f},
	};
	for (const deltaCase_s& c : cases) {
		EXPECT_NEAR(zoxAngle::GetDeltaBetweenPoints(c.p0, c.p1, c.p2), c.angle, c.tolerance)
			<< c.p0.ToString().c_str() << " / " << c.p1.ToString().c_str() << " / " << c.p2.ToString().c_str();
	}
}
