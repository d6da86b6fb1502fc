#pragma once
/*
  What the game's definition tables share. The game's tuning data (enemies,
  weapons, pickups, levels, skins ...) lives in definition files under
  "defs/"; each table class owns one global instance that fills its records
  once at "OnGameStart" and answers lookups for the rest of the run through
  zoxMorvaneGame. Records are nodes of zoxTMap, one heap block each, so a
  record handed out by pointer never moves; nobody frees them.

  Two block schemes:
  - named blocks, one fixed file per table, read with a zoxDefManager
    (preprocessed); a name defined twice is read from its last block, every
    time it appears, so the last block of a name wins completely;
  - numbered blocks ("Enemy 3 { ... }") gathered by keyword from every file
    of "defs/" whose name contains ".txt", read with a zoxIndexedDefManager;
    every block of a number is applied in reading order onto the same
    record, so later blocks reset keys that have defaults, keep strings they
    do not name and append to lists.

  Registration order is load order: the table instances are defined together
  in zoxDefinitionTables.cpp, whose RegisterTables subscribes them all; the
  game's registry calls it when it is made, so they come before every other
  subscriber of "OnGameStart" (translations, menus, the module's own start)
  and all tables are filled before anything that reads them runs.

  Threads: loading on the main thread during the game's Start; lookups later
  from the game thread and from menus while the game thread is idle.
*/
#include "core/zoxDefManager.h"
#include "game/framework/zoxDefinitionRanges.h"
#include "framework/zoxDict.h"
#include "framework/zoxStr.h"

class zoxDelegate;

namespace zoxDefinitions {

// Subscribes every table to "OnGameStart" on the game's registry, in load
// order; called once, by the registry's creation.
void RegisterTables(zoxDelegate& game);

// Where every definition file lives.
inline constexpr const char* FOLDER = "defs/";

// Unit conversions of the definition files, in single precision.
// Seconds to game time units (60 over the float value of 71/60).
inline constexpr float SECONDS_TO_GAME_TIME = 50.704227f;
// Enemy and enemy-gun times are divided by the float value of 71/60.
inline constexpr float TIME_DIVISOR = 1.1833333f;
inline constexpr float DEGREES_TO_RADIANS = 0.017453292f;

// Reads a named-block file and calls read(name, block) for every block
// name in file order, duplicates included, each time with the last block
// of that name. A missing file reads nothing; a key the file does not know
// is warned about with its line and the nearest known key.
template <typename F>
void ReadNamedBlocks(const char* file, F&& read) {
	zoxDefManager manager;
	// A misspelt key would leave its value at the default without a word.
	manager.keyCheck = [file](const char* key) { return UnknownKey(file, key); };
	if (!manager.LoadFile(file, false)) {
		return;
	}
	for (const zoxStr& name : manager.names) {
		const zoxDict* block = manager.GetEntry(name);
		if (block) {
			read(name, *block);
		}
	}
}

}
