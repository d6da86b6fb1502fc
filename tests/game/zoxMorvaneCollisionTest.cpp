// Ray casts and object movement over compiled levels: the chain of three
// rooms (with a pillar where a case needs a wall right behind an opening) and
// the box with a pillar, their trees read back through the game's readers.
#include "game/zoxMorvaneCollision.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxGameInstance.h"
#include "game/zoxMorvaneEnemy.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxMorvaneObject.h"
#include "game/zoxPuppet.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Absolute slack in world units. It serves alone in one-sided checks and as the constant part of
// Tolerance.
constexpr float NEAR = 0.05f;
// Lengths come from the fast inverse square root: good to about 0.2%.
constexpr float FAST_ROOT = 0.002f;

// The absolute slack rules near zero and the relative part takes over for large coordinates: 0
// allows 0.05, 509.5 allows about 1.07. The absolute value keeps the slack positive for a negative
// expectation such as -39.
float Tolerance(float expected) {
	return NEAR + FAST_ROOT * std::fabs(expected);
}

// The installed level while it lives.
class ScopedCollisionLevel {
public:
	// The level is installed even when Build reports an error, so a test has to assert that error
	// is empty before it casts a ray.
	explicit ScopedCollisionLevel(const CollisionLevels::layout_s& layout) {
		error = CollisionLevels::Build(level, layout);
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	// The destructor body runs before the members are destroyed, so the game lets go of the level
	// while it still exists.
	~ScopedCollisionLevel() { zoxMorvaneGame::GetLevel().Release(); }
	// The game holds the address of this object's own level. A copy would carry a second level the
	// game does not know, and its destructor would uninstall the first.
	ScopedCollisionLevel(const ScopedCollisionLevel&) = delete;
	ScopedCollisionLevel& operator=(const ScopedCollisionLevel&) = delete;

	// Installed by address, so it has to stay in place for as long as the game uses it.
	zoxMorvaneLevel level;
	// Build's message, empty on success.
	std::string error;
};

// The chain with a pillar in the third room whose face stands 1 unit beyond
// the second opening.
CollisionLevels::layout_s ChainWithPillarBehindOpening() {
	CollisionLevels::layout_s layout = CollisionLevels::ChainOfThreeRooms();
	// The second opening lies at x 1024, so the face at 1025 is the first thing met behind it. A
	// hit pulled back by 2.5 lands at 1022.5, on the near side of the opening and so in group 1.
	layout.rooms[2].pillars.push_back(zoxBound(1025, 192, 0, 1100, 320, 256));
	return layout;
}

// Each component gets a tolerance from its own expected value. The checks are non-fatal, so one
// bad point reports all of its wrong axes at once.
void ExpectNear(const zoxVec3& actual, const zoxVec3& expected, const std::string& what) {
	EXPECT_NEAR(actual.x, expected.x, Tolerance(expected.x)) << what;
	EXPECT_NEAR(actual.y, expected.y, Tolerance(expected.y)) << what;
	EXPECT_NEAR(actual.z, expected.z, Tolerance(expected.z)) << what;
}

// The bike kinds make a zoxPuppet, the others a zoxMorvaneEnemy. Each variant differs from its
// plain kind by one flag field that Place sets.
enum kind_e { BIKE, ENEMY, DORMANT_ENEMY, PASS_THROUGH_BIKE, DISABLED_ENEMY };

class MorvaneCollisionTest : public ::testing::Test {
protected:
	// Runs after the test body, so a ScopedCollisionLevel local to the body has already
	// uninstalled its level by now. Remove is called while the pointer still holds the object, and
	// the closing UpdateGameObjects lets the game process the removals before the next test.
	void TearDown() override {
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			object->Remove();
			object = nullptr;
		}
		objects.clear();
		game.UpdateGameObjects();
	}


	// A spawned object of the kind in group, radius given.
	zoxMorvaneObject* Place(kind_e kind, const zoxVec3& origin, uint32_t group, float radius) {
		zoxMorvaneObject* object = nullptr;
		if (kind == BIKE || kind == PASS_THROUGH_BIKE) {
			object = new zoxPuppet();
		} else {
			zoxMorvaneEnemy* enemy = new zoxMorvaneEnemy();
			if (kind == DISABLED_ENEMY) {
				// Clears every collision flag, which is what makes casts pass this enemy.
				enemy->m_dwCollisionFlags = 0;
			}
			object = enemy;
		}
		// Position, radius and group are filled in before the object is linked, so it enters its
		// group's list complete.
		object->m_vOrigin = origin;
		object->m_fRadius = radius;
		object->m_dwGroup = group;
		// The fixture's counted pointer takes hold before linking. The raw pointer returned below
		// stays usable until TearDown drops this reference.
		objects.emplace_back(object);
		// Casts find objects through their group's list, and the order of calls to Place decides
		// the order in that list. The equal-distance cases depend on it.
		object->SetAndLinkGroup(group);
		if (kind == DORMANT_ENEMY) {
			object->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		}
		if (kind == PASS_THROUGH_BIKE) {
			object->m_dwShipFlags |= zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B;
		}
		return object;
	}

	ScopedFakePlatformApp app;
	ScopedFakeNetwork network;
	// Bound when the fixture is constructed, so the global game has to exist before any test of
	// this fixture starts.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
};

// Weapon shapes --------------------------------------------------------------------

TEST(MorvaneWeaponShape, WidensTargetSpheresByItsType) {
	struct case_s {
		const char* what;
		uint32_t type;
		zoxVec3 axis;
		zoxVec3 from;
		// The radius 10 plus a share of the extra 8. At 60 degrees the shot's unit direction is
		// (0.5, 0.866, 0), its part along the x axis is 0.5, and the expected 14 is 10 + 8 * (1 -
		// 0.5). In the plane cases only a shot across both the axis and the up direction gets the
		// full 8.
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
		// The points in from are 100 units away rather than 1, so the result matches only if the
		// direction's length does not count.
		EXPECT_NEAR(weapon.GetCollisionRadius(c.from, zoxVec3(), 10.0f), c.expected, 0.02f) << c.what;
	}
}

// Walls and portals ----------------------------------------------------------------

struct wallCase_s {
	// Also becomes the test's name through the generator below, so it may hold only letters,
	// digits and underscores and must be unique in its table.
	const char* label;
	// Chooses between the plain chain and the one with the pillar.
	bool pillarBehindOpening;
	zoxVec3 start;
	zoxVec3 end;
	uint32_t group;
	bool hit;
	// On a miss this is the end of the trace; on a hit it is the pulled-back point, not the point
	// on the wall itself.
	zoxVec3 hitPoint;
	// The group in which the reported point was reached, which differs from the start group once
	// the ray has crossed a portal.
	uint32_t resultGroup;
	// The wall's outward normal when a wall was hit.
	zoxVec3 normal;
};

const wallCase_s wallCases[] = {
	{"StartEqualToEndTestsWallsOnlyAndReportsTheEnd", false, {256, 256, 64}, {256, 256, 64}, 0, false,
		{256, 256, 64}, 0, {}},
	{"AWallInTheStartRoomIsPulledBackAlongItsNormal", false, {256, 256, 200}, {700, 256, 200}, 0, true,
		{509.5f, 256, 200}, 0, {-1, 0, 0}},
	{"AnAngledWallHitStandsTwoAndAHalfOffTheWall", false, {256, 256, 200}, {756, 456, 200}, 0, true,
		{509.5f, 357.4f, 200}, 0, {-1, 0, 0}},
	{"AWallJustBeyondTheSecondPortalReportsThePreviousGroup", true, {256, 256, 64}, {1300, 256, 64}, 0, true,
		{1022.5f, 256, 64}, 1, {-1, 0, 0}},
	{"AGrazingHitWhosePullBackPassesTheStartReportsTheStart", false, {600, 1, 64}, {1000, -1, 64}, 1, true,
		{600, 1, 64}, 1, {0, 1, 0}},
	{"ATraceAlongTheChainEndsInRoomTwo", false, {100, 256, 64}, {1400, 300, 100}, 0, false, {1400, 300, 100}, 2,
		{}},
	{"AWallInTheLastRoomReportsItsGroup", false, {100, 256, 64}, {1600, 256, 64}, 0, true, {1533.5f, 256, 64}, 2,
		{-1, 0, 0}},
};

class MorvaneRayCastWalls : public MorvaneCollisionTest, public ::testing::WithParamInterface<wallCase_s> {};

TEST_P(MorvaneRayCastWalls, WalkThroughPortalsAndStopOffWalls) {
	const wallCase_s& c = GetParam();
	ScopedCollisionLevel scoped(
		c.pillarBehindOpening ? ChainWithPillarBehindOpening() : CollisionLevels::ChainOfThreeRooms());
	ASSERT_EQ(scoped.error, "");
	zoxMorvaneRayCast ray;
	// Fatal, because the expectations below differ between a hit and a miss.
	ASSERT_EQ(ray.Trace(c.start, c.end, c.group, nullptr, 0, nullptr), c.hit);
	ExpectNear(ray.hitPoint, c.hitPoint, "hit point");
	EXPECT_EQ(ray.group, c.resultGroup);
	// The distance has to agree with the pulled-back point. Head-on from x 256 it is 509.5 - 256 =
	// 253.5, and the tolerance of about 0.56 is tight enough to reject the 256 to the wall itself.
	const float expectedDistance = std::sqrt((c.hitPoint - c.start).UnitSq());
	EXPECT_NEAR(ray.distance, expectedDistance, Tolerance(expectedDistance));
	EXPECT_EQ(ray.hitObject, nullptr);
	if (c.hit) {
		ASSERT_NE(ray.hitNode, nullptr) << "a wall names its node";
		ExpectNear(ray.plane.Normal(), c.normal, "wall normal");
		// An exact comparison on purpose: the record has to carry the node's own plane, not one
		// computed again.
		EXPECT_EQ(ray.plane.d, ray.hitNode->plane.d);
	} else {
		EXPECT_EQ(ray.hitNode, nullptr);
	}
}

INSTANTIATE_TEST_SUITE_P(Walls, MorvaneRayCastWalls, ::testing::ValuesIn(wallCases),
	[](const ::testing::TestParamInfo<wallCase_s>& info) { return std::string(info.param.label); });

TEST_F(MorvaneCollisionTest, WithoutTreesTheRecordIsLeftAlone) {
	zoxMorvaneLevel level;
	// A row of one room without collision trees, as opposed to the levels CollisionLevels builds.
	LevelLayout::BuildRow(level, 1);
	zoxMorvaneGame::GetLevel().Reset(&level);
	zoxMorvaneRayCast ray;
	// Marker values. Without trees the trace has to return before it writes to the record, so both
	// must survive the call.
	ray.distance = 7.0f;
	ray.group = 9;
	EXPECT_FALSE(ray.Trace({0, 0, 0}, {100, 0, 0}, 0, nullptr, 0, nullptr));
	EXPECT_EQ(ray.distance, 7.0f);
	EXPECT_EQ(ray.group, 9u);
	// The level is a local here, so it is uninstalled by hand before it goes out of scope. The
	// checks above are non-fatal, so this line is reached even when they fail.
	zoxMorvaneGame::GetLevel().Release();
}

TEST_F(MorvaneCollisionTest, CastsTheTreesCannotPlaceMissWithAWarning) {
	struct case_s {
		const char* what;
		bool dropPortals;
		uint32_t group;
	};
	// The chain has groups 0 to 2, so 3 is the first index out of range.
	const case_s cases[] = {
		{"a group beyond the portal groups", false, 3},
		{"trees but no portal groups", true, 0},
	};
	for (const case_s& c : cases) {
		// Built anew for each case, because the second one empties the portal groups of its level.
		ScopedCollisionLevel scoped(CollisionLevels::ChainOfThreeRooms());
		ASSERT_EQ(scoped.error, "");
		if (c.dropPortals) {
			// Leaves the trees in place, so the cast gets past the check for trees and meets the
			// lack of portal groups.
			scoped.level.m_portalHeader.groups.Init(0);
		}
		// The printed text accumulates, and a warning left from the case before would satisfy the
		// search below.
		app.app.printed.clear();
		zoxMorvaneRayCast ray;
		EXPECT_FALSE(ray.Trace({256, 256, 64}, {900, 256, 64}, c.group, nullptr, 0, nullptr)) << c.what;
		// Unlike a level without trees, these misses do fill in the record: the end counts as
		// reached.
		EXPECT_EQ(ray.hitPoint, zoxVec3(900, 256, 64)) << c.what;
		EXPECT_EQ(ray.hitNode, nullptr) << c.what;
		EXPECT_NE(app.app.printed.find("zoxMorvaneRayCast::Trace"), std::string::npos) << c.what;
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
	// Placed in this order; hitObject is an index into this list.
	std::vector<placed_s> objects;
	zoxVec3 start;
	zoxVec3 end;
	// Handed to Trace as they stand: 0 tests walls and objects, 1 passes objects, 2 passes
	// enemies.
	uint32_t flags;
	// Index of the object hit, -1 for the wall or nothing.
	int hitObject;
	// For an object this lies on its sphere, without the 2.5 a wall hit is pulled back by.
	zoxVec3 hitPoint;
	uint32_t resultGroup;
	// Casts with a fixed weapon shape that widens an enemy's sphere by 8.
	bool weapon;
};


// The shots run along +x through the sphere centres, so a contact is the centre minus the radius:
// 400 - 20 = 380, and with the weapon 300 - 28 = 272. The bike over the opening is linked to group
// 0 and met at 510, short of the portal at 512, yet the reported group is 1, because it is found
// as the walk leaves room 0.
const objectCase_s objectCases[] = {
	{"ABikeInTheWayIsHitOnItsSphere", {{BIKE, {400, 256, 64}, 0, 20}}, {100, 256, 64}, {500, 256, 64}, 0, 0,
		{380, 256, 64}, 0, false},
	{"WallsOnlyPassesObjects", {{BIKE, {400, 256, 64}, 0, 20}}, {100, 256, 64}, {500, 256, 64}, 1, -1,
		{500, 256, 64}, 0, false},
	{"SceneryOnlyIgnoresAnEnemyAndHitsTheWallBehind", {{ENEMY, {300, 256, 200}, 0, 20}}, {100, 256, 200},
		{700, 256, 200}, 2, -1, {509.5f, 256, 200}, 0, false},
	{"AnEnemyIsHitOtherwise", {{ENEMY, {300, 256, 200}, 0, 20}}, {100, 256, 200}, {700, 256, 200}, 0, 0,
		{280, 256, 200}, 0, false},
	{"AnEnemySphereIsWidenedByTheShot", {{ENEMY, {300, 256, 200}, 0, 20}}, {100, 256, 200}, {700, 256, 200}, 0,
		0, {272, 256, 200}, 0, true},
	{"AnEnemyWithCollisionOffIsPassed", {{DISABLED_ENEMY, {300, 256, 200}, 0, 20}}, {100, 256, 200},
		{400, 256, 200}, 0, -1, {400, 256, 200}, 0, false},
	{"DormantObjectsArePassed", {{DORMANT_ENEMY, {300, 256, 200}, 0, 20}}, {100, 256, 200}, {400, 256, 200}, 0,
		-1, {400, 256, 200}, 0, false},
	{"ObjectsCastsPassThroughArePassed", {{PASS_THROUGH_BIKE, {300, 256, 200}, 0, 20}}, {100, 256, 200},
		{400, 256, 200}, 0, -1, {400, 256, 200}, 0, false},
	{"TheNearerOfABikeAndAnEnemy", {{ENEMY, {350, 256, 64}, 0, 20}, {BIKE, {300, 256, 64}, 0, 20}},
		{100, 256, 64}, {450, 256, 64}, 0, 1, {280, 256, 64}, 0, false},
	{"TheNearerOfAnEnemyAndABike", {{BIKE, {350, 256, 64}, 0, 20}, {ENEMY, {300, 256, 64}, 0, 20}},
		{100, 256, 64}, {450, 256, 64}, 0, 1, {280, 256, 64}, 0, false},
	// Linking puts an object at the head of its group's list: the last placed is first.
	{"AtEqualDistanceTheFirstInTheListStays", {{BIKE, {300, 256, 64}, 0, 20}, {ENEMY, {300, 256, 64}, 0, 20}},
		{100, 256, 64}, {450, 256, 64}, 0, 1, {280, 256, 64}, 0, false},
	{"AtEqualDistanceTheFirstInTheListStaysEitherWay",
		{{ENEMY, {300, 256, 64}, 0, 20}, {BIKE, {300, 256, 64}, 0, 20}}, {100, 256, 64}, {450, 256, 64}, 0, 1,
		{280, 256, 64}, 0, false},
	{"AnObjectOverTheOpeningFoundLeavingReportsTheNextRoom", {{BIKE, {530, 256, 64}, 0, 20}}, {100, 256, 64},
		{900, 256, 64}, 0, 0, {510, 256, 64}, 1, false},
	{"ObjectsOfTheGroupsTheWalkPassesAreTested", {{BIKE, {900, 256, 64}, 1, 20}}, {100, 256, 64},
		{1000, 256, 64}, 0, 0, {880, 256, 64}, 1, false},
	{"ObjectsOfOtherGroupsAreNot", {{BIKE, {900, 256, 200}, 1, 20}}, {100, 256, 64}, {400, 256, 64}, 0, -1,
		{400, 256, 64}, 0, false},
	{"AnObjectBehindTheWallHitIsNotReported", {{BIKE, {700, 256, 200}, 0, 20}}, {100, 256, 200},
		{900, 256, 200}, 0, -1, {509.5f, 256, 200}, 0, false},
};

class MorvaneRayCastObjects : public MorvaneCollisionTest, public ::testing::WithParamInterface<objectCase_s> {};

TEST_P(MorvaneRayCastObjects, ReportTheNearestObjectTheWalkPasses) {
	const objectCase_s& c = GetParam();
	ScopedCollisionLevel scoped(CollisionLevels::ChainOfThreeRooms());
	ASSERT_EQ(scoped.error, "");
	std::vector<zoxMorvaneObject*> placed;
	for (const placed_s& p : c.objects) {
		// Keeps the raw pointers in the order of the case's list, so that hitObject can index
		// them.
		placed.push_back(Place(p.kind, p.origin, p.group, p.radius));
	}
	weaponCollisionInfo_s weapon;
	weapon.type = weaponCollisionInfo_s::TYPE_FIXED;
	weapon.extra = 8.0f;
	zoxMorvaneRayCast ray;
	const bool hit = ray.Trace(c.start, c.end, 0, nullptr, c.flags, c.weapon ? &weapon : nullptr);
	ExpectNear(ray.hitPoint, c.hitPoint, "hit point");
	EXPECT_EQ(ray.group, c.resultGroup);
	// A negative index stands for a wall as well as for a free path; the hit point tells them
	// apart, 509.5 at the wall against the end of the ray.
	if (c.hitObject < 0) {
		EXPECT_EQ(ray.hitObject, nullptr);
		return;
	}
	EXPECT_TRUE(hit);
	ASSERT_EQ(ray.hitObject, placed[static_cast<size_t>(c.hitObject)]);
	EXPECT_EQ(ray.hitNode, nullptr);
	EXPECT_FALSE(ray.zoneFlag) << "spheres have no zones";
	ExpectNear(ray.plane.Normal(), zoxVec3(-1, 0, 0), "the sphere's normal at the hit");
	// With the normal (-1, 0, 0) a point p on the plane satisfies -p.x + d = 0, so d equals the x
	// of the hit, 380 in the first case.
	EXPECT_NEAR(ray.plane.d, ray.hitPoint.x, Tolerance(ray.hitPoint.x));
}

INSTANTIATE_TEST_SUITE_P(Objects, MorvaneRayCastObjects, ::testing::ValuesIn(objectCases),
	[](const ::testing::TestParamInfo<objectCase_s>& info) { return std::string(info.param.label); });

TEST_F(MorvaneCollisionTest, TheCallerIsNeverReported) {
	ScopedCollisionLevel scoped(CollisionLevels::ChainOfThreeRooms());
	ASSERT_EQ(scoped.error, "");
	// The ray starts at the centre of this bike's own sphere. The second cast shows that it would
	// be hit from there if it were not named as the caller.
	zoxMorvaneObject* self = Place(BIKE, {100, 256, 64}, 0, 20);
	zoxMorvaneRayCast ray;
	EXPECT_FALSE(ray.Trace({100, 256, 64}, {400, 256, 64}, 0, self, 0, nullptr));
	EXPECT_TRUE(ray.Trace({100, 256, 64}, {400, 256, 64}, 0, nullptr, 0, nullptr));
	EXPECT_EQ(ray.hitObject, self);
}

// Group moves ----------------------------------------------------------------------

TEST_F(MorvaneCollisionTest, MoveGroupCrossesOnePortalFromItsFront) {
	ScopedCollisionLevel scoped(CollisionLevels::ChainOfThreeRooms());
	ASSERT_EQ(scoped.error, "");
	struct case_s {
		const char* what;
		zoxVec3 from;
		zoxVec3 to;
		uint16_t group;
		uint16_t expected;
	};
	// The portals stand at x 512 and 1024. A move is tested only against the portals of the group
	// it is given, and only when it starts on their front side. An unknown group comes back
	// unchanged.
	const case_s cases[] = {
		{"through the opening", {400, 256, 64}, {600, 256, 64}, 0, 1},
		{"back through it", {600, 256, 64}, {400, 256, 64}, 1, 0},
		{"from the portal's back side", {600, 256, 64}, {400, 256, 64}, 0, 0},
		{"over two portals: only the first", {400, 256, 64}, {1100, 256, 64}, 0, 1},
		{"through the wall above the opening", {400, 256, 200}, {600, 256, 200}, 0, 0},
		{"short of the portal", {400, 256, 64}, {500, 256, 64}, 0, 0},
		{"a group the portal set does not have", {400, 256, 64}, {600, 256, 64}, 9, 9},
	};
	for (const case_s& c : cases) {
		EXPECT_EQ(zoxMorvaneGame::MoveGroup(c.from, c.to, c.group), c.expected) << c.what;
	}
	// The group is followed over two legs: 400 to 600 leads from 0 to 1, then 600 to 1100 from 1
	// to 2, which matches the group asked for. With the middle point at 450 the first leg stays in
	// 0 and the second gets only as far as 1.
	EXPECT_TRUE(zoxMorvaneGame::ValidGroupCollision({400, 256, 64}, 0, {600, 256, 64}, {1100, 256, 64}, 2));
	EXPECT_FALSE(zoxMorvaneGame::ValidGroupCollision({400, 256, 64}, 0, {450, 256, 64}, {1100, 256, 64}, 2))
		<< "two portals in one step: only the first is crossed";
}

// Feeler rays and movement -----------------------------------------------------------

TEST(MorvaneFeelerRay, FansFromTheCentreAndCrossesThePath) {
	// Moving along +y: right is +x, up +z; reach 1.25 * 10 + 60 = 72.5.
	const zoxMorvaneFeelerRay feelers({0, 0, 0}, {0, 1, 0}, 10.0f, 60.0f);
	// The order of the rays is part of the check. Ray 0 runs straight ahead, 1 to 4 spread from
	// the centre to the corners of a square of half-width 10, and 5 to 8 start on the rim and
	// cross to the opposite side.
	const zoxVec3 starts[9] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0, 0, -10},
		{-10, 0, 0}, {10, 0, 0}};
	const zoxVec3 ends[9] = {{0, 72.5f, 0}, {-10, 72.5f, 10}, {-10, 72.5f, -10}, {10, 72.5f, -10},
		{10, 72.5f, 10}, {0, 72.5f, -10}, {0, 72.5f, 10}, {10, 72.5f, 0}, {-10, 72.5f, 0}};
	for (int i = 0; i < 9; ++i) {
		ExpectNear(feelers.rays[i].start, starts[i], "start of ray " + std::to_string(i));
		ExpectNear(feelers.rays[i].end, ends[i], "end of ray " + std::to_string(i));
	}
}

struct moveCase_s {
	const char* label;
	zoxVec3 position;
	zoxVec3 velocity;
	bool actorInPath;
	bool collideWithActors;
	// What MoveObject returns. It is true for a zero velocity as well, although nothing was hit.
	bool shortened;
	// 0.1 short of the slide point, measured back along the move.
	zoxVec3 stop;
	zoxVec3 slide;
	zoxVec3 velocityAfter;
	zoxVec3 pushAfter;
	// Whether the result names a node of the tree, which only a wall does.
	bool wall;
	// False where a fan ray meets a curved surface first: only the contact
	// and its side are checked.
	bool exact = true;
};

// Box with a pillar: walls at 0 and 1024, the pillar 448..576 in x and y.
// The cast's hit point stands 2.5 off a wall, so a wall at y 1024 is met
// 50 units ahead of y 971.5.
const moveCase_s moveCases[] = {
	{"HeadOnStopsShortSlidesAndBouncesThePush", {200, 971.5f, 128}, {0, 60, 0}, false, true, true,
		{200, 1011.4f, 128}, {200, 1011.5f, 128}, {0, 60, 0}, {0, -39, 0}, true},
	{"ZeroVelocityCastsNothing", {200, 971.5f, 128}, {0, 0, 0}, false, true, true, {200, 971.5f, 128},
		{200, 971.5f, 128}, {0, 0, 0}, {0, 10, 0}, false},
	{"AFreeMoveIsNotShortened", {200, 200, 128}, {0, 60, 0}, false, true, false, {200, 260, 128}, {200, 260, 128},
		{0, 60, 0}, {0, 10, 0}, false},
	{"AGrazingSurfaceIsIgnored", {200, 5, 128}, {60, -0.03f, 0}, false, true, false, {260, 4.97f, 128},
		{260, 4.97f, 128}, {60, -0.03f, 0}, {0, 10, 0}, false},
	{"ActorsAreIgnoredWhenAsked", {200, 200, 128}, {0, 60, 0}, true, false, false, {200, 260, 128},
		{200, 260, 128}, {0, 60, 0}, {0, 10, 0}, false},
	{"ActorsStopTheMoveOtherwise", {200, 200, 128}, {0, 60, 0}, true, true, true, {200, 229.9f, 128},
		{200, 230, 128}, {0, 60, 0}, {0, -39, 0}, false, false},
};

class MorvaneMoveObject : public MorvaneCollisionTest, public ::testing::WithParamInterface<moveCase_s> {};

TEST_P(MorvaneMoveObject, StopsSlidesAndBounces) {
	const moveCase_s& c = GetParam();
	ScopedCollisionLevel scoped(CollisionLevels::BoxWithPillar());
	ASSERT_EQ(scoped.error, "");
	zoxMorvaneObject* mover = Place(ENEMY, c.position, 0, 10);
	mover->m_vVelocity = c.velocity;
	mover->m_vAxisSpeeds = c.velocity;
	// A push is present from the start, so a case without a bounce can show that it was left at
	// 10.
	mover->m_vPush = zoxVec3(0, 10, 0);
	// A bike whose sphere (radius 20) meets the path 30 ahead (its front at y 240).
	zoxMorvaneObject* actor = c.actorInPath ? Place(BIKE, {200, 260, 128}, 0, 20) : nullptr;
	collisionResult_s result;
	// The radius matches the mover's own, and the time of 1 makes the wanted displacement equal to
	// the velocity.
	EXPECT_EQ(zoxMorvaneGame::MoveObject(result, mover, 10.0f, 1.0f, c.collideWithActors), c.shortened);
	if (c.exact) {
		ExpectNear(result.stopPoint, c.stop, "stop point");
		ExpectNear(result.slidePoint, c.slide, "slide point");
		ExpectNear(mover->m_vVelocity, c.velocityAfter, "velocity");
		ExpectNear(mover->m_vPush, c.pushAfter, "push velocity");
	} else {
		EXPECT_LE(result.stopPoint.y, c.stop.y + NEAR) << "stops 0.1 short of the nearest contact at the latest";
		EXPECT_GT(result.stopPoint.y, c.position.y) << "yet moves";
		EXPECT_LT(result.plane.Normal().y, 0.0f) << "the contact faces the move";
	}
	// Compared exactly: the move only reports its points, and the caller decides whether to take
	// them.
	EXPECT_EQ(mover->m_vOrigin, c.position) << "the position is the caller's to change";
	EXPECT_EQ(result.hitNode != nullptr, c.wall);
	// The zero-velocity case counts as shortened without a wall, so the velocity is tested too
	// before an actor is expected.
	EXPECT_EQ(result.hitObject, c.shortened && !c.wall && c.velocity.UnitSq() > 0.0f ? actor : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Moves, MorvaneMoveObject, ::testing::ValuesIn(moveCases),
	[](const ::testing::TestParamInfo<moveCase_s>& info) { return std::string(info.param.label); });

}
