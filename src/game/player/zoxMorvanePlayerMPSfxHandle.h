#pragma once
/*
  zoxMorvanePlayerMPSfxHandle: the bike computer's multiplayer remarks to a
  local rider, run by the bike's tick in the multiplayer modes:
  - "MK": five kills within MULTI_KILL_TICKS; the five are then used up;
  - "NK": every NO_KILL_TICKS without a kill, the first wait only arming
    the remark (each "NK" also postpones "CA" by 5 ticks);
  - "CA": CAMPING_TICKS within CAMPING_DISTANCE of one place.
  Kills are kept in a ring of eight: the game tick of each and the owner's
  kill count at that kill (-1 for an empty slot).

  Threads: game thread.
*/
#include "math/zoxVec3.h"

#include <cstdint>

class zoxPuppet;

class zoxMorvanePlayerMPSfxHandle {
public:
	static constexpr uint32_t KILL_SLOTS = 8;
	static constexpr int32_t MULTI_KILL_TICKS = 4259;
	static constexpr int32_t NO_KILL_TICKS = 3551;
	static constexpr int32_t CAMPING_TICKS = 3196;
	static constexpr float CAMPING_DISTANCE = 1024.0f;
	// What a no-kill remark adds to the camping start.
	static constexpr int32_t NO_KILL_CAMPING_DELAY = 5;

	// Watches the bike; the kill ring and the camping place start empty.
	void Init(zoxPuppet* bike);
	// The owner just made a kill: recorded with the game tick.
	void AddKill();
	void Update();

	bool m_bArmed = false;
	uint32_t m_killIndex = 0;
	int32_t m_killTicks[KILL_SLOTS] = {};
	int32_t m_killCounts[KILL_SLOTS] = {-1, -1, -1, -1, -1, -1, -1, -1};
	int32_t m_stillSince = 0;
	zoxVec3 m_stillOrigin;
	bool m_bStillOriginSet = false;
	int32_t m_maxKills = 0;
	zoxPuppet* m_pPuppet = nullptr;
};
