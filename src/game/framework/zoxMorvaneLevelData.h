#pragma once
/*
  zoxMorvaneLevelData: what the player profile reads of the game's level
  data. The level's own is zoxMorvane::Levels() (game/level/
  zoxMorvaneLevelDataLocal.h: the single-player list of the level
  definitions, crystals from the pickup definitions, secrets counted from
  the trigger files); a profile is handed the one it reads.

  Levels are the definitions' records (mapInfo_t): the profile reads their
  file name, number, the level that must be completed first (-1 for none),
  the crystals needed (-1 for none) and whether they are open from the start.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxMapInfoDefinition.h"

#include <cstdint>

class zoxMorvaneLevelData {
public:
	// The highest number of the single-player list; -1 when it is empty.
	virtual int32_t HighestSinglePlayerLevel() = 0;
	// The single-player level of that number; null for a gap or out of range.
	virtual const mapInfo_t* SinglePlayerLevel(int32_t number) = 0;
	// The pickup type's definition names the crystal pickup class.
	virtual bool IsCrystalPickup(int32_t pickupType) = 0;
	// The pickup type's definition names the gold bar pickup class.
	virtual bool IsGoldPickup(int32_t pickupType) = 0;
	// Secrets of the level's trigger file ("levels/<name>/<name>.trg").
	virtual int32_t CountSecrets(const char* levelName) = 0;
	// The level's name from its mission text.
	virtual zoxStr MissionName(const mapInfo_t* level) = 0;

protected:
	~zoxMorvaneLevelData() = default;
};
