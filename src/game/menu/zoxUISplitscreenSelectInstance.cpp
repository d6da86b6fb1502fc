#include "game/menu/zoxUISplitscreenSelectInstance.h"

#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "math/zoxColor.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxUISplitscreenSelectInstance, zoxUIMenuInstance)

const menuNavigator_t g_StartNavigator[1] = {
	{"$LT_MENU_NEW_CreateLobbyGame1", "zoxUIMultiplayerInstance", 0, 0, nullptr},
};

void zoxUISplitscreenSelectInstance::CreateWindow() {
	// Made again each time the screen comes back: the rows start afresh.
	m_slots.Empty();
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	const char* title = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$SplitscreenSelect")
														  : "$SplitscreenSelect";
	ag_zox_label* heading = AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, title, GetFont(1.3f));
	heading->color = zoxColor(255, 255, 0, 255);
	AG_ZoxLabelJustify(heading, AG_TEXT_LEFT);
	AG_SeparatorNewHoriz(column);
	AG_ZoxScrollBox* list = AG_ZoxScrollBoxNew(column, 1, AG_ZOX_SCROLLBOX_EXPAND);
	for (int32_t slot = 0; slot < SLOTS; ++slot) {
		splitscreenSelectInfo_t& info = m_slots.Add(splitscreenSelectInfo_t{});
		info.joined = slot == 0;
		info.text = info.joined ? "Player 1" : "Press A to Join";
		ag_box* row = AG_ZoxHotBoxNew(list, AG_BOX_HORIZ, AG_BOX_HFILL);
		AG_ZoxLabelNew(row, 0, info.text.c_str(), GetFont(0.8f));
	}
	ag_box* start = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetHorizAlign(start, AG_BOX_CENTER);
	m_navigator.m_pNavigators = g_StartNavigator;
	AddNavigators(start, g_StartNavigator, 1, 1, 1.0f);
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AG_BoxNewHoriz(column, 0);
	AG_BoxSetSpacing(prompts, 50);
	MakeKeyLabel(prompts, "*menu_back", "menu_activate", "$LT_MENU_NEW_Start7", 0.8f);
	MakeKeyLabel(prompts, "*menu_select", "$word_select", 0.8f);
	RestoreLastInstancePosition();
	AG_WindowShow(m_pWindow);
}
