#pragma once
/*
  AG_ZoxCollapseBox: a titled container that folds away its contents. A
  25-pixel header bar holds the title (an engine label) and an arrow; the
  contents box below it is an ordinary vertical box to which callers add
  their widgets. A left click on the header folds or unfolds it; a folded
  box asks only for its header's height.

  Layout: the title lies in the header (from 4 pixels down) and the
  contents fill the rest below it; neither overlaps the other, so a click
  on the contents reaches the contents.

  Threads: see zoxUIWidgetFrame.h.
*/
#include "ui/zoxUIWidgetFrame.h"

struct ag_box;
struct ag_zox_label;

enum {
	AG_ZOX_COLLAPSEBOX_EXPANDED = 0x1,
	AG_ZOX_COLLAPSEBOX_HEADER_H = 25,
	AG_ZOX_COLLAPSEBOX_MIN_W = 100,
};

struct ag_zox_collapseBox {
	ag_widget wid;
	ag_box* box;
	ag_zox_label* lbl;
	int flags;
};
using AG_ZoxCollapseBox = ag_zox_collapseBox;

extern ag_widget_class agZoxCollapseBoxClass;

// Expanded at first, filling its parent's width.
ag_zox_collapseBox* AG_ZoxCollapseBoxNew(void* parent, const char* title);
bool AG_ZoxCollapseBoxExpanded(const ag_zox_collapseBox* box);
