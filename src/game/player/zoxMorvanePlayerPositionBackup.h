#pragma once
/*
  zoxMorvanePlayerPositionBackup: a ring of the bike's recent positions at
  which it was inside the level (its tick stores one every 32 ticks while
  inside). When the bike's origin lies outside the collision of its group
  and of the groups overlapping it, RestorePosition puts it back at the
  newest stored position that is inside its own group's collision, or at
  the level's first start point when none is. Either is said on the log of
  the machine that simulates the bike, and there makes a new placement of
  its rider, so a client whose bike the server put back follows at once
  rather than when its own placements are next refused.

  The next store goes to slot m_writeCount & mask; the newest is the slot
  before it. A refill (Reset) puts the bike's current place into every slot.

  Threads: game thread.
*/
#include "framework/zoxCircularBuffer.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxPuppet;

class zoxMorvanePlayerPositionBackup {
public:
	static constexpr uint32_t SLOTS = 256;

	struct positionInfo_s {
		zoxVec3 origin;
		uint32_t group = 0;
	};
	static_assert(sizeof(positionInfo_s) == 16, "a stored position is 16 bytes");

	zoxMorvanePlayerPositionBackup() : m_positions(SLOTS) {}

	// Stores the bike's origin and group in the next slot.
	zoxMorvanePlayerPositionBackup& operator+=(zoxPuppet* bike);
	// Every slot holds the bike's current place; the count starts again.
	void Reset(zoxPuppet* bike);
	// True when the bike was outside the level and has been put back (or
	// there was nowhere to put it).
	bool RestorePosition(zoxPuppet* bike);

	zoxCircularBuffer<positionInfo_s> m_positions;
	uint32_t m_writeCount = 0;
};
