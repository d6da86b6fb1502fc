/*
 * Converts colour bytes to hue, saturation and value and back, and hands out a repeatable sequence
 * of colours. Both conversions split the hue circle into 60 degree sectors and deal with
 * colourless input first, because hue means nothing there. The way back truncates each channel to
 * a byte, so a round trip may lose a step.
 */
#include "math/zoxColor.h"

#include <cmath>

namespace {

constexpr float kEpsilon = 1e-5f;

// Truncates a channel value in [0, 1] to a byte. Out-of-range values and NaN,
// which only bad input produces, are held to the byte range instead of
// wrapping around.
uint8_t ChannelByte(float value) {
	const float scaled = value * 255.0f;
	// Written as a negation so that NaN, which fails every comparison, also ends here.
	if (!(scaled > 0.0f)) {
		return 0;
	}
	if (scaled >= 255.0f) {
		return 255;
	}
	return static_cast<uint8_t>(scaled);
}

}

void zoxColor::RGBToHSV(float& h, float& s, float& v) const {
	const float red = r / 255.0f;
	const float green = g / 255.0f;
	const float blue = b / 255.0f;
	const float max = std::fmax(red, std::fmax(green, blue));
	const float min = std::fmin(red, std::fmin(green, blue));

	v = max;
	if (std::fabs(v) < kEpsilon) {
		h = s = v = 0.0f;
		return;
	}
	s = (max - min) / max;
	if (std::fabs(s) < kEpsilon) {
		h = s = 0.0f;
		return;
	}

	// Greys have returned above, so delta is greater than zero and the divisions hold.
	const float delta = max - min;
	const float redDist = (max - red) / delta;
	const float greenDist = (max - green) / delta;
	const float blueDist = (max - blue) / delta;
	if (std::fabs(max - red) < kEpsilon) {
		h = blueDist - greenDist;
	} else if (std::fabs(max - green) < kEpsilon) {
		h = 2.0f + redDist - blueDist;
	} else if (std::fabs(max - blue) < kEpsilon) {
		h = 4.0f + greenDist - redDist;
	} else {
		h = 0.0f;
	}
	h *= 60.0f;
	// Hues between magenta and red come out negative: (255, 0, 255) gives -1, then -60, and wraps
	// to 300, stored as 0.8333.
	if (h < 0.0f) {
		h += 360.0f;
	}
	h /= 360.0f;
}

void zoxColor::HSVToRGB(float h, float s, float v) {
	if (std::fabs(s) < kEpsilon) {
		r = g = b = ChannelByte(v);
		return;
	}

	float f = h * 360.0f;
	if (f >= 360.0f) {
		f -= 360.0f;
	}
	f /= 60.0f;
	// Truncation towards zero as the sector rule expects; the range test
	// keeps huge or NaN hues from an undefined conversion.
	const int sector = (f > -1.0f && f < 6.0f) ? static_cast<int>(f) : -1;
	const float frac = f - static_cast<float>(sector);
	// Hue 0.125 with s = v = 1 gives f = 0.75, sector 0, p = 0 and t = 0.75, hence the bytes (255,
	// 191, 0).
	const float p = (1.0f - s) * v;
	const float q = (1.0f - frac * s) * v;
	const float t = (1.0f - (1.0f - frac) * s) * v;

	float red, green, blue;
	switch (sector) {
	case 0: red = v; green = t; blue = p; break;
	case 1: red = q; green = v; blue = p; break;
	case 2: red = p; green = v; blue = t; break;
	case 3: red = p; green = q; blue = v; break;
	case 4: red = t; green = p; blue = v; break;
	case 5: red = v; green = p; blue = q; break;
	default: red = green = blue = 0.0f; break;
	}
	r = ChannelByte(red);
	g = ChannelByte(green);
	b = ChannelByte(blue);
}

namespace {

constexpr uint32_t RANDOM_COLOR_STEP = 104681;
uint32_t g_randomColorCounter = RANDOM_COLOR_STEP;

}

zoxColor zoxColor::Random() {
	// The colour comes from the value before the step: the first call, 104681, gives (233, 152, 1,
	// 0). Alpha is the top byte and stays 0 for the first 160 calls.
	const uint32_t value = g_randomColorCounter;
	uint32_t next = value + RANDOM_COLOR_STEP;
	if (next == 0 || next == 0xFFFFFFFFu) {
		next = RANDOM_COLOR_STEP;
	}
	g_randomColorCounter = next;
	return zoxColor(static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
		static_cast<uint8_t>(value >> 24));
}
