#pragma once
/*
  Pickup regeneration points: where the level's pickups are made, read from
  its "pic" file into zoxMorvaneLevel::m_regenPoints. A point makes its
  pickup at load, after a delay or when trigger event 0 starts it. A taken
  pickup re-arms its point by the regeneration type: types 0 and 1 wait
  empty for 5 seconds, type 2 is finished. In multiplayer the taken item is
  queued (m_regenQueue) and made again at a free point.

  States: 0 empty (free once its timer is 0), 1 occupied or finished, 2 a
  delayed spawn pending, 3 waiting for trigger event 0. Everything but the
  reader runs on the simulating side only.

  The file (little-endian, data-file axes with y up): "QMLD", u32 version 1,
  u16 count, then 30-byte records {u16 generation type, u16 regeneration
  type, f32 delay (seconds), f32 life (ticks), 3 x f32 position, u16 group,
  u16 pickup type, s16 trigger mod}. The pure zoxMorvanePickupFile::Read is
  shared by the level, the fuzz target and the tests; it refuses a count of
  0x8000 or more, a group the level does not have, a generation or
  regeneration type beyond 2, and a delay, life or position against the rules
  of zoxMorvaneFieldCheck, naming the file, record and field. A point whose
  pickup type has no definition is named with its file when the level loads.

  A point makes its pickup through zoxMorvanePickup::SpawnAtPoint.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;
class zoxCvar;
class zoxGameObject;

struct pickupInfo_s;
class zoxRTTI;

class zoxMorvaneRegenPoint {
public:
	static constexpr uint32_t STATE_EMPTY = 0;
	static constexpr uint32_t STATE_OCCUPIED = 1;
	static constexpr uint32_t STATE_DELAYED = 2;
	static constexpr uint32_t STATE_WAITING_EVENT = 3;
	// Ticks a re-armed point stays empty (5 seconds).
	static constexpr float RESPAWN_TICKS = 253.52113f;
	static constexpr float TICKS_PER_SECOND = 50.704227f;

	zoxMorvaneRegenPoint() = default;
	~zoxMorvaneRegenPoint();
	zoxMorvaneRegenPoint(const zoxMorvaneRegenPoint&) = delete;
	zoxMorvaneRegenPoint& operator=(const zoxMorvaneRegenPoint&) = delete;

	// Hooks OnTick to the game's "OnTick" for the point's life.
	void RegisterTick();
	// Trigger event 0: a waiting point starts its delay or spawns at once.
	void Init();
	void OnTick();
	// Makes the point's pickup; false when nothing was made.
	bool SpawnPickup();
	// Single player: a crystal the profile already holds (the point's own,
	// just made) is replaced by its spawnIfHave definition (when given) or
	// simply removed.
	void CheckDespawnCrystal(zoxGameObject* pickup, bool appear);
	// Re-arms the point by its regeneration type once its pickup is gone:
	// types 0 and 1 wait empty, type 2 is finished.
	void SetupRespawn();

	zoxMorvaneTriggerMgr::triggermod_t* m_pTriggerMod = nullptr;
	uint32_t m_nGenType = 0;
	uint32_t m_nRegenType = 0;
	float m_fDelay = 0.0f;
	float m_fPickupLife = 0.0f;
	zoxVec3 m_vOrigin;
	uint32_t m_nGroup = 0;
	uint32_t m_nPickupType = 0;
	uint32_t m_nIndex = 0;
	uint32_t m_nState = STATE_EMPTY;
	float m_fTimer = 0.0f;
	pickupInfo_s* m_pInfo = nullptr;

private:
	bool m_bTickRegistered = false;
};

// One nested chunk of the point's fields; reading resolves the trigger mod
// and the definition and hooks the tick. False when the chunk is missing or short.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRegenPoint& point);
bool operator>>=(zoxMorvaneRegenPoint& point, zoxArchive& archive);

enum picResult_e {
	PIC_OK,
	// Not a pickup file of this version.
	PIC_INCOMPATIBLE,
	// Ours but cut short, too many points or naming a group the level lacks.
	PIC_DAMAGED,
};

namespace zoxMorvanePickupFile {

constexpr uint32_t VERSION = 1;
constexpr size_t RECORD_SIZE = 30;
constexpr uint32_t MAX_COUNT = 0x7FFF;
// At load, after the delay, at trigger event 0.
constexpr uint32_t GEN_TYPES = 3;
// Again after 5 seconds (0 and 1), never (2).
constexpr uint32_t REGEN_TYPES = 3;

// One record as the file has it, the position in engine axes.
struct record_s {
	uint32_t genType = 0;
	uint32_t regenType = 0;
	float delay = 0.0f;
	float life = 0.0f;
	zoxVec3 origin;
	uint32_t group = 0;
	uint32_t pickupType = 0;
	int32_t triggerMod = -1;
};

// The whole file; groupCount is the level's. On anything but PIC_OK records
// is empty; on PIC_DAMAGED error names the path, the record and the field.
picResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxArray<record_s>& records, zoxStr& error);

}

// The game's setting (zoxMorvaneGameInit.cpp): shuffle the points in multiplayer.
extern zoxCvar sv_randomizePickups;

// A taken pickup waiting to be made again (multiplayer).
struct zoxMorvanePickupRegenInfo {
	zoxRTTI* m_pClass = nullptr;
	pickupInfo_s* m_pInfo = nullptr;
};
