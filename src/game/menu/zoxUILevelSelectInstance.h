#pragma once
/*
  The single-player campaign's three screens.

  zoxUILevelSelectInstance: every single-player level the profile holds
  unlocked (every level while the cheat of bit 0x80 is on), in id order,
  each with its picture ("levels/<name>/<name>.png"), its display name and
  the profile's best time, secrets, gold and crystals ("N/A" and a "New"
  label for a level never played). Choosing one makes it the session's
  pending level and opens the level description. The screen reopens
  on the remembered row and scroll position, unless the list shrank since
  (a cheat turned off), when it starts at the top, or grew (a level
  unlocked), when it opens on the newest level not played yet.

  zoxUILevelDescriptionInstance: the chosen level's picture, name and
  briefing, and the entry that starts it: the menus close, single player
  with one local player, the level pending and a level change requested.
  With cheats in use it asks first whether to turn them off (No keeps them
  and starts anyway).

  zoxUIIntermissionInstance: what the title screen shows after a completed
  level, from the session's end-of-level record: time, kills, secrets, gold
  and crystals, the levels the completion unlocked (one name every 180
  ticks), and, for clearing every enemy, secret or gold bar, the code of
  the first cheat of cheatForIndex not unlocked yet (shown only: the player
  types it in the cheat entry). The back keys do not close it; "continue"
  goes to the level's closing splash demo, else the description of the
  level unlocked by this one (over the level select, where its back keys
  lead), else the level select.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxArray.h"
#include "framework/zoxFilePath.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

struct mapInfo_t;
struct ag_zox_label;
struct ag_zox_async_image;

struct levelSelectInfo_t {
	menuNavigator_t nav;
	int32_t levelIndex;
	zoxStr name;
	zoxStr path;
};

class zoxUILevelSelectInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILevelSelectInstance)

public:
	static constexpr const char* SCROLL_BOX = "scrollBox";

	~zoxUILevelSelectInstance() override;
	void CreateWindow() override;

	// "levels/<file>/<file>", without extension.
	static zoxStr LevelPath(const mapInfo_t& level);

	zoxArray<levelSelectInfo_t> m_entries;
	zoxArray<mapInfo_t*> m_levelList;
};

class zoxUILevelDescriptionInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILevelDescriptionInstance)

public:
	void CreateWindow() override;
	// Fits the briefing again whenever its box has moved or changed size.
	void Tick() override;

private:
	// The briefing wrapped and cut to the box's place, as last measured.
	void FitBriefing();

	ag_box* m_pBriefingBox = nullptr;
	ag_zox_label* m_pBriefing = nullptr;
	zoxStr m_briefing;
	int m_fittedTo[4] = {0, 0, 0, 0};
};

class zoxUIIntermissionInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIIntermissionInstance)

public:
	static constexpr float UNLOCK_TICKS = 180.0f;
	static constexpr float HUE_STEP = 1.0f / 128.0f;
	static const int32_t cheatForIndex[18]; // NOLINT(readability-identifier-naming)
	// Pixels between the stat rows where the window has room for them.
	static constexpr int STAT_SPACING = 32;

	zoxUIIntermissionInstance();
	void CreateWindow() override;
	void Tick() override;

	// The cheat offered for the record: -1 when it earned none or every cheat
	// with a code is unlocked.
	static int32_t RewardCheat(int32_t kills, int32_t enemies, int32_t secretsFound, int32_t secretsTotal,
		int32_t goldCollected, int32_t goldTotal);

	float m_unlockTimer = 0.0f;
	zoxArray<zoxStr> m_unlocked;
	uint32_t m_unlockIndex = 0;
	ag_zox_label* m_pUnlockLabel = nullptr;
	ag_zox_label* m_pCheatLabel = nullptr;

private:
	// The stat rows' spacing for a column of that height.
	void FitStats(int height);

	ag_box* m_pColumn = nullptr;
	ag_box* m_pStats = nullptr;
	int m_fittedHeight = -1;
	int m_laidOutHeight = -1;
};

// The level's picture: an asynchronous image of the path with extension
// "png", asked at 1280 x 720.
ag_zox_async_image* GetSPLevelImage(void* parent, zoxFilePath& path, float scale); // NOLINT(readability-identifier-naming)
// A level's line in a level list: its picture at `pictureScale` beside a
// column that starts with the entry (which shows the entry's name). Returns
// the entry's box; `column`, when given, receives the column.
ag_box* AddLevelLine(zoxUIMenuInstance& menu, void* parent, levelSelectInfo_t& entry, float pictureScale,
	ag_box** column = nullptr);
// The translated display name from the level's mission text.
zoxStr GetSPLevelName(const zoxFilePath& path); // NOLINT(readability-identifier-naming)

// Navigator callbacks; the menus reach them by these names.
void UIMenu_OnLevelSelect(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
void OnSelect(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
void OnContinueSelect(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)

extern const menuNavigator_t g_StartNavigator[1]; // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_IntermissionNavigator[1]; // NOLINT(readability-identifier-naming)
