// The brain's perception, dodges, line of sight, target search and aiming,
// over the chain of three rooms (1024 units each along x, joined by
// openings at y 384..640, z 0..384). The rooms see only themselves, so the
// sound distance between neighbours is the 1024 between their centres.
#include "game/enemy/zoxMorvaneAIBrain.h"

#include "core/zoxArchive.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/model/zoxMorvaneComponent.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "math/zoxRand.h"
#include "support/CollisionLevels.h"
#include "support/EnemiesInRooms.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelLayout.h"
#include "support/RecordingAudioDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zoxLevelHarness.h"

namespace {

using namespace EnemiesInRooms;

// Adds nothing to the shared fixture. The table tests below call TearDown and SetUp at the end of
// a case, so the next case gets a new level; pointers from Place, Ride or Rock must not be carried
// over. The SetUp after the last case gives the framework's own final TearDown something to take
// down.
class ThinkTest : public EnemiesInRoomsTest {};

// Waking ----------------------------------------------------------------------------------

TEST_F(ThinkTest, AnEnemyWakesAtThinkRangeCountedAsDistancePlusSoundDistanceOrWhenItsRoomIsWatched) {
	// Both distances in the table are measured from x 900, in room 0. A bike at 600 is 300 away,
	// so a range of 300 wakes the enemy and 299.9 does not. A bike at 1100 is 200 away in room 1,
	// and the sound distance makes that 200 + 1024 = 1224.
	const zoxVec3 at(900, 512, 256);
	const struct {
		const char* name;
		zoxVec3 heard;   // the other player's bike; x 0 for none
		zoxVec3 viewer;  // the client's bike; x 0 for none
		float thinkRange;
		float alert;
		int camera;      // the room of the camera in use; -1 none
		bool awarenessOnly;
		bool watched;    // VisibleToViewer
		bool awake;
	} cases[] = {
		{"in the room, exactly at the range", {600, 512, 256}, {}, 300.0f, 0.0f, -1, true, false, true},
		{"in the room, just beyond", {600, 512, 256}, {}, 299.9f, 0.0f, -1, true, false, false},
		{"next room: 200 straight and 1024 by sound, at the range", {1100, 512, 256}, {}, 1224.0f, 0.0f, -1, true,
			false, true},
		{"next room: the straight distance alone is in range", {1100, 512, 256}, {}, 1000.0f, 0.0f, -1, true, false,
			false},
		{"the same on a full think", {1100, 512, 256}, {}, 1224.0f, 0.0f, -1, false, false, true},
		{"the alert timer runs", {}, {}, 0.0f, 5.0f, -1, true, true, true},
		{"a full think with range 0 wakes on nothing", {}, {}, 0.0f, 5.0f, -1, false, true, false},
		{"the client's bike watches the room", {}, {300, 512, 256}, 100.0f, 0.0f, -1, true, true, true},
		{"the client's bike is in a room that does not see it", {}, {1500, 512, 256}, 100.0f, 0.0f, -1, true, false,
			false},
		{"a camera in the room is in use", {}, {}, 100.0f, 0.0f, 0, true, true, true},
		{"a camera elsewhere is in use", {}, {}, 100.0f, 0.0f, 2, true, false, false},
	};
	// The two cases with an alert of 5 differ only in the awareness-only argument: the short think
	// is expected to wake the enemy and the full think is not, although VisibleToViewer is true in
	// both. Being watched is therefore not enough for a full think with range 0.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Set anew in each case, before the enemy is placed, because the end of the previous case
		// rebuilt the fixture.
		Info().aiThinkRange = c.thinkRange;
		zoxMorvaneEnemy* enemy = Place(at, EAST);
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		// An x of 0 stands for no bike here and below, so a case can't put a bike at x 0.
		if (c.heard.x != 0.0f) {
			Ride(other, c.heard, EAST);
		}
		if (c.viewer.x != 0.0f) {
			Ride(client, c.viewer, EAST);
		}
		// Declared in the loop body and not in the if below, because the level keeps its address:
		// the camera must still exist while Think, VisibleToViewer, TearDown and SetUp run.
		zoxMorvaneCamera camera;
		if (c.camera >= 0) {
			camera.group = static_cast<uint32_t>(c.camera);
			level.m_pActiveRemoteCamera = &camera;
		}
		brain.m_fAlertTime = c.alert;
		brain.Think(true, c.awarenessOnly);
		EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_AWAKE) != 0, c.awake);
		EXPECT_EQ(brain.VisibleToViewer(), c.watched);
		TearDown();
		SetUp();
	}
}

// Sight -----------------------------------------------------------------------------------

TEST_F(ThinkTest, ATargetIsSeenInTheViewConeOrHeardButAlwaysThroughClearSightAndNeverCloaked) {
	// The flags column is the whole expected set within PERCEIVED, so a flag not listed must be
	// clear. With the default hear range of 400, firing is heard up to 1.5 x 400 = 600: the bike
	// 600 - 200 = 400 behind is heard, the one 700 - 80 = 620 behind is not.
	const struct {
		const char* name;
		zoxVec3 enemyAt;
		zoxVec3 enemyFacing;
		zoxVec3 bikeAt;
		zoxVec3 bikeFacing;
		uint32_t bikeFlags;
		float noise;
		float alert;
		uint32_t flags;  // of SEEN, known and faces me
		float hearRange = 400.0f;
	} cases[] = {
		{"ahead in clear sight", {600, 512, 256}, EAST, {900, 512, 256}, EAST, 0, 0.0f, 0.0f, SEEN},
		{"ahead and looking back", {600, 512, 256}, EAST, {900, 512, 256}, WEST, 0, 0.0f, 0.0f,
			SEEN | zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME},
		{"behind, quiet", {600, 512, 256}, EAST, {200, 512, 256}, WEST, 0, 0.0f, 0.0f, 0},
		{"behind, heard firing within 1.5 x the hear range", {600, 512, 256}, EAST, {200, 512, 256}, WEST, 0, 1.0f,
			0.0f, SEEN | zoxMorvaneAIBrain::FLAG_TARGET_KNOWN},
		{"behind, firing beyond 1.5 x the hear range", {700, 512, 256}, EAST, {80, 512, 256}, WEST, 0, 1.0f, 0.0f,
			0},
		{"heard through a wall: known but not seen", {900, 100, 256}, WEST, {1100, 100, 256}, EAST, 0, 1.0f, 0.0f,
			zoxMorvaneAIBrain::FLAG_TARGET_KNOWN, 1000.0f},
		{"in the cone through a wall", {900, 100, 256}, EAST, {1100, 100, 256}, EAST, 0, 0.0f, 0.0f, 0},
		{"cloaked, ahead and looking back", {600, 512, 256}, EAST, {900, 512, 256}, WEST, 0x1, 0.0f, 0.0f,
			zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME},
		{"cloaked and heard", {600, 512, 256}, EAST, {200, 512, 256}, WEST, 0x1, 1.0f, 0.0f,
			zoxMorvaneAIBrain::FLAG_TARGET_KNOWN},
		{"cloaked, behind, while alerted", {600, 512, 256}, EAST, {200, 512, 256}, WEST, 0x1, 0.0f, 5.0f, 0},
		{"cloaked, looking back, while alerted", {600, 512, 256}, WEST, {900, 512, 256}, WEST, 0x1, 0.0f, 5.0f,
			zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME},
		{"stealth-marked, ahead", {600, 512, 256}, EAST, {900, 512, 256}, EAST, 0x1000, 0.0f, 0.0f, 0},
		{"behind, quiet, while alerted", {600, 512, 256}, EAST, {200, 512, 256}, WEST, 0, 0.0f, 5.0f,
			SEEN | zoxMorvaneAIBrain::FLAG_TARGET_KNOWN},
	};
	// The cloaked cases show that the flags are judged apart: a cloaked bike ahead is not seen yet
	// still counts as facing the enemy, and a cloaked bike that fires is known without being seen.
	// An alert reveals a quiet bike behind, but not a cloaked one.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiHearRange = c.hearRange;
		zoxMorvaneEnemy* enemy = Place(c.enemyAt, c.enemyFacing);
		zoxPuppet* bike = Ride(other, c.bikeAt, c.bikeFacing);
		bike->m_dwShipFlags |= c.bikeFlags;
		bike->m_fireRevealTime = c.noise;
		// The target is handed over directly, so Think only has to judge it; the search for a
		// target has its own tests further down.
		enemy->SetTarget(bike);
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_fAlertTime = c.alert;
		brain.Think(true, false);
		EXPECT_EQ(brain.m_flags & PERCEIVED, c.flags) << std::hex << brain.m_flags;
		// Checked in the cases that perceive nothing too: an empty set of flags must come from
		// judging the target, not from an enemy that slept through the think.
		EXPECT_NE(brain.m_flags & zoxMorvaneAIBrain::FLAG_AWAKE, 0u);
		// Failing to see or hear the target does not make the enemy forget it.
		EXPECT_EQ(enemy->GetTarget(), bike);
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, ATargetThatIsGoneIsDroppedAndOneOutOfRangeIsLeftUnjudged) {
	// Each change is a lambda without captures, which converts to the plain function pointer in
	// the table. It gets both the bike and the enemy info, because the first two cases alter the
	// bike and the last one the range.
	const struct {
		const char* name;
		void (*change)(zoxPuppet&, enemyInfo_s&);
		bool kept;
	} cases[] = {
		{"no longer alive", [](zoxPuppet& b, enemyInfo_s&) { b.m_bAlive = false; }, false},
		{"a dead bike", [](zoxPuppet& b, enemyInfo_s&) { b.m_stateFlags |= zoxPuppet::STATE_DEAD; }, false},
		{"out of range", [](zoxPuppet&, enemyInfo_s& i) { i.aiThinkRange = 250.0f; }, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place({600, 512, 256}, EAST);
		zoxPuppet* bike = Ride(other, {900, 512, 256}, WEST);
		enemy->SetTarget(bike);
		// The change comes after SetTarget, so the enemy starts with a valid target that goes bad
		// before the think. In the last case the bike is 900 - 600 = 300 away and the range
		// shrinks to 250: the target is kept, but nothing is perceived of it.
		c.change(*bike, Info());
		enemy->m_pBrain->Think(true, false);
		EXPECT_EQ(enemy->GetTarget() == bike, c.kept);
		EXPECT_EQ(enemy->m_pBrain->m_flags & PERCEIVED, 0u);
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, AFollowerTakesItsLivingLeadersTargetAndLetsADeadLeaderGo) {
	const struct {
		const char* name;
		bool leaderAlive;
		bool awarenessOnly;
	} cases[] = {
		{"a living leader, full think", true, false},
		{"a living leader, awareness only", true, true},
		{"a dead leader", false, false},
	};
	// Only the leader is given the bike, so a follower that ends up with it can only have taken it
	// through m_pLeader. This must also work in an awareness-only think.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* leader = Place({300, 300, 256}, EAST, 1);
		zoxMorvaneEnemy* follower = Place({300, 700, 256}, EAST, 2);
		zoxPuppet* bike = Ride(other, {800, 512, 256}, WEST);
		follower->m_pLeader = leader;
		leader->SetTarget(bike);
		// Cleared after SetTarget, so the dead leader still holds a target. The follower must not
		// take that target, and must drop the leader as well.
		leader->m_bAlive = c.leaderAlive;
		follower->m_pBrain->Think(true, c.awarenessOnly);
		EXPECT_EQ(follower->GetTarget() == bike, c.leaderAlive);
		EXPECT_EQ(follower->m_pLeader.Get() == leader, c.leaderAlive);
		// The follower's reference is dropped before TearDown deletes the game objects, so that it
		// doesn't outlive the leader it points to.
		follower->m_pLeader = nullptr;
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, TheObjectToDefendIsClearSightWhereOtherSceneryBlocks) {
	// The rock and the second enemy stand at x 500, halfway between 200 and 800. The ray to y 512
	// in the next room passes the opening. The one to (1500, 100) has fallen to about y 251 at x
	// 1024, below the opening's edge at 384, and meets the wall.
	const zoxVec3 from(200, 512, 256);
	const struct {
		const char* name;
		zoxVec3 to;
		bool rock;     // a rock halfway
		bool defended;  // the rock is the object to defend
		bool enemyBetween;
		bool clear;
	} cases[] = {
		{"open room", {800, 512, 256}, false, false, false, true},
		{"a rock halfway", {800, 512, 256}, true, false, false, false},
		{"the object to defend halfway", {800, 512, 256}, true, true, false, true},
		{"an enemy halfway is not looked at", {800, 512, 256}, false, false, true, true},
		{"through the opening", {1500, 512, 256}, false, false, false, true},
		{"through a wall", {1500, 100, 256}, false, false, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place(from, EAST);
		if (c.rock) {
			zoxMorvaneBGObject* rock = Rock({500, 512, 256}, 60.0f);
			// The same rock in the same place blocks the ray in one case and lets it through in
			// the other; this pointer is all that differs.
			if (c.defended) {
				level.m_pDefendBGObject = rock;
			}
		}
		if (c.enemyBetween) {
			Place({500, 512, 256}, WEST, 1);
		}
		EXPECT_EQ(enemy->m_pBrain->HasClearLOS(c.to), c.clear);
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, TheObjectToDefendIsKnownToAThinkingEnemyAndSeenAcrossTheRoom) {
	// Facing west puts the rock at x 800 behind the enemy, so the view cone can't account for the
	// flags expected below.
	zoxMorvaneEnemy* enemy = Place({200, 512, 256}, WEST);
	zoxMorvaneBGObject* rock = Rock({800, 512, 256}, 60.0f);
	Ride(other, {300, 900, 256}, EAST);
	level.m_pDefendBGObject = rock;
	// The rock is the target although a bike is in the same room, so the flags judged below are
	// the rock's. FLAG_TARGET_FACES_ME is not among them.
	enemy->SetTarget(rock);
	enemy->m_pBrain->Think(true, false);
	EXPECT_EQ(enemy->m_pBrain->m_flags & PERCEIVED, SEEN | zoxMorvaneAIBrain::FLAG_TARGET_KNOWN)
		<< "behind the enemy, yet known, and the ray that meets it is clear";
}

// A level without collision trees answers every ray untouched: it ends where
// it began, in the enemy's room, at a point outside it.
TEST_F(ThinkTest, ARayEndingOutsideItsRoomWarnsAtMostOnceASecondPerEnemy) {
	// The third argument of Place is the number that the warning prints in brackets, so 7 and 8
	// let the test tell the two enemies' messages apart.
	zoxMorvaneEnemy* first = Place({200, 512, 256}, EAST, 7);
	zoxMorvaneEnemy* second = Place({300, 512, 256}, EAST, 8);
	level.m_bspHeader.loaded = false;
	const zoxVec3 outside(5000, 512, 256);
	// The whole message with its line end, including group 0, the enemy's own room. For the second
	// enemy only the beginning is compared, as its count is all that matters.
	const std::string warning7 = "zoxMorvaneAIBrain::HasClearLOS: Enemy(7) has clear line of sight but target "
								 "position is not in the expected group (0)\n";
	const std::string warning8 = "Enemy(8) has clear line of sight";
	// Counts how often a text was printed by searching again from one character after each match,
	// until find returns npos.
	const auto count = [&](const std::string& text) {
		size_t n = 0;
		for (size_t at = app.app.printed.find(text); at != std::string::npos; at = app.app.printed.find(text, at + 1)) {
			++n;
		}
		return n;
	};
	// Drops whatever setting up the level and the enemies printed, so the counts start with the
	// calls below.
	app.app.printed.clear();
	// All five rounds fall in the same tick. Each call must report no clear sight, but only the
	// first call of each enemy may print.
	for (int i = 0; i < 5; ++i) {
		EXPECT_FALSE(first->m_pBrain->HasClearLOS(outside));
		EXPECT_FALSE(second->m_pBrain->HasClearLOS(outside));
	}
	EXPECT_EQ(count(warning7), 1u) << app.app.printed;
	EXPECT_EQ(count(warning8), 1u) << "each enemy warns for itself";
	// Runs ticks 1 to 59 after the first warning, asking again in each. The tick after the loop is
	// the 60th, a full second at 60 ticks a second, and there the second warning is due.
	for (int tick = 1; tick < 60; ++tick) {
		game.Tick();
		first->m_pBrain->HasClearLOS(outside);
	}
	EXPECT_EQ(count(warning7), 1u) << "within the second";
	game.Tick();
	first->m_pBrain->HasClearLOS(outside);
	EXPECT_EQ(count(warning7), 2u) << "a second later";
	// Puts back what the test switched off, before the fixture takes the level down.
	level.m_bspHeader.loaded = true;
}

TEST_F(ThinkTest, AStraightMoveIsAccessibleWhenNothingStopsASphereOfTheRadius) {
	// At y 512 and z 192 the moves run through the middle of the opening, which is 256 wide and
	// 384 high, so a sphere of radius 40 passes. One of radius 450 is 900 across and can't. At y
	// 100 there is no opening, only the wall.
	const struct {
		const char* name;
		zoxVec3 from;
		zoxVec3 to;
		float radius;
		bool accessible;
	} cases[] = {
		{"across the room", {200, 512, 192}, {800, 512, 192}, 40.0f, true},
		{"where it already is", {200, 512, 192}, {200, 512, 192}, 40.0f, true},
		{"through the opening", {900, 512, 192}, {1200, 512, 192}, 40.0f, true},
		{"far too wide for the opening", {700, 512, 192}, {1100, 512, 192}, 450.0f, false},
		{"into a wall", {900, 100, 192}, {1200, 100, 192}, 40.0f, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place(c.from, EAST);
		// Nine different values, none of them zero, so that a vector that was cleared, left
		// changed or swapped with another shows up in the checks below.
		enemy->m_vVelocity = zoxVec3(1, 2, 3);
		enemy->m_vAxisSpeeds = zoxVec3(4, 5, 6);
		enemy->m_vPush = zoxVec3(7, 8, 9);
		EXPECT_EQ(enemy->m_pBrain->HasClearAccessibleLOS(c.to, c.radius, false), c.accessible);
		// The question must not move the enemy: position and room are compared exactly, also where
		// the way was blocked.
		EXPECT_EQ(enemy->m_vOrigin, c.from);
		EXPECT_EQ(enemy->m_dwGroup, GroupAt(c.from));
		EXPECT_EQ(enemy->m_vVelocity, zoxVec3(1, 2, 3)) << "the movement state comes back";
		EXPECT_EQ(enemy->m_vAxisSpeeds, zoxVec3(4, 5, 6));
		EXPECT_EQ(enemy->m_vPush, zoxVec3(7, 8, 9));
		TearDown();
		SetUp();
	}
}

// Friendly fire ---------------------------------------------------------------------------

TEST_F(ThinkTest, OnlyAnActiveEnemyNearerThanTheTargetOnTheLineAtSoundDistanceZeroIsInTheWay) {
	// Distances run from the asking enemy at x 200: a friend at 500 is 300 away and nearer than a
	// target at 600, one at 900 is 700 away and beyond it. A dying friend still counts as in the
	// way, a waiting one doesn't.
	const struct {
		const char* name;
		zoxVec3 friendAt;
		int32_t state;
		bool neighbourHeard;  // room 1 at sound distance 0 from room 0
		float targetDistance;
		bool inTheWay;
	} cases[] = {
		{"ahead, nearer than the target", {500, 512, 256}, zoxMorvaneEnemy::STATE_ACTIVE, false, 600.0f, true},
		{"ahead, farther than the target", {900, 512, 256}, zoxMorvaneEnemy::STATE_ACTIVE, false, 600.0f, false},
		{"beside the line", {500, 800, 256}, zoxMorvaneEnemy::STATE_ACTIVE, false, 600.0f, false},
		{"behind", {100, 512, 256}, zoxMorvaneEnemy::STATE_ACTIVE, false, 600.0f, false},
		{"still waiting", {500, 512, 256}, zoxMorvaneEnemy::STATE_WAITING, false, 600.0f, false},
		{"dying", {500, 512, 256}, zoxMorvaneEnemy::STATE_DYING, false, 600.0f, true},
		{"next room at sound distance 1024", {1300, 512, 256}, zoxMorvaneEnemy::STATE_ACTIVE, false, 2000.0f, false},
		{"next room at sound distance 0", {1300, 512, 256}, zoxMorvaneEnemy::STATE_ACTIVE, true, 2000.0f, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.neighbourHeard) {
			// Only the way from room 0 to room 1 is changed, as the asking enemy is in room 0. The
			// friend at 1300 is 1100 away, well before the target at 2000, so the sound distance
			// alone decides between the last two cases.
			level.Group(0).soundDistances[1] = 0.0f;
		}
		zoxMorvaneEnemy* enemy = Place({200, 512, 256}, EAST);
		zoxMorvaneEnemy* friendly = Place(c.friendAt, WEST, 1);
		friendly->m_state = c.state;
		// No target is set: the check is given its distance directly, and its direction follows
		// from the enemy facing east.
		enemy->m_pBrain->m_fTargetDistance = c.targetDistance;
		EXPECT_EQ(enemy->m_pBrain->CheckFriendlyFire(), c.inTheWay);
		TearDown();
		SetUp();
	}
}

// Dodges ----------------------------------------------------------------------------------

TEST_F(ThinkTest, AMissileAheadIsDodgedSidewaysAndFromBeyond640AlsoForward) {
	// The two sideways bits of m_avoidFlags. Blocking one side through the control flags leaves
	// the other as the only choice: control 0x2000 leaves 0x8 and control 0x4000 leaves 0x4. These
	// control bits share their values with the missile bits in the flags column, but belong to
	// another field.
	const uint32_t SIDES = 0x4 | 0x8;
	const struct {
		const char* name;
		uint32_t flags;      // 0x4000 incoming, 0x2000 spotted
		zoxVec3 threat;      // relative to the enemy, which faces east
		float avoidTime;
		uint32_t control;
		bool dodged;
		bool forward;
		uint32_t side;       // 0: either
	} cases[] = {
		{"incoming at 800", 0x4000, {800, 0, 0}, 0.0f, 0, true, true, 0},
		{"incoming at 600", 0x4000, {600, 0, 0}, 0.0f, 0, true, false, 0},
		{"incoming from far off", 0x4000, {2000, 300, 0}, 0.0f, 0, true, true, 0},
		{"spotted far off", 0x2000, {2000, 0, 0}, 0.0f, 0, false, false, 0},
		{"spotted at 800", 0x2000, {800, 0, 0}, 0.0f, 0, true, true, 0},
		{"incoming from behind", 0x4000, {-800, 0, 0}, 0.0f, 0, false, false, 0},
		{"incoming while a dodge runs", 0x4000, {800, 0, 0}, 5.0f, 0, false, false, 0},
		{"one side blocked", 0x4000, {800, 0, 0}, 0.0f, 0x2000, true, true, 0x8},
		{"the other side blocked", 0x4000, {800, 0, 0}, 0.0f, 0x4000, true, true, 0x4},
	};
	// One setting serves all cases, because this test removes its enemies one by one and never
	// rebuilds the fixture.
	Info().aiAvoidSecondary = 1.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The dodge draws random numbers, so each case runs with twelve seeds and the expectations
		// hold for every one of them. Where both sides are open, either passes.
		for (int32_t seed = 0; seed < 12; ++seed) {
			zoxRand::SetSeed(seed);
			zoxMorvaneEnemy* enemy = Place({100, 512, 256}, EAST);
			zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
			// The position is stored as a point in the level, not as an offset. An incoming
			// missile is dodged even at 2000, while a merely spotted one is dodged at 800 and
			// ignored at 2000.
			enemy->m_vThreatPosition = enemy->m_vOrigin + c.threat;
			enemy->m_controlFlags = c.control;
			brain.m_flags = c.flags;
			brain.m_fAvoidTime = c.avoidTime;
			brain.AvoidCheck();
			// A dodge sets the timer to 3600 / 71, about 50.7 ticks. Without one, the check counts
			// the timer down by one and stops at zero: 5 becomes 4, and 0 stays 0.
			EXPECT_EQ(brain.m_fAvoidTime, c.dodged ? 3600.0f / 71.0f : std::max(c.avoidTime - 1.0f, 0.0f));
			EXPECT_EQ(brain.m_flags & zoxMorvaneAIBrain::FLAG_MISSILE_INCOMING, 0u) << "cleared by the check";
			if (c.dodged) {
				EXPECT_EQ((brain.m_avoidFlags & 0x1) != 0, c.forward);
				const uint32_t side = brain.m_avoidFlags & SIDES;
				EXPECT_TRUE(side == 0x4 || side == 0x8) << std::hex << brain.m_avoidFlags;
				if (c.side != 0) {
					EXPECT_EQ(side, c.side);
				}
				EXPECT_NE(brain.m_avoidFlags & 0x30, 0x30u) << "never up and down at once";
			}
			enemy->Remove();
		}
	}
}

TEST_F(ThinkTest, AReportedMineInTheViewConeIsDodgedByEnemiesThatMindMines) {
	const struct {
		const char* name;
		uint32_t aiFlags;
		zoxVec3 mine;  // relative; the enemy faces east
		bool dodged;
	} cases[] = {
		{"avoids mines, mine ahead", ENEMY_AI_AVOID_MINES, {200, 0, 0}, true},
		{"attacks mines, mine ahead", ENEMY_AI_ATTACK_MINES, {200, 0, 0}, true},
		{"minds no mines", 0, {200, 0, 0}, false},
		{"mine behind", ENEMY_AI_AVOID_MINES, {-200, 0, 0}, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiFlags = c.aiFlags;
		zoxMorvaneEnemy* enemy = Place({400, 512, 256}, EAST);
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		zoxRefCountPtr<zoxMorvaneObject> mine(new zoxMorvaneObject());
		mine->m_vOrigin = enemy->m_vOrigin + c.mine;
		// The second argument is a squared distance: 200 * 200 = 40000 matches the offset of 200
		// in the table. The report only marks the mine; the dodge is decided in AvoidCheck.
		enemy->ReactToMine(mine.Get(), 200.0f * 200.0f);
		brain.AvoidCheck();
		EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_DODGE_MINE) != 0, c.dodged);
		// The report is used up by one check, whether or not it led to a dodge.
		EXPECT_EQ(brain.m_flags & zoxMorvaneAIBrain::FLAG_MINE_REPORTED, 0u);
		EXPECT_EQ(brain.m_fAvoidTime, c.dodged ? 3600.0f / 71.0f : 0.0f);
		mine->Remove();
		// TearDown deletes every game object: the reference goes first.
		mine = nullptr;
		TearDown();
		SetUp();
	}
}

// The target's fire cone is as wide as its weapon's cone at 1024 units,
// widening nearer, between 1 and 90 degrees: half of it either side.
TEST_F(ThinkTest, TheTargetsFireConeIsTheWeaponsConeScaledTo1024Units) {
	// Lives outside the loop because the brain keeps a pointer to it in m_pSeenPrimary.
	primaryWeaponInfo_s wide;
	wide.accuracyAngle = 30.0f;
	// The half angle is cone x 1024 / distance / 2. With cone 10, 512 units give 20 / 2 = 10
	// degrees. At 60 units the cone would be about 171 and is held to 90, so 45; at 30000 it would
	// be about 0.34 and is raised to 1, so 0.5.
	const struct {
		const char* name;
		float distance;
		const primaryWeaponInfo_s* seen;
		float halfAngle;  // degrees
	} cases[] = {
		{"1024 units, cone 10: 5 degrees", 1024.0f, nullptr, 5.0f},
		{"512 units: 10 degrees", 512.0f, nullptr, 10.0f},
		{"near: at most 45 degrees", 60.0f, nullptr, 45.0f},
		{"far off: at least half a degree", 30000.0f, nullptr, 0.5f},
		{"a known weapon of cone 30 at 1024: 15 degrees", 1024.0f, &wide, 15.0f},
	};
	Info().aiFlags = ENEMY_AI_WEAPON_KNOWLEDGE;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const zoxVec3 bikeAt(100, 512, 256);
		// Each case is tried twice, just inside and just outside the edge, so a cone that is too
		// wide fails as surely as one that is too narrow.
		for (float off : {-0.05f, 0.05f}) {
			const float angle = (c.halfAngle + off) * DEGREES;
			// A length whose fast inverse square root is exact to 1e-7: the
			// cone's edge is tested a twentieth of a degree either side.
			const float reach = 555.0f;
			// The enemy is put on a circle round the bike. As the bike faces east, along x, the
			// angle used here is exactly the angle off the bike's heading.
			zoxMorvaneEnemy* enemy =
				Place(bikeAt + zoxVec3(std::cos(angle), std::sin(angle), 0.0f) * reach, WEST);
			zoxPuppet* bike = Ride(other, bikeAt, EAST);
			enemy->SetTarget(bike);
			zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
			// These flags are set by hand in place of a think. The weapon's own cone is used only
			// in the case that also marks the target as firing its primary.
			brain.m_flags = zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME |
				(c.seen ? zoxMorvaneAIBrain::FLAG_TARGET_FIRING_PRIMARY : 0u);
			brain.m_pSeenPrimary = c.seen;
			// The cone's width follows from this stored distance, not from the 555 units between
			// the two, so distances far larger than the room can be tried.
			brain.m_fTargetDistance = c.distance;
			brain.AvoidCheck();
			EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_IN_TARGET_FIRE_CONE) != 0, off < 0.0f)
				<< (off < 0.0f ? "just inside" : "just outside");
			TearDown();
			SetUp();
			// Needed again because SetUp has just rebuilt the fixture; without it, only the first
			// round would run with weapon knowledge.
			Info().aiFlags = ENEMY_AI_WEAPON_KNOWLEDGE;
		}
	}
}

TEST_F(ThinkTest, InTheConeOfATargetThatFiresTheEnemyDodgesForAQuarterSecond) {
	// The third case gives the other weapon a chance of 1, which shows that primary fire is
	// weighed with aiAvoidPrimary alone.
	const struct {
		const char* name;
		uint32_t firing;
		float avoidPrimary;
		float avoidSecondary;
		bool dodged;
	} cases[] = {
		{"primary fire, always avoided", zoxPuppet::OBJFLAG_FIRED_PRIMARY, 1.0f, 0.0f, true},
		{"secondary fire, always avoided", zoxPuppet::OBJFLAG_FIRED_SECONDARY, 0.0f, 1.0f, true},
		{"primary fire, never avoided", zoxPuppet::OBJFLAG_FIRED_PRIMARY, 0.0f, 1.0f, false},
		{"not firing", 0, 1.0f, 1.0f, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiAvoidPrimary = c.avoidPrimary;
		Info().aiAvoidSecondary = c.avoidSecondary;
		// Seen from the bike, the enemy is 500 ahead and 88 to the left, about 10 degrees off its
		// heading.
		zoxMorvaneEnemy* enemy = Place({600, 600, 256}, WEST);
		zoxPuppet* bike = Ride(other, {100, 512, 256}, EAST);
		bike->m_dwShipFlags |= c.firing;
		enemy->SetTarget(bike);
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_flags = zoxMorvaneAIBrain::FLAG_TARGET_FACES_ME;
		// Set by hand to a short distance; the two are really about 508 units apart.
		brain.m_fTargetDistance = 100.0f;
		brain.AvoidCheck();
		// The cases that expect no dodge would also pass for an enemy outside the cone, so the
		// test stops here if the placing is wrong.
		ASSERT_NE(brain.m_flags & zoxMorvaneAIBrain::FLAG_IN_TARGET_FIRE_CONE, 0u);
		// 15 ticks are a quarter of a second at 60 ticks a second, shorter than the dodge of a
		// missile or mine.
		EXPECT_EQ(brain.m_fAvoidTime, c.dodged ? 15.0f : 0.0f);
		if (c.dodged) {
			// Off to the bike's left: the dodge goes further that way.
			EXPECT_LT(brain.m_aimData.yaw, 0.0f);
			EXPECT_EQ(brain.m_avoidFlags & 0xC, 0x4u);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, ACloakingEnemyTogglesEveryTwentyAndFiveSecondsWithItsSounds) {
	Info().aiFlags = ENEMY_AI_CLOAK;
	zoxMorvaneEnemy* enemy = Place({600, 512, 256}, EAST);
	zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
	// The first think finds the cloak timer run out, so the enemy cloaks at once. The first
	// argument is false in this test, so cloaking does not depend on it.
	brain.Think(false, false);
	EXPECT_NE(enemy->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_CLOAKED, 0u);
	// 20 x 3600 / 71 = 1014.08 ticks cloaked; the uncloaked time further down is 5 x 3600 / 71 =
	// 253.52.
	EXPECT_FLOAT_EQ(brain.m_fCloakTime, 1014.0845f);
	EXPECT_EQ(Played("s74.wav"), 1);
	// Less than one tick is left, so the next think uses it up and toggles, with no need to run
	// the thousand thinks between.
	brain.m_fCloakTime = 0.5f;
	brain.Think(false, false);
	EXPECT_EQ(enemy->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_CLOAKED, 0u);
	EXPECT_FLOAT_EQ(brain.m_fCloakTime, 253.52113f);
	EXPECT_EQ(Played("s73.wav"), 1);
	brain.Think(false, false);
	EXPECT_EQ(enemy->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_CLOAKED, 0u) << "counting down";
}

// Targets -----------------------------------------------------------------------------------

TEST_F(ThinkTest, TheSearchFindsTheNearestVisiblePlayerWithinRangeOrTheObjectToDefend) {
	// NEARER, FARTHER and ROCK name the object expected. Both bikes are behind the enemy, which
	// faces east: 600 - 300 = 300 and 600 - 150 = 450 units away. The search therefore isn't held
	// to the view cone, unlike the scan further down.
	enum found_e { NONE, NEARER, FARTHER, ROCK };
	const struct {
		const char* name;
		uint32_t nearerFlags;
		float thinkRange;
		float alert;
		bool bikes;
		bool defend;
		found_e found;
	} cases[] = {
		{"the nearer bike", 0, 4000.0f, 0.0f, true, false, NEARER},
		{"a cloaked nearer bike is passed over", 0x1, 4000.0f, 0.0f, true, false, FARTHER},
		{"a stealth-marked nearer bike is passed over", 0x1000, 4000.0f, 0.0f, true, false, FARTHER},
		{"out of range: nothing", 0, 100.0f, 0.0f, true, false, NONE},
		{"no bike: the object to defend", 0, 4000.0f, 0.0f, false, true, ROCK},
		{"alerted, the bike stays", 0, 4000.0f, 5.0f, true, true, NEARER},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiThinkRange = c.thinkRange;
		zoxMorvaneEnemy* enemy = Place({600, 512, 256}, EAST);
		zoxPuppet* nearer = c.bikes ? Ride(other, {300, 512, 256}, EAST) : nullptr;
		zoxPuppet* farther = c.bikes ? Ride(client, {150, 512, 256}, EAST) : nullptr;
		if (nearer) {
			nearer->m_dwShipFlags |= c.nearerFlags;
		}
		zoxMorvaneBGObject* rock = c.defend ? Rock({800, 800, 256}, 40.0f) : nullptr;
		// Set in every case, to null where there is no rock, so the search can't meet an object
		// left from elsewhere.
		level.m_pDefendBGObject = rock;
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_fAlertTime = c.alert;
		brain.m_targetData.searchKinds = targetData_s::KIND_PLAYER;
		brain.GetDistanceToNearestTarget();
		// The casts bring the bike and rock pointers to their common base, without which the
		// conditional expression has no single type.
		const zoxGameObject* expected = c.found == NEARER ? static_cast<zoxGameObject*>(nearer)
			: c.found == FARTHER                          ? static_cast<zoxGameObject*>(farther)
			: c.found == ROCK                             ? static_cast<zoxGameObject*>(rock)
														  : nullptr;
		// The object to defend is reported as a player, since it is found by the player search;
		// only the object itself tells the two apart.
		EXPECT_EQ(brain.m_targetData.foundKind, c.found == NONE ? 0u : targetData_s::KIND_PLAYER);
		if (c.found != NONE) {
			EXPECT_EQ(brain.m_targetData.object.Get(), expected);
		}
		// The search notes where it was made from, also when it found nothing.
		EXPECT_EQ(brain.m_targetData.origin, enemy->m_vOrigin);
		TearDown();
		SetUp();
	}
}

// A mine is a particle of a weapon of class 1 with a body that shots meet.
TEST_F(ThinkTest, TheMineSearchTakesTheNearestMineInSightAndNeverAPlayerLeftFromTheSearchBefore) {
	const std::string path = "particles/thinkmine.prt";
	const std::string text = "fx [ 1 ] = { typeID = 931\n{ probability = 100 instances = 1 frames = 3600 "
							 "velocity = 0 }\n}\n";
	// Written once before the loop: the file has to outlast the rebuilding of the fixture, as each
	// case spawns its particle from it.
	ASSERT_TRUE(harness.WriteFile(path, Bytes(text)));
	secondaryWeaponInfo_s mine;
	mine.weaponClass = 1;
	// Left with its default class, so it differs from the mine only in weaponClass. Both infos
	// live outside the loop because the particles point to them.
	secondaryWeaponInfo_s missile;
	const struct {
		const char* name;
		uint32_t kinds;
		zoxVec3 mineAt;
		const secondaryWeaponInfo_s* weapon;
		bool removed;
		bool bike;  // a bike beyond the think range, nearer than the mine
		bool found;
	} cases[] = {
		{"a mine in sight", targetData_s::KIND_MINE, {900, 512, 256}, &mine, false, false, true},
		{"a mine in a room out of sight", targetData_s::KIND_MINE, {1500, 512, 256}, &mine, false, false, false},
		{"a missile is no mine", targetData_s::KIND_MINE, {900, 512, 256}, &missile, false, false, false},
		{"a mine going away", targetData_s::KIND_MINE, {900, 512, 256}, &mine, true, false, false},
		{"players first: one out of range, then the mine", targetData_s::KIND_PLAYER | targetData_s::KIND_MINE,
			{900, 512, 256}, &mine, false, true, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The mine found at x 900 is 600 from the enemy, three times this range, so the mine
		// search isn't held to it. The bike at 600 is 300 away and is ruled out by it, though it
		// is nearer than the mine.
		Info().aiThinkRange = 200.0f;
		zoxMorvaneEnemy* enemy = Place({300, 512, 256}, EAST);
		zoxPuppet* bike = c.bike ? Ride(other, {600, 512, 256}, EAST) : nullptr;
		zoxRefCountPtr<zoxMorvaneObject> body(new zoxMorvaneObject());
		body->m_vOrigin = c.mineAt;
		zoxRefCountPtr<zoxParticle> particle(zoxGame::cParticleManager->SpawnParticle(zoxStr(path.c_str()), nullptr,
			zoxVec3(), c.mineAt, zoxQuat(0, 0, 0, 1), static_cast<uint16_t>(GroupAt(c.mineAt)), nullptr, -1, 0,
			zoxColor::white, PRT_NETSPAWN_NEVER));
		ASSERT_TRUE(particle.IsValid());
		particle->m_pSecondaryWeapon = c.weapon;
		// The search must return this body and not the particle, as the check of the found object
		// shows.
		particle->m_shootable = body;
		// Removed before the search, while the test still holds a reference: the particle exists
		// but is on its way out, and must not be found.
		if (c.removed) {
			particle->Remove();
		}
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_targetData.searchKinds = c.kinds;
		brain.GetDistanceToNearestTarget();
		EXPECT_EQ(brain.m_targetData.foundKind, c.found ? targetData_s::KIND_MINE : 0u);
		EXPECT_EQ(brain.m_targetData.object.Get(), c.found ? body.Get() : nullptr);
		EXPECT_TRUE(bike == nullptr || brain.m_targetData.object.Get() != bike) << "a bike is never a mine";
		// Taken apart in order before TearDown: first the particle lets go of the body, then it is
		// removed unless the case already did so, and last the test's own references to both are
		// dropped.
		particle->m_shootable = nullptr;
		if (!c.removed) {
			particle->Remove();
		}
		particle = nullptr;
		body->Remove();
		body = nullptr;
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, AScanTakesAPlayerSeenOrHeardInClearSight) {
	// The bikes in the room are 300 away on either side. From (600, 512) to (1100, 200) the line
	// reaches the wall at about y 247, below the opening, so the bike is ahead but out of sight.
	const struct {
		const char* name;
		zoxVec3 bikeAt;
		float noise;
		bool taken;
	} cases[] = {
		{"ahead", {900, 512, 256}, 0.0f, true},
		{"behind, quiet", {300, 512, 256}, 0.0f, false},
		{"behind, firing within the hear range", {300, 512, 256}, 1.0f, true},
		{"ahead behind a wall", {1100, 200, 256}, 0.0f, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place({600, 512, 256}, EAST);
		zoxPuppet* bike = Ride(other, c.bikeAt, EAST);
		bike->m_fireRevealTime = c.noise;
		// No target is set beforehand, so a target found afterwards was taken by the scan itself.
		enemy->m_pBrain->DoScan();
		EXPECT_EQ(enemy->GetTarget() == bike, c.taken);
		TearDown();
		SetUp();
	}
}

TEST_F(ThinkTest, ThePathNodeSearchTakesTheLinkedNodeMostNearlyAheadOnTheEnemysNetworks) {
	zoxMorvaneNodeManager& nodes = level.m_cNodeManager;
	nodes.InitGraph(4);
	// Node 0 is where the enemy stands. Seen from there, node 1 is square to the left, node 2
	// about 16 degrees off the heading and node 3 straight ahead. With both networks node 3 wins
	// at 400 units over node 2 at about 313, so direction decides and not distance.
	const zoxVec3 origins[] = {{600, 512, 256}, {600, 900, 256}, {900, 600, 256}, {1000, 512, 256}};
	const uint32_t masks[] = {1, 1, 1, 2};
	for (uint32_t i = 0; i < 4; ++i) {
		nodes.Node(i).origin = origins[i];
		nodes.Node(i).networkMask = masks[i];
		if (i > 0) {
			// Links run only from node 0 outward, enough for a search that starts at the enemy's
			// nearest node.
			nodes.Node(0).links.Add(&nodes.Node(i));
		}
	}
	// Called once all origins, masks and links are in place, and before the graph is marked as
	// loaded.
	nodes.SetNetworkDistances();
	nodes.loaded = true;
	const struct {
		const char* name;
		uint32_t mask;
		bool nearest;
		int32_t found;  // -1 none
	} cases[] = {
		{"network 1: the node ahead and to the side", 1, true, 2},
		{"network 2: the one straight ahead", 2, true, 3},
		{"both networks", 3, true, 3},
		{"no network of the nodes", 4, true, -1},
		{"no nearest node", 1, false, -1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = Place({600, 512, 256}, EAST);
		enemy->m_dwNodeMask = c.mask;
		// Assigned by hand. Node 0 is on network 1 only, yet a search on network 2 still starts
		// from it: the mask is held against the linked nodes. With null there is no place to start
		// and nothing is found.
		enemy->m_pNearestNode = c.nearest ? &nodes.Node(0) : nullptr;
		zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
		brain.m_targetData.searchKinds = targetData_s::KIND_PATH_NODE;
		brain.GetDistanceToNearestTarget();
		EXPECT_EQ(brain.m_targetData.node, c.found < 0 ? nullptr : &nodes.Node(static_cast<uint32_t>(c.found)));
		EXPECT_EQ(brain.m_targetData.foundKind, c.found < 0 ? 0u : targetData_s::KIND_PATH_NODE);
		// The graph stays for the next case, so only the enemy goes, and its pointer into the
		// graph is cleared first.
		enemy->m_pNearestNode = nullptr;
		enemy->Remove();
	}
	nodes.ResetState();
}

// Aiming ------------------------------------------------------------------------------------

TEST_F(ThinkTest, AimingGivesYawAndPitchInDegreesWithTurnBitsBeyondThreeDegrees) {
	// Yaw is positive to the right and pitch positive upward. For the point behind, atan(10 / 500)
	// is about 1.146 degrees, which leaves 180 - 1.146 = 178.854 to the right. The enemy's own
	// position gives zero angles instead of a division by zero.
	const struct {
		const char* name;
		zoxVec3 point;  // relative to the enemy, which faces east (its right is south)
		float yaw;
		float pitch;
		uint32_t bits;
	} cases[] = {
		{"straight ahead", {500, 0, 0}, 0.0f, 0.0f, 0},
		{"45 degrees to the right", {500, -500, 0}, 45.0f, 0.0f, 0x40},
		{"45 degrees to the left", {500, 500, 0}, -45.0f, 0.0f, 0x80},
		{"2 degrees left: within the dead zone", {500, 500 * std::tan(2 * DEGREES), 0}, -2.0f, 0.0f, 0},
		{"up 45", {500, 0, 500}, 0.0f, 45.0f, 0x100},
		{"down 30", {500, 0, -500 * std::tan(30 * DEGREES)}, 0.0f, -30.0f, 0x200},
		{"behind, a little to the right", {-500, -10, 0}, 178.85424f, 0.0f, 0x40},
		{"the enemy's own position", {0, 0, 0}, 0.0f, 0.0f, 0},
	};
	zoxMorvaneEnemy* enemy = Place({500, 512, 256}, EAST);
	zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Starting with all these bits set shows that the aim replaces the flags; bits merely
		// added would fail in the cases that expect 0.
		brain.m_aimData.aimFlags = 0xFFFF;
		brain.AimAtPosition(enemy->m_inverse, enemy->m_vOrigin + c.point);
		EXPECT_NEAR(brain.m_aimData.yaw, c.yaw, 0.01f);
		// The pitch comes from the engine's fast square root: a tenth of a degree.
		EXPECT_NEAR(brain.m_aimData.pitch, c.pitch, 0.1f);
		EXPECT_EQ(brain.m_aimData.aimFlags, c.bits);
		EXPECT_FALSE(std::isnan(brain.m_aimData.yaw) || std::isnan(brain.m_aimData.pitch));
	}
	// The bike is 300 ahead and 300 to the right, hence 45 degrees.
	zoxPuppet* bike = Ride(other, {800, 212, 256}, EAST);
	brain.AimAtTarget(bike);
	EXPECT_NEAR(brain.m_aimData.yaw, 45.0f, 0.01f) << "the target's position";
}

TEST_F(ThinkTest, TheLeadFollowsTheTargetsThrustForTheShotsFlightTime) {
	// The bike is 1000 units away, so a shot at 100 a tick flies 10 ticks, and thrust of 10 a tick
	// moves the bike 100 north in that time. The anticipation scales this lead: 0.5 gives 50. A
	// speed of zero or less gives no lead, so the aim is the bike's own position.
	const struct {
		const char* name;
		float anticipate;
		float speed;
		zoxVec3 lead;
	} cases[] = {
		{"1000 units at 100 a tick: 10 ticks of thrust", 1.0f, 100.0f, {0, 100, 0}},
		{"half the anticipation", 0.5f, 100.0f, {0, 50, 0}},
		{"no anticipation", 0.0f, 100.0f, {}},
		{"a shot that does not travel", 1.0f, 0.0f, {}},
		{"a negative speed", 1.0f, -100.0f, {}},
	};
	zoxMorvaneEnemy* enemy = Place({500, 100, 256}, EAST);
	zoxPuppet* bike = Ride(other, {500, 1100, 256}, {0, 1, 0});
	// 10 a tick along the bike's forward axis, which is north.
	bike->m_vAxisSpeeds = zoxVec3(0, 10, 0);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const zoxVec3 aim = enemy->m_pBrain->LookAhead(c.anticipate, bike, c.speed);
		EXPECT_NEAR(aim.x, bike->m_vOrigin.x + c.lead.x, 1e-2f);
		EXPECT_NEAR(aim.y, bike->m_vOrigin.y + c.lead.y, 1e-2f);
		EXPECT_NEAR(aim.z, bike->m_vOrigin.z + c.lead.z, 1e-2f);
	}
}

// Saved form --------------------------------------------------------------------------------

// A mode name's chunk without its zero is read as no mode, and the timers
// after it still come from their own chunks.
TEST_F(ThinkTest, AModeNameWithoutItsZeroIsReadOnlyWithinItsChunk) {
	zoxMorvaneAIBrain saved;
	// Three different values, so a timer read from the wrong chunk can't pass for the right one.
	saved.m_fTargetDistance = 123.0f;
	saved.m_fAlertTime = 45.0f;
	saved.m_fCloakTime = 6.0f;
	zoxArchive written;
	written.Init();
	saved.Serialize(written);
	// Winds the archive back, so that NextChunk starts again at the first chunk.
	written.m_nCurrentBlock = -1;
	// The same chunks with the (empty) mode name replaced by eight letters.
	zoxArchive damaged;
	damaged.Init();
	bool replaced = false;
	for (int32_t i = 0; i < written.GetBlockCount(); ++i) {
		int size = 0;
		const unsigned char* chunk = written.NextChunk(&size);
		// Takes the first chunk of eight bytes that starts with a zero, past the first five
		// chunks. The size stays eight, so the layout of the chunks is unchanged and only the
		// content differs.
		const bool name = !replaced && size == 8 && chunk[0] == 0 && i > 4;
		if (name) {
			// The literal has a zero after its eight letters, but only the eight are stored. A
			// reader that looks for the end of the name must stop at the chunk's size.
			damaged.AddChunk(reinterpret_cast<const unsigned char*>("MODE_Xyz"), 8);
			replaced = true;
		} else {
			damaged.AddChunk(chunk, size);
		}
	}
	// Without a replaced chunk the rest would test an undamaged archive and pass for nothing.
	ASSERT_TRUE(replaced);
	damaged.m_nCurrentBlock = -1;
	zoxMorvaneAIBrain read;
	read.Deserialize(damaged);
	EXPECT_FALSE(read.HasMode());
	EXPECT_EQ(read.m_fTargetDistance, 123.0f);
	EXPECT_EQ(read.m_fAlertTime, 45.0f);
	EXPECT_EQ(read.m_fCloakTime, 6.0f);
}

}
