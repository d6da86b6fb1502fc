#pragma once
/*
  What the automap's drawing shares between its two files: the per-frame
  record of one drawn group, the two per-frame lists of them (one head per
  render-command list: the game thread appends to the head it records, the
  map pass reads and the release command empties the head that executes),
  the group colours, the two programs and the arrow model.

  Threads: records appended on the game thread, read and released on the
  main thread inside the frame's commands.
*/
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "geometry/zoxBound.h"
#include "renderer/zoxColorTexture.h"
#include "renderer/zoxFrameDataList.h"
#include "renderer/zoxGlobalTexturePtr.h"
#include "renderer/zoxShader.h"

#include <cstdint>

struct automapDrawGroup_s {
	zoxMorvaneLevelRenderResourcePtr levelResource;
	uint32_t group = 0;
	// The indices of all the group's sections, from the first.
	uint32_t indexCount = 0;
	// The group's box at the map's quarter scale.
	zoxBound bounds;
	uint8_t visited = 0;
	// The group of the bike drawn as the player.
	uint8_t current = 0;
};

extern zoxFrameDataList<automapDrawGroup_s> g_cAutomapDrawList;
extern zoxGlobalTexturePtr<zoxColorTexture<64, 255, 64>> g_cInsideGroupColor;
extern zoxGlobalTexturePtr<zoxColorTexture<224, 56, 0>> g_cVisitedGroupColor;
extern zoxGlobalTexturePtr<zoxColorTexture<56, 112, 168>> g_cOutsideGroupColor;
extern zoxShader g_cMXWorldAutomapShader;
extern zoxShader g_cAutomapResolveShader;
// Null until "OnGameInit".
extern zoxMorvaneMXRenderResourcePtr g_pArrowMX;
