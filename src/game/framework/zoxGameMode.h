#pragma once
/*
  zoxGameMode: the rule set of a game (0 single player, 1-6 the multiplayer
  modes). The game instance creates it from the class record registered in
  zoxGameLocal::gameModeObjects under the mode's number and keeps it across
  state changes for as long as the mode's class stays the same. Init runs on
  creation; NewGame when the play loop starts a new game; AbortGame for
  every player when a state fails; PlayerEnteredLevel when the play loop
  starts a new game or a player joins during play, PlayerExitedLevel for
  every player when the play loop stops; Tick every tick of the play loop;
  PostLoad after a save was read.

  Flag bit 1 (FLAG_CHEATS_ALLOWED): the rules allow cheats.

  Threads: game thread.
*/
#include "core/zoxObject.h"

#include <cstdint>

class zoxGameObject;
class zoxPlayer;

class zoxGameMode : public zoxObject {
	ZOX_DECLARE_CLASS(zoxGameMode)

public:
	static constexpr uint32_t FLAG_CHEATS_ALLOWED = 0x2;

	virtual void Init() {}
	virtual void AbortGame(int32_t player) {}
	virtual void PlayerEnteredLevel(int32_t player, int32_t reason) {}
	virtual void PlayerExitedLevel(int32_t player, int32_t reason) {}
	// Every unpaused tick of the play loop, after the game objects.
	virtual void Tick() {}
	virtual void CheckRespawn(int32_t player) {}
	// A player's bike was killed (killer null for none).
	virtual void PlayerDied(zoxPlayer* player, zoxGameObject* killer) {}
	virtual void PostLoad() {}
	virtual void NewGame() {}
	// Adds the mode's own widgets to the local players' HUDs, after their
	// common ones (a level start).
	virtual void SetupPlayerHudWidgets() {}
	virtual bool TeamGame() { return false; }
	// The round is over: multiplayer bikes stop acting.
	virtual bool RoundEnded() { return false; }
	// Spawns take the particle files' network entries.
	virtual bool NetworkParticles() { return false; }
	// A player reached the point limit: the match ends in its favour.
	virtual void EndGame(int32_t player) {}

	uint32_t m_dwFlags = 0;
};
