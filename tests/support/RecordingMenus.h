#pragma once
// A menu stack for tests: keeps every notice, counts the clears, and holds
// the menus pushed (the last is the open one until a clear).
#include "game/menu/zoxUIMenuManager.h"

#include <string>
#include <vector>

class RecordingMenus : public zoxUIMenuManager {
public:
	std::vector<std::string> notices;
	int32_t lastKind = -1;
	cancelCallback_t cancel = nullptr;
	int32_t clears = 0;
	std::vector<std::string> pushed;
	bool open = false;
	int32_t pops = 0;
	std::vector<std::string> bindings;
	const uiMenuBindingInfo_t* lastBinding = nullptr;

	void Notify(const char* text, uiMenuNotifyMenuType_t kind, cancelCallback_t callback) override {
		notices.emplace_back(text);
		lastKind = kind;
		cancel = callback;
	}
	void Clear() override {
		++clears;
		open = false;
	}
	void PushMenu(const char* className) override {
		pushed.emplace_back(className ? className : "");
		open = true;
	}
	void PopMenu() override {
		++pops;
		open = false;
	}
	void DoBinding(const char* name, const uiMenuBindingInfo_t* info) override {
		bindings.emplace_back(name ? name : "");
		lastBinding = info;
	}
	bool IsMenuOpen() const override { return open; }
	const char* OpenMenuClass() const override { return open && !pushed.empty() ? pushed.back().c_str() : ""; }
};

// Installs a recording menu stack as zoxGame::cMenuManager for the scope's lifetime.
class ScopedRecordingMenus {
public:
	ScopedRecordingMenus() : m_previous(zoxGame::cMenuManager) { zoxGame::cMenuManager = &menus; }
	~ScopedRecordingMenus() { zoxGame::cMenuManager = m_previous; }
	ScopedRecordingMenus(const ScopedRecordingMenus&) = delete;
	ScopedRecordingMenus& operator=(const ScopedRecordingMenus&) = delete;
	RecordingMenus menus;

private:
	zoxUIMenuManager* m_previous;
};
