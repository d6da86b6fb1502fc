/*
 * A push button whose pressed look is read from the integer binding "state", which points at its
 * own field or at a variable of the caller. Mouse and key handlers write that binding through
 * SetState and report to the owner by posting ZoxButtonPushed with the new value. Two timers, a
 * delay and then a repeat, post further pushes while a repeating button is held. The face shows
 * either a child label or a mapped icon surface, and setting one removes the other. The
 * constructors share Create, then attach the button and, for bound variants, replace the default
 * binding.
 */
#include "ui/zoxUIButton.h"

#include "core/zoxInputAction.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/variable.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"

namespace {

constexpr const char* SELECT_ACTION = "*menu_select";
// How often a non-exclusive button looks at its bound value for a redraw.
constexpr int STATE_POLL_MS = 100;

// Raw value of the binding: non-zero, or any bit of a flag binding set.
int RawState(ag_zox_button* bu) {
	// Reduces the value to 0 or 1 so that it can be negated and toggled: a bound integer holding 7
	// reads as 1.
	return AG_GetInt(bu, "state") != 0 ? 1 : 0;
}

// The state as the user sees it: with INVSTATE set, a bound 0 reads as pressed.
int PressedState(ag_zox_button* bu) {
	const int raw = RawState(bu);
	return (bu->flags & AG_ZOX_BUTTON_INVSTATE) ? !raw : raw;
}

// Integers become 0 or 1; flag bindings set or clear their bits.
void SetState(ag_zox_button* bu, int value) {
	// The value written is the raw one; inversion is applied on reading, in PressedState.
	AG_SetInt(bu, "state", value ? 1 : 0);
	zoxUIWidgetFrame::MarkDirty(bu);
}

void Pushed(ag_zox_button* bu, int value) {
	AG_PostEvent(nullptr, bu, agEvents::ZoxButtonPushed, value);
}

bool Disabled(ag_zox_button* bu) {
	return AG_WidgetDisabled(bu);
}

void StopTimers(ag_zox_button* bu) {
	AG_DelTimer(bu, &bu->delayTo);
	AG_DelTimer(bu, &bu->repeatTo);
}

// Returning the timer's own interval schedules it again, so pushes go on until StopTimers removes
// it.
uint32_t ExpireRepeat(ag_timer* timer, AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	Pushed(bu, 1);
	return timer->ival;
}

// The delay is over: repeat at the interval bound to the delay.
uint32_t ExpireDelay(ag_timer*, AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	const int interval = AG_INT(1);
	AG_AddTimer(bu, &bu->repeatTo, static_cast<uint32_t>(interval), ExpireRepeat, nullptr);
	// Zero ends this one-shot timer; repeatTo carries on from here.
	return 0;
}

void StartRepeat(ag_zox_button* bu, int delay, int interval) {
	// A repeat left from an earlier press would otherwise run alongside the new delay.
	AG_DelTimer(bu, &bu->repeatTo);
	AG_AddTimer(bu, &bu->delayTo, static_cast<uint32_t>(delay), ExpireDelay, "%i", interval);
}

// Coordinates are relative to the button and the far edges are excluded: at width 80, x runs from
// 0 to 79.
bool Inside(const ag_zox_button* bu, int x, int y) {
	return x >= 0 && y >= 0 && x < bu->wid.w && y < bu->wid.h;
}

// The key is looked up among the engine's bindings, so whatever the player bound to the select
// action works the button. Key 0 means no engine equivalent and matches nothing.
bool BoundToSelect(int agarKey) {
	const int key = zoxUI::ZoxKeyForAgarKey(agarKey);
	return key != 0 && zox::cActions->IsKeyBoundToAction(key, SELECT_ACTION);
}

void OnMouseButtonDown(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	const int button = AG_INT(1);
	if (Disabled(bu)) {
		return;
	}
	// Focus is taken before the button test, so a right or middle click focuses too.
	if (!AG_WidgetIsFocused(bu)) {
		AG_WidgetFocus(bu);
	}
	if (button != AG_MOUSE_LEFT) {
		return;
	}
	if (bu->flags & AG_ZOX_BUTTON_STICKY) {
		// The raw value flips, so an inverted button toggles as well; what
		// is posted is the state it now reads.
		SetState(bu, !RawState(bu));
		// With inversion, raw 0 reads pressed; the flip stores 1 and posts 0.
		Pushed(bu, PressedState(bu));
	} else {
		// A plain press posts nothing yet; the push follows on release, in OnMouseButtonUp.
		SetState(bu, 1);
	}
	if (bu->flags & AG_ZOX_BUTTON_REPEAT) {
		AG_DelTimer(bu, &bu->repeatTo);
		// The first push comes at once, the next after the spin delay and the rest at the spin
		// interval.
		Pushed(bu, 1);
		StartRepeat(bu, agMouseSpinDelay, agMouseSpinIval);
	}
}

void OnMouseButtonUp(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	const int button = AG_INT(1);
	const int x = AG_INT(2);
	const int y = AG_INT(3);
	// Tested before position and button, so that a release outside the button also ends the
	// repeat.
	if (bu->flags & AG_ZOX_BUTTON_REPEAT) {
		StopTimers(bu);
		return;
	}
	if (!Inside(bu, x, y) || Disabled(bu) || button != AG_MOUSE_LEFT) {
		return;
	}
	// Unfocused releases arrive here as well, so the button must still read pressed for the
	// release to count as a click. The posted value is 0, the state after the release.
	if (PressedState(bu) && !(bu->flags & AG_ZOX_BUTTON_STICKY)) {
		SetState(bu, 0);
		Pushed(bu, 0);
	}
}

// Dragging off the button cancels the press without a push: the state drops to 0, and a later
// release back inside finds nothing pressed and posts nothing.
void OnMouseMotion(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	if (Disabled(bu) || Inside(bu, AG_INT(1), AG_INT(2))) {
		return;
	}
	if (!(bu->flags & AG_ZOX_BUTTON_STICKY) && PressedState(bu)) {
		SetState(bu, 0);
	}
}

void OnKeyDown(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	if (Disabled(bu) || !BoundToSelect(AG_INT(1))) {
		return;
	}
	SetState(bu, 1);
	// Unlike a plain mouse press, a key press posts 1 immediately; the release then posts 0.
	Pushed(bu, 1);
	// Remembers that the press was received here, for the matching test in OnKeyUp.
	bu->flags |= AG_ZOX_BUTTON_KEYDOWN;
	if (bu->flags & AG_ZOX_BUTTON_REPEAT) {
		StartRepeat(bu, agKbdDelay, agKbdRepeat);
	}
}

void OnKeyUp(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	if (Disabled(bu)) {
		return;
	}
	// Stopped before the key is checked, so releasing any key ends the repeat.
	if (bu->flags & AG_ZOX_BUTTON_REPEAT) {
		StopTimers(bu);
	}
	if (!BoundToSelect(AG_INT(1))) {
		return;
	}
	SetState(bu, 0);
	// A release whose press went elsewhere, for instance before focus moved here, resets the state
	// but posts no push.
	if (bu->flags & AG_ZOX_BUTTON_KEYDOWN) {
		bu->flags &= ~AG_ZOX_BUTTON_KEYDOWN;
		Pushed(bu, 0);
	}
}

void OnShown(AG_Event* event) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(AG_SELF());
	// An exclusive button is taken to be the sole writer of its value, and SetState already marks
	// it dirty, so polling is left out.
	if (!(bu->flags & AG_ZOX_BUTTON_EXCL)) {
		AG_RedrawOnChange(bu, STATE_POLL_MS, "state");
	}
}

void ButtonInit(void* obj) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(obj);
	bu->wid.flags |= AG_WIDGET_FOCUSABLE | AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP |
		AG_WIDGET_TABLE_EMBEDDABLE | AG_WIDGET_USE_TEXT | AG_WIDGET_USE_MOUSEOVER;
	bu->state = 0;
	bu->lbl = nullptr;
	// -1 means no surface is mapped; MapIcon and AG_ZoxButtonTextS depend on it.
	bu->surface = -1;
	bu->justify = AG_TEXT_CENTER;
	bu->valign = AG_TEXT_MIDDLE;
	bu->flags = 0;
	bu->lPad = 4;
	bu->rPad = 4;
	bu->tPad = 3;
	bu->bPad = 3;
	AG_InitTimer(&bu->delayTo, "delay", 0);
	AG_InitTimer(&bu->repeatTo, "repeat", 0);
	// The default target is the button's own field; the bound constructors bind the same name
	// again to the caller's variable.
	AG_BindInt(bu, "state", &bu->state);
	AG_SetEvent(bu, agEvents::WidgetShown, OnShown, nullptr);
	AG_SetEvent(bu, agEvents::MouseButtonUp, OnMouseButtonUp, nullptr);
	AG_SetEvent(bu, agEvents::MouseButtonDown, OnMouseButtonDown, nullptr);
	AG_SetEvent(bu, agEvents::MouseMotion, OnMouseMotion, nullptr);
	AG_SetEvent(bu, agEvents::KeyUp, OnKeyUp, nullptr);
	AG_SetEvent(bu, agEvents::KeyDown, OnKeyDown, nullptr);
}

// Null when no icon is mapped or the index lies outside the widget's surface table, so callers
// need a single test.
const AG_Surface* Icon(const ag_zox_button* bu) {
	return bu->surface >= 0 && bu->surface < bu->wid.nSurfaces ? bu->wid.surfaces[bu->surface].surface : nullptr;
}

// Padding plus content. With the initial padding, a 32 by 16 icon asks for 40 by 22. For a label
// the width is the label's own, but the height is one line of the button's font.
void ButtonSizeRequest(void* obj, ag_size_req* r) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(obj);
	r->w = bu->lPad + bu->rPad;
	r->h = bu->tPad + bu->bPad;
	if (const AG_Surface* icon = Icon(bu)) {
		r->w += icon->w;
		r->h += icon->h;
		return;
	}
	if (bu->lbl != nullptr) {
		ag_size_req lr{};
		AG_WidgetSizeReq(bu->lbl, &lr);
		r->w += lr.w;
	}
	if (bu->wid.font != nullptr) {
		r->h += bu->wid.font->lineskip;
	}
}

int ButtonSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(obj);
	// Refuses a size with no usable area; the label then keeps its previous allocation.
	if (a->w <= 1 || a->h <= 1) {
		return -1;
	}
	if (bu->lbl != nullptr) {
		// The label gets the area inside the padding: a 100 by 30 button with the initial padding
		// gives it 92 by 24 at (4, 3).
		ag_size_alloc la = {a->w - bu->lPad - bu->rPad, a->h - bu->tPad - bu->bPad, bu->lPad, bu->tPad};
		AG_WidgetSizeAlloc(bu->lbl, &la);
	}
	return 0;
}

void ButtonDraw(void* obj) {
	ag_zox_button* bu = static_cast<ag_zox_button*>(obj);
	const int pressed = PressedState(bu);
	const AG_Rect box = {0, 0, bu->wid.w, bu->wid.h};
	if (!(bu->flags & AG_ZOX_BUTTON_NO_BACKGROUND)) {
		// A depth of -1 draws the box sunken and 1 draws it raised.
		AG_DrawBox(bu, &box, pressed ? -1 : 1, bu->wid.style.backgroundColor);
	} else {
		// Without its fill a button keeps its frame, so it reads as a button
		// beside framed ones.
		AG_DrawFrame(bu, &box, pressed ? -1 : 1, bu->wid.style.backgroundColor);
	}
	if (bu->lbl != nullptr) {
		AG_WidgetDraw(bu->lbl);
		return;
	}
	const AG_Surface* icon = Icon(bu);
	if (icon == nullptr) {
		return;
	}
	// For a 32 pixel icon in a 100 pixel button with padding 4, x is 4 at the left, 34 centred and
	// 64 at the right.
	int x = bu->lPad;
	if (bu->justify == AG_TEXT_CENTER) {
		x = (bu->wid.w - icon->w) / 2;
	} else if (bu->justify == AG_TEXT_RIGHT) {
		x = bu->wid.w - icon->w - bu->rPad;
	}
	int y = bu->tPad;
	if (bu->valign == AG_TEXT_MIDDLE) {
		y = (bu->wid.h - icon->h) / 2;
	} else if (bu->valign == AG_TEXT_BOTTOM) {
		y = bu->wid.h - icon->h - bu->bPad;
	}
	// The icon moves one pixel down and right to follow the sunken frame.
	if (pressed) {
		++x;
		++y;
	}
	AG_WidgetBlitSurface(bu, bu->surface, x, y);
}

// The pointer is cleared because drawing, sizing and the text setters all test it before using the
// label.
void DropLabel(ag_zox_button* bu) {
	if (bu->lbl != nullptr) {
		AG_ObjectDestroy(bu->lbl);
		bu->lbl = nullptr;
	}
}

// Takes the alignment stored in the button, so a label made later still follows earlier Justify
// and Valign calls.
void MakeLabel(ag_zox_button* bu, const char* text, const char* font, float size) {
	bu->lbl = AG_ZoxLabelNew(bu, 0, text, font, size);
	AG_ZoxLabelJustify(bu->lbl, bu->justify);
	AG_ZoxLabelValign(bu->lbl, bu->valign);
}

// The label goes first, since ButtonDraw would draw it in place of the icon. An index already
// mapped is reused, so repeated icon changes do not add surface slots.
void MapIcon(ag_zox_button* bu, AG_Surface* surface) {
	DropLabel(bu);
	if (bu->surface < 0) {
		bu->surface = AG_WidgetMapSurface(bu, surface);
	} else {
		AG_WidgetReplaceSurface(bu, bu->surface, surface);
	}
	AG_WidgetUpdate(bu);
	zoxUIWidgetFrame::MarkDirty(bu);
}

// The creation steps shared by every constructor, before the attach.
ag_zox_button* Create(unsigned flags, const char* text, const char* font, float size) {
	ag_zox_button* bu = zoxUIWidgetFrame::New<ag_zox_button>(agZoxButtonClass);
	if (text != nullptr) {
		MakeLabel(bu, text, font, size);
	}
	// Merged after New, because ButtonInit clears the flags.
	bu->flags |= flags;
	zoxUIWidgetFrame::MapFillFlags(bu, flags, AG_ZOX_BUTTON_HFILL, AG_ZOX_BUTTON_VFILL);
	if (flags & AG_ZOX_BUTTON_NOFOCUS) {
		bu->wid.flags &= ~AG_WIDGET_FOCUSABLE;
	}
	return bu;
}

// The binding is made after the attach and replaces the one from ButtonInit. It holds the
// variable's address, so the variable must live as long as the button.
template <typename Bind>
ag_zox_button* NewBound(void* parent, unsigned flags, const char* text, const char* font, float size, Bind bind) {
	ag_zox_button* bu = AG_ZoxButtonNewS(parent, flags, text, font, size);
	bind(bu);
	return bu;
}

}

ag_widget_class agZoxButtonClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxButton)",
	sizeof(ag_zox_button), ButtonInit, nullptr, ButtonDraw, ButtonSizeRequest, ButtonSizeAllocate);

ag_zox_button* AG_ZoxButtonNewS(void* parent, unsigned flags, const char* text, const char* font, float size) {
	ag_zox_button* bu = Create(flags, text, font, size);
	AG_ObjectAttach(parent, bu);
	return bu;
}

ag_zox_button* AG_ZoxButtonNew(void* parent, unsigned flags, const char* font, float size, const char* format, ...) {
	// A null format gives a button without a label, ready for an icon.
	if (format == nullptr) {
		return AG_ZoxButtonNewS(parent, flags, nullptr, font, size);
	}
	va_list args;
	va_start(args, format);
	char* text = AG_PrintfV(format, args);
	va_end(args);
	ag_zox_button* bu = AG_ZoxButtonNewS(parent, flags, text, font, size);
	AG_Free(text);
	return bu;
}

ag_zox_button* AG_ZoxButtonNewFn(void* parent, unsigned flags, const char* text, const char* font, float size,
	AG_EventFn handler, const char* format, ...) {
	// A button made for its handler has no outside variable to watch, so it counts as exclusive
	// unless the caller passes NOEXCL.
	if (!(flags & AG_ZOX_BUTTON_NOEXCL)) {
		flags |= AG_ZOX_BUTTON_EXCL;
	}
	ag_zox_button* bu = Create(flags, text, font, size);
	// The handler and its arguments are in place before the button joins its parent.
	ag_event* ev = AG_SetEvent(bu, agEvents::ZoxButtonPushed, handler, nullptr);
	va_list args;
	va_start(args, format);
	AG_EventPushArgs(ev, format, &args, true);
	va_end(args);
	AG_ObjectAttach(parent, bu);
	return bu;
}

ag_zox_button* AG_ZoxButtonNewInt(void* parent, unsigned flags, const char* text, int* value, const char* font,
	float size) {
	return NewBound(parent, flags, text, font, size, [value](ag_zox_button* bu) { AG_BindInt(bu, "state", value); });
}

ag_zox_button* AG_ZoxButtonNewUint8(void* parent, unsigned flags, const char* text, uint8_t* value,
	const char* font, float size) {
	return NewBound(parent, flags, text, font, size, [value](ag_zox_button* bu) { AG_BindUint8(bu, "state", value); });
}

ag_zox_button* AG_ZoxButtonNewUint16(void* parent, unsigned flags, const char* text, uint16_t* value,
	const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value](ag_zox_button* bu) { AG_BindUint16(bu, "state", value); });
}

ag_zox_button* AG_ZoxButtonNewUint32(void* parent, unsigned flags, const char* text, uint32_t* value,
	const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value](ag_zox_button* bu) { AG_BindUint32(bu, "state", value); });
}

// Bits outside the mask are kept: with mask 4 and value 9 the button reads 0, and pressing it
// stores 13.
ag_zox_button* AG_ZoxButtonNewFlag(void* parent, unsigned flags, const char* text, unsigned* value, unsigned mask,
	const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value, mask](ag_zox_button* bu) { AG_BindFlag(bu, "state", value, mask); });
}

ag_zox_button* AG_ZoxButtonNewFlag8(void* parent, unsigned flags, const char* text, uint8_t* value, uint8_t mask,
	const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value, mask](ag_zox_button* bu) { AG_BindFlag8(bu, "state", value, mask); });
}

ag_zox_button* AG_ZoxButtonNewFlag16(void* parent, unsigned flags, const char* text, uint16_t* value,
	uint16_t mask, const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value, mask](ag_zox_button* bu) { AG_BindFlag16(bu, "state", value, mask); });
}

ag_zox_button* AG_ZoxButtonNewFlag32(void* parent, unsigned flags, const char* text, uint32_t* value,
	uint32_t mask, const char* font, float size) {
	return NewBound(parent, flags, text, font, size,
		[value, mask](ag_zox_button* bu) { AG_BindFlag32(bu, "state", value, mask); });
}

// -1 leaves a side unchanged, so one side can be set alone.
void AG_ZoxButtonSetPadding(ag_zox_button* bu, int left, int right, int top, int bottom) {
	if (left != -1) bu->lPad = left;
	if (right != -1) bu->rPad = right;
	if (top != -1) bu->tPad = top;
	if (bottom != -1) bu->bPad = bottom;
	AG_WidgetUpdate(bu);
	zoxUIWidgetFrame::MarkDirty(bu);
}

void AG_ZoxButtonSetFocusable(ag_zox_button* bu, int on) {
	if (on) {
		bu->wid.flags |= AG_WIDGET_FOCUSABLE;
		bu->wid.flags &= ~AG_WIDGET_UNFOCUSED_BUTTONUP;
	} else {
		bu->wid.flags &= ~AG_WIDGET_FOCUSABLE;
		bu->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONUP;
	}
}

void AG_ZoxButtonSetSticky(ag_zox_button* bu, int on) {
	if (on) {
		bu->flags |= AG_ZOX_BUTTON_STICKY;
	} else {
		bu->flags &= ~AG_ZOX_BUTTON_STICKY;
	}
}

// Changes how the value is read, not the bound value itself, so the button's look flips at once.
void AG_ZoxButtonInvertState(ag_zox_button* bu, int on) {
	if (on) {
		bu->flags |= AG_ZOX_BUTTON_INVSTATE;
	} else {
		bu->flags &= ~AG_ZOX_BUTTON_INVSTATE;
	}
	zoxUIWidgetFrame::MarkDirty(bu);
}

void AG_ZoxButtonSetRepeatMode(ag_zox_button* bu, int on) {
	if (on) {
		bu->flags |= AG_ZOX_BUTTON_REPEAT;
	} else {
		bu->flags &= ~AG_ZOX_BUTTON_REPEAT;
		// Without this, a button held down at the time would go on pushing.
		StopTimers(bu);
	}
}

// Stored in the button as well, where ButtonDraw uses it to place an icon and MakeLabel to align a
// new label.
void AG_ZoxButtonJustify(ag_zox_button* bu, ag_text_justify justify) {
	bu->justify = justify;
	if (bu->lbl != nullptr) {
		AG_ZoxLabelJustify(bu->lbl, justify);
	}
	zoxUIWidgetFrame::MarkDirty(bu);
}

void AG_ZoxButtonValign(ag_zox_button* bu, ag_text_valign valign) {
	bu->valign = valign;
	if (bu->lbl != nullptr) {
		AG_ZoxLabelValign(bu->lbl, valign);
	}
	zoxUIWidgetFrame::MarkDirty(bu);
}

// The button gets a duplicate, so the caller keeps its own surface.
void AG_ZoxButtonSurface(ag_zox_button* bu, const AG_Surface* surface) {
	MapIcon(bu, surface ? AG_SurfaceDup(surface) : nullptr);
}

// The surface itself is handed over to the widget, so the caller must not free it.
void AG_ZoxButtonSurfaceNODUP(ag_zox_button* bu, AG_Surface* surface) {
	MapIcon(bu, surface);
}

void AG_ZoxButtonTextS(ag_zox_button* bu, const char* text, const char* font, float size) {
	// Unmapping and resetting the index turns an icon button back into a text button.
	if (bu->surface >= 0) {
		AG_WidgetUnmapSurface(bu, bu->surface);
		bu->surface = -1;
		DropLabel(bu);
	}
	// An existing label keeps its font and size; the arguments passed here apply when a new one is
	// made.
	if (bu->lbl != nullptr) {
		AG_ZoxLabelSetText(bu->lbl, text);
	} else {
		MakeLabel(bu, text ? text : "", font, size);
	}
	AG_WidgetUpdate(bu);
	zoxUIWidgetFrame::MarkDirty(bu);
}

// Changes an existing label; a button without one, such as an icon button, is left as it is.
void AG_ZoxButtonText(ag_zox_button* bu, const char* format, ...) {
	if (bu->lbl == nullptr) {
		return;
	}
	va_list args;
	va_start(args, format);
	AG_ZoxLabelSetTextVA(bu->lbl, format, args);
	va_end(args);
	AG_WidgetUpdate(bu);
	zoxUIWidgetFrame::MarkDirty(bu);
}

// The colour is stored in the current label, not the button, so a label created later does not
// inherit it.
void AG_ZoxButtonSetLabelColor(ag_zox_button* bu, const zoxColor& colour) {
	if (bu->lbl != nullptr) {
		bu->lbl->color = colour;
	}
	zoxUIWidgetFrame::MarkDirty(bu);
}

// The state after inversion, which can differ from the bound variable.
int AG_ZoxButtonGetState(ag_zox_button* bu) {
	return PressedState(bu);
}
