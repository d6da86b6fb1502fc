#pragma once
/*
  zoxVec2: a point or direction in a plane, two floats x and y.

  A plain value: copied by value, never allocated, no virtuals, laid out as
  exactly two floats so arrays of it can be handed to the graphics API as they
  stand. +X is right and +Y forward, as in space seen from above.

  Not synchronised; a value belongs to whoever holds it.
*/
#include "framework/zoxStr.h"

class zoxVec2 {
public:
	float x;
	float y;

	static const zoxVec2 vecRight;
	static const zoxVec2 vecForward;
	static const zoxVec2 vecZero;

	constexpr zoxVec2() : x(0.0f), y(0.0f) {}
	constexpr zoxVec2(float ix, float iy) : x(ix), y(iy) {}

	void Set(float ix, float iy) { x = ix; y = iy; }
	void Clear() { x = y = 0.0f; }

	constexpr zoxVec2 operator+(const zoxVec2& o) const { return zoxVec2(x + o.x, y + o.y); }
	constexpr zoxVec2 operator-(const zoxVec2& o) const { return zoxVec2(x - o.x, y - o.y); }
	constexpr zoxVec2 operator-() const { return zoxVec2(-x, -y); }
	constexpr zoxVec2 operator*(float f) const { return zoxVec2(x * f, y * f); }
	constexpr zoxVec2 operator/(float f) const { return zoxVec2(x / f, y / f); }
	zoxVec2& operator+=(const zoxVec2& o) { x += o.x; y += o.y; return *this; }
	zoxVec2& operator-=(const zoxVec2& o) { x -= o.x; y -= o.y; return *this; }
	zoxVec2& operator*=(float f) { x *= f; y *= f; return *this; }
	zoxVec2& operator/=(float f) { x /= f; y /= f; return *this; }
	constexpr bool operator==(const zoxVec2& o) const { return x == o.x && y == o.y; }

	constexpr float Dot(const zoxVec2& o) const { return x * o.x + y * o.y; }
	constexpr float UnitSq() const { return x * x + y * y; }

	// "%f %f".
	zoxStr ToString() const;
};

inline constexpr zoxVec2 zoxVec2::vecRight(1.0f, 0.0f);
inline constexpr zoxVec2 zoxVec2::vecForward(0.0f, 1.0f);
inline constexpr zoxVec2 zoxVec2::vecZero(0.0f, 0.0f);

static_assert(sizeof(zoxVec2) == 2 * sizeof(float), "zoxVec2 must stay two packed floats");
