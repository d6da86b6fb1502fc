// The BSP compiler: what it keeps of the polygons it is given, how it picks
// its splitters, the portal chains and links, the files it writes as the
// game's readers see them, and the trees' behaviour on the fixture rooms
// (two boxes joined by an opening, an L-shaped room, a room of pillars).
#include "zoxBSPRoomPolygons.h"
#include "zoxMorvaneBSPCompiler.h"

#include "game/level/zoxMorvaneLevelBSP.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Hand-made polygons go into a compiler as faces or as portals, BuildBSP turns them into trees and
// pairs the portals, and the tests check the outcome in two ways. Some look straight at the
// compiler's own nodes and portals. Others pass through the fixture's WriteAndRead, which saves
// both files and parses them into the shared collision and portals members for point queries and
// sweeps. Polygons therefore have to be added before the build, and the build has to come before
// writing or dumping. File names are relative, so they depend on the temporary working directory
// that the fixture sets.
typedef zoxMorvaneBSPCompiler::node_s node_s;
typedef zoxMorvaneBSPCompiler::portal_s portal_s;

// The order of the points decides which way the polygon faces: (0,0,3), (10,0,3), (0,10,3) gives
// the normal +z and the plane z - 3 = 0. Listing the same points the other way round flips it. The
// returned pointer owns the polygon.
zoxSharedPtr<zoxPolygon> Polygon(std::initializer_list<zoxVec3> points) {
	zoxPolygon* polygon = new zoxPolygon();
	for (const zoxVec3& p : points) {
		polygon->AddPoint(zoxVec5(p));
	}
	return zoxSharedPtr<zoxPolygon>(polygon);
}

// Two 1024-unit rooms side by side along y, joined by a 256×256 opening in
// the wall y = 1024 that they share.
void TwoRooms(zoxBSPRoomPolygons::room_s& first, zoxBSPRoomPolygons::room_s& second) {
	zoxBSPRoomPolygons::opening_s door;
	// With axis 1 the opening lies in a wall of constant y, which leaves z and x as the B and C
	// ranges below.
	door.axis = 1;
	door.lowB = 0.0f;  // z
	door.highB = 256.0f;
	door.lowC = 384.0f;  // x
	door.highC = 640.0f;
	door.atMax = true;
	zoxBSPRoomPolygons::AddBox(first, {0, 0, 0}, {1024, 1024, 512}, &door, 1);
	// The shared wall is the first box's upper y side but the second box's lower one. Only this
	// flag changes, so both holes have the same rectangle and the portals filling them can pair
	// up.
	door.atMax = false;
	zoxBSPRoomPolygons::AddBox(second, {0, 1024, 0}, {1024, 2048, 512}, &door, 1);
}

class zoxMorvaneBSPCompilerTest : public ::testing::Test {
protected:
	void SetUp() override {
		folder = NewTestFolder("bspcompiler");
		// The old directory has to be read before the switch, or TearDown would have nothing to
		// return to.
		previous = std::filesystem::current_path();
		std::filesystem::current_path(folder);
	}
	void TearDown() override {
		// Leave the folder before deleting it: some platforms refuse to remove the current
		// directory, and the next test needs one that exists.
		std::filesystem::current_path(previous);
		RemoveTestFolder(folder);
	}

	// Writes both files and reads them back with the game's readers.
	void WriteAndRead(const zoxMorvaneBSPCompiler& compiler) {
		// A failed ASSERT returns from this helper only. The calling test carries on, with
		// collision and portals possibly unfilled.
		ASSERT_TRUE(compiler.WriteBSPFile("room.bsp"));
		ASSERT_TRUE(compiler.WritePBSFile("room.PBS"));
		const std::vector<uint8_t> bsp = ReadFileBytes(folder / "room.bsp");
		const std::vector<uint8_t> pbs = ReadFileBytes(folder / "room.PBS");
		zoxStr error;
		ASSERT_TRUE(zoxMorvaneLevelBSP::ParseBSPFile(bsp.data(), bsp.size(), "room.bsp", collision, error))
			<< error.c_str();
		// The portal parser is also handed the collision header, so the BSP file is parsed first.
		ASSERT_TRUE(zoxMorvaneLevelBSP::ParsePBSFile(pbs.data(), pbs.size(), "room.PBS", collision, portals, error))
			<< error.c_str();
	}

	// Keeps the text printed during a test in app.printed, where the unlinked-portal test looks
	// for its warning.
	ScopedFakePlatformApp app;
	std::filesystem::path folder;
	std::filesystem::path previous;
	bspHeader_s collision;
	bspPortalHeader_s portals;
};

struct keptCase_s {
	const char* name;
	zoxSharedPtr<zoxPolygon> polygon;
	// Expected number of triangles, used both for the root's faces and for the portals, since the
	// two ways in are expected to filter and fan alike.
	uint32_t faces;
};

TEST_F(zoxMorvaneBSPCompilerTest, WallsAreFannedIntoTrianglesAndDegeneratePolygonsAreIgnored) {
	// A kept polygon of n points gives n - 2 triangles. In the row with two long edges the lengths
	// are 10, 0.3, 0.2 and about 9.8: it has area and a normal, yet two edges above 0.5 are not
	// enough to keep it.
	const keptCase_s cases[] = {
		{"four points become two triangles", Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), 2},
		{"five points become three", Polygon({{0, 0, 0}, {10, 0, 0}, {12, 5, 0}, {10, 10, 0}, {0, 10, 0}}), 3},
		{"points on one line have no normal", Polygon({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), 0},
		{"every edge shorter than 0.5", Polygon({{0, 0, 0}, {0.4f, 0, 0}, {0.4f, 0.4f, 0}, {0, 0.4f, 0}}), 0},
		{"only two edges longer than 0.5", Polygon({{0, 0, 0}, {10, 0, 0}, {10, 0.3f, 0}, {9.8f, 0.3f, 0}}), 0},
		{"two points", Polygon({{0, 0, 0}, {10, 0, 0}}), 0},
	};
	for (const keptCase_s& c : cases) {
		// A new compiler for each row, so that counts do not add up from one row to the next.
		zoxMorvaneBSPCompiler compiler(1);
		compiler.AddPolygonToTree(0, c.polygon);
		compiler.AddPortalPolygonToTree(0, c.polygon);
		// Before BuildBSP the added faces can be read directly from the group's root node.
		EXPECT_EQ(compiler.GroupInfo(0).root->faces.Length(), c.faces) << c.name;
		// Each triangle of a kept portal polygon is a portal of its own.
		EXPECT_EQ(compiler.Portals(0).Length(), c.faces) << c.name;
	}
	zoxMorvaneBSPCompiler compiler(1);
	compiler.AddPolygonToTree(0, Polygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}));
	const zoxPolygon& second = *compiler.GroupInfo(0).root->faces[1].polygon;
	// The fan: (0, 1, 2) then (0, 2, 3).
	EXPECT_EQ(second[0].ToVec3(), zoxVec3(0, 0, 0));
	EXPECT_EQ(second[1].ToVec3(), zoxVec3(10, 10, 0));
	EXPECT_EQ(second[2].ToVec3(), zoxVec3(0, 10, 0));
}

TEST_F(zoxMorvaneBSPCompilerTest, ARootOfOneFaceIsWrittenAsASingleNodeWithoutChildren) {
	zoxMorvaneBSPCompiler compiler(1);
	compiler.AddPolygonToTree(0, Polygon({{0, 0, 3}, {10, 0, 3}, {0, 10, 3}}));
	compiler.BuildBSP();
	ASSERT_EQ(compiler.NodeList(0).Length(), 1u);
	WriteAndRead(compiler);
	ASSERT_EQ(collision.trees[0].nodes.Length(), 1u);
	const bspNode_s& node = collision.trees[0].nodes[0];
	EXPECT_EQ(node.front, nullptr);
	EXPECT_EQ(node.back, nullptr);
	// The face lies at z = 3 and faces up. Planes are stored as ax + by + cz + d = 0, hence c = 1
	// and d = -3.
	EXPECT_NEAR(node.plane.c, 1.0f, 1e-6f);
	EXPECT_NEAR(node.plane.d, -3.0f, 1e-6f);
}

struct splitterCase_s {
	const char* name;
	// True winds the second floor the other way, so its normal is -z while the first floor's is
	// +z.
	bool facingEachOther;
	// Which face's plane the root takes: 0 the first floor, 2 the wall.
	int splitter;
};

TEST_F(zoxMorvaneBSPCompilerTest, CoplanarFacesFacingEachOtherWeighSixteenSplits) {
	const splitterCase_s cases[] = {
		// The floors' plane would cost 16 splits: the wall, with both floors
		// on one side (15 · 2), wins.
		{"floors facing each other", true, 2},
		// Facing the same way they cost nothing: the first floor wins (15 · 1).
		{"floors facing the same way", false, 0},
	};
	for (const splitterCase_s& c : cases) {
		zoxMorvaneBSPCompiler compiler(1);
		// The wall spans z = 1 to 11, clear of the floors' plane z = 0, and faces -x from x = 50,
		// so both floors lie in front of it. No candidate plane cuts a face, which leaves balance
		// and the facing penalty to decide.
		const zoxSharedPtr<zoxPolygon> faces[3] = {
			Polygon({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}),
			c.facingEachOther ? Polygon({{20, 0, 0}, {20, 10, 0}, {30, 0, 0}})
			                  : Polygon({{20, 0, 0}, {30, 0, 0}, {20, 10, 0}}),
			Polygon({{50, 0, 1}, {50, 0, 11}, {50, 10, 1}}),
		};
		for (const zoxSharedPtr<zoxPolygon>& face : faces) {
			compiler.AddPolygonToTree(0, face);
		}
		compiler.BuildBSP();
		const zoxPlane expected = faces[c.splitter]->GetPlane();
		const zoxPlane& root = compiler.GroupInfo(0).root->plane;
		// A dot product of 1 needs the same direction as well as the same plane; a flipped normal
		// would give -1. The two floors that face the same way share one plane, so index 0
		// describes either of them.
		EXPECT_NEAR(root.Dot(expected), 1.0f, 1e-6f) << c.name;
		EXPECT_NEAR(root.d, expected.d, 1e-4f) << c.name;
	}
}

TEST_F(zoxMorvaneBSPCompilerTest, APortalTriangleIsAChainOfItsThreeEdgePlanesFacingIn) {
	zoxMorvaneBSPCompiler compiler(2);
	const zoxSharedPtr<zoxPolygon> triangle = Polygon({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}});
	compiler.AddPortalPolygonToTree(0, triangle);
	// The facing portal of the other group.
	compiler.AddPortalPolygonToTree(1, Polygon({{0, 0, 0}, {0, 64, 0}, {64, 0, 0}}));
	for (uint32_t g = 0; g < 2; ++g) {
		compiler.AddPolygonToTree(g, Polygon({{0, 0, 5}, {10, 0, 5}, {0, 10, 5}}));
	}
	// The result tells whether the portals found partners; the test with an unmatched portal
	// expects false.
	EXPECT_TRUE(compiler.BuildBSP());
	const portal_s& portal = compiler.Portals(0)[0];
	ASSERT_EQ(portal.nodes.Length(), 3u);
	EXPECT_EQ(portal.root->front, portal.nodes[1]);
	EXPECT_EQ(portal.nodes[1]->front, portal.nodes[2]);
	EXPECT_EQ(portal.pLinkedPortal, &compiler.Portals(1)[0]);

	WriteAndRead(compiler);
	const bspPortal_t& read = portals.groups[0].portals[0];
	// The file stores the group of the linked portal, here group 1.
	EXPECT_EQ(read.destination, 1u);
	ASSERT_EQ(read.tree.nodes.Length(), 3u);
	const bspNode_s* node = &read.tree.nodes[0];
	for (uint32_t i = 0; i < 3; ++i) {
		EXPECT_EQ(node->back, nullptr);
		EXPECT_EQ(node->front, i < 2 ? &read.tree.nodes[i + 1] : nullptr);
		// At the end of the chain the walk stays on the last node, so a chain that is too short
		// fails an expectation instead of following a null pointer.
		node = node->front ? node->front : node;
	}
	const bspNode_s& root = read.tree.nodes[0];
	// The edge planes are y = 0, x + y = 64 and x = 0, facing inwards. (16, 16) is in front of all
	// three; (48, 48) sums to 96 and fails the second, x = -4 fails the third and y = -4 the
	// first. Falling behind a plane with no back child means outside.
	EXPECT_TRUE(root.PointInside({16, 16, 0}));
	EXPECT_FALSE(root.PointInside({48, 48, 0}));
	EXPECT_FALSE(root.PointInside({-4, 16, 0}));
	EXPECT_FALSE(root.PointInside({16, -4, 0}));
}

TEST_F(zoxMorvaneBSPCompilerTest, APortalWithoutAPartnerLinksToItselfAfterAWarning) {
	zoxMorvaneBSPCompiler compiler(2);
	compiler.AddPolygonToTree(0, Polygon({{0, 0, 5}, {10, 0, 5}, {0, 10, 5}}));
	compiler.AddPolygonToTree(1, Polygon({{0, 0, 5}, {10, 0, 5}, {0, 10, 5}}));
	compiler.AddPortalPolygonToTree(1, Polygon({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}));
	// Facing the same way: no partner.
	compiler.AddPortalPolygonToTree(0, Polygon({{0, 0, 0}, {64, 0, 0}, {0, 64, 0}}));
	EXPECT_FALSE(compiler.BuildBSP());
	EXPECT_EQ(compiler.Portals(1)[0].pLinkedPortal, &compiler.Portals(1)[0]);
	EXPECT_NE(app.app.printed.find("zoxMorvaneBSPCompiler::LinkPortals: Portal in group 1 ("), std::string::npos);
	EXPECT_NE(app.app.printed.find(") was unable to link to another portal\n"), std::string::npos);
	WriteAndRead(compiler);
	// A portal linked to itself is still written, with its own group as the destination.
	EXPECT_EQ(portals.groups[1].portals[0].destination, 1u);
	EXPECT_EQ(portals.groups[0].portals[0].destination, 0u);
}

TEST_F(zoxMorvaneBSPCompilerTest, WrittenTreesReadBackWithTheSamePlanesAndLinks) {
	zoxBSPRoomPolygons::room_s first;
	zoxBSPRoomPolygons::room_s second;
	TwoRooms(first, second);
	zoxMorvaneBSPCompiler compiler(2);
	zoxBSPRoomPolygons::AddToCompiler(compiler, 0, first);
	zoxBSPRoomPolygons::AddToCompiler(compiler, 1, second);
	EXPECT_TRUE(compiler.BuildBSP());
	WriteAndRead(compiler);

	// Runs on across both groups without a reset: if the first tree has n nodes, the second tree's
	// root has id n. The index compared below starts again at 0 in each tree.
	uint32_t id = 0;
	for (uint32_t g = 0; g < 2; ++g) {
		const zoxArray<node_s*>& built = compiler.NodeList(g);
		const bspTree_s& tree = collision.trees[g];
		ASSERT_EQ(tree.nodes.Length(), built.Length());
		for (uint32_t i = 0; i < built.Length(); ++i) {
			const node_s& expected = *built[i];
			const bspNode_s& node = tree.nodes[i];
			EXPECT_NEAR(node.plane.a, expected.plane.a, 1e-6f);
			EXPECT_NEAR(node.plane.b, expected.plane.b, 1e-6f);
			EXPECT_NEAR(node.plane.c, expected.plane.c, 1e-6f);
			EXPECT_EQ(node.plane.d, expected.plane.d);
			// 0 can stand for "no child" on both sides because node 0 is the root, which is no
			// node's child.
			EXPECT_EQ(node.front ? node.front->index : 0u, expected.front ? expected.front->id : 0u);
			EXPECT_EQ(node.back ? node.back->index : 0u, expected.back ? expected.back->id : 0u);
			EXPECT_EQ(node.id, id++);
		}
	}
	for (uint32_t g = 0; g < 2; ++g) {
		const zoxArray<portal_s>& built = compiler.Portals(g);
		// The opening's rectangle: two triangles, each facing the other room's.
		ASSERT_EQ(built.Length(), 2u);
		ASSERT_EQ(portals.groups[g].portals.Length(), 2u);
		for (uint32_t p = 0; p < 2; ++p) {
			const bspPortal_t& portal = portals.groups[g].portals[p];
			EXPECT_EQ(portal.destination, 1u - g);
			EXPECT_NEAR(portal.plane.Dot(built[p].plane), 1.0f, 1e-6f);
			EXPECT_EQ(portal.plane.d, built[p].plane.d);
			EXPECT_EQ(portal.tree.nodes.Length(), 3u);
		}
	}
}

struct bspPointRow_s {
	const char* name;
	uint32_t group;
	zoxVec3 point;
	bool inside;
};

// Points in each fixture's collision trees.
void ExpectPoints(const bspHeader_s& collision, std::initializer_list<bspPointRow_s> rows) {
	for (const bspPointRow_s& row : rows) {
		// The query starts at node 0, the root, and walks down from there.
		EXPECT_EQ(collision.trees[row.group].nodes[0].PointInside(row.point), row.inside) << row.name;
	}
}

TEST_F(zoxMorvaneBSPCompilerTest, CompiledRoomsHoldTheirOpenSpaceAndNothingElse) {
	{
		zoxBSPRoomPolygons::room_s first;
		zoxBSPRoomPolygons::room_s second;
		TwoRooms(first, second);
		zoxMorvaneBSPCompiler compiler(2);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, first);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 1, second);
		compiler.BuildBSP();
		WriteAndRead(compiler);
		// The point beyond the opening is within the door's x and z ranges and only 16 units past
		// y = 1024. It is outside because the portal polygons close the first tree there.
		ExpectPoints(collision, {
			{"first room's middle", 0, {512, 512, 256}, true},
			{"second room's middle in the first tree", 0, {512, 1536, 256}, false},
			{"second room's middle", 1, {512, 1536, 256}, true},
			{"below the floor", 0, {512, 512, -8}, false},
			{"beyond the opening", 0, {512, 1040, 128}, false},
		});
		// Every portal triangle closes its own room: just in front of it is
		// inside, just behind it is not, and a sweep through it stops there.
		for (uint32_t g = 0; g < 2; ++g) {
			for (const portal_s& portal : compiler.Portals(g)) {
				const zoxVec3 centre = portal.polygon->GetCenter();
				const zoxVec3 normal = portal.plane.Normal();
				const bspTree_s& tree = collision.trees[g];
				// Portal normals point into their own room. Two units to either side keeps the
				// points clear of the plane, so rounding cannot decide the answer.
				EXPECT_TRUE(tree.nodes[0].PointInside(centre + normal * 2.0f));
				EXPECT_FALSE(tree.nodes[0].PointInside(centre - normal * 2.0f));
				bspTreeTraceResult_s result;
				EXPECT_TRUE(tree.Trace(result, centre + normal * 8.0f, centre - normal * 64.0f, 0.0f));
				// The sweep starts 8 units in front of the portal with radius 0, so it has
				// travelled 8 units when it meets the plane.
				EXPECT_NEAR(result.distance, 8.0f, 0.05f);
			}
		}
	}
	{
		zoxBSPRoomPolygons::room_s room;
		// The last two arguments put the inner corner at (512, 512); the quarter where x and y are
		// both larger is solid.
		zoxBSPRoomPolygons::AddLShape(room, {0, 0, 0}, {1024, 1024, 256}, 512, 512);
		zoxMorvaneBSPCompiler compiler(1);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, room);
		compiler.BuildBSP();
		WriteAndRead(compiler);
		ExpectPoints(collision, {
			{"L: the corner arm", 0, {256, 256, 128}, true},
			{"L: the long arm", 0, {900, 256, 128}, true},
			{"L: the other arm", 0, {256, 900, 128}, true},
			{"L: the cut-away corner", 0, {768, 768, 128}, false},
			{"L: beside the inner corner", 0, {520, 520, 128}, false},
		});
		bspTreeTraceResult_s result;
		// Across the cut-away corner from one arm towards the other: the
		// sphere stops on the inner wall x = 512 moved out by its radius.
		EXPECT_TRUE(collision.trees[0].Trace(result, {900, 256, 128}, {900, 900, 128}, 16.0f));
		// The sweep runs along y at x = 900, so the wall it meets is the one at y = 512. The hit
		// point is the sphere's centre, not the point of contact: 512 - 16 = 496.
		EXPECT_NEAR(result.hitPoint.y, 512.0f - 16.0f, 0.01f);
	}
	{
		zoxBSPRoomPolygons::room_s room;
		zoxBSPRoomPolygons::AddPillarRoom(room, 2048, 512, 2, 256);
		zoxMorvaneBSPCompiler compiler(1);
		zoxBSPRoomPolygons::AddToCompiler(compiler, 0, room);
		compiler.BuildBSP();
		WriteAndRead(compiler);
		// The pillar tested here is 256 wide and centred on x = 512, so it covers 384 to 640. The
		// point beside it, x = 652, is 12 units clear.
		ExpectPoints(collision, {
			{"pillars: between them", 0, {1024, 1024, 256}, true},
			{"pillars: inside one", 0, {512, 512, 256}, false},
			{"pillars: beside one", 0, {512 + 140, 512, 256}, true},
		});
		bspTreeTraceResult_s result;
		EXPECT_TRUE(collision.trees[0].Trace(result, {100, 512, 256}, {1000, 512, 256}, 8.0f));
		// Moving along +x, the centre stops one radius before the pillar's near side: 384 - 8 =
		// 376.
		EXPECT_NEAR(result.hitPoint.x, 512.0f - 128.0f - 8.0f, 0.01f);
	}
}

TEST_F(zoxMorvaneBSPCompilerTest, GridSplittingCutsOnWholeCellsBeforeAnyFace) {
	zoxBSPRoomPolygons::room_s room;
	zoxBSPRoomPolygons::AddBox(room, {0, 0, 0}, {1024, 700, 300});
	zoxMorvaneBSPCompiler compiler(1);
	// Set before the build, which is when splitting planes are chosen.
	compiler.m_gridSize = 1;
	zoxBSPRoomPolygons::AddToCompiler(compiler, 0, room);
	compiler.BuildBSP();
	// Half the x extent (512) exceeds the 256-unit cell: the cut goes through
	// the cell after the middle.
	const zoxPlane& root = compiler.GroupInfo(0).root->plane;
	EXPECT_EQ(root.a, 1.0f);
	// The middle, 512, is itself a multiple of 256, and the cut goes to the next one, 768, giving
	// d = -768. No face of the box lies there, so the plane can only come from the grid.
	EXPECT_EQ(root.d, -768.0f);
	WriteAndRead(compiler);
	// The cut runs through open space, so it must not turn any of it solid: a point exactly on it
	// still counts as inside.
	ExpectPoints(collision, {
		{"grid: middle", 0, {512, 350, 150}, true},
		{"grid: on the cut", 0, {768, 350, 150}, true},
		{"grid: outside", 0, {1100, 350, 150}, false},
	});
}

TEST_F(zoxMorvaneBSPCompilerTest, TreeInfoDumpListsGroupsThenPortals) {
	zoxMorvaneBSPCompiler compiler(2);
	compiler.AddPolygonToTree(0, Polygon({{0, 0, 1}, {4, 0, 1}, {0, 4, 1}}));
	compiler.AddPolygonToTree(1, Polygon({{0, 0, 2}, {0, 4, 2}, {4, 0, 2}}));
	// This portal has no partner, and the dump is still expected to list it.
	compiler.AddPortalPolygonToTree(1, Polygon({{0, 0, 0}, {8, 0, 0}, {0, 8, 0}}));
	compiler.BuildBSP();
	compiler.DumpTreeInfoToFile();
	// Signed zeros print as C prints them.
	const std::string expected =
		"--- Group 00 ---\n"
		"0: 0.000000 0.000000 1.000000 -1.000000\n"
		"\n"
		"--- Group 01 ---\n"
		"0: -0.000000 0.000000 -1.000000 2.000000\n"
		"\n"
		"\n--- Portals ---\n\n"
		"--- Group 00 ---\n"
		"--- Group 01 ---\n"
		"\nPortal plane: 0.000000 0.000000 1.000000 -0.000000\n"
		"BSP:\n"
		"0: 0.000000 1.000000 0.000000 -0.000000\n"
		" 1: -0.707107 -0.707107 0.000000 5.656854\n"
		"  2: 1.000000 0.000000 -0.000000 -0.000000\n";
	EXPECT_EQ(ReadFileText(folder / "bspinfo.txt"), expected);
}

}
