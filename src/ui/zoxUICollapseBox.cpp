/*
 * Implements the folding container around one state, the expanded bit in flags. A press on the
 * header flips that bit and hides or shows the contents box to match. Size request, drawing and
 * arrow shape then read the bit, so the window has to be laid out again after each flip.
 */
#include "ui/zoxUICollapseBox.h"

#include "ui/toolkit/box.h"
#include "ui/toolkit/input.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"

namespace {

constexpr int HEADER_H = AG_ZOX_COLLAPSEBOX_HEADER_H;
constexpr int TITLE_Y = 4;
constexpr float TITLE_SIZE = 12.0f;
constexpr AG_Color HEADER_COLOUR = {32, 32, 32, 255};
constexpr int ARROW_X = 16;
constexpr int ARROW_Y = 12;
constexpr float ARROW_HALF = 4.0f;
const zoxColor ARROW_BASE(128, 128, 128, 255);

bool Expanded(const ag_zox_collapseBox* cb) {
	return (cb->flags & AG_ZOX_COLLAPSEBOX_EXPANDED) != 0;
}

void OnMouseButtonDown(AG_Event* event) {
	ag_zox_collapseBox* cb = static_cast<ag_zox_collapseBox*>(AG_SELF());
	if (!AG_WidgetIsFocused(cb)) {
		AG_WidgetFocus(cb);
	}
	// Any mouse button has taken the focus by now, but only the left one may fold. The pointer
	// position comes from the driver, so without a driver or mouse there is nothing to test.
	if (AG_INT(1) != AG_MOUSE_LEFT || cb->wid.drv == nullptr || cb->wid.drv->mouse == nullptr) {
		return;
	}
	const int x = cb->wid.drv->mouse->x;
	const int y = cb->wid.drv->mouse->y;
	const AG_Rect2& view = cb->wid.rView;
	if (x < view.x1 || x > view.x2 || y < view.y1 || y > view.y1 + HEADER_H) {
		return;
	}
	// Expanded() still reports the state before the click here, so the flag is flipped only after
	// this branch.
	if (Expanded(cb)) {
		AG_WidgetHide(cb->box);
		AG_WidgetDisable(cb->box);
	} else {
		AG_WidgetShow(cb->box);
		AG_WidgetEnable(cb->box);
	}
	cb->flags ^= AG_ZOX_COLLAPSEBOX_EXPANDED;
	// The requested height has just changed, so a repaint alone would leave the neighbours where
	// they were.
	cb->wid.flags |= AG_WIDGET_UPDATE_WINDOW;
	zoxUIWidgetFrame::MarkDirty(cb);
}

void CollapseInit(void* obj) {
	ag_zox_collapseBox* cb = static_cast<ag_zox_collapseBox*>(obj);
	cb->flags = AG_ZOX_COLLAPSEBOX_EXPANDED;
	AG_SetEvent(cb, agEvents::MouseButtonDown, OnMouseButtonDown, nullptr);
}

void CollapseSizeRequest(void* obj, ag_size_req* r) {
	ag_zox_collapseBox* cb = static_cast<ag_zox_collapseBox*>(obj);
	r->w = AG_ZOX_COLLAPSEBOX_MIN_W;
	r->h = HEADER_H;
	// Contents asking for 60 pixels make 85 in all; folded, the request stays at 25. Their width
	// is not taken into account.
	if (Expanded(cb) && cb->box != nullptr) {
		ag_size_req contents{};
		AG_WidgetSizeReq(cb->box, &contents);
		r->h += contents.h;
	}
}

int CollapseSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_zox_collapseBox* cb = static_cast<ag_zox_collapseBox*>(obj);
	if (a->w < 1 || a->h < 1) {
		return -1;
	}
	// Children are placed relative to the collapse box itself.
	if (cb->box != nullptr) {
		// In a 200 by 100 box the contents get 200 by 75 at y 25, the title 200 by 21 at y 4.
		ag_size_alloc contents = {a->w, a->h - HEADER_H, 0, HEADER_H};
		AG_WidgetSizeAlloc(cb->box, &contents);
	}
	if (cb->lbl != nullptr) {
		ag_size_alloc title = {a->w, HEADER_H - TITLE_Y, 0, TITLE_Y};
		AG_WidgetSizeAlloc(cb->lbl, &title);
	}
	return 0;
}

void CollapseDraw(void* obj) {
	ag_zox_collapseBox* cb = static_cast<ag_zox_collapseBox*>(obj);
	const AG_Rect header = {0, 0, cb->wid.w, HEADER_H};
	AG_DrawRect(cb, &header, HEADER_COLOUR);
	if (cb->lbl != nullptr) {
		AG_WidgetDraw(cb->lbl);
	}
	if (Expanded(cb) && cb->box != nullptr) {
		AG_WidgetDraw(cb->box);
	}
	// The header rectangle is relative to the widget, but the triangles take window coordinates,
	// hence the rView offset.
	const float cx = static_cast<float>(cb->wid.rView.x1 + ARROW_X);
	const float cy = static_cast<float>(cb->wid.rView.y1 + ARROW_Y);
	const float s = ARROW_HALF;
	zoxUIWidgetFrame::triangle_s arrow{};
	if (Expanded(cb)) {
		// With the widget at the window's origin the arrow's centre is (16, 12): expanded, its tip
		// points down to (16, 16); folded, it points left to (12, 12).
		arrow = {{cx - s, cx + s, cx}, {cy - s, cy - s, cy + s}, ARROW_BASE, zoxColor::white};
	} else {
		arrow = {{cx + s, cx + s, cx - s}, {cy - s, cy + s, cy}, ARROW_BASE, zoxColor::white};
	}
	zoxUIWidgetFrame::DrawTriangles(&arrow, 1);
}

}

ag_widget_class agZoxCollapseBoxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxCollapseBox)",
	sizeof(ag_zox_collapseBox), CollapseInit, nullptr, CollapseDraw, CollapseSizeRequest, CollapseSizeAllocate);

ag_zox_collapseBox* AG_ZoxCollapseBoxNew(void* parent, const char* title) {
	ag_zox_collapseBox* cb = zoxUIWidgetFrame::New<ag_zox_collapseBox>(agZoxCollapseBoxClass);
	cb->wid.flags |= AG_WIDGET_HFILL;
	cb->box = AG_BoxNewVert(cb, AG_BOX_HFILL);
	AG_BoxSetVertAlign(cb->box, AG_BOX_TOP);
	cb->lbl = AG_ZoxLabelNew(cb, AG_ZOX_LABEL_HFILL, title, nullptr, TITLE_SIZE);
	cb->lbl->justify = AG_TEXT_CENTER;
	AG_ObjectAttach(parent, cb);
	return cb;
}

bool AG_ZoxCollapseBoxExpanded(const ag_zox_collapseBox* cb) {
	return Expanded(cb);
}
