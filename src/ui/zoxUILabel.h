#pragma once
/*
  AG_ZoxLabel: one line of text in an engine font inside a GUI window. The
  menus and the engine's other widgets (buttons, cycle boxes) use it for
  every caption.

  - Text is kept in the engine's single-byte character set: whatever comes
    in (constructor, SetText) is UTF-8 and is converted on the way.
  - It asks for its text's size in its font plus the paddings, and draws
    from the left of its view, centred on its middle, or ending at its right
    edge (a text wider than the view then starts left of it). The baseline
    sits at the view's top + 1.02 less the bottom padding, so a bottom
    padding raises the text as much as it adds to the height.
  - The vertical alignment is stored for the menus; drawing ignores it.
  - With AG_ZOX_LABEL_ELLIPSIS a text wider than the view is drawn cut to
    it, an ellipsis after the characters that fit.
  - Menus and widgets set the paddings, the colour and `shadowed` directly.

  Threads: see zoxUIWidgetFrame.h; a recorded draw owns a copy of the text.
*/
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "ui/toolkit/text.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstdarg>

class zoxFont;

struct ag_zox_label {
	ag_widget wid;
	int lPad, rPad, tPad, bPad;
	ag_text_justify justify;
	ag_text_valign valign;
	zoxStr text;
	unsigned flags; // creation flags: 1 HFILL, 2 VFILL
	zoxColor color;
	zoxFont* font;
	bool shadowed;
};
using AG_ZoxLabel = ag_zox_label;

extern ag_widget_class agZoxLabelClass;

enum {
	AG_ZOX_LABEL_HFILL = 0x1,
	AG_ZOX_LABEL_VFILL = 0x2,
	// A text wider than the view is cut to it with an ellipsis (a column of
	// names) instead of running into what stands beside it.
	AG_ZOX_LABEL_ELLIPSIS = 0x4,
};

// A null font name means "fonts/Vera.ttf".
ag_zox_label* AG_ZoxLabelNew(void* parent, unsigned flags, const char* text, const char* fontName, float size);
ag_zox_label* AG_ZoxLabelNew(void* parent, unsigned flags, const char* text, const zoxLabelFont_t& font);

// These replace the text without marking the window dirty.
void AG_ZoxLabelSetText(ag_zox_label* label, const char* text);
void AG_ZoxLabelSetTextFmt(ag_zox_label* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AG_ZoxLabelSetTextVA(ag_zox_label* label, const char* format, va_list args);

void AG_ZoxLabelJustify(ag_zox_label* label, ag_text_justify justify);
void AG_ZoxLabelValign(ag_zox_label* label, ag_text_valign valign);

// The text's size in the label's font at scale 1; 0 without a font.
float AG_ZoxLabelTextWidth(const ag_zox_label* label);
float AG_ZoxLabelTextHeight(const ag_zox_label* label);
