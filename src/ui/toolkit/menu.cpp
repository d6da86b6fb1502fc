/*
 * Builds popup menus, shows them and turns pointer and key events into item actions.
 * AG_PopupShowAt makes a new window and view each time, while the items stay with the menu and are
 * shared by successive views. The view's handlers find a row among the root's direct children and
 * pass its item to AG_MenuItemChoose, which closes the menu and then posts the action. Menu and
 * view point at each other, so AG_PopupHide and ViewDestroy must clear those links before either
 * side goes away.
 */
#include "ui/toolkit/menu.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/variable.h"

#include <cstdarg>
#include <cstring>


namespace {

constexpr ag_event_def<> kActionEvent{"menu-item-action"};

void ItemInit(void* obj) {
	ag_menu_item* item = static_cast<ag_menu_item*>(obj);
	item->state = 1;
	item->surface[0] = item->surface[1] = -1;
}

ag_menu_item* FirstSub(const ag_menu_item* item) {
	// The cast relies on obj being the first member of ag_menu_item, and on items having nothing
	// but items as children.
	return reinterpret_cast<ag_menu_item*>(item->obj.firstChild);
}
ag_menu_item* NextSib(const ag_menu_item* item) {
	return reinterpret_cast<ag_menu_item*>(item->obj.next);
}

// Gives null for a negative row as well as for one past the end, so callers may pass a selection
// of -1.
ag_menu_item* Row(const ag_popup_menu* pm, int row) {
	int i = 0;
	for (ag_menu_item* it = FirstSub(pm->root); it; it = NextSib(it), ++i) {
		if (i == row) return it;
	}
	return nullptr;
}

// Reads the state the way a draw does: the "state" variable when defined
// (a function is called), else the field.
int EvalState(ag_menu_item* item) {
	return AG_Defined(item, "state") ? AG_GetInt(item, "state") : item->state;
}

int Lineskip(const ag_widget* w) {
	return w->font ? w->font->lineskip : 0;
}

// Measures with the font of the current text state, so the caller has to set it first. An item
// without a key or modifiers adds nothing, not even the gap.
int HotKeyWidth(const ag_menu_item* item) {
	if (!item->key_equiv && !item->key_mod) return 0;
	char text[96] = "";
	if (item->key_mod & AG_KEYMOD_CTRL) AG_Strlcat(text, "Ctrl+", sizeof(text));
	if (item->key_mod & AG_KEYMOD_SHIFT) AG_Strlcat(text, "Shift+", sizeof(text));
	if (item->key_mod & AG_KEYMOD_ALT) AG_Strlcat(text, "Alt+", sizeof(text));
	AG_Strlcat(text, AG_LookupKeyName(item->key_equiv), sizeof(text));
	int w = 0, h = 0;
	AG_TextSize(text, &w, &h);
	return AG_MENU_VIEW_HOTKEY_GAP + w;
}

void ViewInit(void* obj) {
	ag_menu_view* v = static_cast<ag_menu_view*>(obj);
	v->lPad = AG_MENU_VIEW_LPAD;
	v->rPad = AG_MENU_VIEW_RPAD;
	v->tPad = AG_MENU_VIEW_TPAD;
	v->bPad = AG_MENU_VIEW_BPAD;
	v->selected = -1;
	v->wid.flags |= AG_WIDGET_FOCUSABLE | AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_USE_TEXT | AG_WIDGET_EXPAND;
}

// The window went without AG_PopupHide (its owner's window was destroyed):
// the menu must not keep pointing at it.
void ViewDestroy(void* obj) {
	ag_menu_view* v = static_cast<ag_menu_view*>(obj);
	if (ag_popup_menu* pm = v->pmenu; pm && pm->view == v) {
		pm->view = nullptr;
		pm->win = nullptr;
	}
}

// With a line skip of 14, rows are 18 high, so three items ask for 4 + 54 + 4 = 62. A widest row
// of 100, hot key and gap included, asks for 8 + 100 + 8 = 116.
void ViewSizeRequest(void* obj, ag_size_req* r) {
	ag_menu_view* v = static_cast<ag_menu_view*>(obj);
	v->itemh = Lineskip(&v->wid) + AG_MENU_VIEW_ROW_EXTRA;
	int wMax = 0, n = 0;
	AG_PushTextState();
	AG_TextFont(v->wid.font);
	for (ag_menu_item* it = v->pmenu ? FirstSub(v->pmenu->root) : nullptr; it; it = NextSib(it), ++n) {
		int w = 0, h = 0;
		AG_TextSize(it->text, &w, &h);
		w += HotKeyWidth(it);
		if (w > wMax) wMax = w;
	}
	AG_PopTextState();
	r->w = v->lPad + wMax + v->rPad;
	r->h = v->tPad + n * v->itemh + v->bPad;
}

int ViewSizeAllocate(void* obj, const ag_size_alloc*) {
	ag_menu_view* v = static_cast<ag_menu_view*>(obj);
	v->itemh = Lineskip(&v->wid) + AG_MENU_VIEW_ROW_EXTRA;
	return 0;
}

void ViewDraw(void* obj) {
	ag_menu_view* v = static_cast<ag_menu_view*>(obj);
	ag_widget* w = &v->wid;
	const AG_Rect all = {0, 0, w->w, w->h};
	AG_DrawBox(w, &all, 1, w->style.backgroundColor);
	if (!v->pmenu) return;
	const AG_Rect clip = {v->lPad, v->tPad, w->w - v->lPad - v->rPad, w->h - v->tPad - v->bPad};
	AG_PushClipRect(w, &clip);
	int row = 0;
	for (ag_menu_item* it = FirstSub(v->pmenu->root); it; it = NextSib(it), ++row) {
		// Read once per draw: a state function may draw (the engine's hot-key text).
		const int state = EvalState(it);
		// Kept for AG_MenuItemEnabled, which answers from this value when the state is a function.
		it->drawnState = state;
		it->drawn = true;
		const int y = v->tPad + row * v->itemh;
		// The pointer can rest on a disabled row, so the state is tested here too and such a row
		// gets no highlight.
		if (state && row == v->selected) {
			const AG_Rect sel = {0, y, w->w, v->itemh};
			AG_DrawRect(w, &sel, w->style.selectionColor);
		}
		const int kind = state ? 0 : 1;
		// Each item caches one surface per colour, rendered when first needed. A later change of
		// text would not show until AG_PopupShowAt resets the indices.
		if (it->surface[kind] < 0) {
			AG_PushTextState();
			AG_TextFont(w->font);
			AG_TextColor(state ? w->style.color : w->style.disabledColor);
			it->surface[kind] = AG_WidgetMapSurface(w, AG_TextRender(it->text));
			AG_PopTextState();
		}
		const AG_Surface* su = w->surfaces[it->surface[kind]].surface;
		// Centres the text in its row: a surface 14 high in a row of 18 starts 2 below the row's
		// top.
		AG_WidgetBlitSurface(w, it->surface[kind], v->lPad, y + (v->itemh - (su ? su->h : 0)) / 2);
	}
	AG_PopClipRect(w);
}

int RowAt(const ag_menu_view* v, int y) {
	// Without the test against tPad, a y of 3 would give (3 - 4) / 18, which truncates to 0 and
	// would hit the first row. With rows of 18, y from 4 to 21 is row 0 and 22 starts row 1.
	if (v->itemh <= 0 || y < v->tPad) return -1;
	const int row = (y - v->tPad) / v->itemh;
	return Row(v->pmenu, row) ? row : -1;
}

void ViewMotion(AG_Event* event) {
	ag_menu_view* v = static_cast<ag_menu_view*>(AG_SELF());
	const int x = AG_INT(1), y = AG_INT(2);
	// Motion arrives without focus and from outside the view as well, so leaving the rows clears
	// the selection.
	v->selected = (x >= 0 && x < v->wid.w && v->pmenu) ? RowAt(v, y) : -1;
}

void ViewButtonDown(AG_Event* event) {
	ag_menu_view* v = static_cast<ag_menu_view*>(AG_SELF());
	if (AG_INT(1) != AG_MOUSE_LEFT || !v->pmenu) return;
	const int row = RowAt(v, AG_INT(3));
	if (ag_menu_item* item = row >= 0 ? Row(v->pmenu, row) : nullptr) {
		// The choice hides the menu, which clears v->pmenu, and the action may destroy more, so
		// nothing here uses the view or the item afterwards.
		AG_MenuItemChoose(item);
	}
}

// Steps to the next enabled row, wrapping at both ends. At most n rows are tried, so with every
// item disabled the selection stays as it was, and an empty menu never reaches the modulo.
void MoveSelection(ag_menu_view* v, int dir) {
	int n = 0;
	for (ag_menu_item* it = FirstSub(v->pmenu->root); it; it = NextSib(it)) ++n;
	int row = v->selected;
	for (int tries = 0; tries < n; ++tries) {
		// Adding n keeps the remainder from going negative: of 4 rows, going up from 0 gives (0 -
		// 1 + 4) % 4 = 3. With no selection, Down starts at the first row and Up at the last.
		row = row < 0 ? (dir > 0 ? 0 : n - 1) : (row + dir + n) % n;
		if (AG_MenuItemEnabled(Row(v->pmenu, row))) {
			v->selected = row;
			return;
		}
	}
}

void ViewKeyDown(AG_Event* event) {
	ag_menu_view* v = static_cast<ag_menu_view*>(AG_SELF());
	if (!v->pmenu) return;
	switch (AG_INT(1)) {
	case AG_KEY_UP: MoveSelection(v, -1); break;
	case AG_KEY_DOWN: MoveSelection(v, 1); break;
	case AG_KEY_RETURN:
	case AG_KEY_KP_ENTER:
		if (ag_menu_item* item = Row(v->pmenu, v->selected)) AG_MenuItemChoose(item);
		break;
	case AG_KEY_ESCAPE: AG_PopupHide(v->pmenu); break;
	default: break;
	}
}

void ViewEvents(ag_menu_view* v) {
	AG_SetEvent(v, agEvents::MouseMotion, ViewMotion, nullptr);
	AG_SetEvent(v, agEvents::MouseButtonDown, ViewButtonDown, nullptr);
	AG_SetEvent(v, agEvents::KeyDown, ViewKeyDown, nullptr);
}

// A press elsewhere (or the host) closes the window: the menu forgets it.
void PopupWindowClose(AG_Event* event) {
	AG_PopupHide(static_cast<ag_popup_menu*>(AG_PTR(1)));
}

// The menu pointer is copied from the parent, so the parent must already carry it; AG_PopupNew
// sets it on the root by hand.
ag_menu_item* NewItem(ag_menu_item* parent, const char* text) {
	ag_menu_item* item = static_cast<ag_menu_item*>(AG_ObjectNew(parent, nullptr, &agMenuItemClass));
	AG_Strlcpy(item->text, text ? text : "", sizeof(item->text));
	item->pmenu = parent->pmenu;
	item->pitem = parent;
	++parent->nsubitems;
	return item;
}

void BindAction(ag_menu_item* item, AG_EventFn fn, const char* fmt, va_list* args) {
	item->fn = fn;
	// An item without a function can still be chosen: it closes the menu and posts nothing.
	if (!fn) return;
	ag_event* ev = AG_SetEvent(item, kActionEvent, fn, nullptr);
	AG_EventPushArgs(ev, fmt, args, true);
	ev->argcBound = ev->argc;
	item->action = ev;
}

// Windows are looked up again at choice time: the one listed may have
// been destroyed since the menu opened.
bool WindowStillListed(ag_window* win) {
	if (!agDriverSw) return false;
	for (ag_object* o = agDriverSw->drv.obj.firstChild; o; o = o->next) {
		// Addresses are compared before anything is read through win, as it may point to freed
		// memory. A window that is listed but detached or being destroyed counts as gone.
		if (reinterpret_cast<ag_window*>(o) == win) {
			return !win->detached && !AG_ObjectIsDestroyed(win);
		}
	}
	return false;
}

void BackgroundChoose(AG_Event* event) {
	ag_window* win = static_cast<ag_window*>(AG_PTR(1));
	if (WindowStillListed(win)) {
		AG_WindowShow(win);
		AG_WindowFocus(win);
	}
}

}

ag_object_class agMenuItemClass = {"AG_MenuItem", sizeof(ag_menu_item), {1, 0}, ItemInit, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}};
ag_widget_class agMenuViewClass = {{"Agar(Widget:MenuView)", sizeof(ag_menu_view), {1, 0}, ViewInit, nullptr,
									   ViewDestroy, nullptr, nullptr, nullptr, {}},
	ViewDraw, ViewSizeRequest, ViewSizeAllocate};

ag_popup_menu* AG_PopupNew(void* owner) {
	ag_popup_menu* pm = static_cast<ag_popup_menu*>(AG_Malloc(sizeof(ag_popup_menu)));
	std::memset(pm, 0, sizeof(*pm));
	pm->owner = owner ? AGWIDGET(owner) : nullptr;
	pm->root = static_cast<ag_menu_item*>(AG_ObjectNew(nullptr, "root", &agMenuItemClass));
	pm->root->pmenu = pm;
	return pm;
}

ag_menu_item* AG_MenuAction(ag_menu_item* parent, const char* text, const void*, AG_EventFn fn, const char* fmt, ...) {
	ag_menu_item* item = NewItem(parent, text);
	va_list args;
	va_start(args, fmt);
	BindAction(item, fn, fmt, &args);
	va_end(args);
	return item;
}

ag_menu_item* AG_MenuActionKb(ag_menu_item* parent, const char* text, const void*, int key, unsigned mod,
	AG_EventFn fn, const char* fmt, ...) {
	ag_menu_item* item = NewItem(parent, text);
	item->key_equiv = key;
	item->key_mod = mod;
	va_list args;
	va_start(args, fmt);
	BindAction(item, fn, fmt, &args);
	va_end(args);
	return item;
}

// Matches the view's row numbers for direct children of the root. The root itself, having no
// parent, gives 0.
int AG_MenuItemIndex(const ag_menu_item* item) {
	int i = 0;
	if (item->pitem) {
		for (ag_menu_item* it = FirstSub(item->pitem); it && it != item; it = NextSib(it)) ++i;
	}
	return i;
}

int AG_MenuItemEnabled(ag_menu_item* item) {
	if (!item) return 0;
	ag_variable* var = AG_GetVariable(item, "state");
	// A state function draws, so only a draw calls it; its last answer holds.
	if (var && var->type == AG_VARIABLE_INT_FN) {
		return item->drawn ? (item->drawnState != 0) : (item->state != 0);
	}
	return EvalState(item) != 0;
}

int AG_MenuItemChoose(ag_menu_item* item) {
	if (!AG_MenuItemEnabled(item)) return 0;
	ag_popup_menu* pm = item->pmenu;
	// Close first: the action may destroy the menu or open another.
	if (pm) AG_PopupHide(pm);
	// Hiding leaves the item alive, so it can still be posted to. It is not touched after the
	// post, because the action may have destroyed the menu.
	if (item->fn) AG_PostEvent(nullptr, item, kActionEvent);
	return 1;
}

void AG_PopupShowAt(ag_popup_menu* pm, int x, int y) {
	// A menu has one window at a time; opening over an old one would lose the pointer needed to
	// close it.
	AG_PopupHide(pm);
	ag_window* owner = pm->owner ? AG_WidgetParentWindow(pm->owner) : nullptr;
	const unsigned flags = AG_WINDOW_POPUP | AG_WINDOW_PLAIN | AG_WINDOW_NORESIZE;
	ag_window* win = owner ? AG_WindowNewSub(owner, flags | (owner->flags & AG_WINDOW_MODAL)) : AG_WindowNew(flags);
	ag_menu_view* v = static_cast<ag_menu_view*>(AG_ObjectNew(win, nullptr, &agMenuViewClass));
	// Must be set before the size request below, which counts no rows for a view without a menu.
	v->pmenu = pm;
	ViewEvents(v);
	pm->win = win;
	pm->view = v;
	// Item surfaces belong to the previous view, gone with its window.
	for (ag_menu_item* it = FirstSub(pm->root); it; it = NextSib(it)) {
		it->surface[0] = it->surface[1] = -1;
	}
	AG_SetEvent(win, agEvents::WindowClose, PopupWindowClose, "%p", pm);
	// Comes before the size request, which takes the row height and text widths from the widget's
	// font.
	AG_WidgetUpdateStyle(v);
	ag_size_req r;
	AG_WidgetSizeReq(v, &r);
	AG_WindowSetGeometryRect(win, AG_Rect{x, y, r.w, r.h}, 1);
	AG_WindowShow(win);
	AG_WidgetFocus(v);
}

void AG_PopupHide(ag_popup_menu* pm) {
	ag_window* win = pm->win;
	if (!win) return;
	// The links are cleared before the window is touched, so a nested call finds no window and
	// returns. With its pmenu null, the dying view ignores input and ViewDestroy leaves the menu
	// alone. The close handler goes too, since it holds a pointer to a menu that may soon be
	// freed.
	pm->win = nullptr;
	if (pm->view) pm->view->pmenu = nullptr;
	pm->view = nullptr;
	AG_UnsetEvent(win, agEvents::WindowClose);
	AG_WindowHide(win);
	AG_WindowDetach(win);
}

void AG_PopupDestroy(ag_popup_menu* pm) {
	if (!pm) return;
	// The view reads the items, so it is cut off before the root is destroyed. Clearing
	// agBackgroundPopup then keeps it from pointing at freed memory.
	AG_PopupHide(pm);
	if (agBackgroundPopup == pm) agBackgroundPopup = nullptr;
	AG_ObjectDestroy(pm->root);
	AG_Free(pm);
}

void AG_DestroyBackgroundPopup() {
	AG_PopupDestroy(agBackgroundPopup);
	agBackgroundPopup = nullptr;
}

// An installed hook replaces the built-in menu entirely. Otherwise the list is rebuilt at each
// call, leaving out sub-windows, popups and detached windows.
void AG_WM_BackgroundPopupMenu(ag_driver_sw* drv) {
	if (agBackgroundPopupHook) {
		agBackgroundPopupHook(drv);
		return;
	}
	AG_DestroyBackgroundPopup();
	ag_popup_menu* pm = AG_PopupNew(nullptr);
	for (ag_object* o = drv->drv.obj.firstChild; o; o = o->next) {
		ag_window* win = reinterpret_cast<ag_window*>(o);
		if (win->parentWin || (win->flags & AG_WINDOW_POPUP) || win->detached) continue;
		// The window is bound as a bare pointer, which BackgroundChoose checks against the
		// driver's list before use.
		AG_MenuAction(pm->root, win->caption[0] ? win->caption : "Untitled", nullptr, BackgroundChoose, "%p", win);
	}
	agBackgroundPopup = pm;
	const ag_mouse* mouse = drv->drv.mouse;
	AG_PopupShowAt(pm, mouse ? mouse->x : 0, mouse ? mouse->y : 0);
}
