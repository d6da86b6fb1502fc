/*
 * Finds where a segment first meets an upright cylinder: the cap it enters through goes first, and
 * the wall is tried only when that cap gives no hit.
 */
#include "geometry/zoxCylinder.h"

#include "geometry/zoxSphere.h"

namespace {

// Crossing of the horizontal plane at height z; a hit when it comes before
// frac and lands strictly inside the cap's circle.
bool HitsCap(const zoxVec3& base, float radius, float z, const zoxVec3& start, const zoxVec3& end, float& frac) {
	// Both callers let a segment through only when its ends differ in height, so the divisor is
	// never 0.
	const float t = (z - start.z) / (end.z - start.z);
	if (t >= frac) {
		return false;
	}
	const zoxVec3 p = start + (end - start) * t;
	const float dx = p.x - base.x;
	const float dy = p.y - base.y;
	if (dx * dx + dy * dy >= radius * radius) {
		return false;
	}
	frac = t;
	return true;
}

}

bool zoxCylinder::Intersect(const zoxVec3& base, const zoxVec3& start, const zoxVec3& end, float& frac,
	zoxVec3* normal, bool reset, bool inside) const {
	if (reset) {
		frac = 1.0f;
	}
	const float top = base.z + m_fHeight;

	// The cap must come first, because the wall has no height and could report a crossing below
	// the base.
	if (start.z <= base.z && base.z < end.z) {
		if (HitsCap(base, m_fRadius, base.z, start, end, frac)) {
			if (normal) {
				normal->Set(0.0f, 0.0f, -1.0f);
			}
			return true;
		}
	} else if (start.z >= top && top > end.z) {
		if (HitsCap(base, m_fRadius, top, start, end, frac)) {
			if (normal) {
				normal->Set(0.0f, 0.0f, 1.0f);
			}
			return true;
		}
	}

	const zoxSphere wall(m_fRadius, zoxVec3(base.x, base.y, 0.0f));
	return wall.Intersect2D(start, end, frac, normal, nullptr, inside);
}
