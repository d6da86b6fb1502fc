/*
 * Implements the behaviour shared by widgets: layout, drawing, style, focus, visibility, mapped
 * surfaces and drawing helpers. Layout runs from parent to child, because AG_WidgetSizeAlloc
 * builds a widget's absolute rectangles and visible flag from those already stored in its parent;
 * drawing and hit tests then read the stored results. A change that needs a new layout only leaves
 * a flag, which the window's next AG_WidgetDraw collects. The drawing helpers add the rView origin
 * to widget-relative coordinates and go through the driver's operation table, doing nothing when
 * there is no driver.
 */
#include "ui/toolkit/widget.h"

#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/combo.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/menu.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"

#include <cstring>

namespace {

void WidgetInit(void* obj) {
	ag_widget* w = static_cast<ag_widget*>(obj);
	w->flags = 0;
}

// The driver recorded by layout wins. Before the first layout under a window w->drv may be unset,
// so the global agDriverSw stands in, and the result is null when neither exists.
ag_driver* DriverOf(ag_widget* w) {
	if (w->drv) {
		return w->drv;
	}
	return agDriverSw ? &agDriverSw->drv : nullptr;
}

// The driver's class doubles as its table of operations. Callers must test for null, which means
// there is no driver to draw with or to delete textures from.
ag_driver_class* OpsOf(ag_widget* w) {
	ag_driver* drv = DriverOf(w);
	return drv ? static_cast<ag_driver_class*>(drv->obj.cls) : nullptr;
}

// Textures can only be deleted while a driver exists, but surfaces and the font reference are
// released either way. NODUP surfaces belong to the caller and are left alone. Clearing the
// pointers and the count leaves nothing behind that could be released twice.
void WidgetDestroy(void* obj) {
	ag_widget* w = static_cast<ag_widget*>(obj);
	ag_driver_class* ops = OpsOf(w);
	for (int i = 0; i < w->nSurfaces; ++i) {
		ag_widget_surface& slot = w->surfaces[i];
		if (slot.texture && ops && ops->DeleteTexture) {
			ops->DeleteTexture(DriverOf(w), slot.texture);
		}
		if (slot.surface && !(slot.flags & AG_WIDGET_SURFACE_NODUP)) {
			AG_SurfaceFree(slot.surface);
		}
	}
	AG_Free(w->surfaces);
	w->surfaces = nullptr;
	w->nSurfaces = 0;
	if (w->font) {
		AG_UnusedFont(w->font);
		w->font = nullptr;
	}
}

void WidgetSizeRequest(void*, ag_size_req* r) {
	r->w = 0;
	r->h = 0;
}

int WidgetSizeAllocate(void*, const ag_size_alloc*) {
	return 0;
}

AG_Rect2 MakeRect2(int x, int y, int w, int h) {
	return AG_Rect2{x, y, w, h, x + w, y + h};
}

// Disjoint rectangles give zero size, not a negative one: spans 0..10 and 20..30 yield x1 = 20 and
// x2 = 10, which is raised to 20, so the width is 0.
AG_Rect2 Intersect(const AG_Rect2& a, const AG_Rect2& b) {
	const int x1 = a.x1 > b.x1 ? a.x1 : b.x1;
	const int y1 = a.y1 > b.y1 ? a.y1 : b.y1;
	int x2 = a.x2 < b.x2 ? a.x2 : b.x2;
	int y2 = a.y2 < b.y2 ? a.y2 : b.y2;
	if (x2 < x1) x2 = x1;
	if (y2 < y1) y2 = y1;
	return MakeRect2(x1, y1, x2 - x1, y2 - y1);
}

bool Meets(const AG_Rect2& a, const AG_Rect2& b) {
	return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// Must run while obj->parent is still set, since both the window test here and the search in
// AG_WidgetForget follow parent links. A window whose parent is not a widget takes the window
// path; other widgets only need their window's focus cleared.
void UnlinkHook(ag_object* obj) {
	if (!AG_ObjectIsWidget(obj)) {
		return;
	}
	if (AG_OfClass(obj, "AG_Widget:AG_Window:*") && obj->parent && !AG_ObjectIsWidget(obj->parent)) {
		AG_WindowForget(reinterpret_cast<ag_window*>(obj));
		return;
	}
	AG_WidgetForget(reinterpret_cast<ag_widget*>(obj));
}

// Only marks the window dirty and asks for no layout. A widget outside a window is ignored.
void RedrawHook(ag_object* obj) {
	if (!AG_ObjectIsWidget(obj)) {
		return;
	}
	if (ag_window* win = AG_WidgetParentWindow(obj)) {
		win->dirty = 1;
	}
}

}

// Defaults for the base class: it asks for 0 by 0 and accepts whatever allocation it is given.
ag_widget_class agWidgetClass = {
	{"AG_Widget", sizeof(ag_widget), {1, 0}, WidgetInit, nullptr, WidgetDestroy, nullptr, nullptr, nullptr, {}},
	nullptr, WidgetSizeRequest, WidgetSizeAllocate};

// Classes already registered are skipped, so a repeated call is harmless to them. On failure it
// returns at once: classes registered so far stay registered and the two hooks are not installed.
// The cast from void* relies on each class structure starting with its ag_object_class.
int AG_InitWidgetClasses() {
	void* classes[] = {&agWidgetClass, &agBoxClass, &agLabelClass, &agSeparatorClass, &agWindowClass, &agCheckboxClass, &agEditableClass,
		&agTextboxClass, &agTlistClass, &agComboClass, &agMenuItemClass, &agMenuViewClass};
	for (void* cls : classes) {
		if (!static_cast<ag_object_class*>(cls)->pvt.registered && AG_RegisterClass(cls) == -1) {
			return -1;
		}
	}
	agObjectUnlinkHook = UnlinkHook;
	AG_SetRedrawFunc(RedrawHook);
	return 0;
}

bool AG_ObjectIsWidget(const void* obj) {
	const ag_object* o = static_cast<const ag_object*>(obj);
	return o && o->cls && o->cls->pvt.isWidget;
}

// The climb starts at the widget itself, so a window finds itself, and it ends at the first object
// that is not a widget, such as the driver above a window.
ag_window* AG_WidgetParentWindow(void* widget) {
	for (ag_object* o = static_cast<ag_object*>(widget); o && AG_ObjectIsWidget(o); o = o->parent) {
		if (AG_OfClass(o, "AG_Widget:AG_Window:*")) {
			return reinterpret_cast<ag_window*>(o);
		}
	}
	return nullptr;
}

// A window reports no parent even when it has one, which makes AG_WidgetSizeAlloc treat its
// position as absolute.
ag_widget* AG_WidgetParentWidget(void* widget) {
	ag_object* o = static_cast<ag_object*>(widget);
	if (AG_OfClass(o, "AG_Widget:AG_Window:*")) {
		return nullptr;
	}
	return o->parent && AG_ObjectIsWidget(o->parent) ? reinterpret_cast<ag_widget*>(o->parent) : nullptr;
}

void AG_WidgetSizeReq(void* widget, ag_size_req* request) {
	ag_widget* w = AGWIDGET(widget);
	// The first size request may come before a style was resolved, and a class may need the font
	// to measure its text.
	if (!w->font) {
		AG_WidgetUpdateStyle(w);
	}
	// Zeroed first so that a class without SizeRequest, or one that leaves a field untouched,
	// reports 0 and not the caller's old contents.
	request->w = 0;
	request->h = 0;
	auto* cls = static_cast<ag_widget_class*>(w->obj.cls);
	if (cls->SizeRequest) {
		cls->SizeRequest(w, request);
	}
}

// The parent must have been allocated first, since its rView, rSens and visible flag are inputs
// here. Negative sizes are raised to 0 in the caller's structure, so the class sees the corrected
// values too. The position and rectangles stay stored even when the class refuses.
int AG_WidgetSizeAlloc(void* widget, ag_size_alloc* a) {
	ag_widget* w = AGWIDGET(widget);
	if (a->w < 0) a->w = 0;
	if (a->h < 0) a->h = 0;
	w->x = a->x;
	w->y = a->y;
	w->w = a->w;
	w->h = a->h;
	w->parent = AG_WidgetParentWidget(w);
	w->window = AG_WidgetParentWindow(w);
	// Caches the driver for DriverOf. This applies only when the window's parent is a non-widget
	// object, which is taken to be the driver.
	if (w->window && w->window->wid.obj.parent && !AG_ObjectIsWidget(w->window->wid.obj.parent)) {
		w->drv = reinterpret_cast<ag_driver*>(w->window->wid.obj.parent);
		w->drvOps = static_cast<ag_driver_class*>(w->drv->obj.cls);
	}
	bool visible;
	if (w->parent) {
		// With the parent's rView starting at x = 100 and its rSens ending at 140, a child at x =
		// 10 with width 50 gets rView 110..160 and rSens 110..140. Since rSens is cut by the
		// parent's rSens, limits set higher up carry down.
		w->rView = MakeRect2(w->parent->rView.x1 + a->x, w->parent->rView.y1 + a->y, a->w, a->h);
		w->rSens = Intersect(w->rView, w->parent->rSens);
		visible = (w->parent->flags & AG_WIDGET_VISIBLE) && !(w->flags & AG_WIDGET_HIDE) &&
			Meets(w->rView, w->parent->rView);
	} else {
		w->rView = MakeRect2(a->x, a->y, a->w, a->h);
		w->rSens = w->rView;
		visible = w->window && w->window->visible && !(w->flags & AG_WIDGET_HIDE);
	}
	// The flags must be settled before SizeAllocate runs, because a class placing its children
	// from there has them read this widget's visible flag. Undersize is cleared on each pass, so a
	// widget that was refused room earlier can recover.
	w->flags = visible ? (w->flags | AG_WIDGET_VISIBLE) : (w->flags & ~AG_WIDGET_VISIBLE);
	w->flags &= ~AG_WIDGET_UNDERSIZE;
	auto* cls = static_cast<ag_widget_class*>(w->obj.cls);
	if (cls->SizeAllocate && cls->SizeAllocate(w, a) == -1) {
		w->flags |= AG_WIDGET_UNDERSIZE;
		return -1;
	}
	return 0;
}

namespace {

// Returns 0 even after a hit so the walk goes on and clears the remaining requests. Several
// requests in one window thus lead to a single update.
int ClearUpdateFlag(ag_widget* w, void* found) {
	if (w->flags & AG_WIDGET_UPDATE_WINDOW) {
		w->flags &= ~AG_WIDGET_UPDATE_WINDOW;
		*static_cast<bool*>(found) = true;
	}
	return 0;
}

}

void AG_WidgetDraw(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	if (!agRenderingContext || !w) {
		return;
	}
	// Pending layout requests are served before the flag test below, as a layout may change
	// whether the window is visible or undersize. Only a window at the top of the walk does this,
	// not each widget drawn.
	if (AG_OfClass(w, "AG_Widget:AG_Window:*") && !AG_WidgetParentWidget(w)) {
		bool found = false;
		AG_WidgetWalk(w, ClearUpdateFlag, &found);
		if (found) {
			AG_WindowUpdate(reinterpret_cast<ag_window*>(w));
		}
	}
	if ((w->flags & (AG_WIDGET_HIDE | AG_WIDGET_UNDERSIZE)) || !(w->flags & AG_WIDGET_VISIBLE)) {
		return;
	}
	auto* cls = static_cast<ag_widget_class*>(w->obj.cls);
	if (cls->Draw) {
		cls->Draw(w);
	}
}

void AG_WidgetUpdateStyle(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	AG_StyleResolve(w, nullptr, &w->style);
	const ag_font* had = w->font;
	// The font is fetched again only when size, flags or face differ from the resolved style, so
	// an unchanged style posts no event.
	const bool same = had && had->size == w->style.fontSize && had->flags == w->style.fontFlags &&
		std::strcmp(had->face, w->style.fontFamily) == 0;
	if (!same) {
		ag_font* font = AG_FetchFont(w->style.fontFamily[0] ? w->style.fontFamily : nullptr, w->style.fontSize,
			static_cast<int>(w->style.fontFlags));
		// The old reference is dropped only once the new font is in hand; a failed fetch keeps the
		// old font. From here `had` serves only as a null test, since its font may be gone. A
		// widget getting its first font posts no font-changed event.
		if (font) {
			if (w->font) {
				AG_UnusedFont(w->font);
			}
			w->font = font;
			if (had) {
				AG_PostEvent(nullptr, w, agEvents::FontChanged);
			}
		}
	}
	for (ag_object* child = w->obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			AG_WidgetUpdateStyle(child);
		}
	}
}

// Does no layout itself; the flag waits until AG_WidgetDraw runs on the window.
void AG_WidgetUpdate(void* widget) {
	AGWIDGET(widget)->flags |= AG_WIDGET_UPDATE_WINDOW;
}

bool AG_WidgetIsFocused(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	ag_window* win = AG_WidgetParentWindow(w);
	if (!win || win != agWindowFocused) {
		return false;
	}
	// A window counts as focused whichever of its widgets holds the focus.
	return reinterpret_cast<ag_widget*>(win) == w || win->focused == w;
}

// Focusing a window only brings the focus to it and keeps its remembered widget. Any other widget
// must be focusable and have no disabled ancestor, or 0 is returned and nothing changes. Asking
// again for the widget that already has the focus posts no events but still focuses the window.
int AG_WidgetFocus(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	ag_window* win = AG_WidgetParentWindow(w);
	if (!win) {
		return 0;
	}
	if (reinterpret_cast<ag_widget*>(win) != w) {
		if (!(w->flags & AG_WIDGET_FOCUSABLE) || AG_WidgetDisabled(w)) {
			return 0;
		}
		if (win->focused != w) {
			ag_widget* old = win->focused;
			// The new focus is recorded before either event is posted, so a handler that looks at
			// win->focused finds the new widget. The loser is told before the winner.
			win->focused = w;
			w->flags |= AG_WIDGET_FOCUSED;
			if (old) {
				old->flags &= ~AG_WIDGET_FOCUSED;
				AG_PostEvent(nullptr, old, agEvents::WidgetLostFocus);
			}
			AG_PostEvent(nullptr, w, agEvents::WidgetGainFocus);
		}
	}
	AG_WindowFocus(win);
	return 1;
}

void AG_WidgetUnfocus(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	ag_window* win = AG_WidgetParentWindow(w);
	if (win && win->focused == w) {
		win->focused = nullptr;
		w->flags &= ~AG_WIDGET_FOCUSED;
		AG_PostEvent(nullptr, w, agEvents::WidgetLostFocus);
	}
}

void AG_WidgetSetFocusable(void* widget, int on) {
	ag_widget* w = AGWIDGET(widget);
	if (on) {
		w->flags |= AG_WIDGET_FOCUSABLE;
	} else {
		w->flags &= ~AG_WIDGET_FOCUSABLE;
		// A widget that can no longer take the focus must not keep it. This does nothing if it was
		// not the focused one.
		AG_WidgetUnfocus(w);
	}
}

void AG_WidgetEnable(void* widget) {
	AGWIDGET(widget)->flags &= ~AG_WIDGET_DISABLED;
}

void AG_WidgetDisable(void* widget) {
	AGWIDGET(widget)->flags |= AG_WIDGET_DISABLED;
}

// Computed by climbing the tree on each call, not copied into the children. Enabling a parent
// therefore leaves a child disabled if the child carries the flag itself.
bool AG_WidgetDisabled(void* widget) {
	for (ag_object* o = static_cast<ag_object*>(widget); o && AG_ObjectIsWidget(o); o = o->parent) {
		if (reinterpret_cast<ag_widget*>(o)->flags & AG_WIDGET_DISABLED) {
			return true;
		}
	}
	return false;
}

namespace {

// shownEvent: the event (agEvents::WidgetShown or WidgetHidden).
int PostShown(ag_widget* w, void* shownEvent) {
	AG_PostEvent(nullptr, w, *static_cast<const ag_event_def<>*>(shownEvent));
	return 0;
}

}

// Clears only the hide flag. The visible flag returns with the layout requested here, which checks
// the parent and the rectangles again. With the window not shown, no events are posted and no
// layout is requested.
void AG_WidgetShow(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	if (!(w->flags & AG_WIDGET_HIDE)) {
		return;
	}
	w->flags &= ~AG_WIDGET_HIDE;
	ag_window* win = AG_WidgetParentWindow(w);
	if (win && win->visible) {
		AG_WidgetWalk(w, PostShown, const_cast<ag_event_def<>*>(&agEvents::WidgetShown));
		AG_WidgetUpdate(w);
	}
}

void AG_WidgetHide(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	if (w->flags & AG_WIDGET_HIDE) {
		return;
	}
	w->flags |= AG_WIDGET_HIDE;
	// Cleared at once so the widget is skipped by drawing before the next layout. Descendants keep
	// their own visible flag until then.
	w->flags &= ~AG_WIDGET_VISIBLE;
	ag_window* win = AG_WidgetParentWindow(w);
	if (win && win->visible) {
		AG_WidgetWalk(w, PostShown, const_cast<ag_event_def<>*>(&agEvents::WidgetHidden));
		AG_WidgetUpdate(w);
	}
}

bool AG_WidgetVisible(void* widget) {
	return (AGWIDGET(widget)->flags & AG_WIDGET_VISIBLE) != 0;
}

// The right and bottom edges are outside: a span of 10..20 contains 10 but not 20, so neighbours
// never both claim a point and an empty rectangle contains none.
bool AG_WidgetSensitive(void* widget, int x, int y) {
	const AG_Rect2& r = AGWIDGET(widget)->rSens;
	return x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
}

// The next sibling is read after the call for a child returns, so `fn` must not unlink or free the
// widget it is given. Children that are not widgets are skipped together with whatever is below
// them.
int AG_WidgetWalk(void* widget, int (*fn)(ag_widget* widget, void* arg), void* arg) {
	ag_widget* w = AGWIDGET(widget);
	if (const int stop = fn(w, arg)) {
		return stop;
	}
	for (ag_object* child = w->obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			if (const int stop = AG_WidgetWalk(child, fn, arg)) {
				return stop;
			}
		}
	}
	return 0;
}

void AG_WidgetForget(ag_widget* w) {
	ag_window* win = AG_WidgetParentWindow(w);
	if (!win || reinterpret_cast<ag_widget*>(win) == w) {
		return;
	}
	// Climbs from the focused widget to see whether `w` is that widget or one of its ancestors,
	// because removing a container takes the focused descendant with it. No lost-focus event is
	// posted.
	for (ag_object* o = win->focused ? &win->focused->obj : nullptr; o; o = o->parent) {
		if (o == &w->obj) {
			win->focused->flags &= ~AG_WIDGET_FOCUSED;
			win->focused = nullptr;
			break;
		}
	}
}

// ---- mapped surfaces ----

namespace {

// Growing the array may move it, so a pointer obtained from Slot must not be kept across a
// mapping. Texture 0 means not uploaded yet.
int MapSurface(ag_widget* w, AG_Surface* surface, unsigned flags) {
	// Indices stay valid for the widget's life: slots are never reused.
	w->surfaces = static_cast<ag_widget_surface*>(
		AG_Realloc(w->surfaces, sizeof(ag_widget_surface) * static_cast<size_t>(w->nSurfaces + 1)));
	const int index = w->nSurfaces++;
	w->surfaces[index] = ag_widget_surface{surface, 0, {0.0f, 0.0f, 1.0f, 1.0f}, flags};
	return index;
}

ag_widget_surface* Slot(ag_widget* w, int index) {
	return index >= 0 && index < w->nSurfaces ? &w->surfaces[index] : nullptr;
}

}

int AG_WidgetMapSurface(void* widget, AG_Surface* surface) {
	return MapSurface(AGWIDGET(widget), surface, 0);
}

int AG_WidgetMapSurfaceNODUP(void* widget, AG_Surface* surface) {
	return MapSurface(AGWIDGET(widget), surface, AG_WIDGET_SURFACE_NODUP);
}

// The texture is dropped even when the same surface is passed again, which makes this the way to
// show changed pixels: the next blit uploads afresh. An index out of range is ignored.
void AG_WidgetReplaceSurface(void* widget, int index, AG_Surface* surface) {
	ag_widget* w = AGWIDGET(widget);
	ag_widget_surface* slot = Slot(w, index);
	if (!slot) {
		return;
	}
	if (slot->texture) {
		if (ag_driver_class* ops = OpsOf(w)) {
			ops->DeleteTexture(DriverOf(w), slot->texture);
		}
		slot->texture = 0;
	}
	if (slot->surface && slot->surface != surface && !(slot->flags & AG_WIDGET_SURFACE_NODUP)) {
		AG_SurfaceFree(slot->surface);
	}
	slot->surface = surface;
	// Clearing the flags makes the widget the owner of the replacement, even in a slot that was
	// mapped NODUP.
	slot->flags = 0;
}

// The slot stays in place, empty, so other indices keep their meaning and blitting this one draws
// nothing.
void AG_WidgetUnmapSurface(void* widget, int index) {
	AG_WidgetReplaceSurface(widget, index, nullptr);
}

void AG_WidgetBlitSurface(void* widget, int index, int x, int y) {
	ag_widget* w = AGWIDGET(widget);
	ag_widget_surface* slot = Slot(w, index);
	ag_driver_class* ops = OpsOf(w);
	if (!slot || !slot->surface || !ops) {
		return;
	}
	if (!slot->texture) {
		ops->UploadTexture(DriverOf(w), &slot->texture, slot->surface, &slot->texcoord);
	}
	ops->BlitSurfaceFrom(DriverOf(w), w, w, index, nullptr, w->rView.x1 + x, w->rView.y1 + y);
}

void AG_WidgetBlit(void* widget, AG_Surface* surface, int x, int y) {
	ag_widget* w = AGWIDGET(widget);
	if (ag_driver_class* ops = OpsOf(w)) {
		ops->BlitSurface(DriverOf(w), w, surface, w->rView.x1 + x, w->rView.y1 + y);
	}
}

namespace {

// The surfaces stay mapped, so AG_WidgetBlitSurface finds texture 0 and uploads them again.
int ZeroTextures(ag_widget* w, void*) {
	for (int i = 0; i < w->nSurfaces; ++i) {
		w->surfaces[i].texture = 0;
	}
	return 0;
}

}

void AG_ForgetTextures() {
	if (agDriverSw) {
		for (ag_object* win = agDriverSw->drv.obj.firstChild; win; win = win->next) {
			AG_WidgetWalk(win, ZeroTextures, nullptr);
		}
	}
	AG_ForgetGlyphTextures();
}

// ---- drawing helpers ----

void AG_PushClipRect(void* widget, const AG_Rect* rect) {
	ag_widget* w = AGWIDGET(widget);
	ag_driver_class* ops = OpsOf(w);
	if (!ops) {
		return;
	}
	// Clipping against rSens keeps a child from drawing outside its ancestors. An empty result is
	// still pushed, so each push can be matched by one AG_PopClipRect.
	const AG_Rect2 r = Intersect(MakeRect2(w->rView.x1 + rect->x, w->rView.y1 + rect->y, rect->w, rect->h), w->rSens);
	const AG_Rect clip = {r.x1, r.y1, r.w, r.h};
	ops->PushClipRect(DriverOf(w), &clip);
}

void AG_PopClipRect(void* widget) {
	ag_widget* w = AGWIDGET(widget);
	if (ag_driver_class* ops = OpsOf(w)) {
		ops->PopClipRect(DriverOf(w));
	}
}

void AG_DrawRect(void* widget, const AG_Rect* rect, AG_Color color) {
	ag_widget* w = AGWIDGET(widget);
	ag_driver_class* ops = OpsOf(w);
	if (!ops) {
		return;
	}
	const AG_Rect r = {w->rView.x1 + rect->x, w->rView.y1 + rect->y, rect->w, rect->h};
	if (color.a < 255) {
		ops->DrawRectBlended(DriverOf(w), &r, color, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
	} else {
		ops->DrawRectFilled(DriverOf(w), &r, color);
	}
}

void AG_DrawLineH(void* widget, int x1, int x2, int y, AG_Color color) {
	ag_widget* w = AGWIDGET(widget);
	if (ag_driver_class* ops = OpsOf(w)) {
		ops->DrawLineH(DriverOf(w), w->rView.x1 + x1, w->rView.x1 + x2, w->rView.y1 + y, color);
	}
}

void AG_DrawLineV(void* widget, int x, int y1, int y2, AG_Color color) {
	ag_widget* w = AGWIDGET(widget);
	if (ag_driver_class* ops = OpsOf(w)) {
		ops->DrawLineV(DriverOf(w), w->rView.x1 + x, w->rView.y1 + y1, w->rView.y1 + y2, color);
	}
}

namespace {

// Takes widget-relative ends and handles only horizontal and vertical lines: in the opaque case,
// unequal y values mean vertical and x2 is ignored.
void FrameLine(ag_widget* w, ag_driver_class* ops, int x1, int y1, int x2, int y2, AG_Color color) {
	x1 += w->rView.x1;
	x2 += w->rView.x1;
	y1 += w->rView.y1;
	y2 += w->rView.y1;
	if (color.a < 255) {
		ops->DrawLineBlended(DriverOf(w), x1, y1, x2, y2, color, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
	} else if (y1 == y2) {
		ops->DrawLineH(DriverOf(w), x1, x2, y1, color);
	} else {
		ops->DrawLineV(DriverOf(w), x1, y1, y2, color);
	}
}

}

// Only the sign of z matters; its size has no effect. A sunken frame is the raised one with the
// light and dark shades swapped.
void AG_DrawFrame(void* widget, const AG_Rect* rect, int z, AG_Color color) {
	ag_widget* w = AGWIDGET(widget);
	ag_driver_class* ops = OpsOf(w);
	if (!ops || z == 0 || rect->w <= 0 || rect->h <= 0) {
		return;
	}
	AG_Color lit = AG_ColorShift(color, AG_SHIFT_HIGH);
	AG_Color shade = AG_ColorShift(color, AG_SHIFT_LOW);
	if (z < 0) {
		const AG_Color swap = lit;
		lit = shade;
		shade = swap;
	}
	// The far edges are the last pixels inside the rectangle: x = 0 with w = 10 puts the sides at
	// 0 and 9.
	const int x1 = rect->x, y1 = rect->y, x2 = rect->x + rect->w - 1, y2 = rect->y + rect->h - 1;
	FrameLine(w, ops, x1, y1, x2, y1, lit);
	FrameLine(w, ops, x1, y1, x1, y2, lit);
	FrameLine(w, ops, x1, y2, x2, y2, shade);
	FrameLine(w, ops, x2, y1, x2, y2, shade);
}

// The frame is shaded from the original colour, not from the shifted fill. With z = 0 the plain
// colour is filled and AG_DrawFrame adds nothing.
void AG_DrawBox(void* widget, const AG_Rect* rect, int z, AG_Color color) {
	const AG_Color fill = z > 0 ? AG_ColorShift(color, AG_SHIFT_RAISED) : z < 0 ? AG_ColorShift(color, AG_SHIFT_SUNK) : color;
	AG_DrawRect(widget, rect, fill);
	AG_DrawFrame(widget, rect, z, color);
}

void AG_DrawArrowDown(void* widget, int x, int y, int h, AG_Color color) {
	ag_widget* w = AGWIDGET(widget);
	if (ag_driver_class* ops = OpsOf(w)) {
		AG_Color colors[1] = {color};
		ops->DrawArrowDown(DriverOf(w), w->rView.x1 + x, w->rView.y1 + y, h, colors);
	}
}
