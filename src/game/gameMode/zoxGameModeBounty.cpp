// Bounty and team bounty: points for killing the holder and for holding on.
#include "game/gameMode/zoxGameModeBounty.h"

#include "game/framework/zoxGameLocal.h"
#include "game/gameMode/zoxGameModeWidgets.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxColor.h"
#include "network/zoxNetwork.h"

ZOX_IMPLEMENT_CLASS(zoxGameModeBounty, zoxGameMode)
ZOX_IMPLEMENT_CLASS(zoxGameModeTeamBounty, zoxGameMode)

namespace {

struct registerBountyModes_t {
	registerBountyModes_t() {
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_BOUNTY] = &zoxGameModeBounty::info;
		zoxGameLocal::gameModeObjects[zoxGameMode::MODE_TEAM_BOUNTY] = &zoxGameModeTeamBounty::info;
	}
} s_registerBountyModes;

constexpr float TICK_SECONDS = 1.0f / 60.0f;

bool HoldsBounty(const zoxPlayer* player) {
	const zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	return bike && (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_BOUNTY) != 0;
}

// One tick of holding: true when the holder earned a point this tick.
bool HeldOneTick(float& interval, const zoxPlayer* holder) {
	if (!holder) {
		interval = 0.0f;
		return false;
	}
	interval += TICK_SECONDS;
	if (interval < zoxGameModeBounty::BOUNTY_SECONDS) {
		return false;
	}
	interval -= zoxGameModeBounty::BOUNTY_SECONDS;
	return true;
}

}

zoxPlayer* zoxGameModeBounty::BountyHolder() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game) {
		return nullptr;
	}
	for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
		zoxPlayer* player = game->GetPlayer(index);
		if (player && player->m_bInGame && HoldsBounty(player)) {
			return player;
		}
	}
	return nullptr;
}

void zoxGameModeBounty::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	if (!HoldsBounty(player)) {
		return;
	}
	if (zoxPlayer* scorer = ScoringKiller(player, killer, false)) {
		scorer->IncKills(1);
		CheckPointLimit(scorer->m_kills);
	}
}

void zoxGameModeBounty::Tick() {
	static float m_bountyInterval = 0.0f; // NOLINT(readability-identifier-naming)
	zoxGameModeMultiplayer::Tick();
	if (!zoxNetwork::SimulatesHere() || m_bGameOver) {
		return;
	}
	zoxPlayer* holder = BountyHolder();
	if (HeldOneTick(m_bountyInterval, holder)) {
		holder->IncKills(1);
		CheckPointLimit(holder->m_kills);
	}
}

void zoxGameModeBounty::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	zoxGameModeWidgets::AddObjectiveMarker(view, player, "zoxMorvaneBountyPickup", false, zoxPuppet::OBJFLAG_BOUNTY,
		zoxColor::white);
	zoxGameModeWidgets::AddFrame(view, player, m_fCountdown, zoxMorvaneHudScoreRankStatus::LABEL_PLAYERS, "$POINTS");
}

void zoxGameModeTeamBounty::ScorePoint(zoxPlayer* scorer) {
	scorer->IncKills(1);
	const int32_t team = scorer->m_team;
	// Without one of the four teams there is no team score to add to or end on.
	if (team < 0 || team >= zoxPlayer::TEAMS) {
		return;
	}
	zoxPlayer::IncTeamScores(team, 1);
	CheckPointLimit(zoxPlayer::TeamScores()[team]);
}

void zoxGameModeTeamBounty::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	if (!HoldsBounty(player)) {
		return;
	}
	if (zoxPlayer* scorer = ScoringKiller(player, killer, true)) {
		ScorePoint(scorer);
	}
}

void zoxGameModeTeamBounty::Tick() {
	static float m_bountyInterval = 0.0f; // NOLINT(readability-identifier-naming)
	zoxGameModeMultiplayer::Tick();
	if (!zoxNetwork::SimulatesHere() || m_bGameOver) {
		return;
	}
	zoxPlayer* holder = zoxGameModeBounty::BountyHolder();
	if (HeldOneTick(m_bountyInterval, holder)) {
		ScorePoint(holder);
	}
}

void zoxGameModeTeamBounty::AddHudWidgets(zoxPlayer* player) {
	const int32_t view = HudView(player);
	zoxGameModeWidgets::AddObjectiveMarker(view, player, "zoxMorvaneBountyPickup", false, zoxPuppet::OBJFLAG_BOUNTY,
		zoxColor::white);
	zoxGameModeWidgets::AddFrame(view, player, m_fCountdown, zoxMorvaneHudScoreRankStatus::LABEL_TEAMS, "$POINTS");
	zoxGameModeWidgets::AddTeamScores(view, player);
}
