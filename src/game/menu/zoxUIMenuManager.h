#pragma once
/*
  zoxUIMenuManager: the menu stack, reached through zoxGame::cMenuManager
  (never null). What the game framework relies on so far:
  - Notify: a notice over the menus (a "$" key, translated when shown) of one
    of the uiMenuNotifyMenuType_t kinds, whose cancel action calls the given
    function once;
  - Clear: empties the menu stack, notices included, without calling their
    cancel actions;
  - PushMenu: opens the menu screen of that run-time class name over the
    game; IsMenuOpen and OpenMenuClass tell whether one is open and which;
  - PopMenu: closes the open screen (the back keys of a menu screen);
  - DoBinding: opens the key-binding prompt for a binding row, named by the
    row's translated label.
  Until the menus exist the pointer holds the least form
  (zoxUIMenuManagerLeast.cpp): one notice at a time, printed to the console,
  and one open menu, named on the console when it opens and closes, which
  "menu_back" or "menu_activate" closes (the in-game menu then lets the
  paused game go on).

  Threads: game thread, and the main thread's input dispatch while the game
  thread is idle.
*/
#include <cstdint>

struct uiMenuBindingInfo_t;

enum uiMenuNotifyMenuType_t : int32_t {
	UI_MENU_NOTIFY_INFO = 0,
	UI_MENU_NOTIFY_CONFIRM = 1,
	UI_MENU_NOTIFY_CANCEL = 2,
};

class zoxUIMenuManager {
public:
	using cancelCallback_t = void (*)();

	virtual void Notify(const char* text, uiMenuNotifyMenuType_t kind, cancelCallback_t cancel) = 0;
	virtual void Clear() = 0;
	virtual void PushMenu(const char* className) = 0;
	virtual void PopMenu() = 0;
	virtual void DoBinding(const char* name, const uiMenuBindingInfo_t* info) = 0;
	virtual bool IsMenuOpen() const = 0;
	// The open menu's class name; empty when none is open.
	virtual const char* OpenMenuClass() const = 0;

protected:
	~zoxUIMenuManager() = default;
};

namespace zoxGame {
extern zoxUIMenuManager* cMenuManager;
}
