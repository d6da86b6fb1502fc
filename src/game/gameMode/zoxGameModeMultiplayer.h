#pragma once
/*
  zoxGameModeMultiplayer: what the six multiplayer rule sets (mode numbers
  1-6) have in common. It is a plain base with no run-time class of its
  own: each mode registers its own record with zoxGameMode as the parent, so
  a mode number makes exactly its class and a save names that class.

  So far every multiplayer mode:
  - Init: its display name; neither pausable (one rider's menu does not stop
    the others) nor open to cheats.
  - NewGame: every player 0-15 starts a new life; the bikes of players not
    in the game are taken out of play.
  - FindPlayerStart: every player 0-15 gets a bike of its own, placed on the
    level's start of the player's number (a number the level has no start
    for leaves the bike where it was made), owned by that player and
    spawned. Without a level it warns and makes none.
  - PlayerExitedLevel: the player's restart points are forgotten.
  - GiveLife, TakeLife, GiveGoldBar: nothing (lives and gold bars are the
    single player's).
  The rest of the shared rules (the round's clock and end, scoring,
  respawns, the choice of a free start, the HUD frame) are not built yet:
  those calls stay the base's.

  Threads: game thread.
*/
#include "game/framework/zoxGameMode.h"

#include <cstdint>

class zoxGameModeMultiplayer : public zoxGameMode {
public:
	void NewGame() override;
	zoxPuppet* FindPlayerStart(int32_t player) override;
	void PlayerExitedLevel(int32_t player, int32_t reason) override;

	void GiveLife(bool quiet) {}
	void TakeLife() {}
	void GiveGoldBar() {}

protected:
	zoxGameModeMultiplayer() = default;
	// Init of each mode: its display name, both flags cleared.
	void InitMultiplayer(const char* name);
};
