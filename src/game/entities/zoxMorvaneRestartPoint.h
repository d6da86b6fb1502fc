#pragma once
/*
  Restart points: fixed places with a facing where a single-player bike is
  put when it enters the level and where it comes back after a death, read
  from the level's "stp" file into zoxMorvaneLevel::m_restartPoints (file
  order) and listed per group in levelGroup_s::restartPointList.

  Every player carries a zoxMorvaneCheckpointStatus naming its current and
  previous restart point. Flying within 300 units on each axis of a restart
  point of a group other than the current point's makes that point current
  (the first in file order; sound 61 and "$RESTART_ACTIVATED"). All of it
  acts in single player only, except Reset, the reader and the archives.

  The status's pointers point into the level's array; a restored status
  keeps the saved indices until the next UpdateCheckpoint or
  SendPlayerToCheckpoint resolves them. An index that names no restart point
  of the loaded level is dropped with a warning.

  The file (little-endian, data-file axes with y up): "QMLD", u32 version 1,
  u16 count, then 40-byte records {origin, forward, up: 3 x f32 each; u16
  group; u16 unused}. The pure zoxMorvaneRestartPointFile::Read is shared by
  the level, the fuzz target and the tests; it refuses a count of 0x8000 or
  more, a group the level does not have and an origin or direction against
  the rules of zoxMorvaneFieldCheck, naming the file, record and field.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;
class zoxMorvaneComponentedObject;
class zoxMorvaneLevel;
class zoxMorvaneRider;
class zoxPlayer;

class zoxMorvaneRestartPoint {
public:
	zoxMorvaneRestartPoint();
	~zoxMorvaneRestartPoint();
	zoxMorvaneRestartPoint(const zoxMorvaneRestartPoint&) = delete;
	zoxMorvaneRestartPoint& operator=(const zoxMorvaneRestartPoint&) = delete;

	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	zoxQuat rotation;
	uint32_t group = 0;
	uint32_t index = 0;
	// Always 0; they keep the saved layout.
	uint16_t reserved1 = 0;
	uint32_t reserved2 = 0;
	uint32_t reserved3 = 0;
	// Nothing attaches one; owned when something does.
	zoxUniquePtr<zoxMorvaneComponentedObject> model;
};

enum stpResult_e {
	STP_OK,
	// Not a restart point file of this version.
	STP_INCOMPATIBLE,
	// Ours but cut short or naming what the level does not have.
	STP_DAMAGED,
};

namespace zoxMorvaneRestartPointFile {

constexpr uint32_t VERSION = 1;
constexpr size_t RECORD_SIZE = 40;
// Counts are kept in signed 16-bit fields elsewhere.
constexpr uint32_t MAX_COUNT = 0x7FFF;

// One record in engine axes.
struct record_s {
	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	uint32_t group = 0;
};

// Reads the whole file; groupCount is the level's. On STP_DAMAGED the error
// names the path and the record.
stpResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxArray<record_s>& records, zoxStr& error);

}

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

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRestartPoint& point);
// Reads the nine chunks back and lists the point in its group of the loaded
// level; false when the chunk is missing or damaged.
bool operator>>=(zoxMorvaneRestartPoint& point, zoxArchive& archive);
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneCheckpointStatus& status);
// A save without the status leaves it as it was.
zoxMorvaneCheckpointStatus& operator>>=(zoxMorvaneCheckpointStatus& status, zoxArchive& archive);
