// Path nodes: the node choices on small graphs, the distance table against
// a shortest-path reference, a fixture's nodes built by the level tool and
// loaded (group fix, floor points, lists, table), damaged node files, and
// the node archives with their deferred references.
#include "game/level/zoxMorvanePathNodes.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "game/entities/zoxMorvaneTriggerEvents.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxRand.h"
#include "support/CollisionLevels.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "zoxLevelHarness.h"
#include "zoxNODWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Checks how path nodes pick the next step, how the distance table is computed, and how nodes are
// loaded and saved. Hand-made graphs go through Build, which links the nodes, computes the table
// and marks the manager loaded; Choose then turns indices into node pointers and calls the choice
// under test. Random graphs compare the table with an independent shortest-path computation. The
// level tests share a fixture that loads three rooms into the game's global level, so group lists,
// printed warnings and trigger events can be checked against it. The last test sends the nodes
// through an archive, where node pointers stay unresolved until a separate restore step.
enum choice_e { GOTO, RETREAT, ALTERNATE, SPLINE, SPLINE_RANDOM };

// Stands for null both among the arguments and as the expected answer; Choose turns it into
// nullptr before the call.
constexpr int NONE = -1;

// One row of the choice table. Rows are filled by position, so a new or moved field means changing
// each row of kChoices.
struct choiceCase_s {
	const char* name;
	std::vector<zoxVec3> origins;
	// links[i]: node i's targets in order.
	std::vector<std::vector<uint32_t>> links;
	// Node masks (1 when not given) and the disabled nodes.
	std::vector<uint32_t> masks;
	// Switched off after Build has computed the distances, so a row's table still holds chains
	// that run through these nodes.
	std::vector<uint32_t> disabled;
	choice_e choice;
	uint32_t at;
	// The target, the threat, the other node, or the four avoided nodes.
	int args[4];
	// An index into the same graph; the test compares addresses, so the answer must be the
	// manager's own node.
	int expected;  // NONE for null
};

// 1 and 2 either side of 0, 3 above 0: 1 and 2 lie as far from 3.
const std::vector<zoxVec3> kDiamond = {{0, 0, 0}, {100, 0, 0}, {-100, 0, 0}, {0, 100, 0}};
// 3 much nearer 1 than 2.
const std::vector<zoxVec3> kLopsided = {{0, 0, 0}, {100, 0, 0}, {-300, 0, 0}, {150, 0, 0}};
// Two ways from 0 to 3, through 1 or through 2. On kDiamond both measure 100 + 141.4, a tie that
// only link order can settle. On kLopsided the way through 1 is 100 + 50 = 150 and the way through
// 2 is 300 + 450 = 750.
const std::vector<std::vector<uint32_t>> kStar = {{1, 2}, {0, 3}, {0, 3}, {1, 2}};
// Three links out of node 0, enough for the spline choices to have some visited and some free; the
// other nodes only lead back to 0.
const std::vector<std::vector<uint32_t>> kFan = {{1, 2, 3}, {0}, {0}, {0}};

// Copies the graphs above, so it has to be defined after them. An args list shorter than four is
// filled with zeros, meaning node 0 and not null; this is harmless for the choices that read only
// the first argument, but spline rows must write out all four. In the retreat rows node 2 lies 450
// from the threat and node 1 only 50: masking 2 out gives null, while disabling it lets 1 win. The
// two ways of excluding a node therefore differ.
const choiceCase_s kChoices[] = {
	{"towards itself: itself", kDiamond, kStar, {}, {}, GOTO, 0, {0}, 0},
	{"towards no node: itself", kDiamond, kStar, {}, {}, GOTO, 0, {NONE}, 0},
	{"a tie goes to the earlier link", kDiamond, kStar, {}, {}, GOTO, 0, {3}, 1},
	{"a tie goes to the earlier link, either order", kDiamond, {{2, 1}, {0, 3}, {0, 3}, {1, 2}}, {}, {}, GOTO, 0, {3}, 2},
	{"the nearer link to the target", kLopsided, kStar, {}, {}, GOTO, 0, {3}, 1},
	{"a later link only when strictly nearer", kLopsided, {{2, 1}, {0, 3}, {0, 3}, {1, 2}}, {}, {}, GOTO, 0, {3}, 1},
	{"a link on another network is passed over", kLopsided, kStar, {1, 2, 1, 1}, {}, GOTO, 0, {3}, 2},
	{"a disabled link is never chosen", kLopsided, kStar, {}, {1}, GOTO, 0, {3}, 2},
	{"an unreachable target gives null", kDiamond, {{1, 2}, {0}, {0}, {}}, {}, {}, GOTO, 0, {3}, NONE},
	{"no qualifying link gives null", kLopsided, kStar, {1, 2, 2, 1}, {}, GOTO, 0, {3}, NONE},
	{"away from itself: itself", kLopsided, kStar, {}, {}, RETREAT, 0, {0}, 0},
	{"away from no node: itself", kLopsided, kStar, {}, {}, RETREAT, 0, {NONE}, 0},
	{"away: the farthest link from the threat", kLopsided, kStar, {}, {}, RETREAT, 0, {3}, 2},
	{"away: the farthest link masked out gives null", kLopsided, kStar, {1, 1, 2, 1}, {}, RETREAT, 0, {3}, NONE},
	{"away: a disabled farthest link does not decide", kLopsided, kStar, {}, {2}, RETREAT, 0, {3}, 1},
	{"away without links: null", kLopsided, {{}, {0}, {0}, {1}}, {}, {}, RETREAT, 0, {3}, NONE},
	{"another neighbour than the one given", kDiamond, kStar, {}, {}, ALTERNATE, 0, {1}, 2},
	{"the first neighbour when another is given", kDiamond, kStar, {}, {}, ALTERNATE, 0, {2}, 1},
	{"no other usable neighbour: null", kDiamond, kStar, {}, {2}, ALTERNATE, 0, {1}, NONE},
	{"spline: the first link not visited lately", kDiamond, kFan, {}, {}, SPLINE, 0, {1, 2, NONE, NONE}, 3},
	{"spline: every link visited lately, the first", kDiamond, kFan, {}, {}, SPLINE, 0, {3, 2, 1, NONE}, 1},
	{"spline: the first usable when all were visited", kDiamond, kFan, {}, {1}, SPLINE, 0, {1, 2, 3, NONE}, 2},
	{"spline: no usable link, itself", kDiamond, kFan, {1, 2, 2, 2}, {}, SPLINE, 0, {NONE, NONE, NONE, NONE}, 0},
	{"spline: no links, itself", kDiamond, {{}, {}, {}, {}}, {}, {}, SPLINE, 0, {NONE, NONE, NONE, NONE}, 0},
	{"random spline: with three links the first unvisited", kDiamond, kFan, {}, {}, SPLINE_RANDOM, 0, {1, NONE, NONE, NONE}, 2},
	{"random spline: all visited, the first usable", kDiamond, kFan, {}, {2}, SPLINE_RANDOM, 0, {1, 2, 3, NONE}, 1},
	{"random spline: no links, itself", kDiamond, {{}, {}, {}, {}}, {}, {}, SPLINE_RANDOM, 0, {1, NONE, NONE, NONE}, 0},
};

// Needs one row of links for each origin, because links is indexed by node without a check, and
// targets must be below the node count.
void Build(zoxMorvaneNodeManager& manager, const std::vector<zoxVec3>& origins,
	const std::vector<std::vector<uint32_t>>& links) {
	// Creates all nodes first, since links are stored as pointers and may lead to nodes whose turn
	// has not come yet.
	manager.InitGraph(static_cast<uint32_t>(origins.size()));
	for (uint32_t i = 0; i < origins.size(); ++i) {
		manager.Node(i).origin = origins[i];
		// Matches the mask of 1 that the choice tests ask with, so a node takes part unless a row
		// gives it another mask.
		manager.Node(i).networkMask = 1;
		for (uint32_t target : links[i]) {
			manager.Node(i).links.Add(&manager.Node(target));
		}
	}
	// Has to follow the whole loop: link lengths come from the origins at both ends, and a link to
	// a later node is added before that node has its origin.
	manager.SetNetworkDistances();
	// Without this flag the choices answer null whatever the graph holds.
	manager.loaded = true;
}

// Converts all four arguments even when the choice uses one, so each must be NONE or a valid node
// index. The mask is the set of networks the walker may use.
zoxMorvaneNode* Choose(zoxMorvaneNodeManager& manager, choice_e choice, uint32_t at, const int args[4], unsigned mask) {
	zoxMorvaneNode* given[4];
	for (int i = 0; i < 4; ++i) {
		given[i] = args[i] == NONE ? nullptr : &manager.Node(static_cast<uint32_t>(args[i]));
	}
	zoxMorvaneNode& node = manager.Node(at);
	switch (choice) {
	case GOTO:
		return node.GotoNode(mask, given[0]);
	case RETREAT:
		return node.GotoRetreatNode(mask, given[0]);
	case ALTERNATE:
		return node.ChooseAlternateNode(mask, given[0]);
	case SPLINE:
		return node.ChooseSplineNode(mask, given[0], given[1], given[2], given[3]);
	case SPLINE_RANDOM:
		return node.ChooseSplineNodeRandom(mask, given[0], given[1], given[2], given[3]);
	}
	// Reached only by a value outside the enum, as the switch handles all five choices.
	return nullptr;
}

TEST(PathNodeChoices, EachChoiceFollowsItsRulesOverMasksDisabledLinksAndTies) {
	for (const choiceCase_s& c : kChoices) {
		SCOPED_TRACE(c.name);
		zoxMorvaneNodeManager manager;
		Build(manager, c.origins, c.links);
		// An empty list leaves the masks at the 1 that Build set. Masks are changed after the
		// table is computed, so a row tests how the choice filters links, not how distances are
		// built.
		for (uint32_t i = 0; i < c.masks.size(); ++i) {
			manager.Node(i).networkMask = c.masks[i];
		}
		for (uint32_t index : c.disabled) {
			manager.DisableNode(index);
		}
		zoxMorvaneNode* answer = Choose(manager, c.choice, c.at, c.args, 1);
		EXPECT_EQ(answer, c.expected == NONE ? nullptr : &manager.Node(static_cast<uint32_t>(c.expected)));
		// Not loaded, every choice answers null.
		manager.loaded = false;
		// Holds even for rows whose answer was the node itself, so the loaded check must come
		// before those shortcuts.
		EXPECT_EQ(Choose(manager, c.choice, c.at, c.args, 1), nullptr) << "while not loaded";
	}
}

TEST(PathNodeChoices, EnableAndDisableTouchOnlyTheNodeOfThatIndex) {
	zoxMorvaneNodeManager manager;
	Build(manager, kDiamond, kStar);
	manager.DisableNode(2);
	// The graph has nodes 0 to 3; an index of 9 must be ignored by both calls rather than reach
	// past the nodes.
	manager.DisableNode(9);
	manager.EnableNode(9);
	for (uint32_t i = 0; i < 4; ++i) {
		EXPECT_EQ(manager.Node(i).Enabled(), i != 2) << "node " << i;
	}
	manager.EnableNode(2);
	EXPECT_TRUE(manager.Node(2).Enabled());
}

TEST(PathNodeChoices, TheRandomSplineChoiceTakesEachUnvisitedLinkOfFourWithAChance) {
	zoxMorvaneNodeManager manager;
	// Only node 0 has links, four of them. With node 1 passed as visited, 2, 3 and 4 stay free to
	// be drawn.
	Build(manager, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{1, 2, 3, 4}, {}, {}, {}, {}});
	// A fixed seed makes the 400 draws, and so the counts below, the same on each run.
	zoxRand::SetSeed(7);
	uint32_t taken[5] = {};
	for (int i = 0; i < 400; ++i) {
		zoxMorvaneNode* answer = manager.Node(0).ChooseSplineNodeRandom(1, &manager.Node(1), nullptr, nullptr, nullptr);
		ASSERT_NE(answer, nullptr);
		taken[answer->index] += 1;
	}
	EXPECT_EQ(taken[1], 0u) << "visited lately, and others are free";
	// Two in a draw: 2 half the time, 3 a quarter, 4 (and the fall-back to 2) the rest.
	EXPECT_GT(taken[2], 200u);
	// A quarter of 400 draws is about 100, so a bound of 50 leaves wide room for the spread of the
	// draws.
	EXPECT_GT(taken[3], 50u);
	// Node 4 shares the last quarter, about 100 draws, with the fall-back to 2, hence the lowest
	// bound.
	EXPECT_GT(taken[4], 20u);
}

// Floyd-Warshall over exact lengths: the table's reference.
std::vector<std::vector<double>> Reference(const zoxMorvaneNodeManager& manager) {
	const uint32_t n = manager.Count();
	// -1 marks a pair without a chain, the same mark the table uses.
	std::vector<std::vector<double>> d(n, std::vector<double>(n, -1.0));
	for (uint32_t i = 0; i < n; ++i) {
		d[i][i] = 0.0;
		for (const zoxMorvaneNode* link : manager.Node(i).links) {
			// The random graphs may link a node to itself; such a link must not replace the 0 on
			// the diagonal.
			if (link->index == i) {
				continue;
			}
			const zoxVec3 delta = manager.Node(i).origin - link->origin;
			const double length = std::sqrt(double(delta.x) * delta.x + double(delta.y) * delta.y + double(delta.z) * delta.z);
			if (d[i][link->index] < 0.0 || length < d[i][link->index]) {
				d[i][link->index] = length;
			}
		}
	}
	// The middle node k must be the outermost loop: each pass relies on all pairs already being
	// shortest over the middle nodes before k.
	for (uint32_t k = 0; k < n; ++k) {
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t j = 0; j < n; ++j) {
				// Both halves are tested for -1 before they are added. Otherwise a missing half
				// plus a chain of 500 would give 499 and pass for a short way.
				if (d[i][k] >= 0.0 && d[k][j] >= 0.0 && (d[i][j] < 0.0 || d[i][k] + d[k][j] < d[i][j])) {
					d[i][j] = d[i][k] + d[k][j];
				}
			}
		}
	}
	return d;
}

TEST(PathNodeDistances, TheTableHoldsShortestChainsInLinkDirectionDisabledLinksIncluded) {
	struct graph_s {
		const char* name;
		uint32_t count;
		uint32_t linksPerNode;
		uint32_t seed;
	} graphs[] = {
		{"no nodes", 0, 0, 1},
		{"nodes without links", 5, 0, 2},
		{"sparse one-way links", 30, 1, 3},
		{"dense links", 40, 5, 4},
	};
	for (const graph_s& g : graphs) {
		SCOPED_TRACE(g.name);
		zoxRand::SetSeed(static_cast<int32_t>(g.seed));
		zoxMorvaneNodeManager manager;
		manager.InitGraph(g.count);
		for (uint32_t i = 0; i < g.count; ++i) {
			manager.Node(i).origin = zoxVec3(zoxRand::Range(-2000, 2000), zoxRand::Range(-2000, 2000), zoxRand::Range(0, 500));
			for (uint32_t l = 0; l < g.linksPerNode; ++l) {
				// Targets are drawn freely, so a node may link to itself or to the same node
				// twice, and the table has to cope with both. With no nodes the loop does not run
				// and nothing is drawn.
				manager.Node(i).links.Add(&manager.Node(zoxRand::UMax(g.count)));
			}
			// Every third node is disabled before the table is computed. The reference ignores
			// that state, so agreement shows that disabled nodes still count in the distances.
			if (i % 3 == 0) {
				manager.DisableNode(i);
			}
		}
		manager.SetNetworkDistances();
		const std::vector<std::vector<double>> expected = Reference(manager);
		uint32_t unreachable = 0;
		for (uint32_t i = 0; i < g.count; ++i) {
			for (uint32_t j = 0; j < g.count; ++j) {
				// Unreachable pairs must give exactly -1. The others may be off by 0.2 percent
				// plus 0.001: a chain of 3000 may differ by 6.001, and the fixed part leaves some
				// slack where the expected length is 0.
				const float d = manager.Distance(i, j);
				if (expected[i][j] < 0.0) {
					EXPECT_EQ(d, -1.0f) << i << " to " << j;
					unreachable += 1;
				} else {
					// The table's lengths are the collision code's fast ones.
					EXPECT_NEAR(d, expected[i][j], expected[i][j] * 2e-3 + 1e-3) << i << " to " << j;
				}
			}
		}
		if (g.linksPerNode == 1) {
			// Makes sure that the unreachable branch above was really exercised.
			EXPECT_GT(unreachable, 0u) << "one-way links leave pairs apart";
		}
	}
}

// Fixture levels --------------------------------------------------------------------

// Three rooms in a row along x (r0 0..1024, r1 ..2048, r2 ..3072), 512 high.
const levelbuild::roomFixture_s kNodeRooms = {"noderooms",
	"room r0 0 0 0 4 4 2\n"
	"room r1 4 0 0 8 4 2\n"
	"room r2 8 0 0 12 4 2\n"
	"opening r0 r1 y=1.5..2.5 z=0..1.5\n"
	"opening r1 r2 y=1.5..2.5 z=0..1.5\n",
	"level noderooms\ntitle \"Nodes\"\ndesc \"Three rooms and a path.\"\n"
	"start pos=2,2,1 fwd=1,0,0 up=0,0,1\n"
	"node n0 pos=2,2,1\n"
	"node n1 pos=6,2,1 mask=3\n"
	"node n2 pos=10,2,1.5 flags=16 value=7\n"
	"node placed_wrong pos=6,3,1 group=r0\n"
	"node outside pos=14,2,1 group=r2\n"
	"link n0 n1 n2\n"
	"link n2 placed_wrong\n"
	"texture floor.png checker size=64 cell=8 color=90,160,90\n"
	"texture wall.png grid size=64 cell=16 color=170,150,120\n"
	"texture ceil.png stripes size=64 cell=8 color=120,130,200\n"};

// Loads the three rooms afresh for each test. The fake app is a member and so exists before SetUp,
// which is why warnings printed during the load can be checked afterwards. TearDown drops the
// level while the app and the harness are still alive.
class PathNodeLevelTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The level goes into the game's global slot because the trigger event handlers are given
		// only their data bytes and have to find the nodes through the game.
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		loadError = CollisionLevels::LoadRooms(*zoxMorvaneGame::GetLevel(), harness, kNodeRooms);
	}
	void TearDown() override { zoxMorvaneGame::GetLevel().Reset(); }

	zoxMorvaneLevel& Level() { return *zoxMorvaneGame::GetLevel(); }

	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	// Empty after a good load. SetUp only records it, so each test asserts on it before touching
	// the level.
	std::string loadError;
};

// Walks a circular list whose head belongs to the group and owns no node. The walk stops on coming
// back to the head, so an empty list gives an empty result. The order is that of the list, latest
// insertion first.
std::vector<uint32_t> ListOf(const levelGroup_s& group) {
	std::vector<uint32_t> indices;
	for (const zoxLinklist<zoxMorvaneNode>* link = group.nodeList.NextNode(); link != &group.nodeList;
		 link = link->NextNode()) {
		indices.push_back(link->Owner()->index);
	}
	return indices;
}

TEST_F(PathNodeLevelTest, AFixturesNodesLoadIntoTheirRoomsOntoTheirFloorsWithTheirTable) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneNodeManager& nodes = Level().m_cNodeManager;
	ASSERT_TRUE(nodes.loaded);
	ASSERT_EQ(nodes.Count(), 5u);
	// One unit in the level text is 256 in the world: node n2 at 10, 2, 1.5 becomes 2560, 512,
	// 384. Each link line joins neighbours in both directions, so "n0 n1 n2" gives node 1 the
	// links 0 and 2.
	const struct {
		bool valid;
		uint32_t group;
		zoxVec3 origin;
		uint32_t mask;
		uint16_t flags;
		uint32_t value;
		std::vector<uint32_t> links;
	} expected[] = {
		{true, 0, {512, 512, 256}, 1, 0, 0, {1}},
		{true, 1, {1536, 512, 256}, 3, 0, 0, {0, 2}},
		{true, 2, {2560, 512, 384}, 1, 16, 7, {1, 3}},
		{true, 1, {1536, 768, 256}, 1, 0, 0, {2}},
		{false, 2, {3584, 512, 256}, 1, 0, 0, {}},
	};
	// Floors at 0: a bike's radius above the traced floor point.
	const float floorHeight = zoxMorvaneNodeManager::FLOOR_CLEARANCE + zoxMorvaneRayCast::PULL_BACK;
	for (uint32_t i = 0; i < 5; ++i) {
		SCOPED_TRACE(i);
		const zoxMorvaneNode& node = nodes.Node(i);
		EXPECT_EQ(node.index, i);
		EXPECT_EQ(node.valid, expected[i].valid);
		EXPECT_EQ(node.group, expected[i].group);
		EXPECT_EQ(node.origin, expected[i].origin);
		EXPECT_EQ(node.networkMask, expected[i].mask);
		EXPECT_EQ(node.flags, expected[i].flags);
		EXPECT_EQ(node.value, expected[i].value);
		std::vector<uint32_t> links;
		for (const zoxMorvaneNode* link : node.links) {
			links.push_back(link->index);
		}
		EXPECT_EQ(links, expected[i].links);
		// The floor is looked for straight below the node, so x and y must stay exactly equal and
		// only z moves.
		if (node.valid) {
			EXPECT_EQ(node.floorOrigin.x, node.origin.x);
			EXPECT_EQ(node.floorOrigin.y, node.origin.y);
			EXPECT_NEAR(node.floorOrigin.z, floorHeight, 0.05f);
		} else {
			EXPECT_EQ(node.floorOrigin, node.origin) << "a node in no room keeps its point";
		}
	}
	EXPECT_EQ(ListOf(Level().Group(0)), (std::vector<uint32_t>{0}));
	EXPECT_EQ(ListOf(Level().Group(1)), (std::vector<uint32_t>{3, 1})) << "each node goes to the head of its room's list";
	// Node 4 still names group 2 but lies at x 3584, past the last room's end at 3072, so it must
	// not appear in that group's list.
	EXPECT_EQ(ListOf(Level().Group(2)), (std::vector<uint32_t>{2}));
	// Node 3 was written with group r0, but its x of 1536 falls in r1, which spans 1024 to 2048;
	// the load moves it there and reports both steps.
	EXPECT_NE(app.app.printed.find("Node 3 is in the wrong group\n"), std::string::npos);
	EXPECT_NE(app.app.printed.find("Fixed group for node 3. It is now in group 1\n"), std::string::npos);
	EXPECT_NE(app.app.printed.find("Node 4 is not in any valid group\n"), std::string::npos);

	// The table: chains along the links (lengths as the collision code's fast
	// root gives them); node 4 neither reaches nor is reached.
	const float twoLinks = 1024.0f + std::sqrt(1024.0f * 1024.0f + 128.0f * 128.0f);
	// The two links measure 1024 and about 1032, together 2056, so the allowed error is about 4.1.
	EXPECT_NEAR(nodes.Distance(0, 2), twoLinks, twoLinks * 2e-3f);
	EXPECT_NEAR(nodes.Distance(2, 0), nodes.Distance(0, 2), 0.01f);
	// Node 3 is only 256 away from node 1, but no link joins them. The chain has to go on to node
	// 2 and back, which adds about 1063 and gives about 3119.
	const float threeLinks = twoLinks + std::sqrt(1024.0f * 1024.0f + 256.0f * 256.0f + 128.0f * 128.0f);
	EXPECT_NEAR(nodes.Distance(0, 3), threeLinks, threeLinks * 2e-3f);
	for (uint32_t i = 0; i < 4; ++i) {
		EXPECT_EQ(nodes.Distance(i, 4), -1.0f);
		EXPECT_EQ(nodes.Distance(4, i), -1.0f);
		EXPECT_EQ(nodes.Distance(i, i), 0.0f);
	}
	// An enemy at n0 heading for the moved node goes through n1, then n2.
	zoxMorvaneNode* step = nodes.Node(0).GotoNode(1, &nodes.Node(3));
	// Asserted rather than expected, as the next line calls through the pointer.
	ASSERT_EQ(step, &nodes.Node(1));
	EXPECT_EQ(step->GotoNode(1, &nodes.Node(3)), &nodes.Node(2));
	// Node 1 has mask 3 and is on both networks, but its neighbours 0 and 2 have mask 1, so asking
	// for network 2 leaves no link to take.
	EXPECT_EQ(nodes.Node(1).GotoNode(2, &nodes.Node(3)), nullptr) << "n2 is not on network 2";
	// Of node 1's links, 0 is about 2056 from the threat and 2 is the threat itself, so the
	// farthest is 0.
	EXPECT_EQ(nodes.Node(1).GotoRetreatNode(1, &nodes.Node(2)), &nodes.Node(0));

	// The level logic's events 26 and 25 switch a node off and on again.
	uint8_t data[64] = {2, 0};
	// The leading 2 in the data names the node to act on.
	zoxMorvaneTriggerEvents::HANDLERS[26](data);
	EXPECT_FALSE(nodes.Node(2).Enabled());
	// Node 0 still counts as able to reach node 3 because the table keeps the chain through the
	// disabled node 2. If disabling cut that chain, the answer here would be null.
	EXPECT_EQ(nodes.Node(1).GotoNode(1, &nodes.Node(3)), &nodes.Node(0)) << "the way on is off: back is all that is left";
	zoxMorvaneTriggerEvents::HANDLERS[25](data);
	EXPECT_TRUE(nodes.Node(2).Enabled());
	EXPECT_EQ(nodes.Node(1).GotoNode(1, &nodes.Node(3)), &nodes.Node(2));
}

TEST_F(PathNodeLevelTest, DamagedNodeFilesAreRefusedNamingTheFileAndTheNode) {
	ASSERT_EQ(loadError, "");
	levelbuild::nodRecord_s a, b;
	// The file's second component is height: file (x, y, z) is reported as (x, z, y). That is why
	// a bad file z shows up in the middle of the messages below, and a bad file y at the end.
	a.origin = {512, 256, 512};
	b.origin = {1536, 256, 512};
	a.links = {1};
	b.links = {0};
	const std::vector<uint8_t> good = levelbuild::WriteNOD({a, b});
	levelbuild::nodRecord_s beyond = b;
	// Link 0 is good and link 1 names node 2 in a file whose nodes are 0 and 1, so the message
	// must point at the second link.
	beyond.links = {0, 2};
	levelbuild::nodRecord_s negative = b;
	negative.links = {-3};
	std::vector<uint8_t> version = good;
	version[4] = 2;
	std::vector<uint8_t> lying = levelbuild::WriteNOD({a});
	// Sets the top byte of the little-endian node count at bytes 8 to 11: 1 becomes 0x10000001,
	// which is the 268435457 in the expected message.
	lying[11] = 0x10;
	// The warning is searched for in the printed text, so an empty one matches anything. Cutting
	// two bytes off the good file lands in node 1's link, and cutting eight reaches back into its
	// record; the messages tell the two apart.
	const struct {
		const char* name;
		std::vector<uint8_t> bytes;
		bool result;
		bool loaded;
		uint32_t nodes;
		const char* warning;
	} cases[] = {
		{"whole", good, true, true, 2, ""},
		{"no nodes", levelbuild::WriteNOD({}), true, true, 0, ""},
		{"a link beyond the nodes", levelbuild::WriteNOD({a, beyond}), false, false, 0,
			"levels/n/n.nod: node 1: link 1: node 2 is not among the file's 2 nodes"},
		{"a negative link", levelbuild::WriteNOD({a, negative}), false, false, 0,
			"levels/n/n.nod: node 1: link 0: node -3 is not among the file's 2 nodes"},
		{"cut in a link", std::vector<uint8_t>(good.begin(), good.end() - 2), false, false, 0,
			"levels/n/n.nod: node 1: links: the file ends early"},
		{"cut in a record", std::vector<uint8_t>(good.begin(), good.end() - 8), false, false, 0,
			"levels/n/n.nod: node 1: record: the file ends early"},
		{"a count beyond the file", lying, false, false, 0, "levels/n/n.nod: node count 268435457: the file ends early"},
		// The table of distances grows with the square of the count.
		{"one node more than a level may have",
			levelbuild::WriteNOD(std::vector<levelbuild::nodRecord_s>(zoxMorvaneNodeFile::MAX_NODES + 1, a)), false,
			false, 0, "levels/n/n.nod: node count 2049: more than the 2048 nodes a level may have"},
		{"another version", version, false, false, 0, "Incompatible NOD file levels/n/n.nod"},
		{"too short for a header", std::vector<uint8_t>(good.begin(), good.begin() + 6), false, false, 0,
			"Incompatible NOD file levels/n/n.nod"},
		// Enemies fly to a node (file axes: y is up).
		{"an origin that is not a number", levelbuild::WriteNOD({a, Bent(b, [](auto& r) { r.origin.z = kNaN; })}), false,
			false, 0, "levels/n/n.nod: node 1: origin (1536, nan, 256) is not a finite position"},
		{"an origin far outside the world", levelbuild::WriteNOD({Bent(a, [](auto& r) { r.origin.y = 1e30f; }), b}),
			false, false, 0, "levels/n/n.nod: node 0: origin (512, 512, 1e+30) lies outside the world (beyond 40000 on an "
			"axis)"},
		{"an infinite origin", levelbuild::WriteNOD({a, Bent(b, [](auto& r) { r.origin.x = -kInfinity; })}), false, false,
			0, "levels/n/n.nod: node 1: origin (-inf, 512, 256) is not a finite position"},
	};
	// Each case loads over what the one before left: "whole" must replace the fixture's five nodes
	// with two, and "no nodes" must then leave none while still counting as loaded.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(harness.WriteFile("levels/n/n.nod", c.bytes));
		// Cleared for each case, so that a warning found below comes from this load.
		app.app.printed.clear();
		EXPECT_EQ(Level().LoadPathNodes(zoxStr("levels/n/n.nod")), c.result);
		EXPECT_EQ(Level().m_cNodeManager.loaded, c.loaded);
		EXPECT_EQ(Level().m_cNodeManager.Count(), c.nodes);
		EXPECT_NE(app.app.printed.find(c.warning), std::string::npos) << app.app.printed;
		for (uint32_t g = 0; g < Level().GroupCount(); ++g) {
			EXPECT_EQ(ListOf(Level().Group(g)).size(), c.result ? ListOf(Level().Group(g)).size() : 0u);
		}
	}
	app.app.printed.clear();
	// A missing file is not an error: the call succeeds and prints nothing, but the nodes stay
	// marked as not loaded.
	EXPECT_TRUE(Level().LoadPathNodes(zoxStr("levels/n/missing.nod")));
	EXPECT_FALSE(Level().m_cNodeManager.loaded) << "a level without nodes";
	EXPECT_EQ(app.app.printed, "");

	zoxMorvaneLevel empty;
	ASSERT_TRUE(harness.WriteFile("levels/n/n.nod", good));
	// The file itself is the good one; the load is refused because there are no groups to put the
	// nodes into.
	EXPECT_FALSE(empty.LoadPathNodes(zoxStr("levels/n/n.nod"))) << "a level without groups";
	EXPECT_EQ(empty.m_cNodeManager.Count(), 0u);
}

TEST_F(PathNodeLevelTest, TheNodesComeBackFromASaveWithTheirLinksTableAndReferences) {
	ASSERT_EQ(loadError, "");
	zoxMorvaneNodeManager& saved = Level().m_cNodeManager;
	// Done before saving, so the archive has to carry a state that differs from the one in the
	// node file.
	saved.DisableNode(2);
	zoxArchive archive;
	archive.Init();
	archive <<= saved;
	zoxMorvaneNode* nearest = &saved.Node(3);
	zoxMorvaneNode* none = nullptr;
	// References are written after the manager and must be read back in the same order. A null
	// pointer is stored as -1.
	archive <<= nearest;
	archive <<= none;
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);

	// Into the same level's lists, as a restore does after reading the level again.
	zoxMorvaneNodeManager restored;
	// The saved manager's nodes still hang in the level's group lists. Unless they are unlinked
	// first, group 1 would hold both sets of nodes and the list check at the end would fail.
	for (uint32_t g = 0; g < Level().GroupCount(); ++g) {
		while (!Level().Group(g).nodeList.IsListEmpty()) {
			Level().Group(g).nodeList.NextNode()->Remove();
		}
	}
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	ASSERT_TRUE(restored >>= reader);
	zoxMorvaneNode* nearestBack = nullptr;
	// Starts out non-null on purpose, to show that reading a stored null does not write to the
	// pointer.
	zoxMorvaneNode* untouched = &saved.Node(0);
	ASSERT_TRUE(nearestBack >>= reader);
	ASSERT_TRUE(untouched >>= reader);
	// The links are 1 + 2 + 2 + 1 + 0 = 6; the stored null adds nothing to the queue. The queue is
	// static, so it is shared by all managers and must be emptied before another restore.
	EXPECT_EQ(zoxMorvaneNodeManager::PendingSerializedNodes(), 7u) << "six links and one reference wait";
	EXPECT_EQ(untouched, &saved.Node(0)) << "-1 leaves the pointer alone";
	// Fills in the waiting pointers with this manager's nodes. The variables read above, such as
	// nearestBack, must still be alive here, as they are written only now.
	restored.RestoreSerializedNodes();
	EXPECT_EQ(zoxMorvaneNodeManager::PendingSerializedNodes(), 0u);
	EXPECT_EQ(nearestBack, &restored.Node(3));

	ASSERT_TRUE(restored.loaded);
	ASSERT_EQ(restored.Count(), saved.Count());
	for (uint32_t i = 0; i < saved.Count(); ++i) {
		SCOPED_TRACE(i);
		const zoxMorvaneNode& a = saved.Node(i);
		const zoxMorvaneNode& b = restored.Node(i);
		EXPECT_EQ(b.valid, a.valid);
		EXPECT_EQ(b.group, a.group);
		EXPECT_EQ(b.networkMask, a.networkMask);
		EXPECT_EQ(b.index, a.index);
		EXPECT_EQ(b.value, a.value);
		EXPECT_EQ(b.origin, a.origin);
		EXPECT_EQ(b.floorOrigin, a.floorOrigin);
		EXPECT_EQ(b.flags, a.flags);
		// Asserted because the loop below indexes both lists by the same position.
		ASSERT_EQ(b.links.Length(), a.links.Length());
		for (uint32_t l = 0; l < a.links.Length(); ++l) {
			// Compares addresses: a link must lead to the restored manager's own node, not to the
			// saved one with the same index.
			EXPECT_EQ(b.links[l], &restored.Node(a.links[l]->index));
		}
		for (uint32_t j = 0; j < saved.Count(); ++j) {
			EXPECT_EQ(restored.Distance(i, j), saved.Distance(i, j));
		}
	}
	EXPECT_FALSE(restored.Node(2).Enabled()) << "the disabled flag is the state play changes";
	// Restoring gives the same order as the first load, the later node at the head.
	EXPECT_EQ(ListOf(Level().Group(1)), (std::vector<uint32_t>{3, 1}));
	EXPECT_EQ(restored.Node(0).GotoNode(1, &restored.Node(3)), &restored.Node(1));
}

}
