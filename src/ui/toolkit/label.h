#pragma once
/*
  Label: one piece of text, drawn from a mapped surface.

  It asks for its text's size in its font. The surface is rendered at the
  next draw after the text, font or colour changed (replacing the old one,
  whose texture is deleted) and placed by the justification and vertical
  alignment inside the label.
*/
#include "ui/toolkit/widget.h"

enum {
	AG_LABEL_HFILL = 0x1,
	AG_LABEL_VFILL = 0x2,
	AG_LABEL_EXPAND = AG_LABEL_HFILL | AG_LABEL_VFILL,
};

struct ag_label {
	ag_widget wid;
	unsigned flags;
	char* text;
	int surface; // -1 before the first render
	bool stale;
	ag_text_justify justify;
	ag_text_valign valign;
	const ag_font* renderedFont;
	AG_Color renderedColor;
};
using AG_Label = ag_label;

extern ag_widget_class agLabelClass;

ag_label* AG_LabelNewS(void* parent, unsigned flags, const char* text);
void AG_LabelTextS(ag_label* label, const char* text);
void AG_LabelJustify(ag_label* label, ag_text_justify justify);
void AG_LabelValign(ag_label* label, ag_text_valign valign);
