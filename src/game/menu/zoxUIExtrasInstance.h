#pragma once
/*
  The extras of the title screen.

  zoxUIUnlockablesInstance: a read-only summary computed from the profile
  at each opening: bikers unlocked ("stat.skin_<statID>" of every skin with
  a statID), single-player levels unlocked, enemy kinds seen
  ("stat.gallery.enemy_<galleryID>" of every enemy with a galleryID), and
  the gold, crystals and secrets found over every level against their
  totals. Each as "found / total"; a kind with nothing defined shows
  "0 / 0".

  The enemy gallery's list (zoxUIGallery): the enemies with a galleryID,
  sorted by it, that the player has killed at least once (every one while
  mn_galleryviewall is set), each with its kill count from the profile and
  six figures from its definition. The gallery screen steps through them
  with one cycle box bound to mn_galleryviewitem and shows the chosen one's
  figures and kills from the next tick; an index beyond the list is ignored
  until the cycle box sets a valid one.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

struct enemyInfo_s;

class zoxUIUnlockablesInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIUnlockablesInstance)

public:
	void CreateWindow() override;
	void GatherStats();

	uint32_t m_numBikers = 0;
	uint32_t m_numBikersUnlocked = 0;
	uint32_t m_numLevels = 0;
	uint32_t m_numLevelsUnlocked = 0;
	uint32_t m_totalGold = 0;
	uint32_t m_gold = 0;
	uint32_t m_totalCrystals = 0;
	uint32_t m_crystals = 0;
	uint32_t m_totalSecrets = 0;
	uint32_t m_secrets = 0;
	uint32_t m_numEnemies = 0;
	uint32_t m_numEnemiesSeen = 0;
};

struct galleryItem_t {
	zoxStr name;
	zoxStr model;
	int32_t kills;
	uint8_t bKnown;
	float scale;
	const enemyInfo_s* info;
};

namespace zoxUIGallery {

enum figure_e : int32_t {
	FIGURE_SHIELD = 0,
	FIGURE_POWER_LEVEL,
	FIGURE_MOVE_SPEED,
	FIGURE_TURN_SPEED,
	FIGURE_AVOID_RATE_1,
	FIGURE_AVOID_RATE_2,
	FIGURE_COUNT,
};

// The gallery's enemies as the profile and mn_galleryviewall make them.
void BuildItems(zoxArray<galleryItem_t>& items);
// The six figures of a definition in figure_e order, as shown: decimal
// integers, products truncated toward zero; " " each without a definition.
void Figures(const enemyInfo_s* info, zoxStr (&out)[FIGURE_COUNT]);
// The preview's scale for a definition's galleryScale.
float ViewScale(float galleryScale);

}
