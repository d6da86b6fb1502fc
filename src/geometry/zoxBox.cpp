/*
 * Handles a box given by eight free corners, so it can be turned as well as moved, and tests
 * points and segments against its six sides. Every side is reached through pointers to four of the
 * box's own corners, and its plane is worked out from them on each call, so moving corners leaves
 * nothing stale. The segment test goes from Intersect to IntersectSide for each side, and from
 * there to PointInTriangle for the two halves of the quad.
 */
#include "geometry/zoxBox.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "math/zoxMatrix.h"

#include <cmath>

namespace {

// Indices into the corner order of zoxBound::ToVectors. The order within a row matters: the first
// three give the outward normal, and entries 1 and 2 are the diagonal the two triangles share.
constexpr int kQuadCorners[zoxBox::NUM_SIDES][4] = {
	{6, 5, 2, 1}, // top
	{3, 0, 7, 4}, // bottom
	{2, 1, 3, 0}, // back
	{5, 6, 4, 7}, // front
	{1, 5, 0, 4}, // right
	{6, 2, 7, 3}, // left
};

// Each side as two triangles of its quad corners.
constexpr int kTriangles[2][3] = {{0, 2, 1}, {1, 2, 3}};

}

zoxBox::zoxBox() {
	SetQuadPointers();
}

zoxBox::zoxBox(const zoxBound& bound) {
	bound.ToVectors(m_vCorners);
	SetQuadPointers();
}

// The corners must come in the order zoxBound::ToVectors uses, or the sides and their normals come
// out wrong.
zoxBox::zoxBox(const zoxVec3 corners[8]) {
	for (int i = 0; i < 8; i++) {
		m_vCorners[i] = corners[i];
	}
	SetQuadPointers();
}

zoxBox::zoxBox(const zoxBox& other) {
	for (int i = 0; i < 8; i++) {
		m_vCorners[i] = other.m_vCorners[i];
	}
	SetQuadPointers();
}

zoxBox& zoxBox::operator=(const zoxBox& other) {
	for (int i = 0; i < 8; i++) {
		m_vCorners[i] = other.m_vCorners[i];
	}
	// The pointers stay this box's own: copying the other's would leave them
	// aimed at the other box.
	SetQuadPointers();
	return *this;
}

void zoxBox::SetQuadPointers() {
	for (int side = 0; side < NUM_SIDES; side++) {
		for (int k = 0; k < 4; k++) {
			m_pQuads[side][k] = &m_vCorners[kQuadCorners[side][k]];
		}
	}
}

zoxPlane zoxBox::GetPlaneFromSide(boxSide_t side) const {
	const zoxVec3& pa = *m_pQuads[side][0];
	const zoxVec3& pb = *m_pQuads[side][1];
	const zoxVec3& pc = *m_pQuads[side][2];
	// For the top of an upright box, pc - pa runs along -Y and pb - pc along +X and +Y, so the
	// cross product points to +Z, outwards.
	const zoxVec3 n = ExactUnit((pc - pa).Cross(pb - pc));
	return zoxPlane(n.x, n.y, n.z, -n.Dot(pa));
}

bool zoxBox::GetSideFromSide(boxSide_t side, const zoxVec3& p) const {
	return SideDistance(side, GetPlaneFromSide(side).Normal(), p) < 0.0f;
}

bool zoxBox::LineIntersects(boxSide_t side, const zoxVec3& pa, const zoxVec3& pb) const {
	const zoxVec3 n = GetPlaneFromSide(side).Normal();
	// Compares the two ends against the side's whole plane, not the limits of its quad. An end
	// exactly on the plane counts as in front.
	return (SideDistance(side, n, pa) >= 0.0f) != (SideDistance(side, n, pb) >= 0.0f);
}

bool zoxBox::PointOnSide(boxSide_t side, const zoxVec3& p) const {
	const zoxPlane plane = GetPlaneFromSide(side);
	const zoxVec3& n = plane.Normal();
	// Drops the point onto the plane first, so its height above the side does not matter.
	const zoxVec3 q = p - n * plane.Distance(p);
	for (const auto& tri : kTriangles) {
		bool inside = true;
		for (int e = 0; e < 3 && inside; e++) {
			const zoxVec3& e0 = *m_pQuads[side][tri[e]];
			const zoxVec3& e1 = *m_pQuads[side][tri[(e + 1) % 3]];
			// Both triangles run the same way round about the normal, so inside means non-negative
			// at each edge. Zero passes, which keeps points on the shared diagonal.
			inside = (e0 - q).Cross(e1 - q).Dot(n) >= 0.0f;
		}
		if (inside) {
			return true;
		}
	}
	return false;
}

// A positive margin widens the box and a negative one asks for depth. The limit itself is outside:
// with a margin of 0, a point exactly on a face fails.
bool zoxBox::PointInside(const zoxVec3& p, float margin) const {
	for (int side = 0; side < NUM_SIDES; side++) {
		const boxSide_t s = static_cast<boxSide_t>(side);
		if (margin <= SideDistance(s, GetPlaneFromSide(s).Normal(), p)) {
			return false;
		}
	}
	return true;
}

bool zoxBox::PointInside2D(const zoxVec3& p, float margin) const {
	// Top and bottom are left out, so height along the box is ignored. The walls turn with the
	// box, so this is not a test in world x and y.
	static constexpr boxSide_t kWalls[4] = {SIDE_BACK, SIDE_FRONT, SIDE_RIGHT, SIDE_LEFT};
	for (boxSide_t s : kWalls) {
		if (margin <= SideDistance(s, GetPlaneFromSide(s).Normal(), p)) {
			return false;
		}
	}
	return true;
}

bool zoxBox::PointInTriangle(const zoxVec3& pa, const zoxVec3& pb, const zoxVec3& pc, const zoxVec3& normal,
	const zoxVec3& point, float radius) {
	const zoxVec3* corners[3] = {&pa, &pb, &pc};
	const float radiusSq = radius * radius;
	for (int e = 0; e < 3; e++) {
		const zoxVec3& e0 = *corners[e];
		const zoxVec3& e1 = *corners[(e + 1) % 3];
		const zoxVec3& e2 = *corners[(e + 2) % 3];
		const zoxVec3 a = e0 - point;
		const zoxVec3 b = e1 - point;
		const zoxVec3 c = a.Cross(b);
		if (c.Dot(normal) >= 0.0f) {
			continue;
		}
		// With no radius the triangle is exact, and being outside one edge is enough to fail.
		if (radius == 0.0f) {
			return false;
		}
		// Outside this edge's line: |c|² = L·(distance to the line)², so the
		// first test lets through any point within one edge length of the line;
		// beyond either end the corner's radius decides.
		const zoxVec3 edge = e0 - e1;
		const float lengthSq = edge.UnitSq();
		// With an edge of length 4, a point 3 from its line gives 16 * 9 = 144 against 256 and
		// goes on; one 5 away gives 400 and fails.
		if (c.UnitSq() > lengthSq * lengthSq) {
			return false;
		}
		// Position along the edge scaled by its squared length: 0 at e0, lengthSq at e1, so a
		// value outside that range is beyond one of the ends.
		const float k = edge.Dot(a);
		if (k < 0.0f) {
			if ((e0 - e2).Dot(a) < 0.0f && radiusSq < a.UnitSq()) {
				return false;
			}
		} else if (lengthSq < k && (e1 - e2).Dot(b) < 0.0f && radiusSq < b.UnitSq()) {
			return false;
		}
	}
	return true;
}

// frac is read as well as written: a hit counts only when it is nearer than the value passed in,
// so the caller must set it first. On a miss, frac and the normal stay as they were.
bool zoxBox::IntersectSide(boxSide_t side, const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* normal,
	float radius) const {
	const zoxPlane plane = GetPlaneFromSide(side);
	const zoxVec3& n = plane.Normal();
	const zoxVec3 delta = end - start;
	// Only segments moving into the face count.
	if (delta.Dot(n) >= 0.0f) {
		return false;
	}
	float t;
	if (!plane.Intersect(start, end, t, radius, false)) {
		return false;
	}
	const zoxVec3 p = start + delta * t;
	for (const auto& tri : kTriangles) {
		if (!PointInTriangle(*m_pQuads[side][tri[0]], *m_pQuads[side][tri[1]], *m_pQuads[side][tri[2]], n, p,
				radius)) {
			continue;
		}
		if (t < frac) {
			frac = t;
			if (normal) {
				*normal = ExactUnit(n);
			}
			return true;
		}
	}
	return false;
}

// All six sides are tried, each against the frac left by the earlier ones, so the nearest hit
// remains: 0.7 followed by 0.4 ends at 0.4. With reset false, frac carries over from earlier tests
// and only a nearer hit answers true.
bool zoxBox::Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* normal, bool reset,
	float radius) const {
	if (reset) {
		frac = 1.0f;
	}
	bool hit = false;
	for (int side = 0; side < NUM_SIDES; side++) {
		if (IntersectSide(static_cast<boxSide_t>(side), start, end, frac, normal, radius)) {
			hit = true;
		}
	}
	return hit;
}

// The amount is a distance, not a factor. Each corner belongs to three sides and moves once for
// each, so a cube of 10 with an amount of 2 becomes one of 14.
void zoxBox::Scale(float amount) {
	// Each plane is taken after the earlier sides have moved their corners,
	// which for a rectangular box leaves every face's direction unchanged.
	for (int side = 0; side < NUM_SIDES; side++) {
		const zoxVec3 offset = GetPlaneFromSide(static_cast<boxSide_t>(side)).Normal() * amount;
		for (int k = 0; k < 4; k++) {
			*m_pQuads[side][k] += offset;
		}
	}
}

zoxBox zoxBox::operator+(const zoxVec3& v) const {
	zoxBox r(*this);
	return r += v;
}

zoxBox zoxBox::operator-(const zoxVec3& v) const {
	zoxBox r(*this);
	return r -= v;
}

zoxBox& zoxBox::operator+=(const zoxVec3& v) {
	for (zoxVec3& corner : m_vCorners) {
		corner += v;
	}
	return *this;
}

zoxBox& zoxBox::operator-=(const zoxVec3& v) {
	for (zoxVec3& corner : m_vCorners) {
		corner -= v;
	}
	return *this;
}

zoxBox zoxBox::operator*(const zoxMatrix& m) const {
	zoxBox r(*this);
	return r *= m;
}

// A mirroring matrix reverses the winding of the sides, and the normals worked out from them would
// then point inwards.
zoxBox& zoxBox::operator*=(const zoxMatrix& m) {
	for (zoxVec3& corner : m_vCorners) {
		corner = m.TransformPoint(corner);
	}
	return *this;
}
