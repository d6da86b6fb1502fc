/*
 * Lists the multiplayer levels and writes the chosen one into sv_map. CreateWindow fetches the
 * levels, makes an entry for each, and then builds the lines from those entries. Each entry's
 * navigator carries its index as the grid row. MPLevelChosen reads that index back from the active
 * navigator, so m_entries must keep its order and content while the screen is open.
 */
#include "game/menu/zoxUIMPLevelSelectInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUILobbyInstance.h"
#include "game/menu/zoxUIMenuManager.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxUIMPLevelSelectInstance, zoxUIMenuInstance)

void zoxUIMPLevelSelectInstance::CreateWindow() {
	// Both lists are filled by appending, so a second call without this would show each level
	// twice.
	m_entries.Empty();
	m_levelList.Empty();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	zoxMorvaneGame::GetMultiPlayerLevelList(m_levelList);

	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	const char* titleText = zoxGame::cTranslation != nullptr
		? zoxGame::cTranslation->TranslateString("$LT_MENU_LevelSelect0")
		: "$LT_MENU_LevelSelect0";
	AddTitle(column, titleText);
	AG_SeparatorNewHoriz(column);
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_HFILL);
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;

	// Every entry first: the navigators point into the names, which must not
	// move while the list grows.
	for (uint32_t i = 0; i < m_levelList.Length(); ++i) {
		const mapInfo_t* level = m_levelList[i];
		levelSelectInfo_t entry = {};
		entry.path = zoxUILevelSelectInstance::LevelPath(*level);
		entry.name = GetMPLevelName(zoxFilePath(entry.path));
		entry.levelIndex = level->number;
		// The grid row doubles as the index into m_entries: the third level gets row 2, and
		// choosing it makes MPLevelChosen read m_entries[2].
		entry.nav = menuNavigator_t{nullptr, nullptr, 0, static_cast<int32_t>(i), &UIMenu_OnLevelSelect};
		m_entries.Add(entry);
	}
	for (uint32_t i = 0; i < m_entries.Length(); ++i) {
		AddLevelLine(*this, scrollBox, m_entries[i], 0.25f);
	}
	m_navigator.SetPos(0, 0);
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	AG_WindowShow(m_pWindow);
}

void MPLevelChosen(zoxUIMenuInstance* menu) {
	auto* select = static_cast<zoxUIMPLevelSelectInstance*>(menu);
	const int32_t row = menu->m_pActiveNavigator->row;
	if (row < 0 || static_cast<uint32_t>(row) >= select->m_entries.Length()) {
		return;
	}
	if (zoxCvar* map = zox::cCvars->Get("sv_map")) {
		map->Set(select->m_entries[static_cast<uint32_t>(row)].path.c_str());
	}
	// The screen closes even when no sv_map variable was found; a row outside the entries is the
	// case that leaves it open.
	zoxGame::cMenuManager->PopMenu();
}
