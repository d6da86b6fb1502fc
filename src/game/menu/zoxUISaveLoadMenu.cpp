/*
 * Fills a column of menu entries with the save slots and carries out saving, loading and deleting
 * on them. BuildSlotWindow takes the entry texts from RefreshSlots and gives each entry the
 * callback of the save or the load screen. Those callbacks put the chosen slot into the menu
 * manager's saveLoad state, because SaveSelected and LoadSelected, which may run as the answer to
 * a question, take no arguments. A deletion carries its slot in its answer functor instead and
 * reports a failure through deleteFailed, which Tick turns into a notice.
 */
#include "game/menu/zoxUISaveLoadMenu.h"

#include "audio/zoxMusic.h"
#include "core/zoxInputAction.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "platform/zoxPlatformApp.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIUtils.h"

ZOX_IMPLEMENT_CLASS(zoxUISlotMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUISaveMenuInstance, zoxUISlotMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUILoadMenuInstance, zoxUISlotMenuInstance)

namespace {

// Below this window height the slot entries sit without gaps and with thin
// margins, and never narrower than this width: with the menu font's floor
// seventeen entries, a save's date and the three prompts did not fit a
// 640 x 480 window.
constexpr int32_t GAPLESS_BELOW_HEIGHT = 768;
constexpr int COMPACT_ENTRY_PADDING = 1;
constexpr int SLOT_WINDOW_MIN_WIDTH = 480;

// Codes of DescribeSaveFile and ValidateSaveFile that are treated apart. Code 1 reads as an empty
// slot in an entry, but as "Disk read error" when a load is tried.
constexpr int32_t SAVE_VALID = -1;
constexpr int32_t SAVE_EMPTY = 1;
constexpr int32_t SAVE_OLDER_BUILD = 5;
constexpr int32_t SAVE_OTHER_ARCHIVES = 7;

constexpr const char* OLDER_BUILD_QUESTION =
	"This save is from a slightly older version.\nLoading it could result in unexpected behavior.\nContinue?";
constexpr const char* OTHER_ARCHIVES_QUESTION =
	"ZPF used in save does not match currently loaded ZPF hash.\nLoading it could result in unexpected "
	"behavior.\nContinue?";

// Held by the menu manager rather than a screen, so the choice outlives a screen that is
// re-created around a question.
zoxUISaveLoadState& Slots() {
	return zoxGame::cMenuManager->State().saveLoad;
}

// Works on its own copy: "A\nB" gives "A B" and the caller's text keeps its line break.
zoxStr OneLine(zoxStr text) {
	text.Replace("\n", ' ');
	return text;
}

// The codes a load can go on with, at once or after a question.
bool Usable(int32_t code) {
	return code == SAVE_VALID || code == SAVE_OLDER_BUILD || code == SAVE_OTHER_ARCHIVES;
}

void SaveSelected() {
	if (zoxGame::cSaveManager->Save(Slots().selectedSlot)) {
		zoxGame::cMenuManager->PopMenu();
	} else {
		zoxGame::cMenuManager->Notify("$saveload_error", UI_MENU_NOTIFY_OK, nullptr);
	}
}

// Loads the chosen slot on behalf of the screen that asked: every menu closes
// and a paused game goes on; the file is read in the next game tick.
void LoadSelected() {
	zoxUIMenuInstance* asking = zoxGame::cMenuManager->GetActiveMenu();
	if (asking != nullptr) {
		// Clearing the stack must not destroy it before its OnExit has run.
		asking->AddRef();
	}
	// A negative slot is the quick save, as SlotOfEntry gives it.
	if (Slots().loadSlot < 0) {
		zoxGame::cSaveManager->QuickLoad();
	} else {
		zoxGame::cSaveManager->RequestLoad(Slots().loadSlot);
	}
	if (asking != nullptr) {
		asking->OnExit();
	}
	zoxGame::cMenuManager->Clear();
	zoxGameLocal* game = zoxGame::cLocal;
	zoxGameMode* mode = game != nullptr ? game->GetGameModeObject() : nullptr;
	if (mode != nullptr && mode->Pausable()) {
		if (zox::cMusic != nullptr) {
			zox::cMusic->Resume();
		}
		game->SetPaused(false);
	}
	// Gives back the reference taken above; the screen may be destroyed here, so nothing below may
	// use it.
	if (asking != nullptr) {
		asking->Release();
	}
}

}

namespace zoxUISaveLoad {

// Only an unusable quick save gets the prefix: code 1 gives "Quicksave - Empty Slot", while a
// usable one shows its name alone.
zoxStr SlotLabel(int32_t code, const zoxStr& saveName, bool quickSave) {
	zoxStr label(quickSave && !Usable(code) ? "Quicksave - " : "");
	if (Usable(code)) {
		label = OneLine(saveName);
	} else if (code == SAVE_EMPTY) {
		label += "Empty Slot";
	} else {
		label += "Incompatible version or corrupt";
	}
	return label;
}

// UIMenu_OnLoad handles -1, 5 and 7 before it asks here, so a null there means an unexpected code.
const char* LoadErrorText(int32_t code) {
	switch (code) {
	case 0:
		return "Invalid save slot";
	case 1:
		return "Disk read error";
	case 2:
		return "File is from an older save format";
	case 3:
		return "File is not a valid game save file";
	case 4:
		return "Save file not compatible with operating system architecture";
	case 6:
		return "Save file version not compatible with this version of the game";
	default:
		return nullptr;
	}
}

int32_t SlotOfEntry(int32_t entry) {
	return entry < SLOT_ENTRIES ? entry : -1;
}

}

// Takes at most SLOT_ENTRIES + 1 entries (17), the size of the text, navigator and label arrays.
void zoxUISlotMenuInstance::BuildSlotWindow(const char* titleKey, int32_t entries,
	void (*callback)(zoxUIMenuInstance*)) {
	m_entryCount = entries;
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	MakeUserLabel(column, 0);
	const char* title = zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(titleKey) : titleKey;
	AddTitle(column, title);
	// Must come after m_entryCount is set, which bounds its loop, and before the entries are made,
	// which take pointers to the texts.
	RefreshSlots();
	ag_box* list = AG_BoxNewVert(column, AG_BOX_HFILL);
	// A window 480 high is compact, one of exactly 768 is not; without a platform app the normal
	// spacing stays.
	const bool compact = zoxPlatform::cApp != nullptr && zoxPlatform::cApp->m_iHeight < GAPLESS_BELOW_HEIGHT;
	if (compact) {
		AG_BoxSetSpacing(list, 0);
	}
	m_navigator.m_pNavigators = m_entries;
	for (int32_t entry = 0; entry < entries; ++entry) {
		// The entry number goes in as the row, which the callbacks read back from the active
		// navigator.
		m_entries[entry] = menuNavigator_t{m_texts[entry].c_str(), nullptr, 0, entry, callback};
		ag_box* box = AddNavigator(list, &m_entries[entry], 1, 1.0f);
		if (compact) {
			AG_BoxSetPadding(box, COMPACT_ENTRY_PADDING);
		}
		// RefreshSlots writes to this child as an ag_zox_label, so the label has to stay the first
		// child of its box.
		m_labels[entry] = box->wid.obj.firstChild;
	}
	AG_SeparatorNewHoriz(column);
	ag_box* prompts = AddBackSelectPrompts(column, "$word_exit", 0.6f);
	MakeKeyLabel(prompts, "menu_delete", "$phrase_deletesel", 0.6f);
	AG_WindowShow(m_pWindow);
	// The height is fitted to the contents, so every entry and prompt must be in by now.
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, SLOT_WINDOW_MIN_WIDTH);
	RestoreLastInstancePosition();
}

void zoxUISlotMenuInstance::RefreshSlots() {
	for (int32_t entry = 0; entry < m_entryCount; ++entry) {
		const int32_t slot = zoxUISaveLoad::SlotOfEntry(entry);
		zoxStr name;
		const int32_t code = zoxGame::cSaveManager->DescribeSaveFile(slot, name);
		const zoxStr label = zoxUISaveLoad::SlotLabel(code, name, slot < 0);
		// Compares with the text stored last time, so m_texts may be updated only after this.
		// While the window is being built the labels are null and only the texts are filled.
		if (m_labels[entry] != nullptr && label != m_texts[entry]) {
			AG_ZoxLabelSetText(static_cast<ag_zox_label*>(m_labels[entry]), label.c_str());
			// With developer 1, for tests and scripts to see a shown entry change.
			if (zoxPlatform::cApp != nullptr) {
				zoxPlatform::cApp->DPrintf("Menu entry 0, %i: %s\n", entry, label.c_str());
			}
		}
		m_texts[entry] = label;
	}
}

// The box holds its column and row counted from one: a stored 1 is row 0, and a 0 becomes -1,
// which OnKeyDown refuses. A null box keeps the last focus.
void zoxUISlotMenuInstance::FocusChanged(ag_box* box, uiMenuControl_t*) {
	if (box != nullptr) {
		m_focusCol = AG_GetInt(box, "zoxUIMenuColAt") - 1;
		m_focusRow = AG_GetInt(box, "zoxUIMenuRowAt") - 1;
	}
}

bool zoxUISlotMenuInstance::OnKeyDown(int, int key) {
	if (key == 0 || !zox::cActions->IsKeyBoundToAction(key, "menu_delete")) {
		return false;
	}
	// On the save screen the count is 16, so row 16, the quick save, cannot be deleted from there.
	if (m_focusCol != 0 || m_focusRow < 0 || m_focusRow >= m_entryCount) {
		return false;
	}
	UIMenu_SaveDeletePrompt(m_focusRow);
	return true;
}

void zoxUISlotMenuInstance::Tick() {
	if (Slots().deleteFailed) {
		// Cleared before the notice, so one failure is told once.
		Slots().deleteFailed = false;
		zoxGame::cMenuManager->Notify("$saveload_deletederr", UI_MENU_NOTIFY_OK, nullptr);
	}
}

void zoxUISaveMenuInstance::CreateWindow() {
	BuildSlotWindow("$LT_MENU_SaveGame0", zoxUISaveLoad::SLOT_ENTRIES, &UIMenu_OnSave);
}

void zoxUILoadMenuInstance::CreateWindow() {
	BuildSlotWindow("$LT_MENU_LoadSavedGame0", zoxUISaveLoad::SLOT_ENTRIES + 1, &UIMenu_OnLoad);
}

void UIMenu_OnSave(zoxUIMenuInstance* menu) {
	// The row serves as the slot directly, since this screen has rows 0 to 15 only.
	Slots().selectedSlot = menu->m_pActiveNavigator->row;
	if (zoxGame::cSaveManager->SaveSlotExists(Slots().selectedSlot) > 0) {
		zoxGame::cMenuManager->Confirm("$saveload_overwrite", &SaveSelected, nullptr, false);
		return;
	}
	SaveSelected();
}

void UIMenu_OnLoad(zoxUIMenuInstance* menu) {
	const int32_t slot = zoxUISaveLoad::SlotOfEntry(menu->m_pActiveNavigator->row);
	Slots().selectedSlot = slot;
	if (zoxGame::cSaveManager->SaveSlotExists(slot) <= 0) {
		return;
	}
	const int32_t code = zoxGame::cSaveManager->ValidateSaveFile(slot);
	// Set before the code is judged: LoadSelected reads it, whether called at once or by a later
	// answer.
	Slots().loadSlot = slot;
	if (code == SAVE_VALID) {
		LoadSelected();
	} else if (code == SAVE_OLDER_BUILD) {
		zoxGame::cMenuManager->Confirm(OLDER_BUILD_QUESTION, &LoadSelected, nullptr, false);
	} else if (code == SAVE_OTHER_ARCHIVES) {
		zoxGame::cMenuManager->Confirm(OTHER_ARCHIVES_QUESTION, &LoadSelected, nullptr, false);
	} else if (const char* text = zoxUISaveLoad::LoadErrorText(code)) {
		zoxGame::cMenuManager->Notify("Load Game Error", text, UI_MENU_NOTIFY_OK, nullptr);
	} else {
		zoxAssert(0);
	}
}

void UIMenu_SaveDeletePrompt(int32_t entry) {
	const int32_t slot = zoxUISaveLoad::SlotOfEntry(entry);
	if (zoxGame::cSaveManager->SaveSlotExists(slot) < 1) {
		return;
	}
	zoxStr question(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString("$saveload_delete")
													 : "$saveload_delete");
	question += "\n";
	question += OneLine(zoxGame::cSaveManager->GetSaveName(slot));
	// The slot is captured by value, so the answer does not depend on where the focus is by then.
	auto yes = [slot] {
		// Asked again because the save may have gone while the question was open; that does not
		// count as a failed deletion.
		if (zoxGame::cSaveManager->SaveSlotExists(slot) > 0 && !zoxGame::cSaveManager->RemoveSaveFile(slot)) {
			Slots().deleteFailed = true;
		}
		// The answer re-created the screen before the file went.
		zoxUIMenuInstance* active = zoxGame::cMenuManager->GetActiveMenu();
		// The active menu need not be a slot screen, so its class is tested before the cast.
		if (active != nullptr && active->InstanceOf(zoxUISlotMenuInstance::info)) {
			static_cast<zoxUISlotMenuInstance*>(active)->RefreshSlots();
		}
	};
	auto no = [] {};
	zoxGame::cMenuManager->Confirm(
		question.c_str(), new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), false);
}
