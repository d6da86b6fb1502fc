/*
 * Pins down the scalar math functions: thin wrappers over the C library, fast approximations, and
 * small helpers for clamping, easing and stepping. The approximations are swept over their domains
 * against the double precision library, each with an error bound that fits its method. The helpers
 * are checked by tables of inputs and exact or nearly exact results, where the rows at the limits
 * matter most: zero, crossed bounds, equal edges, overshoot and the extreme integers. The tests
 * are independent and share only π and one table row type.
 */
#include "math/zoxMath.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A table row for functions of up to three arguments; where a function takes only two, c stays 0
// and is not passed.
struct Case3 {
	float a;
	float b;
	float c;
	float expected;
};

}

TEST(Wrappers, PassArgumentsInLibraryOrder) {
	// The arguments are chosen so that swapping them shows: ATan2(0, 1) would be 0 instead of π/2,
	// and 3 to the power 2 would be 9 instead of 8.
	EXPECT_NEAR(zoxMath::ATan2(1.0f, 0.0f), kPi / 2, 1e-6);
	EXPECT_NEAR(zoxMath::ATan2(0.0f, -1.0f), kPi, 1e-6);
	EXPECT_FLOAT_EQ(zoxMath::Pow(2.0f, 3.0f), 8.0f);
	EXPECT_FLOAT_EQ(zoxMath::Log(std::exp(2.0f)), 2.0f);
	EXPECT_EQ(zoxMath::Ceil(-1.5f), -1.0f);
	// A negative input tells rounding down from truncation, which would give −1.
	EXPECT_EQ(zoxMath::Floor(-1.5f), -2.0f);
	EXPECT_NEAR(zoxMath::Tan(0.5f), std::tan(0.5), 1e-6);
	EXPECT_NEAR(zoxMath::ATan(1.0f), kPi / 4, 1e-6);
	EXPECT_NEAR(zoxMath::Deg2Rad(180.0f), kPi, 1e-5);
	EXPECT_NEAR(zoxMath::Rad2Deg(static_cast<float>(kPi)), 180.0f, 1e-4);
}

TEST(Wrappers, FabsClearsOnlyTheSignBit) {
	// Negative zero compares equal to zero, so the sign bit is tested separately. The last value
	// is denormal and must not be flushed to zero.
	const float values[] = {-3.5f, 3.5f, -0.0f, -std::numeric_limits<float>::infinity(), -1e-40f};
	for (float value : values) {
		const float result = zoxMath::Fabs(value);
		EXPECT_FALSE(std::signbit(result)) << value;
		EXPECT_EQ(result, std::fabs(value)) << value;
	}
}

TEST(Wrappers, AbsOfTheMostNegativeIntDoesNotOverflow) {
	// INT_MIN has no positive counterpart in 32 bits, so it is expected back as it is. Callers
	// cannot count on a result that is never negative.
	const int32_t cases[][2] = {{-5, 5}, {5, 5}, {0, 0}, {INT_MAX, INT_MAX}, {-INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxMath::Abs(c[0]), c[1]) << c[0];
	}
}

TEST(InvSqrt, OneNewtonStepNotTheExactRoot) {
	// The result is about 0.17 percent below 0.5. Putting an exact root in its place would change
	// results, and this test would fail.
	EXPECT_NEAR(zoxMath::InvSqrt(4.0f), 0.49915f, 1e-5f);
	EXPECT_NE(zoxMath::InvSqrt(4.0f), 0.5f);
}

// The factor of 1.0137 gives about 51 samples for each doubling of x, so the whole mantissa range
// is covered for odd and even exponents alike. Sqrt is held to the same relative bound.
TEST(InvSqrt, RelativeErrorStaysWithinTheKnownBound) {
	// One Newton step from this magic constant is good to under 0.18 percent.
	for (float x = 1e-30f; x < 1e30f; x *= 1.0137f) {
		const double exact = 1.0 / std::sqrt(static_cast<double>(x));
		const double error = std::fabs(zoxMath::InvSqrt(x) - exact) / exact;
		ASSERT_LT(error, 0.0018) << "InvSqrt(" << x << ")";
		const double root = std::sqrt(static_cast<double>(x));
		ASSERT_LT(std::fabs(zoxMath::Sqrt(x) - root) / root, 0.0018) << "Sqrt(" << x << ")";
	}
}

TEST(InvSqrt, ZeroStaysFiniteSoZeroVectorsStayZero) {
	// A true reciprocal root of 0 would be infinite, and infinity times a zero component is NaN. A
	// large finite number times zero is still zero.
	const float y = zoxMath::InvSqrt(0.0f);
	EXPECT_TRUE(std::isfinite(y));
	EXPECT_GT(y, 1e18f);
	EXPECT_EQ(zoxMath::Sqrt(0.0f), 0.0f);
}

TEST(FastACos, EdgeValues) {
	struct Case {
		float x;
		float expected;
		float tolerance;
	};
	// The rows with zero tolerance must match exactly. At 0 the answer is the table's six-decimal
	// 1.570796, not the float nearest to π/2. Negative input mirrors the positive side: −0.5 gives
	// π − 1.047198.
	const Case cases[] = {
		{1.0f, 0.0f, 0.0f},
		{-1.0f, static_cast<float>(kPi), 0.0f},
		{0.0f, 1.570796f, 0.0f},
		{0.5f, 1.047198f, 2e-6f},
		{-0.5f, static_cast<float>(kPi - 1.047198), 2e-6f},
		// Beyond the domain: the ends of the table, never a read outside it.
		{1.5f, 0.0f, 0.0f},
		{-1.5f, static_cast<float>(kPi), 0.0f},
		{3e9f, 0.0f, 0.0f},
		{-3e9f, static_cast<float>(kPi), 0.0f},
		{std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
		{-std::numeric_limits<float>::infinity(), static_cast<float>(kPi), 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(zoxMath::FastACos(c.x), c.expected, c.tolerance) << "FastACos(" << c.x << ")";
	}
	EXPECT_TRUE(std::isnan(zoxMath::FastACos(std::numeric_limits<float>::quiet_NaN())));
	EXPECT_EQ(zoxMath::ACos(0.25f), zoxMath::FastACos(0.25f));
}

TEST(FastACos, TableHoldsArcCosineRoundedToSixDecimals) {
	// At an argument whose scaled value is exactly a whole i the lookup
	// returns fact[i] untouched, so the entries can be read back.
	int checked = 0;
	// The loop stops at 1022 because the last entry, at x = 1, is covered by the edge values.
	for (int i = 0; i < 1023; i++) {
		float x = static_cast<float>(i) / 1023.0f;
		int tries = 0;
		// Dividing by 1023 and multiplying back can miss i by a rounding step, so x is moved to
		// neighbouring floats until the product is exactly i. The limit of eight tries ends the
		// search for entries that no float reaches.
		while (1023.0f * x != static_cast<float>(i) && tries < 8) {
			x = std::nextafter(x, 1023.0f * x < static_cast<float>(i) ? 2.0f : -2.0f);
			tries++;
		}
		if (1023.0f * x != static_cast<float>(i)) {
			continue;
		}
		const double rounded = std::round(std::acos(i / 1023.0) * 1e6) / 1e6;
		ASSERT_EQ(zoxMath::FastACos(x), static_cast<float>(rounded)) << "entry " << i;
		checked++;
	}
	EXPECT_GT(checked, 1000) << "too few table entries could be reached exactly";
	const float quoted[][2] = {{1, 1.569819f}, {2, 1.568841f}, {1022, 0.044219f}};
	for (const auto& q : quoted) {
		float x = q[0] / 1023.0f;
		// This search stops at the first product that reaches the entry and may land just above
		// it, hence a tolerance here instead of equality.
		while (1023.0f * x < q[0]) {
			x = std::nextafter(x, 2.0f);
		}
		EXPECT_NEAR(zoxMath::FastACos(x), q[1], 1e-6f) << "entry " << q[0];
	}
}

TEST(FastACos, FollowsTheLibraryWithinInterpolationError) {
	// Linear steps of 1/1023 bend least in the middle; next to +-1 the curve
	// is vertical and the last chord misses by up to sqrt(2/1023)/4, about 0.011.
	for (int step = -20000; step <= 20000; step++) {
		// There are about twenty samples to each table interval, so the middle of a chord, where
		// the error is greatest, is sampled as well as its ends.
		const float x = step / 20000.0f;
		const double tolerance = std::fabs(x) <= 0.99f ? 5e-5 : 0.0111;
		ASSERT_NEAR(zoxMath::FastACos(x), std::acos(static_cast<double>(x)), tolerance) << "x = " << x;
	}
}

TEST(Polynomials, SinZeroHalfPIFollowsTheLibraryOnItsDomain) {
	for (int step = 0; step <= 1000; step++) {
		// The domain is the closed range from 0 to π/2; the angle is worked out in double and
		// rounded only once.
		const float x = static_cast<float>(kPi / 2 * step / 1000.0);
		ASSERT_NEAR(zoxMath::SinZeroHalfPI(x), std::sin(static_cast<double>(x)), 1e-6) << "x = " << x;
	}
	EXPECT_NEAR(zoxMath::SinZeroHalfPI(static_cast<float>(kPi / 2)), 1.0f, 1e-6f);
}

TEST(Polynomials, ATanPositiveFollowsTheLibrary) {
	struct Case {
		float y;
		float x;
		float expected;
	};
	const Case cases[] = {
		{1.0f, 1.0f, static_cast<float>(kPi / 4)},
		{1.0f, 0.0f, static_cast<float>(kPi / 2)},
		{0.0f, 1.0f, 0.0f},
		// Both zero: 0, not 0/0.
		{0.0f, 0.0f, 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(zoxMath::ATanPositive(c.y, c.x), c.expected, 1e-6f) << c.y << ", " << c.x;
	}
	// The grid includes both axes and ratios on either side of 1, but no negative arguments. The
	// origin is skipped because the table above settles it.
	for (int i = 0; i <= 100; i++) {
		for (int j = 0; j <= 100; j++) {
			if (i == 0 && j == 0) {
				continue;
			}
			const float y = i * 0.37f;
			const float x = j * 0.41f;
			ASSERT_NEAR(zoxMath::ATanPositive(y, x), std::atan2(static_cast<double>(y), x), 2e-6)
				<< "y = " << y << ", x = " << x;
		}
	}
}

// With the bounds crossed the order shows: 5 is raised to 8 and then lowered to 2. Lowering first
// would end at 8.
TEST(Clamp, RaisesToMinThenLowersToMax) {
	const Case3 cases[] = {
		{5.0f, 0.0f, 10.0f, 5.0f},
		{-1.0f, 0.0f, 10.0f, 0.0f},
		{11.0f, 0.0f, 10.0f, 10.0f},
		// Crossed bounds end at max.
		{5.0f, 8.0f, 2.0f, 2.0f},
	};
	for (const Case3& c : cases) {
		float value = c.a;
		zoxMath::Clamp(value, c.b, c.c);
		EXPECT_EQ(value, c.expected) << "Clamp(" << c.a << ", " << c.b << ", " << c.c << ")";
	}
	int32_t count = 70;
	zoxMath::Clamp(count, 0, 64);
	EXPECT_EQ(count, 64);
}

TEST(Easing, CurvesHitTheirFixedPoints) {
	struct Case {
		const char* name;
		float result;
		float expected;
	};
	// SmoothStep(0, 10, 2.5) has t = 0.25, and t²(3 − 2t) = 0.0625 × 2.5 = 0.15625. Swapped edges
	// count from the other end, so 7.5 between 10 and 0 gives the same. End slopes of 1 and 1 make
	// HermiteBlend a straight line.
	const Case cases[] = {
		{"Lerp(2, 6, 0.25)", zoxMath::Lerp(2.0f, 6.0f, 0.25f), 3.0f},
		{"CosTween(0)", zoxMath::CosTween(0.0f), 0.0f},
		{"CosTween(0.5)", zoxMath::CosTween(0.5f), 0.5f},
		{"CosTween(1)", zoxMath::CosTween(1.0f), 1.0f},
		{"CosArc(0)", zoxMath::CosArc(0.0f), 0.0f},
		{"CosArc(0.25)", zoxMath::CosArc(0.25f), 0.5f},
		{"CosArc(0.5)", zoxMath::CosArc(0.5f), 1.0f},
		{"CosArc(1)", zoxMath::CosArc(1.0f), 0.0f},
		{"SmoothStep(0, 10, 15)", zoxMath::SmoothStep(0.0f, 10.0f, 15.0f), 1.0f},
		{"SmoothStep(0, 10, -5)", zoxMath::SmoothStep(0.0f, 10.0f, -5.0f), 0.0f},
		{"SmoothStep(0, 10, 5)", zoxMath::SmoothStep(0.0f, 10.0f, 5.0f), 0.5f},
		{"SmoothStep(0, 10, 2.5)", zoxMath::SmoothStep(0.0f, 10.0f, 2.5f), 0.15625f},
		{"SmoothStep(10, 0, 7.5)", zoxMath::SmoothStep(10.0f, 0.0f, 7.5f), 0.15625f},
		// Equal edges: a hard step instead of 0/0.
		{"SmoothStep(3, 3, 2)", zoxMath::SmoothStep(3.0f, 3.0f, 2.0f), 0.0f},
		{"SmoothStep(3, 3, 3)", zoxMath::SmoothStep(3.0f, 3.0f, 3.0f), 1.0f},
		{"HermiteBlend(0, 0, 0.5)", zoxMath::HermiteBlend(0.0f, 0.0f, 0.5f), 0.5f},
		{"HermiteBlend(1, 1, 0.3)", zoxMath::HermiteBlend(1.0f, 1.0f, 0.3f), 0.3f},
		{"HermiteBlend(2, 3, 1)", zoxMath::HermiteBlend(2.0f, 3.0f, 1.0f), 1.0f},
		{"HermiteBlend(2, 3, 0)", zoxMath::HermiteBlend(2.0f, 3.0f, 0.0f), 0.0f},
	};
	for (const Case& c : cases) {
		EXPECT_NEAR(c.result, c.expected, 1e-6f) << c.name;
	}
}

TEST(Easing, HermiteBlendHasTheRequestedEndSlopes) {
	const float slopes[][2] = {{0.0f, 0.0f}, {2.0f, 3.0f}, {-1.0f, 0.5f}};
	// A one-sided difference is off by about half the step times the curvature. The strongest
	// curvature in these rows is 10, at the end of the 2, 3 curve, so the error is near 0.005 and
	// fits the tolerance of 0.01.
	const float h = 1e-3f;
	for (const auto& s : slopes) {
		const float start = (zoxMath::HermiteBlend(s[0], s[1], h) - zoxMath::HermiteBlend(s[0], s[1], 0.0f)) / h;
		const float end = (zoxMath::HermiteBlend(s[0], s[1], 1.0f) - zoxMath::HermiteBlend(s[0], s[1], 1.0f - h)) / h;
		EXPECT_NEAR(start, s[0], 1e-2f) << "start slope for " << s[0] << ", " << s[1];
		EXPECT_NEAR(end, s[1], 1e-2f) << "end slope for " << s[0] << ", " << s[1];
	}
}

TEST(Stepping, IncMaxMovesTowardsTargetWithoutPassing) {
	// The step is given as a positive size and the side of the target sets its sign: from 5
	// towards 1 gives 3, and towards 4 it stops at 4.
	const Case3 cases[] = {
		{5.0f, 2.0f, 10.0f, 7.0f},
		{5.0f, 2.0f, 6.0f, 6.0f},
		{5.0f, 2.0f, 1.0f, 3.0f},
		{5.0f, 2.0f, 4.0f, 4.0f},
		{5.0f, 2.0f, 5.0f, 5.0f},
	};
	for (const Case3& c : cases) {
		EXPECT_EQ(zoxMath::IncMax(c.a, c.b, c.c), c.expected) << "IncMax(" << c.a << ", " << c.b << ", " << c.c << ")";
	}
}

TEST(Stepping, NLerpNeverPassesItsTarget) {
	// The order is start, fraction, target. A fraction above 1 stops at the target, rising or
	// falling.
	const Case3 cases[] = {
		{10.0f, 0.5f, 0.0f, 5.0f},
		{0.0f, 0.5f, 10.0f, 5.0f},
		{0.0f, 1.5f, 10.0f, 10.0f},
		{10.0f, 1.5f, 0.0f, 0.0f},
		{4.0f, 0.5f, 4.0f, 4.0f},
		{0.0f, 0.0f, 10.0f, 0.0f},
	};
	for (const Case3& c : cases) {
		EXPECT_EQ(zoxMath::NLerp(c.a, c.b, c.c), c.expected) << "NLerp(" << c.a << ", " << c.b << ", " << c.c << ")";
	}
	// t of exactly 1 lands on the target even where from + (to - from) rounds.
	const float pairs[][2] = {{0.1f, 1e8f}, {1e8f, 0.1f}, {-3.3f, 7.7f}};
	// From 1e8 to 0.1 the difference rounds to −1e8, so the plain sum would end at 0 instead of
	// 0.1.
	for (const auto& p : pairs) {
		EXPECT_EQ(zoxMath::NLerp(p[0], 1.0f, p[1]), p[1]);
	}
}

TEST(Stepping, AccelerateBrakesHarderAndHoldsTheLimit) {
	// Acceleration against the motion counts one and a half times: 5 with −1 gives 3.5. A speed
	// already over the limit is cut to it when accelerating further, but when braking it only
	// slows at that rate, so 12 becomes 10.5.
	const Case3 cases[] = {
		{0.0f, 1.0f, 10.0f, 1.0f},
		{5.0f, -1.0f, 10.0f, 3.5f},
		{-5.0f, 1.0f, 10.0f, -3.5f},
		{-10.0f, -1.0f, 10.0f, -10.0f},
		{10.0f, 1.0f, 10.0f, 10.0f},
		{9.5f, 1.0f, 10.0f, 10.0f},
		{-9.5f, -1.0f, 10.0f, -10.0f},
		{12.0f, 1.0f, 10.0f, 10.0f},
		{12.0f, -1.0f, 10.0f, 10.5f},
		{3.0f, 0.0f, 10.0f, 3.0f},
	};
	for (const Case3& c : cases) {
		EXPECT_EQ(zoxMath::Accelerate(c.a, c.b, c.c), c.expected)
			<< "Accelerate(" << c.a << ", " << c.b << ", " << c.c << ")";
	}
}

TEST(Stepping, RoundPowerOfTwo) {
	// Rounding goes up, 65 to 128, and 0 becomes 1. Negative numbers come back unchanged, so the
	// result is not a power of two for every input.
	const int32_t cases[][2] = {
		{0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1000, 1024}, {-5, -5}, {INT_MIN, INT_MIN},
		{(1 << 29) - 1, 1 << 29}, {1 << 29, 1 << 29}, {1 << 30, 1 << 30},
		// Above the search limit and not a power of two: unchanged.
		{(1 << 29) + 1, (1 << 29) + 1}, {INT_MAX, INT_MAX},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(zoxMath::RoundPowerOfTwo(c[0]), c[1]) << "RoundPowerOfTwo(" << c[0] << ")";
	}
}

TEST(Stepping, RoundToBoundaryPicksTheNearestGridPoint) {
	// The grid starts afresh at the whole number below the value: 5.9 with a step of 0.75 chooses
	// among 5, 5.75 and 6.5. A tie goes up, as 2.375 does to 2.5. A step of zero or less leaves
	// just the whole number below.
	const Case3 cases[] = {
		{2.3f, 0.25f, 0.0f, 2.25f},
		{2.375f, 0.25f, 0.0f, 2.5f},
		{2.3f, 0.0f, 0.0f, 2.0f},
		{2.3f, -1.0f, 0.0f, 2.0f},
		{2.0f, 0.25f, 0.0f, 2.0f},
		{2.9f, 0.25f, 0.0f, 3.0f},
		{-0.7f, 0.5f, 0.0f, -0.5f},
		{5.9f, 0.75f, 0.0f, 5.75f},
		{5.6f, 0.75f, 0.0f, 5.75f},
		// A step wider than the unit: the far point lies beyond the next whole number.
		{5.1f, 2.0f, 0.0f, 5.0f},
		{5.9f, 1.5f, 0.0f, 6.5f},
	};
	for (const Case3& c : cases) {
		EXPECT_FLOAT_EQ(zoxMath::RoundToBoundary(c.a, c.b), c.expected)
			<< "RoundToBoundary(" << c.a << ", " << c.b << ")";
	}
}

TEST(Stepping, RoundToBoundaryEndsWhenTheStepIsBelowFloatSpacing) {
	// 1e-6 added to 1000 rounds back to 1000; summing the grid would never end.
	const float result = zoxMath::RoundToBoundary(1000.5f, 1e-6f);
	// Neighbouring floats near 1000 are about 6e-5 apart. Falling back to the whole number 1000
	// would fail, since the answer must stay close to 1000.5.
	EXPECT_NEAR(result, 1000.5f, 1e-3f);
}
