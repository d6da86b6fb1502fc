#pragma once
/*
  zoxGameModeDM (mode 1, "Free For All"): every rider scores alone: a kill
  of another rider's bike is one frag; the round ends when a rider's frags
  reach sv_pointlimit (1 or more) or the clock runs out. A death with no
  killer, by anything but a bike, or by one's own bike counts nothing. Its
  HUD: trigger messages, scoreboard, clock, rank, frags. The team rule sets
  are in zoxGameModeTeamDM.h, zoxGameModeFlagGames.h and zoxGameModeBounty.h.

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
