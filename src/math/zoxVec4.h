#pragma once
/*
  zoxVec4: a homogeneous point or a four-float constant (projected points,
  clip planes, shader constants), fields x, y, z, w.

  A plain value laid out as exactly four floats, so arrays of it go to the
  graphics API unchanged. Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxVec4 {
public:
	float x;
	float y;
	float z;
	float w;

	static const zoxVec4 vecZero;

	constexpr zoxVec4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
	constexpr zoxVec4(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}
	constexpr zoxVec4(const zoxVec3& v, float iw) : x(v.x), y(v.y), z(v.z), w(iw) {}

	void Set(float ix, float iy, float iz, float iw) { x = ix; y = iy; z = iz; w = iw; }
	void Clear() { x = y = z = w = 0.0f; }
	constexpr zoxVec3 ToVec3() const { return zoxVec3(x, y, z); }

	constexpr bool operator==(const zoxVec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

inline constexpr zoxVec4 zoxVec4::vecZero(0.0f, 0.0f, 0.0f, 0.0f);

static_assert(sizeof(zoxVec4) == 4 * sizeof(float), "zoxVec4 must stay four packed floats");
