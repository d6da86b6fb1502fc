/*
 * Opens and closes the current driver and routes its input events to windows. AG_DriverOpen
 * accepts only a class that is already registered. An event enters at AG_DriverProcessEvent, which
 * handles global keys and closing itself and sends mouse and other key events through WindowLoop
 * to ProcessWindowEvent, where a result of 1 ends the walk. winop and winSelected carry a border
 * drag from the button press through the motions to the release.
 */
#include "ui/toolkit/driver.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/window.h"


namespace {

void DriverDestroy(void* obj) {
	ag_driver* drv = static_cast<ag_driver*>(obj);
	if (drv->videoFmt) {
		AG_PixelFormatFree(drv->videoFmt);
		drv->videoFmt = nullptr;
	}
}

ag_window* AsWindow(ag_object* obj) {
	return reinterpret_cast<ag_window*>(obj);
}

// The edges do not count: with x1 = 10 and x2 = 20, x must lie in 11 to 19.
bool StrictlyInside(const ag_window* win, int x, int y) {
	const AG_Rect2& r = win->wid.rView;
	return r.x1 < x && x < r.x2 && r.y1 < y && y < r.y2;
}

// Sub-windows are offered the event before this window's own visibility and modal tests, so they
// are reached even when this window is hidden.
int ProcessWindowEvent(ag_driver_sw* sw, const ag_driver_event* ev, ag_window* win) {
	ag_driver* drv = &sw->drv;
	for (ag_window* sub = win->subFirst; sub; sub = sub->subNext) {
		if (ProcessWindowEvent(sw, ev, sub)) {
			return 1;
		}
	}
	if (!win->visible || win->detached) {
		return 0;
	}
	// Only the last window on the modal stack gets events, unless that window denies focus, in
	// which case it blocks nobody.
	if (agModalWindows.n > 0) {
		ag_window* top = agModalWindows.win[agModalWindows.n - 1];
		if (top != win && !(top->flags & AG_WINDOW_DENYFOCUS)) {
			return 0;
		}
	}
	auto* ops = static_cast<ag_driver_class*>(drv->obj.cls);
	switch (ev->type) {
	case AG_DRIVER_MOUSE_MOTION: {
		const int x = ev->data.motion.x, y = ev->data.motion.y;
		const int xRel = drv->mouse ? drv->mouse->xRel : 0, yRel = drv->mouse ? drv->mouse->yRel : 0;
		// During a drag the motion belongs to the selected window alone, even when the pointer has
		// left it.
		if (sw->winop != AG_WINOP_NONE) {
			if (sw->winSelected != win) {
				return 0;
			}
			AG_WM_MouseMotion(sw, win, xRel, yRel);
		}
		AG_ProcessMouseMotion(win, x, y, xRel, yRel, drv->mouse ? drv->mouse->btnState : 0);
		if (StrictlyInside(win, x, y)) {
			AG_MouseCursorUpdate(win, x, y);
		} else if (ops->UnsetCursor) {
			ops->UnsetCursor(drv);
		}
		return 0;
	}
	case AG_DRIVER_MOUSE_BUTTON_DOWN: {
		const int x = ev->data.button.x, y = ev->data.button.y;
		if (!StrictlyInside(win, x, y)) {
			return 0;
		}
		// The focus change is only requested here. A window that denies focus still receives the
		// click below.
		if (win != agWindowFocused && !(win->flags & AG_WINDOW_DENYFOCUS)) {
			agWindowToFocus = win;
		}
		if (win->wBorderBot > 0 && !(win->flags & AG_WINDOW_NORESIZE)) {
			// The bottom strip starts a resize instead of a click. With a height of 200 and a
			// border of 6, it begins past offset 194. With a width of 300 and a control width of
			// 16, xIn below 16 picks the left corner, above 284 the right, and anything between
			// the bottom edge.
			if (y - win->wid.y > win->wid.h - win->wBorderBot) {
				const int xIn = x - win->wid.x;
				sw->winop = xIn < win->wResizeCtrl ? AG_WINOP_LRESIZE
					: xIn > win->wid.w - win->wResizeCtrl ? AG_WINOP_RRESIZE
														  : AG_WINOP_HRESIZE;
				sw->winSelected = win;
				win->dirty = 1;
				return 1;
			}
			sw->winop = AG_WINOP_NONE;
		}
		AG_ProcessMouseButtonDown(win, x, y, ev->data.button.which);
		return 1;
	}
	case AG_DRIVER_MOUSE_BUTTON_UP:
		AG_ProcessMouseButtonUp(win, ev->data.button.x, ev->data.button.y, ev->data.button.which);
		// A release goes on to the windows below unless a focus change or a queued window
		// operation is now waiting.
		return agWindowToFocus || AG_WindowQueuesPending() ? 1 : 0;
	case AG_DRIVER_KEY_DOWN:
		AG_ProcessKey(drv->kbd, win, AG_KEY_PRESSED, ev->data.key.ks, ev->data.key.ucs);
		return 0;
	case AG_DRIVER_KEY_UP:
		if (sw->winLastKeydown && sw->winLastKeydown != win) {
			sw->winLastKeydown = nullptr;
			return 0;
		}
		AG_ProcessKey(drv->kbd, win, AG_KEY_RELEASED, ev->data.key.ks, ev->data.key.ucs);
		return 0;
	default: return 0;
	}
}

// Top-level windows from the top down; the first that takes the event ends it.
int WindowLoop(ag_driver_sw* sw, const ag_driver_event* ev) {
	ag_object* obj = sw->drv.obj.lastChild;
	while (obj) {
		// Read before the dispatch, because a handler may take the window out of the list.
		ag_object* below = obj->prev;
		ag_window* win = AsWindow(obj);
		// A window with a parent is skipped here, since its parent's own walk reaches it.
		if (!win->parentWin && ProcessWindowEvent(sw, ev, win)) {
			return 1;
		}
		obj = below;
	}
	return 0;
}

}

ag_driver_class agDriverClass = {};
ag_driver_sw_class agDriverSwClass = {};

int AG_InitDriverClasses() {
	agDriverClass.name = "AG_Driver";
	agDriverClass.size = sizeof(ag_driver);
	agDriverClass.version = {1, 0};
	agDriverClass.Destroy = DriverDestroy;
	agDriverSwClass.name = "Agar(Driver:DriverSw)";
	agDriverSwClass.size = sizeof(ag_driver_sw);
	agDriverSwClass.version = {1, 0};
	void* classes[] = {&agDriverClass, &agDriverSwClass, &agKeyboardClass, &agMouseClass};
	for (void* cls : classes) {
		// Classes registered earlier are passed over, so the call can be repeated. The first
		// failure stops the loop.
		if (!static_cast<ag_object_class*>(cls)->pvt.registered && AG_RegisterClass(cls) == -1) {
			return -1;
		}
	}
	return 0;
}

bool AG_DriverIsSw(const ag_driver* drv) {
	return drv && AG_OfClass(drv, "AG_Driver:AG_DriverSw:*");
}

ag_driver* AG_DriverOpen(ag_driver_class* cls) {
	if (!cls || !cls->pvt.registered) {
		AG_SetError("AG_DriverOpen: the driver class is not registered");
		return nullptr;
	}
	if (!AG_ClassIsNamed(cls, "AG_Driver:*") || !cls->Open) {
		AG_SetError("AG_DriverOpen: %s is not a driver class", cls->pvt.hier);
		return nullptr;
	}
	ag_driver* drv = static_cast<ag_driver*>(AG_ObjectNew(nullptr, cls->drvName, cls));
	// Red sits in the lowest byte and alpha in the highest, the same layout AG_ColorPack produces.
	drv->videoFmt = AG_PixelFormatRGBA(32, 0x000000ffu, 0x0000ff00u, 0x00ff0000u, 0xff000000u);
	const bool sw = AG_DriverIsSw(drv);
	if (sw) {
		ag_driver_sw* dsw = reinterpret_cast<ag_driver_sw*>(drv);
		dsw->xMargin = 32;
		dsw->yMargin = 32;
	}
	// A failed Open destroys the instance without running Close and leaves the current driver as
	// it was, because the globals are set only further down.
	if (cls->Open(drv, nullptr) == -1) {
		AG_ObjectDestroy(drv);
		return nullptr;
	}
	if (sw) {
		ag_driver_sw* dsw = reinterpret_cast<ag_driver_sw*>(drv);
		if (cls->GetDisplaySize) {
			cls->GetDisplaySize(&dsw->w, &dsw->h);
		}
		agDriverSw = dsw;
	}
	agDriverOps = cls;
	return drv;
}

void AG_DriverClose(ag_driver* drv) {
	if (!drv) {
		return;
	}
	// The windows go while the driver is still open. The loop ends because destroying a child
	// unlinks it from the driver.
	while (ag_object* child = drv->obj.firstChild) {
		AG_ObjectDestroy(child);
	}
	AG_WindowProcessDetachQueue();
	auto* cls = static_cast<ag_driver_class*>(drv->obj.cls);
	if (cls->Close) {
		cls->Close(drv);
	}
	// Closing a driver that is not the current one leaves the globals alone.
	if (agDriverSw == reinterpret_cast<ag_driver_sw*>(drv)) {
		agDriverSw = nullptr;
		agDriverOps = nullptr;
	}
	AG_ObjectDestroy(drv);
}

int AG_DriverProcessEvent(ag_driver* drv, const ag_driver_event* ev) {
	if (!AG_DriverIsSw(drv)) {
		return 0;
	}
	ag_driver_sw* sw = reinterpret_cast<ag_driver_sw*>(drv);
	int taken = 0;
	// Objects destroyed by handlers are freed only when the outermost delivery ends, so pointers
	// held during the walk stay valid. Each path must reach the matching End.
	AG_ObjectDeliveryBegin();
	switch (ev->type) {
	case AG_DRIVER_MOUSE_MOTION:
	case AG_DRIVER_KEY_UP: taken = WindowLoop(sw, ev); break;
	case AG_DRIVER_MOUSE_BUTTON_UP:
		// Cleared before the walk, so a drag ends wherever the button is released, even over no
		// window.
		sw->winop = AG_WINOP_NONE;
		sw->winSelected = nullptr;
		taken = WindowLoop(sw, ev);
		break;
	case AG_DRIVER_MOUSE_BUTTON_DOWN:
		if (WindowLoop(sw, ev)) {
			taken = 1;
		} else if ((sw->flags & AG_DRIVER_SW_BGPOPUP) &&
			(ev->data.button.which == AG_MOUSE_MIDDLE || ev->data.button.which == AG_MOUSE_RIGHT)) {
			AG_WM_BackgroundPopupMenu(sw);
		}
		break;
	case AG_DRIVER_KEY_DOWN:
		// A global key that matches is consumed before any window sees it.
		taken = AG_ExecGlobalKeys(ev->data.key.ks, drv->kbd ? drv->kbd->modState : 0) ? 1 : WindowLoop(sw, ev);
		break;
	case AG_DRIVER_EXPOSE: taken = 1; break;
	case AG_DRIVER_CLOSE:
		AG_Terminate(0);
		taken = 1;
		break;
	default: break;
	}
	AG_ObjectDeliveryEnd();
	return taken;
}
