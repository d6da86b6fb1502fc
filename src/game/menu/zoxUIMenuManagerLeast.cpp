// The least form of the menu stack until the menus exist: a notice is
// printed once, in its language, and a repeat of the notice on screen is not
// printed again; Clear forgets it. One menu at a time may be open: it is
// named when it opens and closes, and "menu_back" or "menu_activate" from
// any local client closes it in the next game tick. The in-game menu, as
// it closes, lets a paused game go on.
#include "game/menu/zoxUIMenuManager.h"

#include "audio/zoxMusic.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxTranslation.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

namespace {

// The game's menu-input bits that close a screen.
constexpr int32_t CLOSING_BITS = zoxGameLocal::MENU_BACK | zoxGameLocal::MENU_ACTIVATE;
constexpr const char* IN_GAME_MENU = "zoxUIInGameMenuInstance";

class zoxUIMenuManagerLeast final : public zoxUIMenuManager {
public:
	void Notify(const char* text, uiMenuNotifyMenuType_t kind, notifyCallback_t cancel) override {
		const zoxStr shown = zoxGame::cTranslation->TranslateStringFromUTF8(text);
		if (m_bShown && m_text == shown && m_kind == kind && m_cancel == cancel) {
			return;
		}
		m_bShown = true;
		m_text = shown;
		m_kind = kind;
		m_cancel = cancel;
		zoxPlatform::Print("%s\n", shown.c_str());
	}
	void Notify(const char* title, const char* message, uiMenuNotifyMenuType_t kind, notifyCallback_t onOk) override {
		zoxStr both = zoxGame::cTranslation->TranslateStringFromUTF8(title);
		both += "\n";
		both += zoxGame::cTranslation->TranslateStringFromUTF8(message);
		Notify(both.c_str(), kind, onOk);
	}
	// No screens yet: a question is printed and its functor dropped unanswered.
	void Confirm(const char* text, void (*)(), void (*)(), bool) override {
		zoxPlatform::Print("%s\n", zoxGame::cTranslation->TranslateStringFromUTF8(text).c_str());
	}
	void Confirm(const char* text, zoxUIConfirmFunctorBase* functor, bool) override {
		zoxPlatform::Print("%s\n", zoxGame::cTranslation->TranslateStringFromUTF8(text).c_str());
		delete functor;
	}
	zoxUIMenuInstance* GetActiveMenu() override { return nullptr; }
	int32_t MenuStackSize() const override { return 0; }
	bool ValidateMenuBinds() const override { return true; }
	void Clear() override {
		m_bShown = false;
		m_text.Clear();
		m_cancel = nullptr;
		m_menu.Clear();
	}
	void PushMenu(const char* className) override {
		if (!className || !*className) {
			return;
		}
		if (!m_bRegistered) {
			// The game exists by the time anything opens a menu.
			zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxUIMenuManagerLeast::OnTick);
			m_bRegistered = true;
		}
		m_menu = className;
		zoxPlatform::Print("Menu opened: %s\n", className);
	}
	void PopMenu() override {
		if (m_menu.IsEmpty()) {
			return;
		}
		zoxPlatform::Print("Menu closed: %s\n", m_menu.c_str());
		m_menu.Clear();
	}
	// The binding prompt does not exist yet: the request is named only.
	void DoBinding(const char* name, const uiMenuBindingInfo_t* info) override {
		if (info != nullptr) {
			zoxPlatform::Print("Binding requested: %s\n", name != nullptr ? name : "");
		}
	}
	bool MenuActive() const override { return !m_menu.IsEmpty(); }
	const char* OpenMenuClass() const override { return m_menu.c_str(); }

	void OnTick() {
		zoxGameLocal* game = zoxGame::cLocal;
		if (m_menu.IsEmpty() || !game) {
			return;
		}
		if ((game->AllMenuWords() & CLOSING_BITS) == 0) {
			return;
		}
		// The press that closes the menu is not also taken by the game.
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			game->MenuWord(local) &= ~CLOSING_BITS;
		}
		const zoxStr closed = m_menu;
		m_menu.Clear();
		zoxPlatform::Print("Menu closed: %s\n", closed.c_str());
		if (closed == IN_GAME_MENU && game->IsPaused()) {
			game->SetPaused(false);
			zox::cMusic->Resume();
		}
	}

private:
	bool m_bShown = false;
	zoxStr m_text;
	uiMenuNotifyMenuType_t m_kind = UI_MENU_NOTIFY_OK;
	notifyCallback_t m_cancel = nullptr;
	zoxStr m_menu;
	bool m_bRegistered = false;
};

zoxUIMenuManagerLeast s_menuManager;

}

zoxUIMenuManager* zoxGame::cMenuManager = &s_menuManager;
