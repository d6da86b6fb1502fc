// The flying brain: its movement tables, shoves, deaths, modes, the
// wingling and the saved form, in the chain of three rooms.
#include "game/enemy/zoxMorvaneAIBrainFly.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace EnemiesInRooms;
using Fly = zoxMorvaneAIBrainFly;

// Fixture for the flying brain tests. It fills the shared enemy definition with round numbers, so
// the steps, rates and caps expected in the tables below can be worked out by hand, and a test
// that needs another value changes Info() before it places its enemy.
class FlyTest : public EnemiesInRoomsTest {
protected:
	// The base SetUp has to run first, because it prepares the level and the definition that the
	// rest of this method changes.
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		enemyInfo_s& info = Info();
		info.brainClass = "zoxMorvaneAIBrainFly";
		// Turn step t = 2 degrees, move step m = 2 units.
		info.maxSpeedTurn = 4.0f;
		// The turn step is maxSpeedTurn x accelerationTurn = 4 x 0.5 = 2 degrees, and the move
		// step below is 8 x 0.25 = 2 units. Changing any of these four numbers shifts the expected
		// values in most tables that follow.
		info.accelerationTurn = 0.5f;
		// A damped move keeps 1 - 2 x 0.25 = 0.5 of the yaw rate and 1 - 0.25 = 0.75 of the pitch
		// rate. Thrust and push keep 1 - 0.5 = 0.5 by the move damping below.
		info.deaccelerationTurn = 0.25f;
		info.maxSpeedMove = 8.0f;
		info.accelerationMove = 0.25f;
		info.deaccelerationMove = 0.5f;
		info.moveRestrictClearTime = 20.0f;
	}
	// Places an enemy and checks at once that it was given a flying brain, so a wrong brainClass
	// in the definition is reported here rather than as a puzzling failure later. The index gives
	// the enemy its place in the list, which decides who is pushed further when two overlap.
	zoxMorvaneEnemy* PlaceFly(const zoxVec3& at, const zoxVec3& facing, uint32_t index = 0) {
		zoxMorvaneEnemy* enemy = Place(at, facing, index);
		EXPECT_NE(Brain(enemy), nullptr);
		return enemy;
	}
	// The cast gives null when the enemy carries a brain of another class, which is what PlaceFly
	// tests for.
	static Fly* Brain(zoxMorvaneEnemy* enemy) { return dynamic_cast<Fly*>(enemy->m_pBrain.Get()); }
};

// True when no component is infinite or NaN. One bad component is enough to spoil a position, so
// all three are tested.
bool Finite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Movement ----------------------------------------------------------------------------------

TEST_F(FlyTest, EachCommandBitTurnsOrThrustsByOneStepOnlyTowardsItsGoal) {
	// A yaw step also banks the enemy by this much in the opposite sense: yaw +2 comes with roll
	// -ROLL_STEP, and yaw -2 with +ROLL_STEP. Pitch steps leave the roll alone.
	const float roll = Fly::ROLL_STEP;
	const struct {
		const char* name;
		uint32_t bits;
		// A turn bit acts only if the goal lies on its side. With bit 0x40 a yaw goal of 10 gives
		// one step of 2, while a goal of 0 gives nothing. The pitch rate has the opposite sign to
		// the pitch goal: a goal of 10 with bit 0x100 gives a rate of -2.
		float yawGoal, pitchGoal;
		float yaw, pitch, roll;  // afterwards
		zoxVec3 thrust;
	} cases[] = {
		{"nothing", 0, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, {}},
		{"yaw up towards a goal above", 0x40, 10.0f, 0.0f, 2.0f, 0.0f, -roll, {}},
		{"yaw up with the goal not above", 0x40, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {}},
		{"yaw down towards a goal below", 0x80, -10.0f, 0.0f, -2.0f, 0.0f, roll, {}},
		{"yaw down with the goal not below", 0x80, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {}},
		{"pitch up while above the goal", 0x200, 0.0f, -10.0f, 0.0f, 2.0f, 0.0f, {}},
		{"pitch down towards a goal above", 0x100, 0.0f, 10.0f, 0.0f, -2.0f, 0.0f, {}},
		{"pitch down with the goal not above", 0x100, 0.0f, -10.0f, 0.0f, 0.0f, 0.0f, {}},
		{"forward", 0x1, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0, 2, 0}},
		{"backward", 0x2, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0, -2, 0}},
		{"left", 0x4, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {-2, 0, 0}},
		{"right", 0x8, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {2, 0, 0}},
		{"rise", 0x10, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0, 0, 2}},
		{"sink", 0x20, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {0, 0, -2}},
		{"forward and backward cancel", 0x3, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, {}},
		{"restrictions and bump alone", 0x3f800, 10.0f, 10.0f, 0.0f, 0.0f, 0.0f, {}},
	};
	zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
	Fly& brain = *Brain(enemy);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// One enemy serves every row, so rates and thrust are cleared first. Otherwise the yaw of
		// 2 from one row would still be there when the next row is checked.
		enemy->m_fTurnYawSpeed = enemy->m_fTurnPitchSpeed = enemy->m_fTurnRollSpeed = 0.0f;
		enemy->m_vAxisSpeeds = zoxVec3();
		enemy->m_controlFlags = c.bits;
		brain.m_fTurnYaw = c.yawGoal;
		brain.m_fTurnPitch = c.pitchGoal;
		brain.CarryOutMovementCommands();
		EXPECT_FLOAT_EQ(enemy->m_fTurnYawSpeed, c.yaw);
		EXPECT_FLOAT_EQ(enemy->m_fTurnPitchSpeed, c.pitch);
		EXPECT_FLOAT_EQ(enemy->m_fTurnRollSpeed, c.roll);
		EXPECT_FLOAT_EQ(enemy->m_vAxisSpeeds.x, c.thrust.x);
		EXPECT_FLOAT_EQ(enemy->m_vAxisSpeeds.y, c.thrust.y);
		EXPECT_FLOAT_EQ(enemy->m_vAxisSpeeds.z, c.thrust.z);
	}
}

// Under precise control the goal itself becomes the rate, so the enemy can turn by less than a
// full step. The test runs the two calls in their working order: the commands set the rates, then
// the move uses them and clears them.
TEST_F(FlyTest, PreciseControlTakesTheClampedGoalsAsRatesWithoutRollAndZeroesThemAfterTheMove) {
	const struct {
		// The limit on both goals is 2 degrees either way. A yaw goal of 1 passes unchanged, 5
		// becomes 2 and -3 becomes -2, and the clamped figure is also written back to the goal.
		float yawGoal, pitchGoal;
		float yaw, pitch;  // the rates and the goals written back
	} cases[] = {
		{1.0f, 1.5f, 1.0f, 1.5f},
		{5.0f, -5.0f, 2.0f, -2.0f},
		{-3.0f, 2.5f, -2.0f, 2.0f},
	};
	zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
	Fly& brain = *Brain(enemy);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.yawGoal);
		enemy->m_fTurnRollSpeed = 0.0f;
		// The same bits are set in every row, yaw up and pitch down among them, yet the goal of -3
		// still yields a yaw rate of -2. The direction comes from the sign of the goal and not
		// from the bits.
		enemy->m_controlFlags = 0x40 | 0x100 | 0x1;
		brain.m_fTurnYaw = c.yawGoal;
		brain.m_fTurnPitch = c.pitchGoal;
		brain.CarryOutPreciseMovementCommands();
		EXPECT_FLOAT_EQ(brain.m_fTurnYaw, c.yaw);
		EXPECT_FLOAT_EQ(brain.m_fTurnPitch, c.pitch);
		EXPECT_FLOAT_EQ(enemy->m_fTurnYawSpeed, c.yaw);
		// Goal and rate have opposite signs for pitch, as they do with the stepped commands.
		EXPECT_FLOAT_EQ(enemy->m_fTurnPitchSpeed, -c.pitch);
		EXPECT_FLOAT_EQ(enemy->m_fTurnRollSpeed, 0.0f);
		// False means no damping: the rates are used for this one move and dropped. If they were
		// kept, a precise enemy would go on turning after its goal was reached.
		brain.DoMovement(false);
		EXPECT_FLOAT_EQ(enemy->m_fTurnYawSpeed, 0.0f);
		EXPECT_FLOAT_EQ(enemy->m_fTurnPitchSpeed, 0.0f);
	}
}

// Checks what one move leaves behind for the next tick. The rates, the roll and the thrust each
// decay by a rule of their own, and the rows change one condition at a time.
TEST_F(FlyTest, AMoveDampsTheTurnRatesClampsTheRollAndSlowsTheThrust) {
	const struct {
		const char* name;
		// False is how an enemy under precise control moves. It zeroes yaw and pitch but still
		// decays the roll, as the last row shows.
		bool damp;
		bool cannotPitch;
		// The clamp comes before the decay: a roll of 1.0 is first cut to MAX_ROLL and then
		// multiplied by 0.97. A roll of 0.1 is inside the limit and just becomes 0.097.
		float roll;
		float yawAfter, pitchAfter, rollAfter;
	} cases[] = {
		// Yaw x (1 - 2 x 0.25), pitch x (1 - 0.25); the roll held to 30 degrees, then x 0.97.
		{"damped", true, false, 0.1f, 5.0f, 7.5f, 0.097f},
		{"roll beyond 30 degrees", true, false, 1.0f, 5.0f, 7.5f, Fly::MAX_ROLL * 0.97f},
		{"roll beyond -30 degrees", true, false, -1.0f, 5.0f, 7.5f, -Fly::MAX_ROLL * 0.97f},
		{"cannot pitch: the roll is clamped but not decayed", true, true, 1.0f, 5.0f, 7.5f, Fly::MAX_ROLL},
		{"precise: rates zeroed", false, false, 0.1f, 0.0f, 0.0f, 0.097f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiFlags = c.cannotPitch ? ENEMY_AI_CANNOT_PITCH : 0u;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_fTurnYawSpeed = 10.0f;
		enemy->m_fTurnPitchSpeed = 10.0f;
		enemy->m_fTurnRollSpeed = c.roll;
		// Thrust runs forward and the push runs upwards, so the two can be checked apart. Both are
		// halved: 4 becomes 2 and 2 becomes 1.
		enemy->m_vAxisSpeeds = zoxVec3(0, 4, 0);
		enemy->m_vPush = zoxVec3(0, 0, 2);
		brain.DoMovement(c.damp);
		EXPECT_FLOAT_EQ(enemy->m_fTurnYawSpeed, c.yawAfter);
		EXPECT_FLOAT_EQ(enemy->m_fTurnPitchSpeed, c.pitchAfter);
		EXPECT_NEAR(enemy->m_fTurnRollSpeed, c.rollAfter, 1e-6f);
		// Thrust and push kept at 1 - deacceleration.move.
		EXPECT_FLOAT_EQ(enemy->m_vAxisSpeeds.y, 2.0f);
		EXPECT_FLOAT_EQ(enemy->m_vPush.z, 1.0f);
		// Every row places a new enemy at the same point, so the old one is taken away before the
		// next arrives.
		enemy->Remove();
	}
}

// Two rules of the move in one test: a cap on the distance covered in a tick, and the timer that
// lets movement restrictions expire.
TEST_F(FlyTest, TheMoveCarriesThePushAtMostTwiceTheTopSpeedAndTheRestrictionsClearOnTheirTimer) {
	zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
	Fly& brain = *Brain(enemy);
	// With no thrust, the push is the only motion. 100 is far above the cap of 2 x 8 = 16, so the
	// enemy travels 16 units.
	enemy->m_vPush = zoxVec3(0, 100, 0);
	enemy->m_controlFlags = Fly::CMD_RESTRICTIONS;
	// The timer falls by one with each move. After the first it stands at 1 and the restriction
	// bits stay. The second brings it to 0, which clears the bits and reloads the timer with
	// moveRestrictClearTime, here 20.
	brain.m_fMoveRestrictTime = 2.0f;
	const zoxVec3 from = enemy->m_vOrigin;
	brain.DoMovement(true);
	EXPECT_NEAR((enemy->m_vOrigin - from).Unit(), 16.0f, 1e-2f) << "2 x maxSpeed.move";
	EXPECT_EQ(enemy->m_controlFlags, Fly::CMD_RESTRICTIONS) << "the timer has a tick to run";
	brain.DoMovement(true);
	EXPECT_EQ(enemy->m_controlFlags, 0u);
	EXPECT_FLOAT_EQ(brain.m_fMoveRestrictTime, 20.0f);
}

// A mod's damping beyond the sound range must not make the enemy's turn rates
// or position grow without bound.
TEST_F(FlyTest, DampingOutsideItsRangeNeverMakesTheEnemyNonFinite) {
	const struct {
		// Put unchanged into 1 - 2 x damping, a turn damping of -3 would multiply the yaw rate by
		// 7 each tick, and 1.0 would flip its sign each time. A move damping of 2.5 gives 1 - 2.5
		// = -1.5, so the thrust would grow by half per tick while changing sides.
		float turn, move;
	} cases[] = {{0.8f, 0.5f}, {1.0f, 1.0f}, {-3.0f, -3.0f}, {0.5f, 2.5f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.turn);
		Info().deaccelerationTurn = c.turn;
		Info().deaccelerationMove = c.move;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		brain.m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
		// 400 ticks are enough to expose slow growth: 1.5 to the power of 400 is around 10 to the
		// 70th, far beyond the largest float.
		for (int tick = 0; tick < 400; ++tick) {
			enemy->m_controlFlags = 0x40 | 0x100 | 0x1;
			// The goals and the bits are set afresh each tick, so turn and thrust keep being fed
			// and no run goes quiet after its first steps.
			brain.m_fTurnYaw = 1000.0f;
			brain.m_fTurnPitch = 1000.0f;
			brain.CarryOutMovementCommands();
			brain.DoMovement(true);
		}
		EXPECT_TRUE(std::isfinite(enemy->m_fTurnYawSpeed) && std::isfinite(enemy->m_fTurnPitchSpeed));
		EXPECT_LE(std::fabs(enemy->m_fTurnYawSpeed), 1000.0f);
		EXPECT_TRUE(Finite(enemy->m_vOrigin) && Finite(enemy->m_vAxisSpeeds));
		EXPECT_LE(enemy->m_vAxisSpeeds.Unit(), 1000.0f);
		enemy->Remove();
	}
}

// A mod's turn numbers whose product overflows a float: the turn stays a
// number, so the enemy's orientation does too.
TEST_F(FlyTest, TurnNumbersTooLargeToMultiplyNeverTurnTheEnemyIntoNonNumbers) {
	const struct {
		const char* name;
		// 3e38 x 10 exceeds the largest float, about 3.4e38, so the step comes out infinite. With
		// damping 0.5 the yaw factor is 1 - 2 x 0.5 = 0, and infinity times zero is NaN. With 0.25
		// an infinite rate would stay infinite, and the sine of infinity is NaN too.
		float maxTurn, acceleration, damping;
		bool precise;
	} cases[] = {
		{"an infinite step, damped to nothing", 3e38f, 10.0f, 0.5f, false},
		{"an infinite step, half damped", 3e38f, 10.0f, 0.25f, false},
		{"an infinite top turn, precise", INFINITY, 1.0f, 0.25f, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().maxSpeedTurn = c.maxTurn;
		Info().accelerationTurn = c.acceleration;
		Info().deaccelerationTurn = c.damping;
		Info().aiFlags = c.precise ? ENEMY_AI_PRECISE_CONTROL : 0u;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		// Several ticks are run because a bad rate left by one move may not reach the orientation
		// until the next.
		for (int tick = 0; tick < 3; ++tick) {
			enemy->m_controlFlags = Fly::CMD_YAW_UP | Fly::CMD_PITCH_DOWN;
			brain.m_fTurnYaw = 1000.0f;
			brain.m_fTurnPitch = 1000.0f;
			if (c.precise) {
				brain.CarryOutPreciseMovementCommands();
			} else {
				brain.CarryOutMovementCommands();
			}
			// Damping belongs to stepped control. A precise enemy passes false and has its rates
			// zeroed, matching the choice of command method above.
			brain.DoMovement(!c.precise);
			const zoxQuat& q = enemy->m_orientation;
			// The assertion stops at the first bad tick, since a NaN in the orientation spreads
			// into everything computed from it later.
			ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
				<< "tick " << tick;
			ASSERT_TRUE(Finite(enemy->Forward()) && Finite(enemy->Up())) << "tick " << tick;
			EXPECT_TRUE(std::isfinite(enemy->m_fTurnYawSpeed) && std::isfinite(enemy->m_fTurnPitchSpeed));
		}
		// The enemy has to come through with a usable turn. Being taken out of the game, as
		// happens for a motion that is not a number, would not count as handling these values.
		EXPECT_FALSE(enemy->RemoveRequested());
		enemy->Remove();
	}
}

// Covers the last guard in the move: a motion that is not finite leads to a removal request, and
// the position keeps its old, finite value.
TEST_F(FlyTest, AMotionThatIsNotANumberRemovesTheEnemyBeforeItReachesTheCollision) {
	const float nan = std::nanf("");
	const float inf = INFINITY;
	const struct {
		const char* name;
		// A NaN makes every ordered comparison false, so a cap on the length alone would let it
		// through. An infinite length cannot be scaled down either, because infinity divided by
		// infinity is NaN.
		zoxVec3 push;
		bool removed;
	} cases[] = {
		{"a finite push", {0, 2, 0}, false},
		{"a push that is not a number", {nan, 0, 0}, true},
		{"an infinite push", {0, 0, inf}, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		enemy->m_vPush = c.push;
		Brain(enemy)->DoMovement(true);
		EXPECT_EQ(enemy->RemoveRequested(), c.removed);
		// Checked in the removed rows as well, because other code may still read the position of
		// an enemy that is waiting to be taken away.
		EXPECT_TRUE(Finite(enemy->m_vOrigin));
		enemy->Remove();
	}
}

// Shoves ------------------------------------------------------------------------------------

TEST_F(FlyTest, OverlappingEnemiesArePushedApartTheLaterInTheListFurther) {
	const struct {
		const char* name;
		// The centres stand 50 apart. Radii of 40 and 40 add up to 80 and overlap, while 20 and 20
		// add up to 40 and do not. A radius of zero takes an enemy out of shoving altogether, so
		// neither of the pair is pushed.
		float radiusA, radiusB;
		// In the overlapping row the earlier enemy gets 1.9 x 2 = 3.8 and the later 2.1 x 2 = 4.2.
		// The unequal shares keep the two from being treated exactly alike.
		float pushA, pushB;  // along the line from the other, in move steps m = 2
	} cases[] = {
		{"equal sizes: A earlier", 40.0f, 40.0f, 1.9f * 2.0f, 2.1f * 2.0f},
		{"A has no radius: neither shoved", 0.0f, 40.0f, 0.0f, 0.0f},
		{"B has no radius", 40.0f, 0.0f, 0.0f, 0.0f},
		{"too small to overlap", 20.0f, 20.0f, 0.0f, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The indices 3 and 4 fix the order in the list, which is what makes A the earlier of the
		// two.
		zoxMorvaneEnemy* a = PlaceFly({500, 512, 256}, EAST, 3);
		zoxMorvaneEnemy* b = PlaceFly({550, 512, 256}, EAST, 4);
		a->m_fRadius = c.radiusA;
		b->m_fRadius = c.radiusB;
		// The flags are cleared so that a CMD_BUMPED found afterwards can only have come from the
		// shove.
		a->m_controlFlags = b->m_controlFlags = 0;
		// Both brains run before either push is read, so a call that also pushed the other enemy
		// would show up in the totals.
		Brain(a)->ShoveFromEnemies();
		Brain(b)->ShoveFromEnemies();
		// The direction is normalised with the engine's fast square root.
		EXPECT_NEAR(a->m_vPush.x, -c.pushA, 1e-2f);
		EXPECT_NEAR(b->m_vPush.x, c.pushB, 1e-2f);
		if (c.pushA > 0.0f) {
			// Any error in the fast square root affects both directions alike and cancels in the
			// ratio, so this check can be a hundred times tighter than the two above.
			EXPECT_NEAR(b->m_vPush.x / -a->m_vPush.x, 2.1f / 1.9f, 1e-4f);
		}
		EXPECT_EQ((a->m_controlFlags & Fly::CMD_BUMPED) != 0, c.pushA > 0.0f);
		EXPECT_EQ((b->m_controlFlags & Fly::CMD_BUMPED) != 0, c.pushB > 0.0f);
		a->Remove();
		b->Remove();
	}
}

// Weapons -----------------------------------------------------------------------------------

TEST_F(FlyTest, TheSecondaryFiresAheadAndTheAlternateToTheSideOnceItsTimerHasRun) {
	// The three weapon records stay empty. The test compares their addresses to learn which weapon
	// was fired.
	primaryWeaponInfo_s primary;
	secondaryWeaponInfo_s secondary;
	secondaryWeaponInfo_s alternate;
	const struct {
		const char* name;
		bool hasSecondary, hasAlternate, animating, notWhileAnimating;
		// The border between ahead and to the side lies at 45 degrees: 44 still uses the
		// secondary, while -45 already calls for the alternate. A timer above zero blocks both.
		float yaw, timer;
		// Names the route taken, which is not quite the weapon that left. In the row with only an
		// alternate, the secondary route runs and restarts its timer although there is no
		// secondary to fire.
		const secondaryWeaponInfo_s* fired;
	} cases[] = {
		{"ahead", true, true, false, false, 44.0f, 0.0f, &secondary},
		{"to the side: the alternate", true, true, false, false, -45.0f, 0.0f, &alternate},
		{"to the side without an alternate", true, false, false, false, 90.0f, 0.0f, nullptr},
		{"only an alternate, ahead", false, true, false, false, 10.0f, 0.0f, &secondary},
		{"the timer still runs", true, true, false, false, 0.0f, 1.0f, nullptr},
		{"animating, held while animating", true, true, true, true, 0.0f, 0.0f, nullptr},
		{"animating, free to fire", true, true, true, false, 0.0f, 0.0f, &secondary},
	};
	// After a shot the refire time is drawn from the rate up to less than twice the rate: 10 to
	// below 20 for the primary and 20 to below 40 for the secondary.
	Info().primaryFireRate = 10.0f;
	Info().secondaryFireRate = 20.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().aiFlags = c.notWhileAnimating ? ENEMY_AI_FIRE_WHEN_NOT_ANIMATING : 0u;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_pPrimaryWeapon = &primary;
		enemy->m_pSecondaryWeapon = c.hasSecondary ? &secondary : nullptr;
		enemy->m_pAltSecondaryWeapon = c.hasAlternate ? &alternate : nullptr;
		enemy->m_bAnimating = c.animating;
		enemy->m_pLastSecondary = nullptr;
		brain.m_aimData.yaw = c.yaw;
		// The primary timer has run out in every row, so the primary fires in each of them. The
		// hold while animating applies to the secondary weapons alone.
		brain.m_fPrimaryFireTime = 0.0f;
		brain.m_fSecondaryFireTime = c.timer;
		brain.UpdateWeapons();
		EXPECT_EQ(enemy->m_pLastPrimary, &primary);
		EXPECT_GE(brain.m_fPrimaryFireTime, 10.0f);
		EXPECT_LT(brain.m_fPrimaryFireTime, 20.0f);
		// With only an alternate the secondary shot has no weapon and nothing leaves.
		const secondaryWeaponInfo_s* expected = !c.hasSecondary && c.fired == &secondary ? nullptr : c.fired;
		// A null here in the row with only an alternate does not mean that nothing happened. The
		// timer check below still expects a restart.
		EXPECT_EQ(enemy->m_pLastSecondary, expected);
		if (c.fired == &alternate) {
			// The alternate restarts the timer at exactly the rate, without the random addition
			// that the secondary gets.
			EXPECT_FLOAT_EQ(brain.m_fSecondaryFireTime, 20.0f);
		} else if (c.fired) {
			EXPECT_GE(brain.m_fSecondaryFireTime, 20.0f);
			EXPECT_LT(brain.m_fSecondaryFireTime, 40.0f);
		} else {
			// When no shot is taken the timer stays as it was: UpdateWeapons tests it but does not
			// count it down.
			EXPECT_FLOAT_EQ(brain.m_fSecondaryFireTime, c.timer);
		}
		enemy->Remove();
	}
}

// Death -------------------------------------------------------------------------------------

TEST_F(FlyTest, AnEnemyLargerThan100DiesAtOnceAndASmallerOneMostlyFlies) {
	const struct {
		// The limit is exclusive: 150 dies on the spot, while exactly 100 may still fly.
		float radius;
		bool flights;
	} cases[] = {{150.0f, false}, {100.0f, true}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.radius);
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		int seen[4] = {};
		// The kind of death is drawn at random, so it is repeated often enough for all three
		// flights to turn up for the smaller enemy. Entry 0 counts deaths on the spot and is not
		// checked for it, since a small enemy may die that way too.
		for (int i = 0; i < 200; ++i) {
			// Radius, shield and state are restored on each pass because the previous death left
			// the enemy dying or killed.
			enemy->m_fRadius = c.radius;
			enemy->m_fShield = 0.0f;
			enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
			brain.CheckDeath();
			// The mode name can be null, and building a std::string from a null pointer is
			// undefined, so an empty string takes its place.
			const std::string mode = brain.CurrentModeName() ? brain.CurrentModeName() : "";
			const int entry = enemy->m_state == zoxMorvaneEnemy::STATE_KILLED ? 0
				: mode == "MODE_DeathCrashBurn"                              ? 1
				: mode == "MODE_DeathPingOff"                                ? 2
				: mode == "MODE_DeathPsycho"                                 ? 3
				                                                             : -1;
			// An unknown mode gives -1, which must stop the test here, before it is used as an
			// index into seen.
			ASSERT_GE(entry, 0) << mode;
			++seen[entry];
			// Returning to idle makes sure that the mode read on the next pass was chosen by that
			// pass.
			brain.SetModeIdle();
		}
		for (int entry = 1; entry < 4; ++entry) {
			EXPECT_EQ(seen[entry] > 0, c.flights) << entry;
		}
		enemy->Remove();
	}
}

// A dying enemy that touches something must not go on flying until its time is up. The bump ends
// the flight on the same tick, for each of the three deaths.
TEST_F(FlyTest, ADyingEnemyThatIsBumpedDiesOnThatTickWhateverItsDeath) {
	const struct {
		const char* mode;
		bool bumped;
		int32_t state;
	} cases[] = {
		{"MODE_DeathCrashBurn", true, zoxMorvaneEnemy::STATE_KILLED},
		{"MODE_DeathPingOff", true, zoxMorvaneEnemy::STATE_KILLED},
		{"MODE_DeathPsycho", true, zoxMorvaneEnemy::STATE_KILLED},
		{"MODE_DeathCrashBurn", false, zoxMorvaneEnemy::STATE_DYING},
		{"MODE_DeathPingOff", false, zoxMorvaneEnemy::STATE_DYING},
		{"MODE_DeathPsycho", false, zoxMorvaneEnemy::STATE_DYING},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(std::string(c.mode) + (c.bumped ? " bumped" : ""));
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_fShield = 0.0f;
		enemy->m_state = zoxMorvaneEnemy::STATE_DYING;
		brain.SetMode(c.mode);
		// Set after SetMode, so that whatever length the mode gives itself on entry is replaced by
		// a known 100.
		brain.m_fModeTime = 100.0f;
		enemy->m_damageInfo.origin = enemy->m_vOrigin;
		// The hit lies 20 units off the centre and across the line of the shot, which gives the
		// ping-off death a lever to tumble by.
		enemy->m_damageInfo.point = enemy->m_vOrigin + zoxVec3(0, 20, 0);
		enemy->m_damageInfo.direction = EAST;
		enemy->m_damageInfo.damage = 10.0f;
		enemy->m_damageInfo.force = 1.0f;
		enemy->m_controlFlags = c.bumped ? Fly::CMD_BUMPED : 0u;
		brain.ProcessControl();
		EXPECT_EQ(enemy->m_state, c.state);
		// An undisturbed flight uses one tick and has 99 left. A bump drops the remaining time to
		// zero and kills at once.
		EXPECT_EQ(brain.m_fModeTime, c.bumped ? 0.0f : 99.0f);
		// The dying flag is set in both outcomes, so it cannot be used to tell a flight still
		// under way from one just ended.
		EXPECT_TRUE(brain.m_flags & Fly::FLAG_DYING);
		EXPECT_TRUE(Finite(enemy->m_vOrigin) && Finite(enemy->m_vPush));
		enemy->Remove();
	}
}

// Runs one tick of each death flight and compares push, spin and tumble with figures worked out
// from the time left.
TEST_F(FlyTest, EachDeathFlightPushesAndTurnsByTheShareOfItsTimeStillToRun) {
	const zoxVec3 up = level.Group(0).upVector;
	// After one tick from 100: f is 99 ticks' share of the flight.
	const float pingShare = 99.0f * 0.006574074f;
	// 99 ticks give about 0.651 for the ping-off share and twice that, about 1.302, for the psycho
	// share. The second passes 1 while more than about 76 ticks are left, which reverses the sign
	// of the spin early in the flight.
	const float psychoShare = 99.0f * 0.013148148f;
	const struct {
		const char* name;
		const char* mode;
		zoxVec3 hitPoint;  // relative to the enemy at the hit
		// For the ping-off rows the push is 0.25 x 2 x 0.651, about 0.325 along the shot, together
		// with 0.25 downwards. Crash and burn has no sideways part and just falls by 0.55.
		zoxVec3 push;
		// The psycho rates are 3 - 3 x 1.302 = -0.905 for yaw and 0.5 - 0.5 x 1.302 = -0.151 for
		// pitch. As the share shrinks they pass zero and climb towards 3 and 0.5.
		float yaw, pitch;
		// A tumble needs a lever between the centre and the line of the shot. A hit 20 to the side
		// has one. A hit at -20 along the shot, or at the centre itself, has none and must leave
		// the rotation alone instead of normalising a zero axis.
		bool tumbles;
	} cases[] = {
		{"crash and burn falls", "MODE_DeathCrashBurn", {0, 20, 0}, up * -0.55f, 0.0f, 0.0f, false},
		{"ping off along the shot", "MODE_DeathPingOff", {0, 20, 0},
			EAST * (0.25f * 2.0f * pingShare) - up * 0.25f, 0.0f, 0.0f, true},
		{"ping off through the centre does not tumble", "MODE_DeathPingOff", {-20, 0, 0},
			EAST * (0.25f * 2.0f * pingShare) - up * 0.25f, 0.0f, 0.0f, false},
		{"ping off struck at the centre", "MODE_DeathPingOff", {0, 0, 0},
			EAST * (0.25f * 2.0f * pingShare) - up * 0.25f, 0.0f, 0.0f, false},
		{"psycho spins up", "MODE_DeathPsycho", {0, 20, 0}, {}, 3.0f - 3.0f * psychoShare,
			0.5f - 0.5f * psychoShare, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_state = zoxMorvaneEnemy::STATE_DYING;
		enemy->m_fShield = 0.0f;
		brain.SetMode(c.mode);
		brain.m_fModeTime = 100.0f;
		enemy->m_damageInfo.origin = enemy->m_vOrigin;
		enemy->m_damageInfo.point = enemy->m_vOrigin + c.hitPoint;
		enemy->m_damageInfo.direction = EAST;
		enemy->m_damageInfo.damage = 10.0f;
		enemy->m_damageInfo.force = 2.0f;
		enemy->m_vPush = zoxVec3();
		// Starts from no rotation, so whatever the tick adds is the tumble itself.
		enemy->m_pendingRotation = zoxQuat();
		enemy->m_controlFlags = 0;
		// Only the mode runs here. A move afterwards would keep just half of the push, and the
		// figures in the table would no longer match.
		brain.RunCurrentMode();
		EXPECT_EQ(enemy->m_state, zoxMorvaneEnemy::STATE_DYING);
		EXPECT_NEAR(enemy->m_vPush.x, c.push.x, 1e-4f);
		EXPECT_NEAR(enemy->m_vPush.y, c.push.y, 1e-4f);
		EXPECT_NEAR(enemy->m_vPush.z, c.push.z, 1e-4f);
		EXPECT_NEAR(enemy->m_fTurnYawSpeed, c.yaw, 1e-4f);
		EXPECT_NEAR(enemy->m_fTurnPitchSpeed, c.pitch, 1e-4f);
		const zoxQuat& q = enemy->m_pendingRotation;
		EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
		// The w of a rotation is the cosine of half its angle, so it is 1 when nothing turns and
		// smaller when something does.
		EXPECT_EQ(std::fabs(q.w) < 1.0f - 1e-9f, c.tumbles) << q.x << " " << q.y << " " << q.z << " " << q.w;
		enemy->Remove();
	}
}

// Modes -------------------------------------------------------------------------------------

TEST_F(FlyTest, AFriendInTheLineOfFireIsSidesteppedAwayFromTheAimOnceAThink) {
	const struct {
		const char* name;
		float yaw, pitch;
		// The restriction bits block one direction each: 0x2000 left, 0x4000 right, 0x8000 sinking
		// and 0x10000 rising. A blocked side makes the dodge go the opposite way instead of
		// dropping it.
		uint32_t restrictions;
		// A time of 10 reaches the limit and the brain thinks on this tick. 9 falls short and
		// nothing is decided.
		float thinkTime;  // the definition's is 10
		float avoidTime;
		// A positive yaw gives right and a negative one left; a positive pitch gives sinking and a
		// negative one rising. An angle of zero adds no bit for its axis, so a yaw of 10 with no
		// pitch is a purely sideways dodge.
		uint32_t dodge;
		// A new dodge runs for 15. One that is already running keeps its own 3, so a friend who
		// stays in the way does not extend it tick after tick.
		float avoidAfter;
	} cases[] = {
		{"aim right and down: right and sink", 10.0f, 5.0f, 0, 10.0f, 0.0f, 0x8 | 0x20, 15.0f},
		{"aim left and up: left and rise", -10.0f, -5.0f, 0, 10.0f, 0.0f, 0x4 | 0x10, 15.0f},
		{"right is restricted", 10.0f, 0.0f, 0x4000, 10.0f, 0.0f, 0x4, 15.0f},
		{"left is restricted", -10.0f, 0.0f, 0x2000, 10.0f, 0.0f, 0x8, 15.0f},
		{"rising is restricted", 0.0f, -5.0f, 0x10000, 10.0f, 0.0f, 0x20, 15.0f},
		{"sinking is restricted", 0.0f, 5.0f, 0x8000, 10.0f, 0.0f, 0x10, 15.0f},
		{"no think this tick", 10.0f, 5.0f, 0, 9.0f, 0.0f, 0, 0.0f},
		{"a dodge already running", 10.0f, 5.0f, 0, 10.0f, 3.0f, 0, 3.0f},
	};
	zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
	Fly& brain = *Brain(enemy);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		brain.SetMode("MODE_Idle");
		brain.m_fModeTime = 100.0f;
		// The flags are assigned outright, which leaves the brain not awake. The enemy therefore
		// stays where it is and the rows can share it.
		brain.m_flags = zoxMorvaneAIBrain::FLAG_FRIENDLY_IN_LINE;
		brain.m_fThinkTime = c.thinkTime;
		brain.m_fAvoidTime = c.avoidTime;
		brain.m_avoidFlags = 0;
		brain.m_aimData.yaw = c.yaw;
		brain.m_aimData.pitch = c.pitch;
		enemy->m_controlFlags = c.restrictions;
		brain.ProcessControl();
		EXPECT_EQ(brain.m_avoidFlags, c.dodge);
		EXPECT_FLOAT_EQ(brain.m_fAvoidTime, c.avoidAfter);
	}
}

// Sleeping holds back the movement alone. The mode still runs and its time counts down, so a brain
// that wakes does not resume with an old timer.
TEST_F(FlyTest, ABrainNotAwakeRunsItsModeButDoesNotMove) {
	for (const bool awake : {false, true}) {
		SCOPED_TRACE(awake);
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		brain.SetMode("MODE_Idle");
		brain.m_fModeTime = 5.0f;
		brain.m_flags = awake ? zoxMorvaneAIBrain::FLAG_AWAKE : 0u;
		// Thrust and yaw rate are given values that any move would change: a thrust of 4 carries
		// the enemy more than one unit, and damping alters the yaw rate of 4.
		enemy->m_vAxisSpeeds = zoxVec3(0, 4, 0);
		enemy->m_fTurnYawSpeed = 4.0f;
		const zoxVec3 from = enemy->m_vOrigin;
		brain.ProcessControl();
		// The mode time falls from 5 to 4 in both rows, so the mode ran whether or not the brain
		// was awake.
		EXPECT_FLOAT_EQ(brain.m_fModeTime, 4.0f);
		EXPECT_EQ((enemy->m_vOrigin - from).Unit() > 1.0f, awake);
		EXPECT_EQ(enemy->m_fTurnYawSpeed != 4.0f, awake);
		enemy->Remove();
	}
}

// Nodes along the middle of the first room, each linked both ways to the next.
class FlyNodesTest : public FlyTest {
protected:
	// Builds a chain of nodes in the order given. The list must not be empty, because the flags go
	// to node 0. The distances come last, since they are worked out from the links and would miss
	// any added later.
	void MakeNodes(std::initializer_list<zoxVec3> origins, uint16_t firstFlags = 0) {
		PathNodes(origins);
		// Starting at 1 pairs each node with the one before it. Both directions are added because
		// a link leads one way.
		for (uint32_t i = 1; i < origins.size(); ++i) {
			N(i - 1)->links.Add(N(i));
			N(i)->links.Add(N(i - 1));
		}
		N(0)->flags = firstFlags;
		level.m_cNodeManager.SetNetworkDistances();
	}
	zoxMorvaneNode* Node(uint32_t i) { return N(i); }
};

// An enemy that reaches the target's node without seeing the target should not go on searching for
// long. Its remaining time is cut to ten seconds, while a shorter time is left to run.
TEST_F(FlyNodesTest, MovingToATargetAtTheNodeItHasReachedCapsTheSearchAtTenSeconds) {
	MakeNodes({{500, 512, 256}, {800, 512, 256}});
	const struct {
		// 1000 is above the cap and is replaced by it. 300 is not, and simply loses its one tick
		// to become 299.
		float timer, after;
	} cases[] = {{1000.0f, Fly::TEN_SECONDS}, {300.0f, 299.0f}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.timer);
		Info().aiThinkRange = 0.0f;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		// Out of sight two rooms away, but at the enemy's node.
		zoxPuppet* bike = Ride(other, {2500, 512, 256}, WEST);
		// The node is assigned by hand. The bike is really far from node 0, and this makes the
		// enemy believe it has arrived where the target should be.
		bike->m_pNearestNode = Node(0);
		enemy->SetTarget(bike);
		enemy->m_dwNodeMask = 1;
		enemy->m_pNearestNode = Node(0);
		brain.SetMode("MODE_MoveToTarget");
		brain.m_pPathNode = Node(0);
		brain.m_fModeTime = c.timer;
		brain.m_flags = 0;
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveToTarget");
		EXPECT_FLOAT_EQ(brain.m_fModeTime, c.after);
		EXPECT_EQ(brain.m_pPathNode, Node(0));
		// The framework calls these once per test, so the loop calls them itself to give each row
		// a fresh level. Pointers from before this point are stale, and the nodes have to be built
		// again.
		TearDown();
		SetUp();
		MakeNodes({{500, 512, 256}, {800, 512, 256}});
	}
}

// The hold is tied to the node where the enemy spawned. While that node stays the nearest one the
// flyer hovers, and once another becomes nearest the hold ends for good and normal path flying
// begins.
TEST_F(FlyNodesTest, AnEnemyThatSpawnsAtAHoldNodeHangsThereUntilItsNearestNodeChanges) {
	MakeNodes({{500, 512, 256}, {900, 512, 256}}, zoxMorvaneNode::FLAG_DISABLED);
	zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
	Fly& brain = *Brain(enemy);
	enemy->m_dwNodeMask = 1;
	enemy->m_pNearestNode = Node(0);
	brain.m_bStartNodeHold = true;
	brain.SetMode("MODE_FollowPath");
	brain.m_flags = zoxMorvaneAIBrain::FLAG_AWAKE;
	// Well past the limit of 10, so a think is due at once and the hold is shown to survive it.
	brain.m_fThinkTime = 1000.0f;
	for (int tick = 0; tick < 3; ++tick) {
		brain.ProcessControl();
		// The mask covers the six thrust bits and the four turn bits. Restriction and bump bits
		// lie above it and may be set without counting as steering.
		EXPECT_EQ(enemy->m_controlFlags & 0x3ff, 0u) << "no steering, no thrust";
		EXPECT_EQ(brain.m_pPathNode, Node(0));
		EXPECT_TRUE(brain.m_bStartNodeHold);
	}
	enemy->m_pNearestNode = Node(1);
	// Two ticks pass before the check, which leaves room for the hold to be released and for a new
	// path node to be chosen.
	brain.ProcessControl();
	brain.ProcessControl();
	EXPECT_FALSE(brain.m_bStartNodeHold);
	EXPECT_EQ(brain.m_pPathNode, Node(1));
	EXPECT_NE(enemy->m_controlFlags & 0x3ff, 0u) << "steering to the node behind it";
}

// Init finds the nearest node and holds there only if that node is flagged as disabled. At a plain
// node the flyer starts on its route straight away.
TEST_F(FlyNodesTest, InitHoldsOnlyAtASpawnNodeThatRouteFindingSkips) {
	for (const uint16_t flags : {uint16_t(0), zoxMorvaneNode::FLAG_DISABLED}) {
		SCOPED_TRACE(flags);
		MakeNodes({{500, 512, 256}, {900, 512, 256}}, flags);
		zoxMorvaneEnemy* enemy = PlaceFly({510, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_dwNodeMask = 1;
		// Cleared so that Init has to do the search. From 510 the nearer node is node 0 at 500,
		// ten units away, and not node 1 at 900.
		enemy->m_pNearestNode = nullptr;
		brain.Init();
		EXPECT_EQ(enemy->m_pNearestNode, Node(0));
		EXPECT_EQ(brain.m_bStartNodeHold, flags != 0);
		enemy->Remove();
		// The nodes are reset because the next pass builds its own pair with other flags.
		level.m_cNodeManager.ResetState();
	}
}

// The band an enemy keeps in a dog fight moves with the reach of the weapon it sees being fired.
// Each row puts the target at one distance and looks at which way the enemy thrusts.
TEST_F(FlyTest, DogFightingWithWeaponKnowledgeKeepsOutsideTheWeaponsReachButNeverCloserThan75) {
	primaryWeaponInfo_s weapon;
	const struct {
		const char* name;
		// A reach below the minimum range of 200 moves the band inwards: with 150 the enemy backs
		// off at 60, rests at 100 and closes in at 160. A reach of 300 moves it outwards, so 250
		// is too close and 450 is still accepted. With 0 the plain range of 200 to 400 applies.
		float reach;  // the weapon's minAIDistance; min and max range 200 and 400
		float distance;
		uint32_t thrust;
	} cases[] = {
		{"short reach: held from 75", 150.0f, 60.0f, Fly::CMD_BACKWARD},
		{"short reach: 100 is far enough", 150.0f, 100.0f, 0u},
		{"short reach: beyond its own reach closes in", 150.0f, 160.0f, Fly::CMD_FORWARD},
		{"long reach: kept beyond it", 300.0f, 250.0f, Fly::CMD_BACKWARD},
		{"long reach: within the widened band", 300.0f, 450.0f, 0u},
		{"reach equal to min range", 200.0f, 190.0f, Fly::CMD_BACKWARD},
		{"no reach: the definition's band", 0.0f, 100.0f, Fly::CMD_BACKWARD},
	};
	Info().aiFlags = ENEMY_AI_WEAPON_KNOWLEDGE;
	Info().minRange = 200.0f;
	Info().maxRange = 400.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The record is declared outside the loop because the brain is given a pointer to it and
		// reads the reach through that pointer.
		weapon.minAIDistance = c.reach;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		zoxPuppet* bike = Ride(other, {500 + c.distance, 512, 256}, WEST);
		enemy->SetTarget(bike);
		brain.SetMode("MODE_DogFight");
		// All three conditions matter: the brain is awake, it sees the target, and the target is
		// firing its primary. The seen weapon below supplies the reach.
		brain.m_flags = zoxMorvaneAIBrain::FLAG_AWAKE | zoxMorvaneAIBrain::FLAG_SEES_TARGET |
			zoxMorvaneAIBrain::FLAG_TARGET_FIRING_PRIMARY;
		brain.m_pSeenPrimary = &weapon;
		brain.m_fThinkTime = 1000.0f;
		brain.m_fAvoidTime = 0.0f;
		enemy->m_controlFlags = 0;
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), "MODE_DogFight");
		// Only forward and backward are compared, since a dog fight may also turn or slide on the
		// same tick.
		EXPECT_EQ(enemy->m_controlFlags & (Fly::CMD_FORWARD | Fly::CMD_BACKWARD), c.thrust);
		TearDown();
		SetUp();
		// SetUp has put the definition back to its defaults, so the settings made before the loop
		// are repeated for the next row.
		Info().aiFlags = ENEMY_AI_WEAPON_KNOWLEDGE;
		Info().minRange = 200.0f;
		Info().maxRange = 400.0f;
	}
}

// The wingling ------------------------------------------------------------------------------

TEST_F(FlyTest, AWinglingRidesItsLeaderUntilTheLeaderIsAtHalfShieldOrGone) {
	const struct {
		const char* name;
		// Half of 100 is the border and counts as broken: 50.5 still carries the wingling, exactly
		// 50 releases it.
		float leaderShield;  // of the definition's 100
		bool removed;
		bool rides;
	} cases[] = {
		{"full shield", 100.0f, false, true},
		{"just above half", 50.5f, false, true},
		{"exactly half", 50.0f, false, false},
		{"removed", 100.0f, true, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().brainClass = "zoxMorvaneAIBrainFly";
		zoxMorvaneEnemy* leader = PlaceFly({500, 512, 256}, EAST, 0);
		// Both enemies share one definition, so the class is switched between the two placements.
		// The leader, already placed, keeps its flying brain.
		Info().brainClass = "zoxMorvaneAIBrainWingling";
		Info().radius = 30.0f;
		zoxMorvaneEnemy* wingling = Place({500, 700, 256}, EAST, 1);
		auto* brain = dynamic_cast<zoxMorvaneAIBrainWingling*>(wingling->m_pBrain.Get());
		ASSERT_NE(brain, nullptr);
		EXPECT_FALSE(brain->CanFreeze());
		wingling->m_pLeader = leader;
		// The offset is given in the leader's own axes and is turned by the leader's rotation
		// below to find the slot.
		wingling->m_vLeaderOffset = zoxVec3(0, 0, 100);
		leader->m_fShield = c.leaderShield;
		if (c.removed) {
			leader->Remove();
		}
		brain->SetMode("MODE_Formation");
		brain->m_fThinkTime = 1000.0f;
		brain->RunCurrentMode();
		if (c.rides) {
			EXPECT_STREQ(brain->CurrentModeName(), "MODE_Formation");
			// While it rides, the wingling has no radius. Overlapping enemies with a zero radius
			// are not shoved, so it does not push its leader away while sitting on top of it.
			EXPECT_EQ(wingling->m_fRadius, 0.0f);
			const zoxVec3 slot = leader->m_vOrigin + leader->m_rotation.TransformPoint(zoxVec3(0, 0, 100));
			EXPECT_NEAR((wingling->m_vOrigin - slot).Unit(), 0.0f, 1e-3f);
		} else {
			EXPECT_STREQ(brain->CurrentModeName(), "MODE_DogFight");
			// On release it gets the definition's radius back and is solid again, and the leader
			// is let go so that it cannot return to the formation.
			EXPECT_EQ(wingling->m_fRadius, 30.0f);
			EXPECT_EQ(wingling->m_pLeader.Get(), nullptr);
			EXPECT_FLOAT_EQ(wingling->m_fAnimRate, 0.5f);
		}
		TearDown();
		SetUp();
	}
}

// Scan --------------------------------------------------------------------------------------

// A scan decides in one tick: a player in view, or heard (the rooms between
// counted), and in clear sight is hunted; one hidden behind rock is hunted
// only by an enemy already hunting something, when the player found and the
// enemy both know a path node to route by.
TEST_F(FlyNodesTest, AScanHuntsAPlayerSeenOrHeardInSightOrOneItCanRouteTo) {
	enum hunting_e { NONE, KNOWS_NODE, KNOWS_NO_NODE };
	const struct {
		const char* name;
		// Hearing adds something for each room crossed. At 1500 and 1200 both are in one room and
		// a shot 300 away is heard, while 1100 and 900 are closer together but lie in different
		// rooms, and the shot goes unnoticed.
		float enemyX, bikeX;  // along the rooms' middle line; the enemy faces east
		float noise;
		bool rock;            // rock between them
		hunting_e hunting;    // what the enemy hunts already: nothing, or a rock knowing a node or not
		// Routing needs a node at both ends. If either the player or the enemy lacks one, the
		// hidden player is not hunted.
		bool bikeNode, enemyNode;
		bool hunts;
	} cases[] = {
		{"ahead in sight", 1500, 1900, 0, false, NONE, false, true, true},
		{"behind, silent", 1500, 1200, 0, false, NONE, false, true, false},
		{"behind, firing, within hearing", 1500, 1200, 1, false, NONE, false, true, true},
		{"behind, firing, heard only across a room", 1100, 900, 1, false, NONE, false, true, false},
		{"ahead, hidden, hunting nothing", 1500, 1900, 0, true, NONE, true, true, false},
		{"ahead, hidden, hunting; both know nodes", 1500, 1900, 0, true, KNOWS_NODE, true, true, true},
		{"ahead, hidden, hunting; the player knows no node", 1500, 1900, 0, true, KNOWS_NODE, false, true, false},
		{"ahead, hidden, hunting; the enemy knows no node", 1500, 1900, 0, true, KNOWS_NODE, true, false, false},
		{"ahead, hidden, hunting one without a node; the player found knows one", 1500, 1900, 0, true,
			KNOWS_NO_NODE, true, true, true},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		MakeNodes({{1500, 300, 256}, {1900, 300, 256}});
		zoxMorvaneEnemy* enemy = PlaceFly({c.enemyX, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		zoxPuppet* bike = Ride(other, {c.bikeX, 512, 256}, WEST);
		// A value above zero marks the player as having fired recently, which is what makes it
		// audible from behind.
		bike->m_fireRevealTime = c.noise;
		bike->m_pNearestNode = c.bikeNode ? Node(1) : nullptr;
		enemy->m_pNearestNode = c.enemyNode ? Node(0) : nullptr;
		if (c.rock) {
			// The rock sits halfway between the two, for example at 1700 for 1500 and 1900, and is
			// big enough to block the straight line.
			Rock({(c.enemyX + c.bikeX) * 0.5f, 512, 256}, 60.0f);
		}
		zoxMorvaneBGObject* hunted = nullptr;
		if (c.hunting != NONE) {
			// The earlier target stands off to the side, clear of the line being tested. That a
			// target exists is what matters; the last row shows that it need not know a node
			// itself.
			hunted = Rock({1500, 900, 256}, 10.0f);
			hunted->m_pNearestNode = c.hunting == KNOWS_NODE ? Node(0) : nullptr;
			enemy->SetTarget(hunted);
		}
		brain.SetMode("MODE_Scan");
		brain.RunCurrentMode();
		if (c.hunts) {
			EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveToTarget");
			EXPECT_EQ(enemy->GetTarget(), bike);
		} else {
			EXPECT_STREQ(brain.CurrentModeName(), "MODE_Idle");
			// Without a hunt the scan ends in idling, and the old target must go with it, or a
			// later tick would still treat the enemy as hunting.
			EXPECT_EQ(enemy->GetTarget(), nullptr) << "idling drops the target";
		}
		TearDown();
		SetUp();
	}
}

// Killing a mine -----------------------------------------------------------------------------

// Each tick of the mine hunt needs a fresh report of the mine; it turns onto
// the mine while a dodge runs and the mine is off its nose, and shoots when
// the mine is ahead or no dodge runs.
TEST_F(FlyTest, KillingAMineTurnsOntoItAndShootsItOnlyWhileItIsStillReported) {
	constexpr uint32_t REPORTED = zoxMorvaneAIBrain::FLAG_MINE_REPORTED;
	constexpr uint32_t DODGE = zoxMorvaneAIBrain::FLAG_DODGE_MINE;
	// The first mine lies 300 units dead ahead. The second is 288 units off to the left, far
	// enough from the nose to count as aside.
	const zoxVec3 ahead(800, 512, 256);
	const zoxVec3 aside(500, 800, 256);
	const struct {
		const char* name;
		// The dodge flag is what keeps the hunt going. The first row has only the report flag and
		// returns to the path.
		uint32_t flags;
		zoxVec3 mine;
		// The think takes one tick off the refire time before the shot is decided. A refire of 1
		// reaches 0 and shoots on this tick, while 2 becomes 1 and must wait.
		float avoidTime, refire;
		bool knockedOut;
		const char* mode;
		bool shoots;
		float avoidAfter;  // -1: the aim bits become the dodge and the timer stays
	} cases[] = {
		{"no fresh report: back to the path", REPORTED, ahead, 0, 0, false, "MODE_FollowPath", false, 0},
		{"ahead while dodging: shot, the dodge ends", REPORTED | DODGE, ahead, 5, 0, false, "MODE_KillMine", true, 0},
		{"aside while dodging: turns to it", REPORTED | DODGE, aside, 5, 0, false, "MODE_KillMine", false, -1},
		{"aside, no dodge running: shot", REPORTED | DODGE, aside, 0, 0, false, "MODE_KillMine", true, 0},
		{"ahead, its weapon knocked out", REPORTED | DODGE, ahead, 0, 0, true, "MODE_KillMine", false, 0},
		{"ahead, the refire still running", REPORTED | DODGE, ahead, 0, 2, false, "MODE_KillMine", false, 0},
		{"ahead, the refire running out this tick", REPORTED | DODGE, ahead, 0, 1, false, "MODE_KillMine", true, 0},
	};
	primaryWeaponInfo_s primary;
	Info().primaryFireRate = 10.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_pPrimaryWeapon = &primary;
		enemy->m_pLastPrimary = nullptr;
		// The bit is added with an or, so the flags the enemy received when placed stay as they
		// are.
		enemy->m_dwShipFlags |= c.knockedOut ? zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE : 0u;
		brain.SetMode("MODE_KillMine");
		brain.m_fThinkTime = 1000.0f;
		brain.m_flags = zoxMorvaneAIBrain::FLAG_AWAKE | c.flags;
		brain.m_vMinePosition = c.mine;
		brain.m_fAvoidTime = c.avoidTime;
		brain.m_avoidFlags = 0;
		brain.m_fPrimaryFireTime = c.refire;
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), c.mode);
		EXPECT_FALSE(brain.m_flags & (DODGE | REPORTED)) << "a report lasts one tick";
		EXPECT_EQ(enemy->m_pLastPrimary == &primary, c.shoots);
		if (c.shoots) {
			EXPECT_GE(brain.m_fPrimaryFireTime, 10.0f);
			EXPECT_LT(brain.m_fPrimaryFireTime, 20.0f);
		}
		if (c.avoidAfter < 0.0f) {
			EXPECT_NE(brain.m_aimData.aimFlags, 0u);
			// The turn bits of the aim serve as the dodge, so the running dodge steers the nose
			// onto the mine. Its timer goes from 5 to 4 instead of being cleared.
			EXPECT_EQ(brain.m_avoidFlags, brain.m_aimData.aimFlags);
			EXPECT_FLOAT_EQ(brain.m_fAvoidTime, c.avoidTime - 1.0f) << "the think's count down";
		} else {
			EXPECT_FLOAT_EQ(brain.m_fAvoidTime, c.avoidAfter);
		}
		if (std::string(c.mode) == "MODE_KillMine") {
			// The yaw goal follows the aim in every row that stays in the hunt, and there is no
			// forward thrust, so the enemy does not fly into the mine it is turning to.
			EXPECT_FLOAT_EQ(brain.m_fTurnYaw, brain.m_aimData.yaw);
			EXPECT_EQ(enemy->m_controlFlags & Fly::CMD_FORWARD, 0u) << "turning on the spot";
		}
		enemy->Remove();
	}
}

// Retreat -----------------------------------------------------------------------------------

// A retreat walks node by node away from the target's node until its time
// runs out, telling formation followers it is retreating all the while; one
// that has strayed off its network heads back to its last node there.
TEST_F(FlyNodesTest, ARetreatWalksAwayFromTheTargetsNodeUntilItsTimeRunsOut) {
	const struct {
		const char* name;
		bool target;
		float enemyX;
		// With no path node the retreat starts from the enemy's nearest node. It already stands
		// there at 500, so it moves straight on to node 0, the neighbour away from the target at
		// node 2.
		int pathNode;  // -1 none
		// A timer of 0 counts as just begun and is filled with the retreat time. A timer of 1 runs
		// down to 0 on this tick and ends the retreat.
		float timer;
		bool strayed;  // node 0 is off the enemy's network
		// Node 3 has no links, so no route leads to it. The enemy then forgets it and stays with
		// its current node, where it would otherwise look for the same impossible way each tick.
		int previous;  // its last node on its network: -1 none, 3 one it cannot reach
		const char* mode;
		int pathAfter;
		float timerAfter;  // -1: the retreat time
		int nearestAfter, previousAfter;
	} cases[] = {
		{"no target: back to the path", false, 500, 1, 100, false, -1, "MODE_FollowPath", 1, 100, 1, -1},
		{"first tick: from its node, away at once", true, 500, -1, 0, false, -1, "MODE_Retreat", 0, -1, 1, -1},
		{"at its node: on to the next away", true, 500, 1, 100, false, -1, "MODE_Retreat", 0, 99, 1, -1},
		{"on the way: keeps to its node", true, 700, 1, 100, false, -1, "MODE_Retreat", 1, 99, 1, -1},
		{"time up: back to the path", true, 700, 1, 1, false, -1, "MODE_FollowPath", 1, 0, 1, -1},
		{"strayed: back towards its network", true, 200, 0, 100, true, 1, "MODE_Retreat", 1, 99, 0, 1},
		{"strayed with no way back: forgets the way", true, 200, 0, 100, true, 3, "MODE_Retreat", 0, 99, 0, -1},
	};
	Info().aiRetreatTime = 300.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// A line of three nodes and one on its own.
		PathNodes({{200, 512, 256}, {500, 512, 256}, {800, 512, 256}, {500, 900, 256}});
		for (uint32_t i = 1; i < 3; ++i) {
			N(i - 1)->links.Add(N(i));
			N(i)->links.Add(N(i - 1));
		}
		// The enemy's mask is 1. Giving node 0 a mask of 2 puts it outside the enemy's network
		// although it is still linked to node 1.
		N(0)->networkMask = c.strayed ? 2 : 1;
		level.m_cNodeManager.SetNetworkDistances();
		zoxMorvaneEnemy* enemy = PlaceFly({c.enemyX, 512, 256}, WEST);
		Fly& brain = *Brain(enemy);
		enemy->m_dwNodeMask = 1;
		enemy->m_pNearestNode = Node(1);
		enemy->m_pPreviousNode = c.previous < 0 ? nullptr : Node(static_cast<uint32_t>(c.previous));
		if (c.target) {
			zoxPuppet* bike = Ride(other, {900, 512, 256}, WEST);
			bike->m_pNearestNode = Node(2);
			enemy->SetTarget(bike);
		}
		brain.SetMode("MODE_Retreat");
		brain.m_fThinkTime = 1000.0f;
		brain.m_pPathNode = c.pathNode < 0 ? nullptr : Node(static_cast<uint32_t>(c.pathNode));
		brain.m_fModeTime = c.timer;
		// Cleared so that the retreat has to raise it. It is expected even in the rows that end
		// the retreat on this very tick.
		brain.m_bRetreating = false;
		brain.RunCurrentMode();
		EXPECT_TRUE(brain.m_bRetreating);
		EXPECT_STREQ(brain.CurrentModeName(), c.mode);
		// The node and timer columns are compared only while the retreat goes on, since following
		// a path manages those values in its own way.
		if (std::string(c.mode) == "MODE_Retreat") {
			EXPECT_EQ(brain.m_pPathNode, Node(static_cast<uint32_t>(c.pathAfter)));
			EXPECT_FLOAT_EQ(brain.m_fModeTime, c.timerAfter < 0.0f ? Info().aiRetreatTime : c.timerAfter);
			EXPECT_EQ(enemy->m_pNearestNode, Node(static_cast<uint32_t>(c.nearestAfter)));
			EXPECT_EQ(enemy->m_pPreviousNode,
				c.previousAfter < 0 ? nullptr : Node(static_cast<uint32_t>(c.previousAfter)));
		}
		// The next control tick starts by forgetting it.
		brain.SetMode("MODE_Idle");
		brain.m_fModeTime = 100.0f;
		brain.ProcessControl();
		// The flag holds for one tick. A retreat must raise it again each time, so followers stop
		// seeing it as soon as the mode changes.
		EXPECT_FALSE(brain.m_bRetreating);
		TearDown();
		SetUp();
		Info().aiRetreatTime = 300.0f;
	}
}

// Formation ---------------------------------------------------------------------------------

// A follower thrusts along each of its own axes towards its slot beside the
// leader once the slot is more than three quarters of its radius (40) away
// along that axis and in all.
TEST_F(FlyTest, AFormationFollowerThrustsAlongItsOwnAxesTowardsItsSlot) {
	const struct {
		const char* name;
		// Three quarters of 40 is 30. A distance of 50 on an axis thrusts and 25 does not. With 20
		// on all three axes the slot is about 34.6 away in all, yet no single axis passes 30, so
		// nothing happens.
		float right, forward, up;  // the slot from the follower, in its own axes
		uint32_t thrust;
	} cases[] = {
		{"right", 50, 0, 0, Fly::CMD_RIGHT},
		{"left", -50, 0, 0, Fly::CMD_LEFT},
		{"ahead", 0, 50, 0, Fly::CMD_FORWARD},
		{"behind", 0, -50, 0, Fly::CMD_BACKWARD},
		{"above", 0, 0, 50, Fly::CMD_RISE},
		{"below", 0, 0, -50, Fly::CMD_SINK},
		{"right, behind and above", 50, -50, 50, Fly::CMD_RIGHT | Fly::CMD_BACKWARD | Fly::CMD_RISE},
		{"within reach", 25, 0, 0, 0},
		{"out of reach, but near on every axis", 20, 20, 20, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* follower = PlaceFly({500, 512, 256}, EAST, 1);
		// The follower is placed first because the slot is built from its own axes. The leader is
		// then put exactly on that point with a zero offset, so the slot and the leader's position
		// are the same.
		const zoxVec3 slot = follower->m_vOrigin + follower->Right() * c.right + follower->Forward() * c.forward +
			follower->Up() * c.up;
		zoxMorvaneEnemy* leader = PlaceFly(slot, EAST, 0);
		follower->m_pLeader = leader;
		follower->m_vLeaderOffset = zoxVec3();
		Fly& brain = *Brain(follower);
		brain.SetMode("MODE_Formation");
		brain.m_fThinkTime = 1000.0f;
		brain.m_fAvoidTime = 0.0f;
		follower->m_controlFlags = 0;
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), "MODE_Formation");
		// The mask keeps the six thrust bits. Turn bits may also be set, because the follower
		// steers while it closes in.
		EXPECT_EQ(follower->m_controlFlags & 0x3f, c.thrust);
		follower->Remove();
		leader->Remove();
	}
}

// A follower keeps its slot and looks where the leader goes, fires at a
// target it sees, dodges with nothing but the dodge, and leaves the
// formation when the leader is gone or retreating.
TEST_F(FlyTest, AFormationFollowerFiresDodgesAndBreaksOffAsItsLeaderAndTargetAllow) {
	constexpr uint32_t SEES = zoxMorvaneAIBrain::FLAG_SEES_TARGET;
	constexpr uint32_t KNOWN = zoxMorvaneAIBrain::FLAG_TARGET_KNOWN;
	constexpr uint32_t FRIEND = zoxMorvaneAIBrain::FLAG_FRIENDLY_IN_LINE;
	enum leader_e { LEADS, NONE, REMOVED, RETREATING };
	const struct {
		const char* name;
		leader_e leader;
		uint32_t flags;
		bool knockedOut;
		float avoidTime, secondaryTimer;
		const char* mode;
		bool primary, secondary;
	} cases[] = {
		{"no leader, target unseen: the path", NONE, 0, false, 0, 0, "MODE_FollowPath", false, false},
		{"no leader, target known: a dog fight", NONE, KNOWN, false, 0, 0, "MODE_DogFight", false, false},
		{"leader removed, target seen: a dog fight", REMOVED, SEES, false, 0, 0, "MODE_DogFight", false, false},
		{"leader retreating: the path", RETREATING, 0, false, 0, 0, "MODE_FollowPath", false, false},
		{"target seen: both weapons", LEADS, SEES, false, 0, 0, "MODE_Formation", true, true},
		{"target seen, the secondary's refire running", LEADS, SEES, false, 0, 2, "MODE_Formation", true, false},
		{"target seen, a friend in the way", LEADS, SEES | FRIEND, false, 0, 0, "MODE_Formation", false, false},
		{"target seen, its weapon knocked out", LEADS, SEES, true, 0, 0, "MODE_Formation", false, false},
		{"target only known", LEADS, KNOWN, false, 0, 0, "MODE_Formation", false, false},
		{"dodging", LEADS, 0, false, 5, 0, "MODE_Formation", false, false},
	};
	primaryWeaponInfo_s primary;
	secondaryWeaponInfo_s secondary;
	Info().primaryFireRate = 10.0f;
	Info().secondaryFireRate = 20.0f;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// The leader faces north, 300 to the follower's left; the follower faces east.
		zoxMorvaneEnemy* leader = PlaceFly({500, 812, 256}, zoxVec3(0, 1, 0), 0);
		zoxMorvaneEnemy* follower = PlaceFly({500, 512, 256}, EAST, 1);
		Fly& brain = *Brain(follower);
		follower->m_pPrimaryWeapon = &primary;
		follower->m_pSecondaryWeapon = &secondary;
		follower->m_pLastPrimary = nullptr;
		follower->m_pLastSecondary = nullptr;
		follower->m_dwShipFlags |= c.knockedOut ? zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE : 0u;
		// A follower takes up its leader's target.
		zoxPuppet* bike = Ride(other, {900, 512, 256}, WEST);
		leader->SetTarget(bike);
		follower->SetTarget(bike);
		// The leader is placed in every row, but in the row without one the follower is simply not
		// attached to it.
		if (c.leader != NONE) {
			follower->m_pLeader = leader;
			follower->m_vLeaderOffset = zoxVec3();
		}
		Brain(leader)->m_bRetreating = c.leader == RETREATING;
		if (c.leader == REMOVED) {
			leader->Remove();
		}
		brain.SetMode("MODE_Formation");
		brain.m_fThinkTime = 1000.0f;
		brain.m_flags = zoxMorvaneAIBrain::FLAG_AWAKE | c.flags;
		brain.m_fAvoidTime = c.avoidTime;
		// A dodge is stored in every row, but it should take effect only where the avoid time is
		// above zero.
		brain.m_avoidFlags = Fly::CMD_RISE | Fly::CMD_LEFT;
		brain.m_fPrimaryFireTime = 0.0f;
		brain.m_fSecondaryFireTime = c.secondaryTimer;
		// A bump and a restriction are present beforehand. The exact comparison below shows that a
		// dodge replaces the whole set of flags and does not add to it.
		follower->m_controlFlags = Fly::CMD_BUMPED | 0x2000;
		PathNodes({{100, 100, 100}});
		// A path node is planted so that the test can see whether a target makes the follower drop
		// it.
		brain.m_pPathNode = N(0);
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), c.mode);
		if (c.leader == REMOVED) {
			EXPECT_EQ(follower->m_pLeader.Get(), nullptr) << "the removed leader is let go";
		}
		EXPECT_EQ(follower->m_pLastPrimary == &primary, c.primary);
		EXPECT_EQ(follower->m_pLastSecondary == &secondary, c.secondary);
		// Once the follower has left the formation, the aim and dodge checks no longer apply. The
		// row cleans up by itself here because continue skips the removal at the end.
		if (std::string(c.mode) != "MODE_Formation") {
			follower->Remove();
			leader->Remove();
			continue;
		}
		EXPECT_EQ(brain.m_pPathNode == nullptr, (c.flags & (SEES | KNOWN)) != 0) << "a target drops the path";
		if (c.avoidTime > 0.0f) {
			EXPECT_EQ(follower->m_controlFlags, Fly::CMD_RISE | Fly::CMD_LEFT) << "the dodge alone";
		} else if (c.flags & SEES) {
			// Aimed at the target dead ahead.
			EXPECT_NEAR(brain.m_aimData.yaw, 0.0f, 1.0f);
		} else {
			// Aimed far ahead of the leader: off to the follower's left.
			const zoxVec3 far = leader->m_vOrigin + leader->Forward() * Fly::FORMATION_LOOK_AHEAD;
			const zoxVec3 to = far - follower->m_vOrigin;
			// The leader stands directly north and looks north, so the far point is straight to
			// the left of the east-facing follower, whatever the look-ahead distance. The yaw is
			// -90 degrees, since left is negative.
			const float yaw = std::atan2(to.Dot(follower->Right()), to.Dot(follower->Forward())) / DEGREES;
			EXPECT_NEAR(brain.m_aimData.yaw, yaw, 0.5f);
			EXPECT_FLOAT_EQ(brain.m_fTurnYaw, brain.m_aimData.yaw);
		}
		follower->Remove();
		leader->Remove();
	}
}

// Following a path --------------------------------------------------------------------------

// On its path a flyer shoots at a target it sees unless it hangs at a hold
// node; hunters break off to fight or search; mines are shot, flown round or
// dropped at the nodes that ask for them.
TEST_F(FlyNodesTest, FollowingAPathItShootsHuntsAndHandlesMinesAsItsSwitchesSay) {
	constexpr uint32_t SEES = zoxMorvaneAIBrain::FLAG_SEES_TARGET;
	constexpr uint32_t KNOWN = zoxMorvaneAIBrain::FLAG_TARGET_KNOWN;
	constexpr uint32_t DODGE = zoxMorvaneAIBrain::FLAG_DODGE_MINE;
	const struct {
		const char* name;
		uint32_t aiFlags;
		bool target;
		uint32_t flags;
		// 0x20 on the path node marks it as a hold node, and 0x02 on the nearest node asks for
		// mines to be dropped. The two are read from different nodes, so they are set separately.
		uint16_t pathFlags, nearestFlags;
		float avoidTime, secondaryTimer;
		const char* mode;
		bool primary, secondary;
		// With a target the timer loses one tick on the path, 5 to 4. Without one it runs only
		// where mines may be dropped, 3 to 2, and stands still while dodging or at a plain node. A
		// row that leaves the path for another mode keeps its 5.
		float secondaryAfter;  // -1: a fresh refire
		int pathAfter;         // -1: the alternate way, -2: not checked
	} cases[] = {
		{"sees: shoots on the way", 0, true, SEES, 0, 0, 0, 5, "MODE_FollowPath", true, false, 4, 2},
		{"sees from a hold node: holds fire", 0, true, SEES, 0x20, 0, 0, 5, "MODE_FollowPath", false, false, 4, -2},
		{"does not see: holds fire", 0, true, 0, 0, 0, 0, 5, "MODE_FollowPath", false, false, 4, 2},
		{"a hunter that sees: dog fight", ENEMY_AI_ATTACK_FIND, true, SEES, 0, 0, 0, 5, "MODE_DogFight", false, false,
			5, -2},
		{"a hunter that knows: search", ENEMY_AI_ATTACK_FIND, true, KNOWN, 0, 0, 0, 5, "MODE_MoveToTarget", false,
			false, 5, -2},
		{"a mine to shoot", ENEMY_AI_ATTACK_MINES, false, DODGE, 0, 0, 5, 5, "MODE_KillMine", false, false, 5, -2},
		{"a mine to fly round", ENEMY_AI_AVOID_MINES, false, DODGE, 0, 0, 0, 5, "MODE_FollowPath", false, false, 5,
			-1},
		{"dropping: the refire runs out", ENEMY_AI_DROP_MINES, false, 0, 0, 0x02, 0, 1, "MODE_FollowPath", false,
			true, -1, 2},
		{"dropping: the refire still runs", ENEMY_AI_DROP_MINES, false, 0, 0, 0x02, 0, 3, "MODE_FollowPath", false,
			false, 2, 2},
		{"dropping: not while dodging", ENEMY_AI_DROP_MINES, false, 0, 0, 0x02, 4, 1, "MODE_FollowPath", false,
			false, 1, 2},
		{"dropping: not at a plain node", ENEMY_AI_DROP_MINES, false, 0, 0, 0, 0, 1, "MODE_FollowPath", false,
			false, 1, 2},
	};
	primaryWeaponInfo_s primary;
	secondaryWeaponInfo_s secondary;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// A junction at 500 with ways west, east (the path) and north.
		PathNodes({{200, 512, 256}, {500, 512, 256}, {800, 512, 256}, {500, 900, 256}});
		// The three outer nodes link to node 1 but not to each other, so the junction is the place
		// where another way can be chosen.
		for (uint32_t i : {0u, 2u, 3u}) {
			N(1)->links.Add(N(i));
			N(i)->links.Add(N(1));
		}
		level.m_cNodeManager.SetNetworkDistances();
		// Set inside the loop because each row has its own switches and SetUp restores the
		// definition after every row.
		Info().aiFlags = c.aiFlags;
		Info().primaryFireRate = 10.0f;
		Info().secondaryFireRate = 20.0f;
		zoxMorvaneEnemy* enemy = PlaceFly({500, 512, 256}, EAST);
		Fly& brain = *Brain(enemy);
		enemy->m_pPrimaryWeapon = &primary;
		enemy->m_pSecondaryWeapon = &secondary;
		enemy->m_pLastPrimary = nullptr;
		enemy->m_pLastSecondary = nullptr;
		enemy->m_dwNodeMask = 1;
		enemy->m_pNearestNode = N(1);
		N(1)->flags = c.nearestFlags;
		N(2)->flags = c.pathFlags;
		if (c.target) {
			enemy->SetTarget(Ride(other, {1000, 512, 256}, WEST));
		}
		brain.SetMode("MODE_FollowPath");
		brain.m_fThinkTime = 1000.0f;
		brain.m_flags = zoxMorvaneAIBrain::FLAG_AWAKE | c.flags;
		brain.m_pPathNode = N(2);
		// A running dodge blocks the dropping of mines but not the change to shooting at one,
		// which clears the time to 0 so that the mine hunt starts without a dodge.
		brain.m_fAvoidTime = c.avoidTime;
		brain.m_fPrimaryFireTime = 0.0f;
		brain.m_fSecondaryFireTime = c.secondaryTimer;
		enemy->m_controlFlags = 0;
		brain.RunCurrentMode();
		EXPECT_STREQ(brain.CurrentModeName(), c.mode);
		EXPECT_EQ(enemy->m_pLastPrimary == &primary, c.primary);
		EXPECT_EQ(enemy->m_pLastSecondary == &secondary, c.secondary);
		if (c.secondaryAfter < 0.0f) {
			EXPECT_GE(brain.m_fSecondaryFireTime, 20.0f);
			EXPECT_LT(brain.m_fSecondaryFireTime, 40.0f);
		} else {
			EXPECT_FLOAT_EQ(brain.m_fSecondaryFireTime, c.secondaryAfter);
		}
		if (std::string(c.mode) == "MODE_KillMine") {
			EXPECT_FLOAT_EQ(brain.m_fAvoidTime, 0.0f);
		}
		if (c.pathAfter == -1) {
			// Coming from the east path, both the west and the north node are acceptable, so the
			// test does not depend on which is picked.
			EXPECT_TRUE(brain.m_pPathNode == N(0) || brain.m_pPathNode == N(3)) << "another way than east";
			// Changing the route settles the warning, so the flag is cleared and the next tick
			// does not change direction again. There is no thrust on this tick, which keeps the
			// enemy from drifting on towards the mine.
			EXPECT_FALSE(brain.m_flags & DODGE);
			EXPECT_EQ(enemy->m_controlFlags & Fly::CMD_FORWARD, 0u);
		} else if (c.pathAfter >= 0) {
			EXPECT_EQ(brain.m_pPathNode, N(static_cast<uint32_t>(c.pathAfter)));
			EXPECT_TRUE(enemy->m_controlFlags & Fly::CMD_FORWARD) << "on towards the node ahead";
		}
		TearDown();
		SetUp();
	}
}

// Saved form --------------------------------------------------------------------------------

TEST_F(FlyTest, TheStartNodeHoldIsReadOnlyFromSavesOf141AndLater) {
	const struct {
		// Versions are compared part by part, starting with the major number. 1.5.0 is later than
		// 1.4.1 although its build number is smaller, and 0.9.9 is earlier although its other
		// parts are larger.
		int32_t major, minor, build;
		bool hold;
	} cases[] = {{1, 4, 0, false}, {1, 4, 1, true}, {1, 5, 0, true}, {0, 9, 9, false}};
	zoxSaveManagerLocal& saves = zoxSaveManagerLocal::Get();
	for (const auto& c : cases) {
		SCOPED_TRACE(c.minor * 10 + c.build);
		Fly saved;
		// The saved values differ from zero and false, so a field that is not read back can be
		// noticed.
		saved.m_fMoveRestrictTime = 7.0f;
		saved.m_bRetreating = true;
		saved.m_bStartNodeHold = true;
		zoxArchive archive;
		archive.Init();
		saved.Serialize(archive);
		// Moves the archive back to the start, so that the same object just written to can be read
		// from its first block.
		archive.m_nCurrentBlock = -1;
		// The version is changed after writing and before reading, since it is the reading side
		// that depends on it.
		saves.SetSaveVersion(c.major, c.minor, c.build);
		Fly read;
		// Starts out true, so the rows for older saves show that reading actively resets the hold
		// and does not merely leave the field alone.
		read.m_bStartNodeHold = true;
		read.Deserialize(archive);
		EXPECT_FLOAT_EQ(read.m_fMoveRestrictTime, 7.0f);
		EXPECT_TRUE(read.m_bRetreating);
		EXPECT_EQ(read.m_bStartNodeHold, c.hold);
	}
	// The save manager is shared by the whole test program. Without this, tests that run later
	// would read their archives as if they came from version 0.9.9.
	saves.SetSaveVersion(zoxSaveManagerLocal::GAME_VERSION_MAJOR, zoxSaveManagerLocal::GAME_VERSION_MINOR,
		zoxSaveManagerLocal::GAME_VERSION_BUILD);
}

} // namespace
