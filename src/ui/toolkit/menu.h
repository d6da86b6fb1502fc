#pragma once
/*
  Popup menus: a tree of items under a root item, shown by a menu view in
  a popup window.

  An item is an object, so it carries variables: its "state" variable,
  when defined (a value, a binding or a function such as the engine's
  hot-key drawer), decides whether it is enabled; otherwise its `state`
  field does (1 at creation). The view evaluates every item once per draw
  in row order; a function-valued state is called with the arguments it
  was set with, and the value it gave at the last draw is the one a click
  obeys. A disabled item is drawn in the disabled colour and cannot be
  chosen.

  AG_PopupShowAt opens a popup sub-window of the owner's window (a
  top-level popup without an owner, modal when the owner's window is)
  holding the view: paddings 8 left, 8 right, 4 top, 4 bottom, rows of line
  skip + 4. A left press or Return on an enabled item runs its action and
  closes the menu; Up and Down move the selection, Escape closes. Hot keys
  are stored and only shown: the engine draws their names.

  The background popup lists the driver's top-level windows ("Untitled"
  without a caption) and replaces any earlier one; an item shows and
  focuses its window if that window still exists.
*/
#include "ui/toolkit/event.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

enum { AG_MENU_ITEM_TEXT_MAX = 128 };

struct ag_popup_menu;
struct ag_menu_view;

struct ag_menu_item {
	ag_object obj; // children: the sub-items, in order
	char text[AG_MENU_ITEM_TEXT_MAX];
	int key_equiv;    // hot key, 0 for none
	unsigned key_mod; // its modifiers
	int state;        // enabled when non-zero, unless a "state" variable says otherwise
	int drawnState;   // the state found at the last draw
	bool drawn;
	ag_popup_menu* pmenu;
	ag_menu_item* pitem; // the parent item, null for the root
	int nsubitems;
	AG_EventFn fn; // the action, null for none
	ag_event* action; // its bound arguments
	int surface[2]; // the view's text surfaces (enabled, disabled), -1 until drawn
};
using AG_MenuItem = ag_menu_item;

enum {
	AG_MENU_VIEW_LPAD = 8,
	AG_MENU_VIEW_RPAD = 8,
	AG_MENU_VIEW_TPAD = 4,
	AG_MENU_VIEW_BPAD = 4,
	AG_MENU_VIEW_ROW_EXTRA = 4,
	AG_MENU_VIEW_HOTKEY_GAP = 16,
};

struct ag_menu_view {
	ag_widget wid;
	ag_popup_menu* pmenu;
	int lPad, rPad, tPad, bPad;
	int itemh; // line skip + 4
	int selected; // row under the pointer or keys, -1 for none
};
using AG_MenuView = ag_menu_view;

struct ag_popup_menu {
	ag_widget* owner; // null for a top-level popup
	ag_menu_item* root;
	ag_window* win;   // the open popup, or null
	ag_menu_view* view;
};
using AG_PopupMenu = ag_popup_menu;

extern ag_object_class agMenuItemClass;
extern ag_widget_class agMenuViewClass;

// A menu for `owner` (a widget, or null for a top-level popup).
ag_popup_menu* AG_PopupNew(void* owner);
// Appends an item running fn(item, bound arguments…) when chosen.
ag_menu_item* AG_MenuAction(ag_menu_item* parent, const char* text, const void* icon, AG_EventFn fn, const char* fmt,
	...);
// The same with a hot key shown beside the text.
ag_menu_item* AG_MenuActionKb(ag_menu_item* parent, const char* text, const void* icon, int key, unsigned mod,
	AG_EventFn fn, const char* fmt, ...);
// Whether the item may be chosen now (its state as last drawn, or as set).
int AG_MenuItemEnabled(ag_menu_item* item);
// Runs the item's action when it is enabled; returns whether it ran.
int AG_MenuItemChoose(ag_menu_item* item);
// The row of `item` among its siblings.
int AG_MenuItemIndex(const ag_menu_item* item);
// Opens the menu with its top-left corner at (x, y), kept on the display;
// an open menu is closed first.
void AG_PopupShowAt(ag_popup_menu* pm, int x, int y);
void AG_PopupHide(ag_popup_menu* pm);
void AG_PopupDestroy(ag_popup_menu* pm);

// The open background popup, or null.
extern ag_popup_menu*& agBackgroundPopup;
// Closes and frees the background popup (teardown).
void AG_DestroyBackgroundPopup();
