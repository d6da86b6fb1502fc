#pragma once
/*
  zoxMatrix: the engine's 4×4 transform, sixteen floats m[0] … m[15] read as
  four rows of four.

  Points are row vectors multiplied from the left: p' = p·M. Rows 0–2 are the
  images of the axes (for an orientation: right, forward, up), row 3
  (m[12], m[13], m[14]) is the translation, and the fourth column is
  (0, 0, 0, 1) for everything but the projections. A * B applies A first,
  then B: (p·A)·B = p·(A * B). Read column-major, the same sixteen floats are
  the graphics API's matrix for column vectors, so they are uploaded as is.

  Rotation senses: zoxMatrix(angle, axis) turns by +angle (counter-clockwise
  about the axis); zoxMatrix(q) of the quaternion of that angle is its
  transpose. zoxMatrix(a, b, c) turns about X by a, then Y by b, then Z by c.

  Nothing keeps a matrix orthonormal. Invert treats a matrix with an exactly
  zero translation as a pure rotation and answers its transpose.

  A plain value of sixteen packed floats. Not synchronised.
*/
#include "math/zoxQuat.h"

class zoxMatrix {
public:
	float m[16];

	// The identity.
	constexpr zoxMatrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
	explicit zoxMatrix(const float* elements) { *this = elements; }
	zoxMatrix& operator=(const float* elements) {
		for (int i = 0; i < 16; i++) {
			m[i] = elements[i];
		}
		return *this;
	}
	// From a quaternion as it stands (not normalised first).
	explicit zoxMatrix(const zoxQuat& q);
	// Single-axis rotation, axis index 0 (X), 1 (Y) or 2 (Z).
	zoxMatrix(float angle, int axis);
	// Rotation about an axis vector, taken as given (not normalised).
	zoxMatrix(float angle, const zoxVec3& axis);
	// Orientation whose forward row is dir (right = dir × up, up = right × dir).
	zoxMatrix(const zoxVec3& dir, const zoxVec3& up);
	// The same looking from p2 towards p1 (dir = p1 − p2).
	zoxMatrix(const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& up);
	// About X by a, then about Y by b, then about Z by c.
	zoxMatrix(float a, float b, float c);

	void SetIdentity() { *this = zoxMatrix(); }
	float& operator[](int index) { return m[index]; }
	float operator[](int index) const { return m[index]; }
	const float* ToFloatPtr() const { return m; }
	float* ToFloatPtr() { return m; }
	bool operator==(const zoxMatrix& o) const {
		for (int i = 0; i < 16; i++) {
			if (m[i] != o.m[i]) {
				return false;
			}
		}
		return true;
	}

	zoxVec3 GetRow(int row) const { return zoxVec3(m[row * 4], m[row * 4 + 1], m[row * 4 + 2]); }
	void SetRow(int row, const zoxVec3& v) { m[row * 4] = v.x; m[row * 4 + 1] = v.y; m[row * 4 + 2] = v.z; }
	zoxVec3 GetTranslation() const { return zoxVec3(m[12], m[13], m[14]); }
	void SetTranslation(const zoxVec3& t) { m[12] = t.x; m[13] = t.y; m[14] = t.z; }

	// p·M with the translation: the point placed by this transform.
	zoxVec3 TransformPoint(const zoxVec3& p) const {
		return zoxVec3(
			p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
			p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
			p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
	}
	// p·M without the translation: a direction turned by this transform.
	zoxVec3 TransformVector(const zoxVec3& v) const {
		return zoxVec3(
			v.x * m[0] + v.y * m[4] + v.z * m[8],
			v.x * m[1] + v.y * m[5] + v.z * m[9],
			v.x * m[2] + v.y * m[6] + v.z * m[10]);
	}

	// Full 4×4 product into the left operand.
	zoxMatrix& operator*=(const zoxMatrix& o);
	// Affine product: 3×3 parts multiplied, translation tA·B3 + tB; the new
	// matrix has the fourth column (0, 0, 0, 1).
	zoxMatrix operator|(const zoxMatrix& o) const;
	// The same in place; the left operand keeps its fourth column.
	zoxMatrix& operator|=(const zoxMatrix& o);

	// self = self | rotation about the axis vector.
	zoxMatrix& Rotate(float angle, const zoxVec3& axis);
	// self times the single-axis rotation, the translation row included.
	zoxMatrix& RotateX(float angle);
	zoxMatrix& RotateY(float angle);
	zoxMatrix& RotateZ(float angle);

	// Transpose when the translation is exactly zero; otherwise the affine
	// inverse, or an unchanged copy when the 3×3 part is singular.
	zoxMatrix Invert() const;
	zoxMatrix Transpose() const;
	// Blends this transform towards other by t (rotation about the relative
	// axis, translation linearly); changes this matrix. Relative turns too
	// small to name an axis count as none; a relative half turn, just as
	// symmetric, takes its axis from the diagonal instead.
	zoxMatrix& Interpolate(const zoxMatrix& other, float t);
	// Lengths of rows 0–2 (fast square root).
	zoxVec3 ExtractScale() const;
	// The rotation of the 3×3 part; converting q to a matrix and back gives q or −q.
	zoxQuat ToQuat() const;
	// Euler angles: a about Z, b about X, c about Y; zoxMatrix(x, y, z) gives
	// back (z, x, y) while no angle passes ±π/2. Any pointer may be null.
	void GetAngles(float* a, float* b, float* c) const;

	// Perspective projection of the graphics API (fovY in degrees, camera
	// looking along −Z, clip w = −z).
	void SetViewProjection(float aspect, float fovY, float zNear, float zFar);
	// The same matrix computed through the frustum extents (the far plane is finite).
	void SetViewProjectionInfinite(float aspect, float fovY, float zNear, float zFar);
	void SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
};

// Full 4×4 product: a first, then b.
inline zoxMatrix operator*(const zoxMatrix& a, const zoxMatrix& b) {
	zoxMatrix r;
	for (int i = 0; i < 4; i++) {
		const float a0 = a.m[i * 4], a1 = a.m[i * 4 + 1], a2 = a.m[i * 4 + 2], a3 = a.m[i * 4 + 3];
		for (int j = 0; j < 4; j++) {
			r.m[i * 4 + j] = a0 * b.m[j] + a1 * b.m[4 + j] + a2 * b.m[8 + j] + a3 * b.m[12 + j];
		}
	}
	return r;
}

inline zoxMatrix& zoxMatrix::operator*=(const zoxMatrix& o) {
	*this = *this * o;
	return *this;
}

// p·M with the translation.
inline zoxVec3 operator*(const zoxVec3& p, const zoxMatrix& mat) { return mat.TransformPoint(p); }

static_assert(sizeof(zoxMatrix) == 16 * sizeof(float), "zoxMatrix must stay sixteen packed floats");
