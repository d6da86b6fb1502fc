// The multiplayer arenas as the pack holds them, built by the level tool
// from their sources under data/levels/: each verifies with warnings
// counted as faults, and loads with a start for each of sixteen players,
// every start in open space of its room and clear of the others, and a goal
// for each of the flag games' four teams. Every pickup setting of the
// host's pickup screen that a pickup of the pack answers to has that pickup
// in some arena, and takes it out of every arena's round when it is off.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "support/LevelTool.h"
#include "support/PackLevel.h"

#include <gtest/gtest.h>

#include <map>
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

// A round of free-for-all in each multiplayer level, once with every
// pickup setting on and once with all off: on, each setting a pickup
// answers to has one of its pickups placed somewhere; off, none is.
TEST(zoxMorvaneLevelArenas, EachPickupSettingTakesItsPickupsOutOfARound) {
	constexpr int32_t FREE_FOR_ALL = 1;
	PackLevel pack;
	std::map<std::string, int32_t> placed[2];
	for (const auto& node : g_cPickupInfo.m_pickups) {
		if (!node.m_value.svCvar.IsEmpty()) {
			placed[0][node.m_value.svCvar.c_str()] = 0;
			placed[1][node.m_value.svCvar.c_str()] = 0;
		}
	}
	ASSERT_GE(placed[0].size(), 11u) << "the pack's pickups name fewer settings than it has kinds";
	for (const int32_t on : {0, 1}) {
		for (const auto& entry : placed[on]) {
			zox::cCvars->Get(entry.first.c_str())->Force(on ? "1" : "0");
		}
		for (const char* arena : {"alpha", "crossfire", "undertow", "spire"}) {
			ASSERT_TRUE(pack.Load(arena, FREE_FOR_ALL)) << arena << "\n" << pack.app.app.printed;
			for (const auto& point : pack.Level().m_regenPoints) {
				if (point->m_pInfo != nullptr && !point->m_pInfo->svCvar.IsEmpty()) {
					placed[on][point->m_pInfo->svCvar.c_str()] += 1;
				}
			}
		}
	}
	for (const auto& entry : placed[0]) {
		zoxCvar* setting = zox::cCvars->Get(entry.first.c_str());
		setting->Force(setting->GetDefault());
		EXPECT_EQ(entry.second, 0) << entry.first << " off still leaves its pickups in a round";
		EXPECT_GT(placed[1][entry.first], 0) << "no arena places a pickup of " << entry.first << ": the setting does nothing";
	}
}

INSTANTIATE_TEST_SUITE_P(Arenas, zoxMorvaneLevelArenasTest, ::testing::Values("crossfire", "undertow", "spire"),
	[](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}
