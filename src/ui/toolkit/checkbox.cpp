/*
 * Implements a toggle widget whose value is held in a bindable variable. Mouse and key handlers
 * both end in the toggle function, which reads the variable, writes the opposite value and then
 * posts the change event. Drawing reads the same variable, so a value changed elsewhere shows at
 * the next draw. The label is a child widget that the checkbox measures, places and draws itself.
 */
#include "ui/toolkit/checkbox.h"

#include "ui/toolkit/input.h"

namespace {

// Gives 0 while there is no font, so the square then takes no room.
int Side(const ag_checkbox* cb) {
	return cb->wid.font ? cb->wid.font->lineskip : 0;
}

void OnButtonDown(AG_Event* event) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(AG_SELF());
	if (AG_INT(1) == AG_MOUSE_LEFT && !AG_WidgetDisabled(cb)) {
		AG_CheckboxToggle(cb);
	}
}

void OnKeyDown(AG_Event* event) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(AG_SELF());
	const int key = AG_INT(1);
	if ((key == AG_KEY_SPACE || key == AG_KEY_RETURN) && !AG_WidgetDisabled(cb)) {
		AG_CheckboxToggle(cb);
	}
}

void CheckboxInit(void* obj) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(obj);
	cb->wid.flags |= AG_WIDGET_FOCUSABLE | AG_WIDGET_UNFOCUSED_BUTTONUP | AG_WIDGET_USE_TEXT;
	// Code must go through the "state" variable and not read cb->state, which is out of use once a
	// caller binds the variable elsewhere.
	AG_BindInt(cb, "state", &cb->state);
	AG_SetEvent(cb, agEvents::MouseButtonDown, OnButtonDown, nullptr);
	AG_SetEvent(cb, agEvents::KeyDown, OnKeyDown, nullptr);
}

// With a line skip of 16 and a label of 50x18 the request is 16 + 4 + 50 = 70 wide and 18 high.
void CheckboxSizeRequest(void* obj, ag_size_req* r) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(obj);
	const int s = Side(cb);
	r->w = s;
	r->h = s;
	if (cb->lbl) {
		ag_size_req lr;
		AG_WidgetSizeReq(cb->lbl, &lr);
		r->w += AG_CHECKBOX_LABEL_GAP + lr.w;
		if (lr.h > r->h) r->h = lr.h;
	}
}

int CheckboxSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(obj);
	if (cb->lbl) {
		const int x = Side(cb) + AG_CHECKBOX_LABEL_GAP;
		ag_size_req lr;
		AG_WidgetSizeReq(cb->lbl, &lr);
		// The label gets what is left beside the square, never a negative width, and y follows
		// once its height is known. In 100x24 with a line skip of 16, a label 16 high gets 80x16
		// at 20,4.
		ag_size_alloc la = {a->w - x > 0 ? a->w - x : 0, lr.h < a->h ? lr.h : a->h, x, 0};
		la.y = (a->h - la.h) / 2;
		AG_WidgetSizeAlloc(cb->lbl, &la);
	}
	return 0;
}

void CheckboxDraw(void* obj) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(obj);
	const int s = Side(cb);
	const AG_Rect square = {0, (cb->wid.h - s) / 2, s, s};
	AG_DrawBox(cb, &square, -1, cb->wid.style.backgroundColor);
	if (AG_CheckboxGetState(cb)) {
		const int in = AG_CHECKBOX_MARK_INSET;
		// A side of 16 leaves a mark of 10x10.
		const AG_Rect mark = {square.x + in, square.y + in, s - 2 * in, s - 2 * in};
		AG_DrawRect(cb, &mark, AG_WidgetDisabled(cb) ? cb->wid.style.disabledColor : cb->wid.style.color);
	}
	if (cb->lbl) {
		AG_WidgetDraw(cb->lbl);
	}
}

}

ag_widget_class agCheckboxClass = {{"Agar(Widget:Checkbox)", sizeof(ag_checkbox), {1, 0}, CheckboxInit, nullptr,
									   nullptr, nullptr, nullptr, nullptr, {}},
	CheckboxDraw, CheckboxSizeRequest, CheckboxSizeAllocate};

// Flags are added to those already set, and an existing label is kept, so a second call cannot
// replace its text. Without the set flag the state stays as it is.
void AG_CheckboxSetup(ag_checkbox* cb, unsigned flags, const char* text) {
	cb->flags |= flags;
	if (flags & AG_CHECKBOX_HFILL) cb->wid.flags |= AG_WIDGET_HFILL;
	if (flags & AG_CHECKBOX_VFILL) cb->wid.flags |= AG_WIDGET_VFILL;
	if (flags & AG_CHECKBOX_SET) AG_CheckboxSetState(cb, 1);
	if (text && !cb->lbl) {
		cb->lbl = AG_LabelNewS(cb, 0, text);
		AG_LabelValign(cb->lbl, AG_TEXT_MIDDLE);
	}
}

ag_checkbox* AG_CheckboxNewS(void* parent, unsigned flags, const char* text) {
	ag_checkbox* cb = static_cast<ag_checkbox*>(AG_ObjectNew(parent, nullptr, &agCheckboxClass));
	AG_CheckboxSetup(cb, flags, text);
	return cb;
}

int AG_CheckboxGetState(ag_checkbox* cb) {
	return AG_GetInt(cb, "state") != 0 ? 1 : 0;
}

// Posts no event, so setting the state from code does not run the change handlers.
void AG_CheckboxSetState(ag_checkbox* cb, int state) {
	AG_SetInt(cb, "state", state ? 1 : 0);
}

void AG_CheckboxToggle(ag_checkbox* cb) {
	const int state = AG_CheckboxGetState(cb) ? 0 : 1;
	// The state is stored before the event is posted, so a handler that reads it sees the new
	// value.
	AG_CheckboxSetState(cb, state);
	AG_PostEvent(nullptr, cb, agEvents::CheckboxChanged, state);
}
