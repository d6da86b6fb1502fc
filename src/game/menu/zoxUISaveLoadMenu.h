#pragma once
/*
  zoxUISaveMenuInstance and zoxUILoadMenuInstance: the save slots as menu
  entries, one row per slot (0 to 15; the load menu adds the quick save as
  row 16), each showing the save's date, "Empty Slot" or why it cannot be
  used. Building a screen reads each slot once.

  Saving over a save asks first (No under the cursor); a save that fails
  shows "$saveload_error" and leaves the screen open, one that works goes
  back to the screen under it. Loading an empty slot does nothing; a save of
  a slightly older build or of other data archives asks first; any other
  fault is explained in a "Load Game Error" notice. A load closes every menu
  and lets a paused game go on; the load itself happens in the next tick.

  "menu_delete" on a slot holding a save asks whether to delete it; after
  Yes the entry shows the slot as it now is, and a deletion that failed
  shows "$saveload_deletederr" in the next tick of the screen.

  Threads: as every menu screen.
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

namespace zoxUISaveLoad {
constexpr int32_t SLOT_ENTRIES = 16;
constexpr int32_t QUICKSAVE_ENTRY = 16;

// The entry text of a slot from the save manager's code and save name.
zoxStr SlotLabel(int32_t code, const zoxStr& saveName, bool quickSave);
// The "Load Game Error" text of a code that cannot be loaded; null for the
// codes that load or ask.
const char* LoadErrorText(int32_t code);
// The slot of an entry: the row, or the quick save for row 16.
int32_t SlotOfEntry(int32_t entry);
}

// What the two screens share: the slot entries and their labels.
class zoxUISlotMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUISlotMenuInstance)

public:
	void FocusChanged(ag_box* box, uiMenuControl_t* row) override;
	bool OnKeyDown(int agarKey, int key) override;
	void Tick() override;

	// Re-reads every slot into the entries' texts and labels.
	void RefreshSlots();
	const zoxStr& EntryText(int32_t entry) const { return m_texts[entry]; }
	int32_t EntryCount() const { return m_entryCount; }

	int32_t m_focusCol = -1;
	int32_t m_focusRow = -1;

protected:
	void BuildSlotWindow(const char* titleKey, int32_t entries, void (*callback)(zoxUIMenuInstance*));

private:
	zoxStr m_texts[zoxUISaveLoad::SLOT_ENTRIES + 1];
	menuNavigator_t m_entries[zoxUISaveLoad::SLOT_ENTRIES + 1] = {};
	void* m_labels[zoxUISaveLoad::SLOT_ENTRIES + 1] = {};
	int32_t m_entryCount = 0;
};

class zoxUISaveMenuInstance : public zoxUISlotMenuInstance {
	ZOX_DECLARE_CLASS(zoxUISaveMenuInstance)

public:
	void CreateWindow() override;
};

class zoxUILoadMenuInstance : public zoxUISlotMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILoadMenuInstance)

public:
	void CreateWindow() override;
	void OnExit() override {}
};

// Navigator callbacks: the activated entry is the menu's active navigator.
// The menus reach these callbacks by these names.
void UIMenu_OnSave(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
void UIMenu_OnLoad(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
// The delete question for an entry (16: the quick save).
void UIMenu_SaveDeletePrompt(int32_t entry); // NOLINT(readability-identifier-naming)
