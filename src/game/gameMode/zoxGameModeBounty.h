#pragma once
/*
  The two bounty rule sets, until their whole rules exist:
  - zoxGameModeBounty (mode 3, "Bounty"): riders score by killing the
    bounty holder and by holding the bounty.
  - zoxGameModeTeamBounty (mode 4, "Team Bounty"): the same between teams,
    a team game (team mates do not hurt each other, a player without a team
    joins one as it is reborn).
  Of their rules so far they have the shared multiplayer ones
  (zoxGameModeMultiplayer.h). The bounty clock, its scoring, the round's
  end, respawning and the bounty marker on the HUD are not built yet: every
  other call stays the base's.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeBounty)

public:
	void Init() override { InitMultiplayer("Bounty"); }
};

class zoxGameModeTeamBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeTeamBounty)

public:
	void Init() override { InitMultiplayer("Team Bounty"); }
	bool TeamGame() override { return true; }
};
