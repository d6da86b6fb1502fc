// Ray casts and object movement over the rooms fixtures "chain" (three
// 1024-unit rooms along x, 512 high, openings y 384..640, z 0..384) and
// "pillar" (a 1536-unit box, 512 high, its pillar 640..896), built through
// the level tool and loaded with LoadLevel; the chain once more with a
// pillar standing 1 unit behind its second opening.
#include "game/level/zoxMorvaneCollision.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/ScopedGameLevel.h"
#include "support/ScopedSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float NEAR = 0.05f;
// Lengths come from the fast inverse square root: good to about 0.2%.
constexpr float FAST_ROOT = 0.002f;

float Tolerance(float expected) {
	return NEAR + FAST_ROOT * std::fabs(expected);
}

enum fixture_e { CHAIN, PILLAR, CHAIN_WITH_PILLAR_BEHIND_OPENING };

// The chain with a pillar in the third room whose face stands 1 unit beyond
// the second opening. The rooms tool welds points within 8 units, so this
// one is compiled straight from its boxes (same shapes as the fixture).
CollisionLevels::layout_s ChainWithPillarBehindOpening() {
	CollisionLevels::layout_s layout = CollisionLevels::ChainOfThreeRooms();
	layout.rooms[2].pillars.push_back(zoxBound(2049, 448, 0, 2176, 576, 512));
	return layout;
}

// Within the fast root's error over a length of scale.
void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, const std::string& what, float scale = 0.0f) {
	EXPECT_NEAR(actual.x, expected.x, Tolerance(scale)) << what;
	EXPECT_NEAR(actual.y, expected.y, Tolerance(scale)) << what;
	EXPECT_NEAR(actual.z, expected.z, Tolerance(scale)) << what;
}

float Length(const zoxVec3& from, const zoxVec3& to) {
	return std::sqrt((to - from).UnitSq());
}

enum kind_e { BIKE, ENEMY, DORMANT_ENEMY, PASS_THROUGH_BIKE, DISABLED_ENEMY };

class MorvaneCollisionTest : public ::testing::Test {
protected:
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}
	void TearDown() override {
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			object->Remove();
			object = nullptr;
		}
		objects.clear();
		game.UpdateGameObjects();
		if (installed) {
			zoxMorvaneGame::GetLevel().Release();
		}
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
	}

	// Builds and loads the fixture and installs it as the game's level; what
	// went wrong, if anything.
	std::string Install(fixture_e fixture) {
		const std::string error = fixture == CHAIN ? CollisionLevels::LoadRooms(level, harness, "chain")
			: fixture == PILLAR                      ? CollisionLevels::LoadRooms(level, harness, "pillar")
													 : CollisionLevels::Build(level, ChainWithPillarBehindOpening());
		zoxMorvaneGame::GetLevel().Reset(&level);
		installed = true;
		return error;
	}

	// A spawned object of the kind in group, radius given.
	zoxMorvaneObject* Place(kind_e kind, const zoxVec3& origin, uint32_t group, float radius) {
		zoxMorvaneObject* object = nullptr;
		if (kind == BIKE || kind == PASS_THROUGH_BIKE) {
			object = new zoxPuppet();
		} else {
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			// Still waiting to be generated: shots pass through it.
			enemy->m_state = kind == DISABLED_ENEMY ? zoxMorvaneEnemy::STATE_WAITING : zoxMorvaneEnemy::STATE_ACTIVE;
			object = enemy;
		}
		object->m_vOrigin = origin;
		object->m_fRadius = radius;
		object->m_dwGroup = group;
		objects.emplace_back(object);
		object->SetAndLinkGroup(group);
		if (kind == DORMANT_ENEMY) {
			object->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		}
		if (kind == PASS_THROUGH_BIKE) {
			object->m_dwShipFlags |= zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B;
		}
		return object;
	}

	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	zoxMorvaneLevel level;
	bool installed = false;
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
};

// Weapon shapes --------------------------------------------------------------------

TEST(MorvaneWeaponShape, WidensTargetSpheresByItsType) {
	struct case_s {
		const char* what;
		uint32_t type;
		zoxVec3 axis;
		zoxVec3 from;
		float expected;
	};
	// The shot travels from (0,0,0) towards from; radius 10, extra 8.
	const case_s cases[] = {
		{"fixed", 1, {1, 0, 0}, {0, 100, 0}, 18.0f},
		{"along the axis, shot along it: no widening", 2, {0, 1, 0}, {0, 100, 0}, 10.0f},
		{"along the axis, shot across it: full widening", 2, {1, 0, 0}, {0, 100, 0}, 18.0f},
		{"along the axis, at 60 degrees", 2, {1, 0, 0}, {50, 86.60254f, 0}, 14.0f},
		{"in a plane, shot across axis and up", 3, {1, 0, 0}, {0, 100, 0}, 18.0f},
		{"in a plane, shot straight up", 3, {1, 0, 0}, {0, 0, 100}, 10.0f},
		{"in a plane, shot along the axis", 3, {1, 0, 0}, {100, 0, 0}, 10.0f},
		{"none (-1)", 0xFFFFFFFFu, {1, 0, 0}, {0, 100, 0}, 10.0f},
		{"any other type", 7, {1, 0, 0}, {0, 100, 0}, 10.0f},
	};
	for (const case_s& c : cases) {
		weaponCollisionInfo_s weapon;
		weapon.type = c.type;
		weapon.extra = 8.0f;
		weapon.axis = c.axis;
		EXPECT_NEAR(weapon.GetCollisionRadius(c.from, zoxVec3(), 10.0f), c.expected, 0.02f) << c.what;
	}
}

// Walls and portals ----------------------------------------------------------------

struct wallCase_s {
	const char* label;
	bool pillarBehindOpening;
	zoxVec3 start;
	zoxVec3 end;
	uint32_t group;
	bool hit;
	zoxVec3 hitPoint;
	uint32_t resultGroup;
	// The wall's outward normal when a wall was hit.
	zoxVec3 normal;
};

const wallCase_s wallCases[] = {
	{"StartEqualToEndTestsWallsOnlyAndReportsTheEnd", false, {512, 512, 64}, {512, 512, 64}, 0, false,
		{512, 512, 64}, 0, {}},
	{"AWallInTheStartRoomIsPulledBackAlongItsNormal", false, {512, 512, 450}, {1400, 512, 450}, 0, true,
		{1021.5f, 512, 450}, 0, {-1, 0, 0}},
	{"AnAngledWallHitStandsTwoAndAHalfOffTheWall", false, {512, 512, 450}, {1512, 912, 450}, 0, true,
		{1021.5f, 715.8f, 450}, 0, {-1, 0, 0}},
	{"AWallJustBeyondTheSecondPortalReportsThePreviousGroup", true, {512, 512, 64}, {2600, 512, 64}, 0, true,
		{2046.5f, 512, 64}, 1, {-1, 0, 0}},
	{"AGrazingHitWhosePullBackPassesTheStartReportsTheStart", false, {1200, 1, 64}, {2000, -1, 64}, 1, true,
		{1200, 1, 64}, 1, {0, 1, 0}},
	{"ATraceAlongTheChainEndsInRoomTwo", false, {200, 512, 64}, {2800, 600, 200}, 0, false, {2800, 600, 200}, 2,
		{}},
	{"AWallInTheLastRoomReportsItsGroup", false, {200, 512, 64}, {3200, 512, 64}, 0, true, {3069.5f, 512, 64}, 2,
		{-1, 0, 0}},
};

class MorvaneRayCastWalls : public MorvaneCollisionTest, public ::testing::WithParamInterface<wallCase_s> {};

TEST_P(MorvaneRayCastWalls, WalkThroughPortalsAndStopOffWalls) {
	const wallCase_s& c = GetParam();
	ASSERT_EQ(Install(c.pillarBehindOpening ? CHAIN_WITH_PILLAR_BEHIND_OPENING : CHAIN), "");
	zoxMorvaneRayCast ray;
	ASSERT_EQ(ray.Trace(c.start, c.end, c.group, nullptr, 0, nullptr), c.hit);
	ExpectNear(ray.hitPoint, c.hitPoint, "hit point", Length(c.start, c.end));
	EXPECT_EQ(ray.group, c.resultGroup);
	const float expectedDistance = std::sqrt((c.hitPoint - c.start).UnitSq());
	EXPECT_NEAR(ray.distance, expectedDistance, Tolerance(expectedDistance));
	EXPECT_EQ(ray.hitObject, nullptr);
	if (c.hit) {
		ASSERT_NE(ray.hitNode, nullptr) << "a wall names its node";
		ExpectNear(ray.plane.Normal(), c.normal, "wall normal");
		EXPECT_EQ(ray.plane.d, ray.hitNode->plane.d);
	} else {
		EXPECT_EQ(ray.hitNode, nullptr);
	}
}

INSTANTIATE_TEST_SUITE_P(Walls, MorvaneRayCastWalls, ::testing::ValuesIn(wallCases),
	[](const ::testing::TestParamInfo<wallCase_s>& info) { return std::string(info.param.label); });

// The ray walk's shortcuts (skips down runs of walls, culls of small solids)
// must answer as the plain sweep does, to the bit: segments that pass a
// solid just outside its cull box, graze it, run nearly parallel to a face
// or lie in one, and cross a room's corner, on the pillar room and the chain
// with its pillar behind the opening.
struct rayWalkCase_s {
	const char* label;
	bool chain;
	zoxVec3 start;
	zoxVec3 end;
	uint32_t group;
};

const rayWalkCase_s rayWalkCases[] = {
	{"PassesThePillarJustOutsideItsCullBox", false, {100, 630, 256}, {1400, 636, 300}, 0},
	{"PassesThePillarInsideItsCullMargin", false, {100, 639.5f, 256}, {1400, 639.9f, 300}, 0},
	{"HitsThePillarFace", false, {100, 700, 256}, {1400, 800, 300}, 0},
	{"HitsThePillarCorner", false, {500, 500, 100}, {1000, 1000, 100}, 0},
	{"ClipsThePillarCornerByAFifth", false, {600, 680.4f, 256}, {680.4f, 600, 256}, 0},
	{"RunsNearlyParallelToAPillarFace", false, {100, 639.99f, 256}, {1500, 640.01f, 256}, 0},
	{"LiesInAPillarFacePlane", false, {100, 640, 256}, {1500, 640, 256}, 0},
	{"EndsInsideThePillar", false, {100, 100, 20}, {700, 700, 20}, 0},
	{"LeavesThroughTheRoomCorner", false, {1400, 1400, 500}, {1600, 1600, 530}, 0},
	{"LeavesThroughOneWallPastThePillar", false, {100, 700, 256}, {1700, 720, 300}, 0},
	{"LeavesThroughOneWallBesideThePillar", false, {100, 100, 256}, {1700, 300, 300}, 0},
	{"EndsJustPastAWallsBand", false, {100, 100, 256}, {1536.04f, 300, 300}, 0},
	{"EndsInsideAWallsBand", false, {100, 100, 256}, {1536.03f, 300, 300}, 0},
	{"EndsBetweenAWallAndItsSkipBox", false, {100, 100, 256}, {1535.95f, 300, 300}, 0},
	{"LeavesNearlyAlongAWall", false, {100, 1535.93f, 256}, {1500, 1536.1f, 300}, 0},
	{"StaysInsideTheRoom", false, {100, 100, 10}, {300, 1400, 500}, 0},
	{"ReachesThePillarBehindTheOpening", true, {1500, 512, 64}, {2100, 500, 64}, 1},
	{"PassesBesideThePillarBehindTheOpening", true, {2100, 300, 64}, {2300, 700, 80}, 2},
};

TEST(MorvaneRayWalk, ShortcutsAnswerAsThePlainSweep) {
	ScopedFakePlatformApp app;
	zoxMorvaneLevel levels[2];
	ASSERT_EQ(CollisionLevels::Build(levels[0], CollisionLevels::BoxWithPillar()), "");
	ASSERT_EQ(CollisionLevels::Build(levels[1], ChainWithPillarBehindOpening()), "");
	// The shortcuts exist at all: a skip at the pillar room's root, a cull above its pillar.
	const bspTree_s& room = levels[0].m_bspHeader.trees[0];
	ASSERT_EQ(room.raySteps.Length(), room.nodes.Length());
	EXPECT_TRUE(room.nodes[0].rayFlags & bspRayStep_s::RAY_SKIP);
	EXPECT_TRUE(room.raySteps[0].exits) << "the room's walls are crossed in one step";
	bool culls = false;
	for (const bspNode_s& node : room.nodes) {
		culls = culls || (node.rayFlags & bspRayStep_s::RAY_CULL);
	}
	EXPECT_TRUE(culls);

	const auto compare = [](const bspTree_s& tree, const zoxVec3& start, const zoxVec3& end, const std::string& what) {
		bspTreeTraceResult_s plain;
		plain.start = start;
		plain.delta = end - start;
		plain.hitPoint = start;
		const bool plainHit = zoxMorvaneLevelBSP::SweepFrom(tree.nodes.Data(), plain, start, end);
		const zoxMorvaneLevelBSP::sweepLanes_t a = zoxMorvaneLevelBSP::SweepPoint(start);
		const zoxMorvaneLevelBSP::sweepLanes_t b = zoxMorvaneLevelBSP::SweepPoint(end);
		const bspNode_s* node = nullptr;
		zoxMorvaneLevelBSP::sweepLanes_t point;
		const zoxMorvaneLevelBSP::rayWalk_e answer = zoxMorvaneLevelBSP::RayWalk(tree, a, b - a, b, node, point);
		if (answer == zoxMorvaneLevelBSP::RAY_UNSURE) {
			return;
		}
		ASSERT_EQ(answer == zoxMorvaneLevelBSP::RAY_HIT, plainHit) << what;
		if (plainHit) {
			ASSERT_EQ(node, plain.hitNode) << what;
			const zoxVec3 walked = zoxMorvaneLevelBSP::SweepVec3(point);
			EXPECT_EQ(std::memcmp(&walked, &plain.hitPoint, sizeof(walked)), 0) << what;
		}
	};
	for (const rayWalkCase_s& c : rayWalkCases) {
		const zoxMorvaneLevel& level = levels[c.chain ? 1 : 0];
		compare(level.m_bspHeader.trees[c.group], c.start, c.end, c.label);
		compare(level.m_bspHeader.trees[c.group], c.end, c.start, std::string(c.label) + " reversed");
	}
	// And a spread of segments around each room, some snapped onto the planes.
	uint32_t seed = 99;
	const auto next = [&seed](float low, float high) {
		seed = seed * 1664525u + 1013904223u;
		return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
	};
	const float snaps[] = {0, 640, 896, 1536, 512, 2049, 2176, 448, 576, 1024, 2048};
	for (int i = 0; i < 4000; ++i) {
		const bool chain = i % 2 != 0;
		const uint32_t group = chain ? static_cast<uint32_t>(i / 2) % 3 : 0;
		const float low = chain ? 1024.0f * static_cast<float>(group) : 0.0f;
		const float high = chain ? low + 1024.0f : 1536.0f;
		zoxVec3 points[2];
		for (zoxVec3& p : points) {
			p = zoxVec3(next(low - 64, high + 64), next(-64, high - low + 64), next(-16, 528));
			if (i % 3 == 0) {
				(&p.x)[seed % 3] = snaps[(seed >> 4) % (sizeof(snaps) / sizeof(snaps[0]))];
			}
		}
		compare(levels[chain ? 1 : 0].m_bspHeader.trees[group], points[0], points[1], "spread " + std::to_string(i));
	}
}

// Movement skips the feeler rays' walks when their box is open: a box the
// pillar room's tree cannot vouch for must never be called open.
struct openBoxCase_s {
	const char* label;
	zoxVec3 lo;
	zoxVec3 hi;
	bool open;
};

const openBoxCase_s openBoxCases[] = {
	{"WellInsideOpenSpace", {100, 100, 100}, {300, 300, 300}, true},
	{"BesideThePillarClearOfItsBand", {600, 100, 100}, {639.5f, 300, 300}, true},
	{"BeyondThePillarsFarFace", {900, 700, 100}, {1000, 800, 200}, true},
	{"InsideTheCeilingsBand", {100, 100, 100}, {300, 300, 511.95f}, false},
	{"InsideThePillarsBand", {600, 700, 100}, {639.95f, 800, 300}, false},
	{"AcrossTheWall", {1400, 100, 100}, {1600, 300, 300}, false},
	{"InsideThePillar", {700, 700, 100}, {800, 800, 200}, false},
	{"OutsideTheRoom", {-100, 100, 100}, {-50, 300, 300}, false},
	{"Inverted", {300, 300, 300}, {100, 100, 100}, false},
};

TEST(MorvaneRayWalk, OnlyBoxesClearOfEveryBandAreOpen) {
	ScopedFakePlatformApp app;
	zoxMorvaneLevel level;
	ASSERT_EQ(CollisionLevels::Build(level, CollisionLevels::BoxWithPillar()), "");
	const bspTree_s& room = level.m_bspHeader.trees[0];
	for (const openBoxCase_s& c : openBoxCases) {
		EXPECT_EQ(zoxMorvaneLevelBSP::BoxIsOpen(room, zoxMorvaneLevelBSP::SweepPoint(c.lo),
					  zoxMorvaneLevelBSP::SweepPoint(c.hi)),
			c.open)
			<< c.label;
	}
}

TEST_F(MorvaneCollisionTest, WithoutTreesTheRecordIsLeftAlone) {
	zoxMorvaneLevel boxes;
	LevelLayout::BuildRow(boxes, 1);
	ScopedGameLevel installed(boxes);
	zoxMorvaneRayCast ray;
	ray.distance = 7.0f;
	ray.group = 9;
	EXPECT_FALSE(ray.Trace({0, 0, 0}, {100, 0, 0}, 0, nullptr, 0, nullptr));
	EXPECT_EQ(ray.distance, 7.0f);
	EXPECT_EQ(ray.group, 9u);
}

TEST_F(MorvaneCollisionTest, CastsTheTreesCannotPlaceMissWithAWarning) {
	struct case_s {
		const char* what;
		bool dropPortals;
		uint32_t group;
	};
	const case_s cases[] = {
		{"a group beyond the portal groups", false, 3},
		{"trees but no portal groups", true, 0},
	};
	for (const case_s& c : cases) {
		if (!installed) {
			ASSERT_EQ(Install(CHAIN), "");
		}
		bspPortalHeader_s kept;
		if (c.dropPortals) {
			kept.groups.Swap(level.m_portalHeader.groups);
		}
		app.app.printed.clear();
		zoxMorvaneRayCast ray;
		EXPECT_FALSE(ray.Trace({512, 512, 64}, {1800, 512, 64}, c.group, nullptr, 0, nullptr)) << c.what;
		EXPECT_EQ(ray.hitPoint, zoxVec3(1800, 512, 64)) << c.what;
		EXPECT_EQ(ray.hitNode, nullptr) << c.what;
		EXPECT_NE(app.app.printed.find("zoxMorvaneRayCast::Trace"), std::string::npos) << c.what;
		if (c.dropPortals) {
			level.m_portalHeader.groups.Swap(kept.groups);
		}
	}
}

// Objects --------------------------------------------------------------------------

struct placed_s {
	kind_e kind;
	zoxVec3 origin;
	uint32_t group;
	float radius;
};

struct objectCase_s {
	const char* label;
	std::vector<placed_s> objects;
	zoxVec3 start;
	zoxVec3 end;
	uint32_t flags;
	// Index of the object hit, -1 for the wall or nothing.
	int hitObject;
	zoxVec3 hitPoint;
	uint32_t resultGroup;
	bool weapon;
};


const objectCase_s objectCases[] = {
	{"ABikeInTheWayIsHitOnItsSphere", {{BIKE, {800, 512, 64}, 0, 20}}, {200, 512, 64}, {1000, 512, 64}, 0, 0,
		{780, 512, 64}, 0, false},
	{"WallsOnlyPassesObjects", {{BIKE, {800, 512, 64}, 0, 20}}, {200, 512, 64}, {1000, 512, 64}, 1, -1,
		{1000, 512, 64}, 0, false},
	{"SceneryOnlyIgnoresAnEnemyAndHitsTheWallBehind", {{ENEMY, {600, 512, 450}, 0, 20}}, {200, 512, 450},
		{1400, 512, 450}, 2, -1, {1021.5f, 512, 450}, 0, false},
	{"AnEnemyIsHitOtherwise", {{ENEMY, {600, 512, 450}, 0, 20}}, {200, 512, 450}, {1400, 512, 450}, 0, 0,
		{580, 512, 450}, 0, false},
	{"AnEnemySphereIsWidenedByTheShot", {{ENEMY, {600, 512, 450}, 0, 20}}, {200, 512, 450}, {1400, 512, 450}, 0,
		0, {572, 512, 450}, 0, true},
	{"AnEnemyWithCollisionOffIsPassed", {{DISABLED_ENEMY, {600, 512, 450}, 0, 20}}, {200, 512, 450},
		{800, 512, 450}, 0, -1, {800, 512, 450}, 0, false},
	{"DormantObjectsArePassed", {{DORMANT_ENEMY, {600, 512, 450}, 0, 20}}, {200, 512, 450}, {800, 512, 450}, 0,
		-1, {800, 512, 450}, 0, false},
	{"ObjectsCastsPassThroughArePassed", {{PASS_THROUGH_BIKE, {600, 512, 450}, 0, 20}}, {200, 512, 450},
		{800, 512, 450}, 0, -1, {800, 512, 450}, 0, false},
	{"TheNearerOfABikeAndAnEnemy", {{ENEMY, {700, 512, 64}, 0, 20}, {BIKE, {600, 512, 64}, 0, 20}},
		{200, 512, 64}, {900, 512, 64}, 0, 1, {580, 512, 64}, 0, false},
	{"TheNearerOfAnEnemyAndABike", {{BIKE, {700, 512, 64}, 0, 20}, {ENEMY, {600, 512, 64}, 0, 20}},
		{200, 512, 64}, {900, 512, 64}, 0, 1, {580, 512, 64}, 0, false},
	// Linking puts an object at the head of its group's list: the last placed is first.
	{"AtEqualDistanceTheFirstInTheListStays", {{BIKE, {600, 512, 64}, 0, 20}, {ENEMY, {600, 512, 64}, 0, 20}},
		{200, 512, 64}, {900, 512, 64}, 0, 1, {580, 512, 64}, 0, false},
	{"AtEqualDistanceTheFirstInTheListStaysEitherWay",
		{{ENEMY, {600, 512, 64}, 0, 20}, {BIKE, {600, 512, 64}, 0, 20}}, {200, 512, 64}, {900, 512, 64}, 0, 1,
		{580, 512, 64}, 0, false},
	{"AnObjectOverTheOpeningFoundLeavingReportsTheNextRoom", {{BIKE, {1040, 512, 64}, 0, 20}}, {200, 512, 64},
		{1800, 512, 64}, 0, 0, {1020, 512, 64}, 1, false},
	{"ObjectsOfTheGroupsTheWalkPassesAreTested", {{BIKE, {1800, 512, 64}, 1, 20}}, {200, 512, 64},
		{2000, 512, 64}, 0, 0, {1780, 512, 64}, 1, false},
	{"ObjectsOfOtherGroupsAreNot", {{BIKE, {1800, 512, 450}, 1, 20}}, {200, 512, 64}, {800, 512, 64}, 0, -1,
		{800, 512, 64}, 0, false},
	{"AnObjectBehindTheWallHitIsNotReported", {{BIKE, {1400, 512, 450}, 0, 20}}, {200, 512, 450},
		{1800, 512, 450}, 0, -1, {1021.5f, 512, 450}, 0, false},
};

class MorvaneRayCastObjects : public MorvaneCollisionTest, public ::testing::WithParamInterface<objectCase_s> {};

TEST_P(MorvaneRayCastObjects, ReportTheNearestObjectTheWalkPasses) {
	const objectCase_s& c = GetParam();
	ASSERT_EQ(Install(CHAIN), "");
	std::vector<zoxMorvaneObject*> placed;
	for (const placed_s& p : c.objects) {
		placed.push_back(Place(p.kind, p.origin, p.group, p.radius));
	}
	weaponCollisionInfo_s weapon;
	weapon.type = weaponCollisionInfo_s::TYPE_FIXED;
	weapon.extra = 8.0f;
	zoxMorvaneRayCast ray;
	const bool hit = ray.Trace(c.start, c.end, 0, nullptr, c.flags, c.weapon ? &weapon : nullptr);
	ExpectNear(ray.hitPoint, c.hitPoint, "hit point", Length(c.start, c.end));
	EXPECT_EQ(ray.group, c.resultGroup);
	if (c.hitObject < 0) {
		EXPECT_EQ(ray.hitObject, nullptr);
		return;
	}
	EXPECT_TRUE(hit);
	ASSERT_EQ(ray.hitObject, placed[static_cast<size_t>(c.hitObject)]);
	EXPECT_EQ(ray.hitNode, nullptr);
	EXPECT_FALSE(ray.zoneFlag) << "spheres have no zones";
	ExpectNear(ray.plane.Normal(), zoxVec3(-1, 0, 0), "the sphere's normal at the hit");
	EXPECT_NEAR(ray.plane.d, ray.hitPoint.x, Tolerance(ray.hitPoint.x));
}

INSTANTIATE_TEST_SUITE_P(Objects, MorvaneRayCastObjects, ::testing::ValuesIn(objectCases),
	[](const ::testing::TestParamInfo<objectCase_s>& info) { return std::string(info.param.label); });

TEST_F(MorvaneCollisionTest, TheCallerIsNeverReported) {
	ASSERT_EQ(Install(CHAIN), "");
	zoxMorvaneObject* self = Place(BIKE, {200, 512, 64}, 0, 20);
	zoxMorvaneRayCast ray;
	EXPECT_FALSE(ray.Trace({200, 512, 64}, {800, 512, 64}, 0, self, 0, nullptr));
	EXPECT_TRUE(ray.Trace({200, 512, 64}, {800, 512, 64}, 0, nullptr, 0, nullptr));
	EXPECT_EQ(ray.hitObject, self);
}

TEST_F(MorvaneCollisionTest, MinesAreMetOnlyByShotsWithAShape) {
	ASSERT_EQ(Install(CHAIN), "");
	zoxMorvaneObject* shooter = Place(BIKE, {200, 512, 64}, 0, 20);
	secondaryWeaponInfo_s missile;
	struct case_s {
		const char* what;
		bool weaponGiven;
		uint32_t type;
		bool firedByShooter;
		int32_t weaponClass;  // of the mine's secondary weapon; -1 for none
		uint32_t mineGroup;
		bool hit;
	};
	// A mine at x 600 in the first room; a fixed shape of 8 widens it to 72.
	const case_s cases[] = {
		{"a shot with a shape meets it", true, weaponCollisionInfo_s::TYPE_FIXED, false, -1, 0, true},
		{"type -1 passes through it", true, weaponCollisionInfo_s::TYPE_NONE, false, -1, 0, false},
		{"a cast without a shot's shape passes", false, 0, false, -1, 0, false},
		{"the shooter's own mine is passed", true, weaponCollisionInfo_s::TYPE_FIXED, true, -1, 0, false},
		{"the shooter's own of weapon class 0 too", true, weaponCollisionInfo_s::TYPE_FIXED, true, 0, 0, false},
		{"but not its own of weapon class 1", true, weaponCollisionInfo_s::TYPE_FIXED, true, 1, 0, true},
		{"one whose group the hit does not lead to is passed", true, weaponCollisionInfo_s::TYPE_FIXED, false, -1, 2,
			false},
	};
	for (const case_s& c : cases) {
		zoxRefCountPtr<zoxParticle> particle(new zoxParticle());
		particle->m_owner = c.firedByShooter ? shooter : nullptr;
		missile.weaponClass = c.weaponClass;
		particle->m_pSecondaryWeapon = c.weaponClass >= 0 ? &missile : nullptr;
		zoxMorvaneParticleObject* mine = new zoxMorvaneParticleObject();
		objects.emplace_back(mine);
		mine->m_vOrigin = zoxVec3(600, 512, 64);
		mine->SetTarget(particle.Get());
		mine->SetAndLinkGroup(0);
		mine->m_dwGroup = c.mineGroup;

		weaponCollisionInfo_s weapon;
		weapon.type = c.type;
		weapon.extra = 8.0f;
		zoxMorvaneRayCast ray;
		ray.Trace({200, 512, 64}, {900, 512, 64}, 0, shooter, 0, c.weaponGiven ? &weapon : nullptr);
		EXPECT_EQ(ray.hitObject, c.hit ? mine : nullptr) << c.what;
		if (c.hit) {
			ExpectNear(ray.hitPoint, {528, 512, 64}, c.what, 700.0f);
		}
		mine->Remove();
		mine->SetTarget(nullptr);
		particle->Remove();
	}
}

// Group moves ----------------------------------------------------------------------

TEST_F(MorvaneCollisionTest, MoveGroupCrossesOnePortalFromItsFront) {
	ASSERT_EQ(Install(CHAIN), "");
	struct case_s {
		const char* what;
		zoxVec3 from;
		zoxVec3 to;
		uint16_t group;
		uint16_t expected;
	};
	const case_s cases[] = {
		{"through the opening", {800, 512, 64}, {1200, 512, 64}, 0, 1},
		{"back through it", {1200, 512, 64}, {800, 512, 64}, 1, 0},
		{"from the portal's back side", {1200, 512, 64}, {800, 512, 64}, 0, 0},
		{"over two portals: only the first", {800, 512, 64}, {2200, 512, 64}, 0, 1},
		{"through the wall above the opening", {800, 512, 450}, {1200, 512, 450}, 0, 0},
		{"short of the portal", {800, 512, 64}, {1000, 512, 64}, 0, 0},
		{"a group the portal set does not have", {800, 512, 64}, {1200, 512, 64}, 9, 9},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxMorvaneGame::MoveGroup(c.from, c.to, c.group), c.expected) << c.what;
	}
	EXPECT_TRUE(zoxMorvaneGame::ValidGroupCollision({800, 512, 64}, 0, {1200, 512, 64}, {2200, 512, 64}, 2));
	EXPECT_FALSE(zoxMorvaneGame::ValidGroupCollision({800, 512, 64}, 0, {900, 512, 64}, {2200, 512, 64}, 2))
		<< "two portals in one step: only the first is crossed";
}

// Feeler rays and movement -----------------------------------------------------------

TEST(MorvaneFeelerRay, FansFromTheCentreCrossesThePathAndRunsAlongItsEdges) {
	// Moving along +y: right is +x, up +z; reach 1.25 * 10 + 60 = 72.5.
	const zoxMorvaneFeelerRay feelers({0, 0, 0}, {0, 1, 0}, 10.0f, 60.0f);
	const zoxVec3 starts[zoxMorvaneFeelerRay::RAY_COUNT] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
		{0, 0, 10}, {0, 0, -10}, {-10, 0, 0}, {10, 0, 0}, {10, 0, 0}, {-10, 0, 0}, {0, 0, 10}, {0, 0, -10}};
	const zoxVec3 ends[zoxMorvaneFeelerRay::RAY_COUNT] = {{0, 72.5f, 0}, {-10, 72.5f, 10}, {-10, 72.5f, -10},
		{10, 72.5f, -10}, {10, 72.5f, 10}, {0, 72.5f, -10}, {0, 72.5f, 10}, {10, 72.5f, 0}, {-10, 72.5f, 0},
		{10, 72.5f, 0}, {-10, 72.5f, 0}, {0, 72.5f, 10}, {0, 72.5f, -10}};
	for (int i = 0; i < zoxMorvaneFeelerRay::RAY_COUNT; ++i) {
		ExpectNear(feelers.rays[i].start, starts[i], "start of ray " + std::to_string(i), 72.5f);
		ExpectNear(feelers.rays[i].end, ends[i], "end of ray " + std::to_string(i), 72.5f);
	}
}

struct moveCase_s {
	const char* label;
	zoxVec3 position;
	zoxVec3 velocity;
	bool actorInPath;
	bool collideWithActors;
	bool shortened;
	zoxVec3 stop;
	zoxVec3 slide;
	zoxVec3 velocityAfter;
	zoxVec3 pushAfter;
	bool wall;
	// False where a fan ray meets a curved surface first: only the contact
	// and its side are checked.
	bool exact = true;
};

// The pillar fixture: walls at 0 and 1536, the pillar 640..896 in x and y.
// The cast's hit point stands 2.5 off a wall, so a wall at y 1536 is met
// 50 units ahead of y 1483.5.
const moveCase_s moveCases[] = {
	{"HeadOnStopsShortSlidesAndBouncesThePush", {300, 1483.5f, 256}, {0, 60, 0}, false, true, true,
		{300, 1523.4f, 256}, {300, 1523.5f, 256}, {0, 60, 0}, {0, -39, 0}, true},
	{"ZeroVelocityCastsNothing", {300, 1483.5f, 256}, {0, 0, 0}, false, true, true, {300, 1483.5f, 256},
		{300, 1483.5f, 256}, {0, 0, 0}, {0, 10, 0}, false},
	{"AFreeMoveIsNotShortened", {300, 300, 256}, {0, 60, 0}, false, true, false, {300, 360, 256}, {300, 360, 256},
		{0, 60, 0}, {0, 10, 0}, false},
	{"AGrazingSurfaceIsIgnored", {300, 5, 256}, {60, -0.03f, 0}, false, true, false, {360, 4.97f, 256},
		{360, 4.97f, 256}, {60, -0.03f, 0}, {0, 10, 0}, false},
	{"ActorsAreIgnoredWhenAsked", {300, 300, 256}, {0, 60, 0}, true, false, false, {300, 360, 256},
		{300, 360, 256}, {0, 60, 0}, {0, 10, 0}, false},
	{"ActorsStopTheMoveOtherwise", {300, 300, 256}, {0, 60, 0}, true, true, true, {300, 329.9f, 256},
		{300, 330, 256}, {0, 60, 0}, {0, -39, 0}, false, false},
};

class MorvaneMoveObject : public MorvaneCollisionTest, public ::testing::WithParamInterface<moveCase_s> {};

TEST_P(MorvaneMoveObject, StopsSlidesAndBounces) {
	const moveCase_s& c = GetParam();
	ASSERT_EQ(Install(PILLAR), "");
	zoxMorvaneObject* mover = Place(ENEMY, c.position, 0, 10);
	mover->m_vVelocity = c.velocity;
	mover->m_vAxisSpeeds = c.velocity;
	mover->m_vPush = zoxVec3(0, 10, 0);
	// A bike whose sphere (radius 20) meets the path 40 ahead.
	zoxMorvaneObject* actor = c.actorInPath ? Place(BIKE, {300, 360, 256}, 0, 20) : nullptr;
	collisionResult_s result;
	EXPECT_EQ(zoxMorvaneGame::MoveObject(result, mover, 10.0f, 1.0f, c.collideWithActors), c.shortened);
	if (c.exact) {
		const float move = std::sqrt(c.velocity.UnitSq());
		ExpectNear(result.stopPoint, c.stop, "stop point", move);
		ExpectNear(result.slidePoint, c.slide, "slide point", move);
		ExpectNear(mover->m_vVelocity, c.velocityAfter, "velocity", move);
		ExpectNear(mover->m_vPush, c.pushAfter, "push velocity", move);
	} else {
		EXPECT_LE(result.stopPoint.y, c.stop.y + NEAR) << "stops 0.1 short of the nearest contact at the latest";
		EXPECT_GT(result.stopPoint.y, c.position.y) << "yet moves";
		EXPECT_LT(result.plane.Normal().y, 0.0f) << "the contact faces the move";
	}
	EXPECT_EQ(mover->m_vOrigin, c.position) << "the position is the caller's to change";
	EXPECT_EQ(result.hitNode != nullptr, c.wall);
	EXPECT_EQ(result.hitObject, c.shortened && !c.wall && c.velocity.UnitSq() > 0.0f ? actor : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moves, MorvaneMoveObject, ::testing::ValuesIn(moveCases),
	[](const ::testing::TestParamInfo<moveCase_s>& info) { return std::string(info.param.label); });

// A sphere of radius 300 flying at the opening between two tall rooms
// (x 0..2048 and 2048..4096, the opening from the floor to z 1600, centred
// on y 1024), 310 from the wall: a long move can carry every ray that fans
// or crosses the path through a narrow opening at once.
TEST_F(MorvaneCollisionTest, ASphereWiderThanAnOpeningDoesNotPassThroughIt) {
	struct case_s {
		const char* what;
		float openingWidth;
		float move;
		bool passes;
	} const cases[] = {
		{"256 wide, a short move", 256.0f, 100.0f, false},
		{"256 wide, a long move", 256.0f, 400.0f, false},
		{"256 wide, a longer move", 256.0f, 500.0f, false},
		{"768 wide, a long move", 768.0f, 400.0f, true},
	};
	constexpr float radius = 300.0f;
	const zoxVec3 start(2048.0f - 310.0f, 1024.0f, 800.0f);
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		CollisionLevels::layout_s layout;
		layout.openingWidth = c.openingWidth;
		layout.openingHeight = 1600.0f;
		layout.rooms.push_back({zoxBound(0, 0, 0, 2048, 2048, 2048), {}});
		layout.rooms.push_back({zoxBound(2048, 0, 0, 4096, 2048, 2048), {}});
		zoxMorvaneLevel tall;
		ASSERT_EQ(CollisionLevels::Build(tall, layout), "");
		zoxMorvaneGame::GetLevel().Reset(&tall);
		zoxMorvaneObject* mover = Place(ENEMY, start, 0, radius);
		mover->m_vVelocity = zoxVec3(c.move, 0, 0);
		mover->m_vAxisSpeeds = mover->m_vVelocity;
		collisionResult_s result;
		EXPECT_EQ(zoxMorvaneGame::MoveObject(result, mover, radius, 1.0f, false), !c.passes);
		if (c.passes) {
			EXPECT_NEAR(result.stopPoint.x, start.x + c.move, Tolerance(c.move));
		} else {
			// Short of the wall by the radius and the cast's pull-back.
			EXPECT_LE(result.stopPoint.x, 2048.0f - radius) << "the sphere reaches into the wall";
			EXPECT_NE(result.hitNode, nullptr);
		}
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			object->Remove();
			object = nullptr;
		}
		objects.clear();
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
	}
}

// A move beside a portal: a side ray starting beyond it is cast from the
// next room and meets what lies there before it crosses back. The chain's
// first opening is the plane x 1024; the move from (1000, 512, 192) along
// +y, radius 40, has its right-hand ray start at x 1040, in group 1.
TEST_F(MorvaneCollisionTest, ARayStartingBeyondAPortalIsCastFromTheNextRoom) {
	ASSERT_EQ(Install(CHAIN), "");
	zoxMorvaneObject* mover = Place(ENEMY, {1000, 512, 192}, 0, 40);
	mover->m_vVelocity = zoxVec3(0, 60, 0);
	mover->m_vAxisSpeeds = mover->m_vVelocity;
	zoxMorvaneObject* bike = Place(BIKE, {1036, 522, 192}, 1, 4);
	collisionResult_s result;
	EXPECT_TRUE(zoxMorvaneGame::MoveObject(result, mover, 40.0f, 1.0f, true));
	EXPECT_EQ(result.hitObject, bike) << "the bike in the next room, met by the ray that starts there";
}

// A move's nine rays look at a room's bikes once, leaving out those no ray
// can reach: a sphere is met wherever its surface crosses a ray, though its
// centre lie outside the box around the rays, and a crowd of bikes beside
// the rays does not hide the one in the path. The move: from (300, 300, 256)
// along +y, 60 long, radius 10 (the rays span x 290..310, y 300..372.5, z
// 246..266).
TEST_F(MorvaneCollisionTest, MoveMeetsEveryBikeItsRaysReach) {
	struct case_s {
		const char* what;
		zoxVec3 centre;
		float radius;
		int crowd;
		bool met;
	} const cases[] = {
		{"a sphere whose centre lies beside the rays' box", {322, 345, 256}, 20, 0, true},
		{"a sphere whose centre lies beyond the rays' ends", {300, 385, 256}, 20, 0, true},
		{"a sphere clear of every ray", {345, 340, 256}, 20, 0, false},
		{"a bike in the path behind a crowd beside the rays", {300, 360, 256}, 20, 24, true},
	};
	ASSERT_EQ(Install(PILLAR), "");
	for (const case_s& c : cases) {
		zoxMorvaneObject* mover = Place(ENEMY, {300, 300, 256}, 0, 10);
		mover->m_vVelocity = zoxVec3(0, 60, 0);
		mover->m_vAxisSpeeds = mover->m_vVelocity;
		// Placed first, so last in the group's list.
		zoxMorvaneObject* bike = Place(BIKE, c.centre, 0, c.radius);
		// Small bikes inside the rays' box near the start, clear of every ray.
		for (int i = 0; i < c.crowd; ++i) {
			Place(BIKE, {292, 301 + 0.2f * static_cast<float>(i), 264}, 0, 0.5f);
		}
		collisionResult_s result;
		EXPECT_EQ(zoxMorvaneGame::MoveObject(result, mover, 10.0f, 1.0f, true), c.met) << c.what;
		EXPECT_EQ(result.hitObject, c.met ? bike : nullptr) << c.what;
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			object->Remove();
			object = nullptr;
		}
		objects.clear();
		game.UpdateGameObjects();
	}
}

}
