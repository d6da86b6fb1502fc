#include "game/menu/zoxUIExtrasInstance.h"

#include "core/zoxCvar.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

#include <algorithm>
#include <vector>

ZOX_IMPLEMENT_CLASS(zoxUIUnlockablesInstance, zoxUIMenuInstance)

zoxCvar mn_galleryviewitem("mn_galleryviewitem", CVF_INT | CVF_HIDDEN, "0", "Gallery view item");
zoxCvar mn_galleryviewall("mn_galleryviewall", CVF_BOOL | CVF_HIDDEN, "0", "Enable all gallery items");

namespace {

const zoxColor EXTRAS_GREY(192, 192, 192, 255);

zoxStr ExtrasText(const char* key) {
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(key) : key);
}

// A negative profile count adds nothing to the totals.
uint32_t Counted(int value) {
	return value > 0 ? static_cast<uint32_t>(value) : 0u;
}

}

// ---------------------------------------------------------------------------
// Unlockables

void zoxUIUnlockablesInstance::GatherStats() {
	m_numBikers = m_numBikersUnlocked = m_numLevels = m_numLevelsUnlocked = 0;
	m_totalGold = m_gold = m_totalCrystals = m_crystals = m_totalSecrets = m_secrets = 0;
	m_numEnemies = m_numEnemiesSeen = 0;
	zoxMorvaneProfile* profile = zoxGame::cProfile;

	zoxArray<zoxStr> skins;
	zoxMorvaneGame::GetPlayerSkinList(skins);
	for (uint32_t i = 0; i < skins.Length(); ++i) {
		const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(skins[i].c_str());
		if (skin == nullptr || skin->statID < 0) {
			continue;
		}
		++m_numBikers;
		if (profile->GetIStat(zoxStr(zoxStr::Format("stat.skin_%i", skin->statID)).c_str()) != 0) {
			++m_numBikersUnlocked;
		}
	}

	zoxArray<mapInfo_t*> levels;
	zoxMorvaneGame::GetSinglePlayerLevelList(levels);
	for (uint32_t i = 0; i < levels.Length(); ++i) {
		const int32_t number = levels[i]->number;
		++m_numLevels;
		if (profile->IsLevelUnlocked(number)) {
			++m_numLevelsUnlocked;
		}
		int gold = 0;
		int totalGold = 0;
		int crystals = 0;
		int totalCrystals = 0;
		int secrets = 0;
		int totalSecrets = 0;
		profile->GetLevelStatus(number, gold, totalGold, crystals, totalCrystals, secrets, totalSecrets);
		m_gold += Counted(gold);
		m_totalGold += Counted(totalGold);
		m_crystals += Counted(crystals);
		m_totalCrystals += Counted(totalCrystals);
		m_secrets += Counted(secrets);
		m_totalSecrets += Counted(totalSecrets);
	}

	for (const auto& node : g_cEnemyInfos.m_enemies) {
		const enemyInfo_s& enemy = node.m_value;
		if (enemy.galleryID < 0) {
			continue;
		}
		++m_numEnemies;
		if (profile->GetIStat(zoxStr(zoxStr::Format("stat.gallery.enemy_%i", enemy.galleryID)).c_str()) != 0) {
			++m_numEnemiesSeen;
		}
	}
}

void zoxUIUnlockablesInstance::CreateWindow() {
	GatherStats();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, ExtrasText("$LT_MENU_Unlockables").c_str(), GetFont(1.3f));
	AG_SeparatorNewHoriz(column);
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_HFILL);
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	const struct {
		const char* caption;
		uint32_t found;
		uint32_t total;
	} rows[] = {
		{"$unlockables_bikers", m_numBikersUnlocked, m_numBikers},
		{"$unlockables_levels", m_numLevelsUnlocked, m_numLevels},
		{"$unlockables_enemies", m_numEnemiesSeen, m_numEnemies},
		{"$EX_LT_GoldFound", m_gold, m_totalGold},
		{"$EX_LT_CrystalsFoundNew", m_crystals, m_totalCrystals},
		{"$EX_LT_SecretsFound", m_secrets, m_totalSecrets},
	};
	for (const auto& row : rows) {
		ag_box* line = AG_ZoxHotBoxNew(scrollBox, AG_BOX_HORIZ, AG_BOX_HOMOGENOUS | AG_BOX_HFILL);
		ag_zox_label* caption = AG_ZoxLabelNew(line, AG_ZOX_LABEL_HFILL, ExtrasText(row.caption).c_str(), GetFont(0.8f));
		caption->color = EXTRAS_GREY;
		AG_ZoxLabelNew(line, AG_ZOX_LABEL_HFILL, zoxStr(zoxStr::Format("%u / %u", row.found, row.total)).c_str(),
			GetFont(0.8f));
	}
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AG_BoxNewHoriz(column, 0);
	AG_BoxSetSpacing(prompts, 50);
	MakeKeyLabel(prompts, "*menu_back", "menu_activate", "$LT_MENU_NEW_Start7", 0.8f);
	MakeKeyLabel(prompts, "*menu_select", "$word_select", 0.8f);
	AG_WindowShow(m_pWindow);
}

// ---------------------------------------------------------------------------
// Gallery list

namespace zoxUIGallery {

void BuildItems(zoxArray<galleryItem_t>& items) {
	items.Empty();
	std::vector<const enemyInfo_s*> listed;
	for (const auto& node : g_cEnemyInfos.m_enemies) {
		if (node.m_value.galleryID >= 0) {
			listed.push_back(&node.m_value);
		}
	}
	std::sort(listed.begin(), listed.end(),
		[](const enemyInfo_s* a, const enemyInfo_s* b) { return a->galleryID < b->galleryID; });
	const bool all = mn_galleryviewall.GetBool();
	for (const enemyInfo_s* enemy : listed) {
		const int32_t kills =
			zoxGame::cProfile->GetIStat(zoxStr(zoxStr::Format("stat.gallery.enemy_%i", enemy->galleryID)).c_str());
		if (!all && kills <= 0) {
			continue;
		}
		items.Add(galleryItem_t{enemy->displayName, enemy->model, kills, 1, enemy->galleryScale, enemy});
	}
}

void Figures(const enemyInfo_s* info, zoxStr (&out)[FIGURE_COUNT]) {
	if (info == nullptr) {
		for (zoxStr& figure : out) {
			figure = " ";
		}
		return;
	}
	const auto whole = [](float value) { return zoxStr(zoxStr::Format("%i", static_cast<int32_t>(value))); };
	out[FIGURE_SHIELD] = zoxStr(zoxStr::Format("%i", info->shield));
	out[FIGURE_POWER_LEVEL] = zoxStr(zoxStr::Format("%i", info->powerLevel + 1));
	out[FIGURE_MOVE_SPEED] = whole(info->maxSpeedMove * 100.0f);
	out[FIGURE_TURN_SPEED] = whole(info->maxSpeedTurn * 100.0f);
	out[FIGURE_AVOID_RATE_1] = whole(info->aiAvoidPrimary * 100.0f);
	out[FIGURE_AVOID_RATE_2] = whole(info->aiAvoidSecondary * 100.0f);
}

float ViewScale(float galleryScale) {
	return 1.0f + galleryScale / 64.0f;
}

}
