/*
 * Draws a two-tone line across a box and asks the layout for a fixed thickness. The constructors
 * share SeparatorNew, which sets the direction that sizing and drawing read, and the matching fill
 * flag.
 */
#include "ui/toolkit/separator.h"

namespace {

void SeparatorSizeRequest(void* obj, ag_size_req* r) {
	const ag_separator* sep = static_cast<ag_separator*>(obj);
	// 0 along the line: the fill flag set in SeparatorNew covers that axis.
	r->w = sep->type == AG_SEPARATOR_HORIZ ? 0 : AG_SEPARATOR_SIZE;
	r->h = sep->type == AG_SEPARATOR_HORIZ ? AG_SEPARATOR_SIZE : 0;
}

void SeparatorDraw(void* obj) {
	ag_separator* sep = static_cast<ag_separator*>(obj);
	ag_widget* w = &sep->wid;
	const AG_Color line = w->style.lineColor;
	const AG_Color lit = AG_ColorShift(line, AG_SHIFT_HIGH);
	if (sep->type == AG_SEPARATOR_HORIZ) {
		// A height of 10 puts the two lines at y 4 and 5.
		const int y = w->h / 2 - 1;
		AG_DrawLineH(w, 0, w->w - 1, y, line);
		AG_DrawLineH(w, 0, w->w - 1, y + 1, lit);
	} else {
		const int x = w->w / 2 - 1;
		AG_DrawLineV(w, x, 0, w->h - 1, line);
		AG_DrawLineV(w, x + 1, 0, w->h - 1, lit);
	}
}

ag_separator* SeparatorNew(void* parent, ag_separator_type type) {
	ag_separator* sep = static_cast<ag_separator*>(AG_ObjectNew(parent, nullptr, &agSeparatorClass));
	sep->type = type;
	sep->wid.flags |= type == AG_SEPARATOR_HORIZ ? AG_WIDGET_HFILL : AG_WIDGET_VFILL;
	return sep;
}

}

// Null operations, SizeAllocate among them, are taken from AG_Widget at registration.
ag_widget_class agSeparatorClass = {{"Agar(Widget:Separator)", sizeof(ag_separator), {1, 0}, nullptr, nullptr,
										nullptr, nullptr, nullptr, nullptr, {}},
	SeparatorDraw, SeparatorSizeRequest, nullptr};

ag_separator* AG_SeparatorNewHoriz(void* parent) {
	return SeparatorNew(parent, AG_SEPARATOR_HORIZ);
}

ag_separator* AG_SeparatorNewVert(void* parent) {
	return SeparatorNew(parent, AG_SEPARATOR_VERT);
}
