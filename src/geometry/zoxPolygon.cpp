/*
 * Builds, tidies, merges, cuts and tests polygons whose vertices carry a position and two further
 * components. The winding carries the facing: GetPlane derives the normal from the vertex order,
 * and the convexity, range and coplanar tests rest on it. Clip and Split first sort the vertices
 * into front, back and on with one tolerance, then walk the edges and add a vertex where an edge
 * passes from one side to the other. Clip edits the polygon in place, while Split and TryMerge
 * build new ones.
 */
#include "geometry/zoxPolygon.h"

#include "framework/zoxAssert.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxBox.h"
#include "math/zoxMath.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Straight-joint tolerance of TryMerge and its vertex matching distance.
constexpr float kMergeJoint = 0.005f;
constexpr float kMergeMatch = 0.1f;
// Slack that lets IsConvex accept nearly straight corners.
constexpr float kConvexSlack = 0.1f;

// Signed distances and sides of every vertex, kept on the stack for the
// polygons a level compiler actually meets.
class cVertexSides {
public:
	cVertexSides(const zoxArray<zoxVec5>& points, const zoxPlane& plane, float e) : m_uCount(points.Length()) {
		// The heap blocks must exist before Distances and Sides are asked, because those return
		// the inline arrays while the pointers are null.
		if (m_uCount > kInline) {
			m_pHeap = static_cast<float*>(std::malloc(sizeof(float) * m_uCount));
			m_pHeapSides = static_cast<int*>(std::malloc(sizeof(int) * m_uCount));
		}
		float* dist = Distances();
		int* sides = Sides();
		for (uint32_t i = 0; i < m_uCount; i++) {
			const zoxVec5& v = points[i];
			const float distance = plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d;
			dist[i] = distance;
			if (distance > e) {
				sides[i] = PSIDE_FRONT;
				m_uFront++;
			} else if (distance < -e) {
				sides[i] = PSIDE_BACK;
				m_uBack++;
			} else {
				sides[i] = PSIDE_ON;
			}
		}
	}
	~cVertexSides() {
		std::free(m_pHeap);
		std::free(m_pHeapSides);
	}
	// A copy would free the same heap blocks a second time.
	cVertexSides(const cVertexSides&) = delete;
	cVertexSides& operator=(const cVertexSides&) = delete;

	float Distance(uint32_t i) const { return Distances()[i]; }
	int Side(uint32_t i) const { return Sides()[i]; }
	uint32_t FrontCount() const { return m_uFront; }
	uint32_t BackCount() const { return m_uBack; }

	// True when the edge i → next runs from one side to the other, neither end
	// being on the plane: the edge then needs a crossing vertex.
	bool Crosses(uint32_t i, uint32_t next) const {
		const int a = Side(i);
		const int b = Side(next);
		return (a == PSIDE_FRONT && b == PSIDE_BACK) || (a == PSIDE_BACK && b == PSIDE_FRONT);
	}

	// The crossing of edge i → next, interpolated from its front vertex
	// towards its back vertex in all five components.
	zoxVec5 Crossing(const zoxArray<zoxVec5>& points, uint32_t i, uint32_t next) const {
		uint32_t f = i;
		uint32_t k = next;
		// Polygons that share an edge may walk it in opposite directions. Starting from the front
		// vertex either way gives both the same new vertex, so no crack opens.
		if (Side(i) != PSIDE_FRONT) {
			std::swap(f, k);
		}
		const float df = Distance(f);
		const float dk = Distance(k);
		// With e of 0 or more the divisor is above 0, as the front distance is positive and the
		// back one negative. Distances 3 and −1 place the vertex 3 / 4 of the way to the back one.
		return points[f].Lerp(points[k], df / (df - dk));
	}

private:
	static constexpr uint32_t kInline = 64;

	float* Distances() { return m_pHeap ? m_pHeap : m_fInline; }
	const float* Distances() const { return m_pHeap ? m_pHeap : m_fInline; }
	int* Sides() { return m_pHeapSides ? m_pHeapSides : m_iInline; }
	const int* Sides() const { return m_pHeapSides ? m_pHeapSides : m_iInline; }

	uint32_t m_uCount;
	uint32_t m_uFront = 0;
	uint32_t m_uBack = 0;
	float* m_pHeap = nullptr;
	int* m_pHeapSides = nullptr;
	float m_fInline[kInline];
	int m_iInline[kInline];
};

// Leaves the two components beyond the position out, so polygons that differ only there can still
// merge.
bool PositionsMatch(const zoxVec5& p, const zoxVec5& q) {
	return zoxMath::Fabs(p.x - q.x) <= kMergeMatch && zoxMath::Fabs(p.y - q.y) <= kMergeMatch
		&& zoxMath::Fabs(p.z - q.z) <= kMergeMatch;
}

}

zoxPolygon::zoxPolygon(uint32_t count) {
	for (uint32_t i = 0; i < count; i++) {
		m_points.Add(zoxVec5());
	}
}

zoxPolygon::zoxPolygon(const zoxArray<zoxVec3>& points) {
	for (const zoxVec3& p : points) {
		m_points.Add(zoxVec5(p));
	}
}

zoxPolygon::zoxPolygon(const zoxVec3* points, uint32_t count) {
	for (uint32_t i = 0; i < count; i++) {
		m_points.Add(zoxVec5(points[i]));
	}
}

zoxPolygon::zoxPolygon(const zoxArray<zoxVec5>& points) : m_points(points) {}

zoxPolygon::zoxPolygon(const zoxPlane& plane) {
	BaseForPlane(plane, BASE_SIZE);
}

zoxPolygon::zoxPolygon(const zoxVec3& normal, float d) {
	BaseForPlane(zoxPlane(normal.x, normal.y, normal.z, d), BASE_SIZE);
}

void zoxPolygon::BaseForPlane(const zoxPlane& givenPlane, float size) {
	// The square is laid out from the point −d·n, which is on the plane only
	// for a unit normal; transformed planes often are not unit length.
	zoxPlane plane = givenPlane;
	// Dividing d along with the normal keeps the same plane: (0, 0, 2, −8) becomes (0, 0, 1, −4),
	// still at z = 4. A zero normal has no length to divide by and stays as it is.
	const float lengthSq = plane.Normal().UnitSq();
	if (lengthSq != 0.0f && lengthSq != 1.0f) {
		const float length = std::sqrt(lengthSq);
		plane = zoxPlane(plane.a / length, plane.b / length, plane.c / length, plane.d / length);
	}
	const zoxVec3& normal = plane.Normal();
	const zoxVec3 origin = normal * -plane.d;

	const float horizontalSq = plane.a * plane.a + plane.b * plane.b;
	// A vertical normal has no horizontal part to derive the first axis from, so a fixed one
	// stands in.
	const zoxVec3 axisA = horizontalSq != 0.0f ? zoxVec3(-plane.b, plane.a, 0.0f) * zoxMath::InvSqrt(horizontalSq)
	                                           : zoxVec3::vecRight;
	const zoxVec3 axisB = axisA.Cross(normal) * size;
	const zoxVec3 sideA = axisA * size;

	zoxArray<zoxVec5> square(m_points.Granularity());
	// The corners run along axisB first and sideA second, which is counter-clockwise about the
	// normal, so GetPlane gives back the facing of the plane passed in. Each side measures twice
	// size.
	square.Add(zoxVec5(origin - axisB - sideA, 0.0f, 0.0f));
	square.Add(zoxVec5(origin + axisB - sideA, 1.0f, 0.0f));
	square.Add(zoxVec5(origin + axisB + sideA, 1.0f, 1.0f));
	square.Add(zoxVec5(origin - axisB + sideA, 0.0f, 1.0f));
	m_points = std::move(square);
}

zoxVec3 zoxPolygon::GetCenter() const {
	const uint32_t count = NumPoints();
	if (count == 0) {
		return zoxVec3::vecZero;
	}
	zoxVec3 sum;
	for (const zoxVec5& v : m_points) {
		sum += v.ToVec3();
	}
	return sum / static_cast<float>(count);
}

// Takes the centre and the first edge instead of three neighbouring vertices, which may lie on one
// line; the centre of a convex polygon with area is off that line. Fewer than three vertices give
// an all-zero plane.
zoxPlane zoxPolygon::GetPlane() const {
	if (NumPoints() < 3) {
		return zoxPlane();
	}
	const zoxVec3 center = GetCenter();
	const zoxVec3 n = ExactUnit((m_points[0].ToVec3() - center).Cross(m_points[1].ToVec3() - center));
	return zoxPlane(n.x, n.y, n.z, -n.Dot(m_points[1].ToVec3()));
}

zoxBound zoxPolygon::GetBounds() const {
	zoxBound bound;
	for (const zoxVec5& v : m_points) {
		bound.AddPoint(v.ToVec3());
	}
	return bound;
}

void zoxPolygon::Reverse() {
	const uint32_t count = NumPoints();
	for (uint32_t i = 0; i < count / 2; i++) {
		std::swap(m_points[i], m_points[count - 1 - i]);
	}
}

bool zoxPolygon::IsTiny(float e) const {
	const uint32_t count = NumPoints();
	// A sliver with two long edges and otherwise short ones counts as tiny, and so does an empty
	// polygon.
	int longEdges = 0;
	for (uint32_t i = 0; i < count; i++) {
		const zoxVec3 edge = m_points[(i + 1) % count].ToVec3() - m_points[i].ToVec3();
		if (zoxMath::Sqrt(edge.UnitSq()) > e) {
			if (++longEdges == 3) {
				return false;
			}
		}
	}
	return true;
}

bool zoxPolygon::IsConvex() const {
	const uint32_t count = NumPoints();
	const zoxVec3 n = GetPlane().Normal();
	for (uint32_t i = 0; i < count; i++) {
		const zoxVec3 cur = m_points[i].ToVec3();
		const zoxVec3 next = m_points[(i + 1) % count].ToVec3();
		// Outward edge normal for a polygon wound counter-clockwise about n.
		const zoxVec3 edgeNormal = ExactUnit(n.Cross(cur - next));
		// The edge normal has unit length, so the slack is a distance: a vertex 0.05 outside the
		// edge's line passes, one 0.2 outside fails.
		const float limit = edgeNormal.Dot(next) + kConvexSlack;
		for (uint32_t j = 0; j < count; j++) {
			if (j != i && edgeNormal.Dot(m_points[j].ToVec3()) > limit) {
				return false;
			}
		}
	}
	return true;
}

bool zoxPolygon::IsIrregular(float e) const {
	const uint32_t count = NumPoints();
	if (count < 3) {
		return false;
	}
	const zoxVec3 v0 = m_points[0].ToVec3();
	const zoxVec3 first = ExactUnit((m_points[1].ToVec3() - v0).Cross(m_points[2].ToVec3() - m_points[1].ToVec3()));
	for (uint32_t k = 3; k < count; k++) {
		const zoxVec3 prev = m_points[k - 1].ToVec3();
		const zoxVec3 nk = ExactUnit((prev - v0).Cross(m_points[k].ToVec3() - prev));
		const float t = nk.Dot(first);
		// t is the cosine between two triangle normals of the fan around vertex 0, so e = 0.01
		// allows a tilt of about 8 degrees. The test below 0 refuses a folded triangle even when e
		// is larger than 1.
		if (t < 0.0f || 1.0f - t > e) {
			return true;
		}
	}
	return false;
}

void zoxPolygon::RemoveEqualPoints(float e) {
	const float eSq = e * e;
	uint32_t i = 0;
	// A lone vertex would be compared with itself; it stays.
	while (i < NumPoints() && NumPoints() > 1) {
		// The first vertex is compared with the last, which closes the ring: when both coincide,
		// the first goes and the last stays.
		const uint32_t prev = i == 0 ? NumPoints() - 1 : i - 1;
		if (m_points[i].ToVec3().DistanceSq(m_points[prev].ToVec3()) < eSq) {
			// The vertex that moves into this index is tested again.
			m_points.RemoveAt(i, 1);
		} else {
			i++;
		}
	}
}

void zoxPolygon::RemoveColinearPoints(const zoxVec3& normal, float e) {
	if (NumPoints() < 4) {
		return;
	}
	uint32_t i = 0;
	while (i < NumPoints()) {
		const uint32_t count = NumPoints();
		const zoxVec3 cur = m_points[i].ToVec3();
		const zoxVec3 prev = m_points[i == 0 ? count - 1 : i - 1].ToVec3();
		const zoxVec3 next = m_points[(i + 1) % count].ToVec3();
		// c lies in the polygon's plane at right angles to the incoming edge. Scaled to unit
		// length, it turns the dot products into the distance of next from the line through prev
		// and cur.
		zoxVec3 c = (cur - prev).Cross(normal);
		c *= zoxMath::InvSqrt(c.UnitSq());
		if (zoxMath::Fabs(c.Dot(next) - c.Dot(cur)) <= e) {
			m_points.RemoveAt(i, 1);
		} else {
			i++;
		}
	}
}

// Joins two polygons along a shared edge into a new one that the caller owns, or answers null when
// no edge matches or a joint fails its test. Only the first matching edge is tried.
zoxPolygon* zoxPolygon::TryMerge(const zoxPolygon& other, const zoxVec3& normal, bool keep) const {
	const uint32_t n = NumPoints();
	const uint32_t m = other.NumPoints();
	if (n == 0 || m == 0) {
		return nullptr;
	}

	// The shared edge runs one way here and the other way in other.
	uint32_t i = 0;
	uint32_t j = 0;
	auto findSharedEdge = [&]() {
		for (i = 0; i < n; i++) {
			for (j = 0; j < m; j++) {
				if (PositionsMatch(m_points[i], other.m_points[(j + 1) % m])
					&& PositionsMatch(m_points[(i + 1) % n], other.m_points[j])) {
					return true;
				}
			}
		}
		return false;
	};
	if (!findSharedEdge()) {
		return nullptr;
	}

	// Each joint must not turn inwards: the other polygon's next vertex may
	// not lie outside this polygon's edge line by more than the tolerance.
	const zoxVec3 p1 = m_points[i].ToVec3();
	zoxVec3 c1 = normal.Cross(p1 - m_points[(i + n - 1) % n].ToVec3());
	c1 *= zoxMath::InvSqrt(c1.UnitSq());
	const float u = c1.Dot(other.m_points[(j + 2) % m].ToVec3() - p1);
	if (u > kMergeJoint) {
		return nullptr;
	}

	const zoxVec3 p2 = m_points[(i + 1) % n].ToVec3();
	zoxVec3 c2 = normal.Cross(m_points[(i + 2) % n].ToVec3() - p2);
	c2 *= zoxMath::InvSqrt(c2.UnitSq());
	const float w = c2.Dot(other.m_points[(j + m - 1) % m].ToVec3() - p2);
	if (w > kMergeJoint) {
		return nullptr;
	}

	zoxPolygon* merged = new zoxPolygon();
	// Each loop leaves out one end of the shared edge, so p2 comes from this polygon and p1 from
	// other, once each. A loop's first vertex is dropped when its joint is straight, unless keep
	// is set. Two equal squares side by side give 3 + 3 vertices, less two straight joints, so 4.
	for (uint32_t k = 1; k < n; k++) {
		if (k == 1 && !keep && w >= -kMergeJoint) {
			continue;
		}
		merged->m_points.Add(m_points[(i + k) % n]);
	}
	for (uint32_t k = 1; k < m; k++) {
		if (k == 1 && !keep && u >= -kMergeJoint) {
			continue;
		}
		merged->m_points.Add(other.m_points[(j + k) % m]);
	}
	return merged;
}

// Keeps the part in front of the plane. Null means nothing was left there; the object itself is
// then neither changed nor deleted, so its owner still has to release it.
zoxPolygon* zoxPolygon::Clip(const zoxPlane& plane, bool flag, float e) {
	const cVertexSides sides(m_points, plane, e);
	if (sides.FrontCount() == 0) {
		// All behind: nothing left; all on the plane: kept whole.
		return sides.BackCount() != 0 ? nullptr : this;
	}
	if (sides.BackCount() == 0) {
		return this;
	}

	const uint32_t count = NumPoints();
	const uint32_t maxPts = count + 4;
	zoxArray<zoxVec5> clipped(m_points.Granularity());
	for (uint32_t i = 0; i < count; i++) {
		const uint32_t next = (i + 1) % count;
		const int side = sides.Side(i);
		const bool crosses = sides.Crosses(i, next);
		// A square with one corner behind keeps 3 vertices and gains 2, so 5 of the 8 allowed.
		const uint32_t needed = clipped.Length() + (side != PSIDE_BACK ? 1 : 0) + (crosses ? 1 : 0);
		if (needed > maxPts) {
			// More cuts than a clip buffer of this polygon holds: keep it as it was.
			return this;
		}
		if (side != PSIDE_BACK) {
			clipped.Add(m_points[i]);
		}
		if (crosses) {
			clipped.Add(sides.Crossing(m_points, i, next));
		}
	}
	// The result replaces the vertices only after the walk, because each step still reads the old
	// ones and the early return must leave them unchanged.
	m_points = std::move(clipped);
	return this;
}

int zoxPolygon::Split(const zoxPlane& plane, zoxSharedPtr<zoxPolygon>& front, zoxSharedPtr<zoxPolygon>& back,
	float e) const {
	const cVertexSides sides(m_points, plane, e);
	front.Reset();
	back.Reset();

	if (sides.FrontCount() == 0 && sides.BackCount() == 0) {
		// Lying in the plane: the part goes to the side its own normal faces.
		if (plane.Dot(GetPlane()) > 0.0f) {
			front = zoxSharedPtr<zoxPolygon>(new zoxPolygon(*this));
			return PSIDE_FRONT;
		}
		back = zoxSharedPtr<zoxPolygon>(new zoxPolygon(*this));
		return PSIDE_BACK;
	}
	if (sides.FrontCount() == 0) {
		back = zoxSharedPtr<zoxPolygon>(new zoxPolygon(*this));
		return PSIDE_BACK;
	}
	if (sides.BackCount() == 0) {
		front = zoxSharedPtr<zoxPolygon>(new zoxPolygon(*this));
		return PSIDE_FRONT;
	}

	zoxPolygon* pFront = new zoxPolygon();
	zoxPolygon* pBack = new zoxPolygon();
	front = zoxSharedPtr<zoxPolygon>(pFront);
	back = zoxSharedPtr<zoxPolygon>(pBack);

	const uint32_t count = NumPoints();
	const uint32_t maxPts = count + 4;
	for (uint32_t i = 0; i < count; i++) {
		const zoxVec5& v = m_points[i];
		const int side = sides.Side(i);
		// A vertex on the plane goes to both parts and needs no crossing: a square cut along its
		// diagonal gives two triangles that each hold both diagonal corners.
		if (side != PSIDE_BACK) {
			pFront->m_points.Add(v);
		}
		if (side != PSIDE_FRONT) {
			pBack->m_points.Add(v);
		}
		const uint32_t next = (i + 1) % count;
		if (sides.Crosses(i, next)) {
			const zoxVec5 crossing = sides.Crossing(m_points, i, next);
			pFront->m_points.Add(crossing);
			pBack->m_points.Add(crossing);
		}
	}
	// Only a polygon that is far from convex can cut into more pieces than
	// this; the parts are still complete, the arrays grow as needed.
	zoxAssert(pFront->NumPoints() <= maxPts && pBack->NumPoints() <= maxPts);
	return PSIDE_CROSS;
}

int zoxPolygon::PlaneSide(const zoxPlane& plane, bool facing, float e) const {
	bool seenFront = false;
	bool seenBack = false;
	for (const zoxVec5& v : m_points) {
		const float distance = plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d;
		if (distance < -e) {
			if (seenFront) {
				return PSIDE_CROSS;
			}
			seenBack = true;
		} else if (distance > e) {
			if (seenBack) {
				return PSIDE_CROSS;
			}
			seenFront = true;
		}
	}
	if (seenBack) {
		return PSIDE_BACK;
	}
	if (seenFront) {
		return PSIDE_FRONT;
	}
	if (!facing) {
		return PSIDE_ON;
	}
	// A polygon in the plane that faces the same way counts as behind here, the opposite of Split,
	// which puts it in front.
	return plane.Dot(GetPlane()) >= 0.0f ? PSIDE_BACK : PSIDE_FRONT;
}

float zoxPolygon::PlaneDistance(const zoxPlane& plane) const {
	float smallest = zoxBound::CLEARED_EXTENT;
	float largest = -zoxBound::CLEARED_EXTENT;
	bool seenNegative = false;
	bool seenNonNegative = false;
	for (const zoxVec5& v : m_points) {
		const float distance = plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d;
		if (std::signbit(distance)) {
			seenNegative = true;
		} else {
			seenNonNegative = true;
		}
		if (seenNegative && seenNonNegative) {
			return 0.0f;
		}
		if (distance < smallest) {
			smallest = distance;
		}
		if (distance > largest) {
			largest = distance;
		}
	}
	// Answers the signed distance of the nearest vertex: −5 and −2 give −2, 3 and 7 give 3, while
	// −1 and 4 straddle the plane and gave 0 above. Without vertices it is CLEARED_EXTENT.
	return seenNegative ? largest : smallest;
}

bool zoxPolygon::PointInRange(const zoxVec3& p) const {
	const uint32_t count = NumPoints();
	if (count < 3) {
		return false;
	}
	const zoxPlane plane = GetPlane();
	const zoxVec3& n = plane.Normal();
	// Drops p onto the plane, then wants it on the inner side of each edge or on its line, which
	// works for convex polygons. Reversed winding flips both the normal and the cross products, so
	// the answer stays the same.
	const zoxVec3 q = p - n * plane.Distance(p);
	for (uint32_t i = 1; i <= count; i++) {
		const zoxVec3 a = m_points[i - 1].ToVec3() - q;
		const zoxVec3 b = m_points[i % count].ToVec3() - q;
		if (a.Cross(b).Dot(n) < 0.0f) {
			return false;
		}
	}
	return true;
}

// frac is both limit and result, so the caller must set it beforehand; only a crossing strictly
// before it counts, and the nearest triangle of the fan wins.
bool zoxPolygon::LineIntersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* hit,
	float radius) const {
	const uint32_t count = NumPoints();
	if (count < 3) {
		return false;
	}
	const zoxVec3 a = m_points[0].ToVec3();
	const zoxVec3 delta = end - start;
	bool found = false;
	for (uint32_t k = 0; k + 2 < count; k++) {
		const zoxVec3 b = m_points[k + 1].ToVec3();
		const zoxVec3 c = m_points[k + 2].ToVec3();
		const zoxVec3 n = ExactUnit((b - a).Cross(c - b));
		const zoxPlane plane(n.x, n.y, n.z, -n.Dot(a));
		float t;
		if (!plane.Intersect(start, end, t, radius, false) || t > frac) {
			continue;
		}
		// With a radius, p is the centre of the moving sphere at contact, not a point on the
		// surface: radius 2 and heights 10 to 0 give t = 8 / 10 and p at height 2.
		const zoxVec3 p = start + delta * t;
		if (zoxBox::PointInTriangle(a, b, c, n, p, radius) && t < frac) {
			frac = t;
			if (hit) {
				*hit = p;
			}
			found = true;
		}
	}
	return found;
}
