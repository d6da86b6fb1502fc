#pragma once
/*
  zoxMorvaneMissionTextMgr: the name and description of each level, read
  from the level's text file and cached by level. What the game framework
  relies on so far: PrecacheLevels (after the level lists load) and
  LoadMissionText. The least form (zoxMorvaneMissionTextMgrLeast.cpp) reads
  no text yet: a level's name is its file name and its description empty;
  a listed level whose files are not in the data is reported once
  (developer print), never fatal, since the lists may name levels a later
  pack brings.

  Threads: main thread at game start; game and menu threads afterwards.
*/
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

struct mapInfo_t;

struct missionText_s {
	zoxStr name;
	zoxStr description;
	// The level's files are in the data.
	bool bPresent = false;
};

class zoxMorvaneMissionTextMgr {
public:
	// Caches the text of every level of both level lists.
	void PrecacheLevels();
	// The level's text, cached on first use; null for a null level.
	const missionText_s* LoadMissionText(const mapInfo_t* level);

	zoxTMap<missionText_s, zoxStr, const char*> m_texts;
};

namespace zoxGame {
extern zoxMorvaneMissionTextMgr* cMissionText;
}
