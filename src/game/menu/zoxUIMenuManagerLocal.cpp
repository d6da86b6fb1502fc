/*
 * Shows one menu screen at a time and remembers the run-time classes of the screens it replaced,
 * so that going back builds a fresh screen from its class. An opening call makes the screen, fills
 * it in, builds its window, saves the old screen's cursor, stacks the old class and then swaps the
 * two. The stack holds one reference to the active screen, and dropping it destroys the screen.
 * Game ticks close a finished binding prompt, raise pending user file notices and tick the active
 * screen. Console commands drive the same calls and print what is shown.
 */
#include "game/menu/zoxUIMenuManagerLocal.h"

#include "core/zoxCommand.h"
#include "core/zoxInputAction.h"
#include "core/zoxObject.h"
#include "core/zoxRTTI.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/zoxMorvaneMenus.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUINotifyMenu.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxUserFileNotices.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* MANAGER_SOURCE = "game/menu/uiMenuManager";
// Source lines the "pObject" assertions name, by the operation that failed.
constexpr int32_t PUSH_LINE = 78;
constexpr int32_t CONFIRM_LINE = 108;
constexpr int32_t CONFIRM_FUNCTOR_LINE = 145;
constexpr int32_t FUNCTOR_LINE = 146;
constexpr int32_t NOTIFY_LINE = 183;
constexpr int32_t BINDING_LINE = 220;
constexpr int32_t POP_LINE = 262;

// Null gives an empty string. Before the translation object exists the text is used as it stands,
// so a "$" key would show untranslated.
zoxStr StackText(const char* text) {
	if (text == nullptr) {
		return zoxStr("");
	}
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(text) : text);
}

// Every text under the object in the window's order, a line each; an
// entry's with its cell, so a script can tell what a row shows.
void AddTexts(ag_object* object, ag_object* entry, zoxStr& lines) {
	for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
		// An object that carries a cell becomes the entry for everything beneath it, so a label
		// nested several levels deep is still listed under its row's cell.
		ag_object* within = AG_Defined(child, "zoxUIMenuRowAt") ? child : entry;
		if (child->cls == &agZoxLabelClass) {
			char cell[48] = "  label: ";
			if (within != nullptr) {
				// The stored cell numbers are one higher than the navigator's, so a stored 1, 3
				// prints as "entry 0, 2". Two full-length integers need 35 characters with the
				// terminator, which fits the 48.
				std::snprintf(cell, sizeof(cell), "  entry %i, %i: ", AG_GetInt(within, "zoxUIMenuColAt") - 1,
					AG_GetInt(within, "zoxUIMenuRowAt") - 1);
			}
			lines += cell;
			lines += reinterpret_cast<ag_zox_label*>(child)->text;
			lines += "\n";
		}
		AddTexts(child, within, lines);
	}
}

zoxStr ScreenTexts(zoxUIMenuInstance* menu) {
	zoxStr lines;
	if (menu->m_pWindow != nullptr) {
		AddTexts(&menu->m_pWindow->wid.obj, nullptr, lines);
	}
	return lines;
}

// Shared edges count as inside: a box spanning 10 to 20 lies within another spanning 10 to 20.
bool Within(const AG_Rect2& inner, const AG_Rect2& outer) {
	return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// Where an entry stands for the player: "shown" whole inside the window and
// every box around it; "scrolled" out of the view of a scroll box (the
// cursor brings it in); "hidden" taken off the screen on purpose; "cut"
// when the layout had no room for it, or clipped it.
const char* EntryPlace(const ag_widget* box, const ag_widget* window) {
	// Hiding is looked for first, on the box and on what surrounds it, because a hidden box may
	// also have no usable rectangle and would otherwise be told as cut.
	for (const ag_widget* w = box; w != nullptr && w != window; w = w->parent) {
		if ((w->flags & AG_WIDGET_HIDE) != 0) {
			return "hidden";
		}
	}
	// Walks outwards, and the first surrounding box that clips the entry decides. With a scroll
	// box whose view runs from y 100 to 300, an entry from 290 to 320 is "scrolled", since the
	// cursor can bring it in. If that scroll box itself reaches past the window's edge, the answer
	// is "cut", because scrolling would not make the entry sure to be visible.
	for (const ag_widget* up = box->parent; up != nullptr && up != window; up = up->parent) {
		if (up->obj.cls == &agZoxScrollBoxClass && !Within(box->rView, up->rView)) {
			return zoxUIMenuInstance::IsCut(up) || !Within(up->rView, window->rView) ? "cut" : "scrolled";
		}
		if (!Within(box->rView, up->rView)) {
			return "cut";
		}
	}
	// The walk above stops short of the window, so the window's own rectangle is tested here. An
	// empty box needs its own test, as a rectangle of no width can still lie within another.
	if (zoxUIMenuInstance::IsCut(box) || box->rView.w <= 0 || box->rView.h <= 0 ||
		!Within(box->rView, window->rView)) {
		return "cut";
	}
	return "shown";
}

// The window's rectangle and each entry's with where it stands, a line each.
zoxStr EntryPlaces(zoxUIMenuInstance* menu) {
	zoxStr lines;
	if (menu->m_pWindow == nullptr) {
		return lines;
	}
	const ag_widget* window = &menu->m_pWindow->wid;
	const AG_Rect2& w = window->rView;
	lines += zoxStr::Format("  window: %i %i %i %i\n", w.x1, w.y1, w.x2, w.y2);
	// Goes by the navigator's grid, whose MaxRow and MaxCol are themselves valid indices. Cells
	// without a box are passed over, so gaps in the grid print nothing.
	const zoxUIMenuNavigatorPimpl& cells = menu->m_navigator.Navigator();
	for (int row = 0; row <= cells.MaxRow(); ++row) {
		for (int col = 0; col <= cells.MaxCol(); ++col) {
			const ag_box* box = cells.BoxAt(col, row);
			if (box == nullptr) {
				continue;
			}
			const AG_Rect2& r = box->wid.rView;
			lines += zoxStr::Format("  cell %i, %i: %i %i %i %i %s\n", col, row, r.x1, r.y1, r.x2, r.y2,
				EntryPlace(&box->wid, window));
		}
	}
	return lines;
}

// Followed by tests and scripts with developer 1: an opened screen with
// what it shows and where its cursor stands.
void Report(const char* what, zoxUIMenuInstance* menu) {
	if (zoxPlatform::cApp == nullptr || menu == nullptr) {
		return;
	}
	zoxPlatform::cApp->DPrintf("Menu %s: %s\n", what, menu->ClassName());
	if (std::strcmp(what, "opened") == 0) {
		// The texts go through "%s" because a label may contain a percent sign, which would be
		// read as a format if passed directly.
		zoxPlatform::cApp->DPrintf("%s", ScreenTexts(menu).c_str());
		int col = 0;
		int row = 0;
		menu->m_navigator.GetPos(col, row);
		zoxPlatform::cApp->DPrintf("Menu cursor: %i, %i\n", col, row);
	}
}

const zoxRTTI* ClassOf(const zoxUIMenuInstance* menu) {
	return menu != nullptr ? menu->GetInfo() : nullptr;
}

}

zoxUIMenuManagerLocal::zoxUIMenuManagerLocal() = default;

// Each handler is taken off before it is put on, so a second call does not leave the manager
// registered twice and ticking a screen twice per game tick.
void zoxUIMenuManagerLocal::Subscribe() {
	zoxDelegate& game = zoxGameLocal::Delegate();
	game.UnregisterDelegate(zoxGameEvents::OnTick, this);
	game.UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	game.UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	game.Register(zoxGameEvents::OnTick, this, &zoxUIMenuManagerLocal::OnTick);
	game.Register(zoxGameEvents::OnShutdown, this, &zoxUIMenuManagerLocal::OnShutdown);
	game.Register(zoxGameEvents::OnGameStart, this, &zoxUIMenuManagerLocal::OnGameStart);
}

// Handlers come off first so that no game event reaches a manager that is going. Unlike Clear,
// this neither calls the screen's OnExit nor touches the pause. The stacked class records are not
// owned, so emptying the stack destroys no screens.
zoxUIMenuManagerLocal::~zoxUIMenuManagerLocal() {
	zoxDelegate& game = zoxGameLocal::Delegate();
	game.UnregisterDelegate(zoxGameEvents::OnTick, this);
	game.UnregisterDelegate(zoxGameEvents::OnShutdown, this);
	game.UnregisterDelegate(zoxGameEvents::OnGameStart, this);
	m_stack.Empty();
	if (m_pActive != nullptr) {
		zoxUIMenuInstance* active = m_pActive;
		m_pActive = nullptr;
		active->Release();
	}
}

bool zoxUIMenuManagerLocal::CanShowScreens() {
	return agDriverSw != nullptr;
}

// Returns a screen with a reference count of 0, which the caller must hand to Replace or destroy
// by an AddRef and Release pair. A GUI that did not start only warns, while a missing class, one
// without a factory or one that makes something else asserts with the caller's `line`. Null comes
// back in all these cases, so callers must check it.
zoxUIMenuInstance* zoxUIMenuManagerLocal::Make(const zoxRTTI* record, int32_t line) {
	if (record != nullptr && record->Factory() != nullptr && !CanShowScreens()) {
		// A GUI that did not start: the game goes on without the screen.
		zoxPlatform::Warn("zoxUIMenuManagerLocal: no GUI to show %s\n", record->ClassName());
		return nullptr;
	}
	zoxObject* object = record != nullptr && record->Factory() != nullptr ? record->Factory()() : nullptr;
	if (object != nullptr && !object->InstanceOf(zoxUIMenuInstance::info)) {
		// Not a screen: treated as no class at all.
		delete object;
		object = nullptr;
	}
	if (object == nullptr) {
		zoxAssertion::Assert("pObject", MANAGER_SOURCE, line);
		return nullptr;
	}
	return static_cast<zoxUIMenuInstance*>(object);
}

// The new screen is made active and referenced before the old one is released, so anything the old
// one's destruction runs already finds the new screen in place. The old screen gets no OnExit
// here; that belongs to closing. Its cursor must have been saved by the caller, since the release
// may destroy it.
void zoxUIMenuManagerLocal::Replace(zoxUIMenuInstance* menu) {
	if (menu == m_pActive) {
		return;
	}
	zoxUIMenuInstance* previous = m_pActive;
	m_pActive = menu;
	if (menu != nullptr) {
		menu->AddRef();
	}
	if (previous != nullptr) {
		previous->Release();
	}
	if (menu != nullptr && AG_ObjectDeliveryDepth() == 0) {
		// Opened from outside the toolkit's event delivery (a console line,
		// a key binding, a tick): shown and focused now, so that a key
		// pressed at once reaches it and not the screen it replaced. Inside
		// a delivery the key that opened it is still on its way: the UI's
		// ticks do it.
		AG_WindowProcessShowQueue();
		AG_WindowProcessFocusChange();
	}
	Report("opened", menu);
}

// Shared ending of the questions, notices and binding prompts, called once the prompt's fields are
// set because CreateWindow builds from them. The opener's class is always stacked, with no
// comparison of navigator tables as in PushMenu, so closing the prompt leads back to it.
void zoxUIMenuManagerLocal::OpenPrompt(zoxUIMenuInstance* prompt) {
	const zoxRTTI* opener = ClassOf(m_pActive);
	prompt->CreateWindow();
	if (m_pActive != nullptr) {
		m_pActive->SavePosition();
	}
	if (opener != nullptr) {
		m_stack.Add(opener);
	}
	Replace(prompt);
}

void zoxUIMenuManagerLocal::PushMenu(const char* className) {
	// Asking for the class already shown does nothing, so a repeated key or command neither
	// rebuilds the screen nor stacks it under itself.
	if (m_pActive != nullptr && className != nullptr && std::strcmp(m_pActive->ClassName(), className) == 0) {
		return;
	}
	zoxUIMenuInstance* menu = Make(className != nullptr ? zoxRTTI::Find(className) : nullptr, PUSH_LINE);
	if (menu == nullptr) {
		return;
	}
	zoxUI::ToggleVirtualMouse(false);
	menu->CreateWindow();
	if (m_pActive != nullptr) {
		m_pActive->SavePosition();
		// Screens sharing one navigator table are siblings, and moving between them adds nothing
		// to the stack. With a main screen opening A and A opening B, where A and B share a table,
		// the stack holds only the main screen and going back from B skips A. A screen with no
		// table is always stacked. The comparison comes after CreateWindow so that the new screen
		// has its table set.
		const menuNavigator_t* table = m_pActive->m_navigator.m_pNavigators;
		if (table == nullptr || table != menu->m_navigator.m_pNavigators) {
			m_stack.Add(ClassOf(m_pActive));
		}
	}
	Replace(menu);
}

void zoxUIMenuManagerLocal::CloseActive() {
	zoxUIMenuInstance* closing = m_pActive;
	if (closing == nullptr) {
		return;
	}
	// No longer the active screen while it exits and goes.
	m_pActive = nullptr;
	// The position is saved and OnExit run while the screen is still whole; the release comes last
	// because it may destroy the screen, whose name the report still needs.
	closing->SavePosition();
	closing->OnExit();
	Report("closed", closing);
	closing->Release();
}

// With A and B stacked under C, this closes C and tries B. If B cannot be made or does not allow
// returning, A is tried next, and when the stack runs out no menu is shown.
void zoxUIMenuManagerLocal::PopMenu() {
	if (m_pActive == nullptr) {
		return;
	}
	CloseActive();
	while (!m_stack.IsEmpty()) {
		const zoxRTTI* record = m_stack.Last();
		// Taken off before the screen is built, so the class being returned to does not also lie
		// beneath itself.
		m_stack.RemoveAt(m_stack.Length() - 1, 1);
		zoxUIMenuInstance* menu = Make(record, POP_LINE);
		if (menu == nullptr) {
			continue;
		}
		if (menu->AllowReturn()) {
			// Must be set before CreateWindow, where a screen decides whether to restore its
			// cursor or start on its default cell.
			menu->m_bReturning = true;
			menu->CreateWindow();
			Replace(menu);
			return;
		}
		// A refused screen was never shown and has a count of 0. Raising it to 1 and releasing it
		// is what destroys it.
		menu->OnExit();
		menu->AddRef();
		menu->Release();
	}
}

void zoxUIMenuManagerLocal::Confirm(const char* text, void (*onYes)(), void (*onNo)(), bool defaultYes) {
	// Either function may be null, so each is wrapped in a check and the confirmation screen can
	// call both reactions without knowing.
	auto yes = [onYes] {
		if (onYes != nullptr) {
			onYes();
		}
	};
	auto no = [onNo] {
		if (onNo != nullptr) {
			onNo();
		}
	};
	auto* confirm = static_cast<zoxUIConfirmMenuInstance*>(Make(&zoxUIConfirmMenuInstance::info, CONFIRM_LINE));
	if (confirm == nullptr) {
		zoxPlatform::Print("%s\n", StackText(text).c_str());
		return;
	}
	confirm->m_pText = StackText(text);
	confirm->m_pFunctor = new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no);
	// The row the cursor starts on: 0 is the yes entry, 1 the no entry.
	confirm->m_defaultRow = defaultYes ? 0 : 1;
	OpenPrompt(confirm);
}

void zoxUIMenuManagerLocal::Confirm(const char* text, zoxUIConfirmFunctorBase* functor, bool defaultYes) {
	auto* confirm =
		static_cast<zoxUIConfirmMenuInstance*>(Make(&zoxUIConfirmMenuInstance::info, CONFIRM_FUNCTOR_LINE));
	if (confirm == nullptr) {
		// Unanswerable: neither reaction runs.
		zoxPlatform::Print("%s\n", StackText(text).c_str());
		// The functor was handed over with the call, so it has to be freed here when no screen
		// exists to own it.
		delete functor;
		return;
	}
	if (functor == nullptr) {
		zoxAssertion::Assert("pFunctor", MANAGER_SOURCE, FUNCTOR_LINE);
	}
	confirm->m_pText = StackText(text);
	confirm->m_pFunctor = functor;
	confirm->m_defaultRow = defaultYes ? 0 : 1;
	OpenPrompt(confirm);
}

void zoxUIMenuManagerLocal::Notify(const char* text, uiMenuNotifyMenuType_t type, notifyCallback_t onOk) {
	// The single text becomes the title, and the empty message adds no second line when the notice
	// is merely printed.
	Notify(text, "", type, onOk);
}

void zoxUIMenuManagerLocal::Notify(const char* title, const char* message, uiMenuNotifyMenuType_t type,
	notifyCallback_t onOk) {
	auto* notice = static_cast<zoxUINotifyMenuInstance*>(Make(&zoxUINotifyMenuInstance::info, NOTIFY_LINE));
	if (notice == nullptr) {
		// Without a screen the notice is still told.
		const zoxStr shownMessage = StackText(message);
		zoxPlatform::Print("%s%s%s\n", StackText(title).c_str(), shownMessage.IsEmpty() ? "" : "\n",
			shownMessage.c_str());
		return;
	}
	notice->m_pTitle = StackText(title);
	notice->m_pMessage = StackText(message);
	notice->m_pfnOnOk = onOk;
	notice->m_type = type;
	OpenPrompt(notice);
}

void zoxUIMenuManagerLocal::DoBinding(const char* name, const uiMenuBindingInfo_t* info) {
	if (info == nullptr || info->name == nullptr) {
		// Nothing to bind: the prompt would only wait for its time-out.
		return;
	}
	// The screen being left is told before the prompt is made, while it is still active, and so
	// hears of it even if the prompt then fails.
	if (m_pActive != nullptr) {
		m_pActive->OnBindingActivated();
	}
	auto* prompt =
		static_cast<zoxUIBindPromptMenuInstance*>(Make(&zoxUIBindPromptMenuInstance::info, BINDING_LINE));
	if (prompt == nullptr) {
		return;
	}
	prompt->m_name = name != nullptr ? name : "";
	prompt->m_pInfo = info;
	OpenPrompt(prompt);
	// OnTick reads a cleared flag as a finished prompt, so without this the next tick would close
	// the prompt just opened.
	zoxUI::m_bDoBinding = true;
}

// Stacked screens are dropped without being re-created, unlike repeated calls of PopMenu. The game
// is unpaused even when no menu was open.
void zoxUIMenuManagerLocal::Clear() {
	CloseActive();
	m_stack.Empty();
	if (zoxGame::cLocal != nullptr) {
		zoxGame::cLocal->SetPaused(false);
	}
}

const char* zoxUIMenuManagerLocal::OpenMenuClass() const {
	return m_pActive != nullptr ? m_pActive->ClassName() : "";
}

// True when taking `slot`'s key away would leave a command the menus need with none. A required
// command with two keys gives false for either of them; with one key left it gives true. Commands
// outside REQUIRED_BINDS give false however few keys they have.
bool zoxUIMenuManagerLocal::IsLastRequiredKey(int32_t slot, const char* command) {
	if (command == nullptr || !zox::cActions->IsKeyBoundToAction(slot, command)) {
		return false;
	}
	for (const char* required : REQUIRED_BINDS) {
		if (std::strcmp(required, command) == 0) {
			zoxArray<zoxStr> keys;
			zox::cActions->GetCommandBinds(keys, command, false);
			return keys.Length() <= 1;
		}
	}
	return false;
}

bool zoxUIMenuManagerLocal::ValidateMenuBinds() const {
	// Without an application the type is 0, which matches no platform bit, so the bindings count
	// as valid.
	const int type = zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->GetPlatformType() : 0;
	if ((type & REQUIRED_PLATFORM_BITS) == 0) {
		return true;
	}
	return FirstUnboundCommand() == nullptr;
}

const char* zoxUIMenuManagerLocal::FirstUnboundCommand() {
	for (const char* required : REQUIRED_BINDS) {
		if (zox::cActions->GetFirstBoundCommandKey(required, false) == nullptr) {
			return required;
		}
	}
	return nullptr;
}

void zoxUIMenuManagerLocal::OnTick() {
	if (m_pActive == nullptr) {
		return;
	}
	// Comes before the notice and the tick: a finished prompt is closed and nothing else happens
	// in that tick.
	if (!zoxUI::m_bDoBinding && m_pActive->InstanceOf(zoxUIBindPromptMenuInstance::info)) {
		// Bound, or timed out.
		PopMenu();
		return;
	}
	// A notice has just replaced the active screen, so the new one waits for the next tick for its
	// own Tick.
	if (ShowUserFileNotice()) {
		return;
	}
	m_pActive->Tick();
}

bool zoxUIMenuManagerLocal::ShowUserFileNotice() {
	// Over a screen, never over another prompt: the player answers that first.
	if (m_pActive == nullptr || !m_pActive->AllowReturn()) {
		return false;
	}
	zoxStr title;
	zoxStr text;
	if (!zoxUserFileNotices::Take(title, text)) {
		return false;
	}
	Notify(title.c_str(), text.c_str(), UI_MENU_NOTIFY_OK, nullptr);
	return true;
}

void zoxUIMenuManagerLocal::OnShutdown() {
	Clear();
}

void zoxUIMenuManagerLocal::OnGameStart() {
	if (ValidateMenuBinds()) {
		return;
	}
	// All bindings are replaced by the defaults, not just the missing one, so the player's other
	// changes go too. Clearing first keeps old keys from remaining beside the default ones.
	zox::cActions->ClearAllBinds();
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->ReadConfigFile(DEFAULT_BINDS);
	}
}

// ---------------------------------------------------------------------------
// The stack, and the console's way to drive it.

bool zoxUIMenuManager::IsScreenClass(const char* className) {
	// Checks the class record alone and creates no object, whereas Make has to build one before it
	// can tell. A class without a factory is refused even if it derives from the menu base.
	const zoxRTTI* record = className != nullptr ? zoxRTTI::Find(className) : nullptr;
	return record != nullptr && record->Factory() != nullptr && record->DerivesFrom(&zoxUIMenuInstance::info);
}

namespace {

zoxUIMenuManagerLocal s_menuManager;

// A run-time class that makes menu screens, or null with a warning.
const zoxRTTI* ScreenClass(const char* command, const char* name) {
	if (!zoxUIMenuManager::IsScreenClass(name)) {
		zoxPlatform::Warn("%s: %s is not a menu screen class\n", command, name);
		return nullptr;
	}
	return zoxRTTI::Find(name);
}

void MenuPushCommand() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::Print("menu_push <class>\n");
		return;
	}
	const char* name = zox::cCommands->GetArgv(1);
	if (ScreenClass("menu_push", name) != nullptr) {
		zoxGame::cMenuManager->PushMenu(name);
	}
}

void MenuPopCommand() {
	zoxGame::cMenuManager->PopMenu();
}

// Bottom to top, then the active screen with its cursor, its texts, its
// window and where each entry stands.
void MenuDumpCommand() {
	zoxUIMenuManager* menus = zoxGame::cMenuManager;
	const int32_t count = menus->MenuStackSize();
	zoxPlatform::Print("Menu stack: %i\n", count);
	// The stacked classes can be listed only on this kind of manager; with another one just the
	// count is printed. The highest index is the one PopMenu returns to first.
	if (const auto* local = dynamic_cast<const zoxUIMenuManagerLocal*>(menus)) {
		for (int32_t i = 0; i < count; ++i) {
			zoxPlatform::Print("  %i: %s\n", i, local->StackedClass(i)->ClassName());
		}
	}
	zoxUIMenuInstance* active = menus->GetActiveMenu();
	if (active == nullptr) {
		zoxPlatform::Print("Active menu: none\n");
		return;
	}
	int col = 0;
	int row = 0;
	active->m_navigator.GetPos(col, row);
	zoxPlatform::Print("Active menu: %s at %i, %i\n", active->ClassName(), col, row);
	zoxPlatform::Print("%s", ScreenTexts(active).c_str());
	zoxPlatform::Print("%s", EntryPlaces(active).c_str());
}

void RunLine(const zoxStr& line) {
	if (!line.IsEmpty()) {
		zox::cCommands->Execute(line.c_str());
	}
}

void MenuConfirmCommand() {
	if (zox::cCommands->GetArgc() < 3) {
		zoxPlatform::Print("menu_confirm <question> <command on yes> [command on no]\n");
		return;
	}
	// The command lines are copied into the reactions by value, because the answer comes long
	// after this command and its arguments are gone. A missing no command becomes an empty line,
	// which RunLine ignores.
	const zoxStr yesLine(zox::cCommands->GetArgv(2));
	const zoxStr noLine(zox::cCommands->GetArgc() > 3 ? zox::cCommands->GetArgv(3) : "");
	auto yes = [yesLine] { RunLine(yesLine); };
	auto no = [noLine] { RunLine(noLine); };
	zoxGame::cMenuManager->Confirm(
		zox::cCommands->GetArgv(1), new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), true);
}

void MenuNotifyCommand() {
	const int32_t argc = zox::cCommands->GetArgc();
	// Too few arguments give -1, which the range check turns into the usage line. Text that is not
	// a number reads as 0, the OK kind.
	const int kind = argc >= 3 ? std::atoi(zox::cCommands->GetArgv(1)) : -1;
	if (kind < UI_MENU_NOTIFY_OK || kind > UI_MENU_NOTIFY_NONE) {
		zoxPlatform::Print("menu_notify <0 OK, 1 Cancel, 2 none> <title> [message]\n");
		return;
	}
	zoxGame::cMenuManager->Notify(zox::cCommands->GetArgv(2), argc > 3 ? zox::cCommands->GetArgv(3) : "",
		static_cast<uiMenuNotifyMenuType_t>(kind), nullptr);
}

// Room for the longest command a key can be bound to plus its terminator, so the copy below does
// not cut such a command short.
static_assert(zoxUIBindCommandState::TEXT_SIZE == zoxInputAction::MAX_BIND_TEXT + 1);

void MenuBindCommand() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::Print("menu_bind <command>\n");
		return;
	}
	// The info points into the command buffer beside it, and the prompt keeps using it after this
	// function returns. Both therefore live in the manager's state and not on the stack; a second
	// menu_bind overwrites them.
	zoxUIBindCommandState& bind = zoxGame::cMenuManager->State().bindCommand;
	std::snprintf(bind.command, sizeof(bind.command), "%s", zox::cCommands->GetArgv(1));
	bind.info = {-1, bind.command};
	zoxGame::cMenuManager->DoBinding(bind.command, &bind.info);
}

zoxCommandItem s_menuPush("menu_push", &MenuPushCommand);
zoxCommandItem s_menuPop("menu_pop", &MenuPopCommand);
zoxCommandItem s_menuDump("menu_dump", &MenuDumpCommand);
zoxCommandItem s_menuConfirm("menu_confirm", &MenuConfirmCommand);
zoxCommandItem s_menuNotify("menu_notify", &MenuNotifyCommand);
zoxCommandItem s_menuBind("menu_bind", &MenuBindCommand);

}

// The least form of the menu stack defines this same pointer, so a program can link only one of
// the two.
zoxUIMenuManager* zoxGame::cMenuManager = &s_menuManager;

// Until this is called screens can be opened and closed, but no game events arrive: screens do not
// tick, finished binding prompts stay open and missing menu keys are not restored at game start.
void zoxMorvane::RegisterMenuManager() {
	s_menuManager.Subscribe();
}
