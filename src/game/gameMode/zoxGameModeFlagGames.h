#pragma once
/*
  The two flag rule sets, until their whole rules exist: capture the flag
  (mode 6, a team game) and flag chase (mode 2). Of their rules so far: each
  tick runs the level's goal bookkeeping (flags kept in play, team goals),
  and leaving the level forgets the player's restart points, as every rule
  set does.

  Threads: game thread.
*/
#include "game/framework/zoxGameMode.h"

#include <cstdint>

class zoxGameModeFlagGame : public zoxGameMode {
	ZOX_DECLARE_CLASS(zoxGameModeFlagGame)

public:
	void PlayerExitedLevel(int32_t player, int32_t reason) override;
	void Tick() override;
};

class zoxGameModeCTF : public zoxGameModeFlagGame {
	ZOX_DECLARE_CLASS(zoxGameModeCTF)

public:
	bool TeamGame() override { return true; }
};

class zoxGameModeFlagChase : public zoxGameModeFlagGame {
	ZOX_DECLARE_CLASS(zoxGameModeFlagChase)
};
