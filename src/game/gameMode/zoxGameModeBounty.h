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
    bounty) gains a point for every 10 seconds held. The seconds are the
    rule set's own (bountyClock_s): they carry over while the same rider
    holds the bounty and start again from 0 when a match starts
    (GameStarted), when the bounty changes hands and in the first tick
    nobody holds it. The multiplayer rule sets keep no saved state, so
    neither do the seconds.
  - The round ends when the scorer's points (team bounty: the team's score)
    reach sv_pointlimit.
  - HUD per local view: the bounty marker, trigger messages, scoreboard,
    clock, rank (bounty: by kills; team bounty: by team score), "$POINTS",
    and in team bounty the team scores.

  Threads: game thread.
*/
#include "game/gameMode/zoxGameModeMultiplayer.h"

// The seconds the bounty's holder has held it toward the next point.
struct bountyClock_s {
	float heldSeconds = 0.0f;
	// Whose seconds they are; null when nobody held the bounty last tick.
	const zoxPlayer* holder = nullptr;

	// One tick with this holder (null: nobody): true when it earned a point.
	bool Tick(const zoxPlayer* tickHolder);
	void Reset() { *this = bountyClock_s(); }
};

class zoxGameModeBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeBounty)

public:
	// Seconds of holding the bounty that earn a point.
	static constexpr float BOUNTY_SECONDS = 10.0f;

	void Init() override { InitMultiplayer("Bounty"); }
	void GameStarted() override;
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

	// The first player 0-15 in the game whose bike holds the bounty, or null.
	static zoxPlayer* BountyHolder();

	bountyClock_s m_bountyClock;

protected:
	void AddHudWidgets(zoxPlayer* player) override;
};

class zoxGameModeTeamBounty : public zoxGameModeMultiplayer {
	ZOX_DECLARE_CLASS(zoxGameModeTeamBounty)

public:
	void Init() override { InitMultiplayer("Team Bounty"); }
	bool TeamGame() override { return true; }
	void GameStarted() override;
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	void Tick() override;

	bountyClock_s m_bountyClock;

protected:
	void AddHudWidgets(zoxPlayer* player) override;

private:
	// One point to the player and to its team; the round ends when the team's
	// score reaches the limit.
	void ScorePoint(zoxPlayer* scorer);
};
