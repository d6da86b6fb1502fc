#pragma once
/*
  zoxUIMPLevelSelectInstance: every multiplayer level with its picture and
  name. Choosing one sets sv_map (a replicated setting, so the clients'
  lobbies follow) and returns to the lobby, which shows it at its next
  tick. No level is locked and no statistics are shown.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxArray.h"
#include "game/menu/zoxUILevelSelectInstance.h"
#include "game/menu/zoxUIMenuInstance.h"

struct mapInfo_t;

class zoxUIMPLevelSelectInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIMPLevelSelectInstance)

public:
	void CreateWindow() override;

	zoxArray<levelSelectInfo_t> m_entries;
	zoxArray<mapInfo_t*> m_levelList;
};

// Called by the level entries' shared callback for this screen.
void MPLevelChosen(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
