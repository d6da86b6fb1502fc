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

  zoxUIGalleryInstance, the enemy gallery: a mesh-viewer screen whose list
  (zoxUIGallery) holds every enemy with a galleryID, sorted by it, killed
  or not, each with its kill count from the profile and six figures from
  its definition. The gallery screen steps through them
  with one cycle box bound to mn_galleryviewitem and shows the chosen one's
  figures and kills from the next tick; an index beyond the list is ignored
  until the cycle box sets a valid one. The list is fixed for the screen's
  life: an enemy killed for the first time shows from the next opening.
  Keypad 5, minus and plus reset, shrink and grow the model by 1/64 (the
  keys then go on to the screen's own handling); the select key is taken
  once the cycle box has it, as in the cheat screens.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUIOptionMeshViewerInstance.h"

#include <cstdint>
#include <vector>

struct enemyInfo_s;
struct ag_zox_label;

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

// The gallery's enemies, every one with a galleryID, with the profile's kills.
void BuildItems(zoxArray<galleryItem_t>& items);
// The six figures of a definition in figure_e order, as shown: decimal
// integers, products truncated toward zero; " " each without a definition.
void Figures(const enemyInfo_s* info, zoxStr (&out)[FIGURE_COUNT]);
// The preview's scale for a definition's galleryScale.
float ViewScale(float galleryScale);

}

class zoxUIGalleryInstance : public zoxUIOptionMeshViewerInstance {
	ZOX_DECLARE_CLASS(zoxUIGalleryInstance)

public:
	// Agar's keypad keys.
	static constexpr int KEYPAD_5 = 261;
	static constexpr int KEYPAD_MINUS = 269;
	static constexpr int KEYPAD_PLUS = 270;
	static constexpr float SCALE_STEP = 1.0f / 64.0f;

	zoxUIGalleryInstance();
	~zoxUIGalleryInstance() override;

	void CreateWindow() override;
	void Tick() override;
	bool OnKeyDown(int agarKey, int key) override;
	void Draw(AG_ZoxViewPort* viewport) override;

	void InitGalleryItems();
	void CreateRightPanel(ag_box* parent);
	// Drops the class-wide choices of the cycle box.
	void Clear();

	zoxArray<galleryItem_t> m_items;
	int32_t m_viewItem = 0;
	int32_t m_shownItem = -1;
	ag_zox_label* m_pKillsValue = nullptr;
	ag_zox_label* m_pKillsLabel = nullptr;
	AG_ZoxViewPort* m_pViewport = nullptr;
	ag_zox_label* m_pMoveSpeed = nullptr;
	ag_zox_label* m_pTurnSpeed = nullptr;
	ag_zox_label* m_pShield = nullptr;
	ag_zox_label* m_pPowerLevel = nullptr;
	ag_zox_label* m_pAvoidRate1 = nullptr;
	ag_zox_label* m_pAvoidRate2 = nullptr;

	// The item names and their indexes as text, which the cycle box's
	// choices point into while this screen shows them.
	std::vector<zoxStr> m_galleryNames;
	std::vector<zoxStr> m_galleryIndexes;
	std::vector<const char*> m_galleryNamePointers;
	std::vector<const char*> m_galleryIndexPointers;

	// The cycle box's choices.
	uiMenuOptionList_t m_itemOptions = {nullptr, nullptr, 0};
};

// The menus reach these tables by these names.
extern const zoxUINavigatorGroup g_extraNavigatorGroup; // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_extraMenuNavigators[1]; // NOLINT(readability-identifier-naming)
extern const uiMenuControl_t g_optionGalleryMenuControls[1]; // NOLINT(readability-identifier-naming)
