// The two boss brains over the chain of three rooms (1024 units each along
// x, joined by openings at y 384..640, z 0..384): the pop-up boss's places,
// dormant partners, modes, volleys and saved form; the lunging boss's
// thrust, wall-free movement, cycle, fireballs, sounds and saved form.
#include "game/enemy/zoxMorvaneAIBrainBosses.h"

#include "core/zoxArchive.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "support/EnemiesInRooms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace EnemiesInRooms;

// Key of the animation set that SetUp() registers in the global sequence table and names in the
// enemy info. TearDown() removes it under the same key, so nothing is left in the table for later
// tests.
constexpr const char* BOSS_SEQUENCES = "bossTestSequences";

// Adds to the rooms fixture what the boss brains need: five animation sequences, two sounds and a
// recording of particle spawns. Tests that walk a table of cases call TearDown() and SetUp() after
// each case. The pair must therefore work repeatedly within one test and leave a live fixture
// behind for the framework's own final TearDown().
class BossTest : public EnemiesInRoomsTest {
protected:
	// The base goes first, since Info() and the harness used below belong to the world it sets up.
	void SetUp() override {
		EnemiesInRoomsTest::SetUp();
		animSeqSet_t& sequences = g_cAnimSeqs.m_sets.FindAdd(BOSS_SEQUENCES);
		sequences.Init(5);
		for (uint32_t i = 0; i < 5; ++i) {
			// Sequence i runs from 10i to 10i + 8, so sequence 1 is 10 to 18 and sequence 4 is 40
			// to 48. The ranges differ and do not touch, so no two sequences can be confused.
			sequences[i] = animSeq_s{10.0f * static_cast<float>(i), 10.0f * static_cast<float>(i) + 8.0f};
		}
		Info().animSeqDefinition = BOSS_SEQUENCES;
		// The ids match the sounds that the crying test counts: s25.wav for a death and s28.wav
		// for a hurt. The shader files have to be in place before the sound system's OnGameStart()
		// below.
		for (int id : {25, 28}) {
			ASSERT_TRUE(harness.WriteFile("sounds/shaders/s" + std::to_string(id) + ".zsnd", Bytes(Shader(id))));
		}
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		// The particle manager is a global, so the record is emptied here as well as in
		// TearDown(). Spawns() then counts from zero in each test.
		zoxGame::cParticleManager->BeginRecord();
		zoxGame::cParticleManager->ClearRecord();
		// Several tests write zoxRand::seed directly. Keeping the old value lets TearDown() put it
		// back, so one test's seed does not steer the draws of the next.
		m_savedSeed = zoxRand::seed;
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		g_cAnimSeqs.m_sets.RemoveValue(BOSS_SEQUENCES);
		zoxRand::seed = m_savedSeed;
		EnemiesInRoomsTest::TearDown();
	}

	// The brain class is written into the shared enemy info before Place(), because the spawn
	// takes its brain from there. It stays set, so a later bare Place() makes another boss of the
	// same kind. Forcing STATE_ACTIVE overrides whatever state the spawn chose; a test that wants
	// to see a partner's dormant state has to use Place() instead.
	zoxMorvaneEnemy* Boss(const char* brain, const zoxVec3& at, const zoxVec3& facing, uint32_t index) {
		Info().brainClass = brain;
		zoxMorvaneEnemy* enemy = Place(at, facing, index);
		enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		return enemy;
	}
	// The cast is unchecked: the enemy must have been made with the matching brain class name, or
	// the reference is to the wrong type. Lunger() has the same precondition.
	zoxMorvaneAIBrainVorerede& PopUp(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainVorerede*>(enemy->m_pBrain.Get());
	}
	zoxMorvaneAIBrainZaderezazi& Lunger(zoxMorvaneEnemy* enemy) {
		return *static_cast<zoxMorvaneAIBrainZaderezazi*>(enemy->m_pBrain.Get());
	}
	const std::vector<particleSpawnRecord_s>& Spawns() const { return zoxGame::cParticleManager->Record(); }
	void ClearSpawns() { zoxGame::cParticleManager->ClearRecord(); }

	// The pop-up boss hidden, awake and done waiting: its next idle tick
	// picks a place.
	void ReadyToEmerge(zoxMorvaneAIBrainVorerede& brain) {
		// The hidden sequence is set by hand because an idle tick that finds another sequence only
		// starts the hidden one and does nothing more. With it already playing and the time at 0,
		// the next MODE_Idle() goes straight to choosing a place.
		brain.SetMode("MODE_Idle");
		brain.Owner()->SetAnimSeq(zoxMorvaneAIBrainVorerede::SEQ_HIDDEN);
		brain.m_fModeTime = 0.0f;
	}

	uint64_t m_savedSeed = 0;
};

// Compares squared lengths, so the tolerance is squared too and no root is needed. The bound
// itself counts as near.
bool BossNear(const zoxVec3& a, const zoxVec3& b, float within = 1e-3f) {
	return (a - b).UnitSq() <= within * within;
}

// The pop-up boss ---------------------------------------------------------------------------

TEST_F(BossTest, ThePopUpBossEmergesAwayFromThePlayerWherePossibleElseAtThePlaceFirstPicked) {
	// The distances to the bike decide each case against the 225-unit limit. With the bike at x
	// 250 they are 50, 450 and 1250, so just the first place is barred. At x 500 they are 200, 200
	// and 1000, which leaves the third. At x 2000 the closest is 500 away, so none is barred.
	const zoxVec3 a(300, 512, 100), b(700, 512, 100), c(1500, 512, 100);
	const struct {
		const char* name;
		std::vector<zoxVec3> places;
		zoxVec3 bike;
		std::vector<bool> allowed;  // per place: may it be picked
	} cases[] = {
		{"a single place is used even right beside the player", {a}, {350, 512, 100}, {true}},
		{"the places near the player are passed over", {a, b, c}, {250, 512, 100}, {false, true, true}},
		{"two near places leave the far one", {a, b, c}, {500, 512, 100}, {false, false, true}},
		{"none is near: any of them", {a, b, c}, {2000, 512, 100}, {true, true, true}},
	};
	// Inside this loop c is the case and hides the vector c declared above.
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<zoxMorvaneEnemy*> bosses;
		for (uint32_t i = 0; i < c.places.size(); ++i) {
			// The loop index is also the level index, so bosses[0] is the one that fights and the
			// others merely lend their places.
			bosses.push_back(Boss("zoxMorvaneAIBrainVorerede", c.places[i], EAST, i));
		}
		Ride(client, c.bike, WEST);
		zoxMorvaneAIBrainVorerede& brain = PopUp(bosses[0]);
		std::vector<int> picked(c.places.size(), 0);
		// Sixty picks make a missed place very unlikely: with an even choice among three, one
		// given place would be skipped throughout with a chance of about 3 in 100 billion.
		for (int cycle = 0; cycle < 60; ++cycle) {
			ReadyToEmerge(brain);
			// The mode is called directly rather than through Tick(), so just the idle step runs
			// and its choice can be read off at once.
			brain.MODE_Idle();
			ASSERT_STREQ(brain.CurrentModeName(), "MODE_MoveDown");
			int found = -1;
			for (uint32_t i = 0; i < c.places.size(); ++i) {
				found = BossNear(bosses[0]->m_vOrigin, c.places[i]) ? static_cast<int>(i) : found;
			}
			ASSERT_GE(found, 0) << "only at a place";
			++picked[static_cast<size_t>(found)];
			// Moving to a place must also relink the boss to the room there. Places at x 300 and
			// 700 lie in the first room, x 1500 in the second, so a stale group would show up
			// here.
			EXPECT_EQ(bosses[0]->m_dwGroup, GroupAt(c.places[static_cast<size_t>(found)]));
		}
		for (size_t i = 0; i < c.places.size(); ++i) {
			// Checks both directions: an allowed place must have been used at least once, and a
			// barred one not at all.
			EXPECT_EQ(picked[i] > 0, c.allowed[i]) << "place " << i;
		}
		// Clears this case's bosses away, since they would lend their places to the next case.
		// Pointers and references taken above are dead after this, which is why they are declared
		// inside the loop.
		TearDown();
		SetUp();
	}
}

TEST_F(BossTest, WhenEveryPlaceIsNearThePlayerThePopUpBossStaysAtTheRandomlyPickedFirst) {
	// With the bike at (400, 600) the outer places are about 133 units away and the middle one 88,
	// all under the limit, so there is no better place to move on to.
	const zoxVec3 places[3] = {{300, 512, 100}, {400, 512, 100}, {500, 512, 100}};
	std::vector<zoxMorvaneEnemy*> bosses;
	for (uint32_t i = 0; i < 3; ++i) {
		bosses.push_back(Boss("zoxMorvaneAIBrainVorerede", places[i], EAST, i));
	}
	Ride(client, {400, 600, 100}, WEST);
	zoxMorvaneAIBrainVorerede& brain = PopUp(bosses[0]);
	std::set<int> seen;
	// Each seed is played twice. The first pass repeats the think of an idle tick and then draws
	// Max(3) to learn which place comes up. The second pass restores the brain and the seed and
	// runs the real MODE_Idle(), which must land on that place. A new draw ahead of the pick in
	// the brain needs the same draw added to the first pass.
	for (uint64_t seed = 1; seed < 40; ++seed) {
		SCOPED_TRACE(seed);
		ReadyToEmerge(brain);
		zoxRand::seed = seed * 7919u;
		brain.Think(false, true);  // the idle tick's own think, so that the draws line up
		const int32_t first = zoxRand::Max(3);
		ReadyToEmerge(brain);
		zoxRand::seed = seed * 7919u;
		brain.MODE_Idle();
		EXPECT_TRUE(BossNear(bosses[0]->m_vOrigin, places[first]));
		seen.insert(first);
	}
	// Without this the test could pass with one index coming up for all 39 seeds and say nothing
	// about the pick being random.
	EXPECT_EQ(seen.size(), 3u);
}

TEST_F(BossTest, OnlyTheFirstPopUpBossFightsTheOthersAreHiddenAndLendTheirPlaces) {
	// The fighter has index 3, so being the first does not depend on having index 0. The partners
	// are made with Place(), because Boss() would overwrite the waiting state under test.
	zoxMorvaneEnemy* first = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 3);
	zoxMorvaneEnemy* second = Place({1500, 512, 100}, EAST, 7);
	zoxMorvaneEnemy* third = Place({2500, 512, 100}, EAST, 9);
	EXPECT_EQ(first->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	for (zoxMorvaneEnemy* partner : {second, third}) {
		EXPECT_EQ(partner->m_state, zoxMorvaneEnemy::STATE_WAITING) << "from its spawn";
		EXPECT_NE(partner->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
		// And again after a load that left it fighting.
		partner->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
		partner->m_dwFlags &= ~zoxActor::FLAG_HIDDEN;
		// Runs the setup that follows a load. It has to put a partner back to sleep even when its
		// stored state says active and visible; otherwise several bosses would fight at once.
		partner->InitTransientData();
		EXPECT_EQ(partner->m_state, zoxMorvaneEnemy::STATE_WAITING);
		EXPECT_NE(partner->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);
	}
	first->InitTransientData();
	EXPECT_EQ(first->m_state, zoxMorvaneEnemy::STATE_ACTIVE) << "a load leaves the fighter fighting";
	EXPECT_EQ(first->m_dwFlags & zoxActor::FLAG_HIDDEN, 0u);

	// One slot more than there are bosses, so a place counted twice would raise the result above 3
	// instead of being cut off by the limit.
	zoxVec3 places[4];
	ASSERT_EQ(PopUp(first).Places(places, 4), 3u);
	EXPECT_TRUE(BossNear(places[0], {300, 512, 100})) << "the fighter's own place first";
	EXPECT_TRUE(BossNear(places[1], {1500, 512, 100}));
	EXPECT_TRUE(BossNear(places[2], {2500, 512, 100}));
	// Hidden, the fighter waits above its own place, wherever it last emerged.
	first->m_vOrigin = {2500, 512, 100};
	PopUp(first).SetMode("MODE_Idle");
	first->SetAnimSeq(zoxMorvaneAIBrainVorerede::SEQ_HIDDEN);
	// Time is left on the wait, so this idle tick keeps the boss in hiding. It must move from x
	// 2500, where it was put, to its own x 300, at 2560 above the place's height of 100, that is z
	// 2660.
	PopUp(first).m_fModeTime = 10.0f;
	PopUp(first).MODE_Idle();
	EXPECT_TRUE(BossNear(first->m_vOrigin, {300, 512, 100 + 2560}));
	// A removed partner lends nothing.
	third->Remove();
	EXPECT_EQ(PopUp(first).Places(places, 4), 2u);
	// Two places remain after the removal, but the limit of 1 holds the count down to the size the
	// caller gave.
	EXPECT_EQ(PopUp(first).Places(places, 1), 1u) << "never more than asked for";
}

TEST_F(BossTest, APopUpBossWhoseHealthRunsOutGetsState4AtItsNextTickAndDoesNothingMore) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 0);
	Ride(client, {800, 512, 100}, WEST);
	zoxMorvaneAIBrainVorerede& brain = PopUp(boss);
	// The boss is put in the middle of an awake sweep, with time left and a turn under way. A tick
	// that still ran its mode would count the time down and change the turn, so the unchanged
	// values below show that the death check comes before all of that.
	brain.SetMode("MODE_Sweep");
	brain.m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
	brain.m_fModeTime = 30.0f;
	boss->m_fShield = 0.0f;
	boss->m_controlFlags = 0x40;
	boss->m_fTurnYawSpeed = 2.0f;
	const zoxVec3 at = boss->m_vOrigin;
	brain.Tick();
	EXPECT_EQ(boss->m_state, zoxMorvaneEnemy::STATE_KILLED);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Sweep");
	EXPECT_EQ(brain.m_fModeTime, 30.0f);
	EXPECT_EQ(boss->m_controlFlags, 0x40u);
	EXPECT_EQ(boss->m_fTurnYawSpeed, 2.0f) << "no turn";
	EXPECT_EQ(boss->m_vOrigin, at);
	EXPECT_TRUE(Spawns().empty()) << "no sweep shot";
}

TEST_F(BossTest, ThePopUpBossRunsItsCycleWithItsTimersAndSequences) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 0);
	Ride(client, {800, 512, 100}, WEST);
	zoxMorvaneAIBrainVorerede& brain = PopUp(boss);
	brain.SetMode("MODE_Idle");
	brain.m_fModeTime = 0.0f;
	// Hidden first: the sequence is started and nothing else this tick.
	brain.Tick();
	EXPECT_EQ(boss->m_animSeq, zoxMorvaneAIBrainVorerede::SEQ_HIDDEN);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Idle");
	brain.Tick();
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_MoveDown");
	EXPECT_EQ(boss->m_animSeq, zoxMorvaneAIBrainVorerede::SEQ_EMERGE);
	EXPECT_TRUE(BossNear(boss->m_vOrigin, {300, 512, 100}));
	// Emerging: waits for the animation, then scans half of the times.
	brain.Tick();
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveDown");
	EXPECT_EQ(boss->m_fAnimRate, 1.5f);
	// The end of the emergence draws between scanning and retreating at once, so the step is
	// repeated until the scan comes up. At even odds, 64 tries fail together with a chance of 1 in
	// 2 to the 64th.
	for (int tries = 0; tries < 64 && std::string(brain.CurrentModeName()) != "MODE_Scan"; ++tries) {
		brain.SetMode("MODE_MoveDown");
		// Clearing the flag stands for the animation having played to its end, which is what this
		// mode waits for.
		boss->m_bAnimating = false;
		brain.Tick();
	}
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_Scan");
	EXPECT_EQ(boss->m_animSeq, zoxMorvaneAIBrainVorerede::SEQ_SCAN);
	boss->m_bAnimating = false;
	brain.Tick();
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_Fire");
	EXPECT_EQ(boss->m_animSeq, zoxMorvaneAIBrainVorerede::SEQ_FIRE);
	// This is 2.5 seconds at 50.704227 ticks a second, the rate behind the other tick counts in
	// these tests.
	EXPECT_FLOAT_EQ(brain.m_fModeTime, 126.76057f);
	// The wind-up: 2.5 s of ticks, then the sweep for as long as the animation plays.
	int windUp = 0;
	while (std::string(brain.CurrentModeName()) == "MODE_Fire" && windUp < 1000) {
		brain.Tick();
		++windUp;
	}
	// The time falls by one a tick: after 126 ticks 0.76 is left, and the 127th brings it to 0 and
	// starts the sweep in that same tick.
	EXPECT_EQ(windUp, 127);
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_Sweep");
	EXPECT_FLOAT_EQ(brain.m_fModeTime, 50.704227f);
	EXPECT_EQ(brain.m_sweepAim.yaw, brain.m_aimData.yaw);
	// Eighty ticks outlast the 50.7 on the timer by far. The sweep still goes on, because its end
	// hangs on the animation, and the timer stops at 0 rather than going negative.
	for (int i = 0; i < 80; ++i) {
		brain.Tick();
		ASSERT_STREQ(brain.CurrentModeName(), "MODE_Sweep") << "while the firing animation plays";
		EXPECT_TRUE(brain.m_bSweeping);
	}
	EXPECT_EQ(brain.m_fModeTime, 0.0f);
	boss->m_bAnimating = false;
	brain.Tick();
	ASSERT_STREQ(brain.CurrentModeName(), "MODE_MoveUp");
	EXPECT_EQ(boss->m_animSeq, zoxMorvaneAIBrainVorerede::SEQ_RETREAT);
	brain.Tick();
	EXPECT_EQ(boss->m_fAnimRate, 2.0f);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveUp");
	// Back in hiding for half a second to a second.
	float shortest = 1e9f, longest = 0.0f;
	// The hiding time is drawn anew on each retreat, between 25.4 and 50.7 ticks. The checks after
	// the loop hold the draws within those limits and also ask for values near both ends, below
	// 30.4 and above 45.6, so a fixed time would fail.
	for (int i = 0; i < 200; ++i) {
		brain.SetMode("MODE_MoveUp");
		boss->m_bAnimating = false;
		brain.Tick();
		ASSERT_STREQ(brain.CurrentModeName(), "MODE_Idle");
		shortest = std::min(shortest, brain.m_fModeTime);
		longest = std::max(longest, brain.m_fModeTime);
	}
	EXPECT_GE(shortest, 0.5f * 50.704227f);
	EXPECT_LT(shortest, 0.6f * 50.704227f);
	EXPECT_LE(longest, 50.704227f);
	EXPECT_GT(longest, 0.9f * 50.704227f);
	// A wind-up that begins at 0 stays put.
	brain.SetMode("MODE_Fire");
	// The change to the sweep happens on the tick that brings the time down to 0. A time that is 0
	// beforehand is not counted down, so that moment does not come.
	brain.m_fModeTime = 0.0f;
	brain.Tick();
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Fire");
}

TEST_F(BossTest, ThePopUpBossTurnsAfterThePlayerInYawOnlyAtHalfSpeedWhileSweeping) {
	const struct {
		const char* name;
		const char* mode;
		bool awake;
		// Acceleration 0.5 times the top speed of 4 gives 2, and the deceleration of 0.1 takes a
		// tenth off, which leaves 1.8 degrees. Sweeping halves the acceleration and gives 0.9.
		float firstRate;  // degrees a tick after the first tick, either way
	} cases[] = {
		{"scanning", "MODE_Scan", true, 0.5f * 4.0f * 0.9f},
		{"sweeping", "MODE_Sweep", true, 0.5f * 0.5f * 4.0f * 0.9f},
		{"asleep", "MODE_Scan", false, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().accelerationTurn = 0.5f;
		Info().maxSpeedTurn = 4.0f;
		Info().deaccelerationTurn = 0.1f;
		zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 0);
		// Off to the boss's left and below it.
		zoxPuppet* bike = Ride(client, {600, 800, 20}, WEST);
		zoxMorvaneAIBrainVorerede& brain = PopUp(boss);
		brain.SetMode(c.mode);
		brain.m_fModeTime = 50.0f;
		// Restarting the sequence before each tick keeps the animation from running out, which
		// would end the scan or the sweep before the turning has been measured.
		boss->SetAnimSeq(zoxMorvaneAIBrainVorerede::SEQ_FIRE);
		brain.m_flags = c.awake ? zoxMorvaneAIBrain::FLAG_AWAKE : 0u;
		const zoxVec3 up = boss->Up();
		zoxVec3 toBike = bike->m_vOrigin - boss->m_vOrigin;
		// The bike is 80 units lower than the boss. Dropping the height and scaling to length 1
		// makes the dot product the cosine of the yaw error alone: it starts near 0.72 and rises
		// towards 1 as the boss turns.
		toBike.z = 0.0f;
		toBike = toBike * (1.0f / std::sqrt(toBike.UnitSq()));
		const float facingBefore = boss->Forward().Dot(toBike);
		brain.Tick();
		EXPECT_NEAR(std::fabs(boss->m_fTurnYawSpeed), c.firstRate, 1e-4f);
		for (int i = 0; i < 20; ++i) {
			boss->SetAnimSeq(zoxMorvaneAIBrainVorerede::SEQ_FIRE);
			brain.Tick();
		}
		EXPECT_TRUE(BossNear(boss->Up(), up, 1e-3f)) << "no pitch, no roll";
		if (c.awake) {
			EXPECT_GT(boss->Forward().Dot(toBike), facingBefore + 0.05f) << "turned towards the player";
		} else {
			EXPECT_EQ(boss->Forward().Dot(toBike), facingBefore);
		}
		TearDown();
		SetUp();
	}
}

TEST_F(BossTest, ThePopUpBossVolleysNeedItsSecondaryWeaponAndItsSweepItsPrimary) {
	secondaryWeaponInfo_s side;
	side.particle1 = "p/side";
	primaryWeaponInfo_s gun;
	for (int32_t i = 0; i < primaryWeaponInfo_s::LEVELS; ++i) {
		gun.particle1[i] = zoxStr(("p/sweep" + std::to_string(i + 1)).c_str());
	}
	const struct {
		const char* name;
		bool secondary;
		bool blocked;  // a rock between the boss and the player
		// Three are the emerging shot plus one to each side. The emerging shot needs a clear view
		// of the player; the side shots need just the weapon.
		int sideShots; // after emerging straight into the retreat
	} cases[] = {
		{"armed, player in sight: the emerging shot and both sides", true, false, 3},
		{"armed, player hidden: both sides only", true, true, 2},
		{"unarmed: none", false, false, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 0);
		boss->m_pSecondaryWeapon = c.secondary ? &side : nullptr;
		boss->m_pPrimaryWeapon = nullptr;
		Ride(client, {800, 512, 100}, WEST);
		if (c.blocked) {
			// The rock sits halfway between the boss at x 300 and the bike at x 800, right on the
			// line of sight.
			Rock({550, 512, 100}, 60.0f);
		}
		zoxMorvaneAIBrainVorerede& brain = PopUp(boss);
		// Repeats the emergence until the draw picks the immediate retreat. The record is emptied
		// on each try, so the shots of tries that went on to scan are not counted.
		for (int tries = 0; tries < 64 && std::string(brain.CurrentModeName()) != "MODE_MoveUp"; ++tries) {
			brain.SetMode("MODE_MoveDown");
			boss->m_bAnimating = false;
			ClearSpawns();
			brain.Tick();
		}
		ASSERT_STREQ(brain.CurrentModeName(), "MODE_MoveUp");
		ASSERT_EQ(static_cast<int>(Spawns().size()), c.sideShots);
		const zoxVec3 right = boss->Right();
		for (const particleSpawnRecord_s& spawn : Spawns()) {
			EXPECT_STREQ(spawn.name.c_str(), "p/side");
			EXPECT_EQ(spawn.flags, 0x100);
			EXPECT_EQ(spawn.owner, boss);
		}
		if (c.sideShots == 3) {
			EXPECT_TRUE(BossNear(Spawns()[0].origin, boss->m_vOrigin + zoxVec3(0, 90, 0)));
		}
		if (c.sideShots >= 2) {
			// The side shots come last, so they are found from the end: entries 1 and 2 of three,
			// or 0 and 1 when the emerging shot is absent.
			const size_t n = Spawns().size();
			EXPECT_TRUE(BossNear(Spawns()[n - 2].origin, boss->m_vOrigin + right * 150.0f));
			EXPECT_TRUE(BossNear(Spawns()[n - 1].origin, boss->m_vOrigin - right * 150.0f));
		}
		// The sweep: one shot a tick with the primary, none without, and
		// either way it ends with the animation.
		for (bool primary : {true, false}) {
			boss->m_pPrimaryWeapon = primary ? &gun : nullptr;
			brain.SetMode("MODE_Sweep");
			brain.m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
			brain.m_fModeTime = 50.0f;
			boss->SetAnimSeq(zoxMorvaneAIBrainVorerede::SEQ_FIRE);
			ClearSpawns();
			for (int i = 0; i < 5; ++i) {
				brain.Tick();
			}
			ASSERT_EQ(Spawns().size(), primary ? 5u : 0u) << "the sweep fires along its facing, seen or not";
			for (const particleSpawnRecord_s& spawn : Spawns()) {
				EXPECT_STREQ(spawn.name.c_str(), "p/sweep1") << "power level 0 shoots level 1";
				EXPECT_EQ(spawn.flags, 0x80);
			}
			// About 45 ticks are still on the timer here, yet the sweep ends, with or without a
			// weapon: the animation decides, not the time.
			boss->m_bAnimating = false;
			brain.Tick();
			EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveUp");
		}
		TearDown();
		SetUp();
	}
}

TEST_F(BossTest, TheSweepShotLeavesAheadOfTheBossTiltedToThePlayersHeight) {
	primaryWeaponInfo_s gun;
	for (int32_t i = 0; i < primaryWeaponInfo_s::LEVELS; ++i) {
		gun.particle1[i] = zoxStr(("p/sweep" + std::to_string(i + 1)).c_str());
	}
	// The power level counts from 0 while the particle names count from 1, so level 2 takes entry
	// 2 of the array, which is p/sweep3.
	Info().powerLevel = 2;
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 300}, EAST, 0);
	boss->m_pPrimaryWeapon = &gun;
	Ride(client, {700, 512, 0}, WEST);
	zoxMorvaneAIBrainVorerede& brain = PopUp(boss);
	// SweepFire() is called without a tick, so the sweeping flag that the mode would have set is
	// set by hand, and no turn changes the facing first.
	brain.m_bSweeping = true;
	brain.SweepFire();
	ASSERT_EQ(Spawns().size(), 1u);
	const particleSpawnRecord_s& shot = Spawns()[0];
	EXPECT_STREQ(shot.name.c_str(), "p/sweep3");
	EXPECT_TRUE(BossNear(shot.origin, {390, 512, 300}));
	// Along the facing for the player's distance, down by the boss's height above it.
	const float distance = std::sqrt(400.0f * 400.0f + 300.0f * 300.0f);
	zoxVec3 wanted(distance, 0.0f, -300.0f);
	wanted.Normalize();
	const zoxQuat expected = wanted.ToRotationFromUpVector(boss->Up());
	// A quaternion and its negative are the same rotation, so the dot product is squared before it
	// is compared with 1.
	EXPECT_NEAR(shot.rotation.Dot(expected) * shot.rotation.Dot(expected), 1.0f, 1e-4f);
}

TEST_F(BossTest, ThePopUpBossKeepsItsSweepAimAndPlaceThroughASave) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainVorerede", {300, 512, 100}, EAST, 0);
	zoxMorvaneAIBrainVorerede& saved = PopUp(boss);
	saved.m_sweepAim.aimFlags = 0x41;
	saved.m_sweepAim.yaw = 12.5f;
	saved.m_sweepAim.pitch = -3.25f;
	saved.m_bSweeping = true;
	saved.SetMode("MODE_Sweep");
	// Hiding puts the boss at z 2660. If loading took its place from where it stands, the boss
	// would later emerge up there, so the place has to come through on its own.
	boss->m_vOrigin = {300, 512, 100 + 2560};  // saved while hidden
	zoxArchive written;
	written.Init();
	saved.Serialize(written);
	// Moves the reader back before the first chunk, since NextChunk() steps on before it returns
	// data. This is repeated ahead of each new pass over the archive.
	written.m_nCurrentBlock = -1;

	// A plain base brain is saved just to count its chunks. The boss's own data begins right after
	// them, so this test keeps working when the base saves more.
	zoxMorvaneAIBrain base;
	zoxArchive baseOnly;
	baseOnly.Init();
	base.Serialize(baseOnly);
	// After the base's chunks: the bits, both angles, the flag as a 4-byte integer.
	const int32_t first = baseOnly.GetBlockCount();
	ASSERT_GE(written.GetBlockCount(), first + 3);
	for (int32_t i = 0; i < first; ++i) {
		written.NextChunk(nullptr);
	}
	int size = 0;
	const unsigned char* chunk = written.NextChunk(&size);
	ASSERT_GE(size, 4);
	uint32_t bits = 0;
	std::memcpy(&bits, chunk, 4);
	EXPECT_EQ(bits, 0x41u);
	chunk = written.NextChunk(&size);
	ASSERT_GE(size, 8);
	float angles[2] = {};
	std::memcpy(angles, chunk, 8);
	EXPECT_EQ(angles[0], 12.5f);
	EXPECT_EQ(angles[1], -3.25f);
	chunk = written.NextChunk(&size);
	ASSERT_GE(size, 4);
	int32_t flag = 0;
	std::memcpy(&flag, chunk, 4);
	EXPECT_EQ(flag, 1);
	written.m_nCurrentBlock = -1;

	zoxMorvaneAIBrainVorerede read;
	// A brain built by hand has neither modes nor an owner. Both are given before reading, since
	// the saved mode must be found by name and the fallback for the place comes from the owner's
	// level record.
	read.RegisterDelegateModes();
	read.SetOwner(boss);
	read.Deserialize(written);
	EXPECT_EQ(read.m_sweepAim.aimFlags, 0x41u);
	EXPECT_EQ(read.m_sweepAim.yaw, 12.5f);
	EXPECT_EQ(read.m_sweepAim.pitch, -3.25f);
	EXPECT_TRUE(read.m_bSweeping);
	EXPECT_STREQ(read.CurrentModeName(), "MODE_Sweep");
	EXPECT_TRUE(BossNear(read.m_vStartPosition, {300, 512, 100})) << "the place, not where it hid";

	// A save without the place (or with a broken one) takes the level's
	// record of the boss, not where it hid when saved.
	for (bool broken : {false, true}) {
		SCOPED_TRACE(broken ? "a place that is no number" : "no place");
		written.m_nCurrentBlock = -1;
		zoxArchive shorter;
		shorter.Init();
		// Copies all chunks but the last, which holds the place. Data added to the save after the
		// place would make this drop the wrong chunk.
		for (int32_t i = 0; i + 1 < written.GetBlockCount(); ++i) {
			int bytes = 0;
			const unsigned char* data = written.NextChunk(&bytes);
			shorter.AddChunk(data, bytes);
		}
		if (broken) {
			const float nan = std::numeric_limits<float>::quiet_NaN();
			// The chunk is there and has the right size but is not a usable position, so the
			// reader must check the value as well as its presence.
			shorter.AddValue(zoxVec3(nan, 0.0f, 0.0f));
		}
		shorter.m_nCurrentBlock = -1;
		zoxMorvaneAIBrainVorerede old;
		old.RegisterDelegateModes();
		old.SetOwner(boss);
		old.Deserialize(shorter);
		EXPECT_TRUE(old.m_bSweeping);
		EXPECT_TRUE(BossNear(old.m_vStartPosition, {300, 512, 100}));
	}
}

// The lunging boss -----------------------------------------------------------------------------

class LungeTest : public BossTest {
protected:
	// The cases that call SetUp() again reach this override, so the movement values are back in
	// place for each of them.
	void SetUp() override {
		BossTest::SetUp();
		Info().accelerationMove = 0.1f;
		Info().maxSpeedMove = 1.0f;
		Info().deaccelerationMove = 0.1f;
	}
	// Ticks until the mode changes, each animation over at once; the ticks it took.
	int RunMode(zoxMorvaneAIBrainZaderezazi& brain, int limit = 5000) {
		// Copies the name, so the loop compares text with the mode current after each tick. The
		// tick that changes the mode is counted too, and a mode that does not change returns the
		// limit, which then fails the caller's check.
		const std::string mode = brain.CurrentModeName();
		int ticks = 0;
		while (mode == brain.CurrentModeName() && ticks < limit) {
			brain.Owner()->m_bAnimating = false;
			brain.Tick();
			++ticks;
		}
		return ticks;
	}
};

TEST_F(LungeTest, TheLungingBossThrustsDuring12OfItsSixteenSecondsAndMovesThroughWalls) {
	// In room 0 at y 100, facing the wall at x 1024 (the opening is at y 384..640).
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {700, 100, 200}, EAST, 0);
	Ride(client, {700, 900, 200}, WEST);
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
	brain.m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
	brain.SetMode("MODE_MoveForward");
	brain.m_fModeTime = zoxMorvaneAIBrainZaderezazi::LUNGE_TICKS;
	std::set<int> thrustSeconds;
	int thrustTicks = 0, ticks = 0;
	while (std::string(brain.CurrentModeName()) == "MODE_MoveForward" && ticks < 2000) {
		brain.Tick();
		++ticks;
		if (boss->m_controlFlags & 0x1) {
			++thrustTicks;
			// Turns the time left into a whole second from 0 to 15. With 630 ticks left, 630 /
			// 50.704 is 12.4, so the tick belongs to second 12, one of the four in which the boss
			// coasts.
			thrustSeconds.insert(static_cast<int>(brain.m_fModeTime / 50.704227f));
		}
	}
	EXPECT_EQ(thrustSeconds.size(), 12u);
	for (int coast : {0, 4, 8, 12}) {
		EXPECT_EQ(thrustSeconds.count(coast), 0u) << coast;
	}
	// Twelve seconds are about 608 ticks, and a second holds 50 or 51 whole ticks, which gives the
	// range of 600 to 612.
	EXPECT_GE(thrustTicks, 12 * 50);
	EXPECT_LE(thrustTicks, 12 * 51);
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_StopForward");
	EXPECT_FLOAT_EQ(brain.m_fModeTime, 760.5634f);
	EXPECT_GT(boss->m_vOrigin.x, 1024.0f) << "through the wall";
	EXPECT_NEAR(boss->m_vOrigin.y, 100.0f, 1e-2f) << "straight along its facing";
	// Since no wall stops the boss, its room must be looked up from its position as it moves, not
	// from the openings it passes.
	EXPECT_EQ(boss->m_dwGroup, GroupAt(boss->m_vOrigin)) << "in the room it moved into";
}

TEST_F(LungeTest, TheLungingBossRunsItsCycleOfAbout2637TicksAndKeepsCyclingWithoutATarget) {
	for (bool target : {true, false}) {
		SCOPED_TRACE(target ? "with a target" : "without a target");
		const zoxVec3 home(500, 512, 200);
		zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", home, EAST, 0);
		zoxPuppet* bike = Ride(client, {900, 512, 200}, WEST);
		zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
		brain.m_modes.Exec(zoxMorvaneAIBrainEvents::OnBeginLevel);
		// Four seconds of ticks. Switching to MODE_Idle below leaves the time alone. It takes 203
		// ticks to reach 0 and the mode gives way on the one after, hence 204. The pop-up boss's
		// wind-up differs: it changes on the very tick that reaches 0.
		EXPECT_FLOAT_EQ(brain.m_fModeTime, 202.8169f);
		brain.SetMode("MODE_Idle");
		// Four seconds' wait, then the player ahead is seen.
		EXPECT_EQ(RunMode(brain), 204);
		ASSERT_STREQ(brain.CurrentModeName(), "MODE_MoveForward");
		EXPECT_EQ(boss->GetTarget(), bike);
		EXPECT_NE(brain.m_flags & zoxMorvaneAIBrain::FLAG_SEES_TARGET, 0u);
		if (!target) {
			// The target is dropped after the boss has seen the bike and begun to advance, so the
			// second pass shows that the rest of the cycle runs on the timers and does not need a
			// target.
			boss->SetTarget(nullptr);
		}
		ClearSpawns();
		const struct {
			const char* mode;
			float seconds;
		} phases[] = {{"MODE_MoveForward", 16}, {"MODE_StopForward", 15}, {"MODE_MoveBackward", 16},
			{"MODE_StopBackward", 5}};
		int total = 0;
		for (const auto& phase : phases) {
			ASSERT_STREQ(brain.CurrentModeName(), phase.mode);
			boss->m_bAnimating = false;
			const int ticks = RunMode(brain);
			EXPECT_NEAR(ticks, phase.seconds * 50.704227f, 2.0f) << phase.mode;
			total += ticks;
		}
		// The phases add up to 52 seconds, or 2636.6 ticks. The slack of 8 is the 2 allowed for
		// each of the four phases.
		EXPECT_NEAR(total, 2637, 8);
		EXPECT_STREQ(brain.CurrentModeName(), "MODE_MoveForward") << "at once while awake";
		EXPECT_TRUE(BossNear(boss->m_vOrigin, home, 0.5f)) << "back home";
		if (target) {
			EXPECT_FALSE(Spawns().empty());
		} else {
			EXPECT_TRUE(Spawns().empty()) << "no target, no fireballs";
		}
		TearDown();
		SetUp();
	}
}

TEST_F(LungeTest, AtTheEndOfItsPauseTheLungingBossIdlesWhenNoLongerAwake) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
	// With no range to think in and no rider in the rooms, nothing keeps the boss awake, so the
	// end of the pause leads to idling instead of a new advance.
	Info().aiThinkRange = 0.0f;
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
	// The home is moved 100 units from where the boss stands, so the last check can tell that the
	// end of the pause puts it exactly back home.
	brain.m_vHome = {400, 512, 200};
	brain.SetMode("MODE_StopBackward");
	brain.m_fModeTime = 0.0f;
	brain.Tick();
	EXPECT_STREQ(brain.CurrentModeName(), "MODE_Idle");
	EXPECT_FLOAT_EQ(brain.m_fModeTime, 50.704227f);
	EXPECT_TRUE(BossNear(boss->m_vOrigin, {400, 512, 200}));
}

TEST_F(LungeTest, WithoutWeaponsTheLungingBossOnlyWaitsWhileStopped) {
	secondaryWeaponInfo_s side;
	side.particle1 = "p/side";
	const struct {
		const char* name;
		bool secondary;
		size_t shots;  // over the 15 seconds at a rate of 100 ticks
	} cases[] = {
		{"unarmed", false, 0},
		{"a secondary weapon", true, 8},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Info().secondaryFireRate = 100.0f;
		zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
		boss->m_pPrimaryWeapon = nullptr;
		boss->m_pSecondaryWeapon = c.secondary ? &side : nullptr;
		Ride(client, {900, 512, 200}, WEST);
		zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
		brain.m_flags |= zoxMorvaneAIBrain::FLAG_AWAKE;
		boss->SetTarget(client->m_pActor.Get());
		brain.SetMode("MODE_StopForward");
		brain.m_fModeTime = zoxMorvaneAIBrainZaderezazi::SHOOT_TICKS;
		const zoxVec3 at = boss->m_vOrigin;
		// The stop lasts 760.56 ticks: 761 of them count it down to 0 and the next one changes the
		// mode. Seven whole intervals of 100 fit into that, and with the opening shot they make
		// the 8 expected with the weapon.
		EXPECT_EQ(RunMode(brain), 762);
		EXPECT_EQ(boss->m_secondaryShots, static_cast<int32_t>(c.shots));
		EXPECT_TRUE(BossNear(boss->m_vOrigin, at, 0.01f)) << "stopped";
		TearDown();
		SetUp();
	}
}

TEST_F(LungeTest, TheLungingBossSpitsAimedOrForwardFireballVolleys) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
	// The bike is well off to the side, so a volley aimed at it and one fired along the facing
	// have clearly different directions.
	zoxPuppet* bike = Ride(client, {900, 900, 100}, WEST);
	boss->SetTarget(bike);
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
	zoxVec3 aim = bike->m_vOrigin - boss->m_vOrigin;
	aim.Normalize();
	// Not yet: the countdown runs first.
	brain.m_fSecondaryFireTime = 2.0f;
	// The call itself counts the time down: from 2 it gets to 1 and nothing is fired, while from
	// 1, as set in the loop below, it runs out and the volley leaves.
	brain.RandomFireball();
	EXPECT_TRUE(Spawns().empty());
	int aimed = 0, forward = 0;
	for (int volley = 0; volley < 40; ++volley) {
		SCOPED_TRACE(volley);
		ClearSpawns();
		brain.m_fSecondaryFireTime = 1.0f;
		brain.RandomFireball();
		// The next volley is due after 1.5 seconds plus a draw of up to 3 more.
		EXPECT_GE(brain.m_fSecondaryFireTime, 76.05634f);
		EXPECT_LE(brain.m_fSecondaryFireTime, 76.05634f + 152.11269f);
		ASSERT_FALSE(Spawns().empty());
		const bool isAimed = Spawns()[0].index == 80;
		ASSERT_EQ(Spawns().size(), isAimed ? 9u : 4u);
		std::set<float> seen;
		for (const particleSpawnRecord_s& spawn : Spawns()) {
			EXPECT_EQ(spawn.owner, boss);
			EXPECT_EQ(spawn.flags, 0x120);
			EXPECT_EQ(spawn.group, boss->m_dwGroup);
			EXPECT_EQ(spawn.velocity, zoxVec3());
			if (isAimed) {
				EXPECT_EQ(spawn.index, 80);
				EXPECT_TRUE(BossNear(spawn.origin, boss->m_vOrigin + boss->Right() * 87.5f + boss->Forward() * 150.0f +
					boss->Up() * 300.0f));
				// Along the aim, within the jitter of it.
				const zoxVec3 along = zoxMatrix(spawn.rotation).TransformPoint(zoxVec3(0, 1, 0));
				// The jitter is at most 0.4 on each axis, so the offset is no longer than 0.693.
				// That can turn a direction of length 1 to a cosine of 0.721 at the lowest, which
				// stays above this bound.
				EXPECT_GT(along.Dot(aim) / std::sqrt(along.UnitSq()), 0.7f);
				seen.insert(spawn.rotation.x);
			} else {
				EXPECT_EQ(spawn.index, 82);
				EXPECT_TRUE(BossNear(spawn.origin, boss->m_vOrigin));
				const zoxQuat along = boss->Forward().ToQuat();
				EXPECT_NEAR(std::fabs(spawn.rotation.Dot(along)), 1.0f, 1e-5f) << "no jitter";
			}
		}
		if (isAimed) {
			EXPECT_GT(seen.size(), 1u) << "jittered";
		}
		aimed += isAimed ? 1 : 0;
		forward += isAimed ? 0 : 1;
	}
	// At three in ten about 12 of the 40 volleys are aimed. The seed is not fixed here, so both
	// bounds are kept loose.
	EXPECT_GT(aimed, 3);
	EXPECT_GT(forward, aimed) << "aimed three times in ten";
}

// A game replayed from its seed aims the same volleys on every build: the
// jitter is drawn across, along, then up.
TEST_F(LungeTest, TheAimedVolleysJitterIsDrawnInAxisOrder) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
	zoxPuppet* bike = Ride(client, {900, 700, 100}, WEST);
	boss->SetTarget(bike);
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
	zoxVec3 aim = bike->m_vOrigin - boss->m_vOrigin;
	aim.Normalize();
	int volleys = 0;
	// Looks for seeds that lead to an aimed volley and repeats its draws in the order the brain
	// makes them: one Float(), the choice, then three jitter values for each of nine fireballs.
	// Values 0 to 5 out of 20 mean aimed, the three in ten. An extra or reordered draw in
	// RandomFireball() breaks the match.
	for (uint64_t seed = 1; seed < 200 && volleys < 5; ++seed) {
		zoxRand::seed = seed;
		zoxRand::Float();
		if (zoxRand::Max(20) >= 6) {
			continue;
		}
		++volleys;
		std::vector<zoxVec3> wanted;
		for (int i = 0; i < 9; ++i) {
			// Each draw is its own statement because C++ does not fix the order in which function
			// arguments are evaluated. Drawn inside the constructor call, the axes could swap
			// their values from one compiler to another.
			const float x = zoxRand::Range(-0.4f, 0.4f);
			const float y = zoxRand::Range(-0.4f, 0.4f);
			const float z = zoxRand::Range(-0.4f, 0.4f);
			zoxVec3 direction = aim + zoxVec3(x, y, z);
			direction.Normalize();
			wanted.push_back(direction);
		}
		ClearSpawns();
		zoxRand::seed = seed;
		brain.m_fSecondaryFireTime = 1.0f;
		brain.RandomFireball();
		ASSERT_EQ(Spawns().size(), 9u);
		for (size_t i = 0; i < 9; ++i) {
			// The spawn's rotation carries the y axis onto the direction of flight, so turning (0,
			// 1, 0) by it gives back the direction to compare.
			zoxVec3 along = zoxMatrix(Spawns()[i].rotation).TransformPoint(zoxVec3(0, 1, 0));
			along = along * (1.0f / std::sqrt(along.UnitSq()));
			const zoxVec3 expected = wanted[i] * (1.0f / std::sqrt(wanted[i].UnitSq()));
			EXPECT_TRUE(BossNear(along, expected, 1e-4f)) << "seed " << seed << " fireball " << i;
		}
	}
	// Fails when the seeds tried hold too few aimed volleys, so the comparison above cannot be
	// skipped unnoticed.
	EXPECT_EQ(volleys, 5);
}

TEST_F(LungeTest, TheLungingBossCriesOneTimeInFiveWhenHurtAndOnceWhenItDies) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
	zoxMorvaneAIBrainZaderezazi& brain = Lunger(boss);
	brain.SetMode("MODE_StopForward");
	// Longer than all the ticks of this test together, so the boss stays in one mode throughout.
	brain.m_fModeTime = 5000.0f;
	brain.Tick();
	boss->m_fShield = 0.0f;
	brain.Tick();
	brain.Tick();
	EXPECT_EQ(boss->m_state, zoxMorvaneEnemy::STATE_KILLED);
	EXPECT_EQ(Played("s25.wav"), 1) << "once";
	EXPECT_EQ(Played("s28.wav"), 0);
	// The boss is already killed here, and its brain still handles being hurt. One call in five
	// gives about 80 cries for 400 hits, and the bounds of 50 and 110 leave room for chance.
	for (int hit = 0; hit < 400; ++hit) {
		brain.m_flags |= zoxMorvaneAIBrain::FLAG_DAMAGED;
		brain.Tick();
		// The flag must be used up by the tick that sees it. Were it left set, a single hit would
		// draw for a cry again on later ticks.
		ASSERT_EQ(brain.m_flags & zoxMorvaneAIBrain::FLAG_DAMAGED, 0u);
	}
	brain.Tick();
	EXPECT_GT(Played("s28.wav"), 50);
	EXPECT_LT(Played("s28.wav"), 110);
	const int pains = Played("s28.wav");
	brain.Tick();
	EXPECT_EQ(Played("s28.wav"), pains) << "only when hurt";
	EXPECT_EQ(Played("s25.wav"), 1);
}

TEST_F(LungeTest, TheLungingBossKeepsItsHomeThroughASave) {
	zoxMorvaneEnemy* boss = Boss("zoxMorvaneAIBrainZaderezazi", {500, 512, 200}, EAST, 0);
	zoxMorvaneAIBrainZaderezazi& saved = Lunger(boss);
	saved.m_vHome = {123, 456, 78};
	saved.SetMode("MODE_MoveBackward");
	saved.m_fModeTime = 321.0f;
	zoxArchive written;
	written.Init();
	saved.Serialize(written);
	written.m_nCurrentBlock = -1;
	zoxMorvaneAIBrain base;
	zoxArchive baseOnly;
	baseOnly.Init();
	base.Serialize(baseOnly);
	// Exactly one chunk more than the base: the home is all that this brain adds, and a further
	// saved field has to change this count.
	ASSERT_EQ(written.GetBlockCount(), baseOnly.GetBlockCount() + 1);
	int size = 0;
	const unsigned char* chunk = nullptr;
	// Steps through the whole archive, so chunk and size are left at the last entry.
	for (int32_t i = 0; i < written.GetBlockCount(); ++i) {
		chunk = written.NextChunk(&size);
	}
	ASSERT_GE(size, 12);
	float home[3] = {};
	std::memcpy(home, chunk, 12);
	EXPECT_EQ(zoxVec3(home[0], home[1], home[2]), zoxVec3(123, 456, 78)) << "the home as the last chunk";
	written.m_nCurrentBlock = -1;

	zoxMorvaneAIBrainZaderezazi read;
	read.RegisterDelegateModes();
	read.SetOwner(boss);
	read.Deserialize(written);
	EXPECT_EQ(read.m_vHome, zoxVec3(123, 456, 78));
	EXPECT_STREQ(read.CurrentModeName(), "MODE_MoveBackward");
	EXPECT_EQ(read.m_fModeTime, 321.0f);
}

} // namespace
