#pragma once
/*
  Box: lays its children out along one axis.

  Defaults: padding 4, spacing 2, depth -1, left and top alignment. Hidden
  children take no room.
  - Request: along the axis the children, the spacings between them and
    2 x padding; across it the largest child + 2 x padding.
  - Homogeneous: equal shares of the inner length less the spacings, the
    last child taking the remainder. Otherwise the children that fill along
    the axis share what is left over equally; without such children, spare
    room moves the start by the alignment.
  - Across the axis, filling children get the whole inner width, others
    min(request, inner), aligned. What overflows the inner area is cut; a
    child that would start past its edge is refused (undersize).
  Flag AG_BOX_FRAME draws a 1-pixel frame at the box's depth.
*/
#include "ui/toolkit/widget.h"

enum ag_box_type { AG_BOX_HORIZ = 0, AG_BOX_VERT = 1 };

enum {
	AG_BOX_HOMOGENOUS = 0x01,
	AG_BOX_HFILL = 0x02,
	AG_BOX_VFILL = 0x04,
	AG_BOX_FRAME = 0x08,
	AG_BOX_NO_SPACING = 0x10, // stored only
	AG_BOX_EXPAND = AG_BOX_HFILL | AG_BOX_VFILL,
};

enum ag_box_align {
	AG_BOX_LEFT = 0,
	AG_BOX_TOP = 0,
	AG_BOX_CENTER = 1,
	AG_BOX_RIGHT = 2,
	AG_BOX_BOTTOM = 2,
};

struct ag_box {
	ag_widget wid;
	ag_box_type type;
	unsigned flags;
	int padding;
	int spacing;
	int depth;
	int hAlign;
	int vAlign;
};
using AG_Box = ag_box;

extern ag_widget_class agBoxClass;

ag_box* AG_BoxNew(void* parent, ag_box_type type, unsigned flags);
ag_box* AG_BoxNewHoriz(void* parent, unsigned flags);
ag_box* AG_BoxNewVert(void* parent, unsigned flags);
void AG_BoxSetPadding(ag_box* box, int padding);
void AG_BoxSetSpacing(ag_box* box, int spacing);
void AG_BoxSetHorizAlign(ag_box* box, int align);
void AG_BoxSetVertAlign(ag_box* box, int align);
void AG_BoxSetHomogenous(ag_box* box, int on);
void AG_BoxSetDepth(ag_box* box, int depth);
void AG_BoxSetType(ag_box* box, ag_box_type type);

// The box arithmetic over any container's widget children, so windows lay
// out their client area with it. `inner` is relative to the container.
struct ag_box_layout {
	ag_box_type type;
	bool homogenous;
	int padding;
	int spacing;
	int hAlign;
	int vAlign;
};
void AG_BoxLayoutRequest(ag_widget* container, const ag_box_layout* layout, ag_size_req* request);
void AG_BoxLayoutAllocate(ag_widget* container, const ag_box_layout* layout, AG_Rect area);
