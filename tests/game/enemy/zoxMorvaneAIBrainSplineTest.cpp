// The spline brain: its curve, its walk along the path nodes of the chain of
// three rooms (1024 units each along x, joined by openings at y 384..640,
// z 0..384), its end at a node flagged 0x10 and its saved form.
#include "game/enemy/zoxMorvaneAIBrainSpline.h"

#include "core/zoxArchive.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace EnemiesInRooms;

constexpr float MOVE_SPEED = 20.0f;
// What the walk covers in a tick.
constexpr float STEP = zoxMorvaneAIBrainSpline::SPEED_SHARE * MOVE_SPEED;

class SplineTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		Info().brainClass = "zoxMorvaneAIBrainSpline";
		Info().maxSpeedMove = MOVE_SPEED;
	}
	// Nodes at the points, each linked to the next; the last has no link.
	void Chain(const std::vector<zoxVec3>& points, int32_t flagged = -1) {
		PathNodes(points);
		for (uint32_t i = 0; i < points.size(); ++i) {
			N(i)->flags = static_cast<int32_t>(i) == flagged ? zoxMorvaneNode::FLAG_SPLINE : 0;
			if (i + 1 < points.size()) {
				N(i)->links.Add(N(i + 1));
			}
		}
		level.m_cNodeManager.SetNetworkDistances();
	}
	// Nodes 300 apart along x through the openings, from x 100.
	static std::vector<zoxVec3> Straight(uint32_t count) {
		std::vector<zoxVec3> points;
		for (uint32_t i = 0; i < count; ++i) {
			points.push_back({100.0f + 300.0f * static_cast<float>(i), 512, 256});
		}
		return points;
	}
	// A spline enemy at the first node, in that mode.
	zoxMorvaneEnemy* Walker(const char* mode = "MODE_FollowPath") {
		zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
		const zoxVec3 at = nodes.Count() > 0 ? nodes.Node(0).origin : zoxVec3(100, 512, 256);
		zoxMorvaneEnemy* enemy = Place(at, EAST);
		enemy->m_dwNodeMask = 1;
		enemy->m_pNearestNode = nodes.Count() > 0 ? &nodes.Node(0) : nullptr;
		enemy->m_pBrain->SetMode(mode);
		return enemy;
	}
	static zoxMorvaneAIBrainSpline& Brain(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainSpline*>(enemy->m_pBrain.Get());
	}
};

// The curve ------------------------------------------------------------------------------

TEST_F(SplineTest, TheCurvePassesThroughItsMiddleNodesAndBendsTowardsTheOuterOnes) {
	const zoxVec3 p0(0, 0, 0);
	const zoxVec3 p1(1, 0, 0);
	const zoxVec3 p2(2, 1, 0);
	const zoxVec3 p3(3, 1, 4);
	const struct {
		float t;
		zoxVec3 expected;  // worked by hand from the four weights
	} cases[] = {
		{0.0f, p1},
		{1.0f, p2},
		{0.5f, {1.5f, 0.5f, -0.25f}},
		{0.25f, {1.25f, 0.203125f, -0.09375f}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.t);
		const zoxVec3 point = zoxMorvaneAIBrainSpline::SplinePoint(p0, p1, p2, p3, c.t);
		EXPECT_NEAR(point.x, c.expected.x, 1e-5f);
		EXPECT_NEAR(point.y, c.expected.y, 1e-5f);
		EXPECT_NEAR(point.z, c.expected.z, 1e-5f);
	}
	// Leaving p1 it heads along p2 - p0, not straight at p2.
	const zoxVec3 early = zoxMorvaneAIBrainSpline::SplinePoint(p0, p1, p2, p3, 1e-3f) - p1;
	EXPECT_NEAR(early.y / early.x, 0.5f, 1e-2f);
}

// The walk -------------------------------------------------------------------------------

TEST_F(SplineTest, EveryModeItIsPutInFollowsTheSpline) {
	Chain(Straight(8));
	const struct {
		const char* mode;
		bool ledAtLevelStart;  // put in formation by the level-start event
	} cases[] = {
		{"MODE_FollowPath", false},
		{"MODE_Idle", false},
		{"MODE_Scan", false},
		{"MODE_Formation", false},
		{"MODE_Fire", false},
		{"MODE_DogFight", false},
		{"MODE_Retreat", false},
		{"MODE_Idle", true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.mode);
		zoxMorvaneEnemy* enemy = Walker(c.mode);
		zoxMorvaneEnemy* leader = nullptr;
		if (c.ledAtLevelStart) {
			leader = Place({100, 800, 256}, EAST);
			enemy->m_pLeader = leader;
			enemy->m_pBrain->m_modes.Exec(zoxMorvaneAIBrainEvents::OnBeginLevel);
			EXPECT_STREQ(enemy->m_pBrain->CurrentModeName(), "MODE_Formation");
		}
		const std::string mode = enemy->m_pBrain->CurrentModeName();
		const zoxVec3 start = enemy->m_vOrigin;
		for (int i = 0; i < 20; ++i) {
			enemy->Tick();
		}
		EXPECT_GT(enemy->m_vOrigin.x - start.x, 10.0f * STEP);
		EXPECT_NEAR(enemy->m_vOrigin.y, start.y, 1e-2f);
		EXPECT_EQ(enemy->m_pBrain->CurrentModeName(), mode);
		enemy->m_pLeader = nullptr;
		enemy->Remove();
		if (leader) {
			leader->Remove();
		}
	}
}

TEST_F(SplineTest, ATickCoversSixtyFiveHundredthsOfTheTopSpeedAndLessOnTheTickItPassesANode) {
	Chain(Straight(10));
	zoxMorvaneEnemy* enemy = Walker();
	zoxMorvaneAIBrainSpline& brain = Brain(enemy);
	int passing = 0;
	int walking = 0;
	float shortest = STEP;
	for (int tick = 0; tick < 150 && !enemy->RemoveRequested(); ++tick) {
		const zoxVec3 before = enemy->m_vOrigin;
		const zoxMorvaneNode* segment = brain.m_pSplineNodes[1];
		// The first segment starts from a doubled node; its pace is not even.
		const bool firstSegment = brain.m_pSplineNodes[0] == brain.m_pSplineNodes[1];
		enemy->Tick();
		if (brain.m_pSplineNodes[3] == brain.m_pSplineNodes[2]) {
			break;  // the end of the chain
		}
		const float covered = (enemy->m_vOrigin - before).Unit();
		SCOPED_TRACE(tick);
		if (segment && segment != brain.m_pSplineNodes[1]) {
			// The walk ends on the step past the node.
			EXPECT_LE(covered, STEP * 1.001f);
			shortest = std::min(shortest, covered);
			++passing;
		} else if (!firstSegment && segment) {
			EXPECT_NEAR(covered, STEP, 0.05f * STEP);
			++walking;
		}
	}
	EXPECT_GE(passing, 5);
	EXPECT_LT(shortest, 0.95f * STEP);
	EXPECT_GE(walking, 50);
}

TEST_F(SplineTest, WithoutAPathNodeToStartFromTheEnemyStaysWherePlaced) {
	const struct {
		const char* name;
		uint32_t nodes;
		bool nearest;
	} cases[] = {
		{"a level without path nodes", 0, false},
		{"no nearest node", 4, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Chain(Straight(c.nodes));
		zoxMorvaneEnemy* enemy = Walker();
		enemy->m_pNearestNode = nullptr;
		const zoxVec3 start = enemy->m_vOrigin;
		for (int i = 0; i < 10; ++i) {
			enemy->Tick();
		}
		EXPECT_EQ(enemy->m_vOrigin, start);
		EXPECT_FALSE(enemy->RemoveRequested());
		enemy->Remove();
	}
}

TEST_F(SplineTest, ReachingASegmentThatEndsAtAFlaggedNodeKillsTheEnemyThatTick) {
	const std::vector<zoxVec3> points = Straight(6);
	Chain(points, 4);
	zoxMorvaneEnemy* enemy = Walker();
	const int32_t killsBefore = game.Session().intermission.kills;
	zoxMorvaneNode* flagged = &level.m_cNodeManager.Node(4);
	int tick = 0;
	for (; tick < 200 && !enemy->RemoveRequested(); ++tick) {
		// Alive, the segment never ends at the flagged node.
		ASSERT_NE(Brain(enemy).m_pSplineNodes[2], flagged);
		enemy->Tick();
	}
	ASSERT_TRUE(enemy->RemoveRequested());
	// Killed on passing node 3, the start of the segment that ends at it.
	EXPECT_NEAR(enemy->m_vOrigin.x, points[3].x, STEP);
	EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_WAITING);
	// Gone by its own path: no rider's kill.
	EXPECT_EQ(game.Session().intermission.kills, killsBefore);
}

TEST_F(SplineTest, AnEnemyKilledAtItsEndDiesInTheRoomItReached) {
	// Killed on passing node 3, just inside the second room.
	const std::vector<zoxVec3> points = {{100, 512, 256}, {400, 512, 256}, {700, 512, 256}, {1025, 512, 256},
		{1325, 512, 256}};
	Chain(points, 4);
	zoxMorvaneEnemy* enemy = Walker();
	float lastX = enemy->m_vOrigin.x;
	for (int tick = 0; tick < 200 && !enemy->RemoveRequested(); ++tick) {
		lastX = enemy->m_vOrigin.x;
		enemy->Tick();
	}
	ASSERT_TRUE(enemy->RemoveRequested());
	ASSERT_LT(lastX, 1024.0f);
	ASSERT_GT(enemy->m_vOrigin.x, 1024.0f);
	EXPECT_EQ(enemy->m_dwGroup, 1u);
}

TEST_F(SplineTest, NodesThatShareAPositionOrEndTheChainLeaveTheEnemyOnFinitePoints) {
	const struct {
		const char* name;
		std::vector<zoxVec3> points;
	} cases[] = {
		{"two nodes at one position mid-chain", {{100, 512, 256}, {400, 512, 256}, {400, 512, 256}, {700, 512, 256},
			{1000, 512, 256}, {1300, 512, 256}}},
		{"the first two at one position", {{100, 512, 256}, {100, 512, 256}, {400, 512, 256}, {700, 512, 256}}},
		{"three at one position", {{100, 512, 256}, {400, 512, 256}, {400, 512, 256}, {400, 512, 256},
			{700, 512, 256}}},
		{"a chain of two", {{100, 512, 256}, {400, 512, 256}}},
		{"a single node", {{100, 512, 256}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Chain(c.points);
		zoxMorvaneEnemy* enemy = Walker();
		for (int i = 0; i < 200; ++i) {
			enemy->Tick();
			const zoxVec3& at = enemy->m_vOrigin;
			ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << "tick " << i;
			const zoxQuat& turn = enemy->m_orientation;
			ASSERT_TRUE(std::isfinite(turn.x) && std::isfinite(turn.w)) << "tick " << i;
		}
		// The curve ends at the last node instead of stepping onto nothing.
		EXPECT_NEAR(enemy->m_vOrigin.x, c.points.back().x, 1e-2f);
		EXPECT_FALSE(enemy->RemoveRequested());
		enemy->Remove();
	}
}

TEST_F(SplineTest, TheBodyTurnsGentlyIntoItsWayOfTravel) {
	Chain(Straight(8));
	// Placed facing north, it travels east.
	zoxMorvaneEnemy* enemy = Place({100, 512, 256}, zoxVec3(0, 1, 0));
	enemy->m_dwNodeMask = 1;
	enemy->m_pNearestNode = &level.m_cNodeManager.Node(0);
	enemy->m_pBrain->SetMode("MODE_FollowPath");
	const zoxMatrix along(EAST, UP);
	const auto apart = [&](const zoxMatrix& m) {
		return (m.TransformVector(EAST) - along.TransformVector(EAST)).Unit() +
			(m.TransformVector(UP) - along.TransformVector(UP)).Unit();
	};
	const float before = apart(enemy->m_rotation);
	ASSERT_GT(before, 0.5f);
	enemy->Tick();
	// One tick blends a fortieth of the way.
	EXPECT_NEAR(apart(enemy->m_rotation), before * (1.0f - zoxMorvaneAIBrainSpline::TURN_BLEND), 0.02f * before);
	for (int i = 0; i < 200; ++i) {
		enemy->Tick();
	}
	EXPECT_LT(apart(enemy->m_rotation), 0.05f);
	// The inverse follows the blended matrix.
	const zoxVec3 back = enemy->m_inverse.TransformVector(enemy->m_rotation.TransformVector(zoxVec3(1, 2, 3)));
	EXPECT_NEAR(back.x, 1.0f, 1e-3f);
	EXPECT_NEAR(back.y, 2.0f, 1e-3f);
	EXPECT_NEAR(back.z, 3.0f, 1e-3f);
}

// Saved form ----------------------------------------------------------------------------

TEST_F(SplineTest, TheWindowAndThePlaceInTheSegmentComeBackFromTheSave) {
	Chain(Straight(8));
	zoxMorvaneEnemy* enemy = Walker();
	for (int i = 0; i < 30; ++i) {
		enemy->Tick();
	}
	zoxMorvaneAIBrainSpline& saved = Brain(enemy);
	ASSERT_NE(saved.m_pSplineNodes[3], nullptr);
	const struct {
		const char* name;
		float time;      // written in place of the brain's; NAN keeps it
		float expected;  // NAN: the brain's own
	} cases[] = {
		{"as walked", NAN, NAN},
		{"a time past the segment", 2.5f, 0.0f},
		{"a negative time", -0.5f, 0.0f},
		{"an endless time", INFINITY, 0.0f},
	};
	const float walked = saved.m_fSplineTime;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		saved.m_fSplineTime = std::isnan(c.time) ? walked : c.time;
		zoxArchive written;
		written.Init();
		saved.Serialize(written);
		written.m_nCurrentBlock = -1;
		zoxMorvaneAIBrainSpline read;
		read.Deserialize(written);
		level.m_cNodeManager.RestoreSerializedNodes();
		for (int n = 0; n < 4; ++n) {
			EXPECT_EQ(read.m_pSplineNodes[n], saved.m_pSplineNodes[n]) << "node " << n;
		}
		EXPECT_EQ(read.m_fSplineTime, std::isnan(c.expected) ? walked : c.expected);
		EXPECT_STREQ(read.CurrentModeName(), "MODE_FollowPath");
	}
	saved.m_fSplineTime = walked;
}

TEST_F(SplineTest, ASavedWindowMissingANodeStartsAgainFromTheNearestNode) {
	Chain(Straight(8));
	zoxMorvaneEnemy* enemy = Walker();
	for (int i = 0; i < 30; ++i) {
		enemy->Tick();
	}
	zoxMorvaneAIBrainSpline& brain = Brain(enemy);
	for (int missing = 1; missing < 4; ++missing) {
		SCOPED_TRACE(missing);
		brain.m_pSplineNodes[missing] = nullptr;
		zoxArchive written;
		written.Init();
		brain.Serialize(written);
		written.m_nCurrentBlock = -1;
		// Read as a loaded brain is: from nothing.
		for (zoxMorvaneNode*& node : brain.m_pSplineNodes) {
			node = nullptr;
		}
		brain.Deserialize(written);
		level.m_cNodeManager.RestoreSerializedNodes();
		ASSERT_EQ(brain.m_pSplineNodes[missing], nullptr);
		const zoxVec3 before = enemy->m_vOrigin;
		for (int i = 0; i < 5; ++i) {
			enemy->Tick();
		}
		EXPECT_NE(enemy->m_vOrigin, before);
		for (zoxMorvaneNode* node : brain.m_pSplineNodes) {
			EXPECT_NE(node, nullptr);
		}
	}
}

}
