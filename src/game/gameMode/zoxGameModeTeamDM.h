#pragma once
/*
  zoxGameModeTeamDM (mode 5, "Team Deathmatch"): the deathmatch of up to
  four teams, with every shared multiplayer rule (zoxGameModeMultiplayer.h).
  - A team game: team mates do not hurt each other, and a player without a
    team joins one as it is reborn.
  - PlayerDied: a kill of a rider of another team by a bike gives its
    owner a kill and its team a point; the round ends when that team's
    score reaches sv_pointlimit (not the killer's own kills). A team mate's
    kill, a suicide or a death without a bike killer scores nothing.
  - HUD per local view: trigger messages, scoreboard, clock, rank by team
    score, "FRAGS", team scores.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeTeamDM : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeTeamDM)

public:
	void Init() override { InitMultiplayer("Team Deathmatch"); }
	bool TeamGame() override { return true; }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};
