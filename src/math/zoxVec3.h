#pragma once
/*
  zoxVec3: a point or direction in space, three floats x, y, z.

  Space is right-handed: +X right, +Y forward, +Z up (vecRight, vecForward,
  vecUp). Angles are radians; yaw is the heading from +Y towards +X, and
  ToPitch is positive upwards.

  Lengths: Unit, Distance, Normalize and Clamp use the fast (inverse) square
  root, good to about three decimals; code that needs an exact length calls
  the library square root itself. Normalize of a zero vector leaves it zero.

  With a quaternion q: v * q applies the inverse rotation of q (the transposed
  matrix), so the forward axis of an object turned by q is vecForward * q;
  q * v (in zoxQuat.h) rotates v by q.

  A plain value: copied by value, no virtuals, exactly three packed floats.
  Not synchronised.
*/
#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"
#include "math/zoxMath.h"

#include <cmath>

class zoxQuat;
class zoxMatrix;

class zoxVec3 {
public:
	float x;
	float y;
	float z;

	static const zoxVec3 vecRight;
	static const zoxVec3 vecForward;
	static const zoxVec3 vecUp;
	static const zoxVec3 vecZero;

	constexpr zoxVec3() : x(0.0f), y(0.0f), z(0.0f) {}
	constexpr zoxVec3(float ix, float iy, float iz) : x(ix), y(iy), z(iz) {}

	void Set(float ix, float iy, float iz) { x = ix; y = iy; z = iz; }
	void Clear() { x = y = z = 0.0f; }

	constexpr zoxVec3 operator+(const zoxVec3& o) const { return zoxVec3(x + o.x, y + o.y, z + o.z); }
	constexpr zoxVec3 operator-(const zoxVec3& o) const { return zoxVec3(x - o.x, y - o.y, z - o.z); }
	constexpr zoxVec3 operator-() const { return zoxVec3(-x, -y, -z); }
	constexpr zoxVec3 operator*(const zoxVec3& o) const { return zoxVec3(x * o.x, y * o.y, z * o.z); }
	constexpr zoxVec3 operator/(const zoxVec3& o) const { return zoxVec3(x / o.x, y / o.y, z / o.z); }
	constexpr zoxVec3 operator*(float f) const { return zoxVec3(x * f, y * f, z * f); }
	// Three divisions rather than one reciprocal: callers rely on the exact quotients.
	constexpr zoxVec3 operator/(float f) const { return zoxVec3(x / f, y / f, z / f); }

	zoxVec3& operator+=(const zoxVec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
	zoxVec3& operator-=(const zoxVec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
	zoxVec3& operator*=(const zoxVec3& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
	zoxVec3& operator/=(const zoxVec3& o) { x /= o.x; y /= o.y; z /= o.z; return *this; }
	zoxVec3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
	zoxVec3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }

	constexpr bool operator==(const zoxVec3& o) const { return x == o.x && y == o.y && z == o.z; }

	// Component 0 (x), 1 (y) or 2 (z). After a failed check (and "Continue")
	// the index is clamped so that nothing outside the vector is touched.
	float& operator[](int index) {
		zoxAssert(index >= 0 && index < 3);
		return (&x)[ClampIndex(index)];
	}
	float operator[](int index) const {
		zoxAssert(index >= 0 && index < 3);
		return (&x)[ClampIndex(index)];
	}

	constexpr float Dot(const zoxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
	constexpr zoxVec3 Cross(const zoxVec3& o) const {
		return zoxVec3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
	}
	constexpr float UnitSq() const { return x * x + y * y + z * z; }
	float Unit() const { return zoxMath::Sqrt(UnitSq()); }
	float DistanceSq(const zoxVec3& o) const { return (*this - o).UnitSq(); }
	float Distance(const zoxVec3& o) const { return zoxMath::Sqrt(DistanceSq(o)); }

	// In place, by the fast inverse square root; a zero vector stays zero.
	zoxVec3& Normalize() {
		const float scale = zoxMath::InvSqrt(UnitSq());
		x *= scale;
		y *= scale;
		z *= scale;
		return *this;
	}

	// self + (o - self)·t as a new vector; LerpInPlace stores it in self.
	// The in-place form has its own name so that a blend of a non-const
	// vector never changes it by accident.
	constexpr zoxVec3 Lerp(const zoxVec3& o, float t) const { return *this + (o - *this) * t; }
	zoxVec3& LerpInPlace(const zoxVec3& o, float t) { *this = Lerp(o, t); return *this; }

	// In place: self − n·((self·n)·f). f = 1 removes the n part.
	zoxVec3& Project(const zoxVec3& n, float f) {
		*this -= n * (Dot(n) * f);
		return *this;
	}
	// In place: self − n·((self·n)·(f + 1)); f = 1 mirrors about the plane of n.
	zoxVec3& Reflect(const zoxVec3& n, float f) {
		*this -= n * (Dot(n) * (f + 1.0f));
		return *this;
	}
	// In place: moves towards a random unit-ish direction (game generator) by f.
	zoxVec3& Randomize(float f);
	// Scales to length max when longer; true when it scaled.
	bool Clamp(float max);

	// Heading from +Y towards +X; 0 for a vertical or zero vector.
	float ToYaw() const;
	// Elevation, positive upwards; ±π/2 for a vertical vector (−π/2 for zero).
	float ToPitch() const;
	// The rotation that turns this direction onto +Y.
	zoxQuat ToQuat() const;
	zoxMatrix GetRotationMatrix() const;
	// Orientation of an object looking along this direction with the given up.
	zoxQuat ToRotationFromUpVector(const zoxVec3& up) const;
	// Axes of an orientation; any output may be null. A positive pitch here
	// tilts forward downwards (the opposite of ToPitch).
	static void ToAxis(zoxVec3* forward, zoxVec3* up, zoxVec3* right, float yaw, float pitch, float roll);

	// In place from self as start: the quadratic Bézier through control
	// (the historical name is kept).
	zoxVec3& CubicCurve(const zoxVec3& end, float t, const zoxVec3& control);
	// In place from self as start: the cubic Bézier with controls c1, c2.
	zoxVec3& QuadraticCurve(const zoxVec3& end, float t, const zoxVec3& c1, const zoxVec3& c2);

	// Inverse rotation by q (see above); all components come from the old ones.
	zoxVec3 operator*(const zoxQuat& q) const;
	zoxVec3& operator*=(const zoxQuat& q);

	// "%f %f %f".
	zoxStr ToString() const;

private:
	static constexpr int ClampIndex(int index) { return index < 0 ? 0 : (index > 2 ? 2 : index); }
};

inline constexpr zoxVec3 zoxVec3::vecRight(1.0f, 0.0f, 0.0f);
inline constexpr zoxVec3 zoxVec3::vecForward(0.0f, 1.0f, 0.0f);
inline constexpr zoxVec3 zoxVec3::vecUp(0.0f, 0.0f, 1.0f);
inline constexpr zoxVec3 zoxVec3::vecZero(0.0f, 0.0f, 0.0f);

constexpr zoxVec3 operator*(float f, const zoxVec3& v) { return v * f; }

// Divided by its exact length (the library square root); zero stays zero.
inline zoxVec3 ExactUnit(const zoxVec3& v) {
	const float length = std::sqrt(v.UnitSq());
	return length != 0.0f ? v / length : v;
}

static_assert(sizeof(zoxVec3) == 3 * sizeof(float), "zoxVec3 must stay three packed floats");
