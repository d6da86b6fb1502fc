/*
 * Tests single interpolants: how each value type blends from its previous to its live value, and
 * how an interpolant joins and leaves a manager's list. The blending cases register over a live
 * variable, which makes its present value the previous one, then change the variable, call
 * Interpolate with a fraction and read GetValue. Angles, quaternions and matrices get cases on
 * both sides of 180 degrees, where the short way crosses the seam. An interpolant points at its
 * live value and is linked into its manager's list, so the lifetime cases depend on scopes and the
 * order of declarations.
 */
#include "core/zoxInterpolant.h"

#include "core/zoxInterpolantManagerLocal.h"
#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

float Degrees(float degrees) {
	return degrees * kPi / 180.0f;
}

// +Y turned counter-clockwise about +Z by the angle.
zoxVec3 ForwardTurnedBy(float radians) {
	// An angle of 0 gives +Y itself, and a quarter turn gives (-1, 0, 0).
	return zoxVec3(-std::sin(radians), std::cos(radians), 0.0f);
}

// A tolerance of 0, which several callers pass, demands exactly equal components.
void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, float tolerance, const std::string& what) {
	EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
	EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
	EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// --- blending by type ------------------------------------------------------------

TEST(InterpolantTest, FloatBlendsLinearlyFromPreviousToLive) {
	const struct {
		float previous;
		float live;
		float fraction;
		float expected;
	} cases[] = {
		{0.0f, 10.0f, 0.0f, 0.0f},
		{0.0f, 10.0f, 0.25f, 2.5f},
		{0.0f, 10.0f, 1.0f, 10.0f},
		{-4.0f, 4.0f, 0.5f, 0.0f},
		{7.0f, 7.0f, 0.3f, 7.0f},
	};
	zoxInterpolantManagerLocal manager;
	for (const auto& c : cases) {
		// Starts at the previous value because Register copies it from here; the live value is
		// assigned after that. Doing both before registering would leave nothing to blend.
		float live = c.previous;
		zoxInterpolant<float> interpolant;
		interpolant.Register(&live, &manager);
		live = c.live;
		interpolant.Interpolate(c.fraction);
		EXPECT_FLOAT_EQ(interpolant.GetValue(), c.expected) << c.previous << " to " << c.live << " by " << c.fraction;
	}
}

TEST(InterpolantTest, VectorBlendsEachComponent) {
	zoxInterpolantManagerLocal manager;
	zoxVec3 live(0.0f, 10.0f, -2.0f);
	zoxInterpolant<zoxVec3> interpolant;
	interpolant.Register(&live, &manager);
	live = zoxVec3(4.0f, 0.0f, 2.0f);
	// Each component moves by a quarter of its own distance: the second goes from 10 towards 0 and
	// shows 7.5.
	interpolant.Interpolate(0.25f);
	ExpectNear(interpolant.GetValue(), zoxVec3(1.0f, 7.5f, -1.0f), 1e-6f, "a quarter of the way");
}

struct angleCase_s {
	const char* name;
	float previous;
	float live;
	float fraction;
	float expected;
};

TEST(InterpolantTest, AngleBlendsTheShortWayAcrossPlusMinusPi) {
	// 3.0 and -3.0 lie 2π - 6 = 0.2832 apart through ±π.
	const float gap = 2.0f * kPi - 6.0f;
	// In the three quarters case 3 + 0.2832 * 0.75 is 3.2124, which lies past π, so a full turn is
	// taken off and -3.0708 is expected.
	const angleCase_s cases[] = {
		{"a quarter past +3 towards -3", 3.0f, -3.0f, 0.25f, 3.0f + gap * 0.25f},
		{"three quarters wraps below -π", 3.0f, -3.0f, 0.75f, 3.0f + gap * 0.75f - 2.0f * kPi},
		{"the other direction", -3.0f, 3.0f, 0.25f, -3.0f - gap * 0.25f},
		{"no wrap when the direct way is short", 0.5f, 1.5f, 0.5f, 1.0f},
		{"fraction 0 keeps the previous angle", 3.0f, -3.0f, 0.0f, 3.0f},
		{"fraction 1 reaches the live angle", 3.0f, -3.0f, 1.0f, -3.0f},
	};
	zoxInterpolantManagerLocal manager;
	for (const angleCase_s& c : cases) {
		zoxAngle live(c.previous);
		zoxInterpolant<zoxAngle> interpolant;
		interpolant.Register(&live, &manager);
		live = c.live;
		interpolant.Interpolate(c.fraction);
		const float shown = interpolant.GetValue();
		// Plain subtraction is enough here because the expected values are already wrapped; a
		// result of 3.2124 in place of -3.0708 would fail.
		EXPECT_NEAR(shown, c.expected, 1e-4f) << c.name;
		EXPECT_LE(std::fabs(shown), kPi + 1e-6f) << c.name << ": the display angle stays normalised";
	}
	// Halfway lands on the seam itself: either sign of π names it.
	zoxAngle live(3.0f);
	zoxInterpolant<zoxAngle> interpolant;
	interpolant.Register(&live, &manager);
	live = -3.0f;
	interpolant.Interpolate(0.5f);
	// Half the gap added to 3 is π, where rounding decides the sign, so the size alone is
	// compared.
	EXPECT_NEAR(std::fabs(static_cast<float>(interpolant.GetValue())), kPi, 1e-4f);
}

struct rotationCase_s {
	const char* name;
	float previousDegrees;
	float liveDegrees;
	float fraction;
	float expectedDegrees;   // the turn about +Z the display value makes
};

// Across the seam -170 degrees is the same as 190. From 170 to 190, half is 180 and a quarter is
// 175; from 190 back to 170, three quarters is again 175. Blending the plain numbers would pass
// through 0 instead.
const rotationCase_s kRotationCases[] = {
	{"halfway across 180 degrees", 170.0f, -170.0f, 0.5f, 180.0f},
	{"a quarter across 180 degrees", 170.0f, -170.0f, 0.25f, 175.0f},
	{"three quarters across the other way", -170.0f, 170.0f, 0.75f, 175.0f},
	{"plain turn away from the seam", 10.0f, 50.0f, 0.5f, 30.0f},
	{"fraction 0", 170.0f, -170.0f, 0.0f, 170.0f},
	{"fraction 1", 170.0f, -170.0f, 1.0f, -170.0f},
};

TEST(InterpolantTest, QuaternionBlendsTheShortWayAcrossPlusMinusPi) {
	const zoxVec3 up(0.0f, 0.0f, 1.0f);
	const zoxVec3 forward(0.0f, 1.0f, 0.0f);
	zoxInterpolantManagerLocal manager;
	for (const rotationCase_s& c : kRotationCases) {
		zoxQuat live(Degrees(c.previousDegrees), up);
		zoxInterpolant<zoxQuat> interpolant;
		interpolant.Register(&live, &manager);
		live = zoxQuat(Degrees(c.liveDegrees), up);
		interpolant.Interpolate(c.fraction);
		// Compares what the rotation does to a vector, not its four components, because a
		// quaternion and its negation are the same rotation.
		ExpectNear(interpolant.GetValue() * forward, ForwardTurnedBy(Degrees(c.expectedDegrees)), 2e-3f, c.name);
	}
}

TEST(InterpolantTest, MatrixBlendsRotationTheShortWayAndTranslationLinearly) {
	const zoxVec3 forward(0.0f, 1.0f, 0.0f);
	zoxInterpolantManagerLocal manager;
	for (const rotationCase_s& c : kRotationCases) {
		// Axis 2 is Z, which matches the turns about +Z that the expected vectors are built with.
		zoxMatrix live(Degrees(c.previousDegrees), 2);
		live.SetTranslation(zoxVec3(0.0f, 0.0f, 0.0f));
		zoxInterpolant<zoxMatrix> interpolant;
		interpolant.Register(&live, &manager);
		live = zoxMatrix(Degrees(c.liveDegrees), 2);
		// The assignment above replaces the whole matrix, so the translation has to be set after
		// it.
		live.SetTranslation(zoxVec3(8.0f, -4.0f, 2.0f));
		interpolant.Interpolate(c.fraction);
		const zoxMatrix& shown = interpolant.GetValue();
		// The tolerance is ten times that of the quaternion test.
		ExpectNear(shown.TransformVector(forward), ForwardTurnedBy(Degrees(c.expectedDegrees)), 2e-2f, c.name);
		// The previous translation is zero, so the expected one is just the live one scaled: at
		// 0.25 it is (2, -1, 0.5).
		ExpectNear(shown.GetTranslation(), zoxVec3(8.0f, -4.0f, 2.0f) * c.fraction, 1e-4f,
			std::string(c.name) + " (translation)");
	}
}

// --- saving, resetting, registering -------------------------------------------------

TEST(InterpolantTest, SaveValueKeepsTheLiveValueAsPreviousAndResetShowsIt) {
	zoxInterpolantManagerLocal manager;
	float live = 1.0f;
	zoxInterpolant<float> interpolant;
	interpolant.Register(&live, &manager);
	live = 3.0f;
	interpolant.Interpolate(0.5f);
	ASSERT_FLOAT_EQ(interpolant.GetValue(), 2.0f);

	// Copies the live 3 into the previous value. The display keeps the 2 that the blend from 1 to
	// 3 produced, until the next blend or reset.
	interpolant.SaveValue();
	EXPECT_FLOAT_EQ(interpolant.GetPreviousValue(), 3.0f);
	EXPECT_FLOAT_EQ(interpolant.GetValue(), 2.0f) << "saving leaves the display value alone";

	live = 5.0f;
	// Unlike saving, this moves both values to the live one, so no blend towards 5 is left to see.
	interpolant.Reset();
	EXPECT_FLOAT_EQ(interpolant.GetPreviousValue(), 5.0f);
	EXPECT_FLOAT_EQ(interpolant.GetValue(), 5.0f);
}

TEST(InterpolantTest, RegisteringStartsPreviousAndDisplayAtTheLiveValue) {
	zoxInterpolantManagerLocal manager;
	zoxVec3 live(1.0f, 2.0f, 3.0f);
	zoxInterpolant<zoxVec3> interpolant;
	interpolant.Register(&live, &manager);
	EXPECT_EQ(interpolant.GetRefValue(), &live);
	ExpectNear(interpolant.GetPreviousValue(), live, 0.0f, "previous");
	ExpectNear(interpolant.GetValue(), live, 0.0f, "display");
	// A blend right away shows no stale value.
	interpolant.Interpolate(0.5f);
	ExpectNear(interpolant.GetValue(), live, 0.0f, "blend of equal values");
}

TEST(InterpolantTest, RegistrationAppendsInOrderAndUnregisterOrDestructionRemoves) {
	zoxInterpolantManagerLocal manager;
	float a = 0.0f;
	float b = 0.0f;
	zoxInterpolant<float> first;
	first.Register(&a, &manager);
	EXPECT_TRUE(first.IsRegistered());
	EXPECT_EQ(manager.GetNumInterpolants(), 1u);
	{
		// Not unregistered by hand: the end of this block destroys it, and the destructor has to
		// take it off the list.
		zoxInterpolant<float> second;
		second.Register(&b, &manager);
		EXPECT_EQ(manager.GetNumInterpolants(), 2u);
		EXPECT_EQ(first.GetLink().NextNode(), &second.GetLink()) << "appended after the first, not before";
	}
	EXPECT_EQ(manager.GetNumInterpolants(), 1u) << "a destroyed interpolant leaves the list";
	first.Unregister();
	EXPECT_FALSE(first.IsRegistered());
	EXPECT_EQ(manager.GetNumInterpolants(), 0u);
	// A second call on an interpolant that is in no list has to leave the count at 0.
	first.Unregister();
	EXPECT_EQ(manager.GetNumInterpolants(), 0u);
}

// An owner holding its interpolants as members, built over its live values.
struct interpolatedOwner_s {
	explicit interpolatedOwner_s(zoxInterpolantManagerLocal& manager)
		: origin(1.0f, 2.0f, 3.0f), rotation(0.0f, 0.0f, 0.6f, 0.8f), originInterp(&origin, &manager),
		  rotationInterp(&rotation, &manager), angleInterp(&angle, &manager), matrixInterp(&matrix, &manager),
		  scaleInterp(&scale, &manager) {}

	// Members are built in the order declared here, whatever the constructor's list says. The live
	// values come first because each interpolant reads its value while registering, and they are
	// destroyed last, after the interpolants have left the list. Moving an interpolant above its
	// value would make it read an object not yet built.
	zoxVec3 origin;
	zoxQuat rotation;
	zoxAngle angle{0.5f};
	zoxMatrix matrix;
	float scale = 4.0f;
	// The order of these five is also their order in the manager's list.
	zoxInterpolant<zoxVec3> originInterp;
	zoxInterpolant<zoxQuat> rotationInterp;
	zoxInterpolant<zoxAngle> angleInterp;
	zoxInterpolant<zoxMatrix> matrixInterp;
	zoxInterpolant<float> scaleInterp;
};

TEST(InterpolantTest, InterpolantsBuiltOverAValueLinkThemselvesAndUnlinkWithTheirOwner) {
	zoxInterpolantManagerLocal manager;
	{
		interpolatedOwner_s owner(manager);
		EXPECT_EQ(manager.GetNumInterpolants(), 5u) << "linked by construction, in member order";
		EXPECT_EQ(owner.originInterp.GetLink().NextNode(), &owner.rotationInterp.GetLink());
		EXPECT_EQ(owner.originInterp.GetRefValue(), &owner.origin);
		ExpectNear(owner.originInterp.GetValue(), owner.origin, 0.0f, "display starts at the live value");
		ExpectNear(owner.originInterp.GetPreviousValue(), owner.origin, 0.0f, "previous starts at the live value");
		EXPECT_EQ(owner.scaleInterp.GetValue(), 4.0f);

		owner.origin = zoxVec3(3.0f, 2.0f, 1.0f);
		// Reaches the interpolant through the manager's list, not through the owner, so the new
		// previous value proves that construction linked it.
		manager.SavePreviousValues();
		ExpectNear(owner.originInterp.GetPreviousValue(), owner.origin, 0.0f, "the service reaches it");
		{
			// A second owner on the same manager adds five more. Its end has to remove just those
			// and leave the first owner's five linked.
			interpolatedOwner_s second(manager);
			EXPECT_EQ(manager.GetNumInterpolants(), 10u);
		}
		EXPECT_EQ(manager.GetNumInterpolants(), 5u) << "a destroyed owner's interpolants leave the list";
	}
	EXPECT_EQ(manager.GetNumInterpolants(), 0u);
}

TEST(InterpolantTest, ServiceGoingAwayLeavesItsInterpolantsUnregistered) {
	float live = 0.0f;
	zoxInterpolant<float> interpolant;
	{
		// Here the manager ends before the interpolant. It has to unlink what is still registered,
		// or the interpolant's own destructor would later work on a list that is gone.
		zoxInterpolantManagerLocal manager;
		interpolant.Register(&live, &manager);
	}
	EXPECT_FALSE(interpolant.IsRegistered());
}

TEST(InterpolantTest, SavingOrResettingWithoutALiveValueIsReportedAndChangesNothing) {
	// Created before the calls, so that it collects the assertions they raise.
	AssertRecorder asserts;
	zoxInterpolant<float> interpolant;
	interpolant.SaveValue();
	interpolant.Reset();
	// One entry for each of the two calls. Both carry on after the report without reading through
	// the missing pointer.
	EXPECT_EQ(asserts.Conditions(), (std::vector<std::string>{"m_pRefValue", "m_pRefValue"}));
	EXPECT_FLOAT_EQ(interpolant.GetValue(), 0.0f);
}

}
