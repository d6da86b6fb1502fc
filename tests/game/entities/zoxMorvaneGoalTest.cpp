// Goals: the gol reader over files made by the level tool's writer, and the
// goal array's team logic on goals built in place (no level loaded, so the
// distances are straight lines).
#include "game/level/zoxMorvaneGoal.h"

#include "game/framework/zoxGameMode.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxRand.h"
#include "support/CollisionLevels.h"
#include "support/FakeNetwork.h"
#include "support/FakePlatformApp.h"
#include "support/LevelFileHeader.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedSetting.h"
#include "zoxGOLWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only a name here: the bytes come from memory, and the reader puts this path in front of its
// error texts.
constexpr const char* GOL_PATH = "levels/gl/gl.gol";

// Coordinates are in file axes. The fields not set here keep the writer's defaults, which the
// error texts below rely on: a half size of 64 and a sparkle size of 32 on each axis.
levelbuild::golRecord Box(float x, float y, float z, uint16_t group) {
	levelbuild::golRecord record;
	record.origin = levelbuild::mxvVec3{x, y, z};
	record.group = group;
	return record;
}

// Plane p gets normal (1, 2, 3) and distance p. The unequal components show up an axis swap, and
// the distance tells the planes apart.
levelbuild::golRecord Hull(uint16_t group, size_t planes) {
	levelbuild::golRecord record = Box(0, 0, 0, group);
	record.zoneType = 1;
	for (size_t p = 0; p < planes; ++p) {
		record.planes.push_back({1, 2, 3, static_cast<float>(p)});
	}
	return record;
}

// The defaults give a header that the reader accepts. A case passes another version or magic to
// make the file incompatible while its records stay valid.
std::vector<uint8_t> Write(std::vector<levelbuild::golRecord> records, uint32_t version = 1, const char* magic = "QMLD") {
	levelbuild::golFile file;
	file.records = std::move(records);
	return levelbuild::WriteGOL(WithHeader(file, version, magic));
}

// Writes one real record but puts the given count in the header, so the count and the data
// disagree. With 2 the reader runs out of bytes at goal 1; with 0x8000 it refuses the count
// itself.
std::vector<uint8_t> Counted(uint16_t count) {
	levelbuild::golFile file;
	file.records = {Box(0, 0, 0, 0)};
	return levelbuild::WriteGOL(WithCount(file, count));
}

// A goal record without planes is 64 bytes after the 10-byte header.
struct goalReadCase_s {
	// Becomes part of the test's name, so it must be unique in the table and hold only letters,
	// digits and underscores.
	const char* label;
	std::vector<uint8_t> bytes;
	golResult_e result;
	// Compared as a whole string. It stays empty for GOL_INCOMPATIBLE as well as for GOL_OK; only
	// a damaged file is explained.
	const char* error;
	uint32_t goals;
};

// The cuts sit one byte before the end of a part where they can: 63 of a record's 64 bytes, 1 of
// the plane count's 2, 31 of the 32 that two planes take. A file of 7 bytes is incompatible and
// one of 9 is damaged, because magic and version are judged before the count. Positions in the
// messages are in engine axes, so a bad file y shows up as the third number; the sparkle size is
// printed in file order.
const goalReadCase_s goalReadCases[] = {
	{"NoGoals", Write({}), GOL_OK, "", 0},
	{"ABoxAndAHull", Write({Box(1, 2, 3, 0), Hull(1, 3)}), GOL_OK, "", 2},
	{"AnotherMagic", Write({Box(0, 0, 0, 0)}, 1, "QMLE"), GOL_INCOMPATIBLE, "", 0},
	{"VersionTwo", Write({Box(0, 0, 0, 0)}, 2), GOL_INCOMPATIBLE, "", 0},
	{"ShorterThanTheHeader", Head(Write({}), 7), GOL_INCOMPATIBLE, "", 0},
	{"CountCutShort", Head(Write({}), 9), GOL_DAMAGED, "levels/gl/gl.gol: the goal count: the file ends early", 0},
	{"CutInsideTheSecondRecord", Head(Write({Box(0, 0, 0, 0), Box(0, 0, 0, 1)}), 10 + 64 + 63), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 1 of 2: the record: the file ends early", 0},
	{"PlaneCountCutShort", Head(Write({Hull(0, 2)}), 10 + 64 + 1), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: the plane count: the file ends early", 0},
	{"CutInsideThePlanes", Head(Write({Hull(0, 2)}), 10 + 64 + 2 + 31), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: the planes: the file ends early", 0},
	{"ACountBeyondTheRecords", Counted(2), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 1 of 2: the record: the file ends early", 0},
	{"ACountOfHalfTheRange", Counted(0x8000), GOL_DAMAGED, "levels/gl/gl.gol: 32768 goals are more than 32767", 0},
	{"AGroupTheLevelLacks", Write({Box(0, 0, 0, 1), Box(0, 0, 0, 2)}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 1 of 2: group 2 is not one of the level's 2 groups", 0},
	// What the game needs finite and in range (file axes: y is up).
	{"AnOriginThatIsNotANumber", Write({Box(0, 0, 0, 0), Box(0, kNaN, 0, 1)}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 1 of 2: origin (0, 0, nan) is not a finite position", 0},
	{"AnOriginFarOutsideTheWorld", Write({Box(1e30f, 0, 0, 0)}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: origin (1e+30, 0, 0) lies outside the world (beyond 40000 on an axis)", 0},
	{"ANegativeHalfSize", Write({Bent(Box(0, 0, 0, 0), [](auto& r) { r.halfSize.x = -1; })}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: half size (-1, 64, 64) is not a size (0 to 80000 on each axis)", 0},
	{"AnInfiniteUp", Write({Bent(Box(0, 0, 0, 0), [](auto& r) { r.up.y = -kInfinity; })}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: up (0, 0, -inf) is not a direction (finite, within 40000 on an axis)", 0},
	{"ASparkleSizeThatIsNotANumber", Write({Bent(Box(0, 0, 0, 0), [](auto& r) { r.sparkleSize.z = kNaN; })}),
		GOL_DAMAGED, "levels/gl/gl.gol: goal 0 of 1: sparkle size (32, 32, nan) is not a size (0 to 80000 on each axis)",
		0},
	{"APlaneThatIsNotANumber", Write({Bent(Hull(0, 2), [](auto& r) { r.planes[1][3] = kNaN; })}), GOL_DAMAGED,
		"levels/gl/gl.gol: goal 0 of 1: plane 1 distance nan is outside -80000 to 80000", 0},
};

class GoalRead : public ::testing::TestWithParam<goalReadCase_s> {};

TEST_P(GoalRead, AcceptsWholeFilesAndNamesWhereOthersGoWrong) {
	const goalReadCase_s& c = GetParam();
	zoxStaticArray<zoxMorvaneGoal> goals;
	zoxStr error;
	// The 2 is the number of groups in the level, so groups 0 and 1 are valid and group 2 is the
	// first one refused.
	EXPECT_EQ(zoxMorvaneGoalFile::Read(c.bytes.data(), c.bytes.size(), GOL_PATH, 2, goals, error), c.result);
	EXPECT_STREQ(error.c_str(), c.error);
	// A failed read must leave no goals at all, even when the records before the bad one were
	// sound.
	EXPECT_EQ(goals.Length(), c.goals);
}

// Names each test after its label instead of its position, so cases can be added or moved without
// renaming the others.
INSTANTIATE_TEST_SUITE_P(Files, GoalRead, ::testing::ValuesIn(goalReadCases),
	[](const ::testing::TestParamInfo<goalReadCase_s>& info) { return std::string(info.param.label); });

TEST(GoalReadFields, ArriveInEngineAxesWithTheSparkleSizeAsWritten) {
	levelbuild::golRecord box = Box(10, 20, 30, 1);
	box.halfSize = levelbuild::mxvVec3{1, 2, 3};
	box.sparkleSize = levelbuild::mxvVec3{4, 5, 6};
	levelbuild::golRecord hull = Hull(0, 2);
	const std::vector<uint8_t> bytes = Write({box, hull});
	zoxStaticArray<zoxMorvaneGoal> goals;
	zoxStr error;
	ASSERT_EQ(zoxMorvaneGoalFile::Read(bytes.data(), bytes.size(), GOL_PATH, 2, goals, error), GOL_OK);
	// Engine axes swap the file's y and z: (10, 20, 30) becomes (10, 30, 20).
	EXPECT_EQ(goals[0].origin, zoxVec3(10, 30, 20));
	// The half size is swapped like the origin, from (1, 2, 3) to (1, 3, 2), and then taken off
	// and added: 10 - 1, 30 - 3 and 20 - 2 give the minimum.
	EXPECT_EQ(goals[0].bounds.m_vMin, zoxVec3(9, 27, 18));
	EXPECT_EQ(goals[0].bounds.m_vMax, zoxVec3(11, 33, 22));
	EXPECT_EQ(goals[0].forward, zoxVec3(0, 1, 0));
	EXPECT_EQ(goals[0].up, zoxVec3(0, 0, 1));
	// Unlike the half size, the sparkle size keeps its file order, so these would read 4, 6, 5 if
	// the swap were applied here too.
	EXPECT_EQ(goals[0].sparkleSize[0], 4.0f);
	EXPECT_EQ(goals[0].sparkleSize[1], 5.0f);
	EXPECT_EQ(goals[0].sparkleSize[2], 6.0f);
	EXPECT_EQ(goals[0].group, 1u);
	EXPECT_EQ(goals[0].zone.Count(), 0u);
	// The reader assigns no team; -1 marks a goal as free until the goal array hands it out.
	EXPECT_EQ(goals[0].team, -1);
	EXPECT_EQ(goals[1].index, 1u);
	ASSERT_EQ(goals[1].zone.Count(), 2u);
	// The normal is swapped but not scaled to unit length, and the distance passes through
	// unchanged.
	EXPECT_EQ(goals[1].zone.Plane(1).Normal(), zoxVec3(1, 3, 2));
	EXPECT_EQ(goals[1].zone.Plane(1).d, 1.0f);
}

// The team logic -----------------------------------------------------------------------

// Goals on the x axis, 128-unit boxes, group 0, all unassigned. Lengths come
// from the engine's fast inverse square root: within a tenth of a percent.
class GoalArrayTest : public ::testing::Test {
protected:
	void SetUp() override {
		zoxMorvaneGame::GetLevel().Release();
		// The member counts are shared by the whole process, not held by the array, so they are
		// zeroed before and after each test. A leftover count would make a goal active in a later
		// test.
		for (int32_t& members : GoalTeamMembers()) {
			members = 0;
		}
	}
	void TearDown() override {
		for (int32_t& members : GoalTeamMembers()) {
			members = 0;
		}
	}
	// May be called several times in one test. It replaces the goals, so pointers to earlier ones
	// must not be used afterwards.
	void Make(std::vector<float> xs) {
		array.Clear();
		array.goals.Init(xs.size());
		for (uint32_t i = 0; i < xs.size(); ++i) {
			zoxMorvaneGoal& goal = array.goals[i];
			goal.index = i;
			goal.origin = zoxVec3(xs[i], 0, 0);
			// A goal at x spans x - 64 to x + 64. No planes are set, so the box alone decides what
			// lies inside.
			goal.bounds.m_vMin = goal.origin - zoxVec3(64, 64, 64);
			goal.bounds.m_vMax = goal.origin + zoxVec3(64, 64, 64);
		}
	}
	// Sets the four things that must agree for a goal in use: its team, its active flag, the
	// team's pointer and a member count above zero. Call it after Make, because the pointer leads
	// into the current goals.
	void Own(uint32_t goal, int team) {
		array.goals[goal].team = team;
		array.goals[goal].active = 1;
		array.teamGoals[team] = &array.goals[goal];
		GoalTeamMembers()[team] = 1;
	}

	zoxMorvaneGoalArray array;
};

TEST_F(GoalArrayTest, TheFirstTeamDrawsAGoalAtRandom) {
	Make({0, 1000, 2000, 3000, 4000});
	for (int32_t seed : {1, 2, 3, 4, 5, 6}) {
		zoxRand::SetSeed(seed);
		// The seed is set again before the pick, so both draws start from the same state. The pick
		// must therefore use the first number drawn, modulo the number of goals.
		const uint32_t expected = zoxRand::Uint() % 5;
		zoxRand::SetSeed(seed);
		EXPECT_EQ(array.PickTeamGoal(0), &array.goals[expected]) << seed;
	}
}

struct pickCase_s {
	const char* what;
	std::vector<float> xs;
	uint32_t owned;  // goal of team 0
	int team;
	int expected;    // goal index, -1 for none
};

TEST_F(GoalArrayTest, LaterTeamsTakeTheGoalFarthestFromThoseInUse) {
	// Team 0 holds the goal at x 0. In the first case the others are 100, 500 and 300 away, so
	// index 2 wins. In the tie both are 400 away and the lower index stays, so only a strictly
	// greater distance replaces the best so far. A team that already has a goal gets it back
	// without a new choice.
	const pickCase_s cases[] = {
		{"farthest wins", {0, 100, 500, 300}, 0, 1, 2},
		{"a tie keeps the earlier", {0, -400, 400}, 0, 1, 1},
		{"the team's own goal comes back", {0, 100, 500}, 0, 0, 0},
		{"nothing left to take", {0}, 0, 1, -1},
	};
	for (const pickCase_s& c : cases) {
		Make(c.xs);
		Own(c.owned, 0);
		zoxMorvaneGoal* picked = array.PickTeamGoal(c.team);
		EXPECT_EQ(picked, c.expected < 0 ? nullptr : &array.goals[c.expected]) << c.what;
		GoalTeamMembers()[0] = 0;
	}
}

TEST_F(GoalArrayTest, NearestGoalDistanceCountsOnlyActiveAssignedOthers) {
	Make({0, 300, 700});
	// No goal has a team yet, so there is nothing to measure. The goal's distance of 0 to itself
	// must not count either.
	EXPECT_EQ(array.NearestGoalDistance(array.goals[0]), zoxMorvaneGoalArray::NO_DISTANCE);
	Own(2, 1);
	// The goal at 300 is nearer but has no team, so the answer is 700. The tolerance covers the
	// inexact length: a tenth of a percent of 700 is 0.7.
	EXPECT_NEAR(array.NearestGoalDistance(array.goals[0]), 700.0f, 1.0f);
	// Set directly, without an entry in teamGoals: the distance search goes by the goal's own team
	// and active fields.
	array.goals[1].team = 3;
	array.goals[1].active = 1;
	EXPECT_NEAR(array.NearestGoalDistance(array.goals[0]), 300.0f, 0.5f);
	// The goal still belongs to team 3, but being inactive is enough to leave it out again.
	array.goals[1].active = 0;
	EXPECT_NEAR(array.NearestGoalDistance(array.goals[0]), 700.0f, 1.0f);
}

TEST_F(GoalArrayTest, TwoTeamsDrawingOneGoalGiveItToTheHigherAndTheOtherDrawsAgain) {
	Make({0, 500});
	GoalTeamMembers()[0] = 1;
	GoalTeamMembers()[2] = 1;
	array.teamGoals[0] = &array.goals[1];
	array.teamGoals[2] = &array.goals[1];
	// A goal outside the array stands for a pointer that no longer matches any goal in it.
	// SetTeamGoals must clear such an entry instead of writing through it.
	zoxMorvaneGoal stranger;
	array.teamGoals[3] = &stranger;
	array.SetTeamGoals();
	// Teams 0 and 2 both point at goal 1, and the higher number keeps it. Its active flag comes
	// from team 2 having a member.
	EXPECT_EQ(array.goals[1].team, 2);
	EXPECT_EQ(array.goals[1].active, 1u);
	EXPECT_EQ(array.goals[0].team, -1);
	EXPECT_EQ(array.goals[0].active, 0u);
	EXPECT_EQ(array.teamGoals[3], nullptr);
	EXPECT_EQ(array.teamGoals[2], &array.goals[1]);
	EXPECT_EQ(array.teamGoals[0], nullptr) << "the lower team holds no goal, so it draws again";
	// Goal 1 is now in use by team 2, so goal 0 is the only one left to take.
	EXPECT_EQ(array.PickTeamGoal(0), &array.goals[0]);
}

TEST_F(GoalArrayTest, AGoalOfATeamWithoutPlayersIsInactive) {
	Make({0});
	array.teamGoals[1] = &array.goals[0];
	array.SetTeamGoals();
	EXPECT_EQ(array.goals[0].team, 1);
	EXPECT_EQ(array.goals[0].active, 0u);
	// The point is at the centre of team 1's own goal, which would answer 1 if the goal were
	// active.
	EXPECT_EQ(array.CheckGoalStatus(zoxVec3(0, 0, 0), zoxVec3(0, 0, 0), 0, 1), 0);
}

TEST_F(GoalArrayTest, AClientTakesTheGoalsByIndex) {
	Make({0, 500, 900});
	GoalTeamMembers()[1] = 1;
	// One goal index per team. -1 means no goal, and 7 is beyond the three goals, so it must give
	// a null pointer and not an access outside the array.
	const int16_t indices[4] = {-1, 2, 7, -1};
	array.ReceiveTeamGoals(indices);
	EXPECT_EQ(array.teamGoals[0], nullptr);
	EXPECT_EQ(array.teamGoals[1], &array.goals[2]);
	EXPECT_EQ(array.teamGoals[2], nullptr);
	EXPECT_EQ(array.goals[2].team, 1);
	// Only the index is received; the active flag follows from the member count set above.
	EXPECT_EQ(array.goals[2].active, 1u);
}

struct statusCase_s {
	const char* what;
	// The move runs from start to end; with both the same it is a point test.
	zoxVec3 start;
	zoxVec3 end;
	unsigned group;
	int team;
	// 1 for a move that ends in the team's own goal, -1 for one that enters another team's goal, 0
	// for everything else.
	int expected;
};

// Goal 0 at x 0 belongs to team 0, goal 1 at x 1000 to team 1; boxes of 128.
TEST_F(GoalArrayTest, CheckGoalStatusAnswersByTeamAndMove) {
	Make({0, 1000});
	Own(0, 0);
	Own(1, 1);
	// For the own goal only the end point matters, so staying inside keeps answering 1. For
	// another team's goal the start must lie outside, so -1 comes only on entry. A path through
	// the box with both ends outside gives 0. The box includes its faces: x 64 is inside and x
	// 64.01 is not.
	const statusCase_s cases[] = {
		{"entering the own goal", zoxVec3(-200, 0, 0), zoxVec3(0, 0, 0), 0, 0, 1},
		{"staying in the own goal", zoxVec3(-10, 0, 0), zoxVec3(10, 0, 0), 0, 0, 1},
		{"a point in the own goal", zoxVec3(64, 0, 0), zoxVec3(64, 0, 0), 0, 0, 1},
		{"entering another team's goal", zoxVec3(800, 0, 0), zoxVec3(1000, 0, 0), 0, 0, -1},
		{"staying in another team's goal", zoxVec3(990, 0, 0), zoxVec3(1010, 0, 0), 0, 0, 0},
		{"leaving the own goal", zoxVec3(0, 0, 0), zoxVec3(-200, 0, 0), 0, 0, 0},
		{"crossing with both ends outside", zoxVec3(-200, 0, 0), zoxVec3(200, 0, 0), 0, 0, 0},
		{"another group", zoxVec3(-200, 0, 0), zoxVec3(0, 0, 0), 1, 0, 0},
		{"just outside", zoxVec3(64.01f, 0, 0), zoxVec3(64.01f, 0, 0), 0, 0, 0},
	};
	for (const statusCase_s& c : cases) {
		EXPECT_EQ(array.CheckGoalStatus(c.start, c.end, c.group, c.team), c.expected) << c.what;
	}
}

TEST_F(GoalArrayTest, AHullGoalUsesItsPlanes) {
	Make({0});
	Own(0, 0);
	zoxMorvaneGoal& goal = array.goals[0];
	// Zone type 1 selects the planes. The bounds from Make stay in place, so a fallback to them
	// would show in the second check below.
	goal.zoneType = 1;
	// x <= 10 and x >= -10: a slab; the box of 64 is not used.
	goal.zone.Init(2);
	// A point is inside when normal * point + d is at most 0 for every plane. At x 5 the planes
	// give -5 and -15, so it is inside; at x 40 the first gives 30, so it is outside although the
	// box reaches to 64.
	goal.zone.Plane(0) = zoxPlane(1, 0, 0, -10);
	goal.zone.Plane(1) = zoxPlane(-1, 0, 0, -10);
	EXPECT_EQ(array.CheckGoalStatus(zoxVec3(5, 0, 0), zoxVec3(5, 0, 0), 0, 0), 1);
	EXPECT_EQ(array.CheckGoalStatus(zoxVec3(40, 0, 0), zoxVec3(40, 0, 0), 0, 0), 0);
}

TEST(GoalSparkle, FiveSparklesInsideTheRotatedBoxFromASpentTimer) {
	zoxMorvaneGoal goal;
	goal.origin = zoxVec3(100, 200, 300);
	goal.forward = zoxVec3(0, 1, 0);
	goal.up = zoxVec3(0, 0, 1);
	goal.group = 3;
	goal.sparkleSize[0] = 40;
	goal.sparkleSize[1] = 20;
	goal.sparkleSize[2] = 10;
	const zoxColor colour(255, 0, 0, 255);
	zoxParticleManager& particles = *zoxGame::cParticleManager;
	// The particle manager is global, so the record is copied and then cleared before the checks;
	// a failed ASSERT cannot leave entries for the next test.
	particles.BeginRecord();
	goal.Sparkle(colour);
	particles.EndRecord();
	const std::vector<particleSpawnRecord_s> record = particles.Record();
	particles.ClearRecord();
	ASSERT_EQ(record.size(), 5u);
	// A point in the box is at most the sum of the half sizes from its centre, here 20 + 10 + 5 =
	// 35, whichever way the box is turned. This bounds the distance without tying each size to an
	// axis.
	const float reach = 0.5f * (40.0f + 20.0f + 10.0f);
	for (const particleSpawnRecord_s& spawn : record) {
		EXPECT_EQ(spawn.index, zoxMorvaneGoal::PARTICLE_SPARKLE);
		EXPECT_EQ(spawn.group, 3u);
		EXPECT_EQ(spawn.owner, nullptr);
		EXPECT_EQ(spawn.colour, colour);
		EXPECT_EQ(spawn.link, -1);
		EXPECT_LE((spawn.origin - goal.origin).Unit(), reach);
	}
	// Sparkling sets the timer again, to the wait before the next burst.
	EXPECT_NEAR(goal.sparkleTimer, 0.05f, 1e-6f);
}

// The flag games --------------------------------------------------------------------

// The rooms fixture "chain" (three 1024-unit rooms along x, groups 0-2) with
// a goal at each room centre, read from its gol file; players 0 and 1 wait
// outside the game.
class GoalGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		game.Tick();
		game.SetGameMode(0);
		ASSERT_EQ(CollisionLevels::LoadRooms(level, harness, "chain"), "");
		// The global level now points at a member of this fixture, so TearDown must release it
		// before the fixture is destroyed.
		zoxMorvaneGame::GetLevel().Reset(&level);
		{
			// The pak files exist only within this block, so the pickup definitions must be read
			// before it closes. Number 16 is the flag of team 0 and 17 that of team 2.
			MemoryPakFiles files;
			files.Set("defs/pickups.txt",
				"Pickup 16 { class zoxMorvaneFlagRedPickup model red message \"Red\" }\n"
				"Pickup 17 { class zoxMorvaneFlagBluePickup model blue message \"Blue\" }\n");
			g_cPickupInfo.OnGameStart();
		}
		// The centres are 1024 apart along x, one in each group. The height of 256 is the file's y
		// and becomes the engine's z.
		ASSERT_TRUE(harness.WriteFile("levels/chain/chain.gol",
			Write({Box(512, 256, 512, 0), Box(1536, 256, 512, 1), Box(2560, 256, 512, 2)})));
		ASSERT_TRUE(level.LoadGoals("levels/chain/chain.gol"));
		for (int32_t id = 0; id < 2; ++id) {
			// Teams 0 and 2 are used, leaving a gap, so a mix-up of player id and team number
			// would show.
			game.GetPlayer(id)->m_team = id == 0 ? 0 : 2;
			game.GetPlayer(id)->m_bInGame = false;
		}
		zoxGame::cParticleManager->BeginRecord();
	}
	void TearDown() override {
		zoxGame::cParticleManager->EndRecord();
		zoxGame::cParticleManager->ClearRecord();
		for (int32_t id = 0; id < 2; ++id) {
			game.GetPlayer(id)->m_team = -1;
			game.GetPlayer(id)->m_bInGame = false;
			// Tests may leave a bike attached to a player, and the players outlive the fixture.
			game.GetPlayer(id)->m_pActor = nullptr;
		}
		// Remove only marks a pickup; the objects go in UpdateGameObjects, which must run while
		// the level and the pickup definitions are still there.
		for (zoxMorvanePickup* pickup : Flags()) {
			pickup->Remove();
		}
		game.UpdateGameObjects();
		zoxMorvaneGame::GetLevel().Release();
		g_cPickupInfo.Clear();
		game.SetGameMode(0);
	}

	// Collects the pickups into a vector, so callers can remove them without disturbing a walk
	// along the list. The list is a ring whose head is the list itself, hence the stop at its
	// address. Pickups already marked for removal are left out, so counts are right before the
	// next object update.
	std::vector<zoxMorvanePickup*> Flags() {
		std::vector<zoxMorvanePickup*> found;
		zoxLinklist<zoxGameObject>& list = game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = list.NextNode(); node && node != &list; node = node->NextNode()) {
			zoxGameObject* object = node->Owner();
			if (object && object->InstanceOf(zoxMorvanePickup::info) && !object->RemoveRequested()) {
				found.push_back(static_cast<zoxMorvanePickup*>(object));
			}
		}
		return found;
	}
	// The flag of that definition lies at the goal's origin.
	bool FlagAt(int number, const zoxMorvaneGoal* goal) {
		for (zoxMorvanePickup* flag : Flags()) {
			// The origins are compared exactly, so a flag that has been moved is not found. A null
			// goal never matches.
			if (goal && flag->m_pPickupInfo->number == number && flag->m_vOrigin == goal->origin) {
				return true;
			}
		}
		return false;
	}
	zoxMorvaneGoalArray& Goals() { return level.m_goals; }

	// Members are built in this order and destroyed in reverse, so the level goes first, while the
	// network, the harness and the settings it was loaded under still exist.
	ScopedSetting players{"g_desiredlocalplayers", "1"};
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	levelbuild::LevelHarness harness;
	ScopedFakeNetwork network;
	zoxMorvaneLevel level;
};

TEST_F(GoalGameTest, CaptureTheFlagKeepsOneFlagPerPopulatedTeam) {
	// Mode 6 is capture the flag.
	game.SetGameMode(6);
	game.GetPlayer(0)->m_bInGame = true;
	Goals().Process();
	zoxMorvaneGoal* red = Goals().teamGoals[0];
	ASSERT_NE(red, nullptr);
	// A team without a player in the game gets neither a goal nor a flag.
	EXPECT_EQ(Goals().teamGoals[2], nullptr);
	EXPECT_TRUE(FlagAt(16, red));
	EXPECT_EQ(Flags().size(), 1u);
	// The next tick finds the flag in play and makes no other.
	Goals().Process();
	EXPECT_EQ(Flags().size(), 1u);

	// The blue team arrives: it gets the goal farthest from red's.
	game.GetPlayer(1)->m_bInGame = true;
	Goals().Process();
	zoxMorvaneGoal* blue = Goals().teamGoals[2];
	ASSERT_NE(blue, nullptr);
	const zoxMorvaneGoal* farthest = red->index == 0 ? &Goals().goals[2] : &Goals().goals[0];
	// Red's goal is drawn at random. From an end room the farthest goal is at the other end; from
	// the middle one both others are equally far, so that draw is not checked.
	if (red->index != 1) {
		EXPECT_EQ(blue, farthest);
	}
	EXPECT_TRUE(FlagAt(17, blue));
	EXPECT_EQ(Flags().size(), 2u);

	// Blue's only player leaves while red carries blue's flag.
	zoxPuppet* bike = new zoxPuppet();
	game.GetPlayer(0)->m_pActor = bike;
	// Marks blue's flag as carried. When blue empties, Process must take the flag away from the
	// carrier as well as from the goal.
	bike->m_dwShipFlags |= g_dwTeamFlagsMasks[2];
	game.GetPlayer(1)->m_bInGame = false;
	Goals().Process();
	EXPECT_FALSE(FlagAt(17, blue));
	EXPECT_TRUE(FlagAt(16, red));
	EXPECT_EQ(bike->m_dwShipFlags & g_dwTeamFlagsMasks[2], 0u);
	// The goal stays assigned to blue and is only switched off, so a returning blue player would
	// find the same goal.
	EXPECT_EQ(blue->team, 2);
	EXPECT_EQ(blue->active, 0u);
	EXPECT_EQ(Goals().teamGoals[2], blue);
}

TEST_F(GoalGameTest, FlagChaseAssignsAndSparklesButMakesNoFlags) {
	game.SetGameMode(2);
	game.GetPlayer(0)->m_bInGame = true;
	Goals().Process();
	ASSERT_NE(Goals().teamGoals[0], nullptr);
	EXPECT_EQ(Flags().size(), 0u);
	const std::vector<particleSpawnRecord_s>& sparkles = zoxGame::cParticleManager->Record();
	// Recording began in SetUp, and one active goal gives one burst of five, so goals without a
	// team have not sparkled.
	ASSERT_EQ(sparkles.size(), 5u);
	EXPECT_EQ(sparkles[0].colour, zoxMorvaneGame::GetTeamColor(0));
	EXPECT_EQ(sparkles[0].group, Goals().teamGoals[0]->group);
}

// The flag rule sets run the goals each tick of their own.
TEST_F(GoalGameTest, TheFlagRuleSetsRunTheGoalsEachTick) {
	struct case_s {
		int mode;
		const char* className;
		bool teamGame;
		size_t flags;
	};
	const case_s cases[] = {
		{6, "zoxGameModeCTF", true, 1},
		{2, "zoxGameModeFlagChase", true, 0},
	};
	game.GetPlayer(0)->m_bInGame = true;
	for (const case_s& c : cases) {
		game.SetGameMode(c.mode);
		// Builds the rules object for the mode just set. Its Tick below must run the goals by
		// itself, as this test never calls Process.
		game.NewGameModeObject();
		zoxGameMode* rules = game.GetGameModeObject();
		ASSERT_NE(rules, nullptr) << c.mode;
		EXPECT_STREQ(rules->GetInfo()->ClassName(), c.className);
		EXPECT_EQ(rules->TeamGame(), c.teamGame) << c.mode;
		rules->Tick();
		EXPECT_NE(Goals().teamGoals[0], nullptr) << c.mode;
		EXPECT_EQ(Flags().size(), c.flags) << c.mode;
		for (zoxMorvanePickup* flag : Flags()) {
			flag->Remove();
		}
		game.UpdateGameObjects();
		// Cleared so that the check in the next case can only pass if that rule set assigned a
		// goal itself.
		Goals().teamGoals[0] = nullptr;
	}
	game.SetGameMode(0);
	game.NewGameModeObject();
}

TEST_F(GoalGameTest, OtherModesAndClientsLeaveTheGoalsAlone) {
	game.GetPlayer(0)->m_bInGame = true;
	game.SetGameMode(1);
	Goals().Process();
	EXPECT_EQ(Goals().teamGoals[0], nullptr);
	game.SetGameMode(6);
	// With the simulation not local this machine is a client: it takes its goals from the host and
	// must neither assign them nor make flags, even in mode 6.
	network.net.localSim = false;
	Goals().Process();
	EXPECT_EQ(Goals().teamGoals[0], nullptr);
	EXPECT_EQ(Flags().size(), 0u);
	EXPECT_FALSE(Goals().GenerateFlagAtHome(0));
}

TEST_F(GoalGameTest, ABadGoalFileLeavesNoGoals) {
	ASSERT_TRUE(harness.WriteFile("levels/chain/chain.gol", Write({Box(0, 0, 0, 0)}, 2)));
	EXPECT_FALSE(level.LoadGoals("levels/chain/chain.gol"));
	// SetUp loaded three goals, so a failed load must also drop the earlier ones.
	EXPECT_EQ(Goals().Count(), 0u);
	// A missing file is not an error: the level simply has no goals.
	EXPECT_TRUE(level.LoadGoals("levels/chain/none.gol"));
	EXPECT_EQ(Goals().Count(), 0u);
}


// A bike bringing flags home: the move from outside into its team's goal.
TEST_F(GoalGameTest, ABikeBringingAFlagIntoItsGoalScoresOrReturnsIt) {
	struct case_s {
		const char* what;
		int32_t mode;
		uint32_t carried;
		// Moves the red flag away from its goal before the bike arrives.
		bool ownFlagAway;
		int32_t score;
		uint32_t carriedAfter;
	};
	const uint32_t chase = zoxPuppet::OBJFLAG_CHASE_FLAG;
	const uint32_t red = g_dwTeamFlagsMasks[0];
	const uint32_t blue = g_dwTeamFlagsMasks[2];
	// The chase flag counts only in mode 2; in mode 6 it is neither scored nor dropped. In mode 6
	// another team's flag scores only while the bike's own flag is at home, otherwise the bike
	// keeps it. The own flag is returned without a point, so carrying both gives 1 and not 2.
	const case_s cases[] = {
		{"the chase flag", 2, chase, false, 1, 0},
		{"no flag in flag chase", 2, 0, false, 0, 0},
		{"the other team's flag", 6, blue, false, 1, 0},
		{"only its own flag: returned, no score", 6, red, false, 0, 0},
		{"both flags: one capture", 6, red | blue, false, 1, 0},
		{"the other's flag while its own is away", 6, blue, true, 0, blue},
		{"the chase flag in capture the flag", 6, chase, false, 0, chase},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		game.SetGameMode(c.mode);
		// A new mode starts its players afresh: the teams are put back.
		game.GetPlayer(0)->m_team = 0;
		game.GetPlayer(1)->m_team = 2;
		// Teams joining together may draw the same goal: red joins first, so
		// blue takes the goal farthest from red's.
		game.GetPlayer(0)->m_bInGame = true;
		Goals().Process();
		game.GetPlayer(1)->m_bInGame = true;
		Goals().Process();
		const zoxMorvaneGoal* home = Goals().teamGoals[0];
		ASSERT_NE(home, nullptr);
		if (c.ownFlagAway) {
			for (zoxMorvanePickup* flag : Flags()) {
				if (flag->m_pPickupInfo->number == 16) {
					// 200 units lower is enough, as home means lying at the goal.
					flag->m_vOrigin += zoxVec3(0.0f, 0.0f, -200.0f);
				}
			}
		}
		// The scores are shared by all cases, so each starts from 0.
		zoxPlayer::TeamScores()[0] = 0;
		// The counted pointer frees the bike at the end of each case.
		zoxRefCountPtr<zoxPuppet> bike(new zoxPuppet());
		bike->m_pOwner = game.GetPlayer(0);
		bike->m_dwShipFlags = c.carried;
		bike->m_vOrigin = home->origin;
		bike->m_dwGroup = home->group;
		// The argument is the previous position and the bike's origin is the new one. 200 units to
		// the side is outside the half size of 64, so this is a move into the goal.
		bike->CheckGoals(home->origin - zoxVec3(200.0f, 0.0f, 0.0f));
		EXPECT_EQ(zoxPlayer::TeamScores()[0], c.score);
		EXPECT_EQ(bike->m_dwShipFlags, c.carriedAfter);
		for (zoxMorvanePickup* flag : Flags()) {
			flag->Remove();
		}
		game.UpdateGameObjects();
		// With both players out again, the next case can repeat the joining order, red before
		// blue.
		game.GetPlayer(0)->m_bInGame = false;
		game.GetPlayer(1)->m_bInGame = false;
	}
	zoxPlayer::TeamScores()[0] = 0;
}

}
