/*
 * Implements a container widget that lays its children over one another, each on the box's full
 * area. The toolkit reaches the static callbacks through the class record, and AG_ZoxMenuBoxNew
 * builds an instance from that record and attaches it to its parent. The size asked for comes from
 * the box's own fields, while the size received is passed on to the children.
 */
#include "game/menu/widgets/zoxUIMenuBox.h"

#include "ui/toolkit/driver.h"
#include "ui/toolkit/gui.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIWidgetFrame.h"

namespace {

constexpr int kSide = 100;

void MenuBoxInit(void* obj) {
	AG_ZoxMenuBox* box = static_cast<AG_ZoxMenuBox*>(obj);
	box->requestedWidth = kSide;
	box->requestedHeight = kSide;
	box->wid.w = kSide;
	box->wid.h = kSide;
	box->wid.flags |= AG_WIDGET_UNFOCUSED_KEYDOWN;
}

void MenuBoxDraw(void* obj) {
	AG_ZoxMenuBox* box = static_cast<AG_ZoxMenuBox*>(obj);
	agRenderingContext = 1;
	if (box->wid.drvOps != nullptr && box->wid.drvOps->BeginRendering != nullptr) {
		box->wid.drvOps->BeginRendering(box->wid.drv);
	}
	const AG_Rect whole = {0, 0, box->wid.w, box->wid.h};
	AG_PushClipRect(box, &whole);
	for (ag_object* child = box->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			AG_WidgetDraw(child);
		}
	}
	AG_PopClipRect(box);
}

void MenuBoxSizeRequest(void* obj, ag_size_req* r) {
	AG_ZoxMenuBox* box = static_cast<AG_ZoxMenuBox*>(obj);
	for (ag_object* child = box->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			// The answers are dropped, so large contents never enlarge the box's own request.
			ag_size_req ignored{};
			AG_WidgetSizeReq(child, &ignored);
		}
	}
	r->w = box->requestedWidth;
	r->h = box->requestedHeight;
}

int MenuBoxSizeAllocate(void* obj, const ag_size_alloc* a) {
	// Leaves before any child is touched, so a refused allocation changes nothing below the box.
	if (zoxUIWidgetFrame::RefuseEmpty(a) != 0) {
		return -1;
	}
	AG_ZoxMenuBox* box = static_cast<AG_ZoxMenuBox*>(obj);
	for (ag_object* child = box->wid.obj.firstChild; child != nullptr; child = child->next) {
		if (AG_ObjectIsWidget(child)) {
			// Two child widgets would both start at 0, 0 and overlap.
			ag_size_alloc whole = {a->w, a->h, 0, 0};
			AG_WidgetSizeAlloc(child, &whole);
		}
	}
	return 0;
}

}

ag_widget_class agZoxMenuBoxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxMenuBox)",
	sizeof(AG_ZoxMenuBox), MenuBoxInit, nullptr, MenuBoxDraw, MenuBoxSizeRequest, MenuBoxSizeAllocate);

AG_ZoxMenuBox* AG_ZoxMenuBoxNew(void* parent) {
	AG_ZoxMenuBox* box = zoxUIWidgetFrame::New<AG_ZoxMenuBox>(agZoxMenuBoxClass);
	box->wid.flags |= AG_WIDGET_HFILL | AG_WIDGET_VFILL;
	AG_ObjectAttach(parent, box);
	return box;
}
