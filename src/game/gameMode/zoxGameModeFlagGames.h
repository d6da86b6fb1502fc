#pragma once
/*
  The two flag rule sets, team games with every shared multiplayer rule
  (zoxGameModeMultiplayer.h): team mates do not hurt each other, and a
  player without a team joins one as it is reborn.
  - zoxGameModeCTF (mode 6, "Capture The Flag"): each team's flag at its
    home goal; a rider carries other teams' flags to his own goal.
  - zoxGameModeFlagChase (mode 2, "Flag Chase"): one neutral flag, carried
    to the carrier's own goal.
  In both:
  - PlayerDied: a kill of a rider of another team by a bike gives its owner
    a kill and nothing more; no team point, no point limit.
  - Tick: the shared tick, then, while the round runs, the level's goal
    bookkeeping (flags in play, team goals) on every machine.
  - Captures, team points and the round's end at sv_pointlimit are the
    bike's goal check's (zoxPuppet::CheckGoals), which calls EndGame.
  - HUD per local view: the flag markers (CTF: one per team flag in team
    colours; flag chase: the flag, in white), then trigger messages,
    scoreboard, clock, rank by team score, "FRAGS", team scores.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeCTF : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeCTF)

public:
	void Init() override { InitMultiplayer("Capture The Flag"); }
	bool TeamGame() override { return true; }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};

class zoxGameModeFlagChase : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeFlagChase)

public:
	void Init() override { InitMultiplayer("Flag Chase"); }
	bool TeamGame() override { return true; }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};
