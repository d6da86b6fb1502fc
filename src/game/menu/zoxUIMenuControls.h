#pragma once
/*
  The rows every menu screen is built from (zoxUIMenuInstance): constant
  tables written beside each screen.

  uiMenuControl_t is one row of a settings table: a label and a control
  bound to a console variable (drop box, check box, slider, cycle box), a
  button that runs a console command, a key binding, or a yellow heading.
  A row of kind UI_MENU_END ends a table early. Building a row fills in
  `widget`, `labelWidget` and `description`, so a screen builds its own
  copy of a table.

  menuNavigator_t is one selectable text entry: it opens another screen by
  run-time class name, calls a function, or both.
*/
#include <cstddef>
#include <cstdint>

class zoxUIMenuInstance;

enum uiMenuControlType_t : int32_t {
	UI_MENU_LABEL = 0,
	UI_MENU_BUTTON = 1,
	UI_MENU_DROPBOX = 2,
	UI_MENU_CHECKBOX = 3,
	UI_MENU_SLIDER = 4,
	UI_MENU_CYCLEBOX = 5,
	UI_MENU_BINDING = 6,
	UI_MENU_END = 7,
};

enum {
	// The row makes no activation or change sound.
	UI_MENU_CONTROL_SILENT = 0x1,
	// A slider shows its value as a percentage of its range.
	UI_MENU_SLIDER_PERCENT = 0x1,
};

// The choices of a drop box or cycle box: the variable's values and, beside
// each, what is shown ("$" keys are translated by cycle boxes only).
struct uiMenuOptionList_t {
	const char* const* values;
	const char* const* labels;
	uint64_t count;
};

struct uiMenuSliderStep_t {
	uint8_t flags;
	int32_t intStep;
	float floatStep;
};

// Filled from the variable when the slider is built; the slider edits the
// value fields of its type.
struct uiMenuSliderRange_t {
	uint8_t isFloat;
	int32_t intMin;
	int32_t intMax;
	int32_t intValue;
	float floatMin;
	float floatMax;
	float floatValue;
};

// The target of a binding row: an input action's index, or -1 and a
// console command's name.
struct uiMenuBindingInfo_t {
	int32_t action;
	const char* name;
};

struct uiMenuControl_t {
	int32_t type;
	// Key of the control in the screen's control map.
	const char* name;
	// "$" key, translated when built.
	const char* label;
	// Variable name (drop box to cycle box) or command line (button).
	const char* cvar;
	int32_t col;
	int32_t row;
	const uiMenuOptionList_t* options;
	const uiMenuSliderStep_t* step;
	uiMenuSliderRange_t* range;
	const uiMenuBindingInfo_t* bindInfo;
	// Set when built.
	void* widget;
	void* labelWidget;
	const char* description;
	uint8_t flags;
};

struct menuNavigator_t {
	// "$" key.
	const char* text;
	// Run-time class of the screen to open, or null.
	const char* menuClass;
	int32_t col;
	int32_t row;
	void (*callback)(zoxUIMenuInstance* menu);
};
