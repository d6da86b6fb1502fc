#pragma once
/*
  Stylesheets and the style cascade.

  Syntax: `selector { attribute: value; ... }` with C comments. Selectors:
  `*` (every object), a class name (the class and its subclasses: a last
  name such as "AG_Box" or a hierarchy pattern) and `#name` (objects of
  that name). Attributes: font-family, font-size (pixels, "Npx" or "N%" of
  the inherited size), font-weight ("normal", "bold"), color,
  background-color, line-color, selection-color, disabled-color. Colours:
  rgb(r,g,b), rgba(r,g,b,a) with 0-255 channels, #rrggbb, #rrggbbaa.

  A sheet that fails to parse leaves the target sheet as it was; the error
  reads "line N: ...". Sheet names beginning with "_" are built in
  ("_agStyleDefault"); others are read through the load-file hook.

  Cascade: an object's own attributes (AG_SetStyle, AG_SetFont) win over
  the sheet; among rules, later ones win. The fonts and `color` inherit
  from the parent; the other colours fall back to the default sheet's
  values.
*/
#include "ui/toolkit/object.h"

enum { AG_STYLE_SELECTOR_MAX = 128, AG_STYLE_VALUE_MAX = 128, AG_STYLE_SHEET_NAME_MAX = 64 };

enum ag_style_attr_id {
	AG_STYLE_FONT_FAMILY = 0,
	AG_STYLE_FONT_SIZE,
	AG_STYLE_FONT_WEIGHT,
	AG_STYLE_COLOR,
	AG_STYLE_BACKGROUND_COLOR,
	AG_STYLE_LINE_COLOR,
	AG_STYLE_SELECTION_COLOR,
	AG_STYLE_DISABLED_COLOR,
	AG_STYLE_ATTR_COUNT,
};

struct ag_style_entry {
	ag_style_attr_id attr;
	char value[AG_STYLE_VALUE_MAX];
	ag_style_entry* next;
};

enum ag_style_selector_kind { AG_SELECTOR_ALL, AG_SELECTOR_CLASS, AG_SELECTOR_NAME };

struct ag_style_rule {
	ag_style_selector_kind kind;
	char selector[AG_STYLE_SELECTOR_MAX]; // class pattern or object name
	int line;
	ag_style_entry* entries;
	ag_style_rule* next;
};

struct ag_style_sheet {
	char name[AG_STYLE_SHEET_NAME_MAX];
	ag_style_rule* rules;
	int nRules;
};
using AG_StyleSheet = ag_style_sheet;

extern ag_style_sheet& agDefaultStyleSheet;
extern const char* const agStyleAttributeNames[AG_STYLE_ATTR_COUNT];

// Colour shifts for raised, sunk, highlighted and shaded drawing.
enum { AG_SHIFT_RAISED = 16, AG_SHIFT_SUNK = -16, AG_SHIFT_HIGH = 40, AG_SHIFT_LOW = -40 };
// Adds `delta` to red, green and blue, clamped; alpha is kept.
AG_Color AG_ColorShift(AG_Color color, int delta);
extern const AG_Color agTitleBarColor;
extern const AG_Color agTitleBarFocusedColor;

void AG_InitStyleSheet(ag_style_sheet* sheet, const char* name);
void AG_DestroyStyleSheet(ag_style_sheet* sheet);
void AG_DestroyStyleSystem();

// The pure parser: `out` (initialised, empty) receives the rules; -1 with
// "line N: ..." set as the error.
int AG_ParseStyleSheet(const char* text, size_t size, ag_style_sheet* out);
// Null sheet: the default sheet. 0 or -1; on -1 the sheet is unchanged.
int AG_LoadStyleSheetFromCore(ag_style_sheet* sheet, const void* bytes, size_t size);
int AG_LoadStyleSheet(ag_style_sheet* sheet, const char* name);

// Value parsers shared with the cascade; 0 or -1.
int AG_ParseColor(const char* text, AG_Color* out);
// Pixels; a percentage is of `inherited`.
int AG_ParseFontSize(const char* text, int inherited, int* out);

// The object's own attributes; a null value removes one. -1 for an
// unknown attribute or a bad value.
int AG_SetStyle(void* obj, const char* attribute, const char* value);
struct ag_font;
void AG_SetFont(void* obj, const ag_font* font);

struct ag_style_values {
	char fontFamily[AG_STYLE_VALUE_MAX];
	int fontSize;
	unsigned fontFlags;
	AG_Color color;
	AG_Color backgroundColor;
	AG_Color lineColor;
	AG_Color selectionColor;
	AG_Color disabledColor;
};
// The values in effect for `obj` under `sheet` (null: the default sheet).
void AG_StyleResolve(void* obj, const ag_style_sheet* sheet, ag_style_values* out);
