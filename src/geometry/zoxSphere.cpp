/*
 * Pushes points out of a sphere and finds where a segment first meets one. The flat segment test
 * drops z from both ends and hands over to the 3D test, while the flat push uses the full radius
 * at any height. Normal, hit and fraction are written only on a hit, so a miss leaves the caller's
 * running values intact.
 */
#include "geometry/zoxSphere.h"

#include "framework/zoxAssert.h"
#include "math/zoxMath.h"

void zoxSphere::PushAway(zoxVec3& p) const {
	const zoxVec3 away = p - m_vCenter;
	const float distSq = away.UnitSq();
	if (m_fRadius * m_fRadius >= distSq) {
		// A point at the very centre has no direction and stays put: away is
		// zero and the inverse root of 0 is large but finite.
		const float i = zoxMath::InvSqrt(distSq);
		const float dist = distSq * i;
		// i is about 1/dist, so radius 5 and a point 3 from the centre give the factor 2/3, a move
		// of 2.
		p += away * (i * (m_fRadius - dist));
	}
}

void zoxSphere::PushAway2D(zoxVec3& p) const {
	const float dx = p.x - m_vCenter.x;
	const float dy = p.y - m_vCenter.y;
	const float distSq = dx * dx + dy * dy;
	if (m_fRadius * m_fRadius >= distSq) {
		const float i = zoxMath::InvSqrt(distSq);
		const float dist = distSq * i;
		const float scale = i * (m_fRadius - dist);
		p.x += dx * scale;
		p.y += dy * scale;
	}
}

bool zoxSphere::Intersect(const zoxVec3& start, const zoxVec3& end, float& fInOutFrac, zoxVec3* normal,
	zoxVec3* hit, bool inside) const {
	zoxAssert(fInOutFrac >= -1 && fInOutFrac <= 1);

	const zoxVec3 toCenter = m_vCenter - start;
	const zoxVec3 dir = end - start;
	const float radiusSq = m_fRadius * m_fRadius;
	bool startedInside = false;
	if (toCenter.Dot(dir) < 0.0f) {
		// Moving away from the centre: only a start inside the sphere counts.
		if (!inside || toCenter.UnitSq() > radiusSq) {
			return false;
		}
		startedInside = true;
	}

	const float dirSq = dir.UnitSq();
	const float i = zoxMath::InvSqrt(dirSq);
	const float len = dirSq * i;
	if (len == 0.0f) {
		return false;
	}

	// u is the centre's distance along the unit direction, s the squared half chord. From x = 0 to
	// 10, centre x = 6, radius 2: u = 6, s = 4, f = 0.4.
	const float u = toCenter.Dot(dir) * i;
	const float s = radiusSq - (toCenter - dir * (i * u)).UnitSq();
	if (s < 0.0f) {
		return false;
	}

	const float f = (u - zoxMath::Sqrt(s)) / len;
	// A new contact must come strictly before the current one.
	if (f > 1.0f || f >= fInOutFrac) {
		return false;
	}

	const zoxVec3 point = start + dir * f;
	if (normal) {
		if (startedInside) {
			*normal = dir * i;
		} else {
			const zoxVec3 out = point - m_vCenter;
			*normal = out * zoxMath::InvSqrt(out.UnitSq());
		}
	}
	if (hit) {
		*hit = point;
	}
	fInOutFrac = f;
	return true;
}

bool zoxSphere::Intersect2D(const zoxVec3& start, const zoxVec3& end, float& fInOutFrac, zoxVec3* normal,
	zoxVec3* hit, bool inside) const {
	const zoxVec3 flatStart(start.x, start.y, 0.0f);
	const zoxVec3 flatEnd(end.x, end.y, 0.0f);
	if (!Intersect(flatStart, flatEnd, fInOutFrac, normal, hit, inside)) {
		return false;
	}
	// A centre off z = 0 tilts the normal; radius 5 at height 3 acts as a circle of radius 4.
	if (normal && normal->z != 0.0f) {
		const float scale = zoxMath::InvSqrt(normal->x * normal->x + normal->y * normal->y);
		normal->Set(normal->x * scale, normal->y * scale, 0.0f);
	}
	return true;
}
