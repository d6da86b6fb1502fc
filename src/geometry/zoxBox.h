#pragma once
/*
  zoxBox: a box of eight free corners that turns and moves with its owner
  (picking volumes, pushing spheres out of model parts, decal projections).

  Layout: the eight corners come first (corner order of zoxBound::ToVectors
  for a box built from a bound), then 24 corner pointers, four per side in
  side order, each pointing at one of THIS box's own corners. Because they
  point into the object, every copy (construction and assignment) and every
  operator that makes a new box re-points them; a box copied bitwise
  (memcpy, a relocating container) must call SetQuadPointers before use.

  Sides and their quads (corner indices, quad order 0..3):
    top 6 5 2 1 (+Z)   bottom 3 0 7 4 (−Z)   back 2 1 3 0 (−Y)
    front 5 6 4 7 (+Y)   right 1 5 0 4 (+X)   left 6 2 7 3 (−X)
  A side's plane comes from quad corners 0, 1, 2 and faces outwards for a box
  built from a bound; a side is the two triangles (0, 2, 1) and (1, 2, 3).

  The distance of a point to a side is (p − quad corner 0)·n.

  PointInTriangle is the triangle test with radius that zoxPolygon's segment
  test shares.

  Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxBound;
class zoxMatrix;
class zoxPlane;

class zoxBox {
public:
	enum boxSide_t {
		SIDE_TOP = 0,
		SIDE_BOTTOM = 1,
		SIDE_BACK = 2,
		SIDE_FRONT = 3,
		SIDE_RIGHT = 4,
		SIDE_LEFT = 5,
		NUM_SIDES = 6,
	};

	zoxVec3 m_vCorners[8];
	zoxVec3* m_pQuads[NUM_SIDES][4];

	// All corners at the origin.
	zoxBox();
	explicit zoxBox(const zoxBound& bound);
	explicit zoxBox(const zoxVec3 corners[8]);
	zoxBox(const zoxBox& other);
	zoxBox& operator=(const zoxBox& other);

	// Points the 24 corner pointers at this box's own corners.
	void SetQuadPointers();

	zoxPlane GetPlaneFromSide(boxSide_t side) const;
	// True when p is on the inner side of that face (distance < 0).
	bool GetSideFromSide(boxSide_t side, const zoxVec3& p) const;
	// True when a and b lie on different sides of the side's plane; the
	// quad's extent is not tested.
	bool LineIntersects(boxSide_t side, const zoxVec3& pa, const zoxVec3& pb) const;
	// True when p, projected onto the side's plane, lies within the quad
	// (edges included).
	bool PointOnSide(boxSide_t side, const zoxVec3& p) const;
	// True when every side's distance is below margin.
	bool PointInside(const zoxVec3& p, float margin) const;
	// The same ignoring top and bottom.
	bool PointInside2D(const zoxVec3& p, float margin) const;

	// A segment entering through one side, with an optional radius that lets
	// a moving sphere touch the side's edges. Lowers frac and answers true
	// only for a crossing strictly before frac; normal is the side's unit
	// normal.
	bool IntersectSide(boxSide_t side, const zoxVec3& start, const zoxVec3& end, float& frac,
		zoxVec3* normal = nullptr, float radius = 0.0f) const;
	// IntersectSide over all six sides; reset sets frac to 1 first.
	bool Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* normal = nullptr,
		bool reset = true, float radius = 0.0f) const;

	// Moves each side's corners by amount along its normal: a rectangular box
	// grows by amount on every face.
	void Scale(float amount);

	zoxBox operator+(const zoxVec3& v) const;
	zoxBox operator-(const zoxVec3& v) const;
	zoxBox& operator+=(const zoxVec3& v);
	zoxBox& operator-=(const zoxVec3& v);
	// Every corner transformed as a point (with translation).
	zoxBox operator*(const zoxMatrix& m) const;
	zoxBox& operator*=(const zoxMatrix& m);

	// The triangle (A, B, C) with normal n: does the crossing point P lie in
	// it? A radius of exactly 0 is strict; a positive one lets P sit beyond an
	// edge when it lies alongside it, or within the radius of a corner.
	static bool PointInTriangle(const zoxVec3& pa, const zoxVec3& pb, const zoxVec3& pc, const zoxVec3& normal,
		const zoxVec3& point, float radius);

private:
	float SideDistance(boxSide_t side, const zoxVec3& normal, const zoxVec3& p) const {
		return (p - *m_pQuads[side][0]).Dot(normal);
	}
};
