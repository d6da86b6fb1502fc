/*
 * Grows, moves, transforms and measures an axis-aligned box held as two corners, and tests it
 * against planes, points and segments. Most binary operators copy the box and hand the work to
 * their assigning form; the matrix ones go the other way round. The plane and segment tests mainly
 * work from the centre and half extent, while the corner lists come from ToVectors, whose order
 * zoxBox relies on. Most methods expect min <= max, which a cleared box does not meet.
 */
#include "geometry/zoxBound.h"

#include "math/zoxMath.h"
#include "math/zoxMatrix.h"

#include <cmath>

// Min and max are tested separately, with no else between them: the first point added to a cleared
// box has to set both.
void zoxBound::AddPoint(const zoxVec3& p) {
	if (p.x < m_vMin.x) {
		m_vMin.x = p.x;
	}
	if (p.y < m_vMin.y) {
		m_vMin.y = p.y;
	}
	if (p.z < m_vMin.z) {
		m_vMin.z = p.z;
	}
	if (p.x > m_vMax.x) {
		m_vMax.x = p.x;
	}
	if (p.y > m_vMax.y) {
		m_vMax.y = p.y;
	}
	if (p.z > m_vMax.z) {
		m_vMax.z = p.z;
	}
}

// Takes the farther face from the origin on each axis, which together give the farthest corner.
// Min (-3, 0, 0) and max (1, 4, 0) give 9 + 16 + 0, so the radius is 5.
float zoxBound::Radius() const {
	float sum = 0.0f;
	for (int axis = 0; axis < 3; axis++) {
		const float lo = m_vMin[axis] * m_vMin[axis];
		const float hi = m_vMax[axis] * m_vMax[axis];
		sum += lo > hi ? lo : hi;
	}
	return zoxMath::Sqrt(sum);
}

zoxBound zoxBound::operator+(float f) const {
	zoxBound r(*this);
	return r += f;
}

zoxBound& zoxBound::operator+=(float f) {
	m_vMin -= zoxVec3(f, f, f);
	m_vMax += zoxVec3(f, f, f);
	return *this;
}

zoxBound zoxBound::operator-(float f) const {
	zoxBound r(*this);
	return r -= f;
}

// Shrinking by more than the half extent on an axis leaves min above max there; nothing clamps it.
zoxBound& zoxBound::operator-=(float f) {
	m_vMin += zoxVec3(f, f, f);
	m_vMax -= zoxVec3(f, f, f);
	return *this;
}

zoxBound zoxBound::operator+(const zoxVec3& v) const {
	return zoxBound(m_vMin + v, m_vMax + v);
}

zoxBound& zoxBound::operator+=(const zoxVec3& v) {
	m_vMin += v;
	m_vMax += v;
	return *this;
}

zoxBound zoxBound::operator-(const zoxVec3& v) const {
	return zoxBound(m_vMin - v, m_vMax - v);
}

zoxBound& zoxBound::operator-=(const zoxVec3& v) {
	m_vMin -= v;
	m_vMax -= v;
	return *this;
}

zoxBound zoxBound::operator*(const zoxVec3& v) const {
	zoxBound r(*this);
	return r *= v;
}

// Sweeping by (5, 0, -2) moves max x by 6, max y by 1 and min z by -3.
zoxBound& zoxBound::operator*=(const zoxVec3& v) {
	// The extra unit keeps a swept box from ending flush with what it hits.
	for (int axis = 0; axis < 3; axis++) {
		if (v[axis] < 0.0f) {
			m_vMin[axis] += v[axis] - 1.0f;
		} else {
			m_vMax[axis] += v[axis] + 1.0f;
		}
	}
	return *this;
}

// Starts each output axis at the translation and adds, per input axis, the smaller product to the
// low side and the larger to the high side. With an element of -2, a min of 1 and a max of 3 give
// -2 and -6, so the low side takes -6.
zoxBound zoxBound::operator*(const zoxMatrix& m) const {
	zoxBound r;
	for (int j = 0; j < 3; j++) {
		float lo = m.m[12 + j];
		float hi = m.m[12 + j];
		for (int i = 0; i < 3; i++) {
			const float e = m.m[4 * i + j];
			const float a = e * m_vMin[i];
			const float b = e * m_vMax[i];
			lo += a < b ? a : b;
			hi += a < b ? b : a;
		}
		r.m_vMin[j] = lo;
		r.m_vMax[j] = hi;
	}
	return r;
}

zoxBound& zoxBound::operator*=(const zoxMatrix& m) {
	*this = *this * m;
	return *this;
}

zoxBound zoxBound::operator|(const zoxMatrix& m) const {
	const zoxVec3 center = m.TransformPoint(Center());
	const zoxVec3 extent = Extent();
	zoxVec3 e;
	for (int j = 0; j < 3; j++) {
		// Absolute values make each input axis push the extent outwards, whichever way the matrix
		// turns it.
		e[j] = zoxMath::Fabs(m.m[j]) * extent.x + zoxMath::Fabs(m.m[4 + j]) * extent.y
			+ zoxMath::Fabs(m.m[8 + j]) * extent.z;
	}
	return zoxBound(center - e, center + e);
}

zoxBound& zoxBound::operator|=(const zoxMatrix& m) {
	*this = *this | m;
	return *this;
}

void zoxBound::ToVectors(zoxVec3 corners[8]) const {
	const zoxVec3& lo = m_vMin;
	const zoxVec3& hi = m_vMax;
	corners[0].Set(hi.x, lo.y, lo.z);
	corners[1].Set(hi.x, lo.y, hi.z);
	corners[2].Set(lo.x, lo.y, hi.z);
	corners[3].Set(lo.x, lo.y, lo.z);
	corners[4].Set(hi.x, hi.y, lo.z);
	corners[5].Set(hi.x, hi.y, hi.z);
	corners[6].Set(lo.x, hi.y, hi.z);
	corners[7].Set(lo.x, hi.y, lo.z);
}

void zoxBound::ToPoints(float points[24]) const {
	zoxVec3 corners[8];
	ToVectors(corners);
	for (int i = 0; i < 8; i++) {
		points[i * 3] = corners[i].x;
		points[i * 3 + 1] = corners[i].y;
		points[i * 3 + 2] = corners[i].z;
	}
}

// The distance terms make each plane zero on its own face and positive outside: with max z = 5, a
// point at z = 7 is at 7 - 5 = 2.
void zoxBound::ToPlanes(zoxPlane planes[6]) const {
	planes[0] = zoxPlane(0.0f, 0.0f, 1.0f, -m_vMax.z);
	planes[1] = zoxPlane(0.0f, 0.0f, -1.0f, m_vMin.z);
	planes[2] = zoxPlane(0.0f, 1.0f, 0.0f, -m_vMax.y);
	planes[3] = zoxPlane(0.0f, -1.0f, 0.0f, m_vMin.y);
	planes[4] = zoxPlane(1.0f, 0.0f, 0.0f, -m_vMax.x);
	planes[5] = zoxPlane(-1.0f, 0.0f, 0.0f, m_vMin.x);
}

float zoxBound::DistanceToPlane(const zoxPlane& plane) const {
	const zoxVec3 e = Extent();
	const float m = plane.Distance(Center());
	// How far the box reaches from its centre along the plane's normal. With a reach of 3, a
	// centre at 10 gives 7, at -10 gives -7, and at 2 gives 0 because the box cuts the plane.
	const float r = zoxMath::Fabs(e.x * plane.a) + zoxMath::Fabs(e.y * plane.b) + zoxMath::Fabs(e.z * plane.c);
	if (m - r > 0.0f) {
		return m - r;
	}
	if (m + r < 0.0f) {
		return m + r;
	}
	return 0.0f;
}

bool zoxBound::BehindPlane(const zoxPlane& plane) const {
	zoxVec3 corners[8];
	ToVectors(corners);
	for (int i = 0; i < 8; i++) {
		// By sign bit: a corner at −0 counts as behind.
		if (!std::signbit(plane.Distance(corners[i]))) {
			return false;
		}
	}
	return true;
}

float zoxBound::DistanceToPoint(const zoxVec3& p) const {
	const float faces[6] = {
		p.z - m_vMax.z, m_vMin.z - p.z,
		p.y - m_vMax.y, m_vMin.y - p.y,
		p.x - m_vMax.x, m_vMin.x - p.x,
	};
	float best = CLEARED_EXTENT;
	bool outside = false;
	for (float distance : faces) {
		if (distance >= 0.0f && distance < best) {
			best = distance;
		}
		if (distance > 0.0f) {
			outside = true;
		}
	}
	// Inside, every face distance is negative and best keeps its starting value, so the flag is
	// what gives 0. For a box from 0 to 10 on each axis, the point (13, 14, 5) gives 3, although
	// its true distance is 5.
	return outside ? best : 0.0f;
}

bool zoxBound::LineIntersect(const zoxVec3& start, const zoxVec3& end) const {
	// h is half the segment and m its midpoint seen from the box centre. Each test below looks for
	// an axis on which the two are apart; touching counts as overlap.
	const zoxVec3 h = (end - start) * 0.5f;
	const zoxVec3 e = Extent();
	const zoxVec3 m = start + h - Center();
	const float ahx = zoxMath::Fabs(h.x);
	const float ahy = zoxMath::Fabs(h.y);
	const float ahz = zoxMath::Fabs(h.z);

	if (zoxMath::Fabs(m.x) > e.x + ahx) {
		return false;
	}
	if (zoxMath::Fabs(m.y) > e.y + ahy) {
		return false;
	}
	if (zoxMath::Fabs(m.z) > e.z + ahz) {
		return false;
	}
	if (zoxMath::Fabs(h.y * m.z - h.z * m.y) > e.z * ahy + e.y * ahz) {
		return false;
	}
	if (zoxMath::Fabs(h.z * m.x - m.z * h.x) > e.z * ahx + ahz * e.x) {
		return false;
	}
	// Catches diagonals passing a corner. With half extents of 1 about the origin, the segment (0,
	// 3, 0) to (3, 0, 0) passes the three axis tests, but here 4.5 > 3 rejects it.
	if (zoxMath::Fabs(h.x * m.y - h.y * m.x) > e.y * ahx + e.x * ahy) {
		return false;
	}
	return true;
}

bool zoxBound::Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* normal) const {
	frac = 1.0f;
	if (start.x >= m_vMin.x && start.x <= m_vMax.x && start.y >= m_vMin.y && start.y <= m_vMax.y
		&& start.z >= m_vMin.z && start.z <= m_vMax.z) {
		frac = 0.0f;
		return true;
	}

	const zoxVec3 delta = end - start;
	for (int axis = 0; axis < 3; axis++) {
		// A segment that does not move along this axis crosses neither of its faces, and the
		// division below would be by zero.
		if (start[axis] == end[axis]) {
			continue;
		}
		const bool increasing = end[axis] > start[axis];
		// A t below 0 is deliberately not rejected (see the header).
		const float t = increasing ? (m_vMin[axis] - start[axis]) / (end[axis] - start[axis])
		                           : (start[axis] - m_vMax[axis]) / (start[axis] - end[axis]);
		frac = t;
		if (t >= 1.0f) {
			continue;
		}
		// Only the near face is tried: the min face when moving up, the max face when moving down.
		// From x = 0 to 8 with min x = 2, t is 0.25, and the point there must lie within the face
		// on the other two axes.
		const zoxVec3 p = start + delta * t;
		const int u = (axis + 1) % 3;
		const int v = (axis + 2) % 3;
		if (p[u] >= m_vMin[u] && p[u] <= m_vMax[u] && p[v] >= m_vMin[v] && p[v] <= m_vMax[v]) {
			if (normal) {
				normal->Clear();
				(*normal)[axis] = increasing ? -1.0f : 1.0f;
			}
			return true;
		}
	}
	return false;
}
