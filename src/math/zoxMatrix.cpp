/*
 * Builds, combines, inverts, blends and takes apart 4×4 transforms, and fills in projection
 * matrices. Products and turns work row by row, so the translation in row 3 goes through the same
 * arithmetic as the axes. Interpolate joins the pieces: Invert and a product give the relative
 * turn, from which it reads an axis and an angle to build a partial turn. ToQuat and GetAngles go
 * back from a matrix to the forms the quaternion and Euler constructors take.
 */
#include "math/zoxMatrix.h"

#include "framework/zoxAssert.h"
#include "math/zoxMath.h"

#include <cmath>

namespace {

constexpr float PI = 3.1415927f;
// The single-precision cosine of π/2: the vertical orientations below are
// the quarter turn about X exactly as sin/cos of a float π/2 would build it.
constexpr float COS_HALF_PI = -4.371139e-8f;

// Rotation about an axis vector taken as given (not normalised).
void SetAxisAngle(float* m, float angle, const zoxVec3& axis) {
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	const float C = 1.0f - c;
	const float x = axis.x, y = axis.y, z = axis.z;
	m[0] = x * x * C + c;
	m[1] = x * y * C + z * s;
	m[2] = x * z * C - y * s;
	m[3] = 0.0f;
	m[4] = x * y * C - z * s;
	m[5] = y * y * C + c;
	m[6] = y * z * C + x * s;
	m[7] = 0.0f;
	m[8] = x * z * C + y * s;
	m[9] = y * z * C - x * s;
	m[10] = z * z * C + c;
	m[11] = 0.0f;
	m[12] = 0.0f;
	m[13] = 0.0f;
	m[14] = 0.0f;
	m[15] = 1.0f;
}

}

// The signs of the w terms are opposite to SetAxisAngle's. For a quarter turn about Z, z = w =
// 0.7071 gives m[1] = −1 and m[4] = 1, where zoxMatrix(π/2, 2) has 1 and −1. A q of length L
// scales the 3×3 part by L².
zoxMatrix::zoxMatrix(const zoxQuat& q) {
	const float x = q.x, y = q.y, z = q.z, w = q.w;
	m[0] = x * x + w * w - y * y - z * z;
	m[1] = 2.0f * x * y - 2.0f * z * w;
	m[2] = 2.0f * x * z + 2.0f * y * w;
	m[3] = 0.0f;
	m[4] = 2.0f * x * y + 2.0f * z * w;
	m[5] = y * y + w * w - x * x - z * z;
	m[6] = 2.0f * y * z - 2.0f * x * w;
	m[7] = 0.0f;
	m[8] = 2.0f * x * z - 2.0f * y * w;
	m[9] = 2.0f * x * w + 2.0f * y * z;
	m[10] = w * w - x * x - y * y + z * z;
	m[11] = 0.0f;
	m[12] = 0.0f;
	m[13] = 0.0f;
	m[14] = 0.0f;
	m[15] = 1.0f;
}

// Delegating to the identity first leaves only the four elements of the turning plane to write.
zoxMatrix::zoxMatrix(float angle, int axis) : zoxMatrix() {
	zoxAssert(axis >= 0 && axis <= 2);
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	switch (axis) {
	case 0:
		m[5] = c;
		m[6] = s;
		m[9] = -s;
		m[10] = c;
		break;
	case 1:
		m[0] = c;
		m[2] = -s;
		m[8] = s;
		m[10] = c;
		break;
	case 2:
		m[0] = c;
		m[1] = s;
		m[4] = -s;
		m[5] = c;
		break;
	default:
		// Past a failed check the identity stands.
		break;
	}
}

zoxMatrix::zoxMatrix(float angle, const zoxVec3& axis) {
	SetAxisAngle(m, angle, axis);
}

zoxMatrix::zoxMatrix(const zoxVec3& dir, const zoxVec3& up) {
	// SetRow writes three elements of a row, so the fourth column and the translation get their
	// zeros here.
	for (float& element : m) {
		element = 0.0f;
	}
	const zoxVec3 right = ExactUnit(dir.Cross(up));
	// Both tests are needed: a zero right row alone only says that dir and up are parallel, which
	// can happen for a horizontal dir too.
	if (right.UnitSq() == 0.0f && dir.x * dir.x + dir.y * dir.y == 0.0f) {
		// Looking straight up or down: a quarter turn about X puts the
		// forward row on ±Z whatever up says.
		*this = zoxMatrix();
		m[5] = COS_HALF_PI;
		m[10] = COS_HALF_PI;
		if (dir.z > 0.0f) {
			m[6] = 1.0f;
			m[9] = -1.0f;
		} else {
			m[6] = -1.0f;
			m[9] = 1.0f;
		}
		return;
	}
	SetRow(0, right);
	// Up is rebuilt from the other two rows, so the given up may lean: dir (0, 1, 0) with up (0,
	// 1, 1) still yields right (1, 0, 0) and up (0, 0, 1).
	SetRow(2, ExactUnit(right.Cross(dir)));
	SetRow(1, ExactUnit(dir));
	m[15] = 1.0f;
}

zoxMatrix::zoxMatrix(const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& up) : zoxMatrix(p1 - p2, up) {
}

// The three single-axis matrices X(a)·Y(b)·Z(c) multiplied out. GetAngles relies on this layout:
// m[0] and m[1] share the factor cos b, m[6] and m[10] too, and m[2] is −sin b alone.
zoxMatrix::zoxMatrix(float a, float b, float c) {
	const float sa = std::sin(a), ca = std::cos(a);
	const float sb = std::sin(b), cb = std::cos(b);
	const float sc = std::sin(c), cc = std::cos(c);
	m[0] = cb * cc;
	m[1] = cb * sc;
	m[2] = -sb;
	m[3] = 0.0f;
	m[4] = sa * sb * cc - ca * sc;
	m[5] = ca * cc + sa * sb * sc;
	m[6] = sa * cb;
	m[7] = 0.0f;
	m[8] = sa * sc + ca * sb * cc;
	m[9] = ca * sb * sc - sa * cc;
	m[10] = ca * cb;
	m[11] = 0.0f;
	m[12] = 0.0f;
	m[13] = 0.0f;
	m[14] = 0.0f;
	m[15] = 1.0f;
}

zoxMatrix zoxMatrix::operator|(const zoxMatrix& o) const {
	zoxMatrix r;
	for (int i = 0; i < 4; i++) {
		// Rows 0–2 multiply the 3×3 parts; row 3 is tA·B3 + tB.
		const float a0 = m[i * 4], a1 = m[i * 4 + 1], a2 = m[i * 4 + 2];
		for (int j = 0; j < 3; j++) {
			r.m[i * 4 + j] = a0 * o.m[j] + a1 * o.m[4 + j] + a2 * o.m[8 + j];
		}
	}
	// Row 3 holds only tA·B3 after the loop. With tA = (1, 0, 0) and a B that makes a quarter turn
	// about Z and moves by (0, 5, 0), it is (0, 1, 0) here and (0, 6, 0) after the sum.
	r.m[12] += o.m[12];
	r.m[13] += o.m[13];
	r.m[14] += o.m[14];
	r.m[3] = r.m[7] = r.m[11] = 0.0f;
	r.m[15] = 1.0f;
	return r;
}

zoxMatrix& zoxMatrix::operator|=(const zoxMatrix& o) {
	// The product needs its own storage: writing straight into m would change elements still to be
	// read, the more so when o is this same matrix.
	const zoxMatrix product = *this | o;
	for (int i = 0; i < 4; i++) {
		m[i * 4] = product.m[i * 4];
		m[i * 4 + 1] = product.m[i * 4 + 1];
		m[i * 4 + 2] = product.m[i * 4 + 2];
	}
	return *this;
}

// The translation row is turned as well, so the turn is about the origin and not about the
// object's own position. Going through operator| also resets the fourth column, which RotateX,
// RotateY and RotateZ leave alone.
zoxMatrix& zoxMatrix::Rotate(float angle, const zoxVec3& axis) {
	*this = *this | zoxMatrix(angle, axis);
	return *this;
}

// Multiplying by an X turn on the right mixes only columns 1 and 2, so the full product is spared.
// Both new values are worked out before either is stored, since y and z refer into the matrix. A
// quarter turn takes a row (0, 1, 0) to (0, 0, 1).
zoxMatrix& zoxMatrix::RotateX(float angle) {
	const float c = std::cos(angle), s = std::sin(angle);
	for (int row = 0; row < 4; row++) {
		float& y = m[row * 4 + 1];
		float& z = m[row * 4 + 2];
		const float ny = y * c - z * s;
		const float nz = y * s + z * c;
		y = ny;
		z = nz;
	}
	return *this;
}

// Mixes columns 0 and 2; a positive quarter turn takes +X to −Z.
zoxMatrix& zoxMatrix::RotateY(float angle) {
	const float c = std::cos(angle), s = std::sin(angle);
	for (int row = 0; row < 4; row++) {
		float& x = m[row * 4];
		float& z = m[row * 4 + 2];
		const float nx = x * c + z * s;
		const float nz = z * c - x * s;
		x = nx;
		z = nz;
	}
	return *this;
}

zoxMatrix& zoxMatrix::RotateZ(float angle) {
	const float c = std::cos(angle), s = std::sin(angle);
	for (int row = 0; row < 4; row++) {
		float& x = m[row * 4];
		float& y = m[row * 4 + 1];
		const float nx = x * c - y * s;
		const float ny = x * s + y * c;
		x = nx;
		y = ny;
	}
	return *this;
}

zoxMatrix zoxMatrix::Transpose() const {
	zoxMatrix r;
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			r.m[j * 4 + i] = m[i * 4 + j];
		}
	}
	return r;
}

zoxMatrix zoxMatrix::Invert() const {
	// No translation is taken to mean a pure rotation, whose inverse is its
	// transpose; callers rely on this shortcut even for scaled matrices.
	if (m[12] == 0.0f && m[13] == 0.0f && m[14] == 0.0f) {
		// Scale is not undone on this path: a pure scale by 2 comes back as a scale by 2, while
		// the same matrix moved by (1, 0, 0) gets 0.5 and a translation of −0.5.
		return Transpose();
	}

	// Cofactors of the upper-left 3×3.
	const float c00 = m[5] * m[10] - m[6] * m[9];
	const float c01 = m[6] * m[8] - m[4] * m[10];
	const float c02 = m[4] * m[9] - m[5] * m[8];
	const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
	// Only an exact zero counts as singular, and the caller gets no sign of it beyond the
	// unchanged copy.
	if (det == 0.0f) {
		return *this;
	}
	const float inv = 1.0f / det;

	zoxMatrix r;
	// The cofactors go in transposed, c01 to m[4] and c02 to m[8], and are divided by the
	// determinant.
	r.m[0] = c00 * inv;
	r.m[1] = (m[2] * m[9] - m[1] * m[10]) * inv;
	r.m[2] = (m[1] * m[6] - m[2] * m[5]) * inv;
	r.m[3] = 0.0f;
	r.m[4] = c01 * inv;
	r.m[5] = (m[0] * m[10] - m[2] * m[8]) * inv;
	r.m[6] = (m[2] * m[4] - m[0] * m[6]) * inv;
	r.m[7] = 0.0f;
	r.m[8] = c02 * inv;
	r.m[9] = (m[1] * m[8] - m[0] * m[9]) * inv;
	r.m[10] = (m[0] * m[5] - m[1] * m[4]) * inv;
	r.m[11] = 0.0f;
	const float tx = m[12], ty = m[13], tz = m[14];
	// Undoing p·B + t takes −t·B⁻¹ as translation, so the 3×3 part of r must be complete by now.
	r.m[12] = -(tx * r.m[0] + ty * r.m[4] + tz * r.m[8]);
	r.m[13] = -(tx * r.m[1] + ty * r.m[5] + tz * r.m[9]);
	r.m[14] = -(tx * r.m[2] + ty * r.m[6] + tz * r.m[10]);
	r.m[15] = 1.0f;
	return r;
}

zoxMatrix& zoxMatrix::Interpolate(const zoxMatrix& other, float t) {
	zoxMatrix rotation = *this;
	// Clearing the translation sends Invert down its transpose path, and leaves the blended matrix
	// without one, so that the position can be blended apart.
	rotation.m[12] = rotation.m[13] = rotation.m[14] = 0.0f;
	// The relative rotation taking this orientation to the other's.
	const zoxMatrix d = rotation.Invert() * other;
	// For a unit axis these are 2·sin(angle) times z, y and x, hence the reversed order when the
	// axis is built. The trace is 1 + 2·cos(angle), so a quarter turn has trace 1 and cosine 0.
	const float d1 = d.m[1] - d.m[4];
	const float d2 = d.m[8] - d.m[2];
	const float d3 = d.m[6] - d.m[9];
	const float cosine = (d.m[0] + d.m[5] + d.m[10] - 1.0f) * 0.5f;

	zoxVec3 axis = zoxVec3::vecRight;
	float angle = 0.0f;
	// Below these limits, about 0.005 radians about a main axis, the angle stays 0 and this matrix
	// keeps its own orientation even at t = 1.
	if (std::fabs(d1) >= 0.01f || std::fabs(d2) >= 0.01f || std::fabs(d3) >= 0.01f) {
		float s = std::sqrt(d1 * d1 + d2 * d2 + d3 * d3);
		if (std::fabs(s) < 0.001f) {
			s = 1.0f;
		}
		axis = zoxVec3(d3, d2, d1) / s;
		angle = zoxMath::FastACos(cosine);
	} else if (cosine < 0.0f) {
		// A half turn is as symmetric as no turn at all: the differences
		// vanish, but the diagonal (2a·aᵀ − I) still names the axis.
		const float xx = (d.m[0] + 1.0f) * 0.5f;
		const float yy = (d.m[5] + 1.0f) * 0.5f;
		const float zz = (d.m[10] + 1.0f) * 0.5f;
		const float xy = (d.m[1] + d.m[4]) * 0.25f;
		const float xz = (d.m[2] + d.m[8]) * 0.25f;
		const float yz = (d.m[6] + d.m[9]) * 0.25f;
		constexpr float FALLBACK = 0.70710677f;
		// Dividing by the largest component keeps the divisor far from zero. A half turn about Z
		// has the diagonal (−1, −1, 1), so xx = yy = 0, zz = 1 and the axis is (0, 0, 1).
		if (xx > yy && xx > zz) {
			if (xx < 0.01f) {
				axis.Set(0.0f, FALLBACK, FALLBACK);
			} else {
				const float x = std::sqrt(xx);
				axis.Set(x, xy / x, xz / x);
			}
		} else if (yy > zz) {
			if (yy < 0.01f) {
				axis.Set(FALLBACK, 0.0f, FALLBACK);
			} else {
				const float y = std::sqrt(yy);
				axis.Set(xy / y, y, yz / y);
			}
		} else {
			if (zz < 0.01f) {
				axis.Set(FALLBACK, FALLBACK, 0.0f);
			} else {
				const float z = std::sqrt(zz);
				axis.Set(xz / z, yz / z, z);
			}
		}
		angle = zoxMath::FastACos(cosine);
	}
	axis = ExactUnit(axis);

	const zoxMatrix blended = rotation * zoxMatrix(angle * t, axis);
	// Elements 12 to 14 are left out because m still holds the starting position that the lines
	// below blend from: 10 towards 20 at t = 0.25 gives 12.5.
	for (int i = 0; i < 12; i++) {
		m[i] = blended.m[i];
	}
	m[15] = blended.m[15];
	m[12] += (other.m[12] - m[12]) * t;
	m[13] += (other.m[13] - m[13]) * t;
	m[14] += (other.m[14] - m[14]) * t;
	return *this;
}

// Lengths carry no sign, so a mirrored axis reports a positive scale.
zoxVec3 zoxMatrix::ExtractScale() const {
	return zoxVec3(
		zoxMath::Sqrt(GetRow(0).UnitSq()),
		zoxMath::Sqrt(GetRow(1).UnitSq()),
		zoxMath::Sqrt(GetRow(2).UnitSq()));
}

// Undoes zoxMatrix(q) up to the sign of q, for a 3×3 part that is a rotation. The trace is then
// 4w² − 1, so the first branch divides by w only while w² is above a quarter; the identity has
// trace 3, k = −0.25 and w = −1.
zoxQuat zoxMatrix::ToQuat() const {
	float q[4];
	const float trace = m[0] + m[5] + m[10];
	if (trace > 0.0f) {
		// w comes out non-positive: the same rotation as its negation.
		const float k = -0.5f * zoxMath::InvSqrt(trace + 1.0f);
		q[0] = (m[9] - m[6]) * k;
		q[1] = (m[2] - m[8]) * k;
		q[2] = (m[4] - m[1]) * k;
		q[3] = (trace + 1.0f) * k;
	} else {
		static constexpr int next[3] = {1, 2, 0};
		// Starts from the largest diagonal element, so that r, which is 4·q[i]², is at least 1 for
		// a rotation and its inverse root stays small. The cyclic order i, j, k keeps the signs
		// right for each choice.
		int i = m[5] > m[0] ? 1 : 0;
		if (m[10] > m[i * 5]) {
			i = 2;
		}
		const int j = next[i];
		const int k = next[j];
		auto at = [this](int row, int column) { return m[row * 4 + column]; };
		const float r = at(i, i) - (at(j, j) + at(k, k)) + 1.0f;
		const float h = -0.5f * zoxMath::InvSqrt(r);
		q[i] = r * h;
		q[3] = (at(k, j) - at(j, k)) * h;
		q[j] = (at(j, i) + at(i, j)) * h;
		q[k] = (at(k, i) + at(i, k)) * h;
	}
	const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
	if (length != 0.0f) {
		for (float& component : q) {
			component /= length;
		}
	}
	return zoxQuat(q[0], q[1], q[2], q[3]);
}

void zoxMatrix::GetAngles(float* a, float* b, float* c) const {
	// This is |cos b| of the Euler constructor; near zero, m[0] and m[1] no longer tell the angle
	// about Z.
	const float h = std::hypot(m[0], m[1]);
	float s1[3];
	float s2[3];
	if (h > 1.9073486e-6f) {
		s1[0] = std::atan2(m[1], m[0]);
		s1[1] = std::atan2(m[6], m[10]);
		s1[2] = std::atan2(-m[2], h);
		// Each angle of the second set is the first set's one less or more
		// pi, so the two sizes add up to three pi: a first set well under half
		// of that is the smaller, and the second (its arc tangents the costly
		// part) need not be worked out.
		constexpr float HALF_OF_BOTH = 1.5f * 3.14159265f;
		constexpr float CERTAIN = 1.0e-3f;
		if (std::fabs(s1[0]) + std::fabs(s1[1]) + std::fabs(s1[2]) < HALF_OF_BOTH - CERTAIN) {
			if (a) {
				*a = s1[0];
			}
			if (b) {
				*b = s1[1];
			}
			if (c) {
				*c = s1[2];
			}
			return;
		}
		// Negating both arguments gives the other triple for the same matrix. A turn of 3π/4 about
		// Y reads first as two half turns and π/4, size 7.07, and here as (0, 0, 3π/4), size 2.36,
		// which is chosen.
		s2[0] = std::atan2(-m[1], -m[0]);
		s2[1] = std::atan2(-m[6], -m[10]);
		s2[2] = std::atan2(-m[2], -h);
	} else {
		// Gimbal lock: the turn about Z folds into the one about X.
		s1[0] = s2[0] = 0.0f;
		// At b = π/2 only the difference of the other two angles survives: a = 0.5 and c = 0.2 are
		// reported as 0.3 about X and 0 about Z.
		s1[1] = s2[1] = std::atan2(-m[9], m[5]);
		s1[2] = s2[2] = std::atan2(-m[2], h);
	}
	const float size1 = std::fabs(s1[0]) + std::fabs(s1[1]) + std::fabs(s1[2]);
	const float size2 = std::fabs(s2[0]) + std::fabs(s2[1]) + std::fabs(s2[2]);
	const float* chosen = size1 > size2 ? s2 : s1;
	if (a) {
		*a = chosen[0];
	}
	if (b) {
		*b = chosen[1];
	}
	if (c) {
		*c = chosen[2];
	}
}

void zoxMatrix::SetViewProjection(float aspect, float fovY, float zNear, float zFar) {
	// Degrees times π/360 is half the field of view in radians: 90 gives e = 1.
	const float e = std::tan(fovY * PI / 360.0f);
	for (float& element : m) {
		element = 0.0f;
	}
	m[0] = 1.0f / (aspect * e);
	m[5] = 1.0f / e;
	// Depth runs from −1 at the near plane to 1 at the far one after the divide by w. With planes
	// 1 and 3, m[10] = −2 and m[14] = −3, so z = −3 gives 3 / 3 = 1. The planes must differ.
	m[10] = -(zNear + zFar) / (zFar - zNear);
	m[11] = -1.0f;
	m[14] = -2.0f * zFar * zNear / (zFar - zNear);
}

void zoxMatrix::SetViewProjectionInfinite(float aspect, float fovY, float zNear, float zFar) {
	const float top = std::tan(fovY * PI / 360.0f) * zNear;
	const float right = aspect * top;
	for (float& element : m) {
		element = 0.0f;
	}
	// zNear cancels out of the scales but must not be zero, or these become 0 / 0. The frustum is
	// centred, so m[8] and m[9] come out zero.
	m[0] = 2.0f * zNear / (2.0f * right);
	m[5] = 2.0f * zNear / (2.0f * top);
	m[8] = (right - right) / (2.0f * right);
	m[9] = (top - top) / (2.0f * top);
	m[10] = -(zNear + zFar) / (zFar - zNear);
	m[11] = -1.0f;
	m[14] = -(2.0f * zFar) * zNear / (zFar - zNear);
}

// Maps the box to −1..1 on each axis with w left at 1, so opposite sides must differ. For left 0
// and right 800, m[0] = 0.0025 and m[12] = −1, which puts x = 800 at 1.
void zoxMatrix::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar) {
	for (float& element : m) {
		element = 0.0f;
	}
	m[0] = 2.0f / (right - left);
	m[5] = 2.0f / (top - bottom);
	m[10] = -2.0f / (zFar - zNear);
	m[12] = -(left + right) / (right - left);
	m[13] = -(bottom + top) / (top - bottom);
	m[14] = -(zNear + zFar) / (zFar - zNear);
	m[15] = 1.0f;
}
