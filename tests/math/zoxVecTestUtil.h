/*
 * Supplies componentwise closeness checks that return an AssertionResult, so a test wraps them in
 * EXPECT_TRUE and still gets both values printed on failure. The Describe overloads build that
 * text, and SameRotation is built on QuatNear. Tolerances are absolute, so a caller comparing long
 * vectors has to scale them itself.
 */
#pragma once
// Comparisons of the math value types within a tolerance, with messages that
// show both values in full.
#include "math/zoxMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// One Newton step leaves the fast inverse square root within about 0.175%.
inline constexpr float kFastTolerance = 2.5e-3f;

// std::to_string writes six decimals, so two values that differ by less than that can print alike
// in a failure message.
inline std::string Describe(const zoxVec3& v) {
	return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

inline std::string Describe(const zoxQuat& q) {
	return "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " + std::to_string(q.z) + ", " +
		std::to_string(q.w) + ")";
}

inline std::string Describe(const zoxMatrix& m) {
	std::string text;
	for (int i = 0; i < 16; i++) {
		// Elements 0, 4, 8 and 12 start a new row, so the text begins with a line break.
		text += (i % 4 == 0 ? "\n  " : " ") + std::to_string(m.m[i]);
	}
	return text;
}

inline ::testing::AssertionResult VecNear(const zoxVec3& actual, const zoxVec3& expected, float tolerance) {
	// Each axis is tested alone: with tolerance 0.01, being 0.009 off on all three passes although
	// the distance is about 0.016. NaN fails, since comparisons with it are false.
	if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
		std::fabs(actual.z - expected.z) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected)
		<< " within " << tolerance;
}

inline ::testing::AssertionResult QuatNear(const zoxQuat& actual, const zoxQuat& expected, float tolerance) {
	if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
		std::fabs(actual.z - expected.z) <= tolerance && std::fabs(actual.w - expected.w) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected)
		<< " within " << tolerance;
}

// q and −q name the same rotation.
inline ::testing::AssertionResult SameRotation(const zoxQuat& actual, const zoxQuat& expected, float tolerance) {
	if (QuatNear(actual, expected, tolerance) || QuatNear(actual, expected.Inverse(), tolerance)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected)
		<< " or its negation within " << tolerance;
}

inline ::testing::AssertionResult MatrixNear(const zoxMatrix& actual, const zoxMatrix& expected, float tolerance) {
	for (int i = 0; i < 16; i++) {
		// The negated <= makes a NaN element count as different, where a plain > would let it
		// pass. The first mismatch ends the loop, and its index counts along the printed rows:
		// element 6 is the third number of the second row.
		if (!(std::fabs(actual.m[i] - expected.m[i]) <= tolerance)) {
			return ::testing::AssertionFailure() << "element " << i << " differs; got" << Describe(actual)
				<< "\nexpected" << Describe(expected) << "\nwithin " << tolerance;
		}
	}
	return ::testing::AssertionSuccess();
}
