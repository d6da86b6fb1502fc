// Team deathmatch: kills of other teams' riders score for the killer's team.
#include "game/gameMode/zoxGameModeTeamDM.h"

#include "game/framework/zoxGameLocal.h"
#include "game/gameMode/zoxGameModeWidgets.h"
#include "game/player/zoxPlayer.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeTeamDM, zoxGameMode)

void zoxGameModeTeamDM::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	zoxPlayer* scorer = ScoringKiller(player, killer, true);
	if (!scorer) {
		return;
	}
	scorer->IncKills(1);
	const int32_t team = scorer->m_team;
	// A killer outside the four teams has no score to add to or to end on.
	if (team < 0 || team >= zoxPlayer::TEAMS) {
		return;
	}
	zoxPlayer::IncTeamScores(team, 1);
	CheckPointLimit(zoxPlayer::TeamScores()[team]);
}

void zoxGameModeTeamDM::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	zoxGameModeWidgets::AddFrame(view, player, m_fCountdown, zoxMorvaneHudScoreRankStatus::LABEL_TEAMS, "FRAGS");
	zoxGameModeWidgets::AddTeamScores(view, player);
}
