#pragma once
// A menu stack for tests: keeps every notice and confirmation, counts the
// clears, and holds the menus pushed (the last is the open one until a
// clear or pop).
#include "game/menu/zoxUIMenuManager.h"

#include <memory>
#include <string>
#include <vector>

class RecordingMenus : public zoxUIMenuManager {
public:
	// Each notice as "title\nmessage", or its one text.
	std::vector<std::string> notices;
	int32_t lastKind = -1;
	notifyCallback_t cancel = nullptr;
	int32_t clears = 0;
	// The clears counted when the last notice came: fewer than clears when
	// the stack was cleared over it.
	int32_t clearsAtLastNotice = 0;
	std::vector<std::string> pushed;
	bool open = false;
	int32_t pops = 0;
	std::vector<std::string> bindings;
	const uiMenuBindingInfo_t* lastBinding = nullptr;
	std::vector<std::string> questions;
	std::unique_ptr<zoxUIConfirmFunctorBase> lastConfirm;
	// The entry the last confirmation opened on: true Yes, false No.
	bool lastDefaultYes = false;

	void PushMenu(const char* className) override {
		pushed.emplace_back(className ? className : "");
		open = true;
	}
	void PopMenu() override {
		++pops;
		open = false;
	}
	void Confirm(const char* text, void (*onYes)(), void (*onNo)(), bool) override {
		auto yes = [onYes] {
			if (onYes) {
				onYes();
			}
		};
		auto no = [onNo] {
			if (onNo) {
				onNo();
			}
		};
		Confirm(text, new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), true);
	}
	void Confirm(const char* text, zoxUIConfirmFunctorBase* functor, bool defaultYes) override {
		questions.emplace_back(text ? text : "");
		lastConfirm.reset(functor);
		lastDefaultYes = defaultYes;
	}
	void Notify(const char* text, uiMenuNotifyMenuType_t kind, notifyCallback_t callback) override {
		notices.emplace_back(text ? text : "");
		lastKind = kind;
		cancel = callback;
		clearsAtLastNotice = clears;
	}
	void Notify(const char* title, const char* message, uiMenuNotifyMenuType_t kind, notifyCallback_t callback) override {
		notices.emplace_back(std::string(title ? title : "") + "\n" + (message ? message : ""));
		lastKind = kind;
		cancel = callback;
		clearsAtLastNotice = clears;
	}
	void DoBinding(const char* name, const uiMenuBindingInfo_t* info) override {
		bindings.emplace_back(name ? name : "");
		lastBinding = info;
	}
	bool CanOpen(const char*) const override { return true; }
	bool MenuActive() const override { return open; }
	void Clear() override {
		++clears;
		open = false;
	}
	zoxUIMenuInstance* GetActiveMenu() override { return nullptr; }
	int32_t MenuStackSize() const override { return 0; }
	bool ValidateMenuBinds() const override { return true; }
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
