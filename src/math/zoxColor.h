#pragma once
/*
  zoxColor: an 8-bit colour, four bytes in order red, green, blue, alpha.

  The named colours are those the console, the print family and the drawing
  code use. The HSV
  conversions work on the colour bytes only: hue is in turns (0 to 1),
  saturation and value 0 to 1; alpha is never read or written by them.

  A plain value, not synchronised.
*/
#include <cstdint>

class zoxColor {
public:
	uint8_t r;
	uint8_t g;
	uint8_t b;
	uint8_t a;

	static const zoxColor white;
	static const zoxColor black;
	static const zoxColor red;
	static const zoxColor green;
	static const zoxColor blue;
	static const zoxColor yellow;
	static const zoxColor cyan;
	// Black with alpha 0: nothing shows where it is drawn.
	static const zoxColor transparent;

	// Opaque black.
	constexpr zoxColor() : r(0), g(0), b(0), a(255) {}
	constexpr zoxColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
		: r(red), g(green), b(blue), a(alpha) {}

	constexpr bool operator==(const zoxColor& o) const {
		return r == o.r && g == o.g && b == o.b && a == o.a;
	}
	constexpr bool operator!=(const zoxColor& o) const { return !(*this == o); }

	// Hue in [0, 1), saturation and value in [0, 1]. Black gives all zeros; a
	// grey gives hue and saturation 0.
	void RGBToHSV(float& h, float& s, float& v) const;
	// Sets red, green and blue; each channel is truncated, not rounded, and
	// held within 0 to 255. Hues from 1 up to 2 wrap once (1 is red again); a
	// hue of 2 or more, or below -1/6, gives black.
	void HSVToRGB(float h, float s, float v);

	// The next colour of a process-wide 32-bit counter, its bytes lowest first
	// as red, green, blue, alpha. Each call advances the counter by 104681,
	// stepping over 0 and all ones, so a run's sequence of colours is the same
	// every time (tools that write colours into files stay deterministic).
	// Not synchronised: debug colours are made on one thread at a time.
	static zoxColor Random();
};

inline constexpr zoxColor zoxColor::white{255, 255, 255, 255};
inline constexpr zoxColor zoxColor::black{0, 0, 0, 255};
inline constexpr zoxColor zoxColor::red{255, 0, 0, 255};
inline constexpr zoxColor zoxColor::green{0, 255, 0, 255};
inline constexpr zoxColor zoxColor::blue{0, 0, 255, 255};
inline constexpr zoxColor zoxColor::yellow{255, 255, 0, 255};
inline constexpr zoxColor zoxColor::cyan{0, 255, 255, 255};
inline constexpr zoxColor zoxColor::transparent{0, 0, 0, 0};

static_assert(sizeof(zoxColor) == 4, "zoxColor is stored as four packed bytes");
