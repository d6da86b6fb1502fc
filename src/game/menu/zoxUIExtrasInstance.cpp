/*
 * Provides a statistics page of found and total counts, and a gallery that shows one enemy at a
 * time with its mesh and figures. The statistics are recounted from the profile and the definition
 * tables whenever that window is created. The gallery collects its items in the constructor, and
 * CreateRightPanel turns them into options for a cycle box bound to mn_galleryviewitem. Tick polls
 * that setting and refreshes the mesh, scale and labels only when the chosen item changes.
 */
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
#include "game/menu/zoxUICheatsMenuInstance.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"
#include "ui/zoxUIViewport.h"

#include <algorithm>
#include <vector>

ZOX_IMPLEMENT_CLASS(zoxUIUnlockablesInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIGalleryInstance, zoxUIOptionMeshViewerInstance)

zoxCvar mn_galleryviewitem("mn_galleryviewitem", CVF_INT | CVF_HIDDEN, "0", "Gallery view item"); // NOLINT(readability-identifier-naming)

const menuNavigator_t g_extraMenuNavigators[1] = {
	{"$extras_gallery_title", "zoxUIGalleryInstance", 0, 0, nullptr},
};

const zoxUINavigatorGroup g_extraNavigatorGroup = {zoxStr("$extras_title"), g_extraMenuNavigators, 1};

// The options are null here because they depend on the loaded enemies. CreateRightPanel puts them
// into its own copy of the row.
const uiMenuControl_t g_optionGalleryMenuControls[1] = {
	{UI_MENU_CYCLEBOX, "cycle_item", "$extras_gallery_item", "mn_galleryviewitem", 1, 0, nullptr, nullptr, nullptr,
		nullptr, nullptr, nullptr, nullptr, 0},
};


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
	// Everything below adds to these members, so without the reset a second opening would count on
	// from the first.
	m_numBikers = m_numBikersUnlocked = m_numLevels = m_numLevelsUnlocked = 0;
	m_totalGold = m_gold = m_totalCrystals = m_crystals = m_totalSecrets = m_secrets = 0;
	m_numEnemies = m_numEnemiesSeen = 0;
	zoxMorvaneProfile* profile = zoxGame::cProfile;

	zoxArray<zoxStr> skins;
	zoxMorvaneGame::GetPlayerSkinList(skins);
	for (uint32_t i = 0; i < skins.Length(); ++i) {
		const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(skins[i].c_str());
		// A skin with a negative statID is left out of both counts, so the unlocked number can
		// never pass the total. For statID 3 the profile is asked for "stat.skin_3".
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
		// Declared inside the loop and zeroed, so a value GetLevelStatus does not write adds
		// nothing instead of repeating the previous level's.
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
		// This is the same profile entry the gallery prints as the number of kills; here any value
		// other than 0 counts as seen.
		if (profile->GetIStat(zoxStr(zoxStr::Format("stat.gallery.enemy_%i", enemy.galleryID)).c_str()) != 0) {
			++m_numEnemiesSeen;
		}
	}
}

void zoxUIUnlockablesInstance::CreateWindow() {
	// Must come first, as the rows below copy the totals when the table is built.
	GatherStats();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AddTitle(column, ExtrasText("$LT_MENU_Unlockables").c_str());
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
		// Found comes before total, so 3 of 12 reads "3 / 12".
		AG_ZoxLabelNew(line, AG_ZOX_LABEL_HFILL, zoxStr(zoxStr::Format("%u / %u", row.found, row.total)).c_str(),
			GetFont(0.8f));
	}
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	AG_WindowShow(m_pWindow);
}

// ---------------------------------------------------------------------------
// Gallery list

namespace zoxUIGallery {

// Replaces the contents of items with the enemies whose galleryID is not negative, in ascending
// order of that number. Each item keeps a pointer into g_cEnemyInfos, so it is usable only while
// that table's entries stay where they are.
void BuildItems(zoxArray<galleryItem_t>& items) {
	items.Empty();
	std::vector<const enemyInfo_s*> listed;
	for (const auto& node : g_cEnemyInfos.m_enemies) {
		if (node.m_value.galleryID >= 0) {
			listed.push_back(&node.m_value);
		}
	}
	// Pointers are sorted, not the definitions themselves. Enemies with the same galleryID come
	// out in no guaranteed order, so the numbers should be unique.
	std::sort(listed.begin(), listed.end(),
		[](const enemyInfo_s* a, const enemyInfo_s* b) { return a->galleryID < b->galleryID; });
	// Every enemy is shown, met or not: the gallery is where a player learns
	// what the levels hold.
	for (const enemyInfo_s* enemy : listed) {
		const int32_t kills =
			zoxGame::cProfile->GetIStat(zoxStr(zoxStr::Format("stat.gallery.enemy_%i", enemy->galleryID)).c_str());
		items.Add(galleryItem_t{enemy->displayName, enemy->model, kills, 1, enemy->galleryScale, enemy});
	}
}

void Figures(const enemyInfo_s* info, zoxStr (&out)[FIGURE_COUNT]) {
	// Blanks each figure with a space, so a caller need not treat a missing definition specially.
	if (info == nullptr) {
		for (zoxStr& figure : out) {
			figure = " ";
		}
		return;
	}
	// The cast cuts the fraction off instead of rounding: a speed of 0.125 becomes 12.5 and shows
	// as 12.
	const auto whole = [](float value) { return zoxStr(zoxStr::Format("%i", static_cast<int32_t>(value))); };
	out[FIGURE_SHIELD] = zoxStr(zoxStr::Format("%i", info->shield));
	// Stored from 0 but shown from 1, so level 0 reads 1.
	out[FIGURE_POWER_LEVEL] = zoxStr(zoxStr::Format("%i", info->powerLevel + 1));
	out[FIGURE_MOVE_SPEED] = whole(info->maxSpeedMove * 100.0f);
	out[FIGURE_TURN_SPEED] = whole(info->maxSpeedTurn * 100.0f);
	out[FIGURE_AVOID_RATE_1] = whole(info->aiAvoidPrimary * 100.0f);
	out[FIGURE_AVOID_RATE_2] = whole(info->aiAvoidSecondary * 100.0f);
}

float ViewScale(float galleryScale) {
	// A scale of 0 gives normal size, 32 gives 1.5 and -32 gives 0.5.
	return 1.0f + galleryScale / 64.0f;
}

}

// ---------------------------------------------------------------------------
// Gallery screen

namespace {

// Returns the value label, which starts blank for Tick to fill. The caption label is handed out
// only on request; the kills row needs it because its caption is also written later.
ag_zox_label* AddFigure(zoxUIMenuInstance& menu, ag_box* parent, const char* captionKey, ag_zox_label** caption) {
	ag_box* line = AG_ZoxHotBoxNew(parent, AG_BOX_HORIZ, AG_BOX_HOMOGENOUS | AG_BOX_HFILL);
	ag_zox_label* label =
		AG_ZoxLabelNew(line, AG_ZOX_LABEL_HFILL, ExtrasText(captionKey).c_str(), zoxUIMenuInstance::GetFont(0.8f));
	label->color = EXTRAS_GREY;
	if (caption != nullptr) {
		*caption = label;
	}
	return AG_ZoxLabelNew(line, AG_ZOX_LABEL_HFILL, " ", zoxUIMenuInstance::GetFont(0.8f));
}

}

zoxUIGalleryInstance::zoxUIGalleryInstance() {
	m_pGroup = &g_extraNavigatorGroup;
	SetTitle("$extras_gallery_title");
	// The items, kill counts included, are read here once. Creating the window again reuses them
	// without asking the profile.
	InitGalleryItems();
}

zoxUIGalleryInstance::~zoxUIGalleryInstance() {
	if (m_pViewport != nullptr) {
		// The draw event carries a pointer to this object, so it is removed before the object goes
		// away; a later draw would otherwise call into freed memory.
		SafeUnsetEvent(m_pViewport, agEvents::ZoxViewportDraw.name);
	}
	Clear();
}

void zoxUIGalleryInstance::InitGalleryItems() {
	zoxUIGallery::BuildItems(m_items);
}

// Leaves m_items alone, because CreateRightPanel calls this first and then rebuilds the lists from
// those items. Setting m_shownItem to -1 matches no valid item, which makes the next Tick fill the
// new labels.
void zoxUIGalleryInstance::Clear() {
	m_galleryNames.clear();
	m_galleryIndexes.clear();
	m_galleryNamePointers.clear();
	m_galleryIndexPointers.clear();
	m_itemOptions = {nullptr, nullptr, 0};
	m_viewItem = 0;
	m_shownItem = -1;
}

void zoxUIGalleryInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.889f, 0.8533f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_LEFT);
	AddTitle(column, m_pTitle);
	AG_SeparatorNewHoriz(column);
	CreateRightPanel(column);
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	AG_WindowShow(m_pWindow);
}

void zoxUIGalleryInstance::CreateRightPanel(ag_box* parent) {
	Clear();
	const uint32_t count = m_items.Length();
	for (uint32_t i = 0; i < count; ++i) {
		m_galleryNames.push_back(m_items[i].name);
		m_galleryIndexes.push_back(zoxStr(zoxStr::Format("%u", i)));
	}
	// A separate loop, because growing the vectors above can move their strings and leave earlier
	// c_str() pointers dangling. Neither vector may change while the row uses these pointers.
	for (uint32_t i = 0; i < count; ++i) {
		m_galleryNamePointers.push_back(m_galleryNames[i].c_str());
		m_galleryIndexPointers.push_back(m_galleryIndexes[i].c_str());
	}
	// Each name is paired with its index as text, "0", "1" and so on. Tick reads the setting back
	// as an integer and uses it as an index into m_items.
	m_itemOptions = {m_galleryIndexPointers.data(), m_galleryNamePointers.data(), count};
	uiMenuControl_t* rows = CopyRows(g_optionGalleryMenuControls, 1);
	rows[0].options = &m_itemOptions;
	AddRows(parent, rows, 1, false);

	ag_box* halves = AG_BoxNewHoriz(parent, AG_BOX_EXPAND);
	AG_BoxSetHomogenous(halves, 1);
	// Half the width for the figures: sized to their blank values, the
	// captions ran into the numbers.
	ag_box* figures = AG_BoxNewVert(halves, AG_BOX_EXPAND);
	m_pShield = AddFigure(*this, figures, "$extras_gallery_shield", nullptr);
	m_pPowerLevel = AddFigure(*this, figures, "$extras_gallery_powerlevel", nullptr);
	m_pMoveSpeed = AddFigure(*this, figures, "$extras_gallery_movespeed", nullptr);
	m_pTurnSpeed = AddFigure(*this, figures, "$extras_gallery_turnspeed", nullptr);
	m_pAvoidRate1 = AddFigure(*this, figures, "$extras_gallery_avoidrate1", nullptr);
	m_pAvoidRate2 = AddFigure(*this, figures, "$extras_gallery_avoidrate2", nullptr);
	m_pKillsValue = AddFigure(*this, figures, " ", &m_pKillsLabel);

	m_pViewport = AG_ZoxViewportNew(halves, 0);
	m_pViewport->view.m_vOrigin = zoxVec3(0.0f, 300.0f, 0.0f);
	m_pViewport->fov = 45.7f;
	m_pViewport->preferredWidth = 300;
	m_pViewport->preferredHeight = 300;
	m_pViewport->background = zoxColor(0, 0, 0, 0);
	// Keeps the picture from taking the focus away from the cycle box.
	m_pViewport->wid.flags &= ~AG_WIDGET_FOCUSABLE;
	// The handler belongs to the base class and the pointer travels untyped, so it is converted to
	// the base type before it is passed.
	AG_SetEvent(m_pViewport, agEvents::ZoxViewportDraw.name, &zoxUIOptionMeshViewerInstance::OnDraw, "%p",
		static_cast<zoxUIOptionMeshViewerInstance*>(this));
	// On the one row: the cycle box is what this screen is for.
	m_navigator.SetPos(1, 0);
}

void zoxUIGalleryInstance::Tick() {
	m_viewItem = static_cast<int32_t>(static_cast<uint32_t>(mn_galleryviewitem.GetInt()));
	// The unsigned copy makes one comparison cover both ends of the range: -1 turns into
	// 4294967295 and fails the test below.
	const auto item = static_cast<uint32_t>(m_viewItem);
	// Also ends most calls early, since the labels and mesh need work only after a change. An
	// index out of range leaves the last item on display.
	if (item >= m_galleryNames.size() || item >= m_items.Length() || m_viewItem == m_shownItem) {
		return;
	}
	const galleryItem_t& shown = m_items[item];
	SetPreviewMesh(shown.model);
	if (m_pKillsLabel != nullptr) {
		m_pKillsLabel->text = zoxGame::cTranslation != nullptr
			? zoxGame::cTranslation->TranslateStringFromUTF8("$extras_gallery_kills")
			: zoxStr("$extras_gallery_kills");
	}
	if (m_pKillsValue != nullptr) {
		AG_ZoxLabelSetText(m_pKillsValue, zoxStr(zoxStr::Format("%i", shown.kills)).c_str());
	}
	// Set from the item at each change, so a zoom made with the keypad lasts only until another
	// item is chosen.
	m_fScale = zoxUIGallery::ViewScale(shown.scale);
	m_shownItem = m_viewItem;
	// Said with developer 1, as the screens say what they show.
	zoxPlatform::cApp->DPrintf("Gallery shows %s\n", m_galleryNames[item].c_str());
	zoxStr figures[zoxUIGallery::FIGURE_COUNT];
	zoxUIGallery::Figures(shown.info, figures);
	// The order must match the FIGURE_ indexes, because the loop pairs labels[i] with figures[i].
	ag_zox_label* const labels[zoxUIGallery::FIGURE_COUNT] = {
		m_pShield, m_pPowerLevel, m_pMoveSpeed, m_pTurnSpeed, m_pAvoidRate1, m_pAvoidRate2};
	for (int32_t i = 0; i < zoxUIGallery::FIGURE_COUNT; ++i) {
		if (labels[i] != nullptr) {
			AG_ZoxLabelSetText(labels[i], figures[i].c_str());
		}
	}
}

bool zoxUIGalleryInstance::OnKeyDown(int agarKey, int key) {
	// The zoom keys change the scale but do not return, so they count as handled only if they are
	// also bound to the select action.
	if (agarKey == KEYPAD_5) {
		m_fScale = 1.0f;
	} else if (agarKey == KEYPAD_MINUS) {
		m_fScale -= SCALE_STEP;
	} else if (agarKey == KEYPAD_PLUS) {
		m_fScale += SCALE_STEP;
	}
	// The select key edits the cycle box; a key also bound to
	// "menu_activate" must not close the screen as well.
	return zoxUICheats::TakeSelectKey(key);
}

void zoxUIGalleryInstance::Draw(AG_ZoxViewPort* viewport) {
	zoxUIOptionMeshViewerInstance::Draw(viewport);
}
