#pragma once
/*
  The level's entity records, each in its own header, gathered for the
  level object; and the entry points of the readers that the loading order
  still calls by name.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneBGOFile.h"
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
