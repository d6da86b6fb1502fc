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
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/level/zoxMorvaneTeleporter.h"
#include "game/level/zoxMorvaneTriggerArea.h"
#include "game/level/zoxMorvaneTextMgr.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneLevel;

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
}
