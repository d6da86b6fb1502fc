#pragma once
/*
  zoxAngle: an angle in radians kept in [−π, π].

  Construction from a float, assignment and the arithmetic normalise; the
  stored value is read back by the conversion to float. Normalising adds or
  subtracts whole turns of 2π (π is the float 3.1415927), so −π and π both
  stay as they are. Diff and Interpolate take the short way across ±π.

  A plain value of one float. Not synchronised.
*/
#include "math/zoxVec2.h"

class zoxAngle {
public:
	static constexpr float PI = 3.1415927f;
	static constexpr float TWO_PI = 6.2831855f;
	static constexpr float HALF_PI = 1.5707964f;

	constexpr zoxAngle() : m_fAngle(0.0f) {}
	zoxAngle(float angle) : m_fAngle(angle) { Normalize(m_fAngle); }
	zoxAngle& operator=(float angle) {
		m_fAngle = angle;
		Normalize(m_fAngle);
		return *this;
	}

	// Wraps the stored angle into [−π, π].
	zoxAngle& Normalize() {
		Normalize(m_fAngle);
		return *this;
	}
	// Wraps value into [−π, π] in place. Values beyond ±10000 are reduced
	// with fmod first (stepping by 2π would take too long, or forever once
	// 2π falls below the float's spacing); infinity becomes NaN.
	static void Normalize(float& value);
	// Wraps value, then turns it into degrees in (0, 360] (0 becomes 360);
	// the degrees are stored in value and returned.
	static float Normalize360(float& value);

	zoxAngle operator+(float f) const { return zoxAngle(m_fAngle + f); }
	zoxAngle operator-(float f) const { return zoxAngle(m_fAngle - f); }
	zoxAngle operator+(const zoxAngle& o) const { return zoxAngle(m_fAngle + o.m_fAngle); }
	zoxAngle operator-(const zoxAngle& o) const { return zoxAngle(m_fAngle - o.m_fAngle); }
	zoxAngle operator-() const { return zoxAngle(-m_fAngle); }
	// The float is wrapped before it is added, so huge steps cost no precision.
	zoxAngle& operator+=(float f);
	zoxAngle& operator-=(float f);
	zoxAngle& operator+=(const zoxAngle& o) { return *this += o.m_fAngle; }
	zoxAngle& operator-=(const zoxAngle& o) { return *this -= o.m_fAngle; }

	operator float() const { return m_fAngle; }

	// Shortest signed difference (this − x) in [−π, π].
	float Diff(float x) const;
	float Diff(const zoxAngle& o) const { return Diff(o.m_fAngle); }
	// Blend towards target by t the short way round; this angle is unchanged.
	float Interpolate(float target, float t) const;
	// Grows the angle by b, or by |b·c| when that is not larger than |b|;
	// then wraps. The first argument takes no part (kept for callers that
	// pass a target).
	zoxAngle& IncMax(float a, float b, float c);

	// Counter-clockwise angle in [0, 2π) from the direction p1 − p0 to the
	// direction p2 − p0.
	static float GetDeltaBetweenPoints(const zoxVec2& p0, const zoxVec2& p1, const zoxVec2& p2);

private:
	float m_fAngle;
};

static_assert(sizeof(zoxAngle) == sizeof(float), "zoxAngle must stay one float");
