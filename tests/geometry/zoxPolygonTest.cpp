/*
 * Tests polygons stored as loops of zoxVec5 vertices, position plus texture coordinates: building,
 * shape queries, vertex clean-up, merging, cutting by a plane, side and distance queries, and line
 * hits. The helpers at the top make the inputs and compare results vertex by vertex in order, so a
 * correct loop that begins at another vertex fails. Clip changes the polygon in place, while Split
 * and TryMerge leave it alone and hand out new ones. Facing follows the winding, counter-clockwise
 * seen from the front, and many results below depend on that.
 */
#include "geometry/zoxPolygon.h"

#include "geometry/zoxBound.h"
#include "geometry/zoxGeometryTestUtil.h"
#include "support/AssertRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using Points = std::vector<zoxVec3>;

zoxPolygon Make(const Points& points) {
	return zoxPolygon(points.data(), static_cast<uint32_t>(points.size()));
}

// Counter-clockwise about +Z; texture coordinates follow the position
// (s = x/2, t = y/2) so that cuts can be checked to carry them along.
zoxPolygon TexturedSquare() {
	zoxArray<zoxVec5> points;
	for (const zoxVec3& p : Points{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}) {
		points.Add(zoxVec5(p, p.x / 2, p.y / 2));
	}
	return zoxPolygon(points);
}

// Eight teeth above y = 1 over a base below it: a cut along y = 1 makes
// more pieces than a convex polygon ever could.
zoxPolygon Comb() {
	Points points;
	// Even x lies at y = 0 and odd x at y = 2, which makes 17 points with 8 tips and 9 valleys;
	// the two corners at y = -1 bring the total to 19. Each tooth crosses y = 1 twice.
	for (int x = 0; x <= 16; x++) {
		points.push_back(zoxVec3(float(x), x % 2 ? 2.0f : 0.0f, 0));
	}
	points.push_back(zoxVec3(16, -1, 0));
	points.push_back(zoxVec3(0, -1, 0));
	return Make(points);
}

::testing::AssertionResult VerticesAre(const zoxPolygon* polygon, const Points& expected, float tolerance = 1e-5f) {
	// Null is reported as a failure instead of being dereferenced, so the results of TryMerge,
	// Clip and Split can be passed straight in.
	if (!polygon) {
		return ::testing::AssertionFailure() << "no polygon";
	}
	std::string got;
	for (uint32_t i = 0; i < polygon->NumPoints(); i++) {
		got += Describe((*polygon)[i].ToVec3()) + " ";
	}
	// The count has to match first, since the loop below indexes the polygon by the length of the
	// expected list.
	if (polygon->NumPoints() != expected.size()) {
		return ::testing::AssertionFailure() << "got " << polygon->NumPoints() << " vertices: " << got;
	}
	for (uint32_t i = 0; i < expected.size(); i++) {
		if (!VecNear((*polygon)[i].ToVec3(), expected[i], tolerance)) {
			return ::testing::AssertionFailure() << "vertex " << i << " differs; got " << got;
		}
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult TextureFollowsPosition(const zoxPolygon& polygon) {
	for (uint32_t i = 0; i < polygon.NumPoints(); i++) {
		const zoxVec5& v = polygon[i];
		// A cut has to interpolate s and t with the position: a new vertex halfway along the
		// bottom edge, at x = 1, must have s = 0.5.
		if (std::fabs(v.s - v.x / 2) > 1e-5f || std::fabs(v.t - v.y / 2) > 1e-5f) {
			return ::testing::AssertionFailure() << "vertex " << i << " has (" << v.s << ", " << v.t << ")";
		}
	}
	return ::testing::AssertionSuccess();
}

TEST(zoxPolygonTest, ConstructionKeepsTheGivenVertices) {
	const zoxPolygon zeros(3);
	EXPECT_TRUE(VerticesAre(&zeros, Points{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));

	zoxArray<zoxVec3> positions;
	positions.Add(zoxVec3(1, 2, 3));
	positions.Add(zoxVec3(4, 5, 6));
	const zoxPolygon fromPositions(positions);
	EXPECT_TRUE(VerticesAre(&fromPositions, Points{{1, 2, 3}, {4, 5, 6}}));
	EXPECT_EQ(fromPositions[1].s, 0.0f);
	EXPECT_EQ(fromPositions[1].t, 0.0f);

	// The number passed to the array is its granularity, not a vertex count: one vertex is added,
	// and the value is followed through two constructions.
	zoxArray<zoxVec5> vertices(128);
	vertices.Add(zoxVec5(1, 2, 3, 0.25f, 0.75f));
	const zoxPolygon fromVertices(vertices);
	const zoxPolygon copied(fromVertices);
	EXPECT_TRUE(copied[0] == zoxVec5(1, 2, 3, 0.25f, 0.75f));
	EXPECT_EQ(copied.Points().Granularity(), 128u) << "a copy keeps the source's granularity";
}

TEST(zoxPolygonTest, PlaneConstructorLaysAHugeSquareOnThePlane) {
	const zoxPolygon fromPlane(zoxPlane(0, 0, 1, -5));
	const zoxPolygon fromNormal(zoxVec3(0, 0, 1), -5);
	const Points expected = {{-100000, 100000, 5}, {-100000, -100000, 5}, {100000, -100000, 5}, {100000, 100000, 5}};
	EXPECT_TRUE(VerticesAre(&fromPlane, expected));
	EXPECT_TRUE(VerticesAre(&fromNormal, expected));
	EXPECT_TRUE(PlaneNear(fromPlane.GetPlane(), zoxPlane(0, 0, 1, -5), 1e-6f));
	const float texture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (uint32_t i = 0; i < 4; i++) {
		EXPECT_EQ(fromPlane[i].s, texture[i][0]) << i;
		EXPECT_EQ(fromPlane[i].t, texture[i][1]) << i;
	}
}

TEST(zoxPolygonTest, BaseForPlaneLiesOnThePlaneFacingItsFront) {
	const zoxPlane planes[] = {
		{0, 0, -1, 3}, {1, 0, 0, 2}, {0.6f, 0, 0.8f, -1}, {-0.48f, 0.6f, 0.64f, 4},
	};
	// Scale 2 gives the plane as a scaling transform leaves it, normal not unit.
	for (const float scale : {1.0f, 2.0f}) {
		for (const zoxPlane& plane : planes) {
			zoxPolygon polygon;
			// The size is half the edge, so neighbouring vertices lie 20 apart. All checks use the
			// unit plane, even at scale 2, where a base that used d without allowing for the
			// normal's length would land off the plane.
			polygon.BaseForPlane(zoxPlane(plane.a * scale, plane.b * scale, plane.c * scale, plane.d * scale), 10);
			ASSERT_EQ(polygon.NumPoints(), 4u);
			for (uint32_t i = 0; i < 4; i++) {
				EXPECT_NEAR(plane.Distance(polygon[i].ToVec3()), 0.0f, 1e-4f)
					<< Describe(plane) << " scale " << scale << " vertex " << i;
			}
			EXPECT_TRUE(PlaneNear(polygon.GetPlane(), plane, 2e-3f)) << Describe(plane) << " scale " << scale;
			EXPECT_NEAR(polygon[0].ToVec3().Distance(polygon[1].ToVec3()), 20.0f, 0.1f)
				<< Describe(plane) << " scale " << scale;
		}
	}
}

TEST(zoxPolygonTest, BasicQueries) {
	zoxPolygon square = TexturedSquare();
	EXPECT_TRUE(VecNear(square.GetCenter(), zoxVec3(1, 1, 0), 0));
	EXPECT_TRUE(BoundNear(square.GetBounds(), zoxBound(0, 0, 0, 2, 2, 0), 0));
	EXPECT_TRUE(PlaneNear(square.GetPlane(), zoxPlane(0, 0, 1, 0), 1e-6f));

	square.Reverse();
	EXPECT_TRUE(VerticesAre(&square, Points{{0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}}));
	EXPECT_TRUE(PlaneNear(square.GetPlane(), zoxPlane(0, 0, -1, 0), 1e-6f));

	EXPECT_TRUE(PlaneNear(Make({{0, 0, 0}, {1, 0, 0}}).GetPlane(), zoxPlane(), 0)) << "fewer than 3 vertices";
	EXPECT_TRUE(VecNear(zoxPolygon().GetCenter(), zoxVec3(0, 0, 0), 0)) << "empty";
}

TEST(zoxPolygonTest, ShapeTests) {
	struct Case {
		const char* name;
		Points points;
		bool tiny;      // IsTiny(1)
		bool convex;
		bool irregular; // IsIrregular(0.01)
	};
	// Two long edges do not save a polygon from being tiny: the sliver has two of about 10 and one
	// of 0.5. Convex and irregular are separate questions, as the corner raised to z = 1 leaves
	// its polygon convex yet irregular. For the dented shape the fan's first triangle has a cross
	// product of +16 and its second -4. The empty polygon counts as tiny, convex and regular.
	const Case cases[] = {
		{"square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, false, true, false},
		{"sliver: two long edges", {{0, 0, 0}, {10, 0, 0}, {10, 0.5f, 0}}, true, true, false},
		{"small square", {{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}}, true, true, false},
		// The fan triangle (V0, V2, V3) turns over at the dent.
		{"dented", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}}, false, false, true},
		// Fanned from the dent itself, so no fan triangle turns over.
		{"dent within the slack", {{2, 0.02f, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}, {0, 0, 0}}, false, true, false},
		{"not flat", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}}, false, true, true},
		{"bow tie", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 3, 0}}, false, false, true},
		{"empty", {}, true, true, false},
	};
	for (const Case& c : cases) {
		const zoxPolygon polygon = Make(c.points);
		EXPECT_EQ(polygon.IsTiny(1), c.tiny) << c.name;
		EXPECT_EQ(polygon.IsConvex(), c.convex) << c.name;
		EXPECT_EQ(polygon.IsIrregular(0.01f), c.irregular) << c.name;
	}
}

TEST(zoxPolygonTest, RemoveEqualPoints) {
	struct Case {
		const char* name;
		Points points;
		Points expected;
	};
	// A vertex goes when it lies within the tolerance of the one before it, and the one before the
	// first is the last. That is why the closing duplicate removes (0, 0, 0) and keeps (0, 0,
	// 0.005), while the duplicated corner keeps (2, 0, 0).
	const Case cases[] = {
		{"duplicated corner", {{0, 0, 0}, {2, 0, 0}, {2, 0.001f, 0}, {2, 2, 0}, {0, 2, 0}},
			{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"the first is compared with the last", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0.005f}},
			{{2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0.005f}}},
		{"three in a row", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 2, 0}},
			{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
		{"nothing close", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
		{"all the same: one stays", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{1, 1, 1}}},
	};
	for (const Case& c : cases) {
		zoxPolygon polygon = Make(c.points);
		polygon.RemoveEqualPoints(0.01f);
		EXPECT_TRUE(VerticesAre(&polygon, c.expected)) << c.name;
	}
}

TEST(zoxPolygonTest, RemoveColinearPoints) {
	struct Case {
		const char* name;
		Points points;
		float e;
		Points expected;
	};
	// A middle vertex is dropped when it barely bends the edge: a sideways step of 0.002 goes and
	// 0.05 stays with e = 0.01. The triangle survives even e = 100, so removal does not go below
	// three vertices.
	const Case cases[] = {
		{"midpoints", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}, {0, 2, 0}}, 0.01f,
			{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"bend within e", {{0, 0, 0}, {1, 0.002f, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 0.01f,
			{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"bend beyond e", {{0, 0, 0}, {1, 0.05f, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 0.01f,
			{{0, 0, 0}, {1, 0.05f, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"a triangle is left alone", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, 100, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}},
	};
	for (const Case& c : cases) {
		zoxPolygon polygon = Make(c.points);
		polygon.RemoveColinearPoints(zoxVec3(0, 0, 1), c.e);
		EXPECT_TRUE(VerticesAre(&polygon, c.expected)) << c.name;
	}
}

TEST(zoxPolygonTest, TryMergeAcrossASharedEdge) {
	const Points left = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
	const Points right = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
	const zoxVec3 up(0, 0, 1);
	const zoxVec3 down(0, 0, -1);
	struct Case {
		const char* name;
		Points self, other;
		// Bends at the joints are judged against this: the bent outline is accepted with down and
		// refused with up, while straight joints pass with either.
		zoxVec3 normal;
		// True leaves straight joints in the loop, giving 6 vertices for two squares; false drops
		// them and gives 4.
		bool keep;
		bool merged;
		Points expected;
	};
	// The shared edge has to run in opposite directions, (1, 0) to (1, 1) in self and back in
	// other, as it does for neighbours with the same winding. The result starts at the edge's end
	// in self, goes round self, then continues round other from other's own copy of the joint,
	// which is why (1.05, 0, 0) appears in the merged loop.
	const Case cases[] = {
		{"squares, keep", left, right, up, true, true,
			{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}},
		{"squares, straight joints dropped", left, right, up, false, true,
			{{0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}}},
		{"squares, other normal", left, right, down, false, true, {{0, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}}},
		{"matching within 0.1", left, {{1.05f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.05f, 0.95f, 0}}, up, true, true,
			{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1.05f, 0, 0}, {2, 0, 0}, {2, 1, 0}}},
		{"bent joints with the downward normal", left, {{1, 1, 0}, {1, 0, 0}, {2, 0.5f, 0}}, down, false, true,
			{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0.5f, 0}}},
		{"bent joints refused with the upward normal", left, {{1, 1, 0}, {1, 0, 0}, {2, 0.5f, 0}}, up, true, false,
			{}},
		{"edge running the same way", left, {{1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {1, 0, 0}}, up, true, false, {}},
		{"apart", left, {{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}}, up, true, false, {}},
		{"empty self", {}, right, up, true, false, {}},
		{"empty other", left, {}, up, true, false, {}},
	};
	for (const Case& c : cases) {
		const zoxPolygon self = Make(c.self);
		// The caller owns what TryMerge returns, and a refused merge returns null.
		const std::unique_ptr<zoxPolygon> merged(self.TryMerge(Make(c.other), c.normal, c.keep));
		if (!c.merged) {
			EXPECT_EQ(merged, nullptr) << c.name;
			continue;
		}
		EXPECT_TRUE(VerticesAre(merged.get(), c.expected)) << c.name;
	}
}

TEST(zoxPolygonTest, ClipKeepsTheFrontPart) {
	const float half = std::sqrt(0.5f);
	struct Case {
		const char* name;
		zoxPlane plane;
		bool kept;
		Points expected;
	};
	// The first plane keeps the half with x >= 1 and adds vertices where the edges cross x = 1.
	// The diagonal plane x = y passes through two corners, which are kept as they are with no
	// crossing added.
	const Case cases[] = {
		{"straight cut", {1, 0, 0, -1}, true, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}}},
		{"cut through two corners", {half, -half, 0, 0}, true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}},
		{"wholly behind", {1, 0, 0, -5}, false, {}},
		{"wholly in front", {1, 0, 0, 5}, true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"lying in the plane", {0, 0, 1, 0}, true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"within epsilon counts as on", {0, 0, 1, 0.005f}, true, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
	};
	for (const Case& c : cases) {
		zoxPolygon polygon = TexturedSquare();
		zoxPolygon* result = polygon.Clip(c.plane, false, 0.01f);
		if (!c.kept) {
			EXPECT_EQ(result, nullptr) << c.name;
			continue;
		}
		// Clip returns the same object after changing it, so a kept result is not a second polygon
		// to free.
		EXPECT_EQ(result, &polygon) << c.name;
		EXPECT_TRUE(VerticesAre(result, c.expected)) << c.name;
		EXPECT_TRUE(TextureFollowsPosition(polygon)) << c.name;
	}
}

TEST(zoxPolygonTest, ClipLeavesAPolygonThatWouldOverflowUnchanged) {
	zoxPolygon comb = Comb();
	EXPECT_EQ(comb.Clip(zoxPlane(0, 1, 0, -1), false, 0.01f), &comb);
	// The refused cut returns the polygon too, so the pointer cannot tell it from a successful
	// one; the unchanged count of 19 does, as the front part would have 24.
	EXPECT_EQ(comb.NumPoints(), 19u);
	EXPECT_EQ(comb[1].y, 2.0f);
}

TEST(zoxPolygonTest, SplitSendsEachVertexToItsSide) {
	const float half = std::sqrt(0.5f);
	struct Case {
		const char* name;
		zoxPlane plane;
		int result;
		Points front, back; // empty: no part
	};
	const Points square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
	// Corners on the plane belong to both parts, so the diagonal cut gives two triangles and
	// PSIDE_CROSS without a new vertex. A polygon in the plane is not reported as on: it goes to
	// the front when its normal agrees with the plane's and to the back when it is opposite.
	const Case cases[] = {
		{"straight cut", {1, 0, 0, -1}, PSIDE_CROSS, {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}},
			{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}},
		{"on-plane corners go to both, with no crossing", {half, -half, 0, 0}, PSIDE_CROSS,
			{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {{0, 0, 0}, {2, 2, 0}, {0, 2, 0}}},
		{"wholly in front", {1, 0, 0, 5}, PSIDE_FRONT, square, {}},
		{"wholly behind", {1, 0, 0, -5}, PSIDE_BACK, {}, square},
		{"in the plane, same facing", {0, 0, 1, 0}, PSIDE_FRONT, square, {}},
		{"in the plane, opposite facing", {0, 0, -1, 0}, PSIDE_BACK, {}, square},
		{"within epsilon of the plane", {0, 0, 1, 0.005f}, PSIDE_FRONT, square, {}},
	};
	for (const Case& c : cases) {
		const zoxPolygon polygon = TexturedSquare();
		// Stale parts from an earlier call must not survive.
		zoxSharedPtr<zoxPolygon> front(new zoxPolygon(5));
		zoxSharedPtr<zoxPolygon> back(new zoxPolygon(5));
		EXPECT_EQ(polygon.Split(c.plane, front, back, 0.01f), c.result) << c.name;
		if (c.front.empty()) {
			EXPECT_FALSE(front.IsValid()) << c.name;
		} else {
			EXPECT_TRUE(VerticesAre(front.Get(), c.front)) << c.name;
			EXPECT_TRUE(TextureFollowsPosition(*front)) << c.name;
		}
		if (c.back.empty()) {
			EXPECT_FALSE(back.IsValid()) << c.name;
		} else {
			EXPECT_TRUE(VerticesAre(back.Get(), c.back)) << c.name;
			EXPECT_TRUE(TextureFollowsPosition(*back)) << c.name;
		}
	}
}

TEST(zoxPolygonTest, SplitOfAPolygonFarFromConvexReportsButKeepsEveryPiece) {
	AssertRecorder asserts;
	zoxSharedPtr<zoxPolygon> front;
	zoxSharedPtr<zoxPolygon> back;
	EXPECT_EQ(Comb().Split(zoxPlane(0, 1, 0, -1), front, back, 0.01f), PSIDE_CROSS);
	ASSERT_EQ(asserts.Conditions().size(), 1u);
	// Compared as text: renaming a variable or rewording the assertion in Split breaks this line
	// too.
	EXPECT_EQ(asserts.Conditions()[0], "pFront->NumPoints() <= maxPts && pBack->NumPoints() <= maxPts");
	EXPECT_EQ(front->NumPoints(), 24u); // 8 tips and 16 crossings
	EXPECT_EQ(back->NumPoints(), 27u);  // 11 base vertices and 16 crossings
}

TEST(zoxPolygonTest, PlaneSideOfTheWholePolygon) {
	const Points square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
	struct Case {
		const char* name;
		Points points;
		zoxPlane plane;
		bool facing;
		int expected;
	};
	// With facing set, a polygon in the plane and turned the same way is BACK, the reverse of
	// Split, which sends it to the front. Vertices on the plane do not count against a side: with
	// x = 0 as the plane, two vertices lie on it, two are at x = 2, and the answer is FRONT.
	const Case cases[] = {
		{"in front", square, {1, 0, 0, 5}, false, PSIDE_FRONT},
		{"behind", square, {1, 0, 0, -5}, false, PSIDE_BACK},
		{"crossing", square, {1, 0, 0, -1}, false, PSIDE_CROSS},
		{"touching from the front", square, {1, 0, 0, 0}, false, PSIDE_FRONT},
		{"in the plane", square, {0, 0, 1, 0}, false, PSIDE_ON},
		{"in the plane facing the same way is BACK", square, {0, 0, 1, 0}, true, PSIDE_BACK},
		{"in the plane facing the other way is FRONT", square, {0, 0, -1, 0}, true, PSIDE_FRONT},
		{"empty", {}, {0, 0, 1, 0}, false, PSIDE_ON},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(Make(c.points).PlaneSide(c.plane, c.facing, 0.01f), c.expected) << c.name;
	}
}

TEST(zoxPolygonTest, PlaneDistanceIsTheNearestVertexOrZeroAcross) {
	struct Case {
		std::vector<float> heights;
		float expected;
	};
	// The sign tells the side and the size is that of the nearest vertex; a vertex on the plane or
	// vertices on both sides give 0. With no vertices the answer is 1e30, which reads as very far
	// away.
	const Case cases[] = {
		{{2, 3, 5}, 2},
		{{-2, -3, -5}, -2},
		{{-1, 1}, 0},
		{{0, 3}, 0},
		{{}, 1e30f},
	};
	const zoxPlane ground(0, 0, 1, 0);
	for (const Case& c : cases) {
		Points points;
		for (float z : c.heights) {
			points.push_back(zoxVec3(float(points.size()), 0, z));
		}
		EXPECT_EQ(Make(points).PlaneDistance(ground), c.expected) << "vertices: " << c.heights.size();
	}
}

TEST(zoxPolygonTest, PointInRangeProjectsOntoThePolygon) {
	const zoxPolygon square = TexturedSquare();
	struct Case {
		const char* name;
		zoxVec3 point;
		bool expected;
	};
	// The point is moved along the normal onto the plane first, so height does not matter: (1, 1,
	// 40) counts as (1, 1, 0). The border belongs to the polygon.
	const Case cases[] = {
		{"centre", {1, 1, 0}, true},
		{"above the centre", {1, 1, 40}, true},
		{"on an edge", {2, 1, 0}, true},
		{"beyond an edge", {2.5f, 1, 0}, false},
		{"beyond a corner", {-0.1f, -0.1f, -3}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(square.PointInRange(c.point), c.expected) << c.name;
	}
	EXPECT_FALSE(Make({{0, 0, 0}, {1, 0, 0}}).PointInRange(zoxVec3(0.5f, 0, 0)));
}

TEST(zoxPolygonTest, LineIntersectWalksTheFan) {
	// A pentagon, so the later fan triangles are exercised too.
	const zoxPolygon pentagon = Make({{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {1, 3, 0}, {-1, 2, 0}});
	struct Case {
		const char* name;
		zoxVec3 start, end;
		float frac;
		float radius;
		bool hit;
		float newFrac;
		zoxVec3 point;
	};
	const zoxVec3 none(9, 9, 9);
	// The incoming frac is the nearest hit so far: a crossing at 0.5 is not nearer than 0.3, so it
	// is refused and nothing is written. A radius moves both the plane and the edges outwards:
	// going from z = 4 to -4 the move stops at z = 0.5, (4 - 0.5) / 8 = 0.4375, and y = -0.1 now
	// lies inside the edge. The upward move passes through because it comes from behind.
	const Case cases[] = {
		{"down through the first triangle", {1, 0.5f, 4}, {1, 0.5f, -4}, 1, 0, true, 0.5f, {1, 0.5f, 0}},
		{"down through the last triangle", {-0.5f, 1.8f, 4}, {-0.5f, 1.8f, -4}, 1, 0, true, 0.5f,
			{-0.5f, 1.8f, 0}},
		{"up from behind", {1, 1, -4}, {1, 1, 4}, 1, 0, false, 1, none},
		{"beside", {5, 5, 4}, {5, 5, -4}, 1, 0, false, 1, none},
		{"a nearer hit already known", {1, 1, 4}, {1, 1, -4}, 0.3f, 0, false, 0.3f, none},
		{"just outside an edge, radius 0", {1, -0.1f, 4}, {1, -0.1f, -4}, 1, 0, false, 1, none},
		{"just outside an edge, radius 0.5", {1, -0.1f, 4}, {1, -0.1f, -4}, 1, 0.5f, true, 0.4375f,
			{1, -0.1f, 0.5f}},
	};
	for (const Case& c : cases) {
		float frac = c.frac;
		zoxVec3 point = none;
		EXPECT_EQ(pentagon.LineIntersect(c.start, c.end, frac, &point, c.radius), c.hit) << c.name;
		EXPECT_NEAR(frac, c.newFrac, 1e-5f) << c.name;
		EXPECT_TRUE(VecNear(point, c.point, 1e-5f)) << c.name;
	}
	float frac = 1;
	// Fewer than three vertices form no fan triangle, so there is nothing to hit even though this
	// line passes straight through a vertex. The point and the radius can be left out.
	EXPECT_FALSE(Make({{0, 0, 0}, {1, 0, 0}}).LineIntersect(zoxVec3(0, 0, 1), zoxVec3(0, 0, -1), frac));
}

}
