/*
 * Turns requests on toolkit windows into work done later: AG_WindowShow, AG_WindowHide and
 * AG_WindowDetach link a window into queues held in agContext, and the AG_WindowProcess functions
 * empty those through ShowNow, HideNow and AG_ObjectDestroy. Focus is split the same way, with
 * agWindowToFocus holding the request and FocusNow making the change. Layout starts from
 * ComputeChrome, whose title and border sizes feed the size request, client rectangle, cursor
 * areas and drawing. Stacking is the order of the driver's child list, while parentWin and
 * subFirst form a separate tree of sub-windows.
 */
#include "ui/toolkit/window.h"

#include "ui/toolkit/box.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/timer.h"

#include <cstring>

namespace {

using window_queue = ag_context::window_s::queue_s;
enum {
	QUEUED_SHOW = ag_context::window_s::QUEUED_SHOW,
	QUEUED_HIDE = ag_context::window_s::QUEUED_HIDE,
	QUEUED_DETACH = ag_context::window_s::QUEUED_DETACH,
};

// Appends to an intrusive list: q.next names the link member this queue uses and q.bit its
// membership flag, so one window can sit in several queues at once. A window already queued keeps
// its place.
void Enqueue(window_queue& q, ag_window* win) {
	if (win->queued & q.bit) {
		return;
	}
	win->queued |= q.bit;
	win->*q.next = nullptr;
	if (q.tail) {
		q.tail->*q.next = win;
	} else {
		q.head = win;
	}
	q.tail = win;
}

// Unlinks a window from anywhere in the queue by walking from the head, since the links run one
// way. The tail falls back to the predecessor, or to null when the only entry goes.
void Dequeue(window_queue& q, ag_window* win) {
	if (!(win->queued & q.bit)) {
		return;
	}
	ag_window* prev = nullptr;
	for (ag_window* it = q.head; it; prev = it, it = it->*q.next) {
		if (it == win) {
			if (prev) {
				prev->*q.next = it->*q.next;
			} else {
				q.head = it->*q.next;
			}
			if (q.tail == it) {
				q.tail = prev;
			}
			break;
		}
	}
	win->*q.next = nullptr;
	win->queued &= ~q.bit;
}

// Takes the whole queue: windows queued while it is worked through wait
// for the next tick.
ag_window* TakeQueue(window_queue& q) {
	// The windows taken keep their links and queue bits; the caller must clear both as it walks
	// the list.
	ag_window* head = q.head;
	q.head = q.tail = nullptr;
	return head;
}

ag_driver* DriverOfWindow(const ag_window* win) {
	// A parent that is not a widget is taken to be the driver. The result is null once the window
	// has been detached from it, so driver state must be dealt with before that.
	ag_object* parent = win->wid.obj.parent;
	return parent && !AG_ObjectIsWidget(parent) ? reinterpret_cast<ag_driver*>(parent) : nullptr;
}

ag_driver_sw* SwOfWindow(const ag_window* win) {
	ag_driver* drv = DriverOfWindow(win);
	return drv && AG_DriverIsSw(drv) ? reinterpret_cast<ag_driver_sw*>(drv) : nullptr;
}

// Closes the gap in place, so the remaining modal windows keep their order. Unused slots are
// nulled, and a window that is not on the stack changes nothing.
void ModalRemove(ag_window* win) {
	int out = 0;
	for (int i = 0; i < agModalWindows.n; ++i) {
		if (agModalWindows.win[i] != win) {
			agModalWindows.win[out++] = agModalWindows.win[i];
		}
	}
	for (int i = out; i < agModalWindows.n; ++i) {
		agModalWindows.win[i] = nullptr;
	}
	agModalWindows.n = out;
}

void ModalPush(ag_window* win) {
	// Removing first keeps the window on the stack once and moves a repeated push to the top. It
	// also frees a slot before the limit is tested.
	ModalRemove(win);
	if (agModalWindows.n == AG_MODAL_WINDOWS_MAX) {
		AG_SetError("Too many modal windows");
		AG_Verbose("%s", AG_GetError());
		return;
	}
	agModalWindows.win[agModalWindows.n++] = win;
}

// Derives the chrome from flags and font. With a line skip of 14 and no flags set, the title is 18
// high and minH is 18 + 1 + 6 + 16 = 41. Without a font the line skip counts as 0, so callers
// update the style first.
void ComputeChrome(ag_window* win) {
	const int lineskip = win->wid.font ? win->wid.font->lineskip : 0;
	win->titleHeight = (win->flags & AG_WINDOW_NOTITLE) ? 0 : lineskip + 4;
	win->borderSide = (win->flags & AG_WINDOW_NOBORDERS) ? 0 : AG_WINDOW_BORDER;
	win->wBorderBot = (win->flags & AG_WINDOW_NOBORDERS) ? 0 : AG_WINDOW_BOTTOM_BORDER;
	win->wResizeCtrl = AG_WINDOW_RESIZE_CONTROL;
	win->minW = AG_WINDOW_MIN_W;
	win->minH = win->titleHeight + win->borderSide + win->wBorderBot + AG_WINDOW_MIN_CLIENT_H;
}

// Shared by the size request and the allocation, so that the space asked for matches the way it is
// handed out.
const ag_box_layout g_clientLayout = {AG_BOX_VERT, false, 0, 0, AG_BOX_LEFT, AG_BOX_TOP};

void WindowInit(void* obj) {
	ag_window* win = static_cast<ag_window*>(obj);
	// Zero is a valid surface index, so "not rendered yet" needs a negative value.
	win->captionSurface = -1;
	win->dirty = 1;
	win->wResizeCtrl = AG_WINDOW_RESIZE_CONTROL;
}

void WindowDestroy(void* obj) {
	ag_window* win = static_cast<ag_window*>(obj);
	// AG_WindowForget covers the show and hide queues but not the detach queue, which is why that
	// one is handled separately on the next line.
	AG_WindowForget(win);
	Dequeue(agContext->window.detachQueue, win);
	if (ag_window* parent = win->parentWin) {
		ag_window** link = &parent->subFirst;
		while (*link && *link != win) {
			link = &(*link)->subNext;
		}
		if (*link) {
			*link = win->subNext;
		}
	}
	for (ag_window* sub = win->subFirst; sub;) {
		ag_window* next = sub->subNext;
		// Cutting the parent link first stops the sub-window's own WindowDestroy from unlinking
		// itself from the list being walked here. The next pointer is read beforehand because the
		// destroy ends the sub-window's life.
		sub->parentWin = nullptr;
		sub->subNext = nullptr;
		AG_ObjectDestroy(sub);
		sub = next;
	}
	win->subFirst = nullptr;
}

// Adds the chrome to what the content box asks for, then applies the minimum. With a line skip of
// 14, content of 100 x 50 becomes 102 x 75.
void WindowSizeRequest(void* obj, ag_size_req* r) {
	ag_window* win = static_cast<ag_window*>(obj);
	ComputeChrome(win);
	AG_BoxLayoutRequest(&win->wid, &g_clientLayout, r);
	r->w += 2 * win->borderSide;
	r->h += win->titleHeight + win->borderSide + win->wBorderBot;
	if (r->w < win->minW) r->w = win->minW;
	if (r->h < win->minH) r->h = win->minH;
}

void MapStockAreas(ag_window* win) {
	// Old stock areas are dropped first, and areas added by others slide down in their order.
	// Without this, each layout would add three more until the array was full.
	int out = 0;
	for (int i = 0; i < win->nCursorAreas; ++i) {
		if (!win->cursorAreas[i].stock) {
			win->cursorAreas[out++] = win->cursorAreas[i];
		}
	}
	win->nCursorAreas = out;
	ag_driver* drv = DriverOfWindow(win);
	// The cursor count is tested because the stock cursors are read by index below. Either of the
	// two no-resize flags is enough to leave the areas out.
	if (!drv || win->wBorderBot <= 0 || (win->flags & AG_WINDOW_NORESIZE) || drv->nCursors < AG_LAST_CURSOR) {
		return;
	}
	// For a 200 x 100 window the strip starts at y = 94: the left corner covers x 0 to 16, the
	// right corner 184 to 200, and the middle piece the 168 pixels between them.
	const int w = win->wid.w, h = win->wid.h, strip = win->wBorderBot, ctrl = win->wResizeCtrl;
	const ag_cursor_area areas[3] = {
		{{0, h - strip, ctrl, strip}, drv->cursors[AG_LLDIAG_CURSOR], true},
		{{w - ctrl, h - strip, ctrl, strip}, drv->cursors[AG_LRDIAG_CURSOR], true},
		{{ctrl, h - strip, w - 2 * ctrl, strip}, drv->cursors[AG_VRESIZE_CURSOR], true},
	};
	for (const ag_cursor_area& area : areas) {
		if (win->nCursorAreas < AG_WINDOW_CURSOR_AREAS) {
			win->cursorAreas[win->nCursorAreas++] = area;
		}
	}
}

int WindowSizeAllocate(void* obj, const ag_size_alloc*) {
	ag_window* win = static_cast<ag_window*>(obj);
	// The chrome comes first because the cursor areas use wBorderBot and the client rectangle uses
	// all the border sizes.
	ComputeChrome(win);
	MapStockAreas(win);
	AG_BoxLayoutAllocate(&win->wid, &g_clientLayout, AG_WindowClientRect(win));
	return 0;
}

void WindowDraw(void* obj) {
	ag_window* win = static_cast<ag_window*>(obj);
	ag_widget* w = &win->wid;
	const AG_Rect whole = {0, 0, w->w, w->h};
	if (!(win->flags & AG_WINDOW_NOBACKGROUND)) {
		AG_DrawRect(w, &whole, w->style.backgroundColor);
	}
	if (win->titleHeight > 0) {
		const AG_Rect bar = {win->borderSide, win->borderSide, w->w - 2 * win->borderSide, win->titleHeight};
		AG_DrawRect(w, &bar, AG_WindowIsFocused(win) ? agTitleBarFocusedColor : agTitleBarColor);
		if (win->caption[0]) {
			// The caption is rendered on first use and again after AG_WindowSetCaptionS has
			// emptied the slot. The slot index is kept and refilled, so changing captions does not
			// map further surfaces.
			if (win->captionSurface < 0 || !w->surfaces[win->captionSurface].surface) {
				AG_PushTextState();
				AG_TextFont(w->font);
				AG_TextColor(w->style.color);
				AG_Surface* su = AG_TextRender(win->caption);
				AG_PopTextState();
				if (win->captionSurface < 0) {
					win->captionSurface = AG_WidgetMapSurface(w, su);
				} else {
					AG_WidgetReplaceSurface(w, win->captionSurface, su);
				}
			}
			const AG_Surface* su = w->surfaces[win->captionSurface].surface;
			if (su) {
				// Clipping to the bar cuts off a caption that is wider than the window.
				AG_PushClipRect(w, &bar);
				AG_WidgetBlitSurface(w, win->captionSurface, bar.x + 4, bar.y + (bar.h - su->h) / 2);
				AG_PopClipRect(w);
			}
		}
	}
	if (win->borderSide > 0) {
		AG_DrawFrame(w, &whole, 1, w->style.lineColor);
		AG_DrawLineH(w, 1, w->w - 2, w->h - win->wBorderBot, w->style.lineColor);
	}
	const AG_Rect client = AG_WindowClientRect(win);
	AG_PushClipRect(w, &client);
	for (ag_object* child = w->obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			AG_WidgetDraw(child);
		}
	}
	AG_PopClipRect(w);
}

// Moves the window to the top of the driver's list without detaching it
// (a detach would make it forget its focus).
void MoveToTop(ag_window* win) {
	ag_object* obj = &win->wid.obj;
	ag_object* parent = obj->parent;
	if (!parent || parent->lastChild == obj) {
		return;
	}
	if (obj->prev) {
		obj->prev->next = obj->next;
	} else {
		parent->firstChild = obj->next;
	}
	// obj->next cannot be null here, because the last child returned early above.
	obj->next->prev = obj->prev;
	obj->prev = parent->lastChild;
	obj->next = nullptr;
	parent->lastChild->next = obj;
	parent->lastChild = obj;
}

// Works depth first, so a sub-window lands above its parent and a later one above an earlier one.
// From the order A, P, S, B, raising P with sub-window S gives A, B, P, S.
void RaiseWithSubs(ag_window* win) {
	MoveToTop(win);
	for (ag_window* sub = win->subFirst; sub; sub = sub->subNext) {
		RaiseWithSubs(sub);
	}
}

// Makes the change at once; a null window just clears the focus. The pointer is set before the
// events are posted, so a handler that calls AG_WindowIsFocused gets the new answer. A window that
// already has the focus is still raised, without events.
void FocusNow(ag_window* win) {
	if (agWindowFocused != win) {
		ag_window* old = agWindowFocused;
		agWindowFocused = win;
		if (old) {
			old->dirty = 1;
			AG_PostEvent(nullptr, old, agEvents::WindowLostFocus);
		}
		if (win) {
			AG_PostEvent(nullptr, win, agEvents::WindowGainFocus);
		}
	}
	if (win) {
		win->dirty = 1;
		RaiseWithSubs(win);
	}
}

// Widgets that are hidden themselves (or under a hidden parent) are not
// shown with their window.
void PostToShown(ag_widget* w, const ag_event_def<>& shownEvent) {
	// A hidden widget cuts off its whole subtree. The test reads the widget's own hide flag, not
	// AG_WIDGET_VISIBLE, so HideNow can clear the latter first and still reach the same widgets.
	if (w->flags & AG_WIDGET_HIDE) {
		return;
	}
	AG_PostEvent(nullptr, w, shownEvent);
	for (ag_object* child = w->obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			PostToShown(reinterpret_cast<ag_widget*>(child), shownEvent);
		}
	}
}

int ClearVisible(ag_widget* w, void*) {
	w->flags &= ~AG_WIDGET_VISIBLE;
	return 0;
}

void ShowNow(ag_window* win) {
	// The detached test matters for a window that was queued for showing and then detached before
	// the queue ran.
	if (win->visible || win->detached) {
		return;
	}
	win->visible = 1;
	// The size request needs the font's line skip, so the style is brought up to date before any
	// layout.
	AG_WidgetUpdateStyle(win);
	if (!win->hasGeometry) {
		ag_size_req r;
		AG_WidgetSizeReq(win, &r);
		ag_driver_sw* sw = SwOfWindow(win);
		// On a 1280 x 720 display a request of 300 x 200 is placed at 490, 260. Without a
		// single-window driver the request stands in for the display size, which gives position 0,
		// 0.
		const int dw = sw ? static_cast<int>(sw->w) : r.w, dh = sw ? static_cast<int>(sw->h) : r.h;
		AG_WindowSetGeometryRect(win, AG_Rect{(dw - r.w) / 2, (dh - r.h) / 2, r.w, r.h}, 0);
	} else {
		AG_WindowUpdate(win);
	}
	PostToShown(&win->wid, agEvents::WidgetShown);
	AG_PostEvent(nullptr, win, agEvents::WindowShown);
	if (win->flags & AG_WINDOW_MODAL) {
		ModalPush(win);
	}
	if (!(win->flags & AG_WINDOW_DENYFOCUS)) {
		// This is just a request; the focus moves when AG_WindowProcessFocusChange next runs.
		agWindowToFocus = win;
	}
}

void HideNow(ag_window* win) {
	if (!win->visible) {
		return;
	}
	// Cleared before the events and the search for a successor, and it makes a second call return
	// early. Sub-windows are not hidden here; AG_WindowDetach goes through them itself.
	win->visible = 0;
	AG_WidgetWalk(win, ClearVisible, nullptr);
	PostToShown(&win->wid, agEvents::WidgetHidden);
	AG_PostEvent(nullptr, win, agEvents::WindowHidden);
	ModalRemove(win);
	if (agWindowToFocus == win) {
		agWindowToFocus = nullptr;
	}
	if (agWindowFocused == win) {
		// When no other window qualifies this passes null, which leaves nothing focused.
		FocusNow(AG_WindowTopmostVisible(win));
	}
}

// A detached window only waits to be freed, but what its widgets poll
// (a screen's slider values) may already have gone with its owner.
void CancelTimersOfTree(ag_object* obj) {
	AG_CancelObjectTimers(obj);
	for (ag_object* child = obj->firstChild; child; child = child->next) {
		CancelTimersOfTree(child);
	}
}

void DefaultClose(AG_Event* event) {
	ag_window* win = static_cast<ag_window*>(AG_SELF());
	// The detach hides the window immediately, so if the queued hide is still reached it finds the
	// window invisible and does nothing.
	AG_WindowHide(win);
	AG_WindowDetach(win);
}

ag_window* NewWindow(unsigned flags) {
	if (!agDriverSw) {
		AG_FatalError("AG_WindowNew: no driver is open");
	}
	ag_window* win = static_cast<ag_window*>(AG_ObjectNew(agDriverSw, nullptr, &agWindowClass));
	win->flags = flags;
	AG_SetEvent(win, agEvents::WindowClose, DefaultClose, nullptr);
	// Style, then chrome, gives the window valid minimum sizes before its first layout.
	AG_WidgetUpdateStyle(win);
	ComputeChrome(win);
	return win;
}

}

ag_widget_class agWindowClass = {{"Agar(Widget:Window)", sizeof(ag_window), {1, 0}, WindowInit, nullptr,
									 WindowDestroy, nullptr, nullptr, nullptr, {}},
	WindowDraw, WindowSizeRequest, WindowSizeAllocate};

ag_window* AG_WindowNew(unsigned flags) {
	return NewWindow(flags);
}

// The object parent is still the driver; only the parentWin and subNext links make it a
// sub-window. It is appended at the end of the list to keep creation order. A null parent yields
// an ordinary top-level window.
ag_window* AG_WindowNewSub(ag_window* parent, unsigned flags) {
	ag_window* win = NewWindow(flags);
	if (parent) {
		win->parentWin = parent;
		ag_window** link = &parent->subFirst;
		while (*link) {
			link = &(*link)->subNext;
		}
		*link = win;
	}
	return win;
}

void AG_WindowSetCaptionS(ag_window* win, const char* caption) {
	// Text that does not fit the 128-byte buffer is cut, and null counts as an empty caption.
	AG_Strlcpy(win->caption, caption ? caption : "", sizeof(win->caption));
	if (win->captionSurface >= 0) {
		AG_WidgetReplaceSurface(win, win->captionSurface, nullptr);
	}
	win->dirty = 1;
}

void AG_WindowShow(ag_window* win) {
	if (win->detached) {
		return;
	}
	// Leaving the opposite queue makes the latest request win: a hide followed by a show in one
	// tick leaves just the show, which does nothing if the window is still visible.
	Dequeue(agContext->window.hideQueue, win);
	Enqueue(agContext->window.showQueue, win);
}

void AG_WindowHide(ag_window* win) {
	if (win->detached) {
		return;
	}
	Dequeue(agContext->window.showQueue, win);
	Enqueue(agContext->window.hideQueue, win);
}

void AG_WindowDetach(ag_window* win) {
	if (win->detached) {
		return;
	}
	// Sub-windows go first, so they stand ahead of their parent in the detach queue and are
	// destroyed while the parent they unlink from still exists.
	for (ag_window* sub = win->subFirst; sub; sub = sub->subNext) {
		AG_WindowDetach(sub);
	}
	// Must come before the flag and the object detach: it posts the hidden events and picks the
	// next focused window while this one is still in the driver's list.
	HideNow(win);
	win->detached = true;
	CancelTimersOfTree(&win->wid.obj);
	AG_ObjectDetach(win);
	Enqueue(agContext->window.detachQueue, win);
}

void AG_WindowFocus(ag_window* win) {
	if (!win || win->detached || (win->flags & AG_WINDOW_DENYFOCUS)) {
		return;
	}
	// A later request replaces an earlier one. Whether the window is visible is checked when the
	// request is processed.
	agWindowToFocus = win;
}

bool AG_WindowIsFocused(const ag_window* win) {
	return win && win == agWindowFocused;
}

// With a line skip of 14, a 200 x 100 window gives x 1, y 19, width 198 and height 75. A window
// smaller than its chrome gives a size of zero, not a negative one.
AG_Rect AG_WindowClientRect(const ag_window* win) {
	const int top = win->borderSide + win->titleHeight;
	AG_Rect r = {win->borderSide, top, win->wid.w - 2 * win->borderSide, win->wid.h - top - win->wBorderBot};
	if (r.w < 0) r.w = 0;
	if (r.h < 0) r.h = 0;
	return r;
}

void AG_WindowUpdate(ag_window* win) {
	AG_WidgetUpdateStyle(win);
	ComputeChrome(win);
	ag_size_alloc a = {win->wid.w, win->wid.h, win->wid.x, win->wid.y};
	AG_WidgetSizeAlloc(win, &a);
	win->dirty = 1;
}

int AG_WindowSetGeometryRect(ag_window* win, AG_Rect rect, int bounded) {
	if (!win->wid.font) {
		AG_WidgetUpdateStyle(win);
	}
	ComputeChrome(win);
	// The minimum is applied before the display limit, so on a display smaller than the minimum
	// the display wins.
	if (rect.w < win->minW) rect.w = win->minW;
	if (rect.h < win->minH) rect.h = win->minH;
	ag_driver_sw* sw = SwOfWindow(win);
	if (bounded && sw) {
		const int dw = static_cast<int>(sw->w), dh = static_cast<int>(sw->h);
		if (rect.w > dw) rect.w = dw;
		if (rect.h > dh) rect.h = dh;
		// The right and bottom edges are pulled in before the left and top. On a 640 x 480
		// display, a 100 x 50 window asked for at 600, -10 ends up at 540, 0.
		if (rect.x + rect.w > dw) rect.x = dw - rect.w;
		if (rect.y + rect.h > dh) rect.y = dh - rect.h;
		if (rect.x < 0) rect.x = 0;
		if (rect.y < 0) rect.y = 0;
	}
	win->wid.x = rect.x;
	win->wid.y = rect.y;
	win->wid.w = rect.w;
	win->wid.h = rect.h;
	// From now on ShowNow keeps this geometry instead of centring the window.
	win->hasGeometry = true;
	AG_WindowUpdate(win);
	return 0;
}

void AG_WindowProcessFocusChange() {
	ag_window* win = agWindowToFocus;
	// The request is used up even if it is refused, so a window that is not yet visible loses it.
	// Callers that want a new window focused must run the show queue first.
	agWindowToFocus = nullptr;
	if (win && win->visible && !win->detached) {
		FocusNow(win);
	}
}

void AG_WindowProcessShowQueue() {
	for (ag_window* win = TakeQueue(agContext->window.showQueue); win;) {
		// The link and the bit are cleared before ShowNow so that an event handler can queue the
		// same window again.
		ag_window* next = win->showNext;
		win->showNext = nullptr;
		win->queued &= ~QUEUED_SHOW;
		ShowNow(win);
		win = next;
	}
}

void AG_WindowProcessHideQueue() {
	for (ag_window* win = TakeQueue(agContext->window.hideQueue); win;) {
		ag_window* next = win->hideNext;
		win->hideNext = nullptr;
		win->queued &= ~QUEUED_HIDE;
		HideNow(win);
		win = next;
	}
}

void AG_WindowProcessDetachQueue() {
	for (ag_window* win = TakeQueue(agContext->window.detachQueue); win;) {
		ag_window* next = win->detachNext;
		win->detachNext = nullptr;
		win->queued &= ~QUEUED_DETACH;
		// The queue bit is already clear, so the Dequeue in WindowDestroy returns at once. The
		// next pointer had to be read before the window was freed.
		AG_ObjectDestroy(win);
		win = next;
	}
}

// A pending focus request is not counted, so callers test agWindowToFocus as well.
bool AG_WindowQueuesPending() {
	return agContext->window.showQueue.head || agContext->window.hideQueue.head || agContext->window.detachQueue.head;
}

void AG_WM_MouseMotion(ag_driver_sw* drv, ag_window* win, int xRel, int yRel) {
	AG_Rect r = {win->wid.x, win->wid.y, win->wid.w, win->wid.h};
	switch (drv->winop) {
	case AG_WINOP_MOVE:
		r.x += xRel;
		r.y += yRel;
		break;
	case AG_WINOP_LRESIZE: {
		// The left edge follows the pointer; the right edge stays.
		const int right = r.x + r.w;
		r.w -= xRel;
		// The minimum has to be applied before x is worked out, or the right edge would move. With
		// x 100, width 50 and a motion of +30, the width stops at 32 and x becomes 150 - 32 = 118.
		if (r.w < win->minW) r.w = win->minW;
		r.x = right - r.w;
		r.h += yRel;
		break;
	}
	case AG_WINOP_RRESIZE:
		r.w += xRel;
		r.h += yRel;
		break;
	case AG_WINOP_HRESIZE: r.h += yRel; break;
	default: return;
	}
	AG_WindowSetGeometryRect(win, r, 0);
}

namespace {

struct cycle_state {
	ag_widget* current;
	ag_widget* first;
	ag_widget* last;
	ag_widget* before; // the candidate just before the current one
	ag_widget* after;  // the candidate just after it
	bool passed;
};

// Gathers in one walk what is needed for either direction. With A, B, C and B current, it records
// first A, last C, before A and after C. The current widget is not a candidate itself, and nested
// windows are left out.
int CycleVisit(ag_widget* w, void* arg) {
	cycle_state* s = static_cast<cycle_state*>(arg);
	if (w == s->current) {
		s->passed = true;
		return 0;
	}
	if (!(w->flags & AG_WIDGET_FOCUSABLE) || !(w->flags & AG_WIDGET_VISIBLE) || (w->flags & AG_WIDGET_HIDE) ||
		AG_WidgetDisabled(w) || AG_OfClass(w, "AG_Widget:AG_Window:*")) {
		return 0;
	}
	if (!s->first) s->first = w;
	s->last = w;
	if (!s->passed) {
		s->before = w;
	} else if (!s->after) {
		s->after = w;
	}
	return 0;
}

}

void AG_WindowCycleFocus(ag_window* win, bool reverse) {
	cycle_state s = {win->focused, nullptr, nullptr, nullptr, nullptr, false};
	AG_WidgetWalk(win, CycleVisit, &s);
	ag_widget* next;
	if (reverse) {
		// Without a neighbour on the wanted side the focus wraps round to the far end, which also
		// serves a window with nothing focused yet. If no other widget qualifies, next is null and
		// the focus stays.
		next = s.current && s.before ? s.before : s.last;
	} else {
		next = s.current && s.after ? s.after : s.first;
	}
	if (next && next != win->focused) {
		AG_WidgetFocus(next);
	}
}

ag_window* AG_WindowTopmostVisible(ag_window* except) {
	if (!agDriverSw) {
		return nullptr;
	}
	for (ag_object* o = agDriverSw->drv.obj.lastChild; o; o = o->prev) {
		// The cast relies on the driver's children being windows.
		ag_window* win = reinterpret_cast<ag_window*>(o);
		if (win != except && win->visible && !win->parentWin && !(win->flags & AG_WINDOW_DENYFOCUS)) {
			return win;
		}
	}
	return nullptr;
}

// Drops the pointers without posting events or choosing a successor, unlike HideNow. The driver
// fields can be cleared only while the window still hangs under the driver.
void AG_WindowForget(ag_window* win) {
	Dequeue(agContext->window.showQueue, win);
	Dequeue(agContext->window.hideQueue, win);
	ModalRemove(win);
	if (agWindowToFocus == win) {
		agWindowToFocus = nullptr;
	}
	if (agWindowFocused == win) {
		agWindowFocused = nullptr;
	}
	if (ag_driver_sw* sw = SwOfWindow(win)) {
		if (sw->winSelected == win) {
			sw->winSelected = nullptr;
			sw->winop = AG_WINOP_NONE;
		}
		if (sw->winLastKeydown == win) {
			sw->winLastKeydown = nullptr;
		}
	}
}

void AG_WindowClosePopups(ag_window* win) {
	++agPressSerial;
	enum { MAX_CLOSING = 32 };
	// Popups are collected before any is closed, because a close handler may detach windows and so
	// change the lists being walked.
	ag_window* closing[MAX_CLOSING];
	int n = 0;
	for (ag_window* sub = win->subFirst; sub && n < MAX_CLOSING; sub = sub->subNext) {
		if ((sub->flags & AG_WINDOW_POPUP) && !sub->detached) {
			closing[n++] = sub;
		}
	}
	if (ag_object* parent = win->wid.obj.parent; parent && !AG_ObjectIsWidget(parent)) {
		for (ag_object* o = parent->firstChild; o && n < MAX_CLOSING; o = o->next) {
			ag_window* other = reinterpret_cast<ag_window*>(o);
			if (other != win && !other->parentWin && (other->flags & AG_WINDOW_POPUP) && !other->detached) {
				closing[n++] = other;
			}
		}
	}
	for (int i = 0; i < n; ++i) {
		// Closing an earlier popup may have taken a later one with it, as AG_WindowDetach does
		// with sub-windows.
		if (!AG_ObjectIsDestroyed(closing[i]) && !closing[i]->detached) {
			AG_PostEvent(nullptr, closing[i], agEvents::WindowClose);
		}
	}
}
