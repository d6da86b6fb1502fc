#pragma once
/*
  The two flag rule sets, until their whole rules exist:
  - zoxGameModeCTF (mode 6, "Capture The Flag"): each team's flag at its
    home goal, a team game (team mates do not hurt each other, a player
    without a team joins one as it is reborn).
  - zoxGameModeFlagChase (mode 2, "Flag Chase"): one neutral flag.
  Of their rules so far they have the shared multiplayer ones
  (zoxGameModeMultiplayer.h), and each tick runs the level's goal
  bookkeeping (flags kept in play, team goals). Kill scoring, the round's
  end, respawning and the flag markers and team scores on the HUD are not
  built yet: every other call stays the base's.

  zoxGameModeFlagGame is only the C++ base the two share; it has no
  run-time class of its own, so both register with zoxGameMode as parent.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeFlagGame : public zoxGameModeMultiplayer {
public:
	void Tick() override;

protected:
	zoxGameModeFlagGame() = default;
};

class zoxGameModeCTF : public zoxGameModeFlagGame {
	ZOX_DECLARE_CLASS(zoxGameModeCTF)

public:
	void Init() override { InitMultiplayer("Capture The Flag"); }
	bool TeamGame() override { return true; }
};

class zoxGameModeFlagChase : public zoxGameModeFlagGame {
	ZOX_DECLARE_CLASS(zoxGameModeFlagChase)

public:
	void Init() override { InitMultiplayer("Flag Chase"); }
	// One neutral flag, carried home for the carrier's team.
	bool TeamGame() override { return true; }
};
