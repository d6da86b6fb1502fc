#pragma once
/*
  zoxIndexedDefManager: reads numbered blocks of one kind ("Enemy",
  "Pickup", "DoorSfx", "SpotFX", "SP_Level", "MP_Level") gathered from every
  ".txt" file of a folder of the virtual file system, grouped by number.

  A numbered block is the kind's name (an identifier, compared
  case-sensitively), an integer, then "{", pairs and "}" as in
  zoxDefManager. An identifier of another kind starts a block that is
  skipped up to and including its first "}"; any other token between blocks
  is ignored. A number that is not one is the lexer's error "%s is not a
  number". Files are read through zoxParser::ReadFirstAcceptedCopy: a
  copy with such an error (or a zero byte, or cut short) is refused with a
  warning and adds no block, and the copy beneath it (the pack's, under a
  mod's) is read in its place.

  Each number keeps every block read for it, in reading order, with the
  name of its file: the folder listing names a file once for each archive
  that holds it and every open reads the newest copy, so a file present in
  two archives is read twice. Definition classes read `definitions`
  directly and decide which entry wins (usually the last).

  Threads: the thread that builds the manager.
*/
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstdint>

class zoxLexer;

struct indexedDefEntry_s {
	zoxSharedPtr<zoxDict> dict;
	zoxStr file;
};

class zoxIndexedDefManager {
public:
	zoxIndexedDefManager() = default;
	zoxIndexedDefManager(const zoxIndexedDefManager&) = delete;
	zoxIndexedDefManager& operator=(const zoxIndexedDefManager&) = delete;

	// Every block of kind in every ".txt" file of folder, preprocessed.
	void LoadDefinitions(const char* kind, const char* folder);
	// The blocks of kind in one opened text; file names their source.
	void ParseDefinitions(zoxLexer* lexer, const char* kind, const char* file);

	zoxTMap<zoxArray<indexedDefEntry_s>, int32_t> definitions;
	// Values left out as zoxDefManager::ParseBlock says, one line each;
	// LoadDefinitions warns them.
	zoxArray<zoxStr> problems;
};
