#pragma once
/*
  zoxMapInfoDefinition (g_cMapInfo): the levels the game offers.
  "SP_Level <n>" blocks of "defs/" are the single-player campaign (numbered
  from 0), "MP_Level <n>" blocks the multiplayer levels (from 200); both
  kinds fill one map by number, multiplayer blocks after single-player ones
  (so on a shared number their "filename" and "musictrack" win). A level
  named N keeps its files in "levels/N/", each named N with its kind as
  extension.

  Lists count up from 0 (or 200) to the first number without a level. Name
  lookups ignore case and search the raw blocks in bucket order, so a name
  an earlier block of a number gave, replaced by a later one, still finds
  that number. The two block managers stay alive with the table.

  After loading, the mission-text manager preloads the name and description
  of every listed level.

  Threads: see zoxDefinitionTable.h.
*/
#include "core/zoxIndexedDefManager.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstdint>

struct mapInfo_t {
	zoxStr filename;                   // "filename": the level's name
	uint32_t musictrack = 0;           // "musictrack"
	bool bUnlocked = false;            // "bUnlocked": single player, open from the start
	int32_t requiredMapCompletion = 0; // "requiredMapCompletion", default -1
	int32_t minCrystals = 0;           // "minCrystals", default -1; above 0: a bonus level
	int32_t number = 0;
	zoxStr endSplashDemo;              // "endSplashDemo": splash demo at the level's end
};

class zoxMapInfoDefinition {
public:
	static constexpr int32_t FIRST_SINGLE_PLAYER = 0;
	static constexpr int32_t FIRST_MULTI_PLAYER = 200;

	zoxMapInfoDefinition();
	zoxMapInfoDefinition(const zoxMapInfoDefinition&) = delete;
	zoxMapInfoDefinition& operator=(const zoxMapInfoDefinition&) = delete;

	void OnGameStart();
	void Clear();
	// The record of the first block of the manager whose "filename" is name,
	// ignoring case; null when none.
	mapInfo_t* FindByName(const zoxIndexedDefManager& manager, const char* name);
	// Appends the records from first up to the first missing number.
	void AppendList(int32_t first, zoxArray<mapInfo_t*>& out);

	zoxIndexedDefManager m_singlePlayer;
	zoxIndexedDefManager m_multiPlayer;
	zoxTMap<mapInfo_t, int32_t> m_levels;
};

extern zoxMapInfoDefinition g_cMapInfo;
