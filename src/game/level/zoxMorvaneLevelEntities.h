#pragma once
/*
  The level's entity records as the level object holds them, in their least
  forms until their own parts land: trigger areas, the text manager, scenery
  descriptions, path nodes, teleporters, forces, pickup regeneration,
  cameras and goals. Each keeps the name and the place the
  level gives it; their readers (zoxMorvaneLevelEntitiesLeast.cpp) read
  nothing yet, so a loaded level has none of them. The trigger manager is
  whole (zoxMorvaneTriggerMgr.h).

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
#include "game/level/zoxMorvaneTriggerMgr.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneLevel;

// A path node.
struct zoxMorvaneNode {
	static constexpr uint8_t FLAG_NOT_NEXT = 0x20;  // never taken as the next node

	zoxVec3 position;
	uint32_t networkMask = 0;
	uint8_t flags = 0;
	zoxArray<zoxMorvaneNode*> links;
};

class zoxMorvaneNodeManager {
public:
	// Replaces the path nodes with count fresh ones.
	void Init(uint32_t count) { m_nodes.Init(count); }
	uint32_t Count() const { return static_cast<uint32_t>(m_nodes.Length()); }
	zoxMorvaneNode& Node(uint32_t index) { return m_nodes[index]; }
	// The node's index in level order, -1 for null or a node not of this level.
	int32_t Index(const zoxMorvaneNode* node) const;

private:
	zoxStaticArray<zoxMorvaneNode> m_nodes;
};

class zoxMorvaneTextMgr {};
struct levelCamera_s {};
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
void LoadRTLights(zoxMorvaneLevel& level, const zoxStr& path);
}
