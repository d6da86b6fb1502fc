/*
 * Scores free-for-all deathmatch and fills its HUD. Each death is shown first; if ScoringKiller
 * then yields a player, that player's m_kills goes up by one and is tested against the point limit
 * at once. The HUD's frag status is handed the address of the same counter.
 */
#include "game/gameMode/zoxGameModeDM.h"

#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/hud/zoxMorvaneHudScoreboard.h"
#include "game/hud/zoxMorvaneMultiplayerHudWidgets.h"
#include "game/player/zoxPlayer.h"
#include "math/zoxColor.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeDM, zoxGameMode)

namespace {

using fragStatus_t = zoxMorvaneHudSimpleStatus<int>;
constexpr uint32_t FRAG_STYLES = 7;

}

void zoxGameModeDM::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	if (zoxPlayer* scorer = ScoringKiller(player, killer, false)) {
		scorer->IncKills(1);
		CheckPointLimit(scorer->m_kills);
	}
}

void zoxGameModeDM::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	// A negative view means there is no HUD to fill, so the player's trigger message and
	// scoreboard pointers are left as they were.
	if (view < 0) {
		return;
	}
	const zoxHudWidgetPtr triggerMsg = zoxHud::Make<zoxMorvaneHudTriggerMsg>(view, player);
	zoxHud::AddWidget(view, triggerMsg);
	// The cast holds because the widget was made as this very type just above.
	player->m_pTriggerMsg = static_cast<zoxMorvaneHudTriggerMsg*>(triggerMsg.Get());
	player->m_pScoreboard = zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudScoreboard>(view, player));
	zoxHud::AddWidget(view,
		zoxHud::Make<zoxMorvaneHudDigitalClock>(view, player, 448.0f, 320.0f, zoxColor::red, m_fCountdown));
	zoxHud::AddWidget(view, zoxHud::Make<zoxMorvaneHudScoreRankStatus>(view, player,
		zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS, zoxMorvaneHudScoreRankStatus::LABEL_AT_X, 32.0f, 32.0f, 48.0f,
		32.0f, 240.0f));
	zoxHud::AddWidget(view, zoxHud::Make<fragStatus_t>(view, player, "FRAGS", fragStatus_t::LABEL_FIRST, 32.0f, 40.0f,
		48.0f, &player->m_kills, FRAG_STYLES));
}
