/*
 * Builds the join rows and the start entry, and lets the space bar claim a row for a keyboard
 * player. Each row has its state in m_slots and its label at the same index of m_labels, so the
 * two must be filled in step. SetLocalPlayers passes the number of joined rows on to the game.
 */
#include "game/menu/zoxUISplitscreenSelectInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "math/zoxColor.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxUISplitscreenSelectInstance, zoxUIMenuInstance)

const menuNavigator_t zoxUISplitscreenSelectInstance::g_StartNavigator[1] = {
	{"$LT_MENU_NEW_CreateLobbyGame1", "zoxUIMultiplayerInstance", 0, 0, nullptr},
};

namespace {

// The local player count the game starts with.
void SetLocalPlayers(int32_t count) {
	// Without a variable manager or the variable itself, the count is silently left alone.
	if (zoxCvar* players = zox::cCvars != nullptr ? zox::cCvars->Get("g_desiredlocalplayers") : nullptr) {
		players->Set(count);
	}
}

}

void zoxUISplitscreenSelectInstance::CreateWindow() {
	// Made again each time the screen comes back: the rows start afresh.
	m_slots.Empty();
	// Emptied together with the slots: otherwise the new labels would land behind the old ones and
	// index 0 would still name an old label.
	m_labels.clear();
	m_bKeyboardJoined = false;
	SetLocalPlayers(1);
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	const char* title = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$SplitscreenSelect")
														  : "$SplitscreenSelect";
	AddTitle(column, title);
	AG_SeparatorNewHoriz(column);
	AG_ZoxScrollBox* list = AG_ZoxScrollBoxNew(column, 1, AG_ZOX_SCROLLBOX_EXPAND);
	for (int32_t slot = 0; slot < SLOTS; ++slot) {
		splitscreenSelectInfo_t& info = m_slots.Add(splitscreenSelectInfo_t{});
		info.joined = slot == 0;
		info.text = info.joined ? "Player 1" : JOIN_TEXT;
		ag_box* row = AG_ZoxHotBoxNew(list, AG_BOX_HORIZ, AG_BOX_HFILL);
		m_labels.push_back(AG_ZoxLabelNew(row, 0, info.text.c_str(), GetFont(0.8f)));
	}
	ag_box* start = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetHorizAlign(start, AG_BOX_CENTER);
	m_navigator.m_pNavigators = g_StartNavigator;
	AddNavigators(start, g_StartNavigator, 1, 1, 1.0f);
	AG_SeparatorNewHoriz(column);
	AddBackSelectPrompts(column, "$LT_MENU_NEW_Start7", 0.8f);
	RestoreLastInstancePosition();
	AG_WindowShow(m_pWindow);
}

bool zoxUISplitscreenSelectInstance::OnKeyDown(int agarKey, int) {
	if (agarKey != AG_KEY_SPACE) {
		return false;
	}
	// One keyboard player: a second press has nobody else to add.
	if (m_bKeyboardJoined) {
		return true;
	}
	// Counts the joined rows ahead of the first free one. Rows fill from the front, so that is all
	// of them: with player 1 alone it is 1, slot 1 becomes "Player 2 (keyboard)" and the player
	// count 2.
	int32_t joined = 0;
	for (uint32_t slot = 0; slot < m_slots.Length(); ++slot) {
		splitscreenSelectInfo_t& info = m_slots[slot];
		if (info.joined) {
			++joined;
			continue;
		}
		info.joined = true;
		info.text = zoxStr::Format("Player %u (keyboard)", slot + 1);
		if (slot < m_labels.size() && m_labels[slot] != nullptr) {
			AG_ZoxLabelSetText(m_labels[slot], info.text.c_str());
		}
		m_bKeyboardJoined = true;
		SetLocalPlayers(joined + 1);
		PlayMenuSound(ACTIVATE_SOUND);
		break;
	}
	// Space counts as handled even when no row was free.
	return true;
}
