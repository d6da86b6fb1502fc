#pragma once
/*
  zoxSphere: four floats, radius then centre x, y, z; the segment tests and
  push-out operations of moving objects.

  Intersect answers the first contact strictly before the fraction the caller
  passes in (which must lie in [−1, 1]), so a series of shapes can share one
  running fraction. A segment that starts inside the sphere can answer a
  NEGATIVE fraction; callers that sweep from inside expect it.

  The fast square roots (zoxMath) are used throughout, so results hold to
  about three decimals.

  A plain value of exactly four floats. Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxSphere {
public:
	float m_fRadius;
	zoxVec3 m_vCenter;

	constexpr zoxSphere() : m_fRadius(0.0f), m_vCenter() {}
	constexpr zoxSphere(float radius, const zoxVec3& center) : m_fRadius(radius), m_vCenter(center) {}

	// Moves p out to the surface when it lies inside (or on) the sphere.
	void PushAway(zoxVec3& p) const;
	// The same in x and y only; z is left alone.
	void PushAway2D(zoxVec3& p) const;

	// First contact of the segment with the sphere before fInOutFrac, which
	// it then holds. inside lets a segment that starts inside and moves away
	// count: its normal is then the segment direction. Any output may be null.
	bool Intersect(const zoxVec3& start, const zoxVec3& end, float& fInOutFrac, zoxVec3* normal = nullptr,
		zoxVec3* hit = nullptr, bool inside = false) const;
	// Intersect with the segment flattened to z = 0 (the centre keeps its z);
	// the normal comes back horizontal.
	bool Intersect2D(const zoxVec3& start, const zoxVec3& end, float& fInOutFrac, zoxVec3* normal = nullptr,
		zoxVec3* hit = nullptr, bool inside = false) const;
};

static_assert(sizeof(zoxSphere) == 4 * sizeof(float), "zoxSphere must stay four packed floats");
