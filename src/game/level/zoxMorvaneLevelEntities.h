#pragma once
/*
  The level's entity records as the level object holds them, in their least
  forms until their own parts land: trigger areas, the text manager, scenery
  descriptions, teleporters, forces, pickup regeneration and goals. Each
  keeps the name and the place the level gives it; their readers
  (zoxMorvaneLevelEntitiesLeast.cpp) read nothing yet, so a loaded level has
  none of them. The trigger manager (zoxMorvaneTriggerMgr.h), the path nodes
  (zoxMorvanePathNodes.h) and the cameras (zoxMorvaneLevelCameras.h) are whole.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/bgObject/zoxMorvaneBGOFile.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneLevel;

class zoxMorvaneTriggerArea {
public:
	uint32_t bEnabled = 1;
	uint32_t enableMode = 0;
	float enableDelay = 0.0f;
	uint32_t group = 0;
};

class zoxMorvaneTextMgr {};
class zoxMorvaneTeleporter {};
class zoxMorvaneExternalForce {};
class zoxMorvaneRegenPoint {};
struct zoxMorvanePickupRegenInfo {};
struct levelGoal_s {};
class zoxMorvaneBGObject;
class zoxMorvaneSpotFX;
class zoxMorvaneWaterObject;
class zoxMorvaneRTLight;

// The readers of the level's entity files, in the loading order; each
// reports its own failures and leaves its part of the level empty.
namespace zoxMorvaneLevelReaders {
void LoadTriggerAreas(zoxMorvaneLevel& level, const zoxStr& path);
void LoadTriggers(zoxMorvaneLevel& level, const zoxStr& path);
void LoadText(zoxMorvaneLevel& level, const zoxStr& path);
void LoadMsgInfo(zoxMorvaneLevel& level, const zoxStr& path);
void LoadWater(zoxMorvaneLevel& level, const zoxStr& path, bool restoring);
void LoadCameras(zoxMorvaneLevel& level, const zoxStr& path);
void LoadPathNodes(zoxMorvaneLevel& level, const zoxStr& path);
void LoadTeleporters(zoxMorvaneLevel& level, const zoxStr& path);
void LoadExternalForce(zoxMorvaneLevel& level, const zoxStr& path);
void LoadPickups(zoxMorvaneLevel& level, const zoxStr& path);
void LoadRTLights(zoxMorvaneLevel& level, const zoxStr& path);
void LoadGoals(zoxMorvaneLevel& level, const zoxStr& path);
}
