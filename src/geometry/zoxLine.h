#pragma once
/*
  zoxLine: a two-dimensional segment for map and interface geometry.

  Ten floats, all filled by both constructors: start, end, the direction
  end − start, the normal (dir.y, −dir.x) (not normalised; it points to the
  right of the direction) and the unit normal (by the fast inverse square
  root, so unit to about three decimals). A segment of zero length has zero
  normals.

  A plain value. Not synchronised.
*/
#include "math/zoxVec2.h"

class zoxBound;

class zoxLine {
public:
	zoxVec2 m_vStart;
	zoxVec2 m_vEnd;
	zoxVec2 m_vDir;
	zoxVec2 m_vNormal;
	zoxVec2 m_vUnitNormal;

	zoxLine() {}
	zoxLine(const zoxVec2& start, const zoxVec2& end);
	zoxLine(float x1, float y1, float x2, float y2);

	// Does other meet this line's infinite extension within other's own
	// length? t (when given) is the parameter along other; parallel lines
	// answer false and leave it alone.
	bool IntersectsLineInfinite(const zoxLine& other, float* t = nullptr) const;
	// True when the two segments cross; point (when given) is the crossing.
	bool IntersectsLinePrecise(const zoxLine& other, zoxVec2* point = nullptr) const;
	// Squared distance from p to the segment into dist; true when it is at
	// most radius². Unless bUnsigned, a point behind the line (against the
	// normal) beside the segment gets a negative distance and so is always
	// in range.
	bool RadiusWithinRange(const zoxVec2& p, float radius, float& dist, bool bUnsigned) const;
	// Quick rejection in x and y: false only when both end points lie beyond
	// the same side of the bound. True does not prove an overlap.
	bool IntersectsBounds(const zoxBound& bound) const;
};

static_assert(sizeof(zoxLine) == 10 * sizeof(float), "zoxLine must stay ten packed floats");
