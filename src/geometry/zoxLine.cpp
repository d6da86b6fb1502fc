/*
 * Builds flat segments and answers crossing, distance and bound questions about them. The
 * constructors derive direction and normals from the end points once, and the infinite-line and
 * radius tests read those stored values, so changing an end point means rebuilding the line.
 */
#include "geometry/zoxLine.h"

#include "framework/zoxAssert.h"
#include "geometry/zoxBound.h"
#include "math/zoxMath.h"

#include <cmath>

namespace {

// a.y·u.x − a.x·u.y: which side of the direction u the offset a lies on.
float Cross2(const zoxVec2& offset, const zoxVec2& u) {
	return offset.y * u.x - offset.x * u.y;
}

}

zoxLine::zoxLine(const zoxVec2& start, const zoxVec2& end) : m_vStart(start), m_vEnd(end) {
	m_vDir = m_vEnd - m_vStart;
	m_vNormal.Set(m_vDir.y, -m_vDir.x);
	m_vUnitNormal = m_vNormal * zoxMath::InvSqrt(m_vDir.UnitSq());
}

zoxLine::zoxLine(float x1, float y1, float x2, float y2) : zoxLine(zoxVec2(x1, y1), zoxVec2(x2, y2)) {}

bool zoxLine::IntersectsLineInfinite(const zoxLine& other, float* t) const {
	const float den = other.m_vDir.Dot(m_vNormal);
	if (den == 0.0f) {
		return false;
	}
	// Solves for the point of other with no offset along this normal. With this line on the x axis
	// and other running from y = −1 to y = 3, the answer is 0.25.
	const float along = (other.m_vStart - m_vStart).Dot(m_vNormal) / -den;
	if (t) {
		*t = along;
	}
	return along >= 0.0f && along <= 1.0f;
}

bool zoxLine::IntersectsLinePrecise(const zoxLine& other, zoxVec2* point) const {
	if (m_vStart == m_vEnd || other.m_vStart == other.m_vEnd) {
		return false;
	}
	const zoxVec2 otherDir = other.m_vEnd - other.m_vStart;
	const float length = std::sqrt(otherDir.UnitSq());
	const zoxVec2 u = otherDir / length;

	const zoxVec2 rel1 = m_vStart - other.m_vStart;
	const zoxVec2 rel2 = m_vEnd - other.m_vStart;
	const float o1 = Cross2(rel1, u);
	const float o2 = Cross2(rel2, u);
	// This segment must straddle other's line.
	if ((o1 < 0.0f && o2 < 0.0f) || (o1 >= 0.0f && o2 >= 0.0f)) {
		return false;
	}

	const float pr1 = rel1.Dot(u);
	const float pr2 = rel2.Dot(u);
	// Interpolates the distance along u from this segment's end: offsets −1 and 3 with distances 2
	// and 6 give 3. The straddle test has already ruled out o2 equal to o1.
	const float s = (pr1 - pr2) * o2 / (o2 - o1) + pr2;
	if (s < 0.0f || s > length) {
		return false;
	}
	if (point) {
		*point = other.m_vStart + u * s;
	}
	return true;
}

bool zoxLine::RadiusWithinRange(const zoxVec2& p, float radius, float& dist, bool bUnsigned) const {
	const float a = m_vDir.Dot(p - m_vStart);
	if (a <= 0.0f) {
		dist = (p - m_vStart).UnitSq();
	} else {
		const float b = (m_vEnd - p).Dot(m_vDir);
		if (b <= 0.0f) {
			dist = (p - m_vEnd).UnitSq();
		} else {
			// a and b add up to the squared length, so they weigh the two end points. A segment of
			// zero length has a = 0 and left through the first branch.
			const float den = m_vDir.UnitSq();
			zoxAssert(den > 0);
			const zoxVec2 nearest = (m_vStart * b + m_vEnd * a) / den;
			dist = (p - nearest).UnitSq();
			if (!bUnsigned && m_vNormal.Dot(p - m_vStart) < 0.0f) {
				dist = -dist;
			}
		}
	}
	return dist <= radius * radius;
}

bool zoxLine::IntersectsBounds(const zoxBound& bound) const {
	const zoxVec3& lo = bound.m_vMin;
	const zoxVec3& hi = bound.m_vMax;
	if (m_vStart.x < lo.x && m_vEnd.x < lo.x) {
		return false;
	}
	if (m_vStart.x > hi.x && m_vEnd.x > hi.x) {
		return false;
	}
	if (m_vStart.y < lo.y && m_vEnd.y < lo.y) {
		return false;
	}
	if (m_vStart.y > hi.y && m_vEnd.y > hi.y) {
		return false;
	}
	return true;
}
