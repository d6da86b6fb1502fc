// The team and objective rule sets' widgets on a local view: each mode's in
// its order, the markers with their pickup, carrier bit, goal pointer and
// colour, the points label and the rank line's kind; a rebuild takes the
// parked widgets up again.
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameMode/zoxGameModeMultiplayer.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/hud/zoxMorvaneHudObjectiveMarker.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using teamWidgets_t = MultiplayerRoundTest;

// A marker as the mode made it: {carrier bit, points at the goal, team colour (-1 white)}.
struct marker_s {
	// Compared with the marker's m_shipFlags. The four Capture The Flag rows run from 0x100000 to
	// 0x800000, which is 0x100000 shifted left by the team number.
	uint32_t bit;
	bool showGoal;
	int32_t team;
};

}

TEST_F(teamWidgets_t, EachTeamOrObjectiveModeGivesALocalViewItsWidgetsInOrder) {
	using rank_t = zoxMorvaneHudScoreRankStatus;
	const struct {
		int32_t mode;
		std::vector<marker_s> markers;
		const char* points;
		rank_t::labelType_e rank;
		// Adds one more widget, the team scores, after the five that every mode has.
		bool teamScores;
	} cases[] = {
		{zoxGameMode::MODE_TEAM_DEATHMATCH, {}, "FRAGS", rank_t::LABEL_TEAMS, true},
		{zoxGameMode::MODE_CAPTURE_THE_FLAG,
			{{0x100000, true, 0}, {0x200000, true, 1}, {0x400000, true, 2}, {0x800000, true, 3}}, "FRAGS",
			rank_t::LABEL_TEAMS, true},
		{zoxGameMode::MODE_FLAG_CHASE, {{0x80000, true, -1}}, "FRAGS", rank_t::LABEL_TEAMS, true},
		{zoxGameMode::MODE_BOUNTY, {{0x40000, false, -1}}, "$POINTS", rank_t::LABEL_PLAYERS, false},
		{zoxGameMode::MODE_TEAM_BOUNTY, {{0x40000, false, -1}}, "$POINTS", rank_t::LABEL_TEAMS, true},
	};
	// The widgets are read from view 0 and must point at player 0, so that player is made active
	// first and switched off again at the end.
	game.SetLocalPlayerActive(0, true);
	zoxPlayer* player = Player(0);
	for (const auto& c : cases) {
		Select(c.mode);
		// Twice: the second build takes up the first one's widgets.
		std::vector<zoxHudWidget*> first;
		for (int32_t build = 0; build < 2; ++build) {
			const std::string what = std::string(mode->m_szName) + (build == 0 ? "" : ", rebuilt");
			zoxGame::cHud->BeginRebuild();
			mode->SetupPlayerHudWidgets();
			zoxGame::cHud->EndRebuild();
			const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
			// Markers come first, then the five common widgets, then the team scores if the mode
			// has them. Capture The Flag expects 4 + 5 + 1 = 10 widgets, Bounty 1 + 5 = 6.
			std::vector<const std::type_info*> expected(c.markers.size(), &typeid(zoxMorvaneHudObjectiveMarker));
			expected.insert(expected.end(), {&typeid(zoxMorvaneHudTriggerMsg), &typeid(zoxMorvaneHudScoreboard),
				&typeid(zoxMorvaneHudDigitalClock), &typeid(rank_t), &typeid(zoxMorvaneHudSimpleStatus<int>)});
			if (c.teamScores) {
				expected.push_back(&typeid(zoxMorvaneHudTeamScoreStatus));
			}
			// Stops the test on a wrong count, because the loops below index expected, first and
			// widgets by the same numbers.
			ASSERT_EQ(widgets.Length(), expected.size()) << what;
			for (uint32_t i = 0; i < widgets.Length(); ++i) {
				// typeid of the dereferenced widget gives its actual class, so a class derived
				// from the expected one would fail as well.
				EXPECT_EQ(typeid(*widgets[i].Get()), *expected[i]) << what << ": widget " << i;
				if (build == 0) {
					first.push_back(widgets[i].Get());
				} else {
					EXPECT_EQ(widgets[i].Get(), first[i]) << what << ": widget " << i << " taken up again";
				}
			}
			for (uint32_t i = 0; i < c.markers.size(); ++i) {
				const auto* marker = static_cast<zoxMorvaneHudObjectiveMarker*>(widgets[i].Get());
				const zoxColor colour = c.markers[i].team < 0 ? zoxColor::white : zoxMorvaneGame::GetTeamColor(c.markers[i].team);
				EXPECT_EQ(marker->m_shipFlags, c.markers[i].bit) << what << ": marker " << i;
				EXPECT_EQ(marker->m_bShowGoal, c.markers[i].showGoal) << what << ": marker " << i;
				EXPECT_TRUE(marker->m_color == colour) << what << ": marker " << i;
				EXPECT_EQ(marker->m_pPlayer, player) << what << ": marker " << i;
			}
			// Index of the first widget after the markers. With four markers the trigger message
			// is at 4, the scoreboard at 5, the clock at 6, the rank line at 7 and the points at
			// 8.
			const size_t frame = c.markers.size();
			EXPECT_EQ(player->m_pTriggerMsg, widgets[frame].Get()) << what;
			EXPECT_EQ(zoxHudWidget::GetValid<zoxMorvaneHudScoreboard>(player->m_pScoreboard), widgets[frame + 1].Get()) << what;
			EXPECT_EQ(static_cast<rank_t*>(widgets[frame + 3].Get())->m_labelType, c.rank) << what;
			const auto* points = static_cast<zoxMorvaneHudSimpleStatus<int>*>(widgets[frame + 4].Get());
			EXPECT_STREQ(points->m_label.c_str(), c.points) << what;
			// Compares addresses, not numbers: the widget must read the player's own m_kills,
			// under the "$POINTS" label as much as under "FRAGS".
			EXPECT_EQ(points->m_pValue, &player->m_kills) << what;
		}
	}
	// Nothing is set up between these two calls, so no mode takes its widgets up again before the
	// player is switched off.
	zoxGame::cHud->BeginRebuild();
	zoxGame::cHud->EndRebuild();
	game.SetLocalPlayerActive(0, false);
}
