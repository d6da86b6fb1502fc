#pragma once
/*
  zoxUIMenuManagerLocal: the menu stack behind zoxGame::cMenuManager (one
  static object; tests may make their own and install it).

  One screen is active at a time and holds the stack's one reference. Opening
  a screen destroys the one it replaces (without its OnExit) and stacks only
  that screen's run-time class; going back re-creates the class under it.
  Screens built from the same navigator table (option pages) replace each
  other without stacking, so back from any of them returns under the first.
  Prompts stack their opener always and answer AllowReturn false, so the way
  back skips a prompt left on the stack.

  An unknown class is an assertion for code; the console's menu_push checks
  the name first and only warns.

  With developer 1 every screen made active and every close is printed
  ("Menu opened: <class>", "Menu closed: <class>"), an opened screen
  followed by its texts (as menu_dump gives them) and "Menu cursor: c, r";
  the navigator prints each move of the cursor the same way. Tests and
  scripts follow these.

  Hooks on the game's delegate: "OnTick" ticks the active screen (and closes
  a finished binding prompt, and opens a waiting notice about the player's
  files over a screen that is no prompt), "OnShutdown" clears, "OnGameStart" restores the
  default bindings when the menu commands have none on platforms that ship
  them (types with bit 8, 16 or 32).
*/
#include "framework/zoxArray.h"
#include "game/menu/zoxUIMenuManager.h"

#include <cstdint>

class zoxRTTI;

class zoxUIMenuManagerLocal final : public zoxUIMenuManager {
public:
	// The commands a menu cannot be used without, in the order checked.
	static constexpr const char* REQUIRED_BINDS[] = {"menu_up", "menu_down", "menu_left", "menu_right",
		"*menu_back", "menu_activate", "*menu_select", "menu_delete"};
	static constexpr int REQUIRED_PLATFORM_BITS = 8 | 16 | 32;
	static constexpr const char* DEFAULT_BINDS = "defaultBinds.cfg";
	// The first command of REQUIRED_BINDS without a key, mouse or controller
	// button, or null.
	static const char* FirstUnboundCommand();

	zoxUIMenuManagerLocal();
	~zoxUIMenuManagerLocal();
	zoxUIMenuManagerLocal(const zoxUIMenuManagerLocal&) = delete;
	zoxUIMenuManagerLocal& operator=(const zoxUIMenuManagerLocal&) = delete;
	// Subscribes to the game's events (once however often called): the program's menus (OnTick,
	// OnShutdown, OnGameStart) by its library's registration call, an instance of a test's own by
	// the test.
	void Subscribe();

	void PushMenu(const char* className) override;
	void PopMenu() override;
	void Confirm(const char* text, void (*onYes)(), void (*onNo)(), bool defaultYes) override;
	void Confirm(const char* text, zoxUIConfirmFunctorBase* functor, bool defaultYes) override;
	void Notify(const char* text, uiMenuNotifyMenuType_t type, notifyCallback_t onOk) override;
	void Notify(const char* title, const char* message, uiMenuNotifyMenuType_t type, notifyCallback_t onOk) override;
	void DoBinding(const char* name, const uiMenuBindingInfo_t* info) override;
	bool MenuActive() const override { return m_pActive != nullptr; }
	void Clear() override;
	zoxUIMenuInstance* GetActiveMenu() override { return m_pActive; }
	int32_t MenuStackSize() const override { return static_cast<int32_t>(m_stack.Length()); }
	bool ValidateMenuBinds() const override;
	const char* OpenMenuClass() const override;

	// The stacked class at index (0 the bottom).
	const zoxRTTI* StackedClass(int32_t index) const { return m_stack[static_cast<uint32_t>(index)]; }
	// Whether screens can be made: false while the GUI has no driver (it did
	// not start), when notices and questions are printed instead and
	// opening a screen changes nothing.
	static bool CanShowScreens();
	// Whether the key is a command's only one and that command is one menus need.
	static bool IsLastRequiredKey(int32_t slot, const char* command);

	void OnTick();
	// Opens the oldest notice about the player's files (zoxUserFileNotices)
	// over the active screen, unless that is a prompt; true when one opened.
	bool ShowUserFileNotice();
	void OnShutdown();
	void OnGameStart();

private:
	// A screen of that class, or the "pObject" assertion and null.
	static zoxUIMenuInstance* Make(const zoxRTTI* record, int32_t line);
	void Replace(zoxUIMenuInstance* menu);
	// The active screen keeps its place, exits and goes; none is active after.
	void CloseActive();
	// The active screen's class is remembered, its cursor kept and the prompt
	// made active over it.
	void OpenPrompt(zoxUIMenuInstance* prompt);

	zoxUIMenuInstance* m_pActive = nullptr;
	zoxArray<const zoxRTTI*> m_stack{64};
};
