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

// The bounty clock counts ticks, not real time: each call adds a 60th of a second, so a point
// takes about 600 calls with the same holder.
constexpr float TICK_SECONDS = 1.0f / 60.0f;

// The bounty is a flag on the bike, not on the player, so a null player or one without a bike
// counts as not holding it.
bool HoldsBounty(const zoxPlayer* player) {
	const zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	return bike && (bike->m_dwShipFlags & zoxPuppet::OBJFLAG_BOUNTY) != 0;
}

}

// Returns true at most once per call, and only with a non-null tickHolder, which is why the
// callers use their holder unchecked after a true result. The stored holder is only compared,
// never read through.
bool bountyClock_s::Tick(const zoxPlayer* tickHolder) {
	// A new holder earns its points from its own seconds, not the last one's.
	if (tickHolder != holder) {
		Reset();
		holder = tickHolder;
	}
	if (!holder) {
		return false;
	}
	heldSeconds += TICK_SECONDS;
	if (heldSeconds < zoxGameModeBounty::BOUNTY_SECONDS) {
		return false;
	}
	// Subtracting instead of zeroing keeps the overshoot: at 10.01 seconds, 0.01 stays and counts
	// toward the next point.
	heldSeconds -= zoxGameModeBounty::BOUNTY_SECONDS;
	return true;
}

zoxPlayer* zoxGameModeBounty::BountyHolder() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game) {
		return nullptr;
	}
	// The search runs in index order, so if bikes of players 2 and 5 both carried the flag, player
	// 2 would be the holder.
	for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
		zoxPlayer* player = game->GetPlayer(index);
		if (player && player->m_bInGame && HoldsBounty(player)) {
			return player;
		}
	}
	return nullptr;
}

void zoxGameModeBounty::GameStarted() {
	zoxGameModeMultiplayer::GameStarted();
	m_bountyClock.Reset();
}

void zoxGameModeBounty::PlayerDied(zoxPlayer* player, zoxGameObject* killer) {
	ShowDeath(player);
	// The flag is read from the dead player's bike, so it must still be set when this runs; a bike
	// that has already lost it gives the killer nothing. The death itself is shown either way.
	if (!HoldsBounty(player)) {
		return;
	}
	if (zoxPlayer* scorer = ScoringKiller(player, killer, false)) {
		scorer->IncKills(1);
		CheckPointLimit(scorer->m_kills);
	}
}

void zoxGameModeBounty::Tick() {
	zoxGameModeMultiplayer::Tick();
	// Tested after the shared tick, so a round that ends there earns no more holding points. Where
	// the game is not simulated the clock does not advance either.
	if (!zoxNetwork::SimulatesHere() || m_bGameOver) {
		return;
	}
	zoxPlayer* holder = BountyHolder();
	if (m_bountyClock.Tick(holder)) {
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

// Used for both kills and holding time. The rider's own point is added first, so a rider without a
// team still keeps it, while the limit is tested against the team's new total and not the rider's
// kills.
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

void zoxGameModeTeamBounty::GameStarted() {
	zoxGameModeMultiplayer::GameStarted();
	m_bountyClock.Reset();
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
	zoxGameModeMultiplayer::Tick();
	if (!zoxNetwork::SimulatesHere() || m_bGameOver) {
		return;
	}
	// Both rule sets share this search, but each advances its own clock.
	zoxPlayer* holder = zoxGameModeBounty::BountyHolder();
	if (m_bountyClock.Tick(holder)) {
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
