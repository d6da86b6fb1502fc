/*
 * Arranges the widget children of a container in a row or column, and wraps that arithmetic in a
 * box widget. Sizing runs in two steps: the request adds up what the children ask for, and the
 * allocation later divides the area actually granted and hands each child its rectangle. Both
 * steps work from a small layout record rather than from the box, so other containers can use
 * them. The setters change the stored fields and call AG_WidgetUpdate where sizes or positions
 * depend on them.
 */
#include "ui/toolkit/box.h"

namespace {

// The request and both allocation passes must skip the same children, or the counts and shares
// would not match the children placed.
bool Takes(ag_object* child) {
	return AG_ObjectIsWidget(child) && !(reinterpret_cast<ag_widget*>(child)->flags & AG_WIDGET_HIDE);
}

bool FillsAlong(const ag_widget* w, ag_box_type type) {
	return (w->flags & (type == AG_BOX_HORIZ ? AG_WIDGET_HFILL : AG_WIDGET_VFILL)) != 0;
}

bool FillsAcross(const ag_widget* w, ag_box_type type) {
	return (w->flags & (type == AG_BOX_HORIZ ? AG_WIDGET_VFILL : AG_WIDGET_HFILL)) != 0;
}

int Along(const ag_size_req& r, ag_box_type type) {
	return type == AG_BOX_HORIZ ? r.w : r.h;
}

int Across(const ag_size_req& r, ag_box_type type) {
	return type == AG_BOX_HORIZ ? r.h : r.w;
}

// Offset of `size` inside `room` for an alignment (0 start, 1 centre, 2 end).
int Aligned(int room, int size, int align) {
	// Content larger than the room starts at the edge instead of at a negative offset.
	if (room <= size) {
		return 0;
	}
	// With room 100 and size 40, centre gives 30 and end gives 60.
	return align == AG_BOX_CENTER ? (room - size) / 2 : align == AG_BOX_RIGHT ? room - size : 0;
}

ag_box_layout LayoutOf(const ag_box* box) {
	return ag_box_layout{box->type, (box->flags & AG_BOX_HOMOGENOUS) != 0, box->padding, box->spacing, box->hAlign,
		box->vAlign};
}

void BoxInit(void* obj) {
	ag_box* box = static_cast<ag_box*>(obj);
	box->type = AG_BOX_VERT;
	box->padding = 4;
	box->spacing = 2;
	box->depth = -1;
	box->hAlign = AG_BOX_LEFT;
	box->vAlign = AG_BOX_TOP;
}

void BoxSizeRequest(void* obj, ag_size_req* r) {
	const ag_box* box = static_cast<ag_box*>(obj);
	const ag_box_layout layout = LayoutOf(box);
	AG_BoxLayoutRequest(AGWIDGET(obj), &layout, r);
}

int BoxSizeAllocate(void* obj, const ag_size_alloc* a) {
	const ag_box* box = static_cast<ag_box*>(obj);
	const ag_box_layout layout = LayoutOf(box);
	// The area starts at 0,0 because child positions are relative to the box, not to its parent.
	AG_BoxLayoutAllocate(AGWIDGET(obj), &layout, AG_Rect{0, 0, a->w, a->h});
	return 0;
}

void BoxDraw(void* obj) {
	ag_box* box = static_cast<ag_box*>(obj);
	if (box->flags & AG_BOX_FRAME) {
		const AG_Rect r = {0, 0, box->wid.w, box->wid.h};
		AG_DrawFrame(box, &r, box->depth, box->wid.style.backgroundColor);
	}
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			AG_WidgetDraw(child);
		}
	}
}

}

ag_widget_class agBoxClass = {
	{"Agar(Widget:Box)", sizeof(ag_box), {1, 0}, BoxInit, nullptr, nullptr, nullptr, nullptr, nullptr, {}}, BoxDraw,
	BoxSizeRequest, BoxSizeAllocate};

// Two children of 20x10 and 30x12 in a vertical layout with padding 4 and spacing 2 give a height
// of 10 + 12 + 2 + 8 = 32 and a width of 30 + 8 = 38.
void AG_BoxLayoutRequest(ag_widget* container, const ag_box_layout* layout, ag_size_req* r) {
	int along = 0, across = 0, n = 0;
	for (ag_object* child = container->obj.firstChild; child; child = child->next) {
		if (!Takes(child)) {
			continue;
		}
		ag_size_req cr;
		AG_WidgetSizeReq(child, &cr);
		along += Along(cr, layout->type);
		if (Across(cr, layout->type) > across) {
			across = Across(cr, layout->type);
		}
		++n;
	}
	// Without this test an empty container would subtract one spacing; it requests just its
	// padding.
	if (n > 1) {
		along += layout->spacing * (n - 1);
	}
	along += 2 * layout->padding;
	across += 2 * layout->padding;
	if (layout->type == AG_BOX_HORIZ) {
		r->w = along;
		r->h = across;
	} else {
		r->w = across;
		r->h = along;
	}
}

// The first pass totals the requests and counts the filling children, and the second places each
// child using the shares worked out in between.
void AG_BoxLayoutAllocate(ag_widget* container, const ag_box_layout* layout, AG_Rect area) {
	const ag_box_type type = layout->type;
	const int pad = layout->padding;
	int inner = (type == AG_BOX_HORIZ ? area.w : area.h) - 2 * pad;
	int innerAcross = (type == AG_BOX_HORIZ ? area.h : area.w) - 2 * pad;
	if (inner < 0) inner = 0;
	if (innerAcross < 0) innerAcross = 0;

	int n = 0, nFill = 0, sumReq = 0;
	for (ag_object* child = container->obj.firstChild; child; child = child->next) {
		if (!Takes(child)) {
			continue;
		}
		ag_size_req cr;
		AG_WidgetSizeReq(child, &cr);
		sumReq += Along(cr, type);
		nFill += FillsAlong(reinterpret_cast<ag_widget*>(child), type) ? 1 : 0;
		++n;
	}
	// Also keeps the division by n below from dividing by zero.
	if (n == 0) {
		return;
	}
	const int spacings = layout->spacing * (n - 1);
	// A negative leftover means the requests do not fit: nobody grows, and the second pass cuts at
	// the end.
	int share = 0, shareLast = 0, leftover = inner - sumReq - spacings, start = 0;
	if (layout->homogenous) {
		// An inner length of 100 without spacing gives three children 33, 33 and 34, so rounding
		// loses no pixel.
		const int room = inner - spacings > 0 ? inner - spacings : 0;
		share = room / n;
		shareLast = room - share * (n - 1);
	} else if (leftover > 0 && nFill > 0) {
		// A leftover of 10 among three filling children adds 3, 3 and 4 to their requests.
		share = leftover / nFill;
		shareLast = leftover - share * (nFill - 1);
	} else if (leftover > 0) {
		// inner - leftover is the length of the content with its spacings, which is aligned as one
		// block.
		start = Aligned(inner, inner - leftover, type == AG_BOX_HORIZ ? layout->hAlign : layout->vAlign);
	}
	const int alignAcross = type == AG_BOX_HORIZ ? layout->vAlign : layout->hAlign;
	const int end = pad + inner;
	int pos = pad + start;
	int index = 0, fillIndex = 0;
	for (ag_object* child = container->obj.firstChild; child; child = child->next) {
		if (!Takes(child)) {
			continue;
		}
		ag_widget* cw = reinterpret_cast<ag_widget*>(child);
		ag_size_req cr;
		AG_WidgetSizeReq(cw, &cr);
		int length;
		if (layout->homogenous) {
			length = index == n - 1 ? shareLast : share;
		} else {
			length = Along(cr, type);
			if (FillsAlong(cw, type) && leftover > 0) {
				// fillIndex counts from 1 here, so the last filling child is the one that takes
				// the remainder.
				length += ++fillIndex == nFill ? shareLast : share;
			}
		}
		int across = FillsAcross(cw, type) ? innerAcross
			: (Across(cr, type) < innerAcross ? Across(cr, type) : innerAcross);
		const int acrossPos = pad + Aligned(innerAcross, across, alignAcross);
		// Tested before the cut below, which would reduce the length to 0 and hide the case.
		const bool refused = pos >= end && length > 0;
		// With the end at 54, a child at 40 asking for 20 gets 14. With spacing 2 the next one
		// starts at 56, gets 0 and is marked undersize.
		if (pos + length > end) {
			length = end - pos > 0 ? end - pos : 0;
		}
		ag_size_alloc a;
		if (type == AG_BOX_HORIZ) {
			a = ag_size_alloc{length, across, area.x + pos, area.y + acrossPos};
		} else {
			a = ag_size_alloc{across, length, area.x + acrossPos, area.y + pos};
		}
		AG_WidgetSizeAlloc(cw, &a);
		// Set after the allocation call, so the mark stands whatever that call did to the flags.
		if (refused) {
			cw->flags |= AG_WIDGET_UNDERSIZE;
		}
		pos += length + layout->spacing;
		++index;
	}
}

// The fill flags are copied to the widget's own flags because a surrounding layout reads only
// those.
ag_box* AG_BoxNew(void* parent, ag_box_type type, unsigned flags) {
	ag_box* box = static_cast<ag_box*>(AG_ObjectNew(parent, nullptr, &agBoxClass));
	box->type = type;
	box->flags = flags;
	if (flags & AG_BOX_HFILL) box->wid.flags |= AG_WIDGET_HFILL;
	if (flags & AG_BOX_VFILL) box->wid.flags |= AG_WIDGET_VFILL;
	return box;
}

ag_box* AG_BoxNewHoriz(void* parent, unsigned flags) {
	return AG_BoxNew(parent, AG_BOX_HORIZ, flags);
}

ag_box* AG_BoxNewVert(void* parent, unsigned flags) {
	return AG_BoxNew(parent, AG_BOX_VERT, flags);
}

void AG_BoxSetPadding(ag_box* box, int padding) {
	box->padding = padding < 0 ? 0 : padding;
	AG_WidgetUpdate(box);
}

void AG_BoxSetSpacing(ag_box* box, int spacing) {
	box->spacing = spacing < 0 ? 0 : spacing;
	AG_WidgetUpdate(box);
}

// The value is not checked; anything but centre or right is laid out as left.
void AG_BoxSetHorizAlign(ag_box* box, int align) {
	box->hAlign = align;
	AG_WidgetUpdate(box);
}

void AG_BoxSetVertAlign(ag_box* box, int align) {
	box->vAlign = align;
	AG_WidgetUpdate(box);
}

void AG_BoxSetHomogenous(ag_box* box, int on) {
	box->flags = on ? (box->flags | AG_BOX_HOMOGENOUS) : (box->flags & ~AG_BOX_HOMOGENOUS);
	AG_WidgetUpdate(box);
}

// Depth affects only how the frame is drawn, so no update call is needed.
void AG_BoxSetDepth(ag_box* box, int depth) {
	box->depth = depth;
}

// Swapping the axis also swaps the roles of the two alignments: the one that moved the whole block
// now places each child across the axis, and the other way round.
void AG_BoxSetType(ag_box* box, ag_box_type type) {
	box->type = type;
	AG_WidgetUpdate(box);
}
