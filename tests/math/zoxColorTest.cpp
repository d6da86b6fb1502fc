/*
 * Checks the named colours and the conversions between byte RGB and HSV, where hue, saturation and
 * value all run from 0 to 1. RGB to HSV is compared with a separate double precision calculation
 * over a grid of colours, HSV to RGB with a table that includes input outside the range. The last
 * test chains both conversions and bounds what is lost. Alpha takes no part in HSV and has to come
 * through unchanged.
 */
#include "math/zoxColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Textbook HSV in double precision, written independently of the engine's
// formulation.
void ReferenceHSV(int r, int g, int b, double& h, double& s, double& v) {
	const double red = r / 255.0, green = g / 255.0, blue = b / 255.0;
	const double max = std::max({red, green, blue});
	const double min = std::min({red, green, blue});
	v = max;
	// Black has a maximum of 0, so its saturation is set to 0 instead of dividing 0 by 0.
	s = max > 0.0 ? (max - min) / max : 0.0;
	// Greys have no hue. Leaving here also keeps the divisions by max − min below away from zero.
	if (max == min) {
		h = 0.0;
		return;
	}
	double degrees;
	if (max == red) {
		// Adding 6 before the remainder keeps the hue positive when blue exceeds green: (255, 0,
		// 128) gives −0.502, then 5.498, then about 330 degrees. A tie may take either branch,
		// since yellow comes to 60 degrees by the red and the green formula alike.
		degrees = 60.0 * std::fmod((green - blue) / (max - min) + 6.0, 6.0);
	} else if (max == green) {
		degrees = 60.0 * ((blue - red) / (max - min) + 2.0);
	} else {
		degrees = 60.0 * ((red - green) / (max - min) + 4.0);
	}
	h = degrees / 360.0;
}

::testing::AssertionResult SameColour(const zoxColor& actual, const zoxColor& expected) {
	if (actual == expected) {
		return ::testing::AssertionSuccess();
	}
	// The channels are cast to int so that they print as numbers and not as characters.
	return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
		<< ", " << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
		<< int(expected.b) << ", " << int(expected.a) << ")";
}

}

TEST(NamedColours, HaveTheirPrintValues) {
	struct Case {
		const char* name;
		zoxColor colour;
		zoxColor expected;
	};
	const Case cases[] = {
		{"white", zoxColor::white, zoxColor(255, 255, 255, 255)},
		{"black", zoxColor::black, zoxColor(0, 0, 0, 255)},
		{"red", zoxColor::red, zoxColor(255, 0, 0, 255)},
		{"green", zoxColor::green, zoxColor(0, 255, 0, 255)},
		{"blue", zoxColor::blue, zoxColor(0, 0, 255, 255)},
		{"yellow", zoxColor::yellow, zoxColor(255, 255, 0, 255)},
		{"cyan", zoxColor::cyan, zoxColor(0, 255, 255, 255)},
		{"transparent", zoxColor::transparent, zoxColor(0, 0, 0, 0)},
	};
	for (const Case& c : cases) {
		EXPECT_TRUE(SameColour(c.colour, c.expected)) << c.name;
	}
}

TEST(HSVToRGB, SectorsAndOutOfRangeInput) {
	struct Case {
		float h;
		float s;
		float v;
		zoxColor expected;
	};
	// In the row 0.25, 0.5, 0.8 the hue times six is 1.5, halfway through sector 1: green is 0.8
	// (204), blue 0.8 × 0.5 = 0.4 (102) and red 0.8 × 0.75 = 0.6 (153). The halfway hue 1/12 gives
	// 127.5, which is cut to 127.
	const Case cases[] = {
		{0.0f, 1.0f, 1.0f, zoxColor(255, 0, 0, 77)},
		// A full turn wraps back to sector 0.
		{1.0f, 1.0f, 1.0f, zoxColor(255, 0, 0, 77)},
		{1.0f / 6.0f, 1.0f, 1.0f, zoxColor(255, 255, 0, 77)},
		{2.0f / 6.0f, 1.0f, 1.0f, zoxColor(0, 255, 0, 77)},
		{3.0f / 6.0f, 1.0f, 1.0f, zoxColor(0, 255, 255, 77)},
		{4.0f / 6.0f, 1.0f, 1.0f, zoxColor(0, 0, 255, 77)},
		{5.0f / 6.0f, 1.0f, 1.0f, zoxColor(255, 0, 255, 77)},
		{1.0f / 12.0f, 1.0f, 1.0f, zoxColor(255, 127, 0, 77)},
		{0.25f, 0.5f, 0.8f, zoxColor(153, 204, 102, 77)},
		// No saturation: grey at the value, truncated.
		{0.7f, 0.0f, 0.5f, zoxColor(127, 127, 127, 77)},
		// Outside the sectors: black.
		{-0.5f, 1.0f, 1.0f, zoxColor(0, 0, 0, 77)},
		{2.5f, 1.0f, 1.0f, zoxColor(0, 0, 0, 77)},
		{std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, zoxColor(0, 0, 0, 77)},
		{1e30f, 1.0f, 1.0f, zoxColor(0, 0, 0, 77)},
		// Values beyond [0, 1] are held at the byte range rather than wrapping.
		{0.0f, 1.0f, 1.5f, zoxColor(255, 0, 0, 77)},
		{0.0f, 0.0f, -0.5f, zoxColor(0, 0, 0, 77)},
		{0.0f, 0.0f, 3.0f, zoxColor(255, 255, 255, 77)},
	};
	for (const Case& c : cases) {
		// The odd starting channels show whether black is really written for input outside the
		// sectors, and 77 shows that alpha is left alone.
		zoxColor colour(1, 2, 3, 77);
		colour.HSVToRGB(c.h, c.s, c.v);
		EXPECT_TRUE(SameColour(colour, c.expected)) << "HSVToRGB(" << c.h << ", " << c.s << ", " << c.v << ")";
	}
}

TEST(RGBToHSV, EdgeColours) {
	struct Case {
		zoxColor colour;
		float h;
		float s;
		float v;
	};
	const Case cases[] = {
		{zoxColor(0, 0, 0, 9), 0.0f, 0.0f, 0.0f},
		{zoxColor(128, 128, 128, 9), 0.0f, 0.0f, 128.0f / 255.0f},
		{zoxColor(255, 255, 255, 0), 0.0f, 0.0f, 1.0f},
		{zoxColor(255, 0, 0, 9), 0.0f, 1.0f, 1.0f},
		{zoxColor(0, 255, 0, 9), 1.0f / 3.0f, 1.0f, 1.0f},
		{zoxColor(0, 0, 255, 9), 2.0f / 3.0f, 1.0f, 1.0f},
		{zoxColor(255, 0, 255, 9), 5.0f / 6.0f, 1.0f, 1.0f},
		// Red ahead of green and blue when they tie for the maximum.
		{zoxColor(200, 200, 0, 9), 1.0f / 6.0f, 1.0f, 200.0f / 255.0f},
	};
	for (const Case& c : cases) {
		// No valid result is negative, so an output that was never written fails the comparison.
		float h = -1.0f, s = -1.0f, v = -1.0f;
		c.colour.RGBToHSV(h, s, v);
		EXPECT_NEAR(h, c.h, 1e-6f) << "hue of (" << int(c.colour.r) << ", " << int(c.colour.g) << ", " << int(c.colour.b) << ")";
		EXPECT_NEAR(s, c.s, 1e-6f) << "saturation of (" << int(c.colour.r) << ", " << int(c.colour.g) << ", " << int(c.colour.b) << ")";
		EXPECT_NEAR(v, c.v, 1e-6f) << "value of (" << int(c.colour.r) << ", " << int(c.colour.g) << ", " << int(c.colour.b) << ")";
	}
}

// Steps of 5 reach both 0 and 255, so the pure colours, the greys and the ties for the maximum are
// all among the colours compared.
TEST(RGBToHSV, MatchesTheTextbookFormula) {
	for (int r = 0; r < 256; r += 5) {
		for (int g = 0; g < 256; g += 5) {
			for (int b = 0; b < 256; b += 5) {
				double rh, rs, rv;
				ReferenceHSV(r, g, b, rh, rs, rv);
				float h, s, v;
				zoxColor(r, g, b).RGBToHSV(h, s, v);
				ASSERT_NEAR(v, rv, 1e-6) << r << ", " << g << ", " << b;
				ASSERT_NEAR(s, rs, 1e-5) << r << ", " << g << ", " << b;
				ASSERT_GE(h, 0.0f) << r << ", " << g << ", " << b;
				// A full turn has to be reported as 0, never as 1.
				ASSERT_LT(h, 1.0f) << r << ", " << g << ", " << b;
				// Hue is a circle: compare the shorter way round.
				const double gap = std::fabs(h - rh);
				// A hue of 0.999999 against a reference of 0 is a gap of 0.000001, not of almost
				// 1.
				ASSERT_LT(std::min(gap, 1.0 - gap), 1e-5) << r << ", " << g << ", " << b;
			}
		}
	}
}

TEST(HSVRoundTrip, LosesAtMostOneStepPerChannel) {
	for (int r = 0; r < 256; r += 3) {
		for (int g = 0; g < 256; g += 7) {
			for (int b = 0; b < 256; b += 11) {
				const zoxColor original(r, g, b, 42);
				float h, s, v;
				original.RGBToHSV(h, s, v);
				zoxColor back(0, 0, 0, 42);
				back.HSVToRGB(h, s, v);
				// HSVToRGB truncates, so a channel that comes back a hair below its whole number
				// loses one step.
				ASSERT_LE(std::abs(back.r - r), 1) << r << ", " << g << ", " << b;
				ASSERT_LE(std::abs(back.g - g), 1) << r << ", " << g << ", " << b;
				ASSERT_LE(std::abs(back.b - b), 1) << r << ", " << g << ", " << b;
				ASSERT_EQ(back.a, 42);
			}
		}
	}
}
