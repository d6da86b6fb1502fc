#pragma once
/*
  zoxGameMode: the rule set of a game (0 single player, 1-6 the multiplayer
  modes). The game instance creates it from the class record registered in
  zoxGameLocal::gameModeObjects under the mode's number and keeps it across
  state changes (and levels) for as long as the mode's class stays the same,
  so its fields carry state from one level to the next.

  Calls, and who makes them:
  - Init: once per creation (not when a save makes the object).
  - NewGame: the play loop's start when a new game was asked for.
  - FindPlayerStart(0-15): the play loop's start; a returned bike gets the
    network id of its player index. GameStarted: last of the start's calls.
  - PlayerEnteredLevel: the play loop's start (players without a bike
    restored from a save), a player joining during play.
  - PlayerExitedLevel (0-15) then LevelEnded: the play loop's stop.
  - Tick: every unpaused play-loop tick after the game objects (not while
    the automap is open); PausedTick while paused; PostDraw after the
    play loop's drawing.
  - RoundEnded: the play loop ends the level once it answers true.
  - PlayerDied: the bike's kill. EndGame: a capture reaching the point
    limit, or a client told the level ended. AbortGame: every player when a
    state fails. RespawnPlayer: a client told of a respawn.
  - SetCountdown: the level's time limit, the time message, the modes'
    own start. Countdown: the server, telling a machine that has just come
    into play the round's clock.
  - PostLoad: after a save was read.
  The rest (PreNewMap, PlayerConnected, PlayerPickedUpItem, PlayerSpectate,
  PlayerJoin, RoundEnd, NewRound, AssignTeam, ShowScoreboard) have no caller
  in the game and stay empty.

  Flags: bit 0 (FLAG_PAUSABLE) the in-game menu pauses the game; bit 1
  (FLAG_CHEATS_ALLOWED) the cheat commands work. Made objects start with
  both; the multiplayer modes' Init clears both.

  Threads: game thread.
*/
#include "core/zoxObject.h"

#include <cstdint>

class zoxGameObject;
class zoxPlayer;
class zoxPuppet;
class zoxActor;

class zoxGameMode : public zoxObject {
	ZOX_DECLARE_CLASS(zoxGameMode)

public:
	static constexpr uint8_t FLAG_PAUSABLE = 0x1;
	static constexpr uint8_t FLAG_CHEATS_ALLOWED = 0x2;

	// Mode numbers: slots of zoxGameLocal::gameModeObjects, as sv_gamemode
	// counts them.
	static constexpr int32_t MODE_SINGLE_PLAYER = 0;
	static constexpr int32_t MODE_FREE_FOR_ALL = 1;
	static constexpr int32_t MODE_FLAG_CHASE = 2;
	static constexpr int32_t MODE_BOUNTY = 3;
	static constexpr int32_t MODE_TEAM_BOUNTY = 4;
	static constexpr int32_t MODE_TEAM_DEATHMATCH = 5;
	static constexpr int32_t MODE_CAPTURE_THE_FLAG = 6;

	zoxGameMode() { m_byFlags = FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED; }

	virtual void Init() {}
	virtual void PostLoad() {}
	virtual void Tick() {}
	virtual void PausedTick() {}
	virtual void NewGame() {}
	virtual void PreNewMap() {}
	virtual void GameStarted() {}
	// The bike player index (0-15) starts the level with, or null.
	virtual zoxPuppet* FindPlayerStart(int32_t player) { return nullptr; }
	// The rules put a bike at the level's first restart point when it has
	// no player start; otherwise a level without one cannot be played.
	virtual bool StartsAtRestartPoints() const { return false; }
	// A player reached the point limit: the match ends in its favour.
	virtual void EndGame(int32_t player) {}
	virtual void AbortGame(int32_t player) {}
	// A player's bike was killed (killer null for none).
	virtual void PlayerDied(zoxPlayer* player, zoxGameObject* killer) {}
	virtual void LevelEnded() {}
	virtual void PostDraw() {}
	virtual void PlayerConnected(int32_t player) {}
	virtual void PlayerEnteredLevel(int32_t player, int32_t reason) {}
	virtual void PlayerExitedLevel(int32_t player, int32_t reason) {}
	virtual void PlayerPickedUpItem(int32_t player, zoxActor* item) {}
	virtual void PlayerSpectate(int32_t player) {}
	virtual void PlayerJoin(int32_t player) {}
	virtual void CheckRespawn(int32_t player) {}
	virtual bool ShowScoreboard() { return false; }
	// Seconds played in the current level, for a save's title; 0 where the
	// rules keep no level clock.
	virtual double PlayedSeconds() { return 0.0; }
	// The round is over: the play loop fades out and leaves the level, and
	// multiplayer bikes stop acting.
	virtual bool RoundEnded() { return false; }
	virtual void RoundEnd(int32_t player) {}
	virtual void NewRound() {}
	// Spawns take the particle files' network entries.
	virtual bool NetworkParticles() { return false; }
	// The player's bike back in play at that player start.
	virtual void RespawnPlayer(zoxPlayer* player, int32_t start) {}
	virtual bool TeamGame() { return false; }
	virtual void AssignTeam(int32_t player, int32_t team) {}
	// The round's clock, in ticks.
	virtual void SetCountdown(float ticks) {}
	// The ticks left on the round's clock; false when no clock runs.
	virtual bool Countdown(float* ticks) const { return false; }
	// Adds the mode's own widgets to the local players' HUDs, after their
	// common ones (a level start, a loaded save).
	virtual void SetupPlayerHudWidgets() {}
	// The campaign's rules: lives and gold bars. The pickups, the level's
	// logic and the HUD below the rule sets reach them through these.
	virtual bool KeepsLives() const { return false; }
	virtual uint32_t Lives() const { return 0; }
	// quiet: no message (the extra-life pickup has its own).
	virtual void GiveLife(bool quiet) {}
	virtual void GiveGoldBar() {}

	bool Pausable() const { return (m_byFlags & FLAG_PAUSABLE) != 0; }
	bool CheatsAllowed() const { return (m_byFlags & FLAG_CHEATS_ALLOWED) != 0; }

	uint8_t m_byFlags = 0;
	// The display name, set by Init.
	const char* m_szName = nullptr;
};
