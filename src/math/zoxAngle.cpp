#include "math/zoxAngle.h"

#include "math/zoxMath.h"

#include <cmath>

namespace {

// Beyond this the stepping loops below would take thousands of turns, and far
// enough out a float no longer changes when 2π is subtracted, so the loop
// would never end; such values are reduced in one go first.
constexpr float WRAP_LOOP_LIMIT = 1.0e4f;

}

void zoxAngle::Normalize(float& value) {
	if (std::fabs(value) > WRAP_LOOP_LIMIT) {
		// Also turns ±infinity into NaN, which leaves the loops at once.
		value = std::fmod(value, TWO_PI);
	}
	while (value < -PI) {
		value += TWO_PI;
	}
	while (value > PI) {
		value -= TWO_PI;
	}
}

float zoxAngle::Normalize360(float& value) {
	Normalize(value);
	value = (value > 0.0f ? value : value + TWO_PI) * 360.0f / TWO_PI;
	return value;
}

zoxAngle& zoxAngle::operator+=(float f) {
	Normalize(f);
	m_fAngle += f;
	Normalize(m_fAngle);
	return *this;
}

zoxAngle& zoxAngle::operator-=(float f) {
	Normalize(f);
	m_fAngle -= f;
	Normalize(m_fAngle);
	return *this;
}

float zoxAngle::Diff(float x) const {
	Normalize(x);
	float difference = m_fAngle - x;
	Normalize(difference);
	return difference;
}

float zoxAngle::Interpolate(float target, float t) const {
	Normalize(target);
	const float a = m_fAngle;
	float alternative;
	float direct;
	float wrapped;
	if (a <= target) {
		alternative = target - TWO_PI;
		direct = target - a;
		wrapped = a - alternative;
	} else {
		alternative = target + TWO_PI;
		direct = a - target;
		wrapped = alternative - a;
	}
	// Exactly half a turn apart keeps the direct way.
	const float goal = wrapped < direct ? alternative : target;
	float result = (goal - a) * t + a;
	Normalize(result);
	return result;
}

zoxAngle& zoxAngle::IncMax(float a, float b, float c) {
	const float scaled = std::fabs(b * c);
	m_fAngle += scaled > std::fabs(b) ? b : scaled;
	Normalize(m_fAngle);
	return *this;
}

float zoxAngle::GetDeltaBetweenPoints(const zoxVec2& p0, const zoxVec2& p1, const zoxVec2& p2) {
	zoxVec2 a = p1 - p0;
	zoxVec2 b = p2 - p0;
	a *= zoxMath::InvSqrt(a.UnitSq());
	b *= zoxMath::InvSqrt(b.UnitSq());
	const float d = a.Dot(b);
	// Points on one axis-aligned line count as no turn even when the fast
	// square root leaves d a little short of 1.
	if (d >= 0.99f && ((p0.x == p1.x && p1.x == p2.x) || (p0.y == p1.y && p1.y == p2.y))) {
		return 0.0f;
	}
	const float angle = zoxMath::FastACos(d);
	if (a.x * b.y - a.y * b.x < 0.0f) {
		return TWO_PI - angle;
	}
	return angle;
}
