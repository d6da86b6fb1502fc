#pragma once
/*
  Every player carries a zoxMorvaneCheckpointStatus naming its current and
  previous restart point (zoxMorvaneRestartPoint.h). Flying within 300 units
  on each axis of a restart point of a group other than the current point's
  makes that point current (the first in file order; sound 61 and
  "$RESTART_ACTIVATED"). All of it acts in single player only, except Reset
  and the archives.

  The status's pointers point into the level's array; a restored status
  keeps the saved indices until the next UpdateCheckpoint or
  SendPlayerToCheckpoint resolves them. An index that names no restart point
  of the loaded level is dropped with a warning.

  Threads: game thread.
*/
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/level/zoxMorvaneRestartPoint.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneRider;
class zoxPlayer;

class zoxMorvaneCheckpointStatus {
public:
	static constexpr uint32_t NONE = 0xFFFFFFFFu;
	static constexpr int SOUND_ACTIVATED = zoxMorvaneSoundRefs::SOUND_CHECKPOINT;
	// How far from a point on each axis it still activates.
	static constexpr float REACH = 300.0f;
	static constexpr int MESSAGE_TICKS = 300;

	void Reset();
	void SetCurrentCheckpoint(unsigned n);
	void RestoreSerializedCheckpoints();
	void UpdateCheckpoint(zoxPlayer* player, const zoxVec3& position, unsigned group);
	void SendPlayerToCheckpoint(zoxMorvaneRider* rider);

	zoxMorvaneRestartPoint* current = nullptr;
	zoxMorvaneRestartPoint* previous = nullptr;
	uint32_t serializedCurrent = NONE;
	uint32_t serializedPrevious = NONE;
};

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneCheckpointStatus& status);
// A save without the status leaves it as it was.
zoxMorvaneCheckpointStatus& operator>>=(zoxMorvaneCheckpointStatus& status, zoxArchive& archive);
