#pragma once
/*
  Combo: a display-only text field, a button with a down arrow and a list
  of choices that drops down in a popup.

  The field shows its text with the glyph cache (UpdateGlyph once per
  glyph, then DrawGlyph) at x = 4 on a sunken box; no text is typed into
  it. The list exists from creation, as a hidden child of the combo. A left
  press on the combo opens a popup sub-window below it (above when there
  is no room below), as wide as the combo and min(rows, count) x (line skip
  + 2) + 4 high; the list moves into it and takes the focus. A second press
  closes it.

  The list: a left click on an item or Return posts "tlist-selected" with
  the item; Up and Down move the selection, the wheel scrolls, Escape posts
  "tlist-cancel". A selection sets the field's text, closes the popup and
  posts "combo-selected" with the item. AG_ComboSelect selects without an
  event.
*/
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

enum { AG_EDITABLE_MAX = 256, AG_TLIST_ITEM_MAX = 128 };

enum {
	AG_TEXTBOX_STATIC = 0x100, // stored only
	AG_EDITABLE_NOEDIT = 0x200000, // stored only: the field is display-only anyway
};

struct ag_editable {
	ag_widget wid;
	unsigned flags;
	char text[AG_EDITABLE_MAX];
	AG_Char ucs[AG_EDITABLE_MAX]; // decoded once per change, drawn every frame
};
struct ag_textbox {
	ag_widget wid;
	unsigned flags;
	ag_editable* ed;
};

struct ag_tlist_item {
	char text[AG_TLIST_ITEM_MAX];
	void* p1;
	int selected;
	int surface; // the tlist's mapped surface, -1 before the first draw
	ag_tlist_item* next;
};

struct ag_tlist {
	ag_widget wid;
	unsigned flags;
	ag_tlist_item* items;
	int nItems;
	ag_tlist_item* selected;
	int offset; // first row shown
};

enum {
	AG_COMBO_HFILL = 0x1,
	AG_COMBO_VFILL = 0x2,
};

struct ag_combo {
	ag_widget wid;
	unsigned flags;
	ag_textbox* tbox;
	ag_tlist* list;
	ag_window* panel; // the open popup, or null
	int wHint;
	int rowsHint;
	unsigned closedOnPress; // the press that closed the popup, so it does not reopen it
};
using AG_Combo = ag_combo;
using AG_Tlist = ag_tlist;
using AG_TlistItem = ag_tlist_item;
using AG_Textbox = ag_textbox;
using AG_Editable = ag_editable;

extern ag_widget_class agEditableClass;
extern ag_widget_class agTextboxClass;
extern ag_widget_class agTlistClass;
extern ag_widget_class agComboClass;

// The list's and the combo's events: the chosen item.
namespace agEvents {
inline constexpr ag_event_def<ag_tlist_item*> TlistSelected{"tlist-selected"};
inline constexpr ag_event_def<> TlistCancel{"tlist-cancel"};
inline constexpr ag_event_def<ag_tlist_item*> ComboSelected{"combo-selected"};
}

ag_combo* AG_ComboNew(void* parent, unsigned flags);
void AG_ComboSizeHintPixels(ag_combo* combo, int w, int rows);
void AG_ComboSelect(ag_combo* combo, ag_tlist_item* item);
// Selects the first item of that text; null when there is none.
ag_tlist_item* AG_ComboSelectText(ag_combo* combo, const char* text);
void AG_ComboOpen(ag_combo* combo);
void AG_ComboClose(ag_combo* combo);

ag_tlist_item* AG_TlistAddS(ag_tlist* list, const char* text);
ag_tlist_item* AG_TlistFindText(ag_tlist* list, const char* text);
void AG_TlistSelect(ag_tlist* list, ag_tlist_item* item);
int AG_TlistRowHeight(ag_tlist* list);

void AG_EditableSetText(ag_editable* ed, const char* text);
