#pragma once
/*
  The two cheat screens.

  zoxUICheatsMenuInstance (from the pause menu): one row per unlocked
  cheat, in cheat order, each a check box bound to the cheat's proxy
  setting (switching it runs the cheat's command) or, for all weapons, a
  button running "giveweapons". The alternative models have no code and
  are never offered. With nothing unlocked a single inert "$cheat_none"
  row shows. The rows are rebuilt at every opening from the cheat
  manager's unlocked flags; the scroll position is kept for the run.

  zoxUIOptionEnterCheatMenuInstance (from the title screen's extras): an
  on-screen keyboard of A-Z, "Back" and "Enter" in a 7 x 4 grid that also
  takes typed letters (shown in upper case, the cursor then on "Enter" so
  the select key submits). The code is never longer than the longest cheat
  code. "Enter" hands it to the cheat manager: a match unlocks the cheat,
  shows its message and empties the code; anything else shows
  "$cheat_failed" in the rider's voice and keeps the code. Typing clears
  the message.

  Both screens take the select key once their rows and entries have acted
  on it, so that a key also bound to "menu_activate" does not close them;
  the back keys do.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"

#include <cstdint>

struct ag_zox_label;

class zoxUICheatsMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUICheatsMenuInstance)

public:
	static constexpr const char* SCROLL_BOX = "scrollBox";
	static constexpr int32_t ROW_COUNT = 18;

	void CreateWindow() override;
	bool OnKeyDown(int agarKey, int key) override;
	void OnExit() override;
};

class zoxUIOptionEnterCheatMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionEnterCheatMenuInstance)

public:
	// The keyboard's "Enter" cell.
	static constexpr int32_t ENTER_COL = 6;
	static constexpr int32_t ENTER_ROW = 3;
	static constexpr int32_t KEY_COUNT = 28;

	void CreateWindow() override;
	bool OnKeyDown(int agarKey, int key) override;
	// Letters type, Backspace and Delete delete, whatever they are bound to.
	const char* OwnCommandOfKey(int key) const override;

	void AddCheatChar(char c);
	void DelCheatChar();
	// True when the code unlocked a cheat.
	bool EnterCheat();

	ag_zox_label* m_pCodeLabel = nullptr;
	ag_zox_label* m_pMessageLabel = nullptr;
	zoxStr m_code;

private:
	void ShowCode();
};

namespace zoxUICheats {
// Whether the screen takes a key bound to "*menu_select": its rows and
// entries have acted on it already, and the same key may also be bound to
// "menu_activate" (a player may bind both to one key), which would close
// the screen after every choice.
bool TakeSelectKey(int key);
}

// The menus reach these tables and callbacks by these names.
extern const uiMenuControl_t g_cheatMenuControls[zoxUICheatsMenuInstance::ROW_COUNT]; // NOLINT(readability-identifier-naming)
extern const uiMenuControl_t g_cheatMenuDummy[1]; // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_cheatMenuNavigators[zoxUIOptionEnterCheatMenuInstance::KEY_COUNT]; // NOLINT(readability-identifier-naming)
void UIMenu_OnSelectCheatChar(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
void UIMenu_OnDeleteChar(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
void UIMenu_OnCheatEnter(zoxUIMenuInstance* menu); // NOLINT(readability-identifier-naming)
