#pragma once
/*
  The level's scenery file ("levels/<name>/<name>.bgo", version 3) as a pure
  function over its bytes: zoxMorvaneBGOFile::Read turns one file into its
  records (bgObjectInfo_t, one per placed scenery object), or answers why
  not. The level's LoadBGObjects makes the objects from the records; the
  fuzz target and the tests run the reader directly.

  A record is a common part (model name, kind, group, origin, forward, up)
  and a part of its kind, which the kind's reader in the registry reads
  (zoxMorvaneGame::GetBGObjectType, zoxMorvaneBGObjectKinds.h). Positions
  and directions end up in the engine's axes; the model's path is the level
  folder, "bgobjects/" and the name from the file; levelPath is the level
  folder, ending in "/".

  Damaged input: a kind outside 0..5 (or one without a reader) stops reading
  with "<file>: BG Object #k has invalid type (t)", k the records accepted
  before it, and keeps those; a count the bytes cannot hold, a record cut
  short, or a placement, delay or step damage against the rules of
  zoxMorvaneFieldCheck, is refused naming the file, the record and the
  field, before anything is allocated for the count. The level's loader
  refuses a record whose group the level lacks.

  Threads: the caller's.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;

// One placed scenery object as the file describes it. A new record is all
// zeroes with two empty strings; fields a kind does not read stay 0.
struct bgObjectInfo_t {
	static constexpr int32_t TRIGGER_MODS = 5;

	// The model: level folder + "bgobjects/" + the file's name.
	zoxStr fileName;
	// The level folder, ending in "/".
	zoxStr levelPath;
	// 0 static, 1 door, 2 looping, 3 multi-step, 4 one-off, 5 sequences.
	uint16_t type = 0;
	// Trigger mods of the kind: door 0 opened, 1 closed; 2 shot, 3 touched,
	// 4 animation end. -1 none.
	int16_t triggerMods[TRIGGER_MODS] = {};
	// Door: the pickup type that unlocks it, -1 none.
	int32_t keyIndex = 0;
	// Door and multi-step: bit 0 a bike's touch acts, 1 a bike's shot, 2
	// another object's touch, 3 another object's shot.
	uint16_t activateFlags = 0;
	bool locked = false;
	bool explodeAtEnd = false;
	// Looping and one-off: 0 running from the start, 1 after delay, 2 stopped.
	int32_t startMode = 0;
	// Seconds.
	float delay = 0.0f;
	uint16_t group = 0;
	zoxVec3 origin;
	zoxVec3 forward;
	zoxVec3 up;
	uint16_t numSteps = 0;
	// Damage needed per step.
	float stepSpeed = 0.0f;
	// A DoorSfx definition number.
	uint16_t doorSound = 0;
	// The record's place in the file, and the object's slot in the level.
	int32_t index = 0;
};

// The record in a save: one nested archive.
zoxArchive& operator<<=(zoxArchive& archive, bgObjectInfo_t& info);
// False, with the record as far as it was read, when the chunk is missing
// or cut.
bool operator>>=(bgObjectInfo_t& info, zoxArchive& archive);

class zoxMorvaneFileCursor;
class zoxRTTI;

// The reader of one kind's part of a record, with the run-time class of the
// kind's objects. One static reader per kind, in the registry.
class zoxMorvaneBGObjectTypeBase {
public:
	zoxMorvaneBGObjectTypeBase(int32_t type, zoxRTTI* classInfo) : m_type(type), m_pClassInfo(classInfo) {}
	virtual ~zoxMorvaneBGObjectTypeBase() {}
	// Reads the kind's part; false when the file ends inside it (the
	// cursor's error says where).
	virtual bool ReadFromFile(zoxMorvaneFileCursor& stream, bgObjectInfo_t& info) = 0;

	int32_t m_type;
	zoxRTTI* m_pClassInfo;
};

enum bgoResult_e {
	BGO_OK = 0,
	// A count of 0 or below: the caller keeps what it had.
	BGO_NO_RECORDS = 1,
	// Another magic or version.
	BGO_INCOMPATIBLE = 2,
	// A kind without a reader; the records before it are kept.
	BGO_INVALID_TYPE = 3,
	// Cut short or a value out of range; the error names the file, the
	// record and the field.
	BGO_DAMAGED = 4,
};

namespace zoxMorvaneBGOFile {

constexpr uint32_t VERSION = 3;
// The most damage a multi-step object may need per step.
constexpr float MAX_STEP_DAMAGE = 1000000.0f;
// The shortest record: an empty name, kind, group and three vectors.
constexpr size_t MIN_RECORD_SIZE = 1 + 2 + 2 + 36;

// path: the file's own path in the virtual file system. records is replaced
// by count zeroed records, filled in file order; with BGO_NO_RECORDS and
// BGO_INCOMPATIBLE it is left as it was. error is set for every answer but
// BGO_OK and BGO_NO_RECORDS.
bgoResult_e Read(const uint8_t* data, size_t size, const char* path, zoxArray<bgObjectInfo_t>& records,
	zoxStr& error);

}
