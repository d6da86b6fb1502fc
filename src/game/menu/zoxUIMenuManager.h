#pragma once
/*
  zoxUIMenuManager: the menu stack, reached through zoxGame::cMenuManager
  (never null). One menu screen is shown at a time; under it the stack keeps
  only the run-time classes of the screens it replaced, and going back
  re-creates the screen from its class (which restores its cursor).
  - PushMenu: opens the screen of that run-time class name;
  - PopMenu: closes the active screen and returns to the class under it;
  - Confirm: a yes/no question over the active screen; Notify: a notice of
    one of the uiMenuNotifyMenuType_t kinds; DoBinding: the key-binding
    prompt for a binding row, named by the row's translated label;
  - MenuActive / GetActiveMenu / MenuStackSize: what is shown and how many
    classes lie under it; Clear closes everything;
  - ValidateMenuBinds: whether the menu commands have key bindings.
  IsMenuOpen and OpenMenuClass answer the same for code that only needs the
  active screen's class name.

  Threads: game thread, and the main thread's input dispatch while the game
  thread is idle.
*/
#include "game/menu/zoxUIMenuState.h"

#include <cstdint>

struct uiMenuBindingInfo_t;
class zoxUIMenuInstance;

// 0 an OK entry, 1 a Cancel entry, 2 no entry (the back keys do not close
// it; the code that opened it does).
enum uiMenuNotifyMenuType_t : int32_t {
	UI_MENU_NOTIFY_OK = 0,
	UI_MENU_NOTIFY_CANCEL = 1,
	UI_MENU_NOTIFY_NONE = 2,
};

// The two reactions of a confirmation; the confirmation screen owns it.
class zoxUIConfirmFunctorBase {
public:
	virtual ~zoxUIConfirmFunctorBase() = default;
	virtual void OnYes() = 0;
	virtual void OnNo() = 0;
};

template <typename Yes, typename No>
class zoxUIConfirmFunctor final : public zoxUIConfirmFunctorBase {
public:
	zoxUIConfirmFunctor(Yes yes, No no) : m_yes(static_cast<Yes&&>(yes)), m_no(static_cast<No&&>(no)) {}
	void OnYes() override { m_yes(); }
	void OnNo() override { m_no(); }

private:
	Yes m_yes;
	No m_no;
};

class zoxUIMenuManager {
public:
	using notifyCallback_t = void (*)();

	virtual void PushMenu(const char* className) = 0;
	virtual void PopMenu() = 0;
	virtual void Confirm(const char* text, void (*onYes)(), void (*onNo)(), bool defaultYes) = 0;
	// Takes the functor (never null).
	virtual void Confirm(const char* text, zoxUIConfirmFunctorBase* functor, bool defaultYes) = 0;
	// Texts are "$" keys or plain text, translated when shown.
	virtual void Notify(const char* text, uiMenuNotifyMenuType_t type, notifyCallback_t onOk) = 0;
	virtual void Notify(const char* title, const char* message, uiMenuNotifyMenuType_t type, notifyCallback_t onOk) = 0;
	virtual void DoBinding(const char* name, const uiMenuBindingInfo_t* info) = 0;
	virtual bool MenuActive() const = 0;
	virtual void Clear() = 0;
	virtual zoxUIMenuInstance* GetActiveMenu() = 0;
	// Stacked classes, the active screen not counted.
	virtual int32_t MenuStackSize() const = 0;
	virtual bool ValidateMenuBinds() const = 0;

	// Whether a run-time class of that name makes menu screens: code that
	// offers a screen built later asks before PushMenu, which asserts.
	static bool IsScreenClass(const char* className);
	// Whether this stack can open that screen (a test's stack opens any).
	virtual bool CanOpen(const char* className) const { return IsScreenClass(className); }

	bool IsMenuOpen() const { return MenuActive(); }
	// The active screen's class name; empty when none is shown.
	virtual const char* OpenMenuClass() const = 0;

	// What the screens keep between one of them and the next.
	zoxUIMenuState& State() { return m_state; }

protected:
	~zoxUIMenuManager() = default;

private:
	zoxUIMenuState m_state;
};

namespace zoxGame {
extern zoxUIMenuManager* cMenuManager;
}
