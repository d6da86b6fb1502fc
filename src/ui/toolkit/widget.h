#pragma once
/*
  Widgets: objects that take room in a window, draw and take input.

  Layout runs in two passes. AG_WidgetSizeReq asks a widget for the size it
  wants; AG_WidgetSizeAlloc gives it a rectangle relative to its parent and
  computes the absolute view rectangle rView and the sensitive rectangle
  rSens (rView clipped to every ancestor), then lets the class place its
  children. A class that refuses its allocation (returns -1) is flagged
  undersize and is not drawn.

  State:
  - visible (AG_WIDGET_VISIBLE) = its window is shown, no ancestor is
    hidden and its view meets its parent's; recomputed at every layout.
  - disabled: the widget or an ancestor carries AG_WIDGET_DISABLED.
  - focus: a window remembers one focused widget; only focusable widgets
    take it. AG_WidgetIsFocused means focused inside the focused window.

  Drawing: AG_WidgetDraw does nothing unless agRenderingContext is set, and
  skips hidden, invisible and undersize widgets. Containers draw their
  children from their own Draw. The helpers below take coordinates relative
  to the widget and clip to its sensitive rectangle.

  Mapped surfaces: a widget keeps numbered surfaces with their texture
  numbers; a surface is uploaded at its first blit. Replacing or unmapping
  one deletes its texture; destroying the widget deletes them all.

  Game thread for layout and drawing; main thread for input handlers.
*/
#include "ui/toolkit/driver.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/variable.h"

enum {
	AG_WIDGET_FOCUSABLE = 0x1,
	AG_WIDGET_FOCUSED = 0x2,
	AG_WIDGET_UNFOCUSED_MOTION = 0x4,
	AG_WIDGET_UNFOCUSED_BUTTONUP = 0x8,
	AG_WIDGET_UNFOCUSED_BUTTONDOWN = 0x10,
	AG_WIDGET_VISIBLE = 0x20,
	AG_WIDGET_HFILL = 0x40,
	AG_WIDGET_VFILL = 0x80,
	AG_WIDGET_DISABLED = 0x100,
	AG_WIDGET_HIDE = 0x200,
	AG_WIDGET_MOUSEOVER = 0x400,
	AG_WIDGET_UNDERSIZE = 0x4000,
	AG_WIDGET_UNFOCUSED_KEYDOWN = 0x10000,
	AG_WIDGET_UNFOCUSED_KEYUP = 0x20000,
	AG_WIDGET_TABLE_EMBEDDABLE = 0x80000,
	AG_WIDGET_UPDATE_WINDOW = 0x100000,
	AG_WIDGET_USE_TEXT = 0x400000,
	AG_WIDGET_USE_MOUSEOVER = 0x800000,
	AG_WIDGET_EXPAND = AG_WIDGET_HFILL | AG_WIDGET_VFILL,
};

struct ag_size_req {
	int w, h;
};
struct ag_size_alloc {
	int w, h;
	int x, y;
};
using AG_SizeReq = ag_size_req;
using AG_SizeAlloc = ag_size_alloc;

// A rectangle with both corners: x2 = x1 + w, y2 = y1 + h.
struct AG_Rect2 {
	int x1, y1, w, h, x2, y2;
};

enum { AG_WIDGET_SURFACE_NODUP = 0x1 }; // mapped surface owned by the caller

struct ag_widget_surface {
	AG_Surface* surface;
	unsigned texture;
	AG_TexCoord texcoord;
	unsigned flags;
};

struct ag_widget {
	ag_object obj;
	unsigned flags;
	int x, y, w, h; // relative to the parent widget
	AG_Rect2 rView; // absolute
	AG_Rect2 rSens; // rView clipped to the ancestors
	ag_widget* parent; // the parent widget (null for a window)
	ag_window* window;
	ag_driver* drv;
	ag_driver_class* drvOps;
	ag_font* font; // a reference taken by the style update
	ag_style_values style;
	ag_widget_surface* surfaces;
	int nSurfaces;
};
using AG_Widget = ag_widget;

extern ag_widget_class agWidgetClass;

#define AGWIDGET(p) (reinterpret_cast<ag_widget*>(p))

// Registers agWidgetClass and the stock widgets (AG_InitGUI).
int AG_InitWidgetClasses();

bool AG_ObjectIsWidget(const void* obj);
// The window holding the widget (itself for a window), or null.
ag_window* AG_WidgetParentWindow(void* widget);
ag_widget* AG_WidgetParentWidget(void* widget);

void AG_WidgetSizeReq(void* widget, ag_size_req* request);
// 0, or -1 when the widget refused (it is then undersize).
int AG_WidgetSizeAlloc(void* widget, ag_size_alloc* allocation);
void AG_WidgetDraw(void* widget);
// Re-resolves the fonts and colours of the widget and its descendants,
// posting "font-changed" where the font changed.
void AG_WidgetUpdateStyle(void* widget);
// Asks for a layout of the widget's window before it is drawn next.
void AG_WidgetUpdate(void* widget);

bool AG_WidgetIsFocused(void* widget);
// 1 when the widget took the focus.
int AG_WidgetFocus(void* widget);
void AG_WidgetUnfocus(void* widget);
void AG_WidgetSetFocusable(void* widget, int on);
void AG_WidgetEnable(void* widget);
void AG_WidgetDisable(void* widget);
bool AG_WidgetDisabled(void* widget);
void AG_WidgetShow(void* widget);
void AG_WidgetHide(void* widget);
bool AG_WidgetVisible(void* widget);
// Absolute point inside the sensitive rectangle.
bool AG_WidgetSensitive(void* widget, int x, int y);

// ---- mapped surfaces ----
// The widget takes the surface (NODUP: the caller keeps it). Returns the index.
int AG_WidgetMapSurface(void* widget, AG_Surface* surface);
int AG_WidgetMapSurfaceNODUP(void* widget, AG_Surface* surface);
void AG_WidgetReplaceSurface(void* widget, int index, AG_Surface* surface);
void AG_WidgetUnmapSurface(void* widget, int index);
// Draws mapped surface `index` at widget-relative (x, y), uploading it first
// when it has no texture.
void AG_WidgetBlitSurface(void* widget, int index, int x, int y);
// Draws an unmapped surface at widget-relative (x, y) through a temporary texture.
void AG_WidgetBlit(void* widget, AG_Surface* surface, int x, int y);

// After the driver lost every texture (a graphics restart): zeroes the
// texture numbers of every widget of the driver's windows and of the
// cached glyphs, without deleting, so the next draw uploads afresh.
void AG_ForgetTextures();

// ---- drawing helpers (widget-relative) ----
void AG_PushClipRect(void* widget, const AG_Rect* rect);
void AG_PopClipRect(void* widget);
// Filled; blended (source alpha) below alpha 255.
void AG_DrawRect(void* widget, const AG_Rect* rect, AG_Color color);
void AG_DrawLineH(void* widget, int x1, int x2, int y, AG_Color color);
void AG_DrawLineV(void* widget, int x, int y1, int y2, AG_Color color);
// z > 0 raised (top and left high, bottom and right low), z < 0 sunken,
// 0 nothing.
void AG_DrawFrame(void* widget, const AG_Rect* rect, int z, AG_Color color);
void AG_DrawBox(void* widget, const AG_Rect* rect, int z, AG_Color color);
void AG_DrawArrowDown(void* widget, int x, int y, int h, AG_Color color);

// Calls `fn` on the widget and its widget descendants in pre-order; a
// non-zero return stops the walk and is returned.
int AG_WidgetWalk(void* widget, int (*fn)(ag_widget* widget, void* arg), void* arg);

// Unlinking a widget forgets every reference the toolkit keeps to it.
void AG_WidgetForget(ag_widget* widget);
