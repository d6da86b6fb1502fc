/*
 * Turns planes and bounds into text and compares them inside gtest expectations. Each comparison
 * returns an AssertionResult, so a test can stream its own case name after it, and the failure
 * text is built with the Describe overloads.
 */
#pragma once
// Comparisons of the geometry value types within a tolerance, with messages
// that show both values in full.
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "math/zoxVecTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

inline std::string Describe(const zoxPlane& p) {
	return "(" + std::to_string(p.a) + ", " + std::to_string(p.b) + ", " + std::to_string(p.c) + ", " +
		std::to_string(p.d) + ")";
}

inline std::string Describe(const zoxBound& b) {
	return Describe(b.m_vMin) + "-" + Describe(b.m_vMax);
}

// The four numbers are compared as they stand, so (0, 0, 2, -10) and (0, 0, 1, -5) differ although
// both mean z = 5. A tolerance of 0 asks for equal values.
inline ::testing::AssertionResult PlaneNear(const zoxPlane& actual, const zoxPlane& expected, float tolerance) {
	if (std::fabs(actual.a - expected.a) <= tolerance && std::fabs(actual.b - expected.b) <= tolerance &&
		std::fabs(actual.c - expected.c) <= tolerance && std::fabs(actual.d - expected.d) <= tolerance) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected)
		<< " within " << tolerance;
}

inline ::testing::AssertionResult BoundNear(const zoxBound& actual, const zoxBound& expected, float tolerance) {
	if (VecNear(actual.m_vMin, expected.m_vMin, tolerance) && VecNear(actual.m_vMax, expected.m_vMax, tolerance)) {
		return ::testing::AssertionSuccess();
	}
	return ::testing::AssertionFailure() << "got " << Describe(actual) << ", expected " << Describe(expected)
		<< " within " << tolerance;
}
