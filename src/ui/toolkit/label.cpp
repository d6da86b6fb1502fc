/*
 * Builds, measures and draws the label widget. The setters just store values: a new text sets the
 * stale mark, while a changed font or colour is found by LabelDraw, which compares the widget's
 * style with what it last rendered. The picture lives in one surface slot of the widget, mapped at
 * the first draw and refilled afterwards, so the stored index keeps its meaning.
 */
#include "ui/toolkit/label.h"

#include <cstring>

namespace {

void LabelInit(void* obj) {
	ag_label* label = static_cast<ag_label*>(obj);
	label->surface = -1;
	label->justify = AG_TEXT_LEFT;
	label->valign = AG_TEXT_TOP;
	label->wid.flags |= AG_WIDGET_USE_TEXT;
}

void LabelDestroy(void* obj) {
	ag_label* label = static_cast<ag_label*>(obj);
	AG_Free(label->text);
	label->text = nullptr;
}

void LabelSizeRequest(void* obj, ag_size_req* r) {
	ag_label* label = static_cast<ag_label*>(obj);
	// The push and pop keep the label's font from leaking into the text state of the caller.
	AG_PushTextState();
	AG_TextFont(label->wid.font);
	AG_TextSize(label->text ? label->text : "", &r->w, &r->h);
	AG_PopTextState();
}

void LabelDraw(void* obj) {
	ag_label* label = static_cast<ag_label*>(obj);
	ag_widget* w = &label->wid;
	if (label->surface < 0 || label->stale || label->renderedFont != w->font || !(label->renderedColor == w->style.color)) {
		AG_PushTextState();
		AG_TextFont(w->font);
		AG_TextColor(w->style.color);
		AG_Surface* su = AG_TextRender(label->text ? label->text : "");
		AG_PopTextState();
		if (label->surface < 0) {
			label->surface = AG_WidgetMapSurface(w, su);
		} else {
			AG_WidgetReplaceSurface(w, label->surface, su);
		}
		label->stale = false;
		label->renderedFont = w->font;
		label->renderedColor = w->style.color;
	}
	const AG_Surface* su = w->surfaces[label->surface].surface;
	if (!su || su->w == 0 || su->h == 0) {
		return;
	}
	int x = 0, y = 0;
	// In a label 100 wide, a surface 60 wide starts at 20 when centred and at 40 when
	// right-justified. One 130 wide gives -15 and -30, so the clip below cuts the overhang.
	if (label->justify == AG_TEXT_CENTER) x = (w->w - su->w) / 2;
	if (label->justify == AG_TEXT_RIGHT) x = w->w - su->w;
	if (label->valign == AG_TEXT_MIDDLE) y = (w->h - su->h) / 2;
	if (label->valign == AG_TEXT_BOTTOM) y = w->h - su->h;
	const AG_Rect clip = {0, 0, w->w, w->h};
	AG_PushClipRect(w, &clip);
	AG_WidgetBlitSurface(w, label->surface, x, y);
	AG_PopClipRect(w);
}

}

ag_widget_class agLabelClass = {{"Agar(Widget:Label)", sizeof(ag_label), {1, 0}, LabelInit, nullptr, LabelDestroy,
									nullptr, nullptr, nullptr, {}},
	LabelDraw, LabelSizeRequest, nullptr};

ag_label* AG_LabelNewS(void* parent, unsigned flags, const char* text) {
	ag_label* label = static_cast<ag_label*>(AG_ObjectNew(parent, nullptr, &agLabelClass));
	label->flags = flags;
	if (flags & AG_LABEL_HFILL) label->wid.flags |= AG_WIDGET_HFILL;
	if (flags & AG_LABEL_VFILL) label->wid.flags |= AG_WIDGET_VFILL;
	label->text = AG_Strdup(text ? text : "");
	return label;
}

void AG_LabelTextS(ag_label* label, const char* text) {
	// An equal text keeps the rendered surface and asks for no update. A null text skips this test
	// and is stored as an empty string.
	if (label->text && text && std::strcmp(label->text, text) == 0) {
		return;
	}
	AG_Free(label->text);
	label->text = AG_Strdup(text ? text : "");
	label->stale = true;
	AG_WidgetUpdate(label);
}

// Needs no stale mark, since the position is worked out afresh at each draw and the surface can be
// reused.
void AG_LabelJustify(ag_label* label, ag_text_justify justify) {
	label->justify = justify;
}

void AG_LabelValign(ag_label* label, ag_text_valign valign) {
	label->valign = valign;
}
