// The multiplayer rule sets' HUD widgets, with the layout every mode shares.
#include "game/gameMode/zoxGameModeWidgets.h"

#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneHudDigitalClock.h"
#include "game/hud/zoxMorvaneHudObjectiveMarker.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxMorvaneHudSimpleStatus.h"
#include "game/hud/zoxMorvaneHudTriggerMsg.h"
#include "game/player/zoxPlayer.h"
#include "math/zoxColor.h"

namespace {

using pointsStatus_t = zoxMorvaneHudSimpleStatus<int>;
constexpr uint32_t POINTS_STYLES = 7;

}

namespace zoxGameModeWidgets {

void AddObjectiveMarker(int32_t view, zoxPlayer* player, const char* pickupClass, bool showGoal, uint32_t carrierBit,
	const zoxColor& colour) {
	if (view < 0) {
		return;
	}
	zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudObjectiveMarker>(view, player, pickupClass, showGoal, carrierBit,
		colour));
}

// The player is dereferenced below, so it must not be null once the view is zero or more.
void AddFrame(int32_t view, zoxPlayer* player, const float& countdown, zoxMorvaneHudScoreRankStatus::labelType_e rankBy,
	const char* pointsLabel) {
	// Leaving here also keeps the player's trigger message and scoreboard pointers as they were;
	// they are replaced only when a view gets its widgets.
	if (view < 0) {
		return;
	}
	// Held in a local first because the player's field needs the concrete widget type; the cast
	// below is unchecked and relies on Make having been asked for exactly that class.
	const zoxHudWidgetPtr triggerMsg = zoxHud::Make<zoxMorvaneHudTriggerMsg>(view, player);
	zoxHud::AddWidget(view, triggerMsg);
	player->m_pTriggerMsg = static_cast<zoxMorvaneHudTriggerMsg*>(triggerMsg.Get());
	player->m_pScoreboard = zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudScoreboard>(view, player));
	zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudDigitalClock>(view, player, 448.0f, 320.0f, zoxColor::red, countdown));
	zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudScoreRankStatus>(view, player, rankBy,
		zoxMorvaneHudScoreRankStatus::LABEL_AT_X, 32.0f, 32.0f, 48.0f, 32.0f, 240.0f));
	// Takes the address of the kill count, not its value, so the line is tied to this player's own
	// kills even in a team mode, where the points that end the round are the team's.
	zoxHud::AddWidget(view, zoxHud::Make<pointsStatus_t>(view, player, pointsLabel, pointsStatus_t::LABEL_FIRST, 32.0f,
		40.0f, 48.0f, &player->m_kills, POINTS_STYLES));
}

void AddTeamScores(int32_t view, zoxPlayer* player) {
	if (view < 0) {
		return;
	}
	zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudTeamScoreStatus>(view, player,
		zoxMorvaneHudTeamScoreStatus::NAME_FIRST, 32.0f, 48.0f, 48.0f, 32.0f, 256.0f));
}

}
