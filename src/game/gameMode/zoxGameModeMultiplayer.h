#pragma once
/*
  zoxGameModeMultiplayer: what the six multiplayer rule sets (mode numbers
  1-6) have in common. It is a plain base with no run-time class of its
  own: each mode registers its own record with zoxGameMode as the parent, so
  a mode number makes exactly its class and a save names that class.

  Shared by every multiplayer mode:
  - Init: its display name; neither pausable (one rider's menu does not stop
    the others) nor open to cheats; the round's clock stopped.
  - NewGame: every player 0-15 starts a new life; the bikes of players not
    in the game are taken out of play; the round is not over.
  - FindPlayerStart: every player 0-15 gets a bike of its own, placed on the
    level's start of the player's number, owned by that player and spawned.
  - GameStarted: the clock from sv_timelimit (seconds; 0 or less: none),
    cheats off, team scores 0. The mode's widgets go on each local view
    (AddHudWidgets) when the play loop builds the HUD right after it
    (SetupPlayerHudWidgets): a HUD rebuild keeps only what it makes.
  - Tick: the players' simulation, then on the simulating side dead bikes
    of players in the game come back at a start chosen anew, the clock runs
    down (the time goes to the clients every 5 s, not every tick once 5 s
    have passed) and ends the round at 0.
  - PlayerEnteredLevel / RespawnPlayer: a start from InitShipRandomPos; a
    client respawns only when the server tells it where.
  - Scoring, the point limit (sv_pointlimit; 0 or less: none) and the HUD
    are each mode's own, built from the helpers below.

  Threads: game thread.
*/
#include "game/framework/zoxGameMode.h"

#include <cstdint>

class zoxGameObject;

class zoxGameModeMultiplayer : public zoxGameMode {
public:
	void NewGame() override;
	void GameStarted() override;
	zoxPuppet* FindPlayerStart(int32_t player) override;
	void EndGame(int32_t player) override { m_bGameOver = true; }
	void Tick() override;
	void PausedTick() override;
	void PlayerEnteredLevel(int32_t player, int32_t reason) override;
	void PlayerExitedLevel(int32_t player, int32_t reason) override;
	void RespawnPlayer(zoxPlayer* player, int32_t start) override;
	bool RoundEnded() override { return m_bGameOver; }
	void SetCountdown(float ticks) override;
	bool Countdown(float* ticks) const override;
	void SetupPlayerHudWidgets() override;

	void GiveLife(bool quiet) override {}
	void TakeLife() {}
	void GiveGoldBar() override {}

	// The start a (re)spawning player takes: a free one out of sight of the
	// others, else one away from them, else the farthest from every bike.
	int32_t InitShipRandomPos(zoxPlayer* player);

	// Ticks left of the time limit; the clock widget reads it.
	float m_fCountdown = 0.0f;
	// Seconds counted on the simulating side toward the next time update.
	float m_fTimeSync = 0.0f;
	bool m_bCountdownActive = false;
	bool m_bGameOver = false;

protected:
	zoxGameModeMultiplayer() = default;
	// Init of each mode: its display name, both flags cleared, clock stopped.
	void InitMultiplayer(const char* name);

	// The mode's widgets on one local view's HUD, in the mode's order
	// (HudView gives the view); none by default.
	virtual void AddHudWidgets(zoxPlayer* player) {}
	// The local view (0-7) a player rides in, or -1.
	static int32_t HudView(zoxPlayer* player);

	// The common start of PlayerDied: a local victim's HUD shows its death.
	static void ShowDeath(zoxPlayer* victim);
	// The player a kill scores for, or null: the killer must be another
	// player's bike, the round running and this the simulating side; with
	// otherTeamOnly the two players' teams must differ as well.
	zoxPlayer* ScoringKiller(zoxPlayer* victim, zoxGameObject* killer, bool otherTeamOnly) const;
	// Ends the round when sv_pointlimit is 1 or more and points reached it.
	void CheckPointLimit(int32_t points);
	// The bike to the start's place, orientation and group.
	static void PlaceAtStart(zoxPlayer* player, int32_t start);
};
