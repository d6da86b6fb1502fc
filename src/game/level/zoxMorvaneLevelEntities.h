#pragma once
/*
  The level's entity records as the level object holds them, in their least
  forms until their own parts land: scenery descriptions, pickup
  regeneration and goals. Each keeps the name and the place the level gives
  it. The trigger manager, trigger areas, teleporters, forces, texts, path
  nodes and cameras have their own headers, included here.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/bgObject/zoxMorvaneBGOFile.h"
#include "game/level/zoxMorvaneExternalForce.h"
#include "game/level/zoxMorvaneTeleporter.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTextMgr.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneLevel;

struct pickupInfo_s;
class zoxRTTI;

// A pickup regeneration point, as far as its pickups use it.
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
struct levelGoal_s {};
class zoxMorvaneBGObject;
class zoxMorvaneSpotFX;

// The readers of the level's entity files, in the loading order; each
// reports its own failures and leaves its part of the level empty.
namespace zoxMorvaneLevelReaders {
void LoadTriggerAreas(zoxMorvaneLevel& level, const zoxStr& path);
void LoadTriggers(zoxMorvaneLevel& level, const zoxStr& path);
void LoadWater(zoxMorvaneLevel& level, const zoxStr& path, bool restoring);
void LoadCameras(zoxMorvaneLevel& level, const zoxStr& path);
void LoadPathNodes(zoxMorvaneLevel& level, const zoxStr& path);
void LoadTeleporters(zoxMorvaneLevel& level, const zoxStr& path);
void LoadExternalForce(zoxMorvaneLevel& level, const zoxStr& path);
void LoadPickups(zoxMorvaneLevel& level, const zoxStr& path);
void LoadGoals(zoxMorvaneLevel& level, const zoxStr& path);
}
