#pragma once
/*
  zoxVec5: a polygon vertex, five floats in order x, y, z (position) and
  s, t (texture coordinates).

  Debug views store a packed colour in the 32 bits of s, so nothing here ever
  normalises or otherwise interprets s and t. Arithmetic works on all five
  components alike: cutting an edge interpolates the texture coordinates with
  the position.

  A plain value laid out as exactly five floats. Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxVec5 {
public:
	float x;
	float y;
	float z;
	float s;
	float t;

	constexpr zoxVec5() : x(0.0f), y(0.0f), z(0.0f), s(0.0f), t(0.0f) {}
	constexpr zoxVec5(float ix, float iy, float iz, float is, float it) : x(ix), y(iy), z(iz), s(is), t(it) {}
	// A position with texture coordinates 0 unless given.
	constexpr zoxVec5(const zoxVec3& v, float is = 0.0f, float it = 0.0f) : x(v.x), y(v.y), z(v.z), s(is), t(it) {}

	constexpr zoxVec3 ToVec3() const { return zoxVec3(x, y, z); }
	void SetPosition(const zoxVec3& v) { x = v.x; y = v.y; z = v.z; }

	constexpr zoxVec5 operator+(const zoxVec5& o) const { return zoxVec5(x + o.x, y + o.y, z + o.z, s + o.s, t + o.t); }
	constexpr zoxVec5 operator-(const zoxVec5& o) const { return zoxVec5(x - o.x, y - o.y, z - o.z, s - o.s, t - o.t); }
	constexpr zoxVec5 operator*(float f) const { return zoxVec5(x * f, y * f, z * f, s * f, t * f); }
	// self + (o − self)·f in all five components.
	constexpr zoxVec5 Lerp(const zoxVec5& o, float f) const { return *this + (o - *this) * f; }

	constexpr bool operator==(const zoxVec5& o) const {
		return x == o.x && y == o.y && z == o.z && s == o.s && t == o.t;
	}
};

static_assert(sizeof(zoxVec5) == 5 * sizeof(float), "zoxVec5 must stay five packed floats");
