/*
 * Pins down the rotation conventions of zoxQuat by checking its operators and builders against
 * each other, against hand-written formulas and against zoxMatrix. The central rule is that q * v
 * turns a vector forwards, v * q turns it back, and p * q turns by p before q; several later tests
 * build their expected values on it. The algebraic checks loop over shared tables of rotations and
 * vectors, so an entry added there is tried by more than one test.
 */
#include "math/zoxQuat.h"

#include "math/zoxMatrix.h"
#include "math/zoxVecTestUtil.h"
#include "support/FloatPi.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {


// A spread of unit rotations, some past a half turn, for the algebraic checks.
const zoxQuat kRotations[] = {
	zoxQuat::identity,
	zoxQuat(PI / 2, zoxVec3::vecUp),
	zoxQuat(0.4f, -1.1f, 2.5f),
	zoxQuat(2.9f, zoxVec3(0.6f, 0.0f, 0.8f)),
	zoxQuat(-1.7f, zoxVec3(0.0f, 1.0f, 0.0f)),
	zoxQuat(3.1f, 0.2f, -0.3f),
};

// The three axes catch swapped or negated components; the last vector is neither unit length nor
// axis-aligned, and NormalizeAndInverse picks it by its index 3.
const zoxVec3 kVectors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, 0.5f}};

}

TEST(zoxQuat, BuildersFromAngleAndAxis) {
	EXPECT_EQ(zoxQuat(), zoxQuat(0, 0, 0, 1));
	EXPECT_EQ(zoxQuat::identity, zoxQuat(0, 0, 0, 1));
	const float half = std::sqrt(0.5f);
	// The parts are axis * sin(angle / 2) and cos(angle / 2), so a quarter turn about +Z has z = w
	// = sin 45° = sqrt(0.5).
	EXPECT_TRUE(QuatNear(zoxQuat(PI / 2, zoxVec3::vecUp), zoxQuat(0, 0, half, half), 1e-6f));
	EXPECT_EQ(zoxQuat::FromAngleAxis(1.3f, 0.2f, 0.4f, -1.0f), zoxQuat(1.3f, zoxVec3(0.2f, 0.4f, -1.0f)));
	// sin(PI / 2) = 1 multiplies the axis as given, so an axis of length 2 yields z = 2 and a
	// quaternion that is not of unit length.
	EXPECT_TRUE(QuatNear(zoxQuat(PI, zoxVec3(0, 0, 2)), zoxQuat(0, 0, 2, 0), 1e-6f)) << "the axis is not normalised";
}

TEST(zoxQuat, VectorTimesQuaternionIsTheInverseRotation) {
	const zoxQuat q(PI / 2, zoxVec3::vecUp);
	EXPECT_TRUE(VecNear(zoxVec3::vecForward * q, zoxVec3(1, 0, 0), 1e-6f));
	EXPECT_TRUE(VecNear(q * zoxVec3::vecForward, zoxVec3(-1, 0, 0), 1e-6f)) << "counter-clockwise from above";
	zoxVec3 v = zoxVec3::vecForward;
	v *= q;
	EXPECT_TRUE(VecNear(v, zoxVec3(1, 0, 0), 1e-6f));
	for (const zoxQuat& r : kRotations) {
		for (const zoxVec3& u : kVectors) {
			EXPECT_TRUE(VecNear((r * u) * r, u, 1e-5f)) << Describe(r) << " " << Describe(u);
		}
	}
}

// q * v is the usual rotation, the sandwich q·(v, 0)·q* of Hamilton products.
TEST(zoxQuat, QuaternionTimesVectorIsTheUsualRotation) {
	for (const zoxQuat& q : kRotations) {
		for (const zoxVec3& v : kVectors) {
			// t is twice the cross product of the vector part and v. For a quarter turn about +Z
			// and v = (1, 0, 0), t = (0, sqrt(2), 0), so x becomes 1 - sqrt(0.5) * sqrt(2) = 0 and
			// y becomes 1: the X axis lands on Y.
			const float tx = 2 * (q.y * v.z - q.z * v.y);
			const float ty = 2 * (q.z * v.x - q.x * v.z);
			const float tz = 2 * (q.x * v.y - q.y * v.x);
			// v + w·t + axis × t, the expanded sandwich for a unit quaternion.
			const zoxVec3 expected(v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
				v.z + q.w * tz + (q.x * ty - q.y * tx));
			EXPECT_TRUE(VecNear(q * v, expected, 1e-5f)) << Describe(q) << " " << Describe(v);
		}
	}
}

TEST(zoxQuat, ProductAppliesTheLeftOperandFirst) {
	for (const zoxQuat& p : kRotations) {
		for (const zoxQuat& q : kRotations) {
			const zoxQuat pq = p * q;
			for (const zoxVec3& v : kVectors) {
				EXPECT_TRUE(VecNear(pq * v, q * (p * v), 1e-5f)) << Describe(p) << " then " << Describe(q);
			}
			// The order flips between the two types: the quaternion applied first stands on the
			// left, its matrix on the right.
			EXPECT_TRUE(MatrixNear(zoxMatrix(pq), zoxMatrix(q) * zoxMatrix(p), 1e-5f));
		}
	}
}

TEST(zoxQuat, ThreeAnglesTurnAboutXThenYThenZ) {
	const float angles[][3] = {{0, 0, 0}, {0.3f, 0, 0}, {0.2f, -0.7f, 1.4f}, {2.5f, 1.2f, -3.0f}};
	for (const auto& a : angles) {
		const zoxQuat q(a[0], a[1], a[2]);
		// The left operand acts first, so this product reads in the order of the turns: X, then Y,
		// then Z.
		const zoxQuat product = zoxQuat(a[0], zoxVec3::vecRight) * zoxQuat(a[1], zoxVec3::vecForward) *
			zoxQuat(a[2], zoxVec3::vecUp);
		EXPECT_TRUE(QuatNear(q, product, 1e-6f));
		// The matrix built from angles turns the opposite way to the one built from a quaternion,
		// hence the transpose.
		EXPECT_TRUE(MatrixNear(zoxMatrix(q), zoxMatrix(a[0], a[1], a[2]).Transpose(), 1e-6f));
	}
}

TEST(zoxQuat, FromTwoVectorsTurnsTheFirstOntoTheSecond) {
	struct turnCase_s {
		zoxVec3 u, v;
	};
	// The last pair is almost but not exactly opposite, where the cross product of the two is tiny
	// and rounding weighs most; the 1e-4 tolerance below leaves room for it.
	const turnCase_s cases[] = {
		{{0, 1, 0}, {1, 0, 0}},
		{{2, 0, 0}, {0, 0, 5}},            // lengths do not matter
		{{1, 2, 3}, {-3, 0.5f, 2}},
		{{0, 1, 0}, {0, -1, 0}},           // opposite: axis u × vecRight
		{{1, 1, 0}, {-1, -1.0001f, 0}},
	};
	for (const turnCase_s& c : cases) {
		const zoxQuat q(c.u, c.v);
		const zoxVec3 target = c.v / std::sqrt(c.v.UnitSq());
		EXPECT_TRUE(VecNear(q * (c.u / std::sqrt(c.u.UnitSq())), target, 1e-4f)) << Describe(c.u) << " onto " << Describe(c.v);
		// The result must be a unit quaternion even for inputs of lengths 2 and 5.
		EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
	}
}

TEST(zoxQuat, FromTwoVectorsEdgeCases) {
	const zoxVec3 u(0.3f, -2, 1);
	EXPECT_EQ(zoxQuat(u, u), zoxQuat::identity);
	EXPECT_EQ(zoxQuat(zoxVec3::vecZero, u), zoxQuat::identity) << "no direction, no turn";
	// u × vecRight vanishes for u on the X axis: the turn falls back to +Y.
	const zoxQuat flip(zoxVec3(1, 0, 0), zoxVec3(-1, 0, 0));
	EXPECT_TRUE(QuatNear(flip, zoxQuat(PI, zoxVec3::vecForward), 1e-6f)) << Describe(flip);
}

TEST(zoxQuat, NormalizeAndInverse) {
	zoxQuat zero(0, 0, 0, 0);
	// A zero quaternion has no length to divide by and must come back unchanged rather than as
	// NaN.
	EXPECT_EQ(zero.Normalize(), zoxQuat(0, 0, 0, 0));
	zoxQuat q(1, 2, 3, 4);
	q.Normalize();
	// The squared length carries about twice the relative error of the length, since (1 + e)² ≈ 1
	// + 2e, so the tolerance is doubled.
	EXPECT_NEAR(q.Dot(q), 1.0f, 2 * kFastTolerance);
	EXPECT_TRUE(QuatNear(q, zoxQuat(1, 2, 3, 4) * (1 / std::sqrt(30.0f)), kFastTolerance));

	for (const zoxQuat& r : kRotations) {
		// Inverse negates all four parts, w included. That flips both factors of the sandwich, so
		// the rotation stays as it was; to undo a turn, use v * q instead.
		EXPECT_EQ(r.Inverse(), zoxQuat(-r.x, -r.y, -r.z, -r.w));
		EXPECT_TRUE(VecNear(r.Inverse() * kVectors[3], r * kVectors[3], 1e-6f)) << "the same rotation";
	}
}

TEST(zoxQuat, SlerpBlendsAlongTheShortestArc) {
	const zoxQuat start = zoxQuat::identity;
	struct slerpCase_s {
		float angle;  // about +Z, from identity
		float t;
	};
	// 30° takes the linear branch, 120° and 170° the sine weights.
	const slerpCase_s cases[] = {
		{0.5f, 0}, {0.5f, 0.5f}, {0.5f, 1}, {2.1f, 0}, {2.1f, 0.25f}, {2.1f, 0.5f}, {2.1f, 1}, {2.97f, 0.7f},
	};
	for (const slerpCase_s& c : cases) {
		const zoxQuat end(c.angle, zoxVec3::vecUp);
		const zoxQuat expected(c.angle * c.t, zoxVec3::vecUp);
		EXPECT_TRUE(QuatNear(start.Slerp(end, c.t), expected, kFastTolerance)) << c.angle << " at t=" << c.t;
		// The negated end has the opposite sign of dot product with the start, so Slerp has to
		// flip one side; the expected value keeps the sign of the start.
		EXPECT_TRUE(QuatNear(start.Slerp(end.Inverse(), c.t), expected, kFastTolerance))
			<< "the negated target is the same rotation";
	}
	// Once the sign is flipped both ends coincide and the angle between them is zero, where sine
	// weights would divide by sin 0. The result must stay q even for t = 2, past the end.
	for (const zoxQuat& q : kRotations) {
		for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) {
			EXPECT_TRUE(QuatNear(q.Slerp(q.Inverse(), t), q, 1e-6f)) << "q to -q is the zero arc";
		}
	}
}

TEST(zoxQuat, GetAnglesReadsTheMatrixOfTheQuaternion) {
	float a = 0, b = 0, c = 0;
	zoxQuat(0.7f, zoxVec3::vecUp).GetAngles(&a, &b, &c);
	// The matrix of a quaternion turns the other way from zoxMatrix(angle, axis).
	EXPECT_NEAR(a, -0.7f, 1e-6f);
	EXPECT_NEAR(b, 0.0f, 1e-6f);
	EXPECT_NEAR(c, 0.0f, 1e-6f);
	// Outputs that are not wanted may be null. The second output reports the turn about X, as the
	// first does about Z.
	zoxQuat(0.4f, zoxVec3::vecRight).GetAngles(nullptr, &b, nullptr);
	EXPECT_NEAR(b, -0.4f, 1e-6f);
}

TEST(zoxQuat, ToStringWritesXYZW) {
	EXPECT_STREQ(zoxQuat(0.5f, -1, 2, 0.25f).ToString().c_str(), "0.500000 -1.000000 2.000000 0.250000");
}

TEST(zoxQuat, DirectionToQuatTurnsItOntoForward) {
	for (const zoxVec3& v : kVectors) {
		const zoxVec3 dir = v / std::sqrt(v.UnitSq());
		EXPECT_TRUE(VecNear(v.ToQuat() * dir, zoxVec3::vecForward, 1e-5f)) << Describe(v);
		EXPECT_TRUE(VecNear(v.GetRotationMatrix().Transpose().TransformVector(dir), zoxVec3::vecForward, 1e-5f));
	}
}

// The orientation looks along the direction with the up vector on top:
// vecForward * q is the direction and vecUp * q the up vector.
TEST(zoxQuat, RotationFromUpVectorLooksAlongTheDirection) {
	struct frameCase_s {
		zoxVec3 dir, up;
	};
	// Each up vector is perpendicular to its direction, as in (1, 2, 0)·(-2, 1, 5) = 0. Otherwise
	// no rotation could meet both checks below.
	const frameCase_s cases[] = {
		{{0, 1, 0}, {0, 0, 1}},
		{{1, 0, 0}, {0, 0, 1}},
		{{0, 3, 0}, {0, 0, -2}},
		{{1, 1, 0}, {0, 0, 1}},
		{{0, 0, 1}, {0, -1, 0}},
		{{1, 2, 0}, {-2, 1, 5}},
	};
	for (const frameCase_s& c : cases) {
		const zoxQuat q = c.dir.ToRotationFromUpVector(c.up);
		const zoxVec3 dir = c.dir / std::sqrt(c.dir.UnitSq());
		const zoxVec3 up = c.up / std::sqrt(c.up.UnitSq());
		EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
		EXPECT_TRUE(VecNear(zoxVec3::vecForward * q, dir, 1e-5f)) << Describe(c.dir) << " up " << Describe(c.up);
		EXPECT_TRUE(VecNear(zoxVec3::vecUp * q, up, 1e-5f)) << Describe(c.dir) << " up " << Describe(c.up);
	}
}
