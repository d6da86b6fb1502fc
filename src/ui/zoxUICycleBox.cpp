#include "ui/zoxUICycleBox.h"

#include "ui/toolkit/input.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"

#include <new>

namespace {

// Room the arrows take from the labels.
constexpr int ARROW_ROOM = 24;
// The right arrow starts this far left of the box's right edge.
constexpr int RIGHT_ARROW_INSET = 12;
// The left arrow's tip keeps this gap from whatever stands left of the box.
constexpr int LEFT_ARROW_INSET = 4;
const zoxColor ARROW_BASE(128, 128, 128, 255);

struct arrows_s {
	int h, cy;
	int rx; // the right arrow's base
	int x;  // the left arrow's tip
};

arrows_s Arrows(const ag_zox_cycleBox* cb) {
	const AG_Rect2& view = cb->wid.rView;
	arrows_s a{};
	a.h = view.h / 2;
	a.cy = view.y1 + a.h;
	a.rx = view.x1 + view.w - RIGHT_ARROW_INSET;
	a.x = view.x1 + LEFT_ARROW_INSET;
	return a;
}

uint32_t Count(const ag_zox_cycleBox* cb) {
	return cb->labels.Length();
}

bool HasNext(const ag_zox_cycleBox* cb) {
	return Count(cb) > 0 && cb->pos < Count(cb) - 1;
}

bool HasPrevious(const ag_zox_cycleBox* cb) {
	return cb->pos > 0;
}

bool InBox(int px, int py, int x1, int y1, int x2, int y2) {
	return px >= x1 && px <= x2 && py >= y1 && py <= y2;
}

void OnMouseButtonDown(AG_Event* event) {
	ag_zox_cycleBox* cb = static_cast<ag_zox_cycleBox*>(AG_SELF());
	if (AG_INT(1) != AG_MOUSE_LEFT) {
		return;
	}
	// Where the press itself was (its arguments are relative to the box):
	// the pointer's last motion may be long past, or never passed on.
	const int px = cb->wid.rView.x1 + AG_INT(2);
	const int py = cb->wid.rView.y1 + AG_INT(3);
	const arrows_s a = Arrows(cb);
	if (HasNext(cb) && InBox(px, py, a.rx, a.cy - a.h, a.rx + a.h, a.cy + a.h)) {
		AG_ZoxCycleBoxCycle(cb, true);
	}
	if (HasPrevious(cb) && InBox(px, py, a.x, a.cy - a.h, a.x + a.h, a.cy + a.h)) {
		AG_ZoxCycleBoxCycle(cb, false);
	}
}

void CycleInit(void* obj) {
	ag_zox_cycleBox* cb = static_cast<ag_zox_cycleBox*>(obj);
	// The instance was zeroed; the list is a real object and is built here.
	new (&cb->labels) zoxArray<ag_zox_label*>(64);
	cb->pos = 0;
	cb->curLabel = nullptr;
	cb->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN;
	AG_SetEvent(cb, agEvents::MouseButtonDown, OnMouseButtonDown, nullptr);
}

// The labels themselves belong to the toolkit's object tree.
void CycleDestroy(void* obj) {
	static_cast<ag_zox_cycleBox*>(obj)->labels.~zoxArray();
}

void CycleSizeRequest(void* obj, ag_size_req*) {
	ag_zox_cycleBox* cb = static_cast<ag_zox_cycleBox*>(obj);
	for (ag_object* child = cb->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			ag_size_req ignored{};
			AG_WidgetSizeReq(child, &ignored);
		}
	}
}

int CycleSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_zox_cycleBox* cb = static_cast<ag_zox_cycleBox*>(obj);
	if (zoxUIWidgetFrame::RefuseEmpty(a) == -1) {
		return -1;
	}
	// Children are placed relative to the cycle box itself.
	for (ag_object* child = cb->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			ag_size_alloc inner = {a->w - ARROW_ROOM, a->h, ARROW_ROOM / 2, 0};
			AG_WidgetSizeAlloc(child, &inner);
		}
	}
	return 0;
}

void CycleDraw(void* obj) {
	ag_zox_cycleBox* cb = static_cast<ag_zox_cycleBox*>(obj);
	if (cb->curLabel != nullptr) {
		AG_WidgetDraw(cb->curLabel);
	}
	const arrows_s a = Arrows(cb);
	const float h = static_cast<float>(a.h);
	const float cy = static_cast<float>(a.cy);
	zoxUIWidgetFrame::triangle_s arrows[2];
	int n = 0;
	if (HasNext(cb)) {
		const float rx = static_cast<float>(a.rx);
		arrows[n++] = {{rx, rx, rx + h}, {cy - h, cy + h, cy}, ARROW_BASE, zoxColor::white};
	}
	if (HasPrevious(cb)) {
		const float x = static_cast<float>(a.x);
		arrows[n++] = {{x + h, x + h, x}, {cy - h, cy + h, cy}, ARROW_BASE, zoxColor::white};
	}
	zoxUIWidgetFrame::DrawTriangles(arrows, n);
}

}

ag_widget_class agZoxCycleBoxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxCycleBox)",
	sizeof(ag_zox_cycleBox), CycleInit, CycleDestroy, CycleDraw, CycleSizeRequest, CycleSizeAllocate);

ag_zox_cycleBox* AG_ZoxCycleBoxNew(void* parent, unsigned flags) {
	ag_zox_cycleBox* cb = zoxUIWidgetFrame::New<ag_zox_cycleBox>(agZoxCycleBoxClass);
	zoxUIWidgetFrame::MapFillFlags(cb, flags, AG_ZOX_CYCLEBOX_HFILL, AG_ZOX_CYCLEBOX_VFILL);
	AG_ObjectAttach(parent, cb);
	return cb;
}

void AG_ZoxCycleBoxAddLabel(ag_zox_cycleBox* cb, ag_zox_label* label) {
	label->justify = AG_TEXT_CENTER;
	// No padding: the value's baseline is that of a label beside the box.
	label->tPad = 0;
	label->bPad = 0;
	cb->labels.Add(label);
	if (cb->curLabel == nullptr) {
		cb->curLabel = label;
	}
	zoxUIWidgetFrame::MarkDirty(cb);
}

bool AG_ZoxCycleBoxCycle(ag_zox_cycleBox* cb, bool forward) {
	if (cb->curLabel == nullptr || Count(cb) == 0) {
		return false;
	}
	bool moved = false;
	if (forward && HasNext(cb)) {
		++cb->pos;
		moved = true;
	} else if (!forward && HasPrevious(cb)) {
		--cb->pos;
		moved = true;
	}
	// A listener reads the label it moved to.
	cb->curLabel = cb->labels[cb->pos];
	if (moved) {
		zoxUIWidgetFrame::MarkDirty(cb);
		AG_PostEvent(nullptr, cb, agEvents::ZoxCycleBoxCycle, forward ? 1 : 0);
	}
	return moved;
}

void AG_ZoxCycleBoxSetPos(ag_zox_cycleBox* cb, uint32_t index) {
	if (index >= Count(cb)) {
		return;
	}
	cb->pos = index;
	cb->curLabel = cb->labels[index];
	zoxUIWidgetFrame::MarkDirty(cb);
}
