// The multiplayer arenas as the pack holds them, built by the level tool
// from their sources under data/levels/: each verifies with warnings
// counted as faults, and loads with a start for each of sixteen players,
// every start in open space of its room and clear of the others, and a goal
// for each of the flag games' four teams.
#include "game/level/zoxMorvaneLevel.h"

#include "game/entities/zoxMorvaneGoal.h"
#include "support/LevelTool.h"
#include "support/PackLevel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t PLAYERS = 16;
constexpr uint32_t TEAMS = 4;
// Two bikes' radii: bikes started closer than this overlap.
constexpr float BIKES_APART = 2.0f * 75.0f;

class zoxMorvaneLevelArenasTest : public ::testing::TestWithParam<const char*> {};

TEST_P(zoxMorvaneLevelArenasTest, ThePackedArenaVerifiesWithoutAWarning) {
	std::string said;
	EXPECT_EQ(RunLevelTool(std::string("verify '") + ZOX_GENERATED_DIR + "/levels/" + GetParam() + "' --defs '" +
						   ZOX_DEFS_DIR + "' --werror",
				  said),
		0)
		<< said;
	EXPECT_EQ(said, "");
}

TEST_P(zoxMorvaneLevelArenasTest, SixteenPlayersStartApartInTheOpenAndFourTeamsHaveGoals) {
	PackLevel pack;
	ASSERT_TRUE(pack.Load(GetParam())) << pack.app.app.printed;
	zoxMorvaneLevel& level = pack.Level();
	ASSERT_EQ(level.m_startPositions.Length(), PLAYERS);
	for (uint32_t i = 0; i < PLAYERS; ++i) {
		const levelStartPos_s& start = level.m_startPositions[i];
		EXPECT_TRUE(level.InsideBSP(start.origin, start.group)) << "start " << i;
		for (uint32_t j = i + 1; j < PLAYERS; ++j) {
			EXPECT_GE(start.origin.Distance(level.m_startPositions[j].origin), BIKES_APART)
				<< "starts " << i << " and " << j;
		}
	}
	EXPECT_EQ(level.m_goals.Count(), TEAMS);
}

INSTANTIATE_TEST_SUITE_P(Arenas, zoxMorvaneLevelArenasTest, ::testing::Values("crossfire", "undertow", "spire"),
	[](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}
