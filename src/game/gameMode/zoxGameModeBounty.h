#pragma once
/*
  The two bounty rule sets, with every shared multiplayer rule
  (zoxGameModeMultiplayer.h). One rider at a time holds the bounty, a
  pickup the level keeps in play; its bike carries zoxPuppet::OBJFLAG_BOUNTY
  and drops it as a pickup again when it dies. Points are kill counts,
  shown as "$POINTS".
  - zoxGameModeBounty (mode 3, "Bounty"): every rider for himself.
  - zoxGameModeTeamBounty (mode 4, "Team Bounty"): the same between teams, a
    team game (team mates do not hurt each other, a player without a team
    joins one as it is reborn); every point of a rider is also a point of
    his team, and the point limit counts team scores.
  In both:
  - PlayerDied: only killing the holder scores: one point to the killing
    bike's owner (team bounty: of another team, and a team point too).
  - Tick: the shared tick, then on the simulating side while the round
    runs the holder (the first player in the game whose bike holds the
    bounty) gains a point for every 10 seconds held. The seconds are a
    function-static of each mode's Tick: they carry over while someone
    holds the bounty and drop to 0 in the first tick nobody does.
  - The round ends when the scorer's points (team bounty: the team's score)
    reach sv_pointlimit.
  - HUD per local view: the bounty marker, trigger messages, scoreboard,
    clock, rank (bounty: by kills; team bounty: by team score), "$POINTS",
    and in team bounty the team scores.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

class zoxGameModeBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeBounty)

public:
	// Seconds of holding the bounty that earn a point.
	static constexpr float BOUNTY_SECONDS = 10.0f;

	void Init() override { InitMultiplayer("Bounty"); }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

	// The first player 0-15 in the game whose bike holds the bounty, or null.
	static zoxPlayer* BountyHolder();

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};

class zoxGameModeTeamBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeTeamBounty)

public:
	void Init() override { InitMultiplayer("Team Bounty"); }
	bool TeamGame() override { return true; }
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

protected:
	void AddHudWidgets(zoxPlayer* player) override;

private:
	// One point to the player and to its team; the round ends when the team's
	// score reaches the limit.
	void ScorePoint(zoxPlayer* scorer);
};
