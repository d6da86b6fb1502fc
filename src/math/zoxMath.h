#pragma once
/*
  zoxMath: the engine's scalar helpers, all on single-precision floats.

  - Thin wrappers of the C library (Sin, Cos, ... Pow) so that script bindings
    and engine code share one spelling.
  - Fast approximations for inner loops: InvSqrt (one Newton step, about three
    correct decimals), Sqrt built on it, SinZeroHalfPI (valid on [0, pi/2]
    only), ATanPositive (y, x >= 0 only) and FastACos (a 1024-entry table with
    linear interpolation). Vector, quaternion and geometry code relies on these
    exact sequences, so their arithmetic must not be "improved".
  - Easing curves and stepping helpers for animation and interface code.

  Pure functions with no shared state: any thread may call any of them.
*/
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace zoxMath {

// Wrappers of the library functions of the same names.
inline float Sin(float x) { return std::sin(x); }
inline float Cos(float x) { return std::cos(x); }
inline float Tan(float x) { return std::tan(x); }
inline float ATan(float x) { return std::atan(x); }
inline float ATan2(float y, float x) { return std::atan2(y, x); }
inline float Ceil(float x) { return std::ceil(x); }
inline float Floor(float x) { return std::floor(x); }
inline float Log(float x) { return std::log(x); }
inline float Pow(float base, float power) { return std::pow(base, power); }

// Clears the sign bit, so -0 and -NaN come back positive as well.
inline float Fabs(float x) {
	return std::bit_cast<float>(std::bit_cast<uint32_t>(x) & 0x7FFFFFFFu);
}

// Negation in unsigned arithmetic: the most negative int comes back unchanged
// instead of overflowing.
inline int32_t Abs(int32_t n) {
	return n < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(n)) : n;
}

// The classic bit trick with one Newton step. A zero input gives a large
// finite value, so a zero vector scaled by it stays zero.
// value held within -limit..limit.
inline float ClampMagnitude(float value, float limit) {
	return value > limit ? limit : (value < -limit ? -limit : value);
}

inline float InvSqrt(float x) {
	const uint32_t i = std::bit_cast<uint32_t>(x);
	float y = std::bit_cast<float>(0x5F375A86u - (i >> 1));
	const float half = 0.5f * x;
	y = y * (1.5f - half * y * y);
	return y;
}

// Fast square root: x * InvSqrt(x); 0 gives 0.
inline float Sqrt(float x) { return x * InvSqrt(x); }

inline float Deg2Rad(float x) { return x * 0.017453292f; }
inline float Rad2Deg(float x) { return x * 57.295776f; }

// In place: raised to min first, then lowered to max, so with min > max the
// result is max. The bounds take the value's type, so Clamp(f, 0, 1) works.
template <typename T>
inline void Clamp(T& value, const std::type_identity_t<T>& min, const std::type_identity_t<T>& max) {
	if (min > value) {
		value = min;
	}
	if (max < value) {
		value = max;
	}
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Polynomial sine meant for [0, pi/2]; evaluated innermost coefficient first.
inline float SinZeroHalfPI(float x) {
	const float z = x * x;
	return x * (1.0f + z * (-0.16666667f + z * (0.008333332f + z * (-1.98409e-4f + z * (2.7526e-6f + z * (-2.39e-8f))))));
}

// Arc tangent of y / x for y, x >= 0. Both zero gives 0 rather than 0/0.
inline float ATanPositive(float y, float x) {
	float z;
	float offset;
	if (y <= x) {
		z = x > 0.0f ? y / x : 0.0f;
		offset = 0.0f;
	} else {
		z = -x / y;
		offset = 1.5707964f;
	}
	const float w = z * z;
	return offset + z * (1.0f + w * (-0.33333147f + w * (0.19993551f + w * (-0.142089f + w * (0.10656264f
		+ w * (-0.07528964f + w * (0.042909615f + w * (-0.016165737f + w * 0.0028662258f))))))));
}

// Table arc cosine: 1024 samples of acos on [0, 1], linear in between,
// mirrored for negative arguments. Arguments beyond [-1, 1] give 0 or pi.
float FastACos(float x);
inline float ACos(float x) { return FastACos(x); }

// One tick off a countdown, never below 0.
inline float CountDown(float value) { return value - 1.0f > 0.0f ? value - 1.0f : 0.0f; }

// Moves value towards target by step without passing it.
inline float IncMax(float value, float step, float target) {
	if (target > value) {
		const float next = value + step;
		return next < target ? next : target;
	}
	if (value > target) {
		const float next = value - step;
		return next > target ? next : target;
	}
	return value;
}

// from + (to - from) * t, never passing to; t of exactly 1 lands on to.
inline float NLerp(float from, float t, float to) {
	if (t == 1.0f) {
		return to;
	}
	const float result = from + (to - from) * t;
	if (to > from) {
		return result < to ? result : to;
	}
	if (to < from) {
		return result > to ? result : to;
	}
	return from;
}

// 0.5 - cos(x * pi) * 0.5: eases from 0 at x = 0 to 1 at x = 1.
float CosTween(float x);
// A full cosine hump: 0 at x = 0, 1 at x = 0.5, 0 again at x = 1.
float CosArc(float x);
// Hermite smooth step between two edges; equal edges give a hard step at the edge.
float SmoothStep(float edge0, float edge1, float x);
// From 0 at t = 0 to 1 at t = 1, with slope s at the start and e at the end.
float HermiteBlend(float s, float e, float t);
// Adds accel to speed within [-limit, limit]; braking counts one and a half times.
float Accelerate(float speed, float accel, float limit);
// 1 for 0; powers of two unchanged; otherwise the next power of two up to 2^29.
// Negative values and values above 2^29 that are not powers of two come back unchanged.
int32_t RoundPowerOfTwo(int32_t n);
// Nearest point of a grid of spacing step that restarts at every whole number;
// ties go up. A step of 0 or less floors.
float RoundToBoundary(float x, float step);

}
