// Free for all: who a death scores for, the point limit ending the round in
// the same death, and the mode's widgets on each local view.
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/gameMode/zoxGameModeDM.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"
#include "support/MultiplayerRound.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

namespace {

// An object that kills without being a bike (a turret, the level's hazards).
class KillingEnemy : public zoxMorvaneEnemy {
public:
	// Does nothing by itself; the tests only need something that can be passed as a killer and is
	// not a bike.
	void Tick() override {}
};

using FreeForAllTest = MultiplayerRoundTest;

}

TEST_F(FreeForAllTest, AKillByAnotherRidersBikeIsOneFragAndTheLimitEndsTheRoundInThatDeath) {
	// These values index the killers array below, so both must keep the same order.
	enum killer_e { NONE, ENEMY, OWN_BIKE, OTHER_BIKE };
	// Both riders start with killsBefore, and killsAfter belongs to the one who might score:
	// player 6 for OTHER_BIKE, player 3 otherwise. The limit is met at or above its number, so 7
	// kills going to 8 end a round limited to 5, while 0 and -2 switch the limit off.
	const struct {
		const char* what;
		killer_e killer;
		const char* limit;
		int32_t killsBefore;
		bool overBefore;
		bool server;
		int32_t killsAfter;
		bool overAfter;
	} cases[] = {
		{"a frag", OTHER_BIKE, "20", 3, false, true, 4, false},
		{"the frag reaching the limit", OTHER_BIKE, "20", 19, false, true, 20, true},
		{"a limit of one", OTHER_BIKE, "1", 0, false, true, 1, true},
		{"no limit at 0", OTHER_BIKE, "0", 40, false, true, 41, false},
		{"no limit below 0", OTHER_BIKE, "-2", 40, false, true, 41, false},
		{"past the limit", OTHER_BIKE, "5", 7, false, true, 8, true},
		{"a suicide", OWN_BIKE, "1", 0, false, true, 0, false},
		{"a death by the level", NONE, "1", 0, false, true, 0, false},
		{"a death by an enemy", ENEMY, "1", 0, false, true, 0, false},
		{"after the round ended", OTHER_BIKE, "20", 3, true, true, 3, true},
		{"on a client", OTHER_BIKE, "1", 0, false, false, 0, false},
	};
	// One enemy serves all the cases, so it is created before the loop and removed after it.
	KillingEnemy* enemy = new KillingEnemy();
	for (const auto& c : cases) {
		Select(zoxGameMode::MODE_FREE_FOR_ALL);
		pointLimit.Store(c.limit);
		network.net.localSim = c.server;
		messages.kills.clear();
		// Has to follow Select, since the flag belongs to the mode chosen there.
		mode->m_bGameOver = c.overBefore;
		// Player 3 dies; player 6 is the other rider.
		PlaceInGame(3, kCentres[0], 0);
		PlaceInGame(6, kCentres[1], 1);
		Player(6)->m_kills = c.killsBefore;
		Player(3)->m_kills = c.killsBefore;
		zoxGameObject* killers[] = {nullptr, enemy, Bike(3), Bike(6)};
		mode->PlayerDied(Player(3), killers[c.killer]);
		const int32_t scorer = c.killer == OTHER_BIKE ? 6 : 3;
		EXPECT_EQ(Player(scorer)->m_kills, c.killsAfter) << c.what;
		EXPECT_EQ(Player(c.killer == OTHER_BIKE ? 3 : 6)->m_kills, c.killsBefore) << c.what << ": nobody else scores";
		EXPECT_EQ(mode->RoundEnded(), c.overAfter) << c.what;
		std::vector<std::pair<int32_t, int32_t>> told;
		// A kill is announced just when it counted, with the killer's new total and not the
		// increase: the first case expects {6, 4}.
		if (c.killsAfter != c.killsBefore) {
			told.emplace_back(6, c.killsAfter);
		}
		EXPECT_EQ(messages.kills, told) << c.what;
	}
	enemy->Remove();
	game.UpdateGameObjects();
}

TEST_F(FreeForAllTest, ALocalRidersDeathShowsOnItsViewAndTheRespawnClearsIt) {
	Select(zoxGameMode::MODE_FREE_FOR_ALL);
	// The rest of the test reads view 0, so player 0 must really be the rider shown there.
	ASSERT_EQ(game.GetLocalClientIDFromPlayer(Player(0)), 0);
	zoxHud::viewHud_s& view = zoxGame::cHud->GetViewHud(0);
	// The flag lives in the global HUD, so it is cleared here in case something earlier set it.
	view.m_bPlayerDied = false;
	PlaceInGame(9, kCentres[1], 1);
	mode->PlayerDied(Player(9), Bike(0));
	EXPECT_FALSE(view.m_bPlayerDied) << "player 9 rides in no local view";
	mode->PlayerDied(Player(0), Bike(9));
	EXPECT_TRUE(view.m_bPlayerDied);
	mode->RespawnPlayer(Player(0), 0);
	EXPECT_FALSE(view.m_bPlayerDied);
}

TEST_F(FreeForAllTest, EachLocalViewGetsTheModesWidgetsInOrderAndThePlayerKeepsItsScoreboard) {
	Select(zoxGameMode::MODE_FREE_FOR_ALL);
	game.SetLocalPlayerActive(0, true);
	zoxPlayer* player = Player(0);
	zoxGame::cHud->BeginRebuild();
	mode->SetupPlayerHudWidgets();
	zoxGame::cHud->EndRebuild();
	const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
	const std::vector<const std::type_info*> expected = {&typeid(zoxMorvaneHudTriggerMsg),
		&typeid(zoxMorvaneHudScoreboard), &typeid(zoxMorvaneHudDigitalClock), &typeid(zoxMorvaneHudScoreRankStatus),
		&typeid(zoxMorvaneHudSimpleStatus<int>)};
	// Stops the test on a mismatch, because the loop below indexes expected by the number of
	// widgets.
	ASSERT_EQ(widgets.Length(), expected.size());
	for (uint32_t i = 0; i < widgets.Length(); ++i) {
		// Dereferencing gives the type of the actual object, not that of the base pointer.
		EXPECT_EQ(typeid(*widgets[i].Get()), *expected[i]) << i;
	}
	EXPECT_EQ(player->m_pTriggerMsg, widgets[0].Get());
	EXPECT_EQ(zoxHudWidget::GetValid<zoxMorvaneHudScoreboard>(player->m_pScoreboard), widgets[1].Get());
	// The cast is not checked at run time, so index 4 must stay in step with the expected list, as
	// must index 3 for the rank below.
	auto* frags = static_cast<zoxMorvaneHudSimpleStatus<int>*>(widgets[4].Get());
	EXPECT_STREQ(frags->m_label.c_str(), "FRAGS");
	// The widget keeps the address of the player's kill count and not a copy, so it shows later
	// frags without being told.
	EXPECT_EQ(frags->m_pValue, &player->m_kills);
	auto* rank = static_cast<zoxMorvaneHudScoreRankStatus*>(widgets[3].Get());
	EXPECT_EQ(rank->m_labelType, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS);
	// Ends with a rebuild that adds no widgets, as the frag counter set up above points into the
	// player.
	zoxGame::cHud->BeginRebuild();
	zoxGame::cHud->EndRebuild();
}
