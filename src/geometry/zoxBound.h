#pragma once
/*
  zoxBound: an axis-aligned box, six floats: min x, y, z then max x, y, z.

  A cleared bound (the default) has min = 1e30 and max = −1e30 on every axis:
  it holds nothing and is not valid until AddPoint has grown it around a
  point. Centre is (min + max)/2, the half extent max − centre.

  Corner order, shared by ToPoints, ToVectors and zoxBox:
    0 (max, min, min)  1 (max, min, max)  2 (min, min, max)  3 (min, min, min)
    4 (max, max, min)  5 (max, max, max)  6 (min, max, max)  7 (min, max, min)

  Segment tests: Intersect finds the first face crossed and, by design, does
  not reject a negative fraction (see there); LineIntersect is the exact
  separating-axis overlap test.

  A plain value of exactly six floats. Not synchronised.
*/
#include "geometry/zoxPlane.h"
#include "math/zoxVec3.h"

class zoxMatrix;

class zoxBound {
public:
	zoxVec3 m_vMin;
	zoxVec3 m_vMax;

	static constexpr float CLEARED_EXTENT = 1e30f;

	// Cleared.
	constexpr zoxBound()
		: m_vMin(CLEARED_EXTENT, CLEARED_EXTENT, CLEARED_EXTENT),
		  m_vMax(-CLEARED_EXTENT, -CLEARED_EXTENT, -CLEARED_EXTENT) {}
	constexpr zoxBound(const zoxVec3& vMin, const zoxVec3& vMax) : m_vMin(vMin), m_vMax(vMax) {}
	constexpr zoxBound(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
		: m_vMin(minX, minY, minZ), m_vMax(maxX, maxY, maxZ) {}

	void Clear() {
		m_vMin.Set(CLEARED_EXTENT, CLEARED_EXTENT, CLEARED_EXTENT);
		m_vMax.Set(-CLEARED_EXTENT, -CLEARED_EXTENT, -CLEARED_EXTENT);
	}
	void AddPoint(const zoxVec3& p);

	zoxVec3 Center() const { return (m_vMin + m_vMax) * 0.5f; }
	zoxVec3 Extent() const { return m_vMax - Center(); }
	// Radius of a sphere about the ORIGIN (not the centre) that holds the box.
	float Radius() const;

	// Grow (+) or shrink (−) every face by f.
	zoxBound operator+(float f) const;
	zoxBound& operator+=(float f);
	zoxBound operator-(float f) const;
	zoxBound& operator-=(float f);
	// Move both corners.
	zoxBound operator+(const zoxVec3& v) const;
	zoxBound& operator+=(const zoxVec3& v);
	zoxBound operator-(const zoxVec3& v) const;
	zoxBound& operator-=(const zoxVec3& v);
	// Sweep along v: per axis a negative component moves min by v − 1, any
	// other moves max by v + 1, so a zero component still adds one unit.
	zoxBound operator*(const zoxVec3& v) const;
	zoxBound& operator*=(const zoxVec3& v);
	// The axis-aligned box around the transformed box, per element of m.
	zoxBound operator*(const zoxMatrix& m) const;
	zoxBound& operator*=(const zoxMatrix& m);
	// The same box computed from the centre and the half extent.
	zoxBound operator|(const zoxMatrix& m) const;
	zoxBound& operator|=(const zoxMatrix& m);

	// The eight corners in the order above; ToPoints as 24 floats.
	void ToPoints(float points[24]) const;
	void ToVectors(zoxVec3 corners[8]) const;
	// Outward face planes in order +Z, −Z, +Y, −Y, +X, −X.
	void ToPlanes(zoxPlane planes[6]) const;

	// Gap between the box and the plane, signed like the plane's distance;
	// 0 when the box cuts the plane.
	float DistanceToPlane(const zoxPlane& plane) const;
	// True when every corner is strictly behind the plane (−0 counts as behind).
	bool BehindPlane(const zoxPlane& plane) const;
	// Smallest non-negative outward face distance; 0 inside. In an edge or
	// corner region this is a face distance, not the true distance.
	float DistanceToPoint(const zoxVec3& p) const;
	// Exact overlap of the segment with the box (separating axes).
	bool LineIntersect(const zoxVec3& start, const zoxVec3& end) const;
	// First face crossed by the segment; frac 0 (normal untouched) when start
	// is inside. Axes are tried x, y, z and the first face whose crossing
	// (t < 1) lies on the box answers, not necessarily the nearest. A t below
	// 0 is kept: a segment moving away from the box answers true with a
	// negative frac when its backward extension crosses a face. On a miss
	// frac holds the last t tried (or 1).
	bool Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* normal = nullptr) const;
};

static_assert(sizeof(zoxBound) == 6 * sizeof(float), "zoxBound must stay six packed floats");
