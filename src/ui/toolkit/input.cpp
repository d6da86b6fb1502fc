/*
 * Turns keyboard and mouse input into events on the widgets of a window, and manages cursors. The
 * update functions record device state; the process functions work in two phases, first gathering
 * receivers in a fixed list, then posting to those not destroyed meanwhile. Each holds a delivery
 * open around both phases, so a widget destroyed by a handler can still be tested. AG_ProcessKey
 * reads the modifiers from the keyboard, so AG_KeyboardUpdate has to run before it for the current
 * key to count. Stock cursors are drawn in code, stored in the driver, then mapped to window areas
 * that AG_MouseCursorUpdate searches.
 */
#include "ui/toolkit/input.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/window.h"

#include <cstring>

ag_object_class agKeyboardClass = {"AG_Keyboard", sizeof(ag_keyboard), {1, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}};
ag_object_class agMouseClass = {"AG_Mouse", sizeof(ag_mouse), {1, 0}, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, {}};

namespace {

enum { MAX_RECEIVERS = 128 };

// Receivers of one delivery, gathered before any handler runs so that
// handlers changing the tree cannot upset the walk.
struct receivers_t {
	ag_widget* list[MAX_RECEIVERS];
	int n;
	// A widget added twice keeps its first place and gets the event once. Null is ignored, and so
	// is anything beyond 128 receivers. The list must start zeroed, since n is the insertion
	// index.
	void Add(ag_widget* w) {
		if (!w) {
			return;
		}
		for (int i = 0; i < n; ++i) {
			if (list[i] == w) {
				return;
			}
		}
		if (n < MAX_RECEIVERS) {
			list[n++] = w;
		}
	}
};

ag_context::input_s& Input() {
	return agContext->input;
}

// Tests visibility only; a disabled widget passes, so callers that care check for that themselves.
bool Takes(const ag_widget* w) {
	return (w->flags & AG_WIDGET_VISIBLE) && !(w->flags & (AG_WIDGET_HIDE | AG_WIDGET_UNDERSIZE));
}

// The deepest visible, enabled widget whose sensitive rectangle holds the point.
ag_widget* Hit(ag_widget* w, int x, int y) {
	// A widget that fails here hides its whole subtree from the search, even a child that would
	// hold the point.
	if (!Takes(w) || (w->flags & AG_WIDGET_DISABLED) || !AG_WidgetSensitive(w, x, y)) {
		return nullptr;
	}
	// Children are tried from last to first, so the later sibling wins where two overlap.
	for (ag_object* child = w->obj.lastChild; child; child = child->prev) {
		if (AG_ObjectIsWidget(child)) {
			if (ag_widget* found = Hit(reinterpret_cast<ag_widget*>(child), x, y)) {
				return found;
			}
		}
	}
	return w;
}

// Starts at the deepest hit and climbs until a widget has a handler for the name, so a click on a
// plain label can reach its container. The window itself is the last one tried.
ag_widget* HitWithHandler(ag_window* win, int x, int y, const char* name) {
	for (ag_widget* w = Hit(&win->wid, x, y); w; w = AG_WidgetParentWidget(w)) {
		if (AG_FindEventHandler(w, name)) {
			return w;
		}
		if (w == &win->wid) {
			break;
		}
	}
	return nullptr;
}

// Arguments for CollectFlagged; x and y are read only when needPoint is set.
struct flag_walk {
	receivers_t* out;
	unsigned flag;
	bool needPoint;
	int x, y;
};

int CollectFlagged(ag_widget* w, void* arg) {
	flag_walk* walk = static_cast<flag_walk*>(arg);
	if ((w->flags & walk->flag) && Takes(w) && !AG_WidgetDisabled(w) &&
		(!walk->needPoint || AG_WidgetSensitive(w, walk->x, walk->y))) {
		walk->out->Add(w);
	}
	return 0;
}

int TrackMouseOver(ag_widget* w, void* arg) {
	const int* point = static_cast<const int*>(arg);
	// The flag is recomputed on each motion, so a widget the pointer has left is cleared as well
	// as the new one set.
	if (w->flags & AG_WIDGET_USE_MOUSEOVER) {
		if (Takes(w) && AG_WidgetSensitive(w, point[0], point[1])) {
			w->flags |= AG_WIDGET_MOUSEOVER;
		} else {
			w->flags &= ~AG_WIDGET_MOUSEOVER;
		}
	}
	return 0;
}

ag_driver_sw* SwOf(ag_window* win) {
	ag_object* parent = win->wid.obj.parent;
	// A window's parent may be a widget, so that test has to precede the cast to a driver.
	if (!parent || AG_ObjectIsWidget(parent) || !AG_DriverIsSw(reinterpret_cast<ag_driver*>(parent))) {
		return nullptr;
	}
	return reinterpret_cast<ag_driver_sw*>(parent);
}

unsigned ModGroups(unsigned mod) {
	// Folds a modifier mask into Shift 1, Ctrl 2 and Alt 4, so Ctrl with Shift gives 3. Other
	// modifier bits drop out of the comparison in AG_ExecGlobalKeys.
	return ((mod & AG_KEYMOD_SHIFT) ? 1u : 0u) | ((mod & AG_KEYMOD_CTRL) ? 2u : 0u) | ((mod & AG_KEYMOD_ALT) ? 4u : 0u);
}

}

ag_keyboard* AG_KeyboardNew(ag_driver* drv, const char* desc) {
	// A driver holds one keyboard; a second request fails and leaves the first in place.
	if (!drv || drv->kbd) {
		AG_SetError("AG_KeyboardNew: %s", drv ? "the driver has a keyboard" : "no driver");
		return nullptr;
	}
	ag_keyboard* kbd = static_cast<ag_keyboard*>(AG_ObjectNew(nullptr, "keyboard", &agKeyboardClass));
	kbd->drv = drv;
	AG_Strlcpy(kbd->desc, desc ? desc : "", sizeof(kbd->desc));
	drv->kbd = kbd;
	return kbd;
}

ag_mouse* AG_MouseNew(ag_driver* drv, const char* desc) {
	// Same rule as for the keyboard: one mouse per driver.
	if (!drv || drv->mouse) {
		AG_SetError("AG_MouseNew: %s", drv ? "the driver has a mouse" : "no driver");
		return nullptr;
	}
	ag_mouse* mouse = static_cast<ag_mouse*>(AG_ObjectNew(nullptr, "mouse", &agMouseClass));
	mouse->drv = drv;
	AG_Strlcpy(mouse->desc, desc ? desc : "", sizeof(mouse->desc));
	drv->mouse = mouse;
	return mouse;
}

void AG_KeyboardUpdate(ag_keyboard* kbd, int action, int key) {
	// The range check protects the keyState index.
	if (!kbd || key < 0 || key >= AG_KEY_COUNT) {
		return;
	}
	const bool down = action == AG_KEY_PRESSED;
	kbd->keyState[key] = down ? 1 : 0;
	// For an ordinary key the bit stays 0 and modState does not change. Left and right modifiers
	// have separate bits, so releasing one Shift while the other is held leaves Shift active.
	unsigned bit = 0;
	switch (key) {
	case AG_KEY_LSHIFT: bit = AG_KEYMOD_LSHIFT; break;
	case AG_KEY_RSHIFT: bit = AG_KEYMOD_RSHIFT; break;
	case AG_KEY_LCTRL: bit = AG_KEYMOD_LCTRL; break;
	case AG_KEY_RCTRL: bit = AG_KEYMOD_RCTRL; break;
	case AG_KEY_LALT: bit = AG_KEYMOD_LALT; break;
	case AG_KEY_RALT: bit = AG_KEYMOD_RALT; break;
	default: break;
	}
	kbd->modState = down ? (kbd->modState | bit) : (kbd->modState & ~bit);
}

void AG_MouseMotionUpdate(ag_mouse* mouse, int x, int y) {
	if (!mouse) {
		return;
	}
	// The relative motion must be taken before the position is overwritten: going from x 100 to
	// 130 gives xRel 30.
	mouse->xRel = x - mouse->x;
	mouse->yRel = y - mouse->y;
	mouse->x = x;
	mouse->y = y;
}

void AG_MouseButtonUpdate(ag_mouse* mouse, int action, int button) {
	if (!mouse || button < AG_MOUSE_LEFT || button > AG_MOUSE_X2) {
		return;
	}
	const unsigned bit = AG_MOUSE_BUTTON_BIT(button);
	// Any action other than AG_BUTTON_PRESSED counts as a release.
	mouse->btnState = action == AG_BUTTON_PRESSED ? (mouse->btnState | bit) : (mouse->btnState & ~bit);
}

void AG_ProcessMouseMotion(ag_window* win, int x, int y, int xRel, int yRel, unsigned buttons) {
	AG_ObjectDeliveryBegin();
	int point[2] = {x, y};
	AG_WidgetWalk(win, TrackMouseOver, point);
	receivers_t to = {};
	// Motion goes to flagged widgets wherever the pointer is, then to the focused one. No point
	// test is made, so a drag keeps reporting outside the widget.
	flag_walk walk = {&to, AG_WIDGET_UNFOCUSED_MOTION, false, x, y};
	AG_WidgetWalk(win, CollectFlagged, &walk);
	if (win->focused && Takes(win->focused)) {
		to.Add(win->focused);
	}
	for (int i = 0; i < to.n; ++i) {
		ag_widget* w = to.list[i];
		if (!AG_ObjectIsDestroyed(w)) {
			// Coordinates are made relative to the widget: x 120 over a view starting at 100 is
			// posted as 20. They turn negative left of or above it.
			AG_PostEvent(nullptr, w, agEvents::MouseMotion, x - w->rView.x1, y - w->rView.y1, xRel, yRel,
				static_cast<int>(buttons));
		}
	}
	AG_ObjectDeliveryEnd();
}

void AG_ProcessMouseButtonDown(ag_window* win, int x, int y, int button) {
	AG_ObjectDeliveryBegin();
	AG_WindowClosePopups(win);
	const int yIn = y - win->wid.rView.y1;
	// With borderSide 4 and titleHeight 20 the title bar covers yIn 4 to 23. A left press there
	// starts a window move under a software driver, and is consumed in either case: no widget sees
	// it.
	if (win->titleHeight > 0 && button == AG_MOUSE_LEFT && yIn >= win->borderSide &&
		yIn < win->borderSide + win->titleHeight && !win->detached) {
		if (ag_driver_sw* sw = SwOf(win)) {
			sw->winop = AG_WINOP_MOVE;
			sw->winSelected = win;
			win->dirty = 1;
		}
		AG_ObjectDeliveryEnd();
		return;
	}
	receivers_t to = {};
	// The widget under the pointer comes first, then flagged widgets that also hold the point.
	to.Add(HitWithHandler(win, x, y, "mouse-button-down"));
	flag_walk walk = {&to, AG_WIDGET_UNFOCUSED_BUTTONDOWN, true, x, y};
	AG_WidgetWalk(win, CollectFlagged, &walk);
	for (int i = 0; i < to.n; ++i) {
		ag_widget* w = to.list[i];
		if (!AG_ObjectIsDestroyed(w)) {
			AG_PostEvent(nullptr, w, agEvents::MouseButtonDown, button, x - w->rView.x1, y - w->rView.y1);
		}
	}
	AG_ObjectDeliveryEnd();
}

void AG_ProcessMouseButtonUp(ag_window* win, int x, int y, int button) {
	AG_ObjectDeliveryBegin();
	receivers_t to = {};
	// Unlike a press, a release reaches flagged widgets without a point test, so one that saw the
	// press also learns of a release made elsewhere.
	flag_walk walk = {&to, AG_WIDGET_UNFOCUSED_BUTTONUP, false, x, y};
	AG_WidgetWalk(win, CollectFlagged, &walk);
	to.Add(HitWithHandler(win, x, y, "mouse-button-up"));
	for (int i = 0; i < to.n; ++i) {
		ag_widget* w = to.list[i];
		if (!AG_ObjectIsDestroyed(w)) {
			AG_PostEvent(nullptr, w, agEvents::MouseButtonUp, button, x - w->rView.x1, y - w->rView.y1);
		}
	}
	AG_ObjectDeliveryEnd();
}

void AG_ProcessKey(ag_keyboard* kbd, ag_window* win, int action, int key, uint32_t ch) {
	AG_ObjectDeliveryBegin();
	const bool down = action == AG_KEY_PRESSED;
	const ag_event_def<int, int, int>& keyEvent = down ? agEvents::KeyDown : agEvents::KeyUp;
	// Read once before any handler runs, so all receivers see the same modifiers. Without a
	// keyboard it is 0.
	const unsigned mod = kbd ? kbd->modState : 0;
	receivers_t to = {};
	flag_walk walk = {&to, down ? AG_WIDGET_UNFOCUSED_KEYDOWN : AG_WIDGET_UNFOCUSED_KEYUP, false, 0, 0};
	AG_WidgetWalk(win, CollectFlagged, &walk);
	// With no usable focused widget the key goes to the window itself.
	if (win->focused && Takes(win->focused) && !AG_WidgetDisabled(win->focused)) {
		to.Add(win->focused);
	} else {
		to.Add(&win->wid);
	}
	if (down) {
		if (ag_driver_sw* sw = SwOf(win)) {
			sw->winLastKeydown = win;
		}
	}
	for (int i = 0; i < to.n; ++i) {
		ag_widget* w = to.list[i];
		if (!AG_ObjectIsDestroyed(w)) {
			AG_PostEvent(nullptr, w, keyEvent, key, static_cast<int>(mod), static_cast<int>(ch));
		}
	}
	// Focus moves only after the handlers have seen the Tab. One of them may have destroyed the
	// window, which is still readable here because the delivery is open.
	if (down && key == AG_KEY_TAB && !AG_ObjectIsDestroyed(win) && !win->detached) {
		AG_WindowCycleFocus(win, (mod & AG_KEYMOD_SHIFT) != 0);
	}
	AG_ObjectDeliveryEnd();
}

void AG_BindGlobalKey(int key, unsigned mod, AG_GlobalKeyFn fn) {
	// Duplicate bindings are not refused; AG_ExecGlobalKeys runs each match in the order bound.
	if (Input().globalKeyCount == ag_context::input_s::MAX_GLOBAL_KEYS || !fn) {
		AG_SetError("AG_BindGlobalKey: %s", fn ? "too many bindings" : "no function");
		return;
	}
	Input().globalKeys[Input().globalKeyCount++] = ag_context::input_s::globalKey_s{key, mod, fn};
}

void AG_UnbindGlobalKeys() {
	Input().globalKeyCount = 0;
}

int AG_ExecGlobalKeys(int key, unsigned mod) {
	int ran = 0;
	// The count is read again on each pass, so a function that unbinds all keys also ends the
	// loop.
	for (int i = 0; i < Input().globalKeyCount; ++i) {
		if (Input().globalKeys[i].key == key && ModGroups(Input().globalKeys[i].mod) == ModGroups(mod)) {
			Input().globalKeys[i].fn();
			ran = 1;
		}
	}
	return ran;
}

// ---- cursors ----

ag_cursor* AG_CursorNew(ag_driver* drv, unsigned w, unsigned h, const uint8_t* data, const uint8_t* mask, int xHot,
	int yHot) {
	if (drv->nCursors == AG_DRIVER_MAX_CURSORS) {
		AG_SetError("AG_CursorNew: too many cursors");
		return nullptr;
	}
	auto* ops = static_cast<ag_driver_class*>(drv->obj.cls);
	// A driver class without CreateCursor yields null, and no slot is used up.
	ag_cursor* cursor = ops->CreateCursor ? ops->CreateCursor(drv, w, h, data, mask, xHot, yHot) : nullptr;
	if (!cursor) {
		return nullptr;
	}
	drv->cursors[drv->nCursors++] = cursor;
	return cursor;
}

namespace {

using cursor_grid = bool[AG_STOCK_CURSOR_SIZE][AG_STOCK_CURSOR_SIZE];

void Plot(cursor_grid& g, int x, int y) {
	// Clips to the grid, so the shapes need no bounds checks of their own.
	if (x >= 0 && y >= 0 && x < AG_STOCK_CURSOR_SIZE && y < AG_STOCK_CURSOR_SIZE) {
		g[y][x] = true;
	}
}

// The arrows in black: a double-headed vertical arrow, and a diagonal one
// from the top left to the bottom right (mirrored for the lower-left).
void Shape(ag_stock_cursor which, cursor_grid& g) {
	if (which == AG_VRESIZE_CURSOR) {
		for (int y = 2; y <= 13; ++y) {
			Plot(g, 7, y);
			Plot(g, 8, y);
		}
		// Each head widens away from its tip: k 0 fills columns 7 to 8 on rows 2 and 13, k 3 fills
		// columns 4 to 11 on rows 5 and 10.
		for (int k = 0; k < 4; ++k) {
			for (int x = 7 - k; x <= 8 + k; ++x) {
				Plot(g, x, 2 + k);
				Plot(g, x, 13 - k);
			}
		}
		return;
	}
	const bool mirror = which == AG_LLDIAG_CURSOR;
	// Mirroring swaps columns only, so column 2 becomes 13.
	auto plot = [&](int x, int y) { Plot(g, mirror ? 15 - x : x, y); };
	for (int i = 2; i <= 13; ++i) {
		plot(i, i);
		// The shaft is two pixels wide; the second is left out at i 13 so that nothing passes
		// column 13.
		if (i < 13) plot(i + 1, i);
	}
	// Draws the heads as corner strokes five pixels long, from 2 to 6 at one end and from 13 back
	// to 9 at the other.
	for (int k = 2; k <= 6; ++k) {
		plot(k, 2);
		plot(2, k);
		plot(15 - k, 13);
		plot(13, 15 - k);
	}
}

}

void AG_StockCursorBitmaps(ag_stock_cursor which, uint8_t data[32], uint8_t mask[32]) {
	cursor_grid shape = {};
	Shape(which, shape);
	std::memset(data, 0, 32);
	std::memset(mask, 0, 32);
	for (int y = 0; y < AG_STOCK_CURSOR_SIZE; ++y) {
		for (int x = 0; x < AG_STOCK_CURSOR_SIZE; ++x) {
			bool outline = false;
			// The mask covers the shape plus a one-pixel border, diagonals included. The break
			// leaves only the inner loop, hence the extra outline test in the outer one.
			for (int dy = -1; dy <= 1 && !outline; ++dy) {
				for (int dx = -1; dx <= 1; ++dx) {
					const int nx = x + dx, ny = y + dy;
					if (nx >= 0 && ny >= 0 && nx < AG_STOCK_CURSOR_SIZE && ny < AG_STOCK_CURSOR_SIZE && shape[ny][nx]) {
						outline = true;
						break;
					}
				}
			}
			// One bit per pixel, two bytes per row, leftmost pixel in the high bit. Pixel x 10, y
			// 3 lands in byte 7 with bit 0x20.
			const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
			if (shape[y][x]) data[y * 2 + x / 8] |= bit;
			if (outline) mask[y * 2 + x / 8] |= bit;
		}
	}
}

int AG_InitStockCursors(ag_driver* drv) {
	// AG_MapStockCursor uses the enum value as an index into drv->cursors, so the slots match only
	// if nCursors equals AG_VRESIZE_CURSOR on entry. A failure keeps the cursors already made.
	for (int which = AG_VRESIZE_CURSOR; which < AG_LAST_CURSOR; ++which) {
		uint8_t data[32], mask[32];
		AG_StockCursorBitmaps(static_cast<ag_stock_cursor>(which), data, mask);
		if (!AG_CursorNew(drv, AG_STOCK_CURSOR_SIZE, AG_STOCK_CURSOR_SIZE, data, mask, 8, 8)) {
			return -1;
		}
	}
	return 0;
}

void AG_FreeCursors(ag_driver* drv) {
	auto* ops = static_cast<ag_driver_class*>(drv->obj.cls);
	for (int i = drv->nCursors - 1; i >= 0; --i) {
		if (ops->FreeCursor) {
			ops->FreeCursor(drv, drv->cursors[i]);
		}
		drv->cursors[i] = nullptr;
	}
	drv->nCursors = 0;
	// Would otherwise point at a cursor just freed.
	drv->activeCursor = nullptr;
}

int AG_MapStockCursor(ag_widget* widget, AG_Rect rect, ag_stock_cursor which) {
	ag_window* win = AG_WidgetParentWindow(widget);
	ag_object* parent = win ? win->wid.obj.parent : nullptr;
	if (!win || !parent || AG_ObjectIsWidget(parent)) {
		return -1;
	}
	ag_driver* drv = reinterpret_cast<ag_driver*>(parent);
	if (which < 0 || which >= drv->nCursors || win->nCursorAreas == AG_WINDOW_CURSOR_AREAS) {
		return -1;
	}
	// Converts the rectangle from widget to window coordinates: x 5 in a widget at 150, in a
	// window at 100, is stored as 55. The area thus stays right when the window moves as a whole.
	rect.x += widget->rView.x1 - win->wid.rView.x1;
	rect.y += widget->rView.y1 - win->wid.rView.y1;
	win->cursorAreas[win->nCursorAreas++] = ag_cursor_area{rect, drv->cursors[which], false};
	return 0;
}

void AG_MouseCursorUpdate(ag_window* win, int x, int y) {
	ag_object* parent = win->wid.obj.parent;
	if (!parent || AG_ObjectIsWidget(parent)) {
		return;
	}
	ag_driver* drv = reinterpret_cast<ag_driver*>(parent);
	auto* ops = static_cast<ag_driver_class*>(drv->obj.cls);
	const int rx = x - win->wid.rView.x1, ry = y - win->wid.rView.y1;
	// The area mapped last wins where several overlap. Right and bottom edges are exclusive.
	for (int i = win->nCursorAreas - 1; i >= 0; --i) {
		const AG_Rect& r = win->cursorAreas[i].r;
		if (rx >= r.x && rx < r.x + r.w && ry >= r.y && ry < r.y + r.h) {
			if (drv->activeCursor != win->cursorAreas[i].cursor && ops->SetCursor) {
				ops->SetCursor(drv, win->cursorAreas[i].cursor);
			}
			// Returns even when the cursor was already active, so UnsetCursor runs only if no area
			// holds the point.
			return;
		}
	}
	if (ops->UnsetCursor) {
		ops->UnsetCursor(drv);
	}
}
