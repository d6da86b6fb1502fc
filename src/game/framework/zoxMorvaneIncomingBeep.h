#pragma once
/*
  zoxMorvaneIncomingBeep: the incoming-missile warning. While homing
  missiles chase a local player's bike, the homing code reports each tick
  how far each one is; the warning keeps the nearest and beeps faster the
  closer it comes. One service for every local player, reached through
  zoxMorvaneGame::IncomingBeep().

  Threads: game thread.
*/

class zoxMorvaneIncomingBeep {
public:
	// A missile homing on a local bike is this far away (world units).
	virtual void DetermineBestDistance(float distance) = 0;

protected:
	~zoxMorvaneIncomingBeep() = default;
};
