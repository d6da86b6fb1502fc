// Level-linked objects over a small hand-built level: their defaults and
// bounds, linking into groups through portals, orientation and
// auto-levelling, the view cone, targeting, path nodes, the ground search,
// the looping sound and saving.
#include "core/zoxArchive.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxGameInstance.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxSaveManager.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/AssertRecorder.h"
#include "support/FakeNetwork.h"
#include "support/MemoryPakFile.h"
#include "support/RecordingAudioDevice.h"

#include <gtest/gtest.h>

#include "support/CollisionLevels.h"
#include "support/LevelLayout.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

// A level of count groups, each a 2000-unit cube side by side along x,
// installed as the loaded level while it lives.
class ScopedLevel {
public:
	explicit ScopedLevel(uint32_t count) {
		LevelLayout::BuildRow(level, count);
		// Lent, not owned: released again before it goes.
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	// Rooms with compiled collision and portal trees.
	explicit ScopedLevel(const CollisionLevels::layout_s& layout) {
		// The level is installed even when the build reports an error, so a test using this
		// constructor asserts that error is empty before it relies on the rooms.
		error = CollisionLevels::Build(level, layout);
		zoxMorvaneGame::GetLevel().Reset(&level);
	}
	~ScopedLevel() { zoxMorvaneGame::GetLevel().Release(); }
	// A copy's destructor would release the global level while the original is still in use, so
	// copying is ruled out.
	ScopedLevel(const ScopedLevel&) = delete;
	ScopedLevel& operator=(const ScopedLevel&) = delete;

	// A portal out of from, a box around the origin unless given.
	void Portal(uint32_t from, uint32_t to, const zoxBound& box = zoxBound(-10, -10, -10, 10, 10, 10)) {
		// The default box lies well inside the 75 units a default object spans each way, so such a
		// portal is always in reach of an object at the origin.
		LevelLayout::AddPortal(level, from, to, box);
	}

	zoxMorvaneLevel level;
	std::string error;
};

// One 2000-unit cube around the origin with floor-to-ceiling pillars.
CollisionLevels::layout_s CubeWithPillars(const std::vector<zoxBound>& pillars) {
	CollisionLevels::layout_s layout;
	layout.rooms.push_back({zoxBound(-1000, -1000, -1000, 1000, 1000, 1000), pillars});
	return layout;
}

// Shared fixture: it holds a counted reference to each object made, so the raw pointers handed to
// a test stay valid until TearDown. A ScopedLevel declared in a test body is already destroyed by
// the time TearDown runs.
class MorvaneObjectTest : public ::testing::Test {
protected:
	void TearDown() override {
		for (zoxRefCountPtr<zoxMorvaneObject>& object : objects) {
			// Each object is removed from the game before the fixture drops its reference, and the
			// game's object update comes last, when the fixture holds none.
			object->Remove();
			object = nullptr;
		}
		objects.clear();
		game.UpdateGameObjects();
	}

	template <typename T = zoxMorvaneObject>
	T* Make(const zoxVec3& origin = zoxVec3(), uint32_t group = 0) {
		// Only the origin and group are written: the object is neither spawned nor linked, and its
		// box is still the constructor's, around (0, 0, 0) whatever the origin.
		T* object = new T();
		object->m_vOrigin = origin;
		object->m_dwGroup = group;
		objects.emplace_back(object);
		return object;
	}
	template <typename T = zoxMorvaneObject>
	T* Spawned(const zoxVec3& origin = zoxVec3(), uint32_t group = 0) {
		T* object = Make<T>(origin, group);
		// The box has to follow the origin before the object is spawned, because linking compares
		// that box with the portals.
		object->UpdateBoundingBox();
		object->Spawn();
		return object;
	}

	// Declared first, so it is constructed before the other members and destroyed after them.
	ScopedFakeNetwork network;
	// Bound while the fixture is being constructed, so cLocal must already point at a game
	// instance at that moment.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	std::vector<zoxRefCountPtr<zoxMorvaneObject>> objects;
};

// Construction and bounds ------------------------------------------------------

TEST_F(MorvaneObjectTest, ANewObjectIsUnlinkedNotAliveAndSeventyFiveWide) {
	zoxMorvaneObject* object = Make();
	EXPECT_EQ(object->m_fRadius, 75.0f);
	// The constructor's box is exactly the radius each way. The extra unit seen in the bounds
	// cases comes from UpdateBoundingBox.
	EXPECT_EQ(object->m_bounds.m_vMin, zoxVec3(-75.0f, -75.0f, -75.0f));
	EXPECT_EQ(object->m_bounds.m_vMax, zoxVec3(75.0f, 75.0f, 75.0f));
	EXPECT_EQ(object->m_orientation, zoxQuat());
	EXPECT_EQ(object->m_dwShipFlags, 0x40u);
	EXPECT_FALSE(object->m_bAlive);
	EXPECT_EQ(object->NumOverlappingGroups(), 0);
	EXPECT_TRUE(object->InstanceOf(zoxActor::info));
	EXPECT_TRUE(Make<zoxPuppet>()->InstanceOf(zoxMorvaneObject::info)) << "bikes are level-linked objects";
}

// One UpdateBoundingBox case. The box is swept along the movement and gets one more unit on the
// side the movement points to, or on the upper side when it is zero. With radius 75 and movement
// (10, 0, -4), x ends at 75 + 10 + 1 = 86, y at 75 + 1 = 76, and z starts at -75 - 4 - 1 = -80
// while its upper end stays at 75.
struct boundsCase_s {
	const char* label;
	float radius;
	float turn;  // about z
	zoxVec3 movement;
	zoxVec3 origin;
	zoxVec3 min;
	zoxVec3 max;
};

const boundsCase_s boundsCases[] = {
	{"MovementSweepsAndAddsAUnit", 75.0f, 0.0f, {10.0f, 0.0f, -4.0f}, {}, {-75, -75, -80}, {86, 76, 75}},
	{"TheOriginMovesTheBox", 10.0f, 0.0f, {}, {100.0f, -50.0f, 3.0f}, {90, -60, -7}, {111, -39, 14}},
	{"AnEighthTurnWidensTheBox", 10.0f, PI / 4.0f, {}, {}, {-14.142136f, -14.142136f, -10}, {15.142136f, 15.142136f, 11}},
};

class MorvaneObjectBounds : public MorvaneObjectTest, public ::testing::WithParamInterface<boundsCase_s> {};

TEST_P(MorvaneObjectBounds, FollowRadiusTurnMovementAndOrigin) {
	const boundsCase_s& c = GetParam();
	zoxMorvaneObject* object = Make(c.origin);
	object->m_fRadius = c.radius;
	// With rate 0 SetRotation does no levelling, so the box is worked out from exactly the turn in
	// the case.
	object->m_fAutoLevelRate = 0.0f;
	// A quaternion holds the sine and cosine of half the angle. An eighth turn about z stretches
	// the 10-unit half width to 10 * sqrt(2) = 14.142 in x and y and leaves z alone.
	object->SetRotation(zoxQuat(0.0f, 0.0f, std::sin(c.turn / 2.0f), std::cos(c.turn / 2.0f)));
	object->m_vMovement = c.movement;
	object->UpdateBoundingBox();
	for (int axis = 0; axis < 3; ++axis) {
		EXPECT_NEAR(object->m_bounds.m_vMin[axis], c.min[axis], 1e-3f) << "min axis " << axis;
		EXPECT_NEAR(object->m_bounds.m_vMax[axis], c.max[axis], 1e-3f) << "max axis " << axis;
	}
}

INSTANTIATE_TEST_SUITE_P(Bounds, MorvaneObjectBounds, ::testing::ValuesIn(boundsCases),
	[](const ::testing::TestParamInfo<boundsCase_s>& info) { return std::string(info.param.label); });

// Groups ----------------------------------------------------------------------

std::vector<int32_t> Numbers(const zoxMorvaneObject* object) {
	// The whole fixed array is copied, so a comparison also checks that the unused slots hold -1.
	return std::vector<int32_t>(object->m_iGroupNumbers, object->m_iGroupNumbers + zoxMorvaneObject::MAX_GROUPS);
}

TEST_F(MorvaneObjectTest, AnObjectLinksIntoTheGroupsItsBoxReachesThroughVisiblePortals) {
	ScopedLevel layout(6);
	layout.Portal(0, 1);
	layout.Portal(0, 2);
	layout.Portal(0, 3);
	// The object's box ends at 76 and this one starts at 500. Group 4 is marked visible below, so
	// distance alone keeps it out; group 3 is the reverse, in reach but not marked.
	layout.Portal(0, 4, zoxBound(500, 500, 500, 600, 600, 600));
	LevelLayout::SetVisible(layout.level, 0, 1);
	LevelLayout::SetVisible(layout.level, 0, 2);
	LevelLayout::SetVisible(layout.level, 0, 4);
	zoxMorvaneObject* object = Spawned();
	EXPECT_TRUE(object->m_bAlive);
	EXPECT_EQ(Numbers(object), (std::vector<int32_t>{0, 1, 2, -1, -1, -1, -1, -1}))
		<< "group 3 is not visible from 0, group 4's portal is out of reach";
	EXPECT_EQ(object->NumOverlappingGroups(), 3);
	EXPECT_TRUE(object->IsLinkedToGroup(2));
	EXPECT_FALSE(object->IsLinkedToGroup(3));

	// The visibility records live in the frame arena.
	if (!zoxRender::cCommands->IsInitialised()) {
		// The command list is global and may already have been initialised by an earlier test in
		// the same process.
		zoxRender::cCommands->Init();
	}
	zoxMorvaneVisibility visibility;
	EXPECT_FALSE(object->IsVisible(visibility));
	// Group 2 is a neighbour, not the object's own group 0, so one linked group in the visible set
	// is enough.
	visibility.AddVisibleGroup(&layout.level.Group(2), zoxClipScreenRect());
	EXPECT_TRUE(object->IsVisible(visibility)) << "seen through a group it reaches";

	object->Remove();
	EXPECT_EQ(object->NumOverlappingGroups(), 0);
	EXPECT_FALSE(object->IsLinkedToGroup(0));
	EXPECT_TRUE(layout.level.Group(0).objects.IsListEmpty());
}

// From 0 the walk enters 1, then 1's portals in the order they were added: 5, a dead end, then 2,
// whose portal leads back to 0, already linked. Back in 0, the portal to 2 adds nothing. The
// result is 0, 1, 5, 2, where a breadth-first walk would give 0, 1, 2, 5.
TEST_F(MorvaneObjectTest, LinkingWalksDepthFirstAndLinksEachGroupOnce) {
	ScopedLevel layout(6);
	layout.Portal(0, 1);
	layout.Portal(1, 5);
	layout.Portal(1, 2);
	layout.Portal(0, 2);
	layout.Portal(2, 0);
	for (uint32_t g = 1; g < 6; ++g) {
		// Visibility is set from group 0 only, yet 5 is reached through 1: the walk asks what the
		// starting group sees, not what the group it is passing through sees.
		LevelLayout::SetVisible(layout.level, 0, g);
	}
	zoxMorvaneObject* object = Spawned();
	EXPECT_EQ(Numbers(object), (std::vector<int32_t>{0, 1, 5, 2, -1, -1, -1, -1}));
	// Linking to a new group drops the old links first, so nothing of the walk from group 0
	// remains.
	object->SetAndLinkGroup(5);
	EXPECT_EQ(Numbers(object)[0], 5);
	EXPECT_FALSE(object->IsLinkedToGroup(0)) << "group 5 sees nothing through its portals";
}

TEST_F(MorvaneObjectTest, LinkingStopsAtEightGroups) {
	ScopedLevel layout(12);
	// Eleven portals in reach plus the object's own group make twelve candidates for eight slots.
	// Its own group takes the first, and the other seven go to the portals in the order they were
	// added.
	for (uint32_t g = 1; g < 12; ++g) {
		layout.Portal(0, g);
		LevelLayout::SetVisible(layout.level, 0, g);
	}
	zoxMorvaneObject* object = Spawned();
	EXPECT_EQ(Numbers(object), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
	EXPECT_FALSE(object->IsLinkedToGroup(8));
}

// Orientation -----------------------------------------------------------------

TEST_F(MorvaneObjectTest, AutoLevellingTakesATenthOfTheRollPerRotation) {
	ScopedLevel layout(1);
	zoxMorvaneObject* object = Make();
	const float roll = 0.3f;
	// An unrotated object faces +y, so a turn about y is pure roll: it leaves forward alone and
	// gives the right axis a z of sin(0.3), about 0.296.
	const zoxQuat rolled(0.0f, std::sin(roll / 2.0f), 0.0f, std::cos(roll / 2.0f));
	object->m_fAutoLevelRate = 0.0f;
	object->SetRotation(rolled);
	EXPECT_EQ(object->m_fAutoLevelCorrection, 0.0f) << "rate 0: no levelling";
	const float tiltBefore = std::fabs(object->Right().z);
	EXPECT_NEAR(tiltBefore, std::sin(roll), 1e-4f);

	object->m_fAutoLevelRate = 1.0f;
	// Passing the object its own orientation asks for no new turn, so any change comes from
	// levelling: 0.3 * 0.1 = 0.03 is taken off and 0.27 radians of roll remain.
	object->SetRotation(object->m_orientation);
	EXPECT_NEAR(std::fabs(object->m_fAutoLevelCorrection), 0.03f, 0.002f);
	EXPECT_NEAR(std::fabs(object->Right().z), std::sin(roll * 0.9f), 0.002f) << "a tenth of the roll removed";
	// Each call leaves nine tenths of the roll, so after 60 more about 0.27 * 0.9^60 = 0.0005
	// radians are left, far below the limit checked.
	for (int i = 0; i < 60; ++i) {
		object->SetRotation(object->m_orientation);
	}
	EXPECT_LT(std::fabs(object->Right().z), 0.01f) << "levelled out";
	EXPECT_NEAR(object->Forward().y, 1.0f, 1e-3f) << "still facing where it faced";
}

TEST_F(MorvaneObjectTest, AnObjectFacingAlongTheUpVectorIsNotLevelled) {
	ScopedLevel layout(1);
	zoxMorvaneObject* object = Make();
	// A non-zero start value shows that the correction is actively cleared, not merely left
	// untouched.
	object->m_fAutoLevelCorrection = 0.5f;
	const float up = PI / 2.0f;
	// A quarter turn about x swings forward from y onto the z axis. Facing along the up vector, an
	// object has no roll to measure against it.
	object->SetRotation(zoxQuat(std::sin(up / 2.0f), 0.0f, 0.0f, std::cos(up / 2.0f)));
	ASSERT_NEAR(std::fabs(object->Forward().z), 1.0f, 1e-4f) << "the fixture faces straight up or down";
	EXPECT_EQ(object->m_fAutoLevelCorrection, 0.0f);
}

TEST_F(MorvaneObjectTest, RotationFollowsTheOldAxesForMovementAndSetsYawAndPitch) {
	zoxMorvaneObject* object = Make();
	object->m_fAutoLevelRate = 0.0f;
	// The speeds are along the object's own axes, y being forward. Rotate turns them into movement
	// in the world.
	object->m_vAxisSpeeds = zoxVec3(0.0f, 5.0f, 0.0f);
	object->Rotate(PI / 2.0f, 0.0f, 0.0f);
	EXPECT_NEAR(object->m_vMovement.y, 5.0f, 1e-5f) << "moved along the forward axis from before the turn";
	// The absolute value leaves the direction of the turn open; only its size is checked.
	EXPECT_NEAR(std::fabs(object->Forward().x), 1.0f, 1e-5f) << "a quarter turn about up";
	EXPECT_NEAR(std::fabs(object->m_fYaw), PI / 2.0f, 1e-4f);
	const zoxVec3 inverse = object->m_inverse.TransformVector(object->Forward());
	EXPECT_NEAR(inverse.y, 1.0f, 1e-5f) << "the inverse turns forward back";
	// A zero turn keeps the axes but works the movement out again, now along the forward axis left
	// by the first turn: 5 units along x, in whichever direction that points.
	object->Rotate(0.0f, 0.0f, 0.0f);
	EXPECT_NEAR(object->m_vMovement.x, object->Forward().x * 5.0f, 1e-4f);
}

TEST_F(MorvaneObjectTest, ManySmallRotationsKeepTheObjectsScale) {
	zoxMorvaneObject* object = Make();
	object->m_fAutoLevelRate = 0.0f;
	// Each call builds on the orientation left by the one before, so rounding errors could add up.
	// An orientation no longer of unit length would show up as a forward axis longer or shorter
	// than one.
	for (int tick = 0; tick < 600; ++tick) {
		object->Rotate(0.01f, 0.005f, 0.002f);
	}
	const zoxVec3 forward = object->Forward();
	EXPECT_NEAR(std::sqrt(forward.Dot(forward)), 1.0f, 1e-3f) << "ten seconds of turning at 60 Hz";
	EXPECT_NEAR(object->m_orientation.Dot(object->m_orientation), 1.0f, 1e-3f);
}

// Queries ---------------------------------------------------------------------

struct coneCase_s {
	const char* label;
	zoxVec3 point;
	// The least cosine allowed between the forward axis and the direction to the point, except
	// that 1 accepts everything. For cos(0.5) = 0.8776, the point just inside has a cosine of
	// about 0.8796 and the one just outside 0.8756. At 0 the comparison is strict, so a point
	// exactly sideways is refused.
	float limit;
	bool inside;
};

const coneCase_s coneCases[] = {
	{"LimitOneTakesEvenBehind", {0, -100, 0}, 1.0f, true},
	{"HalfSpaceTakesAhead", {50, 100, 0}, 0.0f, true},
	{"HalfSpaceRefusesExactlySideways", {100, 0, 0}, 0.0f, false},
	{"HalfSpaceRefusesBehind", {0, -100, 0}, 0.0f, false},
	{"NarrowConeTakesJustInside", {std::tan(0.5f) * 100.0f * 0.99f, 100, 0}, std::cos(0.5f), true},
	{"NarrowConeRefusesJustOutside", {std::tan(0.5f) * 100.0f * 1.01f, 100, 0}, std::cos(0.5f), false},
	{"UpwardConeCountsTooAboveTheForwardAxis", {0, 100, 200}, 0.5f, false},
};

class MorvaneObjectCone : public MorvaneObjectTest, public ::testing::WithParamInterface<coneCase_s> {};

TEST_P(MorvaneObjectCone, HoldsExactlyThePointsWithinTheLimit) {
	const coneCase_s& c = GetParam();
	zoxMorvaneObject* object = Make();
	zoxMorvaneObject* other = Make(c.point);
	EXPECT_EQ(object->PositionInViewCone(c.point, c.limit), c.inside);
	// The object form has to agree with the point form at the other object's origin. Neither
	// object is spawned, so the test does not depend on links or boxes.
	EXPECT_EQ(object->ObjectInViewCone(other, c.limit), c.inside);
}

INSTANTIATE_TEST_SUITE_P(ViewCone, MorvaneObjectCone, ::testing::ValuesIn(coneCases),
	[](const ::testing::TestParamInfo<coneCase_s>& info) { return std::string(info.param.label); });

enum objectKind_e { BIKE, ENEMY, TARGETABLE_ENEMY, HIDDEN_BIKE, PLAIN };

struct candidate_s {
	objectKind_e kind;
	zoxVec3 position;
};

struct targetCase_s {
	const char* label;
	bool searcherIsBike;
	// The half angle in radians, unlike the cosine used by the view cone cases. 0 takes everything
	// in front.
	float cone;
	std::vector<candidate_s> candidates;  // spawned in this order: the list visits the latest first
	std::vector<zoxBound> pillars;
	int expected;  // index into candidates, -1 for none
};

// A later candidate replaces the current pick only when it is both nearer and better aligned. In
// NearerButLessAlignedDoesNotReplace the bike at (0, 200) is visited first with a cosine of 1; the
// one at (100, 50) is nearer, about 112 units away, but its cosine is only 0.447, so the first
// stays. Equal distance and alignment replace nothing either, which leaves the latest spawned.
const std::vector<targetCase_s> targetCases = {
	{"TheNearerOfTwoInLine", true, 0.5f, {{BIKE, {0, 300, 0}}, {BIKE, {0, 100, 0}}}, {}, 1},
	{"BehindNeverQualifies", true, 0.0f, {{BIKE, {0, -100, 0}}}, {}, -1},
	{"ConeZeroTakesAnythingInFront", true, 0.0f, {{BIKE, {100, 1, 0}}}, {}, 0},
	{"OutsideTheConeIsSkipped", true, 0.3f, {{BIKE, {100, 100, 0}}}, {}, -1},
	{"HiddenBikesAreNeverTargets", true, 0.0f, {{HIDDEN_BIKE, {0, 100, 0}}}, {}, -1},
	{"PlainObjectsAreNeverTargets", true, 0.0f, {{PLAIN, {0, 100, 0}}}, {}, -1},
	{"BikesTargetOnlyEnemiesWhoseStateAllowsIt", true, 0.0f,
		{{ENEMY, {0, 100, 0}}, {TARGETABLE_ENEMY, {0, 200, 0}}}, {}, 1},
	{"EnemiesNeverTargetEnemies", false, 0.0f,
		{{TARGETABLE_ENEMY, {0, 100, 0}}, {BIKE, {0, 400, 0}}}, {}, 1},
	{"AWallHidesTheNearer", true, 0.0f, {{BIKE, {200, 300, 0}}, {BIKE, {0, 100, 0}}},
		{zoxBound(-10, 40, -1000, 10, 60, 1000)}, 0},
	{"AtEqualDistanceTheFirstListedWins", true, 0.0f, {{BIKE, {-60, 80, 0}}, {BIKE, {60, 80, 0}}}, {}, 1},
	{"NearerButLessAlignedDoesNotReplace", true, 0.0f, {{BIKE, {100, 50, 0}}, {BIKE, {0, 200, 0}}}, {}, 1},
	{"NearerAndBetterAlignedReplaces", true, 0.0f, {{BIKE, {0, 100, 0}}, {BIKE, {100, 150, 0}}}, {}, 0},
	// Hairs' breadths: 0.00003 radians inside a 0.5 cone, and 0.0003 nearer
	// and a millionth better aligned.
	{"JustInsideTheConeCounts", true, 0.5f, {{BIKE, {100 * std::sin(0.49997f), 100 * std::cos(0.49997f), 0}}}, {},
		0},
	{"NearerByAHairAndBetterAlignedReplaces", true, 0.0f, {{BIKE, {19.9996f, 99.9998f, 0}}, {BIKE, {20, 100, 0}}},
		{}, 0},
};

class MorvaneObjectTargeting : public MorvaneObjectTest, public ::testing::WithParamInterface<targetCase_s> {};

TEST_P(MorvaneObjectTargeting, PicksTheClosestSuitableClearObject) {
	const targetCase_s& c = GetParam();
	ScopedLevel layout(CubeWithPillars(c.pillars));
	ASSERT_EQ(layout.error, "");
	zoxMorvaneObject* searcher = c.searcherIsBike ? static_cast<zoxMorvaneObject*>(Spawned<zoxPuppet>())
	                                              : static_cast<zoxMorvaneObject*>(Spawned<zoxMorvaneEnemy>());
	std::vector<zoxMorvaneObject*> candidates;
	for (const candidate_s& candidate : c.candidates) {
		zoxMorvaneObject* object = nullptr;
		if (candidate.kind == BIKE || candidate.kind == HIDDEN_BIKE) {
			object = Make<zoxPuppet>(candidate.position);
		} else if (candidate.kind == PLAIN) {
			object = Make(candidate.position);
		} else {
			zoxMorvaneEnemy* enemy = Make<zoxMorvaneEnemy>(candidate.position);
			// The two values differ only in the lowest bit, and the cases expect a bike to target
			// the enemy that has it set and pass over the other.
			enemy->m_state = candidate.kind == TARGETABLE_ENEMY ? 0x3 : 0x2;
			object = enemy;
		}
		// The same order as in Spawned, which cannot be used here because the enemies go through
		// the base class's Spawn.
		object->UpdateBoundingBox();
		if (object->InstanceOf(&zoxMorvaneEnemy::info)) {
			// Placed as an object only: an enemy's own spawn wants a definition.
			object->zoxMorvaneObject::Spawn();
		} else {
			object->Spawn();
		}
		if (candidate.kind == HIDDEN_BIKE) {
			// Set after spawning, so the hidden bike is placed like the others and only the flag
			// keeps it from being picked.
			object->m_dwFlags |= zoxActor::FLAG_HIDDEN;
		}
		candidates.push_back(object);
	}
	// Preset to a value no case expects, so the checks below prove that the search writes the aim
	// whether or not it finds a target.
	zoxVec3 aim(9, 9, 9);
	zoxMorvaneObject* target = searcher->TargetClosestObject(c.cone, &aim);
	if (c.expected < 0) {
		EXPECT_EQ(target, nullptr);
		EXPECT_EQ(aim, zoxVec3(0, 1, 0)) << "no target: the aim is the search direction";
		return;
	}
	ASSERT_EQ(target, candidates[static_cast<size_t>(c.expected)]);
	// The searcher stands at the origin, so the target's normalised position is the direction the
	// aim should have.
	const zoxVec3 to = target->m_vOrigin * (1.0f / std::sqrt(target->m_vOrigin.Dot(target->m_vOrigin)));
	EXPECT_NEAR(aim.x, to.x, 1e-5f);
	EXPECT_NEAR(aim.y, to.y, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Targets, MorvaneObjectTargeting, ::testing::ValuesIn(targetCases),
	[](const ::testing::TestParamInfo<targetCase_s>& info) { return std::string(info.param.label); });

TEST_F(MorvaneObjectTest, TargetingSearchesTheGroupsItsGroupLists) {
	ScopedLevel layout(3);
	LevelLayout::SeeFrom(layout.level, 0, 2);
	zoxPuppet* searcher = Spawned<zoxPuppet>();
	// At 100 units this bike is nearer than the one in group 2 and would win if group 1 were
	// searched. The group number given here decides where an object is looked for, not its
	// position in the row of cubes.
	zoxPuppet* inOne = Spawned<zoxPuppet>(zoxVec3(0, 100, 0), 1);
	zoxPuppet* inTwo = Spawned<zoxPuppet>(zoxVec3(0, 200, 0), 2);
	EXPECT_EQ(searcher->TargetClosestObject(0.0f, nullptr), inTwo) << "group 1 is not on group 0's list";
	// The longer form takes the starting group, position and direction explicitly, so the same
	// searcher finds the bike in group 1.
	EXPECT_EQ(searcher->TargetClosestObject(1, zoxVec3(), zoxVec3(0, 1, 0), 0.0f, nullptr), inOne);
}

TEST_F(MorvaneObjectTest, TheNearestNodeIsTheClosestReachableOneOnTheObjectsNetworks) {
	// A wall across y = -40..-20 cuts the room short.
	ScopedLevel layout(CubeWithPillars({zoxBound(-900, -40, -1000, 900, -20, 1000)}));
	ASSERT_EQ(layout.error, "");
	zoxMorvaneObject* object = Make();
	object->m_dwNodeMask = 0x1;
	object->FindNearestNode();
	EXPECT_EQ(object->m_pNearestNode, nullptr) << "a level without nodes";

	zoxMorvaneNodeManager& nodes = layout.level.m_cNodeManager;
	nodes.InitGraph(8);
	const zoxVec3 positions[8] = {{0, 500, 0}, {0, 100, 0}, {0, 200, 0}, {0, -60, 0}, {0, 150, 0}, {0, 120, 0},
		{0, 110, 0}, {0, 300, 0}};
	// Nodes 4 to 7 are on another network while the nearest node is looked for.
	const uint32_t masks[8] = {1, 2, 1, 1, 4, 4, 4, 4};
	for (uint32_t i = 0; i < 8; ++i) {
		nodes.Node(i).origin = positions[i];
		nodes.Node(i).networkMask = masks[i];
	}
	object->FindNearestNode();
	EXPECT_EQ(object->m_pNearestNode, &nodes.Node(2))
		<< "node 1 is on another network, node 3 behind the wall, the rest farther";

	const uint32_t neighbourMasks[4] = {1, 2, 1, 1};
	for (uint32_t i = 0; i < 4; ++i) {
		nodes.Node(4 + i).networkMask = neighbourMasks[i];
	}
	zoxMorvaneNode& current = nodes.Node(2);
	zoxMorvaneNode* a = &nodes.Node(4);
	zoxMorvaneNode* b = &nodes.Node(5);
	zoxMorvaneNode* excluded = &nodes.Node(6);
	excluded->flags = zoxMorvaneNode::FLAG_DISABLED;
	current.links.Add(a);
	current.links.Add(b);
	current.links.Add(excluded);
	current.links.Add(&nodes.Node(7));
	current.links.Add(&nodes.Node(3));
	// Links are tried in order against the current node, 200 away. Node 4 at 150 and then node 5
	// at 120 are closer; node 6 at 110 is disabled, node 7 at 300 is farther and node 3 is behind
	// the wall. Node 5 wins although its mask 2 shares no bit with the object's 1: a link may lead
	// to another network, whereas FindNearestNode stays on the object's own.
	object->UpdateNearestNode();
	EXPECT_EQ(object->m_pNearestNode, b) << "the last closer, clear, allowed neighbour in link order";
	EXPECT_EQ(object->m_pPreviousNode, &current) << "left its own network: the node it came from is kept";
}

TEST_F(MorvaneObjectTest, ABikeMovesOnToTheNearestNodeOfItsGroupThatItCanSee) {
	// A wall across y = -40..-20 cuts the room short.
	ScopedLevel layout(CubeWithPillars({zoxBound(-900, -40, -1000, 900, -20, 1000)}));
	ASSERT_EQ(layout.error, "");
	zoxPuppet* bike = Spawned<zoxPuppet>();
	zoxMorvaneNodeManager& nodes = layout.level.m_cNodeManager;
	nodes.InitGraph(4);
	// The far current node, a nearer one in sight, a nearer one behind the
	// wall and the nearest of all on another network.
	const zoxVec3 positions[4] = {{0, 800, 0}, {0, 300, 0}, {0, -100, 0}, {0, 50, 0}};
	const uint32_t masks[4] = {1, 1, 1, 2};
	for (uint32_t i = 0; i < 4; ++i) {
		nodes.Node(i).origin = positions[i];
		nodes.Node(i).networkMask = masks[i];
		nodes.Node(i).group = 0;
		nodes.Node(i).groupLink.AddToList(layout.level.Group(0).nodeList);
	}
	bike->m_dwNodeMask = 1;
	bike->m_pNearestNode = &nodes.Node(0);
	// The nodes have no links here, so node 1 can only come from the group's node list. It is 300
	// away against the current node's 800; node 2 at 100 is behind the wall and node 3 at 50 is on
	// another network.
	bike->UpdateNearestNode();
	EXPECT_EQ(bike->m_pNearestNode, &nodes.Node(1));
	for (uint32_t i = 0; i < 4; ++i) {
		// Undoes the AddToList above, so the nodes are off the group's list before the level is
		// destroyed.
		nodes.Node(i).groupLink.Remove();
	}
}

struct groundCase_s {
	const char* label;
	float floorTop;  // the floor's upper face below the origin
	bool found;
};

// The object is at z 0, so these cases place the limit of the search between 3999 and 4000.5 units
// down.
const groundCase_s groundCases[] = {
	{"FloorBelowIsFound", -100.0f, true},
	{"FloorJustWithinReach", -3999.0f, true},
	{"FloorJustOutOfReach", -4000.5f, false},
};

class MorvaneObjectGround : public MorvaneObjectTest, public ::testing::WithParamInterface<groundCase_s> {};

TEST_P(MorvaneObjectGround, IsSearchedAlongTheGroupsUpVector) {
	const groundCase_s& c = GetParam();
	// The first room's floor is its box's lower face; the object starts out
	// in the room beside it.
	CollisionLevels::layout_s rooms;
	rooms.rooms.push_back({zoxBound(-1000, -1000, c.floorTop, 1000, 1000, 1000), {}});
	rooms.rooms.push_back({zoxBound(1000, -1000, -1000, 3000, 1000, 1000), {}});
	ScopedLevel layout(rooms);
	ASSERT_EQ(layout.error, "");
	// The origin lies in the first room, but the object is told it is in group 1. A successful
	// search has to correct the group from the position.
	zoxMorvaneObject* object = Make(zoxVec3(0, 0, 0), 1);
	EXPECT_EQ(object->FindPointAboveGround(), c.found);
	if (c.found) {
		// The 75 is added to the object's own position, not to the ground found: with the floor at
		// -3999 it still ends at z 75.
		EXPECT_EQ(object->m_vOrigin, zoxVec3(0, 0, 75)) << "75 added along the up vector's axis";
		EXPECT_EQ(object->m_dwGroup, 0u) << "moved into the group whose tree holds it";
		EXPECT_TRUE(object->IsLinkedToGroup(0));
	} else {
		EXPECT_EQ(object->m_vOrigin, zoxVec3());
		EXPECT_EQ(object->m_dwGroup, 1u);
	}
}

INSTANTIATE_TEST_SUITE_P(Ground, MorvaneObjectGround, ::testing::ValuesIn(groundCases),
	[](const ::testing::TestParamInfo<groundCase_s>& info) { return std::string(info.param.label); });

TEST_F(MorvaneObjectTest, NoGroundIsFoundOutsideEveryGroup) {
	ScopedLevel layout(1);
	zoxMorvaneObject* object = Make(zoxVec3(0, 0, 5000));
	EXPECT_FALSE(object->FindPointAboveGround());
}

// Sounds ----------------------------------------------------------------------

class MorvaneObjectSound : public MorvaneObjectTest {
protected:
	void SetUp() override {
		// Type 30 loops and type 31 in the next file does not. The sound tests rely on that
		// difference, and one of them plays the first by its number alone.
		pak.files["sounds/shaders/hum.zsnd"] =
			"sounds [1] = { type = 30 { wavefile = \"hum.wav\" bLooping = 1 latentVolume = 1 } }\n";
		pak.files["sounds/shaders/ping.zsnd"] =
			"sounds [1] = { type = 31 { wavefile = \"ping.wav\" latentVolume = 1 } }\n";
		zoxMorvaneSFXLocal::Instance().OnGameStart();
	}
	void TearDown() override {
		// Sounds are stopped while the objects and the recording device still exist; the device is
		// a member and goes only after TearDown.
		zoxMorvaneSFXLocal::Instance().KillAllSounds();
		MorvaneObjectTest::TearDown();
	}

	MemoryPakFile pak;
	RecordingAudioDevice device;
};

TEST_F(MorvaneObjectSound, ALoopingSoundIsKeptPlayingUntilTheObjectGoes) {
	zoxMorvaneObject* object = Make();
	const uint32_t handle = object->m_loopingSound.Play(zoxStr("sounds/shaders/hum.zsnd"), -1.0f, 1.0f, 0x4);
	ASSERT_NE(handle, 0u);
	EXPECT_TRUE(object->m_loopingSound.shouldPlay);
	// 0x4 becomes 0x8, and the shader's loop adds 0x1.
	EXPECT_EQ(object->m_loopingSound.playFlags, 0x9u) << "parameter bit 2 is play bit 3; loop added";
	object->Tick();
	EXPECT_EQ(device.plays.size(), 1u) << "still playing: nothing restarted";

	device.EndVoice(device.plays[0].handle);
	// The sound system has to take note of the ended voice before the tick can find that the loop
	// needs starting again.
	zoxMorvaneSFXLocal::Instance().OnSoundUpdate();
	object->Tick();
	ASSERT_EQ(device.plays.size(), 2u) << "restarted by the tick";
	EXPECT_NE(object->m_loopingSound.handle, handle);

	object->Remove();
	device.EndVoice(device.plays[1].handle);
	zoxMorvaneSFXLocal::Instance().OnSoundUpdate();
	// The fixture still holds a reference, so the removed object can be ticked directly. Its voice
	// has ended just as before, and this time no new play may follow.
	object->Tick();
	EXPECT_EQ(device.plays.size(), 2u) << "a removed object's sound is never restarted";
}

TEST_F(MorvaneObjectSound, ANonLoopingShaderIsPlayedOnceAndForgotten) {
	zoxMorvaneObject* object = Make();
	EXPECT_NE(object->m_loopingSound.Play(zoxStr("sounds/shaders/ping.zsnd"), -1.0f, 1.0f, 0), 0u);
	EXPECT_FALSE(object->m_loopingSound.shouldPlay);
	device.EndVoice(device.plays[0].handle);
	object->Tick();
	EXPECT_EQ(device.plays.size(), 1u);

	EXPECT_NE(object->m_loopingSound.Play(30, -1.0f, 1.0f, 0), 0u) << "by type";
	// Looping is taken from the shader and not from the call, so playing by type also marks the
	// sound to be kept going, though no shader name is stored.
	EXPECT_TRUE(object->m_loopingSound.shouldPlay);
	EXPECT_STREQ(object->m_loopingSound.shaderName.c_str(), "");
	object->m_loopingSound.Stop();
	EXPECT_FALSE(object->m_loopingSound.shouldPlay);
	EXPECT_EQ(device.BusyVoices(), 0);
}

// Saving ----------------------------------------------------------------------

TEST_F(MorvaneObjectTest, ASavedObjectComesBackAndRelinksOnlyWhenTransientDataIsRebuilt) {
	ScopedLevel layout(3);
	layout.Portal(1, 2);
	LevelLayout::SetVisible(layout.level, 1, 2);
	layout.level.m_cNodeManager.InitGraph(4);
	zoxMorvaneObject* original = Spawned(zoxVec3(5, 6, 7), 1);
	original->m_fHull = 12.5f;
	original->m_dwNodeMask = 0x30;
	original->m_pNearestNode = &layout.level.m_cNodeManager.Node(3);
	original->m_vExtra = zoxVec3(1, 2, 3);
	// The sound's fields are set by hand without playing anything, since only their saving is
	// tested.
	original->m_loopingSound.shaderName = "sounds/shaders/hum.zsnd";
	original->m_loopingSound.shouldPlay = true;
	original->m_loopingSound.playFlags = 0x5;
	// Gives the object an orientation and rotation that a freshly made one would not have, so the
	// comparison after loading means something.
	original->Rotate(0.2f, 0.1f, 0.0f);

	zoxArchive archive;
	archive.Init();
	original->Serialize(archive);
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	zoxMorvaneObject* restored = Make();
	restored->Deserialize(reader);
	// Node pointers read from the archive are settled by this call, so it has to come before the
	// node checks below.
	layout.level.m_cNodeManager.RestoreSerializedNodes();

	EXPECT_EQ(restored->m_vOrigin, original->m_vOrigin);
	EXPECT_EQ(restored->m_fHull, 12.5f);
	EXPECT_EQ(restored->m_dwNodeMask, 0x30u);
	EXPECT_EQ(restored->m_pNearestNode, &layout.level.m_cNodeManager.Node(3));
	EXPECT_EQ(restored->m_pPreviousNode, nullptr);
	EXPECT_EQ(restored->m_vExtra, zoxVec3(1, 2, 3));
	EXPECT_EQ(restored->m_orientation, original->m_orientation);
	EXPECT_EQ(restored->m_rotation, original->m_rotation);
	EXPECT_TRUE(restored->m_bAlive);
	EXPECT_STREQ(restored->m_loopingSound.shaderName.c_str(), "sounds/shaders/hum.zsnd");
	EXPECT_TRUE(restored->m_loopingSound.shouldPlay);
	EXPECT_EQ(restored->m_loopingSound.playFlags, 0x5u);
	EXPECT_EQ(Numbers(restored), Numbers(original)) << "the saved group numbers";
	EXPECT_FALSE(restored->IsLinkedToGroup(1)) << "not linked until its transient data is rebuilt";

	// The saved numbers are 1 and 2, as the original's box reached the portal at the origin. A box
	// near 1000 does not, so relinking must leave only group 1; numbers merely kept from the save
	// would still contain 2.
	restored->m_bounds = zoxBound(1000, 1000, 1000, 1001, 1001, 1001);
	restored->InitTransientData();
	EXPECT_TRUE(restored->IsLinkedToGroup(1));
	EXPECT_EQ(Numbers(restored), (std::vector<int32_t>{1, -1, -1, -1, -1, -1, -1, -1}))
		<< "relinking rewrites the numbers from where it is now";
}

TEST_F(MorvaneObjectTest, ADamagedSavesGroupWordIsRefusedWithoutAnAssertion) {
	// The level has groups 0 to 2, so 2 is the last valid number and 3 the first invalid one. An
	// invalid number is loaded as group 0, which leaves the object in a group that exists.
	const struct {
		uint32_t saved;
		uint32_t loaded;
	} cases[] = {
		{2, 2},
		{3, 0},
		{0xffffffffu, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.saved);
		AssertRecorder asserts;
		ScopedLevel layout(3);
		zoxMorvaneObject* original = Make(zoxVec3(), 0);
		// Written straight into the field, so the bad number reaches the archive without passing
		// through any linking.
		original->m_dwGroup = c.saved;
		zoxArchive archive;
		archive.Init();
		original->Serialize(archive);
		unsigned char* data = nullptr;
		int size = 0;
		archive.ToRawData(&data, &size);
		zoxArchive reader;
		ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
		zoxMorvaneObject* restored = Make();
		restored->Deserialize(reader);
		EXPECT_EQ(restored->m_dwGroup, c.loaded);
		restored->InitTransientData();
		EXPECT_NE(restored->GetGroupStruct(), nullptr);
		// Should the word reach the object another way, linking still refuses it.
		original->LinkGroup();
		// The original still holds the number as saved. Linking it with 3 or 0xffffffff must leave
		// it without a group, and only 2 gives it one.
		EXPECT_EQ(original->GetGroupStruct() != nullptr, c.saved < 3);
		// The streamed message is evaluated only when the expectation fails, so front() is not
		// called on an empty list.
		EXPECT_TRUE(asserts.Conditions().empty()) << asserts.Conditions().front();
	}
}

TEST_F(MorvaneObjectTest, ANodeIndexTheLevelDoesNotHaveLoadsAsNoNode) {
	ScopedLevel layout(1);
	zoxMorvaneNodeManager& nodes = layout.level.m_cNodeManager;
	nodes.InitGraph(2);
	zoxArchive archive;
	archive.Init();
	// Two node indices written by hand, as a save would hold them. The graph has nodes 0 and 1, so
	// 7 is out of range and 1 is the last valid index.
	archive.AddValue(int32_t{7});
	archive.AddValue(int32_t{1});
	unsigned char* data = nullptr;
	int size = 0;
	archive.ToRawData(&data, &size);
	zoxArchive reader;
	ASSERT_EQ(zoxArchive::OpenCopy(data, static_cast<size_t>(size), reader), ARCHIVE_OK);
	// Starts at a real node, so the null below shows that the bad index replaced the pointer.
	zoxMorvaneNode* node = &nodes.Node(0);
	// Reading an index out of range still succeeds and uses up its value, so the next read gets
	// the 1 that follows.
	ASSERT_TRUE(node >>= reader);
	nodes.RestoreSerializedNodes();
	EXPECT_EQ(node, nullptr);
	ASSERT_TRUE(node >>= reader);
	nodes.RestoreSerializedNodes();
	EXPECT_EQ(node, &nodes.Node(1));
}

}
