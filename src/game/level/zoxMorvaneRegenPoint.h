#pragma once
/*
  Pickup regeneration points: where the level's pickups are made, read from
  its "pic" file into zoxMorvaneLevel::m_regenPoints. A point makes its
  pickup at load, after a delay or when trigger event 0 starts it. A taken
  pickup re-arms its point by the regeneration type: types 0 and 1 wait
  empty for 5 seconds, type 2 is finished. In multiplayer the taken item is
  queued (m_regenQueue) and made again at a free point.

  Threads: game thread.
*/
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstdint>

struct pickupInfo_s;
class zoxRTTI;

class zoxMorvaneRegenPoint {
public:
	static constexpr uint32_t STATE_EMPTY = 0;
	static constexpr uint32_t STATE_OCCUPIED = 1;
	// Ticks a re-armed point stays empty (5 seconds).
	static constexpr float RESPAWN_TICKS = 253.52113f;

	// Re-arms the point by its regeneration type once its pickup is gone:
	// types 0 and 1 wait empty, type 2 is finished.
	void SetupRespawn();

	zoxMorvaneTriggerMgr::triggermod_t* m_pTriggerMod = nullptr;
	uint32_t m_nGenType = 0;
	uint32_t m_nRegenType = 0;
	float m_fPickupLife = 0.0f;
	zoxVec3 m_vOrigin;
	uint32_t m_nGroup = 0;
	uint32_t m_nPickupType = 0;
	uint32_t m_nIndex = 0;
	uint32_t m_nState = STATE_EMPTY;
	float m_fTimer = 0.0f;
	pickupInfo_s* m_pInfo = nullptr;
};

// A taken pickup waiting to be made again (multiplayer).
struct zoxMorvanePickupRegenInfo {
	zoxRTTI* m_pClass = nullptr;
	pickupInfo_s* m_pInfo = nullptr;
};
