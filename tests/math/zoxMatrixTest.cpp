/*
 * Checks 4×4 matrices that act on row vectors, so a point is multiplied from the left, the
 * leftmost matrix of a product applies first, and translation sits in the fourth row. Rotations
 * are built from an axis, from angles, from directions and from quaternions, and are checked
 * against one another. Products, inversion, blending and scale extraction are then tested on a
 * transform that mixes rotation, scale and translation. The projection tests follow known corner
 * points into clip space. Tolerances differ because some results go through the fast square root
 * and others have to match exactly.
 */
#include "math/zoxMatrix.h"

#include "math/zoxVecTestUtil.h"
#include "support/FakeFoundation.h"
#include "support/FloatPi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {


// The matrix is taken by value, so the caller's own stays as it was and the result can be used
// inside an expression.
zoxMatrix Translated(zoxMatrix m, const zoxVec3& t) {
	m.SetTranslation(t);
	return m;
}

// A general affine transform: rotation, unequal scale and translation.
zoxMatrix SomeTransform() {
	zoxMatrix m(0.3f, -0.8f, 1.9f);
	// Scaling rows stretches the input axes before the turn. With unequal scales the inverse is no
	// longer the transpose, so a shortcut meant for pure rotations would show.
	m.SetRow(0, m.GetRow(0) * 2.0f);
	m.SetRow(2, m.GetRow(2) * 0.5f);
	m.SetTranslation(zoxVec3(4, -7, 2.5f));
	return m;
}

// The three unit vectors pick out the rows one at a time; the last point mixes them.
const zoxVec3 kPoints[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, -2, 0.5f}};

}

TEST(zoxMatrix, SingleAxisRotationsTurnCounterClockwise) {
	struct axisCase_s {
		int axis;
		zoxVec3 from;
		zoxVec3 to;  // after a quarter turn
	};
	// The axes follow one another in a cycle: X turns Y to Z, Y turns Z to X, and Z turns X to Y.
	const axisCase_s cases[] = {
		{0, {0, 1, 0}, {0, 0, 1}},
		{1, {0, 0, 1}, {1, 0, 0}},
		{2, {1, 0, 0}, {0, 1, 0}},
	};
	for (const axisCase_s& c : cases) {
		const zoxMatrix m(PI / 2, c.axis);
		EXPECT_TRUE(VecNear(c.from * m, c.to, 1e-6f)) << "axis " << c.axis;
		// The comparisons become 0 or 1, which makes the unit vector of the axis.
		const zoxVec3 axisVector(c.axis == 0, c.axis == 1, c.axis == 2);
		EXPECT_TRUE(MatrixNear(zoxMatrix(0.7f, axisVector), zoxMatrix(0.7f, c.axis), 1e-6f)) << "axis " << c.axis;
		EXPECT_TRUE(MatrixNear(zoxMatrix(zoxQuat(0.7f, axisVector)), zoxMatrix(0.7f, c.axis).Transpose(), 1e-6f))
			<< "a quaternion's matrix turns the other way";
	}
}

TEST(zoxMatrix, BadAxisIndexFailsTheCheckAndLeavesTheIdentity) {
	// The fake takes the failed check's message box and answers it, so the constructor runs on and
	// its fallback can be examined.
	ScopedFakeFoundation fake;
	fake.nextAnswer = 1;  // Continue
	EXPECT_EQ(zoxMatrix(1.0f, 3), zoxMatrix());
	ASSERT_EQ(fake.boxes.size(), 1u);
	EXPECT_NE(fake.boxes[0].message.find("Condition: axis >= 0 && axis <= 2"), std::string::npos);
}

TEST(zoxMatrix, AxisVectorRotationMatchesTheQuaternion) {
	const zoxVec3 axes[] = {{0.6f, 0, 0.8f}, {1, 2, 2}, {-0.3f, 0.1f, 0.2f}};
	for (zoxVec3 axis : axes) {
		// The library root gives an accurate unit axis. A length off by the fast root's 0.17
		// percent would break the tolerance of 1e-6.
		axis /= std::sqrt(axis.UnitSq());
		EXPECT_TRUE(MatrixNear(zoxMatrix(1.1f, axis), zoxMatrix(zoxQuat(1.1f, axis)).Transpose(), 1e-6f));
	}
}

TEST(zoxMatrix, ThreeAnglesEqualTheProductOfSingleAxisTurns) {
	const float angles[][3] = {{0.3f, 0, 0}, {0.2f, -0.7f, 1.4f}, {2.5f, 1.2f, -3.0f}};
	for (const auto& a : angles) {
		// Since the left matrix applies first, the turn about X comes before Y, and Z is last.
		const zoxMatrix product = zoxMatrix(a[0], 0) * zoxMatrix(a[1], 1) * zoxMatrix(a[2], 2);
		EXPECT_TRUE(MatrixNear(zoxMatrix(a[0], a[1], a[2]), product, 1e-6f));
	}
}

TEST(zoxMatrix, GetAnglesReturnsZThenXThenY) {
	const float inside[][3] = {{0, 0, 0}, {0.3f, 0, 0}, {0.2f, -0.7f, 1.4f}, {-1.2f, 1.3f, -0.4f}};
	// The middle angle stays within ±π/2 here, so the angles that went in are the ones that come
	// out.
	for (const auto& a : inside) {
		// 9 is larger than any angle returned, so an output left unwritten is noticed.
		float z = 9, x = 9, y = 9;
		zoxMatrix(a[0], a[1], a[2]).GetAngles(&z, &x, &y);
		// The outputs come as Z, X, Y while the constructor takes X, Y, Z; passing them straight
		// across would mix up the axes.
		EXPECT_NEAR(z, a[2], 1e-5f);
		EXPECT_NEAR(x, a[0], 1e-5f);
		EXPECT_NEAR(y, a[1], 1e-5f);
	}
	// Past ±π/2, and straight up, another set of angles names the same matrix.
	const float outside[][3] = {{2.5f, 1.2f, -3.0f}, {0.3f, PI / 2, 0.9f}, {-2.0f, -PI / 2, 0.4f}, {0.1f, 2.0f, 0.2f}};
	for (const auto& a : outside) {
		const zoxMatrix m(a[0], a[1], a[2]);
		float z = 9, x = 9, y = 9;
		m.GetAngles(&z, &x, &y);
		// Other angles may come back, so the matrix rebuilt from them is compared and not the
		// angles themselves.
		EXPECT_TRUE(MatrixNear(zoxMatrix(x, y, z), m, 2e-5f)) << a[0] << " " << a[1] << " " << a[2];
	}
	float only = 0;
	// Each output may be null when the caller does not want it.
	zoxMatrix(0.1f, 0.2f, 0.3f).GetAngles(nullptr, nullptr, &only);
	EXPECT_NEAR(only, 0.2f, 1e-6f);
}

// Two sets of angles name every matrix, each angle of one the other's less
// or more pi; GetAngles gives the set whose magnitudes add up to less (the
// first on a tie). Turns about every axis, and sets near the tie, where the
// sums lie within a hair of each other.
TEST(zoxMatrix, GetAnglesGivesTheSmallerOfTheTwoSets) {
	std::vector<zoxMatrix> matrices;
	const float steps[] = {-3.1f, -2.3f, -1.6f, -0.9f, -0.2f, 0.0f, 0.4f, 1.1f, 1.5f, 1.58f, 2.2f, 2.9f};
	for (float x : steps) {
		for (float y : steps) {
			for (float z : steps) {
				matrices.emplace_back(x, y, z);
			}
		}
	}
	// Sums of about 3 pi / 2 either way: the two sets all but tie.
	for (float shift = -0.002f; shift <= 0.002f; shift += 0.0005f) {
		matrices.emplace_back(PI / 2.0f, 0.6f, PI - 0.6f + shift);
		matrices.emplace_back(-1.0f + shift, 0.7f, -(3.0f * PI / 2.0f - 1.7f));
	}
	for (const zoxMatrix& m : matrices) {
		// This length is the size of the cosine of the Y angle. Taken as positive it puts that
		// angle within ±π/2, which is the first set; taken as negative it puts it beyond, and
		// negating both arguments of the other arctangents moves those angles by half a turn.
		const float h = std::hypot(m[0], m[1]);
		const float first[3] = {std::atan2(m[1], m[0]), std::atan2(m[6], m[10]), std::atan2(-m[2], h)};
		const float second[3] = {std::atan2(-m[1], -m[0]), std::atan2(-m[6], -m[10]), std::atan2(-m[2], -h)};
		const auto size = [](const float* set) { return std::fabs(set[0]) + std::fabs(set[1]) + std::fabs(set[2]); };
		const float* smaller = size(first) > size(second) ? second : first;
		float a = 9, b = 9, c = 9;
		m.GetAngles(&a, &b, &c);
		// The comparison is exact, so close to a tie even a sum rounded differently inside
		// GetAngles would choose the other set and fail.
		EXPECT_EQ(a, smaller[0]) << "sizes " << size(first) << " and " << size(second);
		EXPECT_EQ(b, smaller[1]) << "sizes " << size(first) << " and " << size(second);
		EXPECT_EQ(c, smaller[2]) << "sizes " << size(first) << " and " << size(second);
	}
}

TEST(zoxMatrix, OrientationFromDirectionAndUp) {
	// The identity looks along the forward vector, so row 1 holds the viewing direction and row 2
	// the up direction.
	EXPECT_EQ(zoxMatrix(zoxVec3::vecForward, zoxVec3::vecUp), zoxMatrix());

	// Straight up or down: a quarter turn about X, whatever up says.
	zoxMatrix up;
	// The cosine of the float nearest to π/2 is this small number and not 0. The comparison is
	// exact, so it has to be written out.
	up.m[5] = up.m[10] = -4.371139e-8f;
	up.m[6] = 1;
	up.m[9] = -1;
	EXPECT_EQ(zoxMatrix(zoxVec3::vecUp, zoxVec3::vecUp), up);
	zoxMatrix down;
	down.m[5] = down.m[10] = -4.371139e-8f;
	down.m[6] = -1;
	down.m[9] = 1;
	// The factor of 3 shows that the length of the direction plays no part.
	EXPECT_EQ(zoxMatrix(-zoxVec3::vecUp * 3.0f, zoxVec3::vecUp), down);

	const zoxVec3 dir(2, -1, 0.5f);
	const zoxVec3 upHint(0, 0.2f, 1);
	const zoxMatrix m(dir, upHint);
	const zoxVec3 right = m.GetRow(0), forward = m.GetRow(1), top = m.GetRow(2);
	EXPECT_TRUE(VecNear(forward, dir / std::sqrt(dir.UnitSq()), 1e-6f));
	EXPECT_TRUE(VecNear(right.Cross(forward), top, 1e-6f));
	// The hint need not be perpendicular to the direction. Right is perpendicular to both, and the
	// real up only has to lean to the hint's side.
	EXPECT_NEAR(right.Dot(upHint), 0, 1e-6f);
	EXPECT_GT(top.Dot(upHint), 0);
	EXPECT_EQ(m.GetTranslation(), zoxVec3::vecZero);
	EXPECT_EQ(m.m[15], 1.0f);

	EXPECT_EQ(zoxMatrix(zoxVec3(5, 5, 5), zoxVec3(3, 6, 4.5f), upHint), m) << "looks from the second point to the first";

	// Parallel but not vertical: no right axis can be found.
	const zoxMatrix degenerate(zoxVec3(1, 0, 0), zoxVec3(2, 0, 0));
	// The cross product of parallel vectors is zero, and both rows built from it are expected to
	// be zero and not NaN. The result is not a rotation.
	EXPECT_EQ(degenerate.GetRow(0), zoxVec3::vecZero);
	EXPECT_EQ(degenerate.GetRow(2), zoxVec3::vecZero);
}

TEST(zoxMatrix, ProductsApplyTheLeftMatrixFirst) {
	const zoxMatrix a = SomeTransform();
	const zoxMatrix b = Translated(zoxMatrix(1.2f, zoxVec3(0, 0.6f, 0.8f)), zoxVec3(-1, 2, 3));
	for (const zoxVec3& p : kPoints) {
		// For affine matrices the full product and the shorter one must move points alike.
		EXPECT_TRUE(VecNear(p * (a * b), (p * a) * b, 1e-4f)) << Describe(p);
		EXPECT_TRUE(VecNear(p * (a | b), (p * a) * b, 1e-4f)) << Describe(p);
	}
}

TEST(zoxMatrix, AffineProductKeepsTheLeftFourthColumnInPlace) {
	zoxMatrix left = SomeTransform();
	// A fourth column unlike that of an affine matrix shows which product reads it and which one
	// leaves it alone.
	left.m[3] = 0.5f;
	left.m[7] = -1;
	left.m[11] = 2;
	left.m[15] = 3;
	zoxMatrix right = Translated(zoxMatrix(0.4f, 2), zoxVec3(1, 1, 1));
	right.m[7] = 1;  // ignored by the affine product, carried by the full one

	zoxMatrix pipe = left;
	// In place, only the first three columns are replaced and the left matrix keeps its own
	// fourth. The two-operand form below builds a new matrix, whose fourth column is 0, 0, 0, 1.
	pipe |= right;
	EXPECT_EQ(pipe.m[3], 0.5f);
	EXPECT_EQ(pipe.m[7], -1.0f);
	EXPECT_EQ(pipe.m[11], 2.0f);
	EXPECT_EQ(pipe.m[15], 3.0f);
	const zoxMatrix fresh = left | right;
	EXPECT_EQ(fresh.m[3], 0.0f);
	EXPECT_EQ(fresh.m[15], 1.0f);
	for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) {
		EXPECT_EQ(pipe.m[i], fresh.m[i]) << i;
	}

	zoxMatrix star = left;
	star *= right;
	EXPECT_TRUE(MatrixNear(star, left * right, 0));
	// The 1 set in the right matrix brings in the left's m[1], and the right's corner element of 1
	// carries over the old 0.5.
	EXPECT_NEAR(star.m[3], left.m[1] + 0.5f, 1e-6f) << "*= replaces the fourth column";
	EXPECT_NEAR(star.m[7], left.m[5] - 1.0f, 1e-6f);
}

TEST(zoxMatrix, RotateHelpersTurnTheWholeMatrix) {
	const zoxMatrix start = SomeTransform();
	for (int axis = 0; axis < 3; axis++) {
		zoxMatrix m = start;
		zoxMatrix& result = axis == 0 ? m.RotateX(0.9f) : (axis == 1 ? m.RotateY(0.9f) : m.RotateZ(0.9f));
		// The helpers change the matrix in place and return it, so calls can be chained.
		EXPECT_EQ(&result, &m);
		// The turn is multiplied on from the right and so comes after everything already in the
		// matrix, translation included.
		EXPECT_TRUE(MatrixNear(m, start * zoxMatrix(0.9f, axis), 1e-5f)) << "axis " << axis;
	}
	zoxMatrix moved = Translated(zoxMatrix(), zoxVec3(1, 0, 0));
	moved.RotateZ(PI / 2);
	// The offset itself is carried round, from (1, 0, 0) to (0, 1, 0).
	EXPECT_TRUE(VecNear(moved.GetTranslation(), zoxVec3(0, 1, 0), 1e-6f));

	const zoxVec3 axis(0, 0.6f, 0.8f);
	zoxMatrix rotated = start;
	rotated.Rotate(0.5f, axis);
	EXPECT_TRUE(MatrixNear(rotated, start | zoxMatrix(0.5f, axis), 0));
}

TEST(zoxMatrix, InvertTransposesWhenThereIsNoTranslation) {
	zoxMatrix m(0.2f, -0.7f, 1.4f);
	m.m[3] = 5;  // the fourth column moves into the fourth row too
	const zoxMatrix inverse = m.Invert();
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			// The comparison is exact because elements are only moved and nothing is calculated.
			// For a rotation the transpose is the inverse, as the product after the loop confirms.
			EXPECT_EQ(inverse.m[j * 4 + i], m.m[i * 4 + j]) << i << "," << j;
		}
	}
	EXPECT_TRUE(MatrixNear(zoxMatrix(0.2f, -0.7f, 1.4f).Invert() * zoxMatrix(0.2f, -0.7f, 1.4f), zoxMatrix(), 1e-6f));
}

TEST(zoxMatrix, InvertOfAnAffineTransformUndoesIt) {
	const zoxMatrix transforms[] = {
		SomeTransform(),
		Translated(zoxMatrix(), zoxVec3(1, 2, 3)),
		Translated(zoxMatrix(2.0f, zoxVec3(0.6f, 0, 0.8f)), zoxVec3(0, 0, -9)),
	};
	for (const zoxMatrix& m : transforms) {
		// Both orders are tried, since a wrongly inverted translation could cancel in one of them
		// only if it were right.
		EXPECT_TRUE(MatrixNear(m.Invert() * m, zoxMatrix(), 1e-5f));
		EXPECT_TRUE(MatrixNear(m * m.Invert(), zoxMatrix(), 1e-5f));
	}
	// Singular with a translation: handed back unchanged.
	zoxMatrix flat = Translated(zoxMatrix(), zoxVec3(1, 2, 3));
	// A row of zeros makes the determinant 0, and the translation keeps the matrix off the path
	// that merely transposes.
	flat.SetRow(2, zoxVec3::vecZero);
	EXPECT_EQ(flat.Invert(), flat);
}

TEST(zoxMatrix, InterpolateBlendsRotationAndTranslation) {
	// The start is already turned, so the blend has to work on the rotation between the two
	// matrices and not on the target's alone.
	const zoxMatrix from = Translated(zoxMatrix(0.3f, 0), zoxVec3(0, 0, 0));
	struct blendCase_s {
		const char* name;
		zoxMatrix to;
	};
	// The half turn and the missing turn are the hard rows: in both the sine of the angle is 0, so
	// the usual way of reading the axis from the differences of mirrored elements yields nothing.
	const blendCase_s cases[] = {
		{"quarter turn about Z", Translated(zoxMatrix(0.3f, 0) * zoxMatrix(PI / 2, 2), zoxVec3(2, 4, -6))},
		{"general turn", Translated(zoxMatrix(1.0f, -0.5f, 2.0f), zoxVec3(-1, 0, 1))},
		{"half turn", Translated(zoxMatrix(0.3f, 0) * zoxMatrix(PI, zoxVec3(0, 0.6f, 0.8f)), zoxVec3(1, 1, 1))},
		{"no turn", Translated(zoxMatrix(0.3f, 0), zoxVec3(5, 0, 0))},
	};
	for (const blendCase_s& c : cases) {
		zoxMatrix m = from;
		EXPECT_EQ(&m.Interpolate(c.to, 1.0f), &m);
		EXPECT_TRUE(MatrixNear(m, c.to, 1e-4f)) << c.name;
		m = from;
		m.Interpolate(c.to, 0.0f);
		EXPECT_TRUE(MatrixNear(m, from, 1e-5f)) << c.name;
	}
	zoxMatrix half = zoxMatrix();
	// Halfway to a quarter turn is π/4, and the translation goes straight from the origin to (1,
	// 0, 0).
	half.Interpolate(Translated(zoxMatrix(PI / 2, 2), zoxVec3(2, 0, 0)), 0.5f);
	EXPECT_TRUE(MatrixNear(half, Translated(zoxMatrix(PI / 4, 2), zoxVec3(1, 0, 0)), 1e-5f));
}

TEST(zoxMatrix, ExtractScaleMeasuresTheAxisRows) {
	zoxMatrix m(0.2f, -0.7f, 1.4f);
	m.SetRow(0, m.GetRow(0) * 2.0f);
	m.SetRow(1, m.GetRow(1) * 3.0f);
	m.SetRow(2, m.GetRow(2) * 0.25f);
	m.SetTranslation(zoxVec3(100, 100, 100));
	// The fast root's error is relative, so the tolerance is multiplied by 3, the largest scale.
	// The translation of 100 must not enter the lengths.
	EXPECT_TRUE(VecNear(m.ExtractScale(), zoxVec3(2, 3, 0.25f), 3 * kFastTolerance));
}

// Both branches of the conversion: small turns (positive trace) and turns
// near a half turn about each axis (each diagonal element largest in turn).
TEST(zoxMatrix, QuaternionRoundTripGivesTheSameRotation) {
	const zoxQuat rotations[] = {
		zoxQuat::identity,
		zoxQuat(0.5f, zoxVec3(0.6f, 0, 0.8f)),
		zoxQuat(0.3f, -1.2f, 2.2f),
		zoxQuat(3.0f, zoxVec3(1, 0, 0)),
		zoxQuat(3.0f, zoxVec3(0, 1, 0)),
		zoxQuat(3.0f, zoxVec3(0, 0, 1)),
		zoxQuat(PI, zoxVec3(0.48f, 0.6f, 0.64f)),
	};
	for (const zoxQuat& q : rotations) {
		const zoxMatrix m(q);
		// A quaternion and its negative describe the same rotation, so the two are compared as
		// rotations and not element by element.
		EXPECT_TRUE(SameRotation(m.ToQuat(), q, kFastTolerance)) << Describe(q);
		for (const zoxVec3& v : kPoints) {
			// A vector to the left of the quaternion turns as its matrix does; to the right it
			// turns the other way, as the transpose does.
			EXPECT_TRUE(VecNear(v * q, m.TransformVector(v), 1e-5f)) << Describe(q);
			EXPECT_TRUE(VecNear(q * v, m.Transpose().TransformVector(v), 1e-5f)) << Describe(q);
		}
	}
	EXPECT_LE(zoxMatrix(zoxQuat(0.5f, zoxVec3::vecUp)).ToQuat().w, 0.0f) << "a positive trace answers w <= 0";
}

TEST(zoxMatrix, PerspectiveMapsNearAndFarToTheClipRange) {
	struct projectionCase_s {
		float aspect, fovY, zNear, zFar;
	};
	const projectionCase_s cases[] = {{1, 90, 1, 3}, {16.0f / 9.0f, 60, 0.5f, 4096}, {0.75f, 110, 2, 100}};
	for (const projectionCase_s& c : cases) {
		zoxMatrix m;
		m.SetViewProjection(c.aspect, c.fovY, c.zNear, c.zFar);
		// Dividing by 360 instead of 180 halves the angle: a field of view of 90 degrees gives the
		// tangent of 45, which is 1.
		const float e = std::tan(c.fovY * PI / 360);
		// A view point at the top right corner of the near plane lands on (1, 1, −1).
		const float v[4] = {c.aspect * e * c.zNear, e * c.zNear, -c.zNear, 1};
		float clip[4];
		for (int j = 0; j < 4; j++) {
			// The product is written out because the fourth component is needed for the division
			// below.
			clip[j] = v[0] * m.m[j] + v[1] * m.m[4 + j] + v[2] * m.m[8 + j] + v[3] * m.m[12 + j];
		}
		EXPECT_NEAR(clip[3], c.zNear, 1e-6f) << "clip w = −z";
		EXPECT_NEAR(clip[0] / clip[3], 1, 1e-5f);
		EXPECT_NEAR(clip[1] / clip[3], 1, 1e-5f);
		EXPECT_NEAR(clip[2] / clip[3], -1, 1e-4f);
		// This is depth after the division for a point on the axis at the far plane. With near 1
		// and far 3, m[10] is −2 and m[14] is −3, so (6 − 3) / 3 = 1.
		const float farZ = (-c.zFar * m.m[10] + m.m[14]) / c.zFar;
		EXPECT_NEAR(farZ, 1, 1e-4f);
		EXPECT_EQ(m.m[15], 0.0f);

		zoxMatrix infinite;
		infinite.SetViewProjectionInfinite(c.aspect, c.fovY, c.zNear, c.zFar);
		// Given the same far distance, this variant is expected to produce the same matrix, up to
		// a tolerance that grows with the first element.
		EXPECT_TRUE(MatrixNear(infinite, m, 1e-5f * std::fabs(m.m[0]) + 1e-6f));
	}
}

TEST(zoxMatrix, OrthoMapsTheBoxCornersToTheClipCube) {
	zoxMatrix m;
	m.SetOrtho(-10, 30, 5, 25, 1, 11);
	// The view looks down negative Z, so a near distance of 1 lies at z = −1 and maps to −1.
	EXPECT_TRUE(VecNear(zoxVec3(-10, 5, -1) * m, zoxVec3(-1, -1, -1), 1e-6f));
	EXPECT_TRUE(VecNear(zoxVec3(30, 25, -11) * m, zoxVec3(1, 1, 1), 1e-6f));
	// The fourth component stays 1 at every depth, so there is no division and no perspective.
	EXPECT_EQ(m.m[15], 1.0f);
	EXPECT_EQ(m.m[11], 0.0f);
}
