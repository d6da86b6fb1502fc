#pragma once
/*
  The two deathmatch rule sets:
  - zoxGameModeDM (mode 1, "Free For All"): every rider scores alone: a kill
    of another rider's bike is one frag; the round ends when a rider's frags
    reach sv_pointlimit (1 or more) or the clock runs out. A death with no
    killer, by anything but a bike, or by one's own bike counts nothing.
    Its HUD: trigger messages, scoreboard, clock, rank, frags.
  - zoxGameModeTeamDM (mode 5, "Team Deathmatch"): up to four teams, a team
    game (team mates do not hurt each other, a player without a team joins
    one as it is reborn). Of its rules so far it has the shared multiplayer
    ones (zoxGameModeMultiplayer.h: the clock, respawning); a kill scoring a
    point and a team point, the point limit and the team scores on the HUD
    are not built yet.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeDM : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeDM)

public:
	void Init() override { InitMultiplayer("Free For All"); }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};

class zoxGameModeTeamDM : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeTeamDM)

public:
	void Init() override { InitMultiplayer("Team Deathmatch"); }
	bool TeamGame() override { return true; }
};
