#pragma once
/*
  Separator: a line across a box. 10 pixels across its axis, filling along
  it; a line in the line colour over one in the line colour + high.
*/
#include "ui/toolkit/widget.h"

enum ag_separator_type { AG_SEPARATOR_HORIZ = 0, AG_SEPARATOR_VERT = 1 };
enum { AG_SEPARATOR_SIZE = 10 };

struct ag_separator {
	ag_widget wid;
	ag_separator_type type;
};
using AG_Separator = ag_separator;

extern ag_widget_class agSeparatorClass;

ag_separator* AG_SeparatorNewHoriz(void* parent);
ag_separator* AG_SeparatorNewVert(void* parent);
