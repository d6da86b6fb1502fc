#pragma once
/*
  zoxQuat: a rotation quaternion, x, y, z the axis part and w the scalar part.
  The rotation of angle θ about a unit axis a is (a·sin(θ/2), cos(θ/2)).

  Three ways to act on a vector, each used as such by callers:
    q * v    rotates v by q (the rows of zoxMatrix(q) dotted with v); about +Z
             by θ this turns +Y towards −X, counter-clockwise seen from above;
    v * q    the inverse rotation (zoxMatrix(q) transposed): vecForward * q is
             the forward axis of an object whose orientation is q;
    v *= q   stores v * q.
  Products: p * q applies p first and q second, (p * q) * v == q * (p * v).

  Nothing keeps a quaternion unit length: the builders from angles and from
  two vectors make unit quaternions, Normalize and Slerp renormalise, and
  zoxMatrix(q) uses the components as they stand. Inverse negates all four
  components, which names the same rotation.

  A plain value of four packed floats. Not synchronised.
*/
#include "math/zoxVec3.h"

class zoxQuat {
public:
	float x;
	float y;
	float z;
	float w;

	static const zoxQuat identity;

	constexpr zoxQuat() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
	constexpr zoxQuat(float ix, float iy, float iz, float iw) : x(ix), y(iy), z(iz), w(iw) {}
	// (axis·sin(angle/2), cos(angle/2)); the axis is taken as given, not normalised.
	zoxQuat(float angle, const zoxVec3& axis);
	// The same from the three components of the axis. A named builder, since
	// four floats already mean (x, y, z, w).
	static zoxQuat FromAngleAxis(float angle, float ax, float ay, float az);
	// About X by a, then about Y by b, then about Z by c; unit length.
	zoxQuat(float a, float b, float c);
	// The rotation that turns direction u onto direction v; unit length.
	zoxQuat(const zoxVec3& u, const zoxVec3& v);

	void Set(float ix, float iy, float iz, float iw) { x = ix; y = iy; z = iz; w = iw; }

	constexpr zoxQuat operator+(const zoxQuat& o) const { return zoxQuat(x + o.x, y + o.y, z + o.z, w + o.w); }
	constexpr zoxQuat operator-(const zoxQuat& o) const { return zoxQuat(x - o.x, y - o.y, z - o.z, w - o.w); }
	constexpr zoxQuat operator*(float f) const { return zoxQuat(x * f, y * f, z * f, w * f); }
	constexpr bool operator==(const zoxQuat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

	// This first, then o.
	constexpr zoxQuat operator*(const zoxQuat& o) const {
		return zoxQuat(
			o.x * w + o.w * x + o.y * z - o.z * y,
			o.y * w + o.w * y + o.z * x - o.x * z,
			o.z * w + o.w * z + o.x * y - o.y * x,
			o.w * w - x * o.x - y * o.y - z * o.z);
	}

	// Rotates v by this quaternion.
	constexpr zoxVec3 operator*(const zoxVec3& v) const {
		const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
		const float xy = 2.0f * x * y, xz = 2.0f * x * z, yz = 2.0f * y * z;
		const float xw = 2.0f * x * w, yw = 2.0f * y * w, zw = 2.0f * z * w;
		return zoxVec3(
			(xx + ww - yy - zz) * v.x + (xy - zw) * v.y + (xz + yw) * v.z,
			(xy + zw) * v.x + (yy + ww - xx - zz) * v.y + (yz - xw) * v.z,
			(xz - yw) * v.x + (xw + yz) * v.y + (ww - xx - yy + zz) * v.z);
	}

	constexpr float Dot(const zoxQuat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

	// In place, by the fast inverse square root; a zero quaternion stays zero.
	zoxQuat& Normalize() {
		const float scale = zoxMath::InvSqrt(x * x + y * y + z * z + w * w);
		x *= scale;
		y *= scale;
		z *= scale;
		w *= scale;
		return *this;
	}
	// All four components negated: the same rotation.
	constexpr zoxQuat Inverse() const { return zoxQuat(-x, -y, -z, -w); }

	// Shortest-arc blend from this (t = 0) to q (t = 1).
	zoxQuat Slerp(const zoxQuat& q, float t) const;
	// Euler angles of zoxMatrix(*this): a about Z, b about X, c about Y;
	// any pointer may be null.
	void GetAngles(float* a, float* b, float* c) const;

	// "%f %f %f %f" in the order x, y, z, w.
	zoxStr ToString() const;
};

inline constexpr zoxQuat zoxQuat::identity(0.0f, 0.0f, 0.0f, 1.0f);

// The inverse rotation: v times the transposed matrix of q.
inline zoxVec3 zoxVec3::operator*(const zoxQuat& q) const {
	const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z, ww = q.w * q.w;
	const float xy = 2.0f * q.x * q.y, xz = 2.0f * q.x * q.z, yz = 2.0f * q.y * q.z;
	const float xw = 2.0f * q.x * q.w, yw = 2.0f * q.y * q.w, zw = 2.0f * q.z * q.w;
	return zoxVec3(
		x * (xx + ww - yy - zz) + y * (xy + zw) + z * (xz - yw),
		x * (xy - zw) + y * (yy + ww - xx - zz) + z * (xw + yz),
		x * (xz + yw) + y * (yz - xw) + z * (ww - xx - yy + zz));
}

inline zoxVec3& zoxVec3::operator*=(const zoxQuat& q) {
	*this = *this * q;
	return *this;
}

static_assert(sizeof(zoxQuat) == 4 * sizeof(float), "zoxQuat must stay four packed floats");
