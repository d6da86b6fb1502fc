#pragma once
/*
  zoxPolygon: a planar polygon of textured vertices (zoxVec5), with what the
  collision-tree compiler, the debug drawing and the OBJ reader need: a huge
  square on a plane, clipping, splitting, merging neighbours, cleaning up
  duplicate and colinear vertices, and classification against a plane.

  Rules:
  - The front is the side from which the vertices run counter-clockwise:
    (V[1] − V[0]) × (V[2] − V[1]) points to the front.
  - A vertex is in front of a plane when its signed distance is > e, behind
    when < −e, otherwise on it. Epsilons come from the caller, except the
    fixed 0.1 (vertex matching in TryMerge, slack in IsConvex) and 0.005
    (TryMerge's straight-joint test).
  - Cutting an edge interpolates all five components from the front vertex
    towards the back one, so texture coordinates follow the position.
  - A polygon lying in the plane: Split sends it to the side its own normal
    faces (front when plane·own normal > 0), while PlaneSide(facing = true)
    answers BACK for the same pair. Both are relied on as they are.

  Vertices live in one zoxArray (granularity 64). Not synchronised.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "geometry/zoxPlane.h"
#include "math/zoxVec5.h"

#include <cstdint>

class zoxBound;

class zoxPolygon {
public:
	// Half side of the square that the plane constructors lay on their plane.
	static constexpr float BASE_SIZE = 100000.0f;

	zoxPolygon() {}
	// count vertices, all zero.
	explicit zoxPolygon(uint32_t count);
	// Positions with texture coordinates 0.
	explicit zoxPolygon(const zoxArray<zoxVec3>& points);
	zoxPolygon(const zoxVec3* points, uint32_t count);
	explicit zoxPolygon(const zoxArray<zoxVec5>& points);
	// BaseForPlane(plane, BASE_SIZE).
	explicit zoxPolygon(const zoxPlane& plane);
	zoxPolygon(const zoxVec3& normal, float d);

	uint32_t NumPoints() const { return m_points.Length(); }
	const zoxArray<zoxVec5>& Points() const { return m_points; }
	zoxVec5& operator[](uint32_t index) { return m_points[index]; }
	const zoxVec5& operator[](uint32_t index) const { return m_points[index]; }
	void AddPoint(const zoxVec5& point) { m_points.Add(point); }

	// Replaces the vertices by a square of half side size on the plane, its
	// front facing the plane's front. A normal that is not unit length is
	// normalised first, so the square still lies on the plane.
	void BaseForPlane(const zoxPlane& plane, float size);

	// Average of the positions; the origin for an empty polygon.
	zoxVec3 GetCenter() const;
	// The polygon's own plane; (0, 0, 0, 0) with fewer than 3 vertices.
	zoxPlane GetPlane() const;
	zoxBound GetBounds() const;
	void Reverse();

	// True when fewer than three edges are longer than e.
	bool IsTiny(float e) const;
	// No vertex lies more than 0.1 outside any edge's outward line.
	bool IsConvex() const;
	// True when the fan's triangle normals turn over or stray more than e
	// (as 1 − cos) from the first one's.
	bool IsIrregular(float e) const;

	// Drops every vertex within e of the one before it (the first compared
	// with the last); one vertex is always kept.
	void RemoveEqualPoints(float e);
	// Drops every vertex whose next vertex lies within e of the line through
	// its previous vertex and itself. Polygons of fewer than 4 vertices are
	// left alone; below that the count is not checked again.
	void RemoveColinearPoints(const zoxVec3& normal, float e);

	// A new polygon joining this and other across an edge they share in
	// opposite directions (positions matching within 0.1), or null when there
	// is none or a joint bends the wrong way by more than 0.005. The joints
	// are measured against normal × edge, which points out of the polygons
	// when they run CLOCKWISE about normal: for polygons facing their front
	// normal, pass the negated normal (with the front normal itself a convex
	// joint is refused). Straight joints pass either way; without keep they
	// lose their vertex. The caller owns (deletes) the result.
	zoxPolygon* TryMerge(const zoxPolygon& other, const zoxVec3& normal, bool keep) const;

	// Keeps the part in front of the plane. Answers this polygon, or null when
	// nothing is in front; a polygon lying in the plane is kept whole. The
	// flag takes no part.
	zoxPolygon* Clip(const zoxPlane& plane, bool flag, float e);
	// Fills front and back (either may stay empty) and answers PSIDE_FRONT,
	// PSIDE_BACK or PSIDE_CROSS. On-plane vertices go to both parts.
	int Split(const zoxPlane& plane, zoxSharedPtr<zoxPolygon>& front, zoxSharedPtr<zoxPolygon>& back, float e) const;
	// Side code of the whole polygon; a polygon lying in the plane is PSIDE_ON
	// unless facing, which answers by the two normals (see above).
	int PlaneSide(const zoxPlane& plane, bool facing, float e) const;
	// 0 when vertices lie on both sides; otherwise the distance of the vertex
	// nearest the plane (signed). 1e30 for an empty polygon.
	float PlaneDistance(const zoxPlane& plane) const;
	// True when p, projected onto the polygon's plane, lies inside (edges
	// included). Meant for convex counter-clockwise polygons.
	bool PointInRange(const zoxVec3& p) const;
	// Segment against the polygon as a fan of triangles, with a radius as in
	// zoxBox::PointInTriangle. frac is NOT reset here: the caller sets it
	// (usually to 1) and it only ever goes down. hit may be null.
	bool LineIntersect(const zoxVec3& start, const zoxVec3& end, float& frac, zoxVec3* hit = nullptr,
		float radius = 0.0f) const;

private:
	zoxArray<zoxVec5> m_points;
};
