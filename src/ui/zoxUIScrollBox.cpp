/*
 * Lays widgets out in a row or column, moves them up by scrollOffset and draws a bar beside them.
 * The input handlers change scrollOffset and flag the window; the children move when the next
 * allocation subtracts the offset. Drawing and the thumb's hit test share AG_ZoxScrollBoxGeometry,
 * so the thumb is grabbed where it is drawn. The wheel's distance comes from
 * AG_ZoxScrollBoxFrontStep and AG_ZoxScrollBoxBackStep, which compare what children request with
 * what they were given, so they need a finished layout.
 */
#include "ui/zoxUIScrollBox.h"

#include "ui/toolkit/box.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIWidgetFrame.h"

#include <algorithm>

namespace {

constexpr zoxColor kTrackColour(96, 96, 96, 255);
constexpr zoxColor kThumbColour(32, 32, 32, 255);
constexpr zoxColor kThumbLitColour(64, 64, 64, 255);
constexpr zoxColor kArrowBaseColour(128, 128, 128, 255);
// Room the scroll bar takes from the children's width.
constexpr int kBarRoom = 14;

AG_ZoxScrollBox* Self(AG_Event* event) {
	return static_cast<AG_ZoxScrollBox*>(AG_SELF());
}

bool Vertical(const AG_ZoxScrollBox* box) {
	return box->type == AG_BOX_VERT;
}

ag_size_req Request(ag_object* child) {
	ag_size_req r{0, 0};
	AG_WidgetSizeReq(child, &r);
	return r;
}

// The children's extent along the axis; fill children are left out.
int ContentSize(AG_ZoxScrollBox* box) {
	// A fill child adds no size but still its spacing: heights 20, fill and 30 with spacing 2 give
	// 20 + 2 + 2 + 30 = 54. The box's padding is not part of the total.
	int total = 0;
	int count = 0;
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		if (count++ > 0) {
			total += box->spacing;
		}
		const ag_widget* w = AGWIDGET(child);
		const ag_size_req r = Request(child);
		if (Vertical(box)) {
			total += (w->flags & AG_WIDGET_VFILL) ? 0 : r.h;
		} else {
			total += (w->flags & AG_WIDGET_HFILL) ? 0 : r.w;
		}
	}
	return total;
}

// The most the wheel and the thumb may scroll.
float Clamped(const AG_ZoxScrollBox* box, float offset) {
	// Content of 300 in a box 200 high may scroll up to 106. Content of 150 gives a limit of -44,
	// which the lower bound turns into 0.
	const float limit = static_cast<float>(box->contentSize - box->wid.h + 6);
	// The lower bound wins: content shorter than the box must not scroll the
	// children down.
	return std::max(0.0f, std::min(offset, limit));
}

void UpdateWindow(AG_ZoxScrollBox* box) {
	box->wid.flags |= AG_WIDGET_UPDATE_WINDOW;
}

// Falls back to the software driver's mouse while the widget has no driver. The result can be
// null, so callers test it.
ag_mouse* Mouse(const AG_ZoxScrollBox* box) {
	if (box->wid.drv != nullptr) {
		return box->wid.drv->mouse;
	}
	return agDriverSw != nullptr ? agDriverSw->drv.mouse : nullptr;
}

// x and y are in the window's terms, like rView. That is why the handlers pass the mouse's own
// position and not the event's arguments, which are relative to the widget.
bool OnThumb(const AG_ZoxScrollBox* box, int x, int y) {
	const zoxScrollBarGeometry_s g = AG_ZoxScrollBoxGeometry(box);
	const int x2 = box->wid.rView.x2;
	return y >= g.thumbTop && y <= g.thumbTop + g.thumbLength && x >= x2 - 10 && x <= x2 + 2;
}

// The wheel moved the children under a pointer that stayed put: laid out
// at once and told the pointer's place again, as if it had moved there, so
// that what lights up under it is what it points at.
void FollowPointer(AG_ZoxScrollBox* box, int x, int y) {
	UpdateWindow(box);
	ag_window* win = AG_WidgetParentWindow(box);
	if (win == nullptr) {
		return;
	}
	// The layout has to come before the motion event, or the event would be matched against the
	// children's old places.
	AG_WindowUpdate(win);
	const ag_mouse* mouse = Mouse(box);
	AG_ProcessMouseMotion(win, x, y, 0, 0, mouse != nullptr ? mouse->btnState : 0u);
}

// The left button starts a drag when it lands on the thumb; the wheel moves by a step taken from
// the children. A step of 0 leaves everything as it is. Wheel up needs just the lower bound, since
// it can only reduce the offset, while wheel down goes through Clamped.
void OnMouseButtonDown(AG_Event* event) {
	AG_ZoxScrollBox* box = Self(event);
	const int button = AG_INT(1);
	// Where the pointer is, in the window's terms.
	const int x = box->wid.rView.x1 + AG_INT(2);
	const int y = box->wid.rView.y1 + AG_INT(3);
	if (button == AG_MOUSE_LEFT) {
		const ag_mouse* mouse = Mouse(box);
		if (mouse != nullptr && OnThumb(box, mouse->x, mouse->y)) {
			box->thumbDragged = true;
		}
	} else if (button == AG_MOUSE_WHEELUP) {
		const int step = AG_ZoxScrollBoxFrontStep(box);
		if (step > 0) {
			box->scrollOffset = std::max(0.0f, box->scrollOffset - step);
			FollowPointer(box, x, y);
		}
	} else if (button == AG_MOUSE_WHEELDOWN) {
		const int step = AG_ZoxScrollBoxBackStep(box);
		if (step > 0) {
			box->scrollOffset = Clamped(box, box->scrollOffset + step);
			FollowPointer(box, x, y);
		}
	}
}

void OnMouseButtonUp(AG_Event* event) {
	AG_ZoxScrollBox* box = Self(event);
	if (AG_INT(1) == AG_MOUSE_LEFT) {
		box->thumbDragged = false;
	}
}

void OnMouseMotion(AG_Event* event) {
	AG_ZoxScrollBox* box = Self(event);
	const int x = AG_INT(1);
	float y = static_cast<float>(AG_INT(2));
	if (const ag_mouse* mouse = Mouse(box)) {
		box->thumbHovered = OnThumb(box, mouse->x, mouse->y);
	}
	const zoxScrollBarGeometry_s g = AG_ZoxScrollBoxGeometry(box);
	// The thumb moves `ratio` pixels per unit of offset, so pointer travel is divided by it to get
	// the offset back. At a ratio of 0.5, dragging 10 pixels scrolls by 20. A ratio of 0 is
	// excluded as a divisor.
	if (g.freeLength < 0.0f && g.ratio != 1.0f && g.ratio != 0.0f) {
		y /= g.ratio;
	}
	if (box->thumbDragged) {
		box->scrollOffset = Clamped(box, box->scrollOffset + (y - box->lastMouseY));
		// Sideways motion changes nothing in the layout, so it does not ask for a new one.
		if (y != box->lastMouseY) {
			UpdateWindow(box);
		}
	}
	// Recorded on every motion, dragged or not: a drag that starts later measures its first
	// movement from here. The stored y is already divided by the ratio.
	box->lastMouseX = x;
	box->lastMouseY = y;
}

// Scrolls by one step on request, without the mouse. A negative second argument goes towards the
// first child, a positive one towards the last, and zero does nothing. With no pointer to follow,
// it flags the window and leaves the layout for later.
void OnUpdate(AG_Event* event) {
	AG_ZoxScrollBox* box = Self(event);
	const int direction = AG_INT(2);
	if (direction == 0) {
		return;
	}
	if (direction < 0) {
		const int step = AG_ZoxScrollBoxFrontStep(box);
		if (step > 0) {
			box->scrollOffset = std::max(0.0f, box->scrollOffset - step);
		}
	} else {
		const int step = AG_ZoxScrollBoxBackStep(box);
		if (step > 0) {
			box->scrollOffset += step;
		}
	}
	UpdateWindow(box);
}

void ScrollBoxInit(void* obj) {
	AG_ZoxScrollBox* box = static_cast<AG_ZoxScrollBox*>(obj);
	box->type = AG_BOX_VERT;
	box->padding = 4;
	box->spacing = 2;
	// Events are wanted without focus too, so that a drag keeps following the pointer outside the
	// box and the release there still ends it.
	box->wid.flags |= AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP | AG_WIDGET_UNFOCUSED_BUTTONDOWN;
	AG_SetEvent(box, agEvents::MouseButtonDown, OnMouseButtonDown, nullptr);
	AG_SetEvent(box, agEvents::MouseButtonUp, OnMouseButtonUp, nullptr);
	AG_SetEvent(box, agEvents::MouseMotion, OnMouseMotion, nullptr);
	AG_SetEvent(box, agEvents::ZoxScrollBoxUpdate, OnUpdate, nullptr);
}

void ScrollBoxSizeRequest(void* obj, ag_size_req* r) {
	AG_ZoxScrollBox* box = static_cast<AG_ZoxScrollBox*>(obj);
	box->contentSize = ContentSize(box);
	r->w = 2 * box->padding;
	r->h = 2 * box->padding;
	int count = 0;
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		++count;
		const ag_size_req c = Request(child);
		if (Vertical(box)) {
			r->w = std::max(r->w, c.w + 2 * box->padding);
			r->h += c.h + box->spacing;
		} else {
			r->h = std::max(r->h, c.h + 2 * box->padding);
			r->w += c.w + box->spacing;
		}
	}
	// The loop added one spacing per child, one more than there are gaps, so the last is taken
	// off. Two children 20 and 30 high with padding 4 and spacing 2 give 8 + 22 + 32 - 2 = 60.
	int& growing = Vertical(box) ? r->h : r->w;
	if (count > 0 && growing >= box->spacing) {
		growing -= box->spacing;
	}
	// A box that fills along its axis takes the room its siblings leave and
	// scrolls what does not fit: asking for its whole content would push
	// them out of their container.
	const unsigned fillAlong = Vertical(box) ? AG_WIDGET_VFILL : AG_WIDGET_HFILL;
	if ((box->wid.flags & fillAlong) != 0) {
		growing = 2 * box->padding;
	}
}

// Gives each widget child an equal share along the axis, with one pixel between shares. For a
// length of 100, padding 4 and three children, the share is (100 - 8 - 3 - 1) / 3 = 29, at 4, 34
// and 64. That uses 89 of 92 pixels, so the last child grows to 32 and ends at the padding. The
// scroll offset plays no part in this mode.
void AllocateHomogenous(AG_ZoxScrollBox* box, int w, int h) {
	int n = 0;
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		n += AG_ObjectIsWidget(child) ? 1 : 0;
	}
	if (n == 0) {
		return;
	}
	const int p = box->padding;
	const int main = Vertical(box) ? h : w;
	const int share = (main - 2 * p - n - 1) / n;
	const int across = (Vertical(box) ? w : h) - 2 * p;
	int position = p;
	int used = 0;
	ag_widget* last = nullptr;
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		ag_widget* cw = AGWIDGET(child);
		ag_size_alloc a = Vertical(box) ? ag_size_alloc{across, share, p, position}
										: ag_size_alloc{share, across, position, p};
		AG_WidgetSizeAlloc(cw, &a);
		// Tested after the allocation: a child flagged as undersize gives up its slot, and the
		// next one is placed there.
		if (!(cw->flags & AG_WIDGET_UNDERSIZE)) {
			used += (last != nullptr ? 1 : 0) + share;
			position += share + 1;
			last = cw;
		}
	}
	// What the integer shares left over goes to the last child.
	const int room = main - 2 * p;
	if (last != nullptr && used < room) {
		ag_size_alloc a = {last->w, last->h, last->x, last->y};
		(Vertical(box) ? a.h : a.w) += room - used;
		AG_WidgetSizeAlloc(last, &a);
	}
}

int ScrollBoxSizeAllocate(void* obj, const ag_size_alloc* a) {
	AG_ZoxScrollBox* box = static_cast<AG_ZoxScrollBox*>(obj);
	// Refused before anything is stored, so an empty allocation leaves the previous layout's
	// values in place.
	if (zoxUIWidgetFrame::RefuseEmpty(a) == -1) {
		return -1;
	}
	box->x = a->x;
	box->y = a->y;
	box->w = a->w;
	box->h = a->h;
	// Measured again here, so that the offsets and the bar follow the children as they are at this
	// layout.
	const int total = ContentSize(box);
	box->contentSize = total;
	if (box->wid.obj.firstChild == nullptr) {
		return 0;
	}
	const int w = a->w;
	const int h = a->h;
	const int p = box->padding;
	if (box->flags & AG_ZOX_SCROLLBOX_HOMOGENOUS) {
		AllocateHomogenous(box, w, h);
		return 0;
	}
	// The bar's room is taken off whether or not a bar is drawn, so the children keep their width
	// when the content starts to overflow.
	const int innerW = w - 2 * p - kBarRoom;
	const int innerH = h - 2 * p;
	int x = p;
	int y = p;
	if (total < w - 2 * p) {
		if (box->hAlign == AG_BOX_RIGHT) {
			x = (w - 2 * p) - total;
		} else if (box->hAlign == AG_BOX_CENTER) {
			x = (w - 2 * p) / 2 - total / 2;
		}
		if (box->vAlign == AG_BOX_BOTTOM) {
			y = (h - 2 * p) - total;
		} else if (box->vAlign == AG_BOX_CENTER) {
			y = (h - 2 * p) / 2 - total / 2;
		}
	}
	// The one place where scrolling moves the children; the offset is cut to whole pixels.
	// Children scrolled past the top get negative positions and are clipped or skipped when drawn.
	y -= static_cast<int>(box->scrollOffset);
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		ag_widget* cw = AGWIDGET(child);
		const ag_size_req r = Request(child);
		if (Vertical(box)) {
			const int cwW = (cw->flags & AG_WIDGET_HFILL) ? innerW : std::min(r.w, innerW);
			int cwH = (cw->flags & AG_WIDGET_VFILL) ? innerH - total : std::min(r.h, innerH);
			// In a box 200 high, a child of 30 placed at 180 is cut to 20. AG_ZoxScrollBoxBackStep
			// later reads that shortfall as the part still hidden.
			if (y + cwH > h) {
				cwH = h - y; // cut at the bottom edge
			}
			int cx = x;
			if (box->hAlign == AG_BOX_RIGHT) {
				cx = innerW - cwW;
			} else if (box->hAlign == AG_BOX_CENTER) {
				cx = innerW / 2 - cwW / 2;
			}
			ag_size_alloc ca = {cwW, cwH, cx, y};
			AG_WidgetSizeAlloc(cw, &ca);
			y += cwH + box->spacing;
		} else {
			int cwW = (cw->flags & AG_WIDGET_HFILL) ? innerW - total : std::min(r.w, innerW);
			const int cwH = (cw->flags & AG_WIDGET_VFILL) ? innerH : std::min(r.h, innerH);
			if (x + cwW > w) {
				cwW = w - x;
			}
			int cy = y;
			if (box->vAlign == AG_BOX_BOTTOM) {
				cy = innerH - cwH;
			} else if (box->vAlign == AG_BOX_CENTER) {
				cy = innerH / 2 - cwH / 2;
			}
			ag_size_alloc ca = {cwW, cwH, x, cy};
			AG_WidgetSizeAlloc(cw, &ca);
			x += cwW + box->spacing;
		}
	}
	return 0;
}

// Merely touching an edge counts as outside: a child whose bottom equals the box's top shows no
// pixel.
bool Outside(const ag_widget* child, const AG_Rect2& box) {
	const AG_Rect2& r = child->rView;
	return (r.y1 <= box.y1 && r.y2 <= box.y1) || (r.y1 >= box.y2 && r.y2 >= box.y2) ||
		(r.x1 <= box.x1 && r.x2 <= box.x1) || (r.x1 >= box.x2 && r.x2 >= box.x2);
}

using triangle_s = zoxUIWidgetFrame::triangle_s;

// Two triangles of one colour.
void Quad(triangle_s* out, float x, float y, float w, float h, const zoxColor& colour) {
	out[0] = triangle_s{{x, x + w, x + w}, {y, y, y + h}, colour, colour};
	out[1] = triangle_s{{x, x + w, x}, {y, y + h, y + h}, colour, colour};
}

// The track and thumb appear only when the content is longer than the box; each arrow depends on
// its own step.
void DrawBar(AG_ZoxScrollBox* box, int backStep, int frontStep) {
	const AG_Rect2& v = box->wid.rView;
	const float x2 = static_cast<float>(v.x2);
	const float y1 = static_cast<float>(v.y1);
	const float y2 = static_cast<float>(v.y2);
	if (box->contentSize > box->wid.h) {
		const zoxScrollBarGeometry_s g = AG_ZoxScrollBoxGeometry(box);
		triangle_s bar[4];
		// The track's triangles come before the thumb's in the array, so that the thumb lies on
		// top.
		Quad(&bar[0], static_cast<float>(g.trackX), static_cast<float>(g.trackY), static_cast<float>(g.trackWidth),
			static_cast<float>(g.trackHeight), kTrackColour);
		Quad(&bar[2], static_cast<float>(g.thumbX), g.thumbTop, static_cast<float>(g.thumbWidth), g.thumbLength,
			box->thumbHovered || box->thumbDragged ? kThumbLitColour : kThumbColour);
		zoxUIWidgetFrame::DrawTriangles(bar, 4);
	}
	if (backStep > 0) {
		const triangle_s down = {{x2 - 12, x2 + 4, x2 - 4}, {y2 - 16, y2 - 16, y2}, kArrowBaseColour, zoxColor::white};
		zoxUIWidgetFrame::DrawTriangles(&down, 1);
	}
	// The step alone does not tell whether the list is at its top: a single child laid out at its
	// requested 20 with spacing 2 still yields 22. The offset decides.
	if (frontStep > 0 && box->scrollOffset > 0.0f) {
		const triangle_s up = {{x2 + 4, x2 - 12, x2 - 4}, {y1 + 16, y1 + 16, y1}, kArrowBaseColour, zoxColor::white};
		zoxUIWidgetFrame::DrawTriangles(&up, 1);
	}
}

void ScrollBoxDraw(void* obj) {
	AG_ZoxScrollBox* box = static_cast<AG_ZoxScrollBox*>(obj);
	const AG_Rect2& v = box->wid.rView;
	const AG_Rect clip = {v.x1, v.y1, v.w, v.h};
	ag_driver_class* ops = box->wid.drvOps;
	// Children partly inside the view are still drawn whole, and this clip cuts them at its edges.
	if (ops != nullptr) {
		ops->PushClipRect(box->wid.drv, &clip);
	}
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (AG_ObjectIsWidget(child) && !Outside(AGWIDGET(child), v)) {
			AG_WidgetDraw(child);
		}
	}
	if (ops != nullptr) {
		ops->PopClipRect(box->wid.drv);
	}
	// The bar is drawn after the clip is popped, because the track and arrows reach 4 pixels past
	// the view's right edge and would be cut.
	const int backStep = AG_ZoxScrollBoxBackStep(box);
	const int frontStep = AG_ZoxScrollBoxFrontStep(box);
	DrawBar(box, backStep, frontStep);
}

}

ag_widget_class agZoxScrollBoxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxScrollBox)",
	sizeof(AG_ZoxScrollBox), ScrollBoxInit, nullptr, ScrollBoxDraw, ScrollBoxSizeRequest, ScrollBoxSizeAllocate);

AG_ZoxScrollBox* AG_ZoxScrollBoxNew(void* parent, int type, unsigned flags) {
	AG_ZoxScrollBox* box = zoxUIWidgetFrame::New<AG_ZoxScrollBox>(agZoxScrollBoxClass);
	box->type = type;
	box->flags |= flags;
	zoxUIWidgetFrame::MapFillFlags(box, flags, AG_ZOX_SCROLLBOX_HFILL, AG_ZOX_SCROLLBOX_VFILL);
	AG_ObjectAttach(parent, box);
	return box;
}

// The offset is stored as given, without Clamped, so the caller keeps it in range; a negative one
// would shift the children down.
void AG_ZoxScrollBoxSetOffset(AG_ZoxScrollBox* box, float offset) {
	box->scrollOffset = offset;
	UpdateWindow(box);
}

// Derives the bar from the view, the content size and the offset. For a view 200 high with content
// of 500, overflow is 300, freeLength -150 and ratio (300 - 150 - 26) / 300, about 0.41. The thumb
// is then 32 long and travels 124 pixels over the whole overflow, from 22 to 146 below the view's
// top. With a view of 400 the overflow is 100 and freeLength 250, so the thumb is 250 long and
// moves one pixel per unit.
zoxScrollBarGeometry_s AG_ZoxScrollBoxGeometry(const AG_ZoxScrollBox* box) {
	const AG_Rect2& v = box->wid.rView;
	zoxScrollBarGeometry_s g{};
	g.overflow = static_cast<float>(box->contentSize - box->wid.h);
	g.freeLength = static_cast<float>(v.y2 - v.y1) - g.overflow - 50.0f;
	// With no overflow there is nothing to divide by: the thumb moves 1:1.
	g.ratio = g.freeLength < 0.0f && g.overflow > 0.0f ? (g.overflow + g.freeLength - 26.0f) / g.overflow : 1.0f;
	g.thumbTop = static_cast<float>(v.y1) + 22.0f + g.ratio * box->scrollOffset;
	g.thumbLength = std::max(g.freeLength, 32.0f);
	g.thumbX = v.x2 - 10;
	g.thumbWidth = 12;
	g.trackX = v.x2 - 12;
	g.trackY = v.y1 + 20;
	g.trackWidth = 16;
	g.trackHeight = (v.y2 - v.y1) - 40;
	return g;
}

// Walks from the first child and overwrites the step each time, so the result belongs to the last
// widget child that did not end the loop. Without widget children it is 0.
int AG_ZoxScrollBoxFrontStep(AG_ZoxScrollBox* box) {
	int step = 0;
	for (ag_object* child = box->wid.obj.firstChild; child; child = child->next) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		const ag_widget* w = AGWIDGET(child);
		const ag_size_req r = Request(child);
		if ((w->flags & AG_WIDGET_VISIBLE) && w->h == r.h + box->spacing) {
			break;
		}
		step = box->spacing + r.h + (w->h != r.h ? w->h : 0);
	}
	return step;
}

// Walks back from the last child to the nearest one shown at its full requested height; the child
// just after that one decides the step. If it requests 30, was cut to 20 and the spacing is 2, the
// step is 32 - 20 = 12, enough to reveal the rest. A last child already shown in full gives 0.
int AG_ZoxScrollBoxBackStep(AG_ZoxScrollBox* box) {
	int step = 0;
	for (ag_object* child = box->wid.obj.lastChild; child; child = child->prev) {
		if (!AG_ObjectIsWidget(child)) {
			continue;
		}
		const ag_widget* w = AGWIDGET(child);
		const ag_size_req r = Request(child);
		if ((w->flags & AG_WIDGET_VISIBLE) && w->h == r.h) {
			break;
		}
		step = r.h + box->spacing;
		if (w->h != r.h) {
			step = std::max(0, step - std::max(0, w->h));
		}
	}
	return step;
}
