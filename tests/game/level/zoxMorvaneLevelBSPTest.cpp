// The collision and portal files' readers, the sweep and the point test, over
// small trees written byte by byte here (planes given in engine axes and
// written in the files' axes, y and z exchanged).
#include "game/level/zoxMorvaneLevelBSP.h"

#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// The plane is a*x + b*y + c*z + d, positive in front: {0, -1, 0, 5} is a wall at y = 5 with y < 5
// in front of it.
struct nodeSpec_s {
	// Engine axes.
	float a, b, c, d;
	// Both children are indices into the same tree, and 0 stands for no child, which works because
	// the root at index 0 is no node's child. A missing front child means open space, a missing
	// back child means solid.
	uint32_t front;
	uint32_t back;
};

typedef std::vector<nodeSpec_s> treeSpec_t;

void Put16(std::vector<uint8_t>& out, uint32_t value) {
	out.push_back(static_cast<uint8_t>(value));
	out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
	for (int i = 0; i < 4; ++i) {
		out.push_back(static_cast<uint8_t>(value >> (8 * i)));
	}
}

// Copies the bit pattern instead of converting the value, so NaN and infinity reach the file as
// they are; Put32 then settles the byte order.
void PutFloat(std::vector<uint8_t>& out, float value) {
	uint32_t bits = 0;
	std::memcpy(&bits, &value, 4);
	Put32(out, bits);
}

// The plane in the files' axes.
void PutPlane(std::vector<uint8_t>& out, float a, float b, float c, float d) {
	// c goes before b, which is the exchange of y and z: the engine plane (0, 1, 0, -4) is written
	// as (0, 0, 1, -4). d keeps its place and its value.
	PutFloat(out, a);
	PutFloat(out, c);
	PutFloat(out, b);
	PutFloat(out, d);
}

void PutHeader(std::vector<uint8_t>& out, uint32_t version = 1) {
	out.insert(out.end(), {'Q', 'M', 'L', 'D'});
	Put32(out, version);
}

// A count of two bytes, then 28 bytes a node: 16 of plane, 8 of child indices and 4 of colour. The
// cases that cut a file short count back from its end in these sizes.
void PutTree(std::vector<uint8_t>& out, const treeSpec_t& tree) {
	Put16(out, static_cast<uint32_t>(tree.size()));
	for (const nodeSpec_s& node : tree) {
		PutPlane(out, node.a, node.b, node.c, node.d);
		Put32(out, node.front);
		Put32(out, node.back);
		out.insert(out.end(), {10, 20, 30, 40});
	}
}

std::vector<uint8_t> BSPBytes(const std::vector<treeSpec_t>& trees) {
	std::vector<uint8_t> out;
	PutHeader(out);
	Put16(out, static_cast<uint32_t>(trees.size()));
	for (const treeSpec_t& tree : trees) {
		PutTree(out, tree);
	}
	return out;
}

struct portalSpec_s {
	uint32_t destination;
	treeSpec_t tree;
};

// The reader wants one group for each tree of the collision file, so a group without portals still
// has to be given as an empty list; leaving it out changes the group count and gets the file
// refused.
std::vector<uint8_t> PBSBytes(const std::vector<std::vector<portalSpec_s>>& groups) {
	std::vector<uint8_t> out;
	PutHeader(out);
	Put16(out, static_cast<uint32_t>(groups.size()));
	for (const auto& group : groups) {
		Put16(out, static_cast<uint32_t>(group.size()));
		for (const portalSpec_s& portal : group) {
			Put16(out, portal.destination);
			// The same plane for each portal, y = 4 in engine axes. For the first portal of the
			// first group it starts at byte 14 and its d at byte 26, the offsets that the plane
			// cases overwrite.
			PutPlane(out, 0.0f, 1.0f, 0.0f, -4.0f);
			PutTree(out, portal.tree);
		}
	}
	return out;
}

// Open above the floor z = 0, solid below.
const treeSpec_t kFloor = {{0, 0, 1, 0, 0, 0}};
// Split on x = 0; behind it a wall at y = 5 (open below it), in front a wall
// at y = 8: a segment lying in x = 0 meets both.
const treeSpec_t kSplitWalls = {{1, 0, 0, 0, 2, 1}, {0, -1, 0, 5, 0, 0}, {0, -1, 0, 8, 0, 0}};
// The same with the nearer wall in front.
const treeSpec_t kSplitWallsSwapped = {{1, 0, 0, 0, 2, 1}, {0, -1, 0, 8, 0, 0}, {0, -1, 0, 5, 0, 0}};

// The cases of a test read into the same collision and portal sets one after another, so they also
// show that a read replaces or clears what the one before it left.
class zoxMorvaneLevelBSPTest : public ::testing::Test {
protected:
	// Reports the reader's error on the spot and also returns the outcome, so a caller can wrap it
	// in ASSERT_TRUE and stop before it indexes trees that were not read.
	bool Parse(const std::vector<treeSpec_t>& trees) {
		const std::vector<uint8_t> bytes = BSPBytes(trees);
		zoxStr error;
		const bool ok = zoxMorvaneLevelBSP::ParseBSPFile(bytes.data(), bytes.size(), "a.bsp", collision, error);
		EXPECT_TRUE(ok) << error.c_str();
		return ok;
	}

	ScopedFakePlatformApp app;
	bspHeader_s collision;
	bspPortalHeader_s portals;
};

struct sweepCase_s {
	const char* name;
	const treeSpec_t* tree;
	zoxVec3 start;
	zoxVec3 end;
	float radius;
	bool expectHit;
	// -1: no node recorded.
	int hitIndex;
	zoxVec3 hitPoint;
	float distance;
};

// A segment lying in a split plane has to be followed on both sides and the nearer hit kept. In
// kSplitWalls those are y = 5 (node 1, behind) and y = 8 (node 2, in front); the swapped tree puts
// the nearer wall on the other side, so neither side can be favoured.
TEST_F(zoxMorvaneLevelBSPTest, SweepsFindTheFirstSolidTheSphereMeets) {
	const sweepCase_s cases[] = {
		// Both ends behind a leaf without a back child: solid, but no plane
		// was crossed, so the sweep reports nothing and stays at its start.
		{"leaf both behind", &kFloor, {0, 0, -10}, {5, 0, -20}, 0.0f, false, -1, {0, 0, -10}, 0.0f},
		{"crossing into solid stops on the plane moved out by the radius", &kFloor, {0, 0, 10}, {0, 0, -10}, 2.0f,
			true, 0, {0, 0, 2}, 8.0f},
		{"crossing out of solid is no hit", &kFloor, {0, 0, -10}, {0, 0, 10}, 0.0f, false, -1, {0, 0, -10}, 0.0f},
		{"wholly in open space", &kFloor, {0, 0, 10}, {30, 0, 5}, 1.0f, false, -1, {0, 0, 10}, 0.0f},
		{"lying in a plane keeps the nearer hit behind it", &kSplitWalls, {0, 0, 0}, {0, 20, 0}, 0.0f, true, 1,
			{0, 5, 0}, 5.0f},
		{"lying in a plane keeps the nearer hit in front of it", &kSplitWallsSwapped, {0, 0, 0}, {0, 20, 0}, 0.0f,
			true, 2, {0, 5, 0}, 5.0f},
		{"within 1/32 of the plane still lies in it", &kSplitWalls, {0.02f, 0, 0}, {-0.02f, 20, 0}, 0.0f, true, 1,
			{0, 5, 0}, 5.0f},
	};
	for (const sweepCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(Parse({*c.tree}));
		const bspTree_s& tree = collision.trees[0];
		bspTreeTraceResult_s result;
		EXPECT_EQ(tree.Trace(result, c.start, c.end, c.radius), c.expectHit);
		if (c.hitIndex < 0) {
			EXPECT_EQ(result.hitNode, nullptr);
		} else {
			ASSERT_NE(result.hitNode, nullptr);
			EXPECT_EQ(result.hitNode->index, static_cast<uint32_t>(c.hitIndex));
		}
		// x is looser than y and z for the slanted case: going from x = 0.02 to -0.02 over 20
		// units of y, the sweep is at x = 0.01 when it meets y = 5, while the table says 0.
		EXPECT_NEAR(result.hitPoint.x, c.hitPoint.x, 0.03f);
		EXPECT_NEAR(result.hitPoint.y, c.hitPoint.y, 1e-4f);
		EXPECT_NEAR(result.hitPoint.z, c.hitPoint.z, 1e-4f);
		// The engine's fast square root: about three correct decimals.
		EXPECT_NEAR(result.distance, c.distance, 0.01f * (1.0f + c.distance));
		EXPECT_NEAR(result.delta.x, result.hitPoint.x - c.start.x, 1e-5f);
	}
}

// count walls x = 140 - i, each with open space in front (towards -x) leading
// to the next wall and a solid leaf of its own behind: a segment along +x
// crosses them all, each inside the near side of the one before, so the sweep
// nests one crossing per wall before it finds the nearest.
treeSpec_t NestedWalls(uint32_t count) {
	treeSpec_t tree;
	// The front index leads to the next wall and is 0 at the last one; the back index skips past
	// the walls to the leaf of the same number. With count = 2, wall 0 has children 1 and 2, and
	// wall 1 has 0 and 3.
	for (uint32_t i = 0; i < count; ++i) {
		tree.push_back({-1, 0, 0, 140.0f - static_cast<float>(i), i + 1 < count ? i + 1 : 0, count + i});
	}
	for (uint32_t i = 0; i < count; ++i) {
		// Everything in play lies behind it.
		tree.push_back({0, 0, -1, -1000, 0, 0});
	}
	return tree;
}

// The last wall of the chain is the one nearest the start. With count = 60 it is node 59 at x =
// 140 - 59 = 81, and the segment runs on through the other walls to x = 200, so a walk that kept
// its first crossing would report x = 140.
TEST_F(zoxMorvaneLevelBSPTest, NestedCrossingsEndAtTheNearestWallHoweverDeep) {
	// Around the depth the walk keeps without recursing, and well past it.
	for (uint32_t count : {1u, 2u, 23u, 24u, 25u, 26u, 60u}) {
		SCOPED_TRACE(count);
		ASSERT_TRUE(Parse({NestedWalls(count)}));
		bspTreeTraceResult_s result;
		EXPECT_TRUE(collision.trees[0].Trace(result, {0, 0, 0}, {200, 0, 0}, 0.0f));
		ASSERT_NE(result.hitNode, nullptr);
		EXPECT_EQ(result.hitNode->index, count - 1);
		EXPECT_FLOAT_EQ(result.hitPoint.x, 141.0f - static_cast<float>(count));
		EXPECT_FLOAT_EQ(result.hitPoint.y, 0.0f);
	}
}

// Trace depends on the loaded flag of the set its tree belongs to. The flag is cleared after a
// good read, so the tree itself is whole, and 123 is longer than the 20 units swept, so a write to
// the distance would show.
TEST_F(zoxMorvaneLevelBSPTest, SweepOfATreeWhoseSetIsNotLoadedLeavesTheResultAlone) {
	ASSERT_TRUE(Parse({kFloor}));
	collision.loaded = false;
	bspTreeTraceResult_s result;
	result.distance = 123.0f;
	EXPECT_FALSE(collision.trees[0].Trace(result, {0, 0, 10}, {0, 0, -10}, 0.0f));
	EXPECT_EQ(result.distance, 123.0f);
}

// A room's corner: open above the floor z = 0 and on the near side of the
// wall x = 0, solid beyond the wall.
const treeSpec_t kFloorAndWall = {{0, 0, 1, 0, 1, 0}, {-1, 0, 0, 0, 0, 0}};

struct bspPointCase_s {
	const char* name;
	const treeSpec_t* tree;
	zoxVec3 point;
	bool inside;
};

// 1/32 is 0.03125, so 0.02 behind a plane is still inside and 0.04 is not. Being near the floor is
// not enough by itself: at (5, 0, 0) the floor's distance is 0, but the wall in front of it gives
// -5, which is solid, so the point is outside.
TEST_F(zoxMorvaneLevelBSPTest, PointsWithinOneThirtySecondOfABoundingPlaneCountAsInside) {
	const bspPointCase_s cases[] = {
		{"in front", &kFloor, {0, 0, 1}, true},
		{"0.02 behind", &kFloor, {0, 0, -0.02f}, true},
		{"0.04 behind", &kFloor, {0, 0, -0.04f}, false},
		{"far behind", &kFloor, {0, 0, -100}, false},
		{"on the floor of the room", &kFloorAndWall, {-5, 0, 0}, true},
		{"in the corner", &kFloorAndWall, {0, 0, 0}, true},
		// The floor's plane runs on beyond the wall; the solid behind the floor
		// does not make a point there inside.
		{"on the floor's plane beyond the wall", &kFloorAndWall, {5, 0, 0}, false},
		{"0.02 below the floor's plane beyond the wall", &kFloorAndWall, {5, 0, -0.02f}, false},
	};
	for (const bspPointCase_s& c : cases) {
		ASSERT_TRUE(Parse({*c.tree}));
		EXPECT_EQ(collision.trees[0].nodes[0].PointInside(c.point), c.inside) << c.name;
	}
}

TEST_F(zoxMorvaneLevelBSPTest, ReadingTurnsNormalsKeepsDistancesAndLinksNodes) {
	ASSERT_TRUE(Parse({kFloor, kSplitWalls}));
	EXPECT_TRUE(collision.loaded);
	ASSERT_EQ(collision.trees.Length(), 2u);
	const bspTree_s& tree = collision.trees[1];
	EXPECT_EQ(tree.group, 1u);
	const bspNode_s& wall = tree.nodes[1];
	// Written as (0, 0, -1, 5) in the files' axes.
	EXPECT_EQ(wall.plane.a, 0.0f);
	EXPECT_EQ(wall.plane.b, -1.0f);
	EXPECT_EQ(wall.plane.c, 0.0f);
	EXPECT_EQ(wall.plane.d, 5.0f);
	// The file's indices 1 and 2 have become pointers into the tree's own node array, so that
	// array must not move once the nodes are linked.
	EXPECT_EQ(tree.nodes[0].back, &tree.nodes[1]);
	EXPECT_EQ(tree.nodes[0].front, &tree.nodes[2]);
	EXPECT_EQ(wall.parent, &tree.nodes[0]);
	EXPECT_EQ(tree.nodes[0].parent, nullptr);
	EXPECT_EQ(wall.group, 1u);
	EXPECT_EQ(wall.index, 1u);
	// Ids run on over the trees: the first tree has one node.
	EXPECT_EQ(wall.id, 2u);
	EXPECT_EQ(collision.nodeCounter, 4u);
	EXPECT_EQ(wall.debugColor, zoxColor(10, 20, 30, 40));

	const std::vector<uint8_t> pbs = PBSBytes({{{1, kFloor}}, {{0, kFloor}, {0, kFloor}}});
	zoxStr error;
	ASSERT_TRUE(zoxMorvaneLevelBSP::ParsePBSFile(pbs.data(), pbs.size(), "a.PBS", collision, portals, error))
		<< error.c_str();
	ASSERT_EQ(portals.groups.Length(), 2u);
	const bspPortal_t& portal = portals.groups[1].portals[1];
	EXPECT_EQ(portal.index, 1u);
	EXPECT_EQ(portal.destination, 0u);
	EXPECT_EQ(portal.plane.b, 1.0f);
	EXPECT_EQ(portal.plane.d, -4.0f);
	// Portal ids continue after the collision trees'.
	EXPECT_EQ(portals.groups[0].portals[0].tree.nodes[0].id, 4u);
	// The collision nodes have ids 0 to 3, then the three portals' single nodes take 4, 5 and 6 in
	// file order.
	EXPECT_EQ(portal.tree.nodes[0].id, 6u);
	EXPECT_EQ(portal.tree.nodes[0].group, 0u);
	bspTreeTraceResult_s result;
	EXPECT_TRUE(portal.tree.Trace(result, {0, 0, 5}, {0, 0, -5}, 0.0f));
}

struct badFile_s {
	const char* name;
	std::vector<uint8_t> bsp;
	// The warning's text must hold this.
	const char* warning;
};

// drop must not exceed the size, or the unsigned subtraction wraps round and asks for a huge
// resize.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t drop) {
	bytes.resize(bytes.size() - drop);
	return bytes;
}

// The bytes with the float at offset replaced.
std::vector<uint8_t> WithFloatAt(std::vector<uint8_t> bytes, size_t offset, float value) {
	std::memcpy(bytes.data() + offset, &value, sizeof(value));
	return bytes;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

std::vector<uint8_t> WithVersion(uint32_t version) {
	std::vector<uint8_t> out;
	PutHeader(out, version);
	Put16(out, 1);
	PutTree(out, kFloor);
	return out;
}

// Each node hangs from the front of the one before, so the tree is as deep as it has nodes: for a
// depth of 3 the front indices are 1, 2 and 0.
std::vector<uint8_t> DeepChain(uint32_t depth) {
	treeSpec_t chain;
	for (uint32_t i = 0; i < depth; ++i) {
		chain.push_back({0, 0, 1, 0, i + 1 < depth ? i + 1 : 0, 0});
	}
	return BSPBytes({chain});
}

// The link cases together hold the nodes to a tree: child indices in range, no node with two
// parents, none but the root without one, and no loops. The loop needs its own check: when nodes 1
// and 2 name each other, both have exactly one parent, yet the root reaches neither.
TEST_F(zoxMorvaneLevelBSPTest, BrokenCollisionFilesAreRefusedNamingTheFileAndTheIndex) {
	const badFile_s cases[] = {
		{"wrong version", WithVersion(2), "LoadBSP - Incompatible BSP file a.bsp\n"},
		{"wrong magic", {'Q', 'M', 'L', 'X', 1, 0, 0, 0, 1, 0}, "LoadBSP - Incompatible BSP file a.bsp\n"},
		{"empty", {}, "LoadBSP - Incompatible BSP file a.bsp\n"},
		{"no tree count", Cut(BSPBytes({kFloor}), 31), "before its tree count"},
		{"no trees", BSPBytes({}), "holds no trees"},
		{"cut inside a node", Cut(BSPBytes({kFloor, kSplitWalls}), 1), "tree 1: the file ends inside its 3 nodes"},
		{"cut before a node count", Cut(BSPBytes({kFloor, kSplitWalls}), 3 * 28 + 1), "tree 1: the node count"},
		{"tree of no nodes", BSPBytes({kFloor, {}}), "tree 1: it has no nodes"},
		{"child beyond the nodes", BSPBytes({{{0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 7}}}),
			"tree 0: node 1 names child 7 of 2 nodes"},
		{"child at the node count", BSPBytes({kFloor, {{0, 0, 1, 0, 1, 0}}}), "tree 1: node 0 names child 1 of 1"},
		{"child of two nodes", BSPBytes({{{0, 0, 1, 0, 1, 2}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 1, 0}}}),
			"tree 0: node 2 names node 1, already the child of node 0"},
		{"node its own child", BSPBytes({{{0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0}}}),
			"tree 0: node 1 names node 1, already the child of node 0"},
		{"deeper than the walks allow", DeepChain(zoxMorvaneLevelBSP::MAX_TREE_DEPTH + 1),
			"tree 0: it is 2049 nodes deep"},
		// Every collision test measures against the planes.
		{"a plane distance that is not a number", BSPBytes({kFloor, {{1, 0, 0, 0, 1, 0}, {0, 0, 1, kNaN, 0, 0}}}),
			"tree 1: node 1: plane ("},
		{"an infinite normal", BSPBytes({{{kInfinity, 0, 1, 0, 0, 0}}}), "tree 0: node 0: plane ("},
		// Finite, but their products overflow the sweep.
		{"a normal of 1e30", BSPBytes({kFloor, {{1e30f, 0, 0, 0, 0, 0}}}),
			"tree 1: node 0: plane (1e+30, 0, 0, 0) has a normal longer than 1"},
		{"a distance of 1e30", BSPBytes({{{0, 0, 1, -1e30f, 0, 0}}}), "tree 0: node 0: plane (0, 0, 1, -1e+30) lies beyond"},
		{"a normal of no length", BSPBytes({kFloor, {{0, 0, 0, 16, 0, 0}}}),
			"tree 1: node 0: plane (0, 0, 0, 16) has a normal of no length"},
		// A child index of 0 names no child: the subtree it meant hangs from nothing.
		{"a child index naming the root", BSPBytes({{{1, 0, 0, 0, 0, 2}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}}}),
			"tree 0: node 1 is no node's child"},
		{"nodes naming each other", BSPBytes({{{0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 2, 0}, {0, 0, 1, 0, 1, 0}}}),
			"tree 0: 2 of its 3 nodes lie on a loop the root does not reach"},
	};
	for (const badFile_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxStr error;
		// The set has to end up empty however far the reader got, even when tree 0 was whole and
		// only tree 1 is broken.
		EXPECT_FALSE(zoxMorvaneLevelBSP::ParseBSPFile(c.bsp.data(), c.bsp.size(), "a.bsp", collision, error));
		EXPECT_NE(std::string(error.c_str()).find(c.warning), std::string::npos) << error.c_str();
		EXPECT_NE(std::string(error.c_str()).find("a.bsp"), std::string::npos) << error.c_str();
		EXPECT_FALSE(collision.loaded);
		EXPECT_EQ(collision.trees.Length(), 0u);
	}
	// The deepest tree the walks allow still reads.
	const std::vector<uint8_t> deepest = DeepChain(zoxMorvaneLevelBSP::MAX_TREE_DEPTH);
	zoxStr error;
	EXPECT_TRUE(zoxMorvaneLevelBSP::ParseBSPFile(deepest.data(), deepest.size(), "a.bsp", collision, error));
}

// A level can do without its portals, so a bad portal file may cost only those: the collision
// trees and the node counter stay as the collision file left them.
TEST_F(zoxMorvaneLevelBSPTest, BrokenPortalFilesAreRefusedAndLeaveTheCollisionSetAlone) {
	struct badPortals_s {
		const char* name;
		std::vector<uint8_t> pbs;
		const char* warning;
	};
	std::vector<uint8_t> wrongVersion = PBSBytes({{}, {}});
	wrongVersion[4] = 2;
	const badPortals_s cases[] = {
		{"wrong version", wrongVersion, "LoadPortals - Incompatible PBS file a.PBS\n"},
		{"fewer groups than trees", PBSBytes({{}}), "holds 1 portal groups for 2 collision trees"},
		{"more groups than trees", PBSBytes({{}, {}, {}}), "holds 3 portal groups for 2 collision trees"},
		{"destination beyond the groups", PBSBytes({{}, {{0, kFloor}, {2, kFloor}}}),
			"group 1 portal 1 leads to group 2 of 2"},
		{"cut inside a portal's tree", Cut(PBSBytes({{{1, kFloor}}, {{0, kFloor}}}), 2),
			"group 1 portal 0: the file ends inside its 1 nodes"},
		{"cut before a portal count", Cut(PBSBytes({{{1, kFloor}}, {}}), 2), "portal count of group 1"},
		{"portal tree of no nodes", PBSBytes({{{1, {}}}, {}}), "group 0 portal 0: it has no nodes"},
		// Header 8, group count 2, portal count 2, destination 2: the plane's first float.
		{"a portal plane that is not a number", WithFloatAt(PBSBytes({{{1, kFloor}}, {}}), 14, kNaN),
			"group 0 portal 0: its plane is not finite"},
		{"a portal plane at infinity", WithFloatAt(PBSBytes({{{1, kFloor}}, {{0, kFloor}}}), 14 + 12, -kInfinity),
			"group 0 portal 0: its plane is not finite"},
		{"a portal normal of 1e30", WithFloatAt(PBSBytes({{{1, kFloor}}, {{0, kFloor}}}), 14, 1e30f),
			"group 0 portal 0: its plane has a normal longer than 1"},
		{"a portal plane 1e30 away", WithFloatAt(PBSBytes({{{1, kFloor}}, {{0, kFloor}}}), 14 + 12, 1e30f),
			"group 0 portal 0: its plane lies beyond the world"},
		{"a portal plane of no normal",
			WithFloatAt(WithFloatAt(WithFloatAt(PBSBytes({{{1, kFloor}}, {{0, kFloor}}}), 14, 0), 18, 0), 22, 0),
			"group 0 portal 0: its plane has a normal of no length"},
		{"a portal tree whose child index names the root",
			PBSBytes({{}, {{0, {{0, 0, 1, 0, 0, 0}, {0, 0, 1, 0, 0, 0}}}}}), "group 1 portal 0: node 1 is no node's child"},
	};
	ASSERT_TRUE(Parse({kFloor, kFloor}));
	for (const badPortals_s& c : cases) {
		SCOPED_TRACE(c.name);
		zoxStr error;
		EXPECT_FALSE(
			zoxMorvaneLevelBSP::ParsePBSFile(c.pbs.data(), c.pbs.size(), "a.PBS", collision, portals, error));
		EXPECT_NE(std::string(error.c_str()).find(c.warning), std::string::npos) << error.c_str();
		EXPECT_FALSE(portals.loaded);
		EXPECT_EQ(portals.groups.Length(), 0u);
		EXPECT_TRUE(collision.loaded);
		// One node in each of the two trees. Some files fail only after a whole portal tree, such
		// as the one whose group 1 portal 1 has a bad destination, and ids given out by then must
		// not show here.
		EXPECT_EQ(collision.nodeCounter, 2u);
	}
}

struct bspLoadCase_s {
	const char* name;
	bool withBSP;
	bool withPBS;
	bool goodBSP;
	bool expectResult;
	bool expectCollision;
	bool expectPortals;
	// The whole text, compared exactly. An error does not mean failure: a missing portal file
	// fills it in while Load still returns true.
	const char* error;
};

// Load is given only the .bsp path and finds the portal file from it. The collision file decides
// the result, and when it is missing or refused the portals stay unloaded too, even if their file
// is good.
TEST_F(zoxMorvaneLevelBSPTest, LoadReadsTheBSPFileAndItsPortalFileThroughTheFileSystem) {
	const bspLoadCase_s cases[] = {
		{"both", true, true, true, true, true, true, ""},
		{"portal file missing: sweeps keep working", true, false, true, false, true, false,
			"LoadPortals - levels/box/box.PBS is missing: the level has no portals\n"},
		{"collision file missing", false, true, true, false, false, false,
			"LoadBSP - levels/box/box.bsp is missing: the level has no collision trees\n"},
		{"collision file refused", true, true, false, false, false, false,
			"LoadBSP - Incompatible BSP file levels/box/box.bsp\n"},
	};
	for (const bspLoadCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		// Made anew for each case, so a file set for one is gone in the next. collision and
		// portals live on, so the second case also shows the first one's portals being cleared.
		MemoryPakFiles files;
		app.app.printed.clear();
		if (c.withBSP) {
			files.Set("levels/box/box.bsp", c.goodBSP ? BSPBytes({kFloor}) : WithVersion(3));
		}
		if (c.withPBS) {
			files.Set("levels/box/box.PBS", PBSBytes({{}}));
		}
		zoxStr error;
		EXPECT_EQ(collision.Load("levels/box/box.bsp", portals, error), c.expectResult);
		EXPECT_EQ(collision.loaded, c.expectCollision);
		EXPECT_EQ(portals.loaded, c.expectPortals);
		EXPECT_STREQ(error.c_str(), c.error) << "the error names the file and what is wrong with it";
		EXPECT_EQ(app.app.printed, "") << "the caller reports the error";
		if (c.expectCollision) {
			bspTreeTraceResult_s result;
			EXPECT_TRUE(collision.trees[0].Trace(result, {0, 0, 4}, {0, 0, -4}, 0.0f));
		}
	}
}

// Only the last extension is replaced, so the dot in the folder a.b stays. The old extension may
// be in either case; the new one is in capitals, which matters where file names are
// case-sensitive.
TEST_F(zoxMorvaneLevelBSPTest, PortalPathReplacesTheExtensionWithCapitalPBS) {
	EXPECT_STREQ(zoxMorvaneLevelBSP::PortalPath("levels/a.b/a.bsp").c_str(), "levels/a.b/a.PBS");
	EXPECT_STREQ(zoxMorvaneLevelBSP::PortalPath("levels/x/x.BSP").c_str(), "levels/x/x.PBS");
}

}
