/*
 * Gives players their bikes, brings dead ones back, runs the round's clock and supplies the
 * scoring helpers for the modes built on it. The side where SimulatesHere is true decides: it
 * respawns the dead from Tick, starts the clock from sv_timelimit, sends the time and respawn
 * messages and scores kills, while another side just counts its own clock down. A spent clock, a
 * reached point limit and EndGame all set m_bGameOver, which stops clock and scoring until a new
 * game or level start clears it. Entering a level and respawning both choose a start with
 * InitShipRandomPos and move the bike with PlaceAtStart.
 */
#include "game/gameMode/zoxGameModeMultiplayer.h"

#include "core/zoxCvar.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/hud/zoxHud.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"

// sv_pointlimit is read at each check, so a change counts from the next score on; sv_timelimit is
// read once in GameStarted, so a change waits for the next start.
extern zoxCvar sv_pointlimit;
extern zoxCvar sv_timelimit;

namespace {

// m_fCountdown is kept in ticks and m_fTimeSync in seconds; this factor converts between them. A
// limit of 300 s becomes 18000 ticks.
constexpr float TICKS_PER_SECOND = 60.0f;
// Seconds between the clock's updates to the clients.
constexpr float TIME_SYNC_SECONDS = 5.0f;
// Farther than any two bikes can be: the distance of a start no bike is near.
constexpr float NO_BIKE_DISTANCE_SQ = 1e30f;

// The loaded level when it has a start to put a bike on; says why not.
zoxMorvaneLevel* LevelWithStarts(const char* caller) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		zoxPlatform::Warn("%s: no level is loaded\n", caller);
		return nullptr;
	}
	if (level->m_startPositions.Length() == 0) {
		zoxPlatform::Warn("%s: level %s has no player start\n", caller, level->m_levelName.c_str());
		return nullptr;
	}
	return level;
}

}

void zoxGameModeMultiplayer::InitMultiplayer(const char* name) {
	m_szName = name;
	// The complement is an int, and the cast brings it back to eight bits. Only these two flags
	// are cleared; the others in m_byFlags stay as they were.
	m_byFlags &= static_cast<uint8_t>(~(FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED));
	m_fCountdown = 0.0f;
	m_fTimeSync = 0.0f;
	m_bCountdownActive = false;
	m_bGameOver = false;
}

// Level start and end ---------------------------------------------------------------

void zoxGameModeMultiplayer::NewGame() {
	if (zoxPlatform::cApp) {
		zoxPlatform::cApp->DPrintf("-----%s::NewGame: Initializing a new game-----\n", ClassName());
	}
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
		zoxPlayer* player = game->GetPlayer(index);
		// Players who are not in the game are reborn too, and hidden only afterwards, so that
		// hiding has the last word on their bikes.
		player->Reborn();
		if (!player->m_bPresent) {
			player->HidePuppet();
		}
	}
	m_bGameOver = false;
}

zoxPuppet* zoxGameModeMultiplayer::FindPlayerStart(int32_t player) {
	// Reached from a level start: without a level there is nowhere to put a bike.
	if (!zoxMorvaneGame::GetLevel().IsValid()) {
		zoxPlatform::Warn("%s::FindPlayerStart: no level is loaded, player %i gets no bike\n", ClassName(), player);
		return nullptr;
	}
	if (player < 0 || player >= MAX_PLAYERS) {
		zoxPlatform::Warn("%s::FindPlayerStart: there is no player %i\n", ClassName(), player);
		return nullptr;
	}
	// Factory() returns the creating function and the second pair of parentheses calls it. The
	// range check above lets the number fit into 16 bits, and start and owner are set before Spawn
	// so that the bike enters the level with both.
	auto* bike = static_cast<zoxPuppet*>(zoxPuppet::info.Factory()());
	bike->SetPlayerStart(static_cast<int16_t>(player));
	bike->SetOwner(player);
	bike->Spawn();
	return bike;
}

void zoxGameModeMultiplayer::GameStarted() {
	m_fCountdown = 0.0f;
	m_fTimeSync = 0.0f;
	m_bCountdownActive = false;
	m_bGameOver = false;
	zoxGame::cCheatManager->TurnOffAllCheats();
	for (int32_t team = 0; team < zoxPlayer::TEAMS; ++team) {
		zoxPlayer::SetTeamScores(team, 0);
	}
	// A client's own limit is no part of the server's round: its clock
	// starts from the server's time updates.
	const int32_t seconds = sv_timelimit.GetInt();
	// A limit below 1 leaves the clock off, as set above. A limit of 600 starts it at 36000 ticks.
	if (seconds >= 1 && zoxNetwork::SimulatesHere()) {
		SetCountdown(static_cast<float>(seconds) * TICKS_PER_SECOND);
	}
}

void zoxGameModeMultiplayer::SetupPlayerHudWidgets() {
	zoxGameLocal* game = zoxGame::cLocal;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!game->GetLocalPlayerActive(local)) {
			continue;
		}
		zoxGame::cHud->SetPlayer(local);
		if (zoxPlayer* player = game->GetClientPlayer(local)) {
			AddHudWidgets(player);
		}
	}
}

void zoxGameModeMultiplayer::PlayerEnteredLevel(int32_t index, int32_t) {
	zoxGameLocal* game = zoxGame::cLocal;
	zoxPlayer* player = game->GetPlayer(index);
	if (!player) {
		return;
	}
	// A player who is not in the game still passes through here; its bike is hidden and it is not
	// made active.
	if (!player->m_bPresent) {
		player->HidePuppet();
		return;
	}
	player->Reborn();
	player->m_state = zoxPlayer::STATE_OUT_OF_LEVEL;
	game->SetPlayerActiveInGame(index);
	// Without a usable start the player is already reborn and active, but its bike stays where it
	// is and its kills are not reset.
	if (!LevelWithStarts("zoxGameModeMultiplayer::PlayerEnteredLevel")) {
		return;
	}
	PlaceAtStart(player, InitShipRandomPos(player));
	player->SetKills(0);
}

void zoxGameModeMultiplayer::PlayerExitedLevel(int32_t index, int32_t) {
	if (zoxPlayer* leaving = zoxGame::cLocal->GetPlayer(index)) {
		leaving->m_checkpointStatus.Reset();
		leaving->DisconnectLevel();
	}
}

// Ticks ------------------------------------------------------------------------------

void zoxGameModeMultiplayer::Tick() {
	// The players run first, so the death states tested below are this tick's and not the last
	// one's.
	zoxMorvaneGame::RunNetworkPlayers();
	const bool simulates = zoxNetwork::SimulatesHere();
	if (simulates) {
		zoxGameLocal* game = zoxGame::cLocal;
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			zoxPlayer* player = game->GetPlayer(index);
			const zoxPuppet* bike = player->m_pActor.Get();
			// A player who left keeps its bike hidden, whatever state it died in.
			if (bike && player->m_bPresent && bike->m_deathState == zoxPuppet::DEATH_RESPAWN) {
				// The start -1 lies outside the list and makes RespawnPlayer choose one itself.
				RespawnPlayer(player, -1);
			}
		}
	}
	// The return stands after the respawns, so bikes keep coming back when there is no time limit
	// or the round is over.
	if (!m_bCountdownActive || m_bGameOver) {
		return;
	}
	m_fCountdown = zoxMath::IncMax(m_fCountdown, 1.0f, 0.0f);
	// A client's clock stops at 0 without setting m_bGameOver here; running out of time ends the
	// round on the simulating side.
	if (!simulates) {
		return;
	}
	// Each tick adds a sixtieth of a second, so the next message is due after about 300 ticks.
	m_fTimeSync += 1.0f / TICKS_PER_SECOND;
	if (m_fTimeSync >= TIME_SYNC_SECONDS) {
		// Started again: the clients hear the time every 5 s, not every tick.
		m_fTimeSync = 0.0f;
		zoxNetworkMessages::cMessages->UpdateTime(m_fCountdown);
	}
	if (m_fCountdown <= 0.0f) {
		m_bGameOver = true;
	}
}

void zoxGameModeMultiplayer::PausedTick() {
	if (zoxGame::cLocal->IsPaused()) {
		zoxGame::cHud->Update();
	}
}

// Takes ticks, not seconds, and turns the clock on whatever the value: a 0 ends a running round on
// the simulating side's next Tick.
void zoxGameModeMultiplayer::SetCountdown(float ticks) {
	m_bCountdownActive = true;
	m_fCountdown = ticks;
}

// The ticks are written even when the answer is false, so the caller must go by the return value.
// The pointer must not be null.
bool zoxGameModeMultiplayer::Countdown(float* ticks) const {
	*ticks = m_fCountdown;
	return m_bCountdownActive && !m_bGameOver;
}

// Respawning -----------------------------------------------------------------------

void zoxGameModeMultiplayer::RespawnPlayer(zoxPlayer* player, int32_t start) {
	const zoxMorvaneLevel* level = LevelWithStarts("zoxGameModeMultiplayer::RespawnPlayer");
	if (!player || !level) {
		return;
	}
	const int32_t view = HudView(player);
	if (view >= 0) {
		zoxGame::cHud->GetViewHud(view).m_bPlayerDied = false;
	}
	// A start given by the caller is kept when it is in the list. With 8 starts, 7 is used as it
	// is, while 8 or -1 is replaced by a fresh choice.
	if (start < 0 || start >= static_cast<int32_t>(level->m_startPositions.Length())) {
		start = InitShipRandomPos(player);
	}
	PlaceAtStart(player, start);
	player->Reborn();
	if (zoxNetwork::SimulatesHere()) {
		// Sent after the choice above, so the clients get the start really used and never the -1
		// that Tick passes in.
		zoxNetworkMessages::cMessages->PlayerRespawn(player->m_playerID, start);
	}
}

// Searches in three passes, each less strict than the one before, and begins the first two at a
// random start so that the same one is not always preferred. With 4 starts and first at 2 the
// order is 2, 3, 0, 1. Without a usable level the result is 0, which PlaceAtStart then refuses.
int32_t zoxGameModeMultiplayer::InitShipRandomPos(zoxPlayer* player) {
	zoxMorvaneLevel* level = LevelWithStarts("zoxGameModeMultiplayer::InitShipRandomPos");
	if (!level) {
		return 0;
	}
	const int32_t count = static_cast<int32_t>(level->m_startPositions.Length());
	// A single start leaves nothing to compare, so neither other bikes nor hazards are looked at.
	if (count < 2) {
		return zoxRand::Max(count);
	}
	auto origin = [level](int32_t start) { return level->m_startPositions[static_cast<uint32_t>(start)].origin; };
	auto hazard = [&origin](int32_t start) {
		zoxVec3 point = origin(start);
		return zoxMorvaneGame::CheckForMines(point) || zoxMorvaneGame::CheckForGravwells(point);
	};
	const int32_t first = zoxRand::Max(count);
	// Out of every other rider's sight first, then merely away from them.
	for (int32_t k = 0; k < count; ++k) {
		const int32_t start = (first + k) % count;
		// The start is taken when the call returns false; true counts as occupied, here and in the
		// second pass. Starts at mines or gravwells are passed over in both.
		if (!zoxMorvaneGame::IsStartPosVacantVisibleGroup(player, static_cast<size_t>(start)) && !hazard(start)) {
			return start;
		}
	}
	for (int32_t k = 0; k < count; ++k) {
		const int32_t start = (first + k) % count;
		if (!zoxMorvaneGame::IsStartPosVacant(player, static_cast<size_t>(start)) && !hazard(start)) {
			return start;
		}
	}
	// Every start is crowded: the one farthest from the nearest other bike.
	zoxGameLocal* game = zoxGame::cLocal;
	const zoxPuppet* own = player ? player->m_pActor.Get() : nullptr;
	int32_t farthest = -1;
	float farthestDistance = 0.0f;
	// Squared distances are enough for comparing. If the nearest other bike is at 100 from one
	// start and at 2500 from another, the second wins; equal distances keep the lower number.
	// Hazards no longer count in this pass.
	for (int32_t start = 0; start < count; ++start) {
		float nearest = NO_BIKE_DISTANCE_SQ;
		for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
			const zoxPuppet* bike = game->GetPlayer(index)->m_pActor.Get();
			// The player's own bike and bikes without hull left do not crowd a start.
			if (bike && bike != own && bike->m_fHull > 0.0f) {
				const float distance = bike->m_vOrigin.DistanceSq(origin(start));
				nearest = distance < nearest ? distance : nearest;
			}
		}
		if (nearest > farthestDistance) {
			farthestDistance = nearest;
			farthest = start;
		}
	}
	// Nothing was chosen if some bike stands exactly on each start, as 0 is not greater than the
	// initial 0; then chance decides.
	return farthest >= 0 ? farthest : zoxRand::Max(count);
}

void zoxGameModeMultiplayer::PlaceAtStart(zoxPlayer* player, int32_t start) {
	zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!bike || !level || start < 0 || start >= static_cast<int32_t>(level->m_startPositions.Length())) {
		return;
	}
	const levelStartPos_s& place = level->m_startPositions[static_cast<uint32_t>(start)];
	// Place, rotation and group must be set before Reset and StartMoveHere below, which take the
	// bike as it stands; otherwise its movement would begin from the old place.
	bike->m_vOrigin = place.origin;
	bike->SetRotation(place.forward.ToRotationFromUpVector(place.up));
	bike->SetAndLinkGroup(place.group);
	// Put, not flown: the way from where the bike was takes no pickups and
	// crosses no areas.
	bike->m_positionBackup.Reset(bike);
	bike->StartMoveHere();
	// The server's start stands over the one a client chose for itself.
	player->m_cmdBuffer.NewPlacement(bike->m_vOrigin);
}

// Scoring ----------------------------------------------------------------------------

int32_t zoxGameModeMultiplayer::HudView(zoxPlayer* player) {
	const int32_t view = player ? zoxGame::cLocal->GetLocalClientIDFromPlayer(player) : -1;
	return view >= 0 && view < zoxHud::VIEW_COUNT ? view : -1;
}

void zoxGameModeMultiplayer::ShowDeath(zoxPlayer* victim) {
	const int32_t view = HudView(victim);
	if (view >= 0) {
		zoxGame::cHud->GetViewHud(view).m_bPlayerDied = true;
	}
}

zoxPlayer* zoxGameModeMultiplayer::ScoringKiller(zoxPlayer* victim, zoxGameObject* killer, bool otherTeamOnly) const {
	// The class test comes before the cast below: a killer may be any game object, and only a bike
	// has an owner to score for.
	if (!killer || m_bGameOver || !zoxNetwork::SimulatesHere() || !killer->InstanceOf(&zoxPuppet::info)) {
		return nullptr;
	}
	zoxPlayer* owner = static_cast<zoxPuppet*>(killer)->m_pOwner;
	if (!owner || owner == victim) {
		return nullptr;
	}
	// Without a victim there is no team to compare, so the owner still scores. Two riders of team
	// 1 give null here, but the owner when otherTeamOnly is false.
	if (otherTeamOnly && victim && owner->m_team == victim->m_team) {
		return nullptr;
	}
	return owner;
}

void zoxGameModeMultiplayer::CheckPointLimit(int32_t points) {
	const int32_t limit = sv_pointlimit.GetInt();
	// With a limit of 20, 19 points play on and 20 end the round.
	if (limit >= 1 && points >= limit) {
		m_bGameOver = true;
	}
}
