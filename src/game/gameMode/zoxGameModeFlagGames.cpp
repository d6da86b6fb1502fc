// Capture the flag and flag chase: kills count for the killer alone; the
// flags and goals score through the bike's goal check.
#include "game/gameMode/zoxGameModeFlagGames.h"

#include "game/level/zoxMorvaneGoal.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/gameMode/zoxGameModeWidgets.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxColor.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeCTF, zoxGameMode)
ZOX_IMPLEMENT_CLASS(zoxGameModeFlagChase, zoxGameMode)

namespace {

// Does nothing while there is no level, so the ticks can call it unconditionally during a round.
void ProcessGoals() {
	if (zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get()) {
		level->m_goals.Process();
	}
}

}

// Unlike deathmatch, the new kill count is not tested against the point limit, so kills alone
// cannot end the round here.
void zoxGameModeCTF::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	if (zoxPlayer* scorer = ScoringKiller(player, killer, true)) {
		scorer->IncKills(1);
	}
}

void zoxGameModeCTF::Tick() {
	zoxGameModeMultiplayer::Tick();
	// Tested after the shared tick, so goals are no longer processed once that tick has ended the
	// round. There is no check for the simulating side, unlike the bounty rules, because every
	// machine keeps its own goal state.
	if (!m_bGameOver) {
		ProcessGoals();
	}
}

void zoxGameModeCTF::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	// The same index picks the flag type, the carrier mask and the colour, so those tables must
	// keep one team order and hold an entry for every team.
	for (int32_t team = 0; team < zoxMorvaneGoalArray::TEAMS; ++team) {
		zoxGameModeWidgets::AddObjectiveMarker(view, player, g_szTeamFlagTypes[team], true, g_dwTeamFlagsMasks[team],
			zoxMorvaneGame::GetTeamColor(team));
	}
	zoxGameModeWidgets::AddFrame(view, player, m_fCountdown, zoxMorvaneHudScoreRankStatus::LABEL_TEAMS, "FRAGS");
	zoxGameModeWidgets::AddTeamScores(view, player);
}

void zoxGameModeFlagChase::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	// The true asks for a killer from another team, as in capture the flag; a null result leaves
	// all kill counts alone.
	if (zoxPlayer* scorer = ScoringKiller(player, killer, true)) {
		scorer->IncKills(1);
	}
}

void zoxGameModeFlagChase::Tick() {
	zoxGameModeMultiplayer::Tick();
	if (!m_bGameOver) {
		ProcessGoals();
	}
}

void zoxGameModeFlagChase::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	// One neutral flag needs a single marker with a single carrier mask, in white because it
	// belongs to no team.
	zoxGameModeWidgets::AddObjectiveMarker(view, player, "zoxMorvaneFlagPickup", true, zoxPuppet::OBJFLAG_CHASE_FLAG,
		zoxColor::white);
	zoxGameModeWidgets::AddFrame(view, player, m_fCountdown, zoxMorvaneHudScoreRankStatus::LABEL_TEAMS, "FRAGS");
	zoxGameModeWidgets::AddTeamScores(view, player);
}
