/*
 * Turns directions into headings, elevations, rotations and text, and changes vectors in place by
 * blending, length limiting and Bézier curves. GetRotationMatrix goes through ToQuat, so both
 * describe the same turn onto +Y; ToRotationFromUpVector adds a second turn for the up axis.
 * Randomize also advances the zoxRand sequence.
 */
#include "math/zoxAngle.h"
#include "math/zoxVec3.h"

#include "math/zoxMatrix.h"
#include "math/zoxQuat.h"
#include "math/zoxRand.h"
#include "math/zoxVec2.h"

#include <cmath>

namespace {


}

zoxStr zoxVec2::ToString() const {
	return zoxStr() + x + " " + y;
}

zoxStr zoxVec3::ToString() const {
	return zoxStr() + x + " " + y + " " + z;
}

zoxVec3& zoxVec3::Randomize(float f) {
	// Three separate statements: the draws must come in x, y, z order so a
	// seeded game replays the same vectors.
	zoxVec3 r;
	r.x = zoxRand::CFloat();
	r.y = zoxRand::CFloat();
	r.z = zoxRand::CFloat();
	r *= zoxMath::InvSqrt(r.UnitSq());
	*this += (r - *this) * f;
	return *this;
}

// Compares squares, so a vector that is short enough costs no root. (3, 4, 0) with max 2: 25 > 4,
// so it is scaled by 2/5 to about (1.2, 1.6, 0). max must not be negative.
bool zoxVec3::Clamp(float max) {
	const float lengthSq = UnitSq();
	if (lengthSq <= max * max) {
		return false;
	}
	const float length = zoxMath::Sqrt(lengthSq);
	if (length == 0.0f) {
		return false;
	}
	*this *= max / length;
	return true;
}

float zoxVec3::ToYaw() const {
	if (x * x + y * y == 0.0f) {
		return 0.0f;
	}
	// x goes first, so +Y gives 0 and +X gives π/2.
	return std::atan2(x, y);
}

float zoxVec3::ToPitch() const {
	const float flatSq = x * x + y * y;
	if (flatSq == 0.0f) {
		return z > 0.0f ? zoxAngle::HALF_PI : -zoxAngle::HALF_PI;
	}
	return std::atan2(z, zoxMath::Sqrt(std::fabs(flatSq)));
}

zoxQuat zoxVec3::ToQuat() const {
	return zoxQuat(*this, vecForward);
}

zoxMatrix zoxVec3::GetRotationMatrix() const {
	return zoxMatrix(ToQuat());
}

zoxQuat zoxVec3::ToRotationFromUpVector(const zoxVec3& up) const {
	const zoxVec3 dir = ExactUnit(*this);
	const zoxVec3 u = ExactUnit(up);

	// Turn the direction onto +Y first, then find where that turn took the
	// up axis and turn the wanted up onto it.
	const zoxQuat toForward(dir, vecForward);
	const zoxMatrix turn(toForward);
	const zoxVec3 localUp = ExactUnit(turn.GetRow(2) + turn.GetTranslation());
	const zoxQuat upTurn(u, localUp);

	const zoxQuat product = upTurn * toForward;
	// The library root keeps the result closer to unit length than the fast one would.
	const float length = std::sqrt(product.Dot(product));
	if (length == 0.0f) {
		return product;
	}
	return product * (1.0f / length);
}

// Zero angles give forward +Y, up +Z and right +X; from there a positive roll lifts the right
// axis.
void zoxVec3::ToAxis(zoxVec3* forward, zoxVec3* up, zoxVec3* right, float yaw, float pitch, float roll) {
	const float sy = std::sin(yaw), cy = std::cos(yaw);
	const float sp = std::sin(pitch), cp = std::cos(pitch);
	const float sr = std::sin(roll), cr = std::cos(roll);
	if (forward) {
		forward->Set(sy * cp, cy * cp, -sp);
	}
	if (right) {
		right->Set(cy * cr + sy * sp * sr, cy * sp * sr - sy * cr, cp * sr);
	}
	if (up) {
		up->Set(sy * sp * cr - cy * sr, sy * sr + cy * sp * cr, cp * cr);
	}
}

// The weights sum to 1: t = 0.5 gives 0.25, 0.5, 0.25. The start is overwritten, so stepping t
// along one curve needs a fresh copy each time.
zoxVec3& zoxVec3::CubicCurve(const zoxVec3& end, float t, const zoxVec3& control) {
	const float u = 1.0f - t;
	*this = *this * (u * u) + control * (2.0f * u * t) + end * (t * t);
	return *this;
}

// At t = 0.5 the weights are 0.125, 0.375, 0.375, 0.125.
zoxVec3& zoxVec3::QuadraticCurve(const zoxVec3& end, float t, const zoxVec3& c1, const zoxVec3& c2) {
	const float u = 1.0f - t;
	*this = *this * std::pow(u, 3.0f) + c1 * (3.0f * u * u * t) + c2 * (3.0f * u * t * t) + end * std::pow(t, 3.0f);
	return *this;
}
