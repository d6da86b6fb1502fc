// The crawler over the chain of three rooms (1024 units each along x, floor
// at z 0, ceiling at z 512): holding off the surface, meeting another
// crawler, passing and choosing path nodes, and its saved form.
#include "game/enemy/zoxMorvaneAIBrainCrawl.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace {

using namespace EnemiesInRooms;

class CrawlTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		Info().brainClass = "zoxMorvaneAIBrainCrawl";
		Info().maxSpeedMove = 10.0f;
		Info().maxSpeedTurn = 5.0f;
		Info().accelerationMove = 0.1f;
		Info().accelerationTurn = 0.1f;
		Info().deaccelerationMove = 0.0f;
		Info().deaccelerationTurn = 0.0f;
	}
	zoxMorvaneEnemy* Crawler(const zoxVec3& at, const zoxVec3& facing = EAST) {
		zoxMorvaneEnemy* enemy = Place(at, facing);
		enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		enemy->m_pNearestNode = nullptr;
		enemy->m_dwNodeMask = 1;
		return enemy;
	}
	static zoxMorvaneAIBrainCrawl& Brain(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainCrawl*>(enemy->m_pBrain.Get());
	}
	// Nodes at the given floor points, on network 1, listed in their rooms.
	void Nodes(std::initializer_list<zoxVec3> at) { PathNodes(at, true); }
};

TEST_F(CrawlTest, TheCrawlerIsCreatedFromItsDefinitionAndStartsWithoutNodes) {
	zoxMorvaneEnemy* enemy = Crawler({500, 512, 200});
	ASSERT_TRUE(enemy->m_pBrain.Get() && enemy->m_pBrain->InstanceOf(&zoxMorvaneAIBrainCrawl::info));
	EXPECT_EQ(Brain(enemy).m_fReserved, 1.0f);
	EXPECT_EQ(enemy->m_fAutoLevelRate, 0.25f);
}

// Held 75 off the surface against the room's up direction, on the axis that
// direction mostly runs along, unless the kind of surface is not tracked.
TEST_F(CrawlTest, TheCrawlerHoldsSeventyFiveOffTheSurfaceItTracks) {
	const struct {
		const char* name;
		zoxVec3 up;
		float rock;  // radius of a rock under the crawler at (500, 512, 50); 0 none
		uint32_t noTrack;
		float z;
		bool turned;  // the target orientation leaves identity
	} cases[] = {
		{"floor below", {0, 0, 1}, 0, 0, 75, false},
		{"ceiling: up mostly along -z", {0.2f, 0, -0.98f}, 0, 0, 437, true},
		{"ceiling, the level's geometry not tracked", {0, 0, -1}, 0, ENEMY_AI_NO_TRACK_BSP, 200, false},
		{"nothing tracked", {0, 0, 1}, 0, ENEMY_AI_NO_TRACK_BSP | ENEMY_AI_NO_TRACK_BG_OBJECTS, 200, false},
		// The rock's sphere reaches its box's corners: 50 + 50 root 3 + 75.
		{"a rock tracked though the geometry is not", {0, 0, 1}, 50, ENEMY_AI_NO_TRACK_BSP, 211.6f, false},
		{"a rock not tracked", {0, 0, 1}, 50, ENEMY_AI_NO_TRACK_BG_OBJECTS, 200, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		level.Group(0).upVector = c.up;
		Info().aiFlags = c.noTrack;
		if (c.rock > 0.0f) {
			Rock({500, 512, 50}, c.rock);
		}
		zoxMorvaneEnemy* enemy = Crawler({500, 512, 200});
		zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
		brain.DoMovement();
		// The ray stops a little short of what it meets.
		EXPECT_NEAR(enemy->m_vOrigin.z, c.z, 3.0f);
		EXPECT_NEAR(enemy->m_vOrigin.x, 500.0f, 1e-3f);
		const zoxQuat identity;
		const float alike = std::fabs(brain.m_qTargetOrientation.Dot(identity));
		EXPECT_EQ(alike < 0.999f, c.turned);
		if (!c.turned) {
			EXPECT_NEAR(std::fabs(brain.m_qOrientation.Dot(identity)), 1.0f, 1e-5f);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(CrawlTest, ACrawlerWalksToItsNodeAndCountsItReachedWithinSeventyFive) {
	Nodes({{900, 512, 75}, {100, 512, 75}});
	zoxMorvaneEnemy* enemy = Crawler({500, 512, 75});
	zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
	brain.m_pPathNode = N(0);
	brain.m_pNextNode = N(1);
	enemy->m_vAxisSpeeds.y = 10.0f;
	int ticks = 0;
	while (!brain.m_bNodeReached && ticks < 100) {
		brain.DoMovement();
		++ticks;
		EXPECT_NEAR(enemy->m_vOrigin.y, 512.0f, 1e-3f);
	}
	// 500 -> 830 takes 33 steps of 10; the 34th tick measures 70.
	EXPECT_EQ(ticks, 34);
	EXPECT_TRUE(brain.m_bNodeReachedEarly);
	brain.m_pPathNode = N(1);
	brain.DoMovement();
	EXPECT_FALSE(brain.m_bNodeReachedEarly);
}

// The one that would step into another crawler is pushed out of the sphere
// of 1.5 times the two radii around it and heads back where it came from.
TEST_F(CrawlTest, ACrawlerMeetingAnotherIsPushedOutAndTurnsBack) {
	const struct {
		const char* name;
		zoxVec3 other;
		bool otherActive;
		bool otherCrawls;
		bool blocked;
	} cases[] = {
		{"head-on, inside the 120", {520, 512, 75}, true, true, true},
		{"just beyond", {532, 512, 75}, true, true, false},
		{"a sleeping crawler", {520, 512, 75}, false, true, false},
		{"not a crawler", {520, 512, 75}, true, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Nodes({{900, 512, 75}, {100, 512, 75}});
		Info().brainClass = c.otherCrawls ? "zoxMorvaneAIBrainCrawl" : "zoxMorvaneAIBrain";
		zoxMorvaneEnemy* other = Crawler(c.other, WEST);
		other->m_state = c.otherActive ? zoxMorvaneEnemy::STATE_ACTIVE : zoxMorvaneEnemy::STATE_WAITING;
		Info().brainClass = "zoxMorvaneAIBrainCrawl";
		zoxMorvaneEnemy* enemy = Crawler({405, 512, 75});
		zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
		brain.m_pPathNode = N(0);
		brain.m_pPrevNode = N(1);
		brain.m_pNextNode = N(1);
		enemy->m_vAxisSpeeds.y = 6.0f;
		brain.DoMovement();
		if (c.blocked) {
			// Out to 120 from the other, not on to 411.
			EXPECT_NEAR(enemy->m_vOrigin.x, c.other.x - 120.0f, 0.05f);
			EXPECT_EQ(brain.m_pPathNode, N(1));
			EXPECT_EQ(brain.m_pPrevNode, N(0));
			EXPECT_EQ(brain.m_pNextNode, nullptr);
			EXPECT_GE(brain.m_fRestrictTime, 30.0f);
			EXPECT_LT(brain.m_fRestrictTime, 60.0f);
		} else {
			EXPECT_NEAR(enemy->m_vOrigin.x, 411.0f, 0.05f);
			EXPECT_EQ(brain.m_pPathNode, N(0));
			EXPECT_EQ(brain.m_fRestrictTime, 0.0f);
		}
		TearDown();
		SetUp();
	}
}

// Pushed out through the opening into the next room, the crawler belongs to
// that room: its rays and neighbours are that room's.
TEST_F(CrawlTest, ACrawlerPushedIntoTheNextRoomMovesToThatRoom) {
	Nodes({{100, 512, 75}, {900, 512, 75}});
	Crawler({920, 512, 75}, EAST);
	zoxMorvaneEnemy* enemy = Crawler({1010, 512, 75}, WEST);
	zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
	brain.m_pPathNode = N(0);
	brain.m_pPrevNode = N(1);
	enemy->m_vAxisSpeeds.y = 6.0f;
	brain.DoMovement();
	ASSERT_NEAR(enemy->m_vOrigin.x, 1040.0f, 0.05f);
	EXPECT_EQ(enemy->m_dwGroup, 1u);
	EXPECT_NEAR(enemy->m_vOrigin.z, 75.0f, 3.0f);
}

TEST_F(CrawlTest, ACrawlerInAnotherRoomDoesNotBlock) {
	Crawler({1100, 512, 75}, WEST);
	zoxMorvaneEnemy* enemy = Crawler({1000, 512, 75});
	Nodes({{1500, 512, 75}});
	Brain(enemy).m_pPathNode = N(0);
	enemy->m_vAxisSpeeds.y = 6.0f;
	Brain(enemy).DoMovement();
	EXPECT_NEAR(enemy->m_vOrigin.x, 1006.0f, 0.05f);
}

// While both its nodes lie ahead, the blocked crawler keeps bumping; it turns
// back again only once its 30 to 60 ticks have run out.
TEST_F(CrawlTest, ATurnedBackCrawlerCannotTurnBackAgainForThirtyToSixtyTicks) {
	Nodes({{900, 512, 75}, {800, 512, 75}});
	Crawler({520, 512, 75}, WEST);
	zoxMorvaneEnemy* enemy = Crawler({405, 512, 75});
	zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
	brain.m_pPathNode = N(0);
	brain.m_pPrevNode = N(1);
	enemy->m_vAxisSpeeds.y = 6.0f;
	brain.DoMovement();
	ASSERT_EQ(brain.m_pPathNode, N(1));
	const float restrict = brain.m_fRestrictTime;
	int ticks = 0;
	while (brain.m_pPathNode == N(1) && ticks < 200) {
		brain.DoMovement();
		++ticks;
		EXPECT_NEAR(enemy->m_vOrigin.x, 400.0f, 0.05f);
	}
	// Counted down to 0 a tick at a time, then the next bump turns it.
	EXPECT_EQ(ticks, static_cast<int>(std::ceil(restrict)) + 1);
	EXPECT_GE(ticks, 31);
	EXPECT_LE(ticks, 61);
}

TEST_F(CrawlTest, ANodeFlaggedToPassIsReachedAtOnceAndTheNextOneTaken) {
	const struct {
		const char* name;
		uint16_t flags;
		bool passed;
	} cases[] = {
		{"passed through", zoxMorvaneAIBrainCrawl::NODE_PASS, true},
		{"walked to", 0, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Nodes({{900, 512, 75}, {900, 900, 75}, {100, 900, 75}});
		N(0)->flags = c.flags;
		N(0)->links.Add(N(1));
		N(1)->links.Add(N(2));
		zoxMorvaneEnemy* enemy = Crawler({300, 512, 75});
		zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
		brain.SetModeFollowPath();
		brain.m_fAlertTime = 1000.0f;
		brain.m_pPathNode = N(0);
		enemy->m_bAnimating = false;
		brain.MODE_FollowPath();
		EXPECT_EQ(brain.m_pPathNode, c.passed ? N(1) : N(0));
		EXPECT_EQ(brain.m_pPrevNode, c.passed ? N(0) : nullptr);
		EXPECT_EQ(brain.m_pNextNode, c.passed ? N(2) : nullptr);
		TearDown();
		SetUp();
	}
}

// Following its target, a crawler heads for the link of its nearest node
// nearest to the target's 0x01 node; without one it takes the node the links
// give.
TEST_F(CrawlTest, FollowingATargetTakesTheLinkTowardsTheTargetsMarkedNodeOrElseTheLinksChoice) {
	const struct {
		const char* name;
		uint16_t eastFlags;  // the marked node by the target
		uint32_t aiFlags;
		uint32_t next;
	} cases[] = {
		{"towards the marked node", zoxMorvaneAIBrainCrawl::NODE_FOLLOW, ENEMY_AI_CRAWL_FOLLOW_TARGET, 2},
		{"the marked node also to pass", zoxMorvaneAIBrainCrawl::NODE_FOLLOW | zoxMorvaneAIBrainCrawl::NODE_PASS,
			ENEMY_AI_CRAWL_FOLLOW_TARGET, 1},
		{"no marked node", 0, ENEMY_AI_CRAWL_FOLLOW_TARGET, 1},
		{"not following", zoxMorvaneAIBrainCrawl::NODE_FOLLOW, 0, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiFlags = c.aiFlags;
		// 0 the nearest, linked west (1) and east (2); 3 the marked one far east.
		Nodes({{500, 512, 75}, {100, 512, 75}, {900, 512, 75}, {1500, 512, 75}});
		N(0)->links.Add(N(1));
		N(0)->links.Add(N(2));
		N(3)->flags = c.eastFlags;
		zoxMorvaneEnemy* enemy = Crawler({500, 512, 75});
		enemy->m_dwNodeMask = 1;
		enemy->m_pNearestNode = N(0);
		zoxPuppet* bike = Ride(client, {1600, 512, 75}, WEST);
		enemy->SetTarget(bike);
		Brain(enemy).ChooseNextPathNode();
		EXPECT_EQ(Brain(enemy).m_pNextNode, N(c.next));
		enemy->SetTarget(nullptr);
		TearDown();
		SetUp();
	}
}

// Ticked as the game ticks it, a crawler walks a loop of linked nodes in turn,
// held 75 off the floor all the way.
TEST_F(CrawlTest, ACrawlerWalksANodeLoopHeldOffTheFloor) {
	const zoxVec3 corners[] = {{300, 300, 75}, {700, 300, 75}, {700, 700, 75}, {300, 700, 75}};
	Nodes({corners[0], corners[1], corners[2], corners[3]});
	for (uint32_t i = 0; i < 4; ++i) {
		N(i)->links.Add(N((i + 1) % 4));
	}
	zoxMorvaneEnemy* enemy = Crawler({300, 500, 200}, WEST);
	enemy->m_pNearestNode = N(0);
	zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
	brain.SetModeFollowPath();
	brain.m_fAlertTime = 100000.0f;
	Info().deaccelerationMove = 0.1f;
	Info().deaccelerationTurn = 0.2f;
	std::vector<zoxMorvaneNode*> visited;
	for (int t = 0; t < 3000 && visited.size() < 6; ++t) {
		brain.m_fAlertTime = 100000.0f;
		brain.ProcessControl();
		if (t > 0) {
			EXPECT_NEAR(enemy->m_vOrigin.z, 75.0f, 3.0f) << "tick " << t;
		}
		if (brain.m_pPrevNode && (visited.empty() || visited.back() != brain.m_pPrevNode)) {
			visited.push_back(brain.m_pPrevNode);
		}
	}
	ASSERT_EQ(visited.size(), 6u);
	for (size_t i = 1; i < visited.size(); ++i) {
		EXPECT_EQ(visited[i], N((visited[i - 1]->index + 1) % 4)) << i;
	}
}

// Two crawlers walking at each other turn back and stay 1.5 times their two
// radii apart.
TEST_F(CrawlTest, TwoCrawlersMeetingHeadOnTurnBackAndStayApart) {
	Nodes({{100, 512, 75}, {900, 512, 75}});
	N(0)->links.Add(N(1));
	N(1)->links.Add(N(0));
	zoxMorvaneEnemy* west = Crawler({300, 512, 75}, EAST);
	zoxMorvaneEnemy* east = Crawler({700, 512, 75}, WEST);
	for (auto [enemy, from, to] : {std::tuple{west, 0u, 1u}, std::tuple{east, 1u, 0u}}) {
		Brain(enemy).SetModeFollowPath();
		Brain(enemy).m_pPathNode = N(to);
		Brain(enemy).m_pPrevNode = N(from);
	}
	Info().deaccelerationMove = 0.1f;
	bool turned[2] = {false, false};
	for (int t = 0; t < 200; ++t) {
		for (zoxMorvaneEnemy* enemy : {west, east}) {
			Brain(enemy).m_fAlertTime = 100000.0f;
			Brain(enemy).ProcessControl();
		}
		EXPECT_GE(std::fabs(east->m_vOrigin.x - west->m_vOrigin.x), 120.0f - 0.05f) << "tick " << t;
		turned[0] = turned[0] || Brain(west).m_pPathNode == N(0);
		turned[1] = turned[1] || Brain(east).m_pPathNode == N(1);
	}
	EXPECT_TRUE(turned[0] || turned[1]);
}

// The walk's animation runs at twice the share of the top speed plus a half;
// a definition without a top speed leaves it at the half.
TEST_F(CrawlTest, TheWalkAnimatesByTheShareOfTopSpeedAndAZeroTopSpeedDividesNothing) {
	const struct {
		float maxSpeed;
		float speed;
		float rate;
	} cases[] = {{10, 5, 1.5f}, {10, 0, 0.5f}, {0, 5, 0.5f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.maxSpeed);
		Info().maxSpeedMove = c.maxSpeed;
		Nodes({{900, 512, 75}});
		zoxMorvaneEnemy* enemy = Crawler({300, 512, 75});
		zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
		brain.SetModeFollowPath();
		brain.m_fAlertTime = 1000.0f;
		brain.m_pPathNode = N(0);
		enemy->m_vAxisSpeeds.y = c.speed;
		brain.MODE_FollowPath();
		EXPECT_FLOAT_EQ(enemy->m_fAnimRate, c.rate);
		TearDown();
		SetUp();
	}
}

TEST_F(CrawlTest, AnExhaustedCrawlerDiesInTheSameTick) {
	zoxMorvaneEnemy* enemy = Crawler({500, 512, 75});
	enemy->m_fShield = 0.0f;
	Brain(enemy).ProcessControl();
	EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_KILLED);
}

TEST_F(CrawlTest, IdleAndScanAlternateOnTheirTimers) {
	zoxMorvaneEnemy* enemy = Crawler({500, 512, 75});
	enemy->m_bAnimating = false;
	zoxMorvaneAIBrainCrawl& brain = Brain(enemy);
	brain.SetModeIdle();
	brain.m_fModeTime = 2.0f;
	brain.RunCurrentMode();
	brain.RunCurrentMode();
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Idle");
	brain.RunCurrentMode();
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_Scan");
	const float scan = brain.m_fModeTime;
	EXPECT_GE(scan, 900.0f / 71.0f);
	EXPECT_LT(scan, 900.0f / 71.0f + 12.0f);
	int ticks = 0;
	while (brain.CurrentModeName() == std::string("MODE_Scan") && ticks < 100) {
		brain.RunCurrentMode();
		++ticks;
	}
	EXPECT_EQ(ticks, static_cast<int>(std::ceil(scan)));
}

TEST_F(CrawlTest, TheSavedCrawlerReadsBackItsNodesFlagsAndOrientations) {
	Nodes({{900, 512, 75}, {100, 512, 75}});
	zoxMorvaneEnemy* enemy = Crawler({500, 512, 75});
	zoxMorvaneAIBrainCrawl& saved = Brain(enemy);
	saved.m_bNodeReached = true;
	saved.m_bNodeReachedEarly = true;
	saved.m_pPrevNode = N(1);
	saved.m_pNextNode = N(0);
	saved.m_qOrientation = zoxQuat(0.0f, 0.6f, 0.0f, 0.8f);
	saved.m_qTargetOrientation = zoxQuat(0.8f, 0.0f, 0.0f, 0.6f);
	zoxArchive written;
	written.Init();
	saved.Serialize(written);
	written.m_nCurrentBlock = -1;
	zoxMorvaneAIBrainCrawl read;
	read.Deserialize(written);
	level.m_cNodeManager.RestoreSerializedNodes();
	EXPECT_TRUE(read.m_bNodeReached);
	EXPECT_TRUE(read.m_bNodeReachedEarly);
	EXPECT_EQ(read.m_fReserved, 1.0f);
	EXPECT_EQ(read.m_pPrevNode, N(1));
	EXPECT_EQ(read.m_pNextNode, N(0));
	EXPECT_NEAR(read.m_qOrientation.Dot(saved.m_qOrientation), 1.0f, 1e-5f);
	EXPECT_NEAR(read.m_qTargetOrientation.Dot(saved.m_qTargetOrientation), 1.0f, 1e-5f);
}

} // namespace
