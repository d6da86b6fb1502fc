// The least form of the menu stack until the menus exist: a notice is
// printed once, in its language, and a repeat of the notice on screen is not
// printed again; Clear forgets it.
#include "game/menu/zoxUIMenuManager.h"

#include "framework/zoxStr.h"
#include "game/framework/zoxTranslation.h"
#include "platform/zoxPlatformApp.h"

namespace {

class zoxUIMenuManagerLeast final : public zoxUIMenuManager {
public:
	void Notify(const char* text, uiMenuNotifyMenuType_t kind, cancelCallback_t cancel) override {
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
	void Clear() override {
		m_bShown = false;
		m_text.Clear();
		m_cancel = nullptr;
	}

private:
	bool m_bShown = false;
	zoxStr m_text;
	uiMenuNotifyMenuType_t m_kind = UI_MENU_NOTIFY_INFO;
	cancelCallback_t m_cancel = nullptr;
};

zoxUIMenuManagerLeast s_menuManager;

}

zoxUIMenuManager* zoxGame::cMenuManager = &s_menuManager;
