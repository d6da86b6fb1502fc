/*
 * Builds rotation quaternions from angles or from two directions, and blends between them. The
 * builders work with half angles and exact roots, while the wide-angle part of Slerp uses the fast
 * approximations of zoxMath. Euler angles are read by way of zoxMatrix, so their order and limits
 * are those of its GetAngles.
 */
#include "math/zoxQuat.h"

#include "math/zoxMatrix.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float PI = 3.1415927f;

zoxQuat ExactUnit(const zoxQuat& q) {
	const float length = std::sqrt(q.Dot(q));
	return length != 0.0f ? zoxQuat(q.x / length, q.y / length, q.z / length, q.w / length) : q;
}

}

zoxQuat::zoxQuat(float angle, const zoxVec3& axis) {
	const float s = std::sin(angle * 0.5f);
	x = axis.x * s;
	y = axis.y * s;
	z = axis.z * s;
	w = std::cos(angle * 0.5f);
}

zoxQuat zoxQuat::FromAngleAxis(float angle, float ax, float ay, float az) {
	return zoxQuat(angle, zoxVec3(ax, ay, az));
}

// The X, Y and Z quaternions multiplied out in that order.
zoxQuat::zoxQuat(float a, float b, float c) {
	const float sa = std::sin(a * 0.5f), ca = std::cos(a * 0.5f);
	const float sb = std::sin(b * 0.5f), cb = std::cos(b * 0.5f);
	const float sc = std::sin(c * 0.5f), cc = std::cos(c * 0.5f);
	*this = ExactUnit(zoxQuat(
		sa * cb * cc - ca * sb * sc,
		ca * sb * cc + sa * cb * sc,
		ca * cb * sc - sa * sb * cc,
		ca * cb * cc + sa * sb * sc));
}

zoxQuat::zoxQuat(const zoxVec3& from, const zoxVec3& to) {
	const zoxVec3 u = ExactUnit(from);
	const zoxVec3 v = ExactUnit(to);
	const zoxVec3 c = u.Cross(v);
	const float dot = u.Dot(v);
	// Rounding can push the length just over 1, where asin has no answer. The arc sine stops at
	// π/2, so the sign of dot tells 135° from 45°.
	const float arcSine = std::asin(std::min(std::sqrt(c.UnitSq()), 1.0f));
	const float angle = dot < 0.0f ? PI - arcSine : arcSine;

	if (angle < 1e-7f) {
		*this = identity;
		return;
	}

	zoxVec3 axis;
	if (dot < 0.0f && arcSine < 1e-7f) {
		// Opposite directions leave no cross product: turn about any axis
		// across u, u × vecRight, or +Y when u itself lies along X.
		axis.Set(0.0f, u.z, -u.y);
		if (axis.UnitSq() < 1e-7f) {
			axis = zoxVec3::vecForward;
		}
	} else {
		axis = c;
	}
	axis = ExactUnit(axis);
	*this = zoxQuat(angle, axis);
}

zoxQuat zoxQuat::Slerp(const zoxQuat& q, float t) const {
	zoxQuat target = q;
	float d = Dot(q);
	// Negating q flips the sign of the dot product; the larger one marks the shorter way round.
	const zoxQuat negated = q.Inverse();
	const float dNegated = Dot(negated);
	if (dNegated > d) {
		target = negated;
		d = dNegated;
	}

	// Close quaternions blend linearly; the sine weights would divide by
	// almost nothing.
	if (d > 0.70710677f) {
		return ExactUnit(*this + (target - *this) * t);
	}

	// sin² times 1/sin gives the sine. For d = 0.5 theta is 60°, and at t = 0.5 both weights are
	// 0.5 / 0.866 = 0.577.
	const float oneMinusDSq = 1.0f - d * d;
	const float inverseSine = zoxMath::InvSqrt(oneMinusDSq);
	const float theta = zoxMath::ATanPositive(oneMinusDSq * inverseSine, d);
	const float w0 = zoxMath::SinZeroHalfPI((1.0f - t) * theta) * inverseSine;
	const float w1 = zoxMath::SinZeroHalfPI(theta * t) * inverseSine;
	if (w1 < 0.0f) {
		target = negated;
	}
	return *this * w0 + target * w1;
}

void zoxQuat::GetAngles(float* a, float* b, float* c) const {
	zoxMatrix(*this).GetAngles(a, b, c);
}

zoxStr zoxQuat::ToString() const {
	return zoxStr() + x + " " + y + " " + z + " " + w;
}
