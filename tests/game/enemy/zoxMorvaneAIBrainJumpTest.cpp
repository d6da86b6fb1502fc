// The hopping enemy over the chain of three rooms (1024 units each along x,
// floor at z 0, ceiling at z 512): the hop's parabola, the choice of the
// next node, standing on the floor, the animation cycle and the saved form.
#include "game/enemy/zoxMorvaneAIBrainJump.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace EnemiesInRooms;

// Fixture for the hop tests. Several tests loop over a table and call TearDown and SetUp at the
// end of each case, so every case gets a new level. The loop has to end on SetUp because the
// framework runs one more TearDown after the test body.
class JumpTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		// Set before any enemy is placed: Brain() casts to this brain type without a check, so the
		// name and the cast must agree.
		Info().brainClass = "zoxMorvaneAIBrainJump";
		Info().aiIdleTime = 40.0f;
		// Five sequences that end as they start: the enemy is never busy animating.
		sequences.Init(5);
		for (uint32_t i = 0; i < 5; ++i) {
			sequences[i] = animSeq_s{0.0f, 0.0f};
		}
	}
	// The enemy starts with no nearest node, so a test that wants a hop must assign one
	// afterwards. It keeps a pointer to the fixture's sequences, not a copy.
	zoxMorvaneEnemy* Jumper(const zoxVec3& at) {
		zoxMorvaneEnemy* enemy = Place(at, EAST);
		enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		enemy->m_pNearestNode = nullptr;
		enemy->m_dwNodeMask = 1;
		enemy->m_pAnimSeqs = &sequences;
		enemy->m_bAnimating = false;
		return enemy;
	}
	static zoxMorvaneAIBrainJump& Brain(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainJump*>(enemy->m_pBrain.Get());
	}
	// Nodes at the given points on network 1; floor points 75 above the floor.
	void Nodes(std::initializer_list<zoxVec3> at) {
		PathNodes(at);
		// The first test still expects the landing within 3 units of the floor at 0, so a hop that
		// ended at this raised point would fail.
		for (uint32_t i = 0; i < at.size(); ++i) {
			N(i)->floorOrigin.z = 75.0f;
		}
	}

	animSeqSet_t sequences;
};

// A 75-tick flight: straight from start to the floor below the node, raised
// by 4 (a - a^2) times the node's height above the landing.
TEST_F(JumpTest, AHopIsASeventyFiveTickParabolaFromWhereItStandsToTheFloorBelowTheNode) {
	// Worked for tick 25 with a node height of 300: a = 25/75 = 1/3, so x = 300 + 400/3 = 433.333
	// and z = 4 * 300 * (1/3 - 1/9) = 266.667. The 75th call ends the hop without moving the
	// enemy, so x stays at 694.667 and never becomes 700.
	const struct {
		const char* name;
		float nodeHeight;
		int tick;
		float x;
		float z;
	} cases[] = {
		{"a third of the way", 300, 25, 433.333f, 266.667f},
		{"half way: the apex", 300, 37, 497.333f, 299.947f},
		{"two thirds", 300, 50, 566.667f, 266.667f},
		{"the last tick in the air", 300, 74, 694.667f, 15.787f},
		{"landed: the last tick's place", 300, 75, 694.667f, 15.787f},
		{"a node on the floor: a straight line", 0, 37, 497.333f, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Nodes({{700, 512, c.nodeHeight}});
		zoxMorvaneEnemy* enemy = Jumper({300, 512, 0});
		zoxMorvaneAIBrainJump& brain = Brain(enemy);
		// With no current node, SetupJump takes the nearest node as its target.
		brain.m_pCurrentNode = nullptr;
		enemy->m_pNearestNode = N(0);
		brain.SetupJump();
		ASSERT_TRUE(brain.m_bJumping);
		EXPECT_EQ(enemy->m_animSeq, zoxMorvaneAIBrainJump::SEQ_TAKE_OFF);
		// Landing on the floor under the node.
		EXPECT_NEAR(brain.m_vJumpEnd.x, 700.0f, 1e-3f);
		EXPECT_NEAR(brain.m_vJumpEnd.z, 0.0f, 3.0f);
		// The landing found in the level may be off by up to 3 units; an exact 0 lets the heights
		// below be checked to a hundredth.
		brain.m_vJumpEnd.z = 0.0f;
		float highest = 0.0f;
		for (int t = 0; t < c.tick; ++t) {
			brain.DoMovement();
			highest = std::fmax(highest, enemy->m_vOrigin.z);
		}
		EXPECT_NEAR(enemy->m_vOrigin.x, c.x, 1e-2f);
		EXPECT_NEAR(enemy->m_vOrigin.y, 512.0f, 1e-3f);
		EXPECT_NEAR(enemy->m_vOrigin.z, c.z, 1e-2f);
		// 4 (a - a^2) peaks at 1 when a is 0.5, so the arc may touch the node's height but not
		// rise above it.
		EXPECT_LE(highest, c.nodeHeight + 1e-3f);
		EXPECT_EQ(brain.m_bJumping, c.tick < 75);
		EXPECT_EQ(enemy->m_animSeq,
			c.tick < 75 ? zoxMorvaneAIBrainJump::SEQ_TAKE_OFF : zoxMorvaneAIBrainJump::SEQ_LANDING);
		TearDown();
		SetUp();
	}
}

TEST_F(JumpTest, TheNextNodeIsTheOnlyLinkOrTheFirstUsableOneOfSeveral) {
	// With a single link no filter applies. With several, a link is passed over if it leads to the
	// previous node, is flagged NODE_SKIP, or is on a network outside the enemy's mask. In "none
	// usable" node 1 is the previous one, node 2 is flagged and node 3 has mask 2 against the
	// enemy's 1, so both pointers keep their values. After a successful choice the node just left
	// becomes the previous one.
	const struct {
		const char* name;
		std::vector<uint32_t> links;  // of node 0
		uint16_t flags2;              // of node 2
		uint32_t mask3;               // of node 3
		bool cameFrom1;
		int32_t current;  // -1 none
		int32_t prev;
	} cases[] = {
		{"one link, though it is where it came from", {1}, 0, 1, true, 1, 0},
		{"one link flagged to skip is still taken", {2}, zoxMorvaneAIBrainJump::NODE_SKIP, 1, false, 2, 0},
		{"the first of several", {1, 2, 3}, 0, 1, false, 1, 0},
		{"not back where it came from", {1, 2, 3}, 0, 1, true, 2, 0},
		{"skipping a flagged one", {1, 2, 3}, zoxMorvaneAIBrainJump::NODE_SKIP, 1, true, 3, 0},
		{"none usable: it stays", {1, 2, 3}, zoxMorvaneAIBrainJump::NODE_SKIP, 2, true, 0, 1},
		{"no links: it stays", {}, 0, 1, false, 0, -1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Nodes({{500, 512, 0}, {100, 512, 0}, {900, 512, 0}, {500, 900, 0}});
		// Link order matters, since the first usable link wins.
		for (uint32_t l : c.links) {
			N(0)->links.Add(N(l));
		}
		N(2)->flags = c.flags2;
		N(3)->networkMask = c.mask3;
		zoxMorvaneEnemy* enemy = Jumper({500, 512, 0});
		zoxMorvaneAIBrainJump& brain = Brain(enemy);
		brain.m_pCurrentNode = N(0);
		brain.m_pPrevNode = c.cameFrom1 ? N(1) : nullptr;
		brain.ChooseNextNode();
		EXPECT_EQ(brain.m_pCurrentNode, N(static_cast<uint32_t>(c.current)));
		// -1 stands for a null pointer and must not reach N(), where the cast would turn it into a
		// huge index.
		EXPECT_EQ(brain.m_pPrevNode, c.prev < 0 ? nullptr : N(static_cast<uint32_t>(c.prev)));
		TearDown();
		SetUp();
	}
}

TEST_F(JumpTest, WithNoNodeToHopToTheEnemyIdlesAnotherIdleTime) {
	// Standing on a node with no way on waits as having no node does.
	Nodes({{500, 512, 0}, {900, 512, 0}});
	zoxMorvaneEnemy* stuck = Jumper({500, 512, 0});
	Brain(stuck).m_pCurrentNode = N(0);
	// Starting from the crouch makes the fall back to idle visible.
	stuck->SetAnimSeq(zoxMorvaneAIBrainJump::SEQ_CROUCH);
	Brain(stuck).SetupJump();
	EXPECT_FALSE(Brain(stuck).m_bJumping) << "no hop in place onto the node it stands at";
	EXPECT_EQ(stuck->m_animSeq, zoxMorvaneAIBrainJump::SEQ_IDLE);
	EXPECT_EQ(Brain(stuck).m_fModeTime, 40.0f);
	level.m_cNodeManager.ResetState();

	// The second enemy has no nearest node and is given no current one, the other way to have no
	// target.
	zoxMorvaneEnemy* enemy = Jumper({500, 512, 0});
	zoxMorvaneAIBrainJump& brain = Brain(enemy);
	enemy->SetAnimSeq(zoxMorvaneAIBrainJump::SEQ_CROUCH);
	brain.SetupJump();
	EXPECT_FALSE(brain.m_bJumping);
	EXPECT_EQ(enemy->m_animSeq, zoxMorvaneAIBrainJump::SEQ_IDLE);
	EXPECT_EQ(brain.m_fModeTime, 40.0f);
	// The hop is tried again after it.
	brain.m_fAlertTime = 1000.0f;
	brain.SetModeFollowPath();
	// Written after the mode change, so entering the mode cannot alter the count.
	brain.m_fModeTime = 40.0f;
	// Each call takes 1 off the timer before testing it: 39 calls leave 1 and the enemy still
	// idles, the fortieth reaches 0 and it crouches.
	for (int t = 0; t < 39; ++t) {
		brain.MODE_FollowPath();
	}
	EXPECT_EQ(enemy->m_animSeq, zoxMorvaneAIBrainJump::SEQ_IDLE);
	brain.MODE_FollowPath();
	EXPECT_EQ(enemy->m_animSeq, zoxMorvaneAIBrainJump::SEQ_CROUCH);
}

TEST_F(JumpTest, TheAnimationSequencesDriveTheHopCycle) {
	// Each row is one call of MODE_FollowPath. Only the crouch starts a flight. The in-air
	// sequence does not advance by itself; the switch to landing comes from DoMovement when the
	// flight ends.
	const struct {
		const char* name;
		int32_t from;
		float modeTime;
		int32_t to;
		bool jumping;
		float modeTimeAfter;
	} cases[] = {
		{"idle crouches", zoxMorvaneAIBrainJump::SEQ_IDLE, 0, zoxMorvaneAIBrainJump::SEQ_CROUCH, false, 0},
		{"idle waits for its timer", zoxMorvaneAIBrainJump::SEQ_IDLE, 2, zoxMorvaneAIBrainJump::SEQ_IDLE, false, 1},
		{"crouch takes off", zoxMorvaneAIBrainJump::SEQ_CROUCH, 0, zoxMorvaneAIBrainJump::SEQ_TAKE_OFF, true, 0},
		{"take-off goes into the air", zoxMorvaneAIBrainJump::SEQ_TAKE_OFF, 0, zoxMorvaneAIBrainJump::SEQ_IN_AIR, false,
			0},
		{"in the air stays", zoxMorvaneAIBrainJump::SEQ_IN_AIR, 0, zoxMorvaneAIBrainJump::SEQ_IN_AIR, false, 0},
		{"landing idles for the idle time", zoxMorvaneAIBrainJump::SEQ_LANDING, 0, zoxMorvaneAIBrainJump::SEQ_IDLE,
			false, 40},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Nodes({{700, 512, 200}});
		zoxMorvaneEnemy* enemy = Jumper({300, 512, 0});
		// The crouch row needs this target; without one SetupJump would return the enemy to idle.
		enemy->m_pNearestNode = N(0);
		zoxMorvaneAIBrainJump& brain = Brain(enemy);
		brain.SetModeFollowPath();
		brain.m_fAlertTime = 1000.0f;
		enemy->SetAnimSeq(c.from);
		brain.m_fModeTime = c.modeTime;
		brain.MODE_FollowPath();
		EXPECT_EQ(enemy->m_animSeq, c.to);
		EXPECT_EQ(brain.m_bJumping, c.jumping);
		EXPECT_EQ(brain.m_fModeTime, c.modeTimeAfter);
		TearDown();
		SetUp();
	}
}

// Standing, it drops to the floor straight below; with nothing there it
// stays as it is.
TEST_F(JumpTest, AStandingEnemyDropsToTheFloorBelowOrKeepsItsHeightWithNothingThere) {
	const struct {
		const char* name;
		float z;
		float after;
	} cases[] = {
		{"the floor below", 200, 0},
		{"below the floor: nothing within reach", -20, -20},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Jumper({500, 512, 200});
		// Placed inside the room first, then moved by writing the origin, which puts the second
		// case under the floor.
		enemy->m_vOrigin.z = c.z;
		zoxMorvaneAIBrainJump& brain = Brain(enemy);
		// Unit length, as 0.36 + 0.64 = 1, so its dot product with an unchanged orientation is 1.
		const zoxQuat leaning(0.0f, 0.6f, 0.0f, 0.8f);
		brain.m_qOrientation = leaning;
		// Orientation and target start equal, so any turn must come from a new target set by the
		// floor that was found.
		brain.m_qTargetOrientation = leaning;
		brain.ProcessControl();
		EXPECT_NEAR(enemy->m_vOrigin.z, c.after, 3.0f);
		// The absolute value is taken because a quaternion and its negative are the same rotation.
		if (c.after == c.z) {
			EXPECT_NEAR(std::fabs(brain.m_qOrientation.Dot(leaning)), 1.0f, 1e-5f);
		} else {
			// Turning towards the level floor.
			EXPECT_LT(std::fabs(brain.m_qOrientation.Dot(leaning)), 0.99999f);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(JumpTest, AnExhaustedJumperDiesInTheSameTick) {
	zoxMorvaneEnemy* enemy = Jumper({500, 512, 0});
	enemy->m_fShield = 0.0f;
	// A single call has to be enough, with no further tick to notice the empty shield.
	Brain(enemy).ProcessControl();
	EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_KILLED);
}

TEST_F(JumpTest, TheSavedHopReadsBackMidFlight) {
	Nodes({{700, 512, 300}, {100, 512, 0}});
	zoxMorvaneEnemy* enemy = Jumper({300, 512, 0});
	zoxMorvaneAIBrainJump& saved = Brain(enemy);
	saved.m_fJumpTime = 30.0f;
	saved.m_bJumping = true;
	saved.m_vJumpStart = zoxVec3(300, 512, 0);
	saved.m_vJumpEnd = zoxVec3(700, 512, 0);
	saved.m_pPrevNode = N(1);
	saved.m_pCurrentNode = N(0);
	saved.m_qOrientation = zoxQuat(0.0f, 0.6f, 0.0f, 0.8f);
	// Differs from the current orientation (their dot product is 0.48), so swapping the two fields
	// in the saved form would fail the checks below.
	saved.m_qTargetOrientation = zoxQuat(0.8f, 0.0f, 0.0f, 0.6f);
	zoxArchive written;
	written.Init();
	saved.Serialize(written);
	// Puts the archive back before its first block, so reading starts where writing did.
	written.m_nCurrentBlock = -1;
	zoxMorvaneAIBrainJump read;
	read.Deserialize(written);
	// Has to come before the node pointers are compared, because the node manager completes them
	// after the read.
	level.m_cNodeManager.RestoreSerializedNodes();
	EXPECT_EQ(read.m_fJumpTime, 30.0f);
	EXPECT_TRUE(read.m_bJumping);
	EXPECT_EQ(read.m_vJumpStart.x, 300.0f);
	EXPECT_EQ(read.m_vJumpEnd.x, 700.0f);
	EXPECT_EQ(read.m_pPrevNode, N(1));
	EXPECT_EQ(read.m_pCurrentNode, N(0));
	EXPECT_NEAR(read.m_qOrientation.Dot(saved.m_qOrientation), 1.0f, 1e-5f);
	EXPECT_NEAR(read.m_qTargetOrientation.Dot(saved.m_qTargetOrientation), 1.0f, 1e-5f);
}

} // namespace
