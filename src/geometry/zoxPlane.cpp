#include "geometry/zoxPlane.h"

#include "math/zoxMath.h"
#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"

#include <cmath>

zoxPlane::zoxPlane(const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3) {
	zoxVec3 n = (p2 - p1).Cross(p3 - p2);
	const float length = std::sqrt(n.UnitSq());
	if (length != 0.0f) {
		n = n / length;
	}
	a = n.x;
	b = n.y;
	c = n.z;
	d = -n.Dot(p1);
}

zoxPlane::zoxPlane(const zoxVec3& normal, const zoxVec3& point)
	: a(normal.x), b(normal.y), c(normal.z), d(-normal.Dot(point)) {}

int zoxPlane::PointOnSide(const zoxVec3& p) const {
	const float distance = Distance(p);
	if (distance > 0.0f) {
		return PSIDE_FRONT;
	}
	if (distance < 0.0f) {
		return PSIDE_BACK;
	}
	return PSIDE_ON;
}

int zoxPlane::BestAxis() const {
	const float fa = zoxMath::Fabs(a);
	const float fb = zoxMath::Fabs(b);
	const float fc = zoxMath::Fabs(c);
	if (fa >= fb && fa >= fc) {
		return 0;
	}
	if (fb >= fa && fb >= fc) {
		return 1;
	}
	return 2;
}

bool zoxPlane::IsTrueAxial(float eps) const {
	const int over = (zoxMath::Fabs(a) > eps ? 1 : 0) + (zoxMath::Fabs(b) > eps ? 1 : 0) + (zoxMath::Fabs(c) > eps ? 1 : 0);
	return over == 1;
}

float zoxPlane::ToYaw() const {
	if (a == 0.0f && b == 0.0f) {
		return 0.0f;
	}
	return zoxMath::ATan2(a, b);
}

bool zoxPlane::IsFacing(float yaw) const {
	return -(zoxMath::Cos(yaw) * b) - zoxMath::Sin(yaw) * a >= 0.0f;
}

zoxQuat zoxPlane::ToQuat() const {
	return zoxQuat(Normal(), zoxVec3::vecForward);
}

zoxPlane zoxPlane::operator*(const zoxMatrix& m) const {
	// Invert answers the transpose for any matrix without translation, which is
	// the inverse only for pure rotations; a scaled axis-conversion matrix
	// would tilt the normal. A made-up translation makes it take the affine
	// path, whose 3×3 part is the true inverse whatever the translation was.
	zoxMatrix affine = m;
	if (affine.m[12] == 0.0f && affine.m[13] == 0.0f && affine.m[14] == 0.0f) {
		affine.m[12] = 1.0f;
	}
	const zoxMatrix inv = affine.Invert();

	// Normals go through the transposed inverse: rows of inv dotted with n.
	const zoxVec3 normal(
		inv.m[0] * a + inv.m[1] * b + inv.m[2] * c,
		inv.m[4] * a + inv.m[5] * b + inv.m[6] * c,
		inv.m[8] * a + inv.m[9] * b + inv.m[10] * c);

	// The plane's point nearest the origin carries d across. −d·n is that point
	// only for a unit normal; planes here often are not (built from a normal,
	// or already transformed), so divide by |n|².
	const float lengthSq = Normal().UnitSq();
	const zoxVec3 point = m.TransformPoint(lengthSq != 0.0f ? Normal() * (-d / lengthSq) : zoxVec3::vecZero);
	return zoxPlane(normal.x, normal.y, normal.z, -normal.Dot(point));
}

zoxPlane& zoxPlane::operator*=(const zoxMatrix& m) {
	*this = *this * m;
	return *this;
}

bool zoxPlane::Intersect(const zoxVec3& start, const zoxVec3& end, float& frac, float radius, bool embedded) const {
	frac = 1.0f;
	const float ds = Distance(start) - radius;
	const float de = Distance(end) - radius;

	if (embedded && ds <= 0.0f && de <= 0.0f && Dot(end - start) < 0.0f) {
		frac = 0.0f;
		return true;
	}
	// Only a segment that starts in front (or on), ends behind (or on) and
	// moves towards the back crosses.
	if (de > 0.0f || ds < 0.0f || ds <= de) {
		return false;
	}
	frac = ds / (ds - de);
	return frac >= 0.0f && frac <= 1.0f;
}
