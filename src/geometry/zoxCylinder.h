#pragma once
/*
  zoxCylinder: an upright cylinder (along +Z), two floats radius and height,
  standing on a base centre that each test is given.

  The segment test tries the bottom cap, then the top cap, then the wall. The
  wall is tested in x and y only: the height bounds the caps but not the
  wall, so a segment passing far above or below still hits the wall.

  A plain value of exactly two floats. Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxCylinder {
public:
	float m_fRadius;
	float m_fHeight;

	constexpr zoxCylinder() : m_fRadius(0.0f), m_fHeight(0.0f) {}
	constexpr zoxCylinder(float radius, float height) : m_fRadius(radius), m_fHeight(height) {}

	// First contact before frac (reset sets frac to 1 first); normal (when
	// given) is (0, 0, ∓1) on a cap, horizontal on the wall. inside is passed
	// to the wall's sphere test.
	bool Intersect(const zoxVec3& base, const zoxVec3& start, const zoxVec3& end, float& frac,
		zoxVec3* normal = nullptr, bool reset = true, bool inside = false) const;
};

static_assert(sizeof(zoxCylinder) == 2 * sizeof(float), "zoxCylinder must stay two packed floats");
