// The turret brain: a sentry in the first of the chain of three rooms
// (1024 units each along x, joined by openings at y 384..640, z 0..384)
// opening, firing and closing around the client's bike, its freezing and
// its answer to its guns firing.
#include "game/enemy/zoxMorvaneAIBrainTurret.h"

#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxCheatFlags.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace EnemiesInRooms;
using Turret = zoxMorvaneAIBrainTurret;

constexpr const char* SENTRY = "turretTestSentry";
// The least time between two sight checks while firing, in ticks.
constexpr float SHORTEST_CHECK = 900.0f / 71.0f;
const zoxVec3 POST(200, 512, 256);
const zoxVec3 AHEAD(700, 512, 256);
const zoxVec3 BETWEEN(450, 512, 256);

class TurretTest : public EnemiesInRoomsTest {
protected:
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		animSeqSet_t& sequences = g_cAnimSeqs.m_sets.FindAdd(SENTRY);
		sequences.Init(5);
		sequences[Turret::SEQ_CLOSED] = animSeq_s{0.0f, 0.0f};
		sequences[Turret::SEQ_OPENING] = animSeq_s{0.0f, 10.0f};
		sequences[Turret::SEQ_OPEN] = animSeq_s{10.0f, 10.0f};
		sequences[Turret::SEQ_CLOSING] = animSeq_s{10.0f, 20.0f};
		sequences[Turret::SEQ_FIRING] = animSeq_s{20.0f, 24.0f};
		Info().brainClass = "zoxMorvaneAIBrainTurret";
		Info().animSeqDefinition = SENTRY;
		Info().aiScanTime = 0.0f;
		Info().aiIdleTime = 0.0f;
	}
	void TearDown() override {
		game.SetCheatFlags(0);
		EnemiesInRoomsTest::TearDown();
		g_cAnimSeqs.m_sets.RemoveValue(SENTRY);
	}
	animSeq_s& Sequence(int32_t index) { return (*g_cAnimSeqs.m_sets.Find(SENTRY))[static_cast<uint32_t>(index)]; }
	zoxMorvaneEnemy* Sentry(const char* mode = "MODE_Idle") {
		zoxMorvaneEnemy* enemy = Place(POST, EAST);
		enemy->m_pBrain->SetMode(mode);
		enemy->m_pBrain->m_fModeTime = 0.0f;
		return enemy;
	}
	static std::string Mode(const zoxMorvaneEnemy* enemy) { return enemy->m_pBrain->CurrentModeName(); }
	// The time a sight check sets: a quarter second and 0 to 11 whole ticks.
	static void ExpectCheckTimer(float timer) {
		EXPECT_GE(timer, SHORTEST_CHECK);
		EXPECT_LE(timer, SHORTEST_CHECK + 11.0f);
		const float whole = timer - SHORTEST_CHECK;
		EXPECT_NEAR(whole, std::round(whole), 1e-4f);
	}
};

TEST_F(TurretTest, ItOpensOnSeeingAPlayerFiresWhileTheSightHoldsAndClosesWhenItIsCut) {
	// Idle long enough to be seen idling once closed again.
	Info().aiIdleTime = 50.0f;
	zoxPuppet* bike = Ride(client, AHEAD, WEST);
	zoxMorvaneEnemy* enemy = Sentry();
	zoxMorvaneAIBrain& brain = *enemy->m_pBrain;
	EXPECT_EQ(enemy->m_fAnimRate, 2.0f);

	// Closed, awake, it scans; seeing the bike it starts opening.
	enemy->Tick();
	EXPECT_EQ(Mode(enemy), "MODE_Scan");
	EXPECT_EQ(enemy->m_animSeq, Turret::SEQ_CLOSED);
	enemy->Tick();
	ASSERT_EQ(Mode(enemy), "MODE_Fire");
	EXPECT_EQ(enemy->m_animSeq, Turret::SEQ_OPENING);
	EXPECT_EQ(enemy->GetTarget(), bike);
	EXPECT_TRUE(brain.m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET);
	ExpectCheckTimer(brain.m_fModeTime);

	// The opening plays out (10 frames at 2 a tick) before the timer runs.
	const float opened = brain.m_fModeTime;
	for (int i = 0; i < 3; ++i) {
		enemy->Tick();
	}
	EXPECT_EQ(brain.m_fModeTime, opened);
	EXPECT_TRUE(enemy->m_bAnimating);

	// Firing: the sight is checked only when the timer has run out.
	int checks = 0;
	for (int i = 0; i < 120; ++i) {
		const float before = brain.m_fModeTime;
		const bool opening = enemy->m_bAnimating;
		enemy->Tick();
		ASSERT_EQ(Mode(enemy), "MODE_Fire") << "tick " << i;
		if (before == 0.0f) {
			++checks;
			ExpectCheckTimer(brain.m_fModeTime);
		} else if (!opening) {
			EXPECT_EQ(brain.m_fModeTime, before - 1.0f > 0.0f ? before - 1.0f : 0.0f);
		}
	}
	EXPECT_GE(checks, 120 / 25);
	EXPECT_LE(checks, 120 / 13 + 1);

	// A wall of rock cuts the sight: it keeps firing until its next check.
	while (brain.m_fModeTime < 1.0f) {
		enemy->Tick();
	}
	Rock(BETWEEN, 60.0f);
	int ticks = 0;
	while (Mode(enemy) == "MODE_Fire" && ticks < 30) {
		const float before = brain.m_fModeTime;
		enemy->Tick();
		++ticks;
		if (Mode(enemy) != "MODE_Fire") {
			EXPECT_EQ(before, 0.0f);
		}
	}
	ASSERT_EQ(Mode(enemy), "MODE_Scan");
	EXPECT_EQ(enemy->m_animSeq, Turret::SEQ_CLOSING);
	EXPECT_FALSE(brain.m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET);

	// Closed again, it sees nothing in clear sight and idles.
	for (int i = 0; i < 8; ++i) {
		enemy->Tick();
	}
	EXPECT_EQ(Mode(enemy), "MODE_Idle");
	EXPECT_EQ(enemy->m_animSeq, Turret::SEQ_CLOSED);
	EXPECT_EQ(enemy->GetTarget(), nullptr);
}

TEST_F(TurretTest, AScanOpensOnlyForAPlayerInItsViewConeAndInClearSight) {
	const struct {
		const char* name;
		zoxVec3 bike;
		bool rock;
		bool opens;
	} cases[] = {
		{"ahead in clear sight", AHEAD, false, true},
		{"ahead behind rock", AHEAD, true, false},
		{"behind it", {100, 512, 256}, false, false},
		{"no player", {}, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		if (c.bike.x != 0.0f) {
			Ride(client, c.bike, WEST);
		}
		if (c.rock) {
			Rock(BETWEEN, 60.0f);
		}
		zoxMorvaneEnemy* enemy = Sentry("MODE_Scan");
		enemy->m_pBrain->m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
		enemy->Tick();
		EXPECT_EQ(Mode(enemy), c.opens ? "MODE_Fire" : "MODE_Idle");
		EXPECT_EQ(enemy->m_animSeq, c.opens ? Turret::SEQ_OPENING : Turret::SEQ_CLOSED);
		TearDown();
		SetUp();
	}
}

TEST_F(TurretTest, AtASightCheckItKeepsFiringOnlyAtATargetStillThereAndInSight) {
	const struct {
		const char* name;
		bool rock;
		bool removed;
		bool target;
		bool keepsFiring;
	} cases[] = {
		{"in clear sight", false, false, true, true},
		{"behind rock", true, false, true, false},
		{"removed from the level", false, true, true, false},
		{"no target", false, false, false, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxPuppet* bike = Ride(client, AHEAD, WEST);
		zoxMorvaneEnemy* enemy = Sentry("MODE_Fire");
		enemy->SetAnimSeq(Turret::SEQ_OPEN);
		if (c.target) {
			enemy->SetTarget(bike);
		}
		if (c.rock) {
			Rock(BETWEEN, 60.0f);
		}
		if (c.removed) {
			bike->Remove();
		}
		enemy->Tick();
		EXPECT_EQ(Mode(enemy), c.keepsFiring ? "MODE_Fire" : "MODE_Scan");
		EXPECT_EQ(enemy->m_animSeq, c.keepsFiring ? Turret::SEQ_OPEN : Turret::SEQ_CLOSING);
		EXPECT_EQ((enemy->m_pBrain->m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET) != 0, c.keepsFiring);
		if (c.keepsFiring) {
			ExpectCheckTimer(enemy->m_pBrain->m_fModeTime);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(TurretTest, ATurretNotAwakeStaysIdleAndLooksAgainEveryTwoSeconds) {
	EXPECT_NEAR(Turret::RECHECK_TICKS, 2.0f * 3600.0f / 71.0f, 1e-4f);
	zoxMorvaneEnemy* enemy = Sentry();
	enemy->Tick();
	EXPECT_EQ(Mode(enemy), "MODE_Idle");
	EXPECT_EQ(enemy->m_pBrain->m_fModeTime, Turret::RECHECK_TICKS);
	// A player arrives: the turret notices at its next look.
	Ride(client, AHEAD, WEST);
	int ticks = 0;
	while (Mode(enemy) == "MODE_Idle" && ticks < 200) {
		enemy->Tick();
		++ticks;
	}
	// Counted down a tick at a time, then one tick to look.
	EXPECT_EQ(ticks, static_cast<int>(std::ceil(Turret::RECHECK_TICKS)) + 1);
	EXPECT_EQ(Mode(enemy), "MODE_Scan");
}

TEST_F(TurretTest, TheFreezeCheatStopsOnlyAnOpenTurret) {
	const struct {
		const char* name;
		int32_t sequence;
		const char* mode;
		uint32_t cheats;
		bool frozen;
	} cases[] = {
		{"closed", Turret::SEQ_CLOSED, "MODE_Idle", CHEAT_FREEZEENEMIES, false},
		{"opening", Turret::SEQ_OPENING, "MODE_Fire", CHEAT_FREEZEENEMIES, false},
		{"open", Turret::SEQ_OPEN, "MODE_Fire", CHEAT_FREEZEENEMIES, true},
		{"closing", Turret::SEQ_CLOSING, "MODE_Scan", CHEAT_FREEZEENEMIES, false},
		{"firing", Turret::SEQ_FIRING, "MODE_Fire", CHEAT_FREEZEENEMIES, false},
		{"open without the cheat", Turret::SEQ_OPEN, "MODE_Fire", 0, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		game.SetCheatFlags(c.cheats);
		zoxMorvaneEnemy* enemy = Sentry(c.mode);
		enemy->SetAnimSeq(c.sequence);
		enemy->m_pBrain->m_fModeTime = 10.0f;
		enemy->m_pBrain->m_fAlertTime = 10.0f;
		EXPECT_EQ(enemy->m_pBrain->CanFreeze(), c.sequence == Turret::SEQ_OPEN);
		enemy->Tick();
		// A ticking brain runs its alert timer down.
		EXPECT_EQ(enemy->m_pBrain->m_fAlertTime, c.frozen ? 10.0f : 9.0f);
		enemy->Remove();
	}
}

TEST_F(TurretTest, AGunFiringPlaysTheFiringSequenceOrHoldsItOpen) {
	const struct {
		const char* name;
		int32_t before;     // the sequence playing
		bool firingPlays;   // the firing sequence has frames
		int32_t expected;
	} cases[] = {
		{"open, firing has frames", Turret::SEQ_OPEN, true, Turret::SEQ_FIRING},
		{"open, firing has none", Turret::SEQ_OPEN, false, Turret::SEQ_OPEN},
		{"closed, firing has none", Turret::SEQ_CLOSED, false, Turret::SEQ_OPEN},
		{"still opening", Turret::SEQ_OPENING, true, Turret::SEQ_OPENING},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Sequence(Turret::SEQ_FIRING) = c.firingPlays ? animSeq_s{20.0f, 24.0f} : animSeq_s{20.0f, 20.0f};
		zoxMorvaneEnemy* enemy = Sentry();
		enemy->SetAnimSeq(c.before);
		const float frame = enemy->m_fAnimFrame;
		enemy->m_pBrain->OnGunFire();
		EXPECT_EQ(enemy->m_animSeq, c.expected);
		if (c.expected == c.before) {
			EXPECT_EQ(enemy->m_fAnimFrame, frame);
		}
		enemy->Remove();
	}
}

}
