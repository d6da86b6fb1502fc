#pragma once
/*
  Restart points: fixed places with a facing where a single-player bike is
  put when it enters the level and where it comes back after a death, read
  from the level's "stp" file into zoxMorvaneLevel::m_restartPoints (file
  order) and listed per group in levelGroup_s::restartPointList. The
  players' checkpoint status (zoxMorvaneCheckpointStatus.h) points into them.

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
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;
class zoxMorvaneLevel;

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
// Squared length below which forward or up (and their cross product, by
// the product of theirs) is no direction to face.
constexpr float MIN_FACING_SQ = 1e-6f;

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

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRestartPoint& point);
// Reads the nine chunks back and lists the point in its group of the loaded
// level; false when the chunk is missing or damaged.
bool operator>>=(zoxMorvaneRestartPoint& point, zoxArchive& archive);
