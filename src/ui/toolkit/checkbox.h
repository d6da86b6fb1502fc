#pragma once
/*
  Checkbox: a square with a mark and an optional label.

  The square's side is the font's line skip, drawn sunken (depth -1); when
  set, a square inset by 3 pixels is filled in the text colour. The label
  sits 4 pixels right of the square, vertically centred. The state lives in
  the "state" variable, bound to the record's own int until the caller
  binds it elsewhere. A left press toggles, and so do Space and Return in
  the stock "key-down" handler (subclasses may replace it); every toggle
  posts "checkbox-changed" with the new state.
*/
#include "ui/toolkit/label.h"

enum {
	AG_CHECKBOX_HFILL = 0x1,
	AG_CHECKBOX_VFILL = 0x2,
	AG_CHECKBOX_SET = 0x4,
	AG_CHECKBOX_EXPAND = AG_CHECKBOX_HFILL | AG_CHECKBOX_VFILL,
};
enum { AG_CHECKBOX_LABEL_GAP = 4, AG_CHECKBOX_MARK_INSET = 3 };

struct ag_checkbox {
	ag_widget wid;
	unsigned flags;
	int state;
	ag_label* lbl;
};
using AG_Checkbox = ag_checkbox;

extern ag_widget_class agCheckboxClass;

// The new state.
namespace agEvents {
inline constexpr ag_event_def<int> CheckboxChanged{"checkbox-changed"};
}

// `text` may be null for a checkbox without a label.
ag_checkbox* AG_CheckboxNewS(void* parent, unsigned flags, const char* text);
// Gives an existing checkbox (a subclass instance) its flags and label.
void AG_CheckboxSetup(ag_checkbox* checkbox, unsigned flags, const char* text);
int AG_CheckboxGetState(ag_checkbox* checkbox);
void AG_CheckboxSetState(ag_checkbox* checkbox, int state);
// Flips the state and posts "checkbox-changed".
void AG_CheckboxToggle(ag_checkbox* checkbox);
