/*
 * Runs two screens: a list of the cheats already unlocked, and an on-screen keyboard for entering
 * codes. The list is copied from a fixed table, filtered by the cheat manager's flags each time
 * the window is created. On the keyboard screen, grid cells and physical keys end in the same
 * AddCheatChar and DelCheatChar, which edit m_code and redraw it through ShowCode. EnterCheat
 * gives that code to the manager and writes the outcome to the message label. Grid cells arrive
 * through the UIMenu_ callbacks, typed keys through OnKeyDown.
 */
#include "game/menu/zoxUICheatsMenuInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"

#include <cstring>

ZOX_IMPLEMENT_CLASS(zoxUICheatsMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionEnterCheatMenuInstance, zoxUIMenuInstance)

#define ZOX_CHEAT_ROW(type, widget, label, target) \
	{type, widget, label, target, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0}

const uiMenuControl_t g_cheatMenuControls[zoxUICheatsMenuInstance::ROW_COUNT] = {
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_invn", "$cheat_invincibility", "cvar_invincibility"),
	ZOX_CHEAT_ROW(UI_MENU_BUTTON, "cb_allw", "$cheat_allweapons", "giveweapons"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_infa", "$cheat_infiniteammo", "cvar_infiniteammo"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_infl", "$cheat_infinitelives", "cvar_infinitelives"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_grad", "$cheat_gouraud", "cvar_gouraud"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_quor", "$cheat_quorrin", "cvar_cheat5"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_tall", "$cheat_tallyho", "cvar_cheat6"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_lvls", "$cheat_theskyforge", "cvar_cheat7"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_tits", "$cheat_altmodels", "cvar_altmodels"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_nitr", "$cheat_infinitenitro", "cvar_infinitenitro"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_amap", "$cheat_allmap", "cvar_allmap"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_psyc", "$cheat_psychedelic", "cvar_psychedelic"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_gore", "$cheat_gore", "cvar_gore"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_udmg", "$cheat_ultradamage", "cvar_ultradamage"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_wfrm", "$cheat_wireframe", "cvar_wireframe"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_fren", "$cheat_freezeenemies", "cvar_freezeenemies"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_stea", "$cheat_stealth", "cvar_stealth"),
	ZOX_CHEAT_ROW(UI_MENU_CHECKBOX, "cb_nash", "$cheat_supernashram", "cvar_supernashram"),
};

// The single row has a null target, so there is no command or setting behind it.
const uiMenuControl_t g_cheatMenuDummy[1] = {
	{UI_MENU_BUTTON, "cb1", "$cheat_none", nullptr, 1, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

#undef ZOX_CHEAT_ROW

// The keyboard: a letter each, then "Back" and "Enter", seven to a line.
#define ZOX_CHEAT_KEY(text, col, row) {text, nullptr, col, row, &UIMenu_OnSelectCheatChar}
// A cell's index is row * 7 + column, so "P" at column 1, row 2 is entry 15. CreateWindow cuts the
// table into lines by that rule, and OnKeyDown relies on "Enter" standing at ENTER_COL, ENTER_ROW,
// so moving a cell means changing its coordinates, its place and perhaps those constants.
const menuNavigator_t g_cheatMenuNavigators[zoxUIOptionEnterCheatMenuInstance::KEY_COUNT] = {
	ZOX_CHEAT_KEY("A", 0, 0), ZOX_CHEAT_KEY("B", 1, 0), ZOX_CHEAT_KEY("C", 2, 0), ZOX_CHEAT_KEY("D", 3, 0),
	ZOX_CHEAT_KEY("E", 4, 0), ZOX_CHEAT_KEY("F", 5, 0), ZOX_CHEAT_KEY("G", 6, 0), ZOX_CHEAT_KEY("H", 0, 1),
	ZOX_CHEAT_KEY("I", 1, 1), ZOX_CHEAT_KEY("J", 2, 1), ZOX_CHEAT_KEY("K", 3, 1), ZOX_CHEAT_KEY("L", 4, 1),
	ZOX_CHEAT_KEY("M", 5, 1), ZOX_CHEAT_KEY("N", 6, 1), ZOX_CHEAT_KEY("O", 0, 2), ZOX_CHEAT_KEY("P", 1, 2),
	ZOX_CHEAT_KEY("Q", 2, 2), ZOX_CHEAT_KEY("R", 3, 2), ZOX_CHEAT_KEY("S", 4, 2), ZOX_CHEAT_KEY("T", 5, 2),
	ZOX_CHEAT_KEY("U", 6, 2), ZOX_CHEAT_KEY("V", 0, 3), ZOX_CHEAT_KEY("W", 1, 3), ZOX_CHEAT_KEY("X", 2, 3),
	ZOX_CHEAT_KEY("Y", 3, 3), ZOX_CHEAT_KEY("Z", 4, 3), {"Back", nullptr, 5, 3, &UIMenu_OnDeleteChar},
	{"Enter", nullptr, 6, 3, &UIMenu_OnCheatEnter},
};
#undef ZOX_CHEAT_KEY

namespace {

// OnKeyDown compares the toolkit's key codes with this pair, while OwnCommandOfKey uses the pair
// below. Backspace is 8 in both, but Delete is 127 here and 275 there, so the two sets cannot be
// swapped.
constexpr int AGAR_BACKSPACE = 8;
constexpr int AGAR_DELETE = 127;
// The same keys as the bindings name them.
constexpr int ZOX_KEY_BACKSPACE = 8;
constexpr int ZOX_KEY_DELETE = 275;

// Shows the key itself when there is no translation table.
zoxStr CheatText(const char* key) {
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(key) : key);
}

// Returns null unless the menu is the code entry screen and has an active navigator. That check is
// what makes the cast valid and lets UIMenu_OnSelectCheatChar read the navigator without testing
// it again.
zoxUIOptionEnterCheatMenuInstance* EntryScreen(zoxUIMenuInstance* menu) {
	if (menu == nullptr || menu->m_pActiveNavigator == nullptr ||
		!menu->InstanceOf(zoxUIOptionEnterCheatMenuInstance::info)) {
		return nullptr;
	}
	return static_cast<zoxUIOptionEnterCheatMenuInstance*>(menu);
}

ag_box* AddCheatPrompts(zoxUIMenuInstance& menu, ag_box* parent, float scale, bool deletePrompt) {
	ag_box* prompts = menu.AddBackSelectPrompts(parent, "$LT_MENU_NEW_Start7", scale);
	if (deletePrompt) {
		menu.MakeKeyLabel(prompts, "menu_delete", "$phrase_deletechar", scale);
	}
	return prompts;
}

}

namespace zoxUICheats {

bool TakeSelectKey(int key) {
	// Key 0 stands for no key and is turned away before the bindings are asked.
	return key != 0 && zox::cActions->IsKeyBoundToAction(key, "*menu_select");
}

}

// ---------------------------------------------------------------------------
// Cheats menu

void zoxUICheatsMenuInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.8f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AddTitle(column, CheatText("$cheat_title").c_str());
	AG_SeparatorNewHoriz(column);
	AG_ZoxLabelNew(column, AG_ZOX_LABEL_HFILL, CheatText("$cheat_disach").c_str(), GetFont(0.75f));
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(column, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	AG_ZoxScrollBoxSetOffset(scrollBox, SavedScrollOffset());
	m_pControlMap->AddObject(scrollBox, SCROLL_BOX, new zoxUIControlMap::UIRTTI<AG_ZoxScrollBox>());

	// The cheats unlocked now, in order.
	const zoxCheatManager* cheats = zoxGame::cCheatManager;
	uiMenuControl_t unlocked[ROW_COUNT];
	uint32_t count = 0;
	for (int32_t cheat = 0; cheat < ROW_COUNT; ++cheat) {
		// The loop index serves both as table row and as cheat_e value, so g_cheatMenuControls
		// must stay in the enum's order. Unlocked rows are packed together: with only cheats 0 and
		// 3 unlocked, entries 0 and 1 hold cb_invn and cb_infl and count is 2.
		if (cheat != zoxCheatManager::CHEAT_ALTMODELS && cheats->IsUnlocked(static_cast<zoxCheatManager::cheat_e>(cheat))) {
			unlocked[count++] = g_cheatMenuControls[cheat];
		}
	}
	if (zoxPlatform::cApp != nullptr) {
		zoxStr offered;
		for (uint32_t i = 0; i < count; ++i) {
			offered += i > 0 ? ", " : "";
			offered += unlocked[i].name;
		}
		zoxPlatform::cApp->DPrintf("Cheats menu offers %u: %s\n", count, offered.c_str());
	}
	if (count > 0) {
		// Work continues on the rows AddControls returns, because the unlocked array is local and
		// ends with this function.
		const uiMenuControl_t* rows = AddControls(scrollBox, unlocked, count, true);
		// A translation may mark a row with the font's colour escape.
		for (uint32_t i = 0; i < count; ++i) {
			// The literal is split in two because a hex escape takes every hex digit that follows:
			// written as one string, the 4 would become part of the escape.
			if (std::strstr(CheatText(rows[i].label).c_str(), "\x14" "4") != nullptr && rows[i].labelWidget != nullptr) {
				static_cast<ag_zox_label*>(rows[i].labelWidget)->color = zoxColor(255, 255, 0, 255);
			}
		}
	} else {
		AddControls(scrollBox, g_cheatMenuDummy, 1, false);
	}
	AG_SeparatorNewHoriz(column);
	AddCheatPrompts(*this, column, 0.8f, false);
	AG_WindowShow(m_pWindow);
	RestoreLastInstancePosition();
}

bool zoxUICheatsMenuInstance::OnKeyDown(int, int key) {
	return zoxUICheats::TakeSelectKey(key);
}

void zoxUICheatsMenuInstance::OnExit() {
	if (auto* scrollBox = static_cast<AG_ZoxScrollBox*>(m_pControlMap->ObjectForName(SCROLL_BOX, nullptr))) {
		SaveScrollOffset(scrollBox->scrollOffset);
	}
}

// ---------------------------------------------------------------------------
// Cheat entry

void zoxUIOptionEnterCheatMenuInstance::CreateWindow() {
	AG_WindowSetGeometryRect(m_pWindow, zoxUIUtils::GetCenteredRectPercent(0.5f, 0.8f), 0);
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetSpacing(column, 0);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	AddTitle(column, CheatText("$enter_cheat_title").c_str());

	ag_box* display = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(display, 0);
	AG_SeparatorNewHoriz(display);
	ag_box* codeBox = AG_ZoxHotBoxNew(display, AG_BOX_HORIZ, AG_BOX_HFILL);
	AG_BoxSetHorizAlign(codeBox, AG_BOX_CENTER);
	// The lone underscore is what ShowCode displays for an empty code, so the label matches m_code
	// from the start.
	m_pCodeLabel = AG_ZoxLabelNew(codeBox, AG_ZOX_LABEL_HFILL, "_", GetFont(1.0f));
	AG_ZoxLabelJustify(m_pCodeLabel, AG_TEXT_CENTER);
	ag_box* messageBox = AG_ZoxHotBoxNew(display, AG_BOX_HORIZ, static_cast<unsigned>(AG_BOX_HFILL) | AG_ZOX_HOTBOX_FAINT);
	m_pMessageLabel = AG_ZoxLabelNew(messageBox, AG_ZOX_LABEL_HFILL, " ", GetFont(1.0f));
	AG_ZoxLabelJustify(m_pMessageLabel, AG_TEXT_CENTER);

	ag_box* keyboard = AG_BoxNewVert(column, AG_BOX_HFILL);
	AG_BoxSetSpacing(keyboard, 0);
	AG_BoxSetVertAlign(keyboard, AG_BOX_BOTTOM);
	AG_SeparatorNewHoriz(keyboard);
	m_navigator.m_pNavigators = g_cheatMenuNavigators;
	for (int32_t keyRow = 0; keyRow < 4; ++keyRow) {
		ag_box* line = AG_BoxNewHoriz(keyboard, AG_BOX_HOMOGENOUS | AG_BOX_HFILL);
		// Four lines of seven cover the 28 entries. The last line takes 21 to 27, which is V to Z,
		// "Back" and "Enter".
		for (int32_t i = keyRow * 7; i < keyRow * 7 + 7; ++i) {
			AddNavigator(line, &g_cheatMenuNavigators[i], 1, 1.0f);
		}
	}
	m_navigator.SetPos(0, 0);
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AddCheatPrompts(*this, column, 0.6f, true);
	AG_WindowShow(m_pWindow);
	// Half of an 800 x 600 screen is narrower than the prompts.
	WidenToShow(m_pWindow, prompts);
}

void zoxUIOptionEnterCheatMenuInstance::ShowCode() {
	// The underscore cursor goes on a copy. m_code must hold the bare letters, since EnterCheat
	// passes it to the manager as it is.
	zoxStr shown(m_code);
	shown += "_";
	AG_ZoxLabelSetText(m_pCodeLabel, shown.c_str());
}

void zoxUIOptionEnterCheatMenuInstance::AddCheatChar(char c) {
	// A full code returns before the message is cleared, so an ignored letter leaves the display
	// as it was. With a limit of 8, the letter typed at length 7 is accepted and the next one is
	// dropped.
	if (static_cast<unsigned>(m_code.Length()) >= zoxGame::cCheatManager->GetMaxCheatCodeLength()) {
		return;
	}
	AG_ZoxLabelSetText(m_pMessageLabel, "");
	const char text[2] = {c, '\0'};
	m_code += text;
	ShowCode();
}

void zoxUIOptionEnterCheatMenuInstance::DelCheatChar() {
	// Also keeps Length() - 1 below from becoming -1.
	if (m_code.IsEmpty()) {
		return;
	}
	AG_ZoxLabelSetText(m_pMessageLabel, "");
	m_code = zoxStr(m_code.c_str(), m_code.Length() - 1);
	ShowCode();
}

bool zoxUIOptionEnterCheatMenuInstance::EnterCheat() {
	zoxStr message;
	if (zoxGame::cCheatManager->EnableCheats(m_code.c_str(), &message)) {
		// The manager's message is in the fonts' single-byte set already.
		m_pMessageLabel->text = message;
		if (zoxPlatform::cApp != nullptr) {
			zoxPlatform::cApp->DPrintf("Cheat entry unlocks %s: %s\n", m_code.c_str(), message.c_str());
		}
		// Cleared only after the log line has used it. ShowCode redraws the code label alone, so
		// the success message stays until the next letter is entered.
		m_code.Clear();
		ShowCode();
		return true;
	}
	const zoxCvar* skinSetting = zox::cCvars->Get("g_playerSkin");
	const zoxStr skinName = skinSetting != nullptr ? skinSetting->GetString() : zoxStr();
	// An unknown or unset skin only skips the voice; the failure text below is shown in either
	// case. m_code is left alone so the player can correct it.
	if (const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(skinName.c_str())) {
		zoxMorvaneBikerVoice::PlayStaticVoice(skin->voicePrefix.c_str(), zoxMorvaneGame::BIKER_SPEECH_PN);
	}
	AG_ZoxLabelSetText(m_pMessageLabel, CheatText("$cheat_failed").c_str());
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->DPrintf("Cheat entry refuses \"%s\"\n", m_code.c_str());
	}
	return false;
}

bool zoxUIOptionEnterCheatMenuInstance::OnKeyDown(int agarKey, int key) {
	// Letters are tested before the bindings, so one that is also bound to a menu action still
	// types. The toolkit code is converted by offset: 'c' is 2 past 'a' and becomes 'C'.
	if (agarKey >= 'a' && agarKey <= 'z') {
		// With the cursor on "Enter", the select key submits the code instead of repeating
		// whichever letter was highlighted.
		m_navigator.SetPos(ENTER_COL, ENTER_ROW);
		AddCheatChar(static_cast<char>(agarKey - 'a' + 'A'));
		return true;
	}
	if (agarKey == AGAR_BACKSPACE || agarKey == AGAR_DELETE) {
		m_navigator.SetPos(ENTER_COL, ENTER_ROW);
		DelCheatChar();
		return true;
	}
	// A key that deletes through its binding leaves the cursor where it is, unlike Backspace and
	// Delete above, so a player moving around the grid keeps the place.
	if (key != 0 && zox::cActions->IsKeyBoundToAction(key, "menu_delete")) {
		DelCheatChar();
		return true;
	}
	return zoxUICheats::TakeSelectKey(key);
}

// Takes the bindings' key numbers, not the toolkit's. Backspace and Delete answer with the delete
// command, letters with a non-null string, and a key this screen does not claim with null.
const char* zoxUIOptionEnterCheatMenuInstance::OwnCommandOfKey(int key) const {
	if (key == ZOX_KEY_BACKSPACE || key == ZOX_KEY_DELETE) {
		return "menu_delete";
	}
	return key >= 'a' && key <= 'z' ? "" : nullptr;
}

void UIMenu_OnSelectCheatChar(zoxUIMenuInstance* menu) {
	if (zoxUIOptionEnterCheatMenuInstance* screen = EntryScreen(menu)) {
		// The letter is the first character of the cell's caption, which works because the table
		// gives this callback only to one-letter cells.
		screen->AddCheatChar(screen->m_pActiveNavigator->text[0]);
	}
}

void UIMenu_OnDeleteChar(zoxUIMenuInstance* menu) {
	if (zoxUIOptionEnterCheatMenuInstance* screen = EntryScreen(menu)) {
		screen->DelCheatChar();
	}
}

void UIMenu_OnCheatEnter(zoxUIMenuInstance* menu) {
	if (zoxUIOptionEnterCheatMenuInstance* screen = EntryScreen(menu)) {
		// The result can be dropped, since EnterCheat has already shown success or failure on the
		// screen.
		screen->EnterCheat();
	}
}
