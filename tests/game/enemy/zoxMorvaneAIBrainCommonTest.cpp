// The common brain's mode vocabulary: registration by name reaching the most
// derived override, the selectors' timers and resets, and the level-start
// switch into formation.
#include "game/enemy/zoxMorvaneAIBrainCommon.h"

#include "game/enemy/zoxMorvaneAIBrainCrawl.h"
#include "game/enemy/zoxMorvaneAIBrainFly.h"
#include "game/enemy/zoxMorvaneAIBrainJump.h"
#include "game/enemy/zoxMorvaneAIBrainSpline.h"
#include "game/enemy/zoxMorvaneAIBrainTurret.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "math/zoxRand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Overrides one mode: the registry must reach it through the name.
class IdleCountingBrain : public zoxMorvaneAIBrainCommon {
public:
	void MODE_Idle() override { ++idleRuns; }
	int32_t idleRuns = 0;
};

// A brain owned by an enemy that is never placed.
class CommonBrainTest : public ::testing::Test {
protected:
	// The definition is filled before the enemy points at it. Its 40 idle and 100 scan ticks are
	// the bases from which the timer test builds its expected ranges.
	void SetUp() override {
		info.aiIdleTime = 40.0f;
		info.aiScanTime = 100.0f;
		enemy = static_cast<zoxMorvaneEnemy*>(zoxMorvaneEnemy::Create());
		// The enemy holds the address of the fixture's own definition, so a test that edits info
		// afterwards changes what the brain reads.
		enemy->m_pEnemyInfo = &info;
		brain.RegisterDelegateModes();
		brain.SetOwner(enemy);
	}
	// Runs before the fixture's members are destroyed. The brain, leader and target are members
	// while the enemy is on the heap, so the links between them are cut first and the enemy is
	// deleted last, leaving none of them pointing at a freed object.
	void TearDown() override {
		brain.SetOwner(nullptr);
		enemy->m_pLeader = nullptr;
		leader.m_pLeader = nullptr;
		enemy->SetTarget(nullptr);
		delete enemy;
	}

	enemyInfo_s info;
	zoxMorvaneEnemy* enemy = nullptr;
	zoxMorvaneEnemy leader;
	zoxMorvaneEnemy target;
	IdleCountingBrain brain;
};

// Looks up the head of the callback chain stored under each name; a head with no successor means a
// single registration. Running the mode twice then shows that the callback reaches the derived
// override.
TEST_F(CommonBrainTest, EveryModeIsRegisteredOnceUnderItsNameAndTheOverrideRuns) {
	for (const char* name : zoxMorvaneAIBrainCommon::MODE_NAMES) {
		const zoxDelegatePtr first = brain.m_modes.First(name);
		// Has to be an ASSERT, as the next line dereferences the pointer.
		ASSERT_TRUE(first.IsValid()) << name;
		EXPECT_FALSE(first->GetNext().IsValid()) << name;
	}
	// The level-start handler lives in the same table as the modes, which is what lets a test fire
	// it through m_modes.Exec.
	EXPECT_TRUE(brain.m_modes.First("OnBeginLevel").IsValid());
	brain.SetModeIdle();
	brain.RunCurrentMode();
	brain.RunCurrentMode();
	EXPECT_EQ(brain.idleRuns, 2);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Idle");
}

// SetUp has already registered once, so the call here is the second registration.
TEST_F(CommonBrainTest, RegisteringTwiceChainsTheSecondCallbackBehindTheFirst) {
	brain.RegisterDelegateModes();
	for (const char* name : zoxMorvaneAIBrainCommon::MODE_NAMES) {
		const zoxDelegatePtr first = brain.m_modes.First(name);
		ASSERT_TRUE(first.IsValid() && first->GetNext().IsValid()) << name;
		EXPECT_FALSE(first->GetNext()->GetNext().IsValid()) << name;
	}
	// Both links run: the mode counts twice per run.
	brain.SetModeIdle();
	// Fires the table entry by name instead of going through RunCurrentMode, so a single Exec
	// accounts for both counts.
	brain.m_modes.Exec(zoxEvent<>{"MODE_Idle"});
	EXPECT_EQ(brain.idleRuns, 2);
}

TEST_F(CommonBrainTest, EachSelectorPicksItsModeAndResetsWhatTheModeStartsFrom) {
	using selector_t = void (zoxMorvaneAIBrainCommon::*)();
	struct {
		selector_t select;
		const char* mode;
		bool dropsTarget;
		bool clearsPathNode;
		bool clearsSighting;
	} const cases[] = {
		{&zoxMorvaneAIBrainCommon::SetModePlayer, "MODE_Player", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeFollowPath, "MODE_FollowPath", true, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeIdle, "MODE_Idle", true, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeScan, "MODE_Scan", true, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeMoveToTarget, "MODE_MoveToTarget", false, true, true},
		{&zoxMorvaneAIBrainCommon::SetModeFire, "MODE_Fire", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeDogFight, "MODE_DogFight", false, true, false},
		{&zoxMorvaneAIBrainCommon::SetModeKillMine, "MODE_KillMine", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeRetreat, "MODE_Retreat", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeFormation, "MODE_Formation", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeDeathCrashBurn, "MODE_DeathCrashBurn", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeDeathPingOff, "MODE_DeathPingOff", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeDeathPsycho, "MODE_DeathPsycho", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeDeadInWater, "MODE_DeadInWater", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeStrafe, "MODE_Strafe", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeGetBehind, "MODE_GetBehind", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeAvoidHoming, "MODE_AvoidHoming", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeFindCover, "MODE_FindCover", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeUnload, "MODE_Unload", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeBackOff, "MODE_BackOff", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeStalk, "MODE_Stalk", false, false, false},
		{&zoxMorvaneAIBrainCommon::SetModeFlock, "MODE_Flock", false, false, false},
	};
	// Only its address matters: a non-null path node that a selector may or may not clear.
	zoxMorvaneNode node{};
	for (const auto& c : cases) {
		// Target, node and flags are set again for every row, because an earlier selector may have
		// cleared them. Without this, the idle row would find the target already dropped by the
		// follow-path row and prove nothing.
		enemy->SetTarget(&target);
		brain.m_pPathNode = &node;
		brain.m_flags = zoxMorvaneAIBrain::FLAG_REMEMBERED_SIGHTING | zoxMorvaneAIBrain::FLAG_AWAKE;
		// Gives each row a known starting mode: a SetModeIdle that left the mode alone would still
		// read MODE_Flock and fail the name check.
		brain.SetMode("MODE_Flock");
		(brain.*c.select)();
		EXPECT_STREQ(brain.CurrentModeName(), c.mode);
		// Comparing two booleans checks both directions, so a selector that drops a target it
		// should keep fails too.
		EXPECT_EQ(enemy->GetTarget() == nullptr, c.dropsTarget) << c.mode;
		EXPECT_EQ(brain.m_pPathNode == nullptr, c.clearsPathNode) << c.mode;
		EXPECT_EQ((brain.m_flags & zoxMorvaneAIBrain::FLAG_REMEMBERED_SIGHTING) == 0, c.clearsSighting) << c.mode;
		// Clearing the sighting must mask out that one bit; zeroing the whole flag word would also
		// put the brain to sleep.
		EXPECT_NE(brain.m_flags & zoxMorvaneAIBrain::FLAG_AWAKE, 0u) << c.mode;
	}
}

TEST_F(CommonBrainTest, ModeTimersStretchTheDefinitionTimesOrSpreadOverElevenTicks) {
	using selector_t = void (zoxMorvaneAIBrainCommon::*)();
	struct {
		selector_t select;
		float low;
		float high;
	} const cases[] = {
		// Idle and scan time stretched by [1, 2).
		{&zoxMorvaneAIBrainCommon::SetModeIdle, 40.0f, 80.0f},
		{&zoxMorvaneAIBrainCommon::SetModeScan, 100.0f, 200.0f},
		{&zoxMorvaneAIBrainCommon::SetModeFollowPath, 100.0f, 200.0f},
		// A quarter second and a whole 0 to 11.
		{&zoxMorvaneAIBrainCommon::SetModeDogFight, 900.0f / 71.0f, 900.0f / 71.0f + 11.0f},
		{&zoxMorvaneAIBrainCommon::SetModeKillMine, 900.0f / 71.0f, 900.0f / 71.0f + 11.0f},
		{&zoxMorvaneAIBrainCommon::SetModeFormation, 900.0f / 71.0f, 900.0f / 71.0f + 11.0f},
	};
	// A fixed seed makes the draws repeatable, so the checks on reaching both ends give the same
	// result on every run.
	zoxRand::SetSeed(7);
	for (const auto& c : cases) {
		float least = 1e9f;
		float most = -1e9f;
		for (int32_t i = 0; i < 400; ++i) {
			(brain.*c.select)();
			least = std::min(least, brain.m_fModeTime);
			most = std::max(most, brain.m_fModeTime);
		}
		EXPECT_GE(least, c.low);
		// The smallest of 400 draws must fall in the lowest tenth of the range and the largest in
		// the highest: for idle, below 44 and above 76.
		EXPECT_LT(least, c.low + (c.high - c.low) * 0.1f) << "the low end is reached";
		EXPECT_LE(most, c.high);
		EXPECT_GT(most, c.high - (c.high - c.low) * 0.1f) << "the high end is reached";
		if (c.high - c.low == 11.0f) {
			// Checks that the last draw added a whole number. With 7 added to the base of about
			// 12.676, the floor is 7 and taking it off gives the base back; with 7.5 added, about
			// 13.176 would remain.
			EXPECT_FLOAT_EQ(brain.m_fModeTime - std::floor(brain.m_fModeTime - 900.0f / 71.0f), 900.0f / 71.0f);
		}
	}
	// No idle time: no wait.
	info.aiIdleTime = 0.0f;
	// The idle time is read when the mode is selected, and 0 stretched by any factor is exactly 0,
	// so an exact comparison works.
	brain.SetModeIdle();
	EXPECT_EQ(brain.m_fModeTime, 0.0f);
}

TEST_F(CommonBrainTest, ALedEnemyStartsTheLevelInFormationAndOthersKeepTheirFirstMode) {
	brain.SetMode("MODE_Scan");
	brain.m_modes.Exec(zoxMorvaneAIBrainEvents::OnBeginLevel);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Scan");

	// The leader is the only thing changed between the two level starts, so the switch of mode
	// must come from it.
	enemy->m_pLeader = &leader;
	brain.m_modes.Exec(zoxMorvaneAIBrainEvents::OnBeginLevel);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Formation");
	// The handler must set the timer along with the mode, within the same range the timer test
	// expects of SetModeFormation.
	EXPECT_GE(brain.m_fModeTime, 900.0f / 71.0f);
	EXPECT_LE(brain.m_fModeTime, 900.0f / 71.0f + 11.0f);
}

// Every kind of the family takes every mode of the vocabulary, and an
// unoverridden one runs nothing; letter case still counts.
TEST(CommonBrainFamily, EveryKindTakesEachModeByItsExactName) {
	for (const char* kind : {"zoxMorvaneAIBrainCommon", "zoxMorvaneAIBrainFly", "zoxMorvaneAIBrainWingling",
			 "zoxMorvaneAIBrainCrawl", "zoxMorvaneAIBrainJump", "zoxMorvaneAIBrainSpline",
			 "zoxMorvaneAIBrainTurret"}) {
		// Brains are built from their class name and freed at the end of each pass. They get no
		// owner here, so the mode run below has to work without one.
		zoxUniquePtr<zoxMorvaneAIBrain> brain(zoxMorvaneAIBrain::CreateOfClass(kind));
		ASSERT_NE(brain.Get(), nullptr) << kind;
		EXPECT_NE(dynamic_cast<zoxMorvaneAIBrainCommon*>(brain.Get()), nullptr) << kind;
		for (const char* name : zoxMorvaneAIBrainCommon::MODE_NAMES) {
			EXPECT_TRUE(zoxMorvaneAIBrain::ClassRegistersMode(kind, name)) << kind << " " << name;
		}
		// Differs from a registered name only in the small p, so a lookup that ignored case would
		// fail here.
		EXPECT_FALSE(zoxMorvaneAIBrain::ClassRegistersMode(kind, "MODE_player")) << kind;
		brain->SetMode("MODE_Player");
		EXPECT_TRUE(brain->HasMode()) << kind;
		brain->RunCurrentMode();
	}
	// A class name from outside the brain family yields null instead of an object of the wrong
	// type, and a class outside the list above reports false even for a mode that every listed
	// kind registers.
	EXPECT_EQ(zoxMorvaneAIBrain::CreateOfClass("zoxMorvaneEnemy"), nullptr);
	EXPECT_FALSE(zoxMorvaneAIBrain::ClassRegistersMode("zoxMorvaneAIBrainWander", "MODE_Idle"));
}

} // namespace
