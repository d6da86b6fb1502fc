/*
 * Checks a box that may be turned, whose six sides are reached through pointers to its own eight
 * corners. Since those pointers are addresses inside the object, the copy tests make sure that
 * each new box refers to itself and not to its source. The other tests ask about points and
 * segments through the side planes, where a negative distance means inside, and show how a margin
 * or radius shifts the answer. The last ones change the corners and check that the sides follow.
 */
#include "geometry/zoxBox.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxGeometryTestUtil.h"
#include "math/zoxMatrix.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const zoxBound kUnitBound(0, 0, 0, 1, 1, 1);

// Every quad pointer must aim at this box's own corner of the shared table.
::testing::AssertionResult PointsIntoItself(const zoxBox& box) {
	// Indices follow the corner order of zoxBound::ToVectors, and rows follow the side numbers.
	// Within a row, entries 0 and 3 are diagonal opposites, so the four zigzag over the face
	// instead of going round it: the first row visits x, y at (0, 1), (1, 1), (0, 0), (1, 0) on
	// the unit box.
	static const int kCorners[6][4] = {
		{6, 5, 2, 1}, {3, 0, 7, 4}, {2, 1, 3, 0}, {5, 6, 4, 7}, {1, 5, 0, 4}, {6, 2, 7, 3},
	};
	for (int side = 0; side < 6; side++) {
		for (int k = 0; k < 4; k++) {
			// Addresses are compared, not values, because two equal boxes have equal corners and a
			// pointer into the wrong one would go unnoticed.
			if (box.m_pQuads[side][k] != &box.m_vCorners[kCorners[side][k]]) {
				return ::testing::AssertionFailure() << "side " << side << " corner " << k
					<< " does not point at this box's corner " << kCorners[side][k];
			}
		}
	}
	return ::testing::AssertionSuccess();
}

TEST(zoxBoxTest, SidePlanesOfABoundFaceOutwards) {
	const zoxBox box(kUnitBound);
	// Sides 2 and 3 are -Y then +Y, the reverse of the order zoxBound::ToPlanes gives, so a side
	// number cannot be used as an index into those planes.
	const zoxPlane expected[zoxBox::NUM_SIDES] = {
		{0, 0, 1, -1},  // top
		{0, 0, -1, 0},  // bottom
		{0, -1, 0, 0},  // back
		{0, 1, 0, -1},  // front
		{1, 0, 0, -1},  // right
		{-1, 0, 0, 0},  // left
	};
	for (int side = 0; side < zoxBox::NUM_SIDES; side++) {
		EXPECT_TRUE(PlaneNear(box.GetPlaneFromSide(static_cast<zoxBox::boxSide_t>(side)), expected[side], 1e-6f))
			<< "side " << side;
	}
}

TEST(zoxBoxTest, CopiesPointAtTheirOwnCorners) {
	zoxBox original(kUnitBound);
	const zoxBox copied(original);
	zoxBox assigned;
	assigned = original;
	const zoxBox moved = original + zoxVec3(1, 0, 0);
	const zoxBox turned = original * zoxMatrix(0.3f, 2);

	// The original changing afterwards must not show through the copies.
	original += zoxVec3(50, 50, 50);

	// The box is held by reference so that the objects made above are checked themselves; a box
	// held by value would be yet another copy with pointers of its own.
	struct Case {
		const char* name;
		const zoxBox& box;
	};
	const Case cases[] = {{"copy", copied}, {"assigned", assigned}, {"+ vector", moved}, {"* matrix", turned}};
	for (const Case& c : cases) {
		EXPECT_TRUE(PointsIntoItself(c.box)) << c.name;
	}
	// The original's top is now at z = 51, so a copy still reading its corners would give d = -51
	// instead of -1.
	EXPECT_TRUE(PlaneNear(copied.GetPlaneFromSide(zoxBox::SIDE_TOP), zoxPlane(0, 0, 1, -1), 1e-6f));
	EXPECT_TRUE(PlaneNear(assigned.GetPlaneFromSide(zoxBox::SIDE_TOP), zoxPlane(0, 0, 1, -1), 1e-6f));

	// A bitwise copy is fixed by SetQuadPointers.
	zoxBox relocated;
	// Copying the bytes keeps the old addresses, so the quads of relocated still aim at the
	// corners of copied until they are set again.
	std::memcpy(static_cast<void*>(&relocated), static_cast<const void*>(&copied), sizeof(zoxBox));
	EXPECT_FALSE(PointsIntoItself(relocated));
	relocated.SetQuadPointers();
	EXPECT_TRUE(PointsIntoItself(relocated));
}

TEST(zoxBoxTest, PointInsideUsesEverySideAndPointInside2DOnlyTheWalls) {
	const zoxBox box(kUnitBound);
	struct Case {
		zoxVec3 point;
		float margin;
		bool inside;
		bool inside2D;
	};
	// A point is inside when its distance to each tested side is below the margin. At x = 1.5 the
	// right side is 0.5 away, which passes with margin 0.6 but not 0; at x = 0.9 the distance is
	// -0.1, which is not below -0.2.
	const Case cases[] = {
		{{0.5f, 0.5f, 0.5f}, 0, true, true},
		{{0.5f, 0.5f, 1.5f}, 0, false, true},
		{{0.5f, 0.5f, 7}, 0, false, true},
		{{1.5f, 0.5f, 0.5f}, 0, false, false},
		{{1.5f, 0.5f, 0.5f}, 0.6f, true, true},
		{{1, 0.5f, 0.5f}, 0, false, false},   // on a face: distance 0 is not below the margin
		{{0.9f, 0.5f, 0.5f}, -0.2f, false, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(box.PointInside(c.point, c.margin), c.inside) << Describe(c.point) << " margin " << c.margin;
		EXPECT_EQ(box.PointInside2D(c.point, c.margin), c.inside2D) << Describe(c.point) << " margin " << c.margin;
	}
}

TEST(zoxBoxTest, SideTestsAgainstOnePlane) {
	const zoxBox box(kUnitBound);
	// True means behind the side's plane. The plane has no edges, so x = y = 5 makes no
	// difference, and a point exactly on it gives false.
	EXPECT_TRUE(box.GetSideFromSide(zoxBox::SIDE_TOP, zoxVec3(5, 5, 0.5f)));
	EXPECT_FALSE(box.GetSideFromSide(zoxBox::SIDE_TOP, zoxVec3(0.5f, 0.5f, 1)));
	EXPECT_TRUE(box.LineIntersects(zoxBox::SIDE_TOP, zoxVec3(9, 9, 0), zoxVec3(9, 9, 2))) << "extent not tested";
	// The segment crosses when its ends fall on different sides. Starting on the plane counts as
	// outside and z = 0.5 as inside, so this one crosses, while z = 2 to z = 1 below has both ends
	// outside.
	EXPECT_TRUE(box.LineIntersects(zoxBox::SIDE_TOP, zoxVec3(0, 0, 1), zoxVec3(0, 0, 0.5f))) << "on counts as outside";
	EXPECT_FALSE(box.LineIntersects(zoxBox::SIDE_TOP, zoxVec3(0, 0, 2), zoxVec3(0, 0, 1)));
}

TEST(zoxBoxTest, PointOnSideProjectsOntoTheQuad) {
	const zoxBox box(kUnitBound);
	struct Case {
		zoxBox::boxSide_t side;
		zoxVec3 point;
		bool expected;
	};
	// Distance from the face does not matter, only where the point lands on it. The quad's own
	// corner counts as on the side, and in the last row z = 1.01 lands just past the edge.
	const Case cases[] = {
		{zoxBox::SIDE_TOP, {0.5f, 0.5f, 7}, true},
		{zoxBox::SIDE_TOP, {0.2f, 0.9f, -3}, true},
		{zoxBox::SIDE_TOP, {1, 1, 1}, true},
		{zoxBox::SIDE_TOP, {1.5f, 0.5f, 7}, false},
		{zoxBox::SIDE_LEFT, {-4, 0.5f, 0.5f}, true},
		{zoxBox::SIDE_LEFT, {-4, 0.5f, 1.01f}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(box.PointOnSide(c.side, c.point), c.expected) << "side " << c.side << " " << Describe(c.point);
	}
}

TEST(zoxBoxTest, TriangleTestWithRadius) {
	const zoxVec3 a(0, 0, 0), b(10, 0, 0), c(0, 10, 0);
	const zoxVec3 up(0, 0, 1);
	struct Case {
		const char* name;
		zoxVec3 point;
		float radius;
		bool expected;
	};
	// Near corners the straight distance decides: (-0.3, -0.3) is about 0.42 from a and passes
	// with radius 0.5, while (-1, -1) is about 1.41 away and fails. At b, (10.2, -0.1) is about
	// 0.22 away and (11, -1) again about 1.41.
	const Case cases[] = {
		{"inside", {2, 2, 0}, 0, true},
		{"on an edge", {5, 0, 0}, 0, true},
		{"just outside an edge, radius 0 is strict", {5, -0.01f, 0}, 0, false},
		{"just outside an edge, with a radius", {5, -0.01f, 0}, 0.5f, true},
		{"alongside an edge within its length", {5, -9, 0}, 0.5f, true},
		{"alongside an edge beyond its length", {5, -11, 0}, 0.5f, false},
		{"beyond a corner, within the radius", {-0.3f, -0.3f, 0}, 0.5f, true},
		{"beyond a corner, outside the radius", {-1, -1, 0}, 0.5f, false},
		{"beyond the far corner, outside the radius", {11, -1, 0}, 0.5f, false},
		{"beyond the far corner, within the radius", {10.2f, -0.1f, 0}, 0.5f, true},
	};
	for (const Case& k : cases) {
		EXPECT_EQ(zoxBox::PointInTriangle(a, b, c, up, k.point, k.radius), k.expected) << k.name;
	}
}

// Unlike zoxBound::Intersect, which reports a hit at fraction 0 when the start is inside, a
// segment starting inside this box and leaving it is a miss.
TEST(zoxBoxTest, IntersectCountsOnlyEnteringSegments) {
	const zoxBox box(kUnitBound);
	struct Case {
		const char* name;
		zoxVec3 start, end;
		float radius;
		bool hit;
		float frac;
		zoxVec3 normal;
	};
	const zoxVec3 none(0, 0, 0);
	// A radius also moves the face plane outwards. In the last row the top is met at z = 1 + 0.5 =
	// 1.5, so the fraction is (3 - 1.5) / 4 = 0.375, where the first row without a radius has (3 -
	// 1) / 4 = 0.5.
	const Case cases[] = {
		{"down into the top", {0.5f, 0.5f, 3}, {0.5f, 0.5f, -1}, 0, true, 0.5f, {0, 0, 1}},
		{"into the left side", {-1, 0.25f, 0.75f}, {1, 0.25f, 0.75f}, 0, true, 0.5f, {-1, 0, 0}},
		{"leaving through the top", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 3}, 0, false, 1, none},
		{"beside the box", {1.2f, 0.5f, 3}, {1.2f, 0.5f, -1}, 0, false, 1, none},
		{"beside the box within the radius of an edge", {1.2f, 0.5f, 3}, {1.2f, 0.5f, -1}, 0.5f, true, 0.375f,
			{0, 0, 1}},
	};
	for (const Case& c : cases) {
		// Starting at 0 shows that the reset takes place: a miss must come back as 1, and a hit at
		// 0.5 could not replace a nearer 0.
		float frac = 0.0f;
		zoxVec3 normal;
		EXPECT_EQ(box.Intersect(c.start, c.end, frac, &normal, true, c.radius), c.hit) << c.name;
		EXPECT_NEAR(frac, c.frac, 1e-6f) << c.name;
		EXPECT_TRUE(VecNear(normal, c.normal, 1e-6f)) << c.name;
	}

	// Leaving through a face is not a hit for that face.
	float frac = 1.0f;
	EXPECT_FALSE(box.IntersectSide(zoxBox::SIDE_TOP, zoxVec3(0.5f, 0.5f, 0.5f), zoxVec3(0.5f, 0.5f, 3), frac));
	// Without reset an earlier, nearer hit stands.
	frac = 0.1f;
	// This segment meets the top at 0.5, which is farther than the 0.1 passed in, so the call
	// reports no hit and leaves the fraction alone. The normal is optional and may be null.
	EXPECT_FALSE(box.Intersect(zoxVec3(0.5f, 0.5f, 3), zoxVec3(0.5f, 0.5f, -1), frac, nullptr, false));
	EXPECT_FLOAT_EQ(frac, 0.1f);
}

TEST(zoxBoxTest, ScaleGrowsEveryFace) {
	zoxBox box(kUnitBound);
	// The argument acts as a distance and not a factor: each face moves out by 0.5, so an edge of
	// length 1 becomes 2.
	box.Scale(0.5f);
	zoxVec3 expected[8];
	zoxBound(-0.5f, -0.5f, -0.5f, 1.5f, 1.5f, 1.5f).ToVectors(expected);
	// Comparing index by index also ties the box's corner numbering to that of ToVectors, which
	// the quad table relies on.
	for (int i = 0; i < 8; i++) {
		EXPECT_TRUE(VecNear(box.m_vCorners[i], expected[i], 1e-6f)) << "corner " << i;
	}
}

TEST(zoxBoxTest, MovingAndTransformingTheCorners) {
	zoxMatrix m(0.5f, 2);
	m.SetTranslation(zoxVec3(4, 5, 6));
	const zoxBox box(kUnitBound);
	zoxBox plus(box), minus(box), times(box);
	plus += zoxVec3(1, 2, 3);
	minus -= zoxVec3(1, 2, 3);
	times *= m;
	const zoxBox plusNew = box + zoxVec3(1, 2, 3);
	const zoxBox minusNew = box - zoxVec3(1, 2, 3);
	const zoxBox timesNew = box * m;
	for (int i = 0; i < 8; i++) {
		// The untouched box supplies the reference corners. Both forms of each operator must match
		// them exactly, so the tolerance is 0.
		const zoxVec3& corner = box.m_vCorners[i];
		EXPECT_TRUE(VecNear(plus.m_vCorners[i], corner + zoxVec3(1, 2, 3), 0.0f)) << i;
		EXPECT_TRUE(VecNear(plusNew.m_vCorners[i], corner + zoxVec3(1, 2, 3), 0.0f)) << i;
		EXPECT_TRUE(VecNear(minus.m_vCorners[i], corner - zoxVec3(1, 2, 3), 0.0f)) << i;
		EXPECT_TRUE(VecNear(minusNew.m_vCorners[i], corner - zoxVec3(1, 2, 3), 0.0f)) << i;
		EXPECT_TRUE(VecNear(times.m_vCorners[i], m.TransformPoint(corner), 0.0f)) << i;
		EXPECT_TRUE(VecNear(timesNew.m_vCorners[i], m.TransformPoint(corner), 0.0f)) << i;
	}
	// The turned box still answers through its sides.
	EXPECT_TRUE(times.PointInside(m.TransformPoint(zoxVec3(0.5f, 0.5f, 0.5f)), 0));
	// Turning and moving keep distances, so this point is still 0.5 beyond the right side, as x =
	// 1.5 was before the transform.
	EXPECT_FALSE(times.PointInside(m.TransformPoint(zoxVec3(1.5f, 0.5f, 0.5f)), 0));
}

}
