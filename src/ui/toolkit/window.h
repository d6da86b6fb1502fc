#pragma once
/*
  Windows: top-level widgets of the driver, their chrome, stacking, focus
  and the show, hide and detach queues.

  A window is a child object of the driver; the driver's child list is the
  stacking order (bottom first, new windows on top). Popups are windows
  with a parent window: they are kept in the parent's sub-window list too
  and are raised with it, directly above it.

  Chrome, unless flagged off: a title bar (line skip + 4 high, caption at
  x = 4, dragged to move), 1-pixel borders with a 6-pixel bottom strip whose
  ends (16 pixels) resize the corners, and a background fill. The client
  area is a vertical box (padding 0, spacing 0) of the window's widgets.
  The minimum size is 32 x (chrome + 16).

  Show, hide and detach are queued and run on the host's tick in that
  order; a detached window leaves input, drawing and its timers (and its
  widgets') at once. Showing makes
  the window visible, lays it out (at its request, centred, when it was
  never given a geometry), posts "widget-shown" to each widget and
  "window-shown", pushes a modal window on agModalWindows and asks for the
  focus unless the window denies it. Hiding reverses this; when the focused
  window hides, the topmost visible window takes the focus.

  A focus change raises the window with its sub-windows. "window-close"
  hides and detaches unless the window has its own handler.

  Game thread (tick, layout, drawing); handlers on the main thread may
  call any of these: the queues carry the work to the tick.
*/
#include "ui/toolkit/widget.h"

enum {
	AG_WINDOW_MODAL = 0x1,
	AG_WINDOW_POPUP = 0x2,
	AG_WINDOW_DENYFOCUS = 0x20,
	AG_WINDOW_NOTITLE = 0x40,
	AG_WINDOW_NOBORDERS = 0x80,
	AG_WINDOW_NOHRESIZE = 0x100,
	AG_WINDOW_NOVRESIZE = 0x200,
	AG_WINDOW_NOCLOSE = 0x400,
	AG_WINDOW_NOMINIMIZE = 0x800,
	AG_WINDOW_NOMAXIMIZE = 0x1000,
	AG_WINDOW_NOBACKGROUND = 0x8000,
	AG_WINDOW_NORESIZE = AG_WINDOW_NOHRESIZE | AG_WINDOW_NOVRESIZE,
	AG_WINDOW_PLAIN = AG_WINDOW_NOTITLE | AG_WINDOW_NOBORDERS,
};

enum {
	AG_WINDOW_CAPTION_MAX = 128,
	AG_WINDOW_BORDER = 1,
	AG_WINDOW_BOTTOM_BORDER = 6,
	AG_WINDOW_RESIZE_CONTROL = 16,
	AG_WINDOW_MIN_W = 32,
	AG_WINDOW_MIN_CLIENT_H = 16,
	AG_WINDOW_CURSOR_AREAS = 8,
	AG_MODAL_WINDOWS_MAX = 16,
};

struct ag_cursor_area {
	AG_Rect r; // window-relative
	ag_cursor* cursor;
	bool stock; // remade at each layout
};

struct ag_window {
	ag_widget wid;
	unsigned flags;
	char caption[AG_WINDOW_CAPTION_MAX];
	int dirty;
	int visible;
	ag_window* parentWin;
	ag_window* subFirst; // sub-windows, in creation order
	ag_window* subNext;
	ag_widget* focused;
	int titleHeight; // 0 without a title bar
	int borderSide;
	int wBorderBot; // bottom border height
	int wResizeCtrl;
	int minW, minH;
	bool hasGeometry;
	bool detached;
	int captionSurface; // -1 until rendered
	unsigned queued; // queue membership bits
	ag_window* showNext;
	ag_window* hideNext;
	ag_window* detachNext;
	ag_cursor_area cursorAreas[AG_WINDOW_CURSOR_AREAS];
	int nCursorAreas;
};
using AG_Window = ag_window;

struct ag_window_stack {
	ag_window* win[AG_MODAL_WINDOWS_MAX];
	int n;
};

extern ag_widget_class agWindowClass;
extern ag_window*& agWindowToFocus;
extern ag_window*& agWindowFocused;
extern ag_window_stack& agModalWindows;

// A window of the current driver; a popup flag without a parent makes a
// top-level popup. Fatal without a driver.
ag_window* AG_WindowNew(unsigned flags);
// A sub-window of `parent` (popups).
ag_window* AG_WindowNewSub(ag_window* parent, unsigned flags);
void AG_WindowSetCaptionS(ag_window* win, const char* caption);
void AG_WindowShow(ag_window* win);
void AG_WindowHide(ag_window* win);
// Leaves input and drawing at once; freed by the detach queue.
void AG_WindowDetach(ag_window* win);
void AG_WindowFocus(ag_window* win);
bool AG_WindowIsFocused(const ag_window* win);
// Lays the window out again at its current geometry.
void AG_WindowUpdate(ag_window* win);
// Sizes below the minimum are raised to it; `bounded` keeps the window
// inside the display. Returns 0.
int AG_WindowSetGeometryRect(ag_window* win, AG_Rect rect, int bounded);
// The client rectangle, window-relative.
AG_Rect AG_WindowClientRect(const ag_window* win);

void AG_WindowProcessFocusChange();
void AG_WindowProcessShowQueue();
void AG_WindowProcessHideQueue();
void AG_WindowProcessDetachQueue();
bool AG_WindowQueuesPending();

// Window-manager operations of the single-window driver.
void AG_WM_MouseMotion(ag_driver_sw* drv, ag_window* win, int xRel, int yRel);
// Opens (or reopens) the list of windows at the mouse (ui/toolkit/menu.h);
// a set agBackgroundPopupHook is called instead.
void AG_WM_BackgroundPopupMenu(ag_driver_sw* drv);
// A press that reached `win` closes (posts "window-close" to) the popups
// of `win` and every top-level popup but `win` itself. agPressSerial
// counts presses, so a widget can tell that its popup closed for the press
// it is handling.
void AG_WindowClosePopups(ag_window* win);
extern unsigned& agPressSerial;
extern void (*&agBackgroundPopupHook)(ag_driver_sw* drv);

// Moves focus to the next (or previous) focusable widget of the window.
void AG_WindowCycleFocus(ag_window* win, bool reverse);
// Windows of the driver from the top down, skipping sub-windows.
ag_window* AG_WindowTopmostVisible(ag_window* except);
// Forgets the window everywhere (focus, queues, modal stack, driver state).
void AG_WindowForget(ag_window* win);
