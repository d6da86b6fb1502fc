#pragma once
/*
  zoxPlane: the plane n·p + d = 0, four floats a, b, c (the normal n) and d.

  The signed distance of a point is n·p + d: positive in front (the side the
  normal points to), negative behind. Only the three-point constructor
  normalises; a plane built from a normal keeps that normal's length, and so
  does a transformed plane, so distances are in units of |n| unless the
  caller normalised.

  Side codes: PSIDE_FRONT, PSIDE_BACK and PSIDE_ON come from the point test;
  PSIDE_CROSS is only ever answered for polygons (zoxPolygon). Scripts see the
  first three as EnumPlaneSide, so the values are fixed.

  A plain value of exactly four floats. Not synchronised.
*/
#include "math/zoxVec3.h"

#include <cstddef>

class zoxMatrix;
class zoxQuat;

enum planeSide_e {
	PSIDE_FRONT = 0,
	PSIDE_BACK = 1,
	PSIDE_ON = 2,
	PSIDE_CROSS = 3,
};

class zoxPlane {
public:
	float a;
	float b;
	float c;
	float d;

	constexpr zoxPlane() : a(0.0f), b(0.0f), c(0.0f), d(0.0f) {}
	constexpr zoxPlane(float ia, float ib, float ic, float id) : a(ia), b(ib), c(ic), d(id) {}
	// Through three points: n = (p2 − p1) × (p3 − p2), made unit length when it
	// is not zero; counter-clockwise points seen from the front.
	zoxPlane(const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3);
	// Through point with the normal as given (not normalised).
	zoxPlane(const zoxVec3& normal, const zoxVec3& point);

	// The normal as a vector living in a, b, c: scripts write through it.
	const zoxVec3& Normal() const { return *reinterpret_cast<const zoxVec3*>(&a); }
	zoxVec3& Normal() { return *reinterpret_cast<zoxVec3*>(&a); }

	// n·v, without d.
	float Dot(const zoxVec3& v) const { return a * v.x + b * v.y + c * v.z; }
	// n·n' of the two normals.
	float Dot(const zoxPlane& o) const { return a * o.a + b * o.b + c * o.c; }
	float Distance(const zoxVec3& p) const { return a * p.x + b * p.y + c * p.z + d; }

	// PSIDE_FRONT, PSIDE_BACK, or PSIDE_ON for a distance of exactly 0.
	int PointOnSide(const zoxVec3& p) const;
	// Index of the normal's largest magnitude; ties go to the lower axis.
	int BestAxis() const;
	// True when exactly one component's magnitude exceeds eps.
	bool IsTrueAxial(float eps) const;
	// Heading of the normal (from +Y towards +X); 0 when it is vertical.
	float ToYaw() const;
	// True unless the normal points along the horizontal view direction
	// (sin yaw, cos yaw).
	bool IsFacing(float yaw) const;
	// The rotation that turns the normal onto +Y.
	zoxQuat ToQuat() const;

	// The plane through the transformed points of this one: the normal goes
	// through the transposed inverse, d through the image of the point
	// nearest the origin. The normal is not renormalised.
	zoxPlane operator*(const zoxMatrix& m) const;
	zoxPlane& operator*=(const zoxMatrix& m);

	// Crossing of the segment from front to back, with the plane pushed
	// forward by radius. frac is set to 1 first, then to the crossing's
	// fraction. With embedded, a segment that starts behind the pushed plane
	// and moves further in answers true with frac 0.
	bool Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, float radius = 0.0f,
		bool embedded = false) const;
};

static_assert(sizeof(zoxPlane) == 4 * sizeof(float), "zoxPlane must stay four packed floats");
static_assert(offsetof(zoxPlane, b) == sizeof(float) && offsetof(zoxPlane, c) == 2 * sizeof(float),
	"Normal() reads a, b, c as one zoxVec3");
