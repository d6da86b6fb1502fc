#pragma once
/*
  zoxMorvaneProfile: what the player has achieved across games, one table of
  "stat." keys, returned by zoxMorvaneGame::Profile(). What the game module's
  helpers use of it so far: reading and setting single statistics. Until the
  profile file exists the stand-in keeps the table in memory for the run
  (zoxMorvaneProfileLeast.cpp).

  Threads: game thread.
*/
class zoxMorvaneProfile {
public:
	// The key as an integer, 0 when missing.
	virtual int GetIStat(const char* key) = 0;
	virtual void SetStat(const char* key, int value) = 0;
	// Every statistic gone.
	virtual void Reset() = 0;

protected:
	~zoxMorvaneProfile() = default;
};
