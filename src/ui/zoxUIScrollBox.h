#pragma once
/*
  AG_ZoxScrollBox: a box (a row or a column of children with padding,
  spacing and alignment, like the toolkit's box) whose column may be taller
  than the box. The children are shifted up by the scroll offset and those
  wholly outside the box are not drawn; a scroll bar with a draggable thumb
  and two arrow marks sits on the right. The wheel and the thumb scroll it
  (after a wheel step the pointer's place is told again, so the widget now
  under it is the one it is over);
  the menus' grid navigator posts "zox-scrollbox-update" (a widget pointer
  and a direction) when keyboard or controller focus moves out of view.

  Size: a box that fills along its axis asks for no more than its padding
  there, so it takes the room its siblings leave (and scrolls the rest);
  otherwise it asks for its whole content.

  Limits: the wheel and the thumb keep the offset within 0 and
  content - height + 6; the update event only keeps it above 0, so a
  navigator can reach rows past the end. A homogeneous box ignores the
  offset.

  Threads: created, changed and laid out by menu code on the GUI's thread
  of the moment (see zoxUI.h); input handlers on the main thread.
*/
#include "ui/toolkit/event.h"
#include "ui/toolkit/widget.h"

enum {
	AG_ZOX_SCROLLBOX_HOMOGENOUS = 0x1,
	AG_ZOX_SCROLLBOX_HFILL = 0x2,
	AG_ZOX_SCROLLBOX_VFILL = 0x4,
	AG_ZOX_SCROLLBOX_EXPAND = AG_ZOX_SCROLLBOX_HFILL | AG_ZOX_SCROLLBOX_VFILL,
};

struct AG_ZoxScrollBox {
	ag_widget wid;
	int type; // ag_box_type: 0 horizontal, 1 vertical
	unsigned flags;
	int padding;
	int spacing;
	float scrollOffset; // pixels the children are shifted up
	int contentSize;    // the children's extent along the axis
	bool thumbHovered;
	bool thumbDragged;
	int lastMouseX;
	float lastMouseY; // in thumb scale
	int x, y, w, h;   // as of the last allocation
	int hAlign;       // 0 left, 1 centre, 2 right
	int vAlign;       // 0 top, 1 middle, 2 bottom
};

extern ag_widget_class agZoxScrollBoxClass;

// The widget focus moved to, and the direction it moved: below 0 towards
// the front, above 0 towards the back, 0 not at all.
namespace agEvents {
inline constexpr ag_event_def<ag_widget*, int> ZoxScrollBoxUpdate{"zox-scrollbox-update"};
}

AG_ZoxScrollBox* AG_ZoxScrollBoxNew(void* parent, int type, unsigned flags);
void AG_ZoxScrollBoxSetOffset(AG_ZoxScrollBox* box, float offset);

// The scroll bar as drawn and hit, in window pixels.
struct zoxScrollBarGeometry_s {
	float overflow; // content - height
	float freeLength;
	float ratio; // thumb pixels per offset pixel
	float thumbTop;
	float thumbLength;
	int thumbX, thumbWidth;
	int trackX, trackY, trackWidth, trackHeight;
};
zoxScrollBarGeometry_s AG_ZoxScrollBoxGeometry(const AG_ZoxScrollBox* box);
// How far the wheel scrolls up (front) or down (back); 0 when it cannot.
int AG_ZoxScrollBoxFrontStep(AG_ZoxScrollBox* box);
int AG_ZoxScrollBoxBackStep(AG_ZoxScrollBox* box);
