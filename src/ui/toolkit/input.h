#pragma once
/*
  Input: the keyboard and mouse state, delivery to widgets, global keys and
  cursors.

  The host updates the state (AG_KeyboardUpdate, AG_MouseMotionUpdate,
  AG_MouseButtonUpdate) as it translates its events, then hands driver
  events to the driver, whose dispatch calls the AG_Process* functions
  below with display coordinates. Handlers get widget-relative ones.

  Delivery rules:
  - Keys: the widgets flagged AG_WIDGET_UNFOCUSED_KEYDOWN (key-up:
    ..._KEYUP) in pre-order, then the focused widget, else the window
    itself; nobody gets a key twice. "key-down"/"key-up" carry key,
    modifiers and character. Tab and Shift+Tab then cycle the focus.
  - Button down: the deepest visible, enabled widget whose sensitive
    rectangle holds the point, climbing to the first that handles
    "mouse-button-down"; then the other widgets flagged
    AG_WIDGET_UNFOCUSED_BUTTONDOWN that hold the point. A click in the
    title bar starts a move instead. A click never focuses by itself.
  - Button up: the widgets flagged AG_WIDGET_UNFOCUSED_BUTTONUP, plus the
    widget hit as for a press.
  - Motion: the widgets flagged AG_WIDGET_UNFOCUSED_MOTION plus the
    focused widget; widgets flagged AG_WIDGET_USE_MOUSEOVER keep
    AG_WIDGET_MOUSEOVER up to date.
  Handlers may destroy widgets and windows: everything is freed after the
  delivery.

  Cursors: the driver's list holds the placeholder (selecting it shows the
  host's own cursor), then the stock cursors. Windows map cursor areas
  (window-relative rectangles); AG_MouseCursorUpdate picks the area under
  the point, else unsets the cursor.

  Main thread (during the host's event dispatch).
*/
#include "ui/toolkit/driver.h"

enum { AG_KEY_PRESSED = 1, AG_KEY_RELEASED = 0 };
enum { AG_BUTTON_PRESSED = 1, AG_BUTTON_RELEASED = 0 };

enum ag_mouse_button {
	AG_MOUSE_NONE = 0,
	AG_MOUSE_LEFT = 1,
	AG_MOUSE_MIDDLE = 2,
	AG_MOUSE_RIGHT = 3,
	AG_MOUSE_WHEELUP = 4,
	AG_MOUSE_WHEELDOWN = 5,
	AG_MOUSE_X1 = 6,
	AG_MOUSE_X2 = 7,
};
// Button state bit of button b (1 to 7).
#define AG_MOUSE_BUTTON_BIT(b) (1u << ((b) - 1))

enum { AG_KEY_COUNT = AG_KEY_JOY_LAST + 1 };

struct ag_keyboard {
	ag_object obj;
	ag_driver* drv;
	char desc[64];
	uint8_t keyState[AG_KEY_COUNT];
	unsigned modState;
};
using AG_Keyboard = ag_keyboard;

struct ag_mouse {
	ag_object obj;
	ag_driver* drv;
	char desc[64];
	int x, y;
	int xRel, yRel;
	unsigned btnState;
};
using AG_Mouse = ag_mouse;

extern ag_object_class agKeyboardClass;
extern ag_object_class agMouseClass;

// Attached to the driver; null with the error set when the driver has one
// already.
ag_keyboard* AG_KeyboardNew(ag_driver* drv, const char* desc);
ag_mouse* AG_MouseNew(ag_driver* drv, const char* desc);
// Records the key and the modifier keys' bits; out-of-range keys are ignored.
void AG_KeyboardUpdate(ag_keyboard* kbd, int action, int key);
// Records the position and the motion since the last update.
void AG_MouseMotionUpdate(ag_mouse* mouse, int x, int y);
void AG_MouseButtonUpdate(ag_mouse* mouse, int action, int button);

void AG_ProcessMouseMotion(ag_window* win, int x, int y, int xRel, int yRel, unsigned buttons);
void AG_ProcessMouseButtonDown(ag_window* win, int x, int y, int button);
void AG_ProcessMouseButtonUp(ag_window* win, int x, int y, int button);
void AG_ProcessKey(ag_keyboard* kbd, ag_window* win, int action, int key, uint32_t ch);

// Global keys run before any window sees a key down.
using AG_GlobalKeyFn = void (*)();
void AG_BindGlobalKey(int key, unsigned mod, AG_GlobalKeyFn fn);
void AG_UnbindGlobalKeys();
// 1 when a binding ran. Modifier bits of either side match.
int AG_ExecGlobalKeys(int key, unsigned mod);

// ---- cursors ----
struct ag_cursor {
	unsigned w, h;
	uint8_t* data;
	uint8_t* mask;
	int xHot, yHot;
	void* p; // the driver's part
};
using AG_Cursor = ag_cursor;

enum ag_stock_cursor {
	AG_DEFAULT_CURSOR = 0, // the placeholder
	AG_VRESIZE_CURSOR = 1,
	AG_LLDIAG_CURSOR = 2, // lower-left corner
	AG_LRDIAG_CURSOR = 3, // lower-right corner
	AG_LAST_CURSOR,
};
enum { AG_STOCK_CURSOR_SIZE = 16 };

// Creates through the driver and appends to its list; null on failure.
ag_cursor* AG_CursorNew(ag_driver* drv, unsigned w, unsigned h, const uint8_t* data, const uint8_t* mask, int xHot,
	int yHot);
// Appends the stock cursors after the placeholder; 0 or -1.
int AG_InitStockCursors(ag_driver* drv);
void AG_FreeCursors(ag_driver* drv);
// The stock pictures (bitmaps of AG_STOCK_CURSOR_SIZE rows of two bytes).
void AG_StockCursorBitmaps(ag_stock_cursor which, uint8_t data[32], uint8_t mask[32]);

// Maps a window-relative area of the widget's window to a stock cursor;
// -1 when the window has no room left.
int AG_MapStockCursor(ag_widget* widget, AG_Rect rect, ag_stock_cursor which);
void AG_MouseCursorUpdate(ag_window* win, int x, int y);
