#pragma once
/*
  The level's enemy file (".nme"): "QMLD", version 3, a signed 16-bit record
  count, then one 56-byte placement a record: room, enemy definition number,
  generate type, position, facing and up (file axes, Y-up), the trigger
  modification, the path-node mask, the pickup dropped, the leader's record
  number and the generate delay in seconds.

  zoxMorvaneEnemyFile::Read is the one reader (bytes in, records or an error
  out, nothing else touched): the level's loader, the profile's crystal
  count, the level tool's verify and the fuzzer all go through it.

  - Another magic or version is INCOMPATIBLE; a header cut short or a
    negative count is DAMAGED; both leave no records.
  - A count above the whole records the bytes hold reads the records
    there are, with a warning.
  - One record the game cannot place is left out with a warning naming the
    file and the record, and the others keep their numbers (events name
    enemies by their record number): a room past the level's rooms, a
    position that is not one, a facing or up that is zero or not a
    direction, a delay that is not a time, a leader that is not one of the
    records, and every record of a leader cycle (the leaders' counted
    references would hold one another for ever), a generate type past the
    three there are, an up that lies along the facing (no orientation
    has both). A follower whose leader was left out goes without one. So
    there are never more records than valid placements.
  - A path-node mask of 0 (no network) or all ones (every network, named
    by no level) reads as DEFAULT_NODE_MASK, with a warning; the record
    stays.
  - A level runs at most MAX_RECORDS enemies: the records past them are
    left out with one warning naming the file. Bytes after the last record
    are named too.

  Threads: any; pure.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

// One placement as the file gives it, the vectors in engine axes.
struct enemyFileRecord_s {
	// The record's number in the file: the enemy's index.
	uint32_t index = 0;
	uint16_t group = 0;
	uint16_t type = 0;
	uint16_t generateType = 0;
	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
	int16_t triggerMod = -1;
	uint32_t nodeMask = 0;
	int16_t pickup = -1;
	int16_t leader = -1;
	// Seconds.
	float generateDelay = 0.0f;
};

enum enemyFileResult_e {
	ENEMYFILE_OK,
	// Another magic or version.
	ENEMYFILE_INCOMPATIBLE,
	// Ours, but its header is cut short or its count is negative.
	ENEMYFILE_DAMAGED,
};

// Why a record (or the rest of the file) was left out.
enum enemyFileRefusal_e {
	ENEMYREFUSED_MISSING_RECORDS,
	ENEMYREFUSED_ROOM,
	ENEMYREFUSED_POSITION,
	ENEMYREFUSED_FACING,
	ENEMYREFUSED_UP,
	ENEMYREFUSED_DELAY,
	ENEMYREFUSED_LEADER,
	ENEMYREFUSED_LEADER_CYCLE,
	ENEMYREFUSED_GENERATE,
	// The file's, not a record's: more records than a level runs, or bytes
	// after the last record.
	ENEMYREFUSED_TOO_MANY,
	ENEMYREFUSED_TRAILING,
	// Not refusals of the record itself: its leader was refused, its node
	// mask was read as the default.
	ENEMYREFUSED_LEADER_DROPPED,
	ENEMYREFUSED_NODE_MASK,
};

struct enemyFileWarning_s {
	// The record's number; -1 for the file's count.
	int32_t record = -1;
	enemyFileRefusal_e why = ENEMYREFUSED_MISSING_RECORDS;
	// "<file>: enemy <n>: <field> <value> <why>".
	zoxStr text;
};

namespace zoxMorvaneEnemyFile {
inline constexpr uint32_t VERSION = 3;
inline constexpr size_t HEADER_SIZE = 10;
inline constexpr size_t RECORD_SIZE = 56;
// A room count that lets every room number through, for readers that do
// not know the level's rooms (the profile's crystal count).
inline constexpr uint32_t ANY_ROOM = 0x10000;
// Every enemy of a level is ticked, thinks and is drawn each frame, and the
// levels hold a few dozen: a file of thousands would stall the level's
// entry for minutes and its play for good.
inline constexpr uint32_t MAX_RECORDS = 1024;
// At start, after a delay, at an event.
inline constexpr uint32_t GENERATE_TYPES = 3;
// The first path-node network, as the level tool writes it.
inline constexpr uint32_t DEFAULT_NODE_MASK = 1;

// records and warnings are emptied first. error is set for INCOMPATIBLE and
// DAMAGED, naming the file.
enemyFileResult_e Read(const uint8_t* data, size_t size, const char* fileName, uint32_t roomCount,
	zoxArray<enemyFileRecord_s>& records, zoxArray<enemyFileWarning_s>& warnings, zoxStr& error);
}
