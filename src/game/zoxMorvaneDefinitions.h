#pragma once
/*
  The definition records the game module's helpers, demos and cheats read,
  reached through the static lookups of zoxMorvaneGame. Until the definition
  tables are read from "defs/" the lookups run over stand-in tables that start
  empty (zoxMorvaneDefinitionsLeast.cpp); zoxMorvaneDefinitionsLeast fills them
  for tests and tools. Records stay at one address until the tables are cleared.

  Threads: filled at game start (main thread), read on the game thread.
*/
#include "framework/zoxStr.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"

#include <cstdint>

// A splash demo: the attract-mode recording with its fixed camera.
struct splashInfo_s {
	zoxStr name;
	zoxVec3 fixedPosition;
	zoxQuat fixedRotation;
	zoxStr demoFile;
	bool bJumpToCredits = false;
	zoxStr nextSplashDemo;
};

// The parts of a player skin the helpers read.
struct playerSkinInfo_s {
	zoxStr name;
	zoxStr voicePrefix;
	zoxStr prettyName;
	// The profile statistic "stat.skin_<id>" unlocks it; -1 needs no unlocking.
	int32_t statID = -1;
};

// The parts of a level-list entry the helpers read.
struct mapInfo_t {
	int32_t number = 0;
	// Folder and file name under "levels/".
	zoxStr filename;
};

namespace zoxMorvaneDefinitionsLeast {
void AddSplashInfo(const splashInfo_s& info);
void AddPlayerSkin(const playerSkinInfo_s& skin);
void AddPrimaryWeapon(const char* name);
void AddSecondaryWeapon(const char* name);
void AddMultiPlayerLevel(const mapInfo_t& level);
// Empties every stand-in table; the records handed out go with it.
void Clear();
}
