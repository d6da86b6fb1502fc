#pragma once
/*
  The two deathmatch rule sets, until their whole rules exist:
  - zoxGameModeDM (mode 1, "Free For All"): every rider scores alone.
  - zoxGameModeTeamDM (mode 5, "Team Deathmatch"): up to four teams, a team
    game (team mates do not hurt each other, a player without a team joins
    one as it is reborn).
  Of their rules so far they have the shared multiplayer ones
  (zoxGameModeMultiplayer.h). A kill scoring a point (and a team point),
  the point and time limits ending the round, respawning and the team
  scores on the HUD are not built yet: every other call stays the base's.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeDM : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeDM)

public:
	void Init() override { InitMultiplayer("Free For All"); }
};
