/*
 * Implements a slider widget whose number lives in toolkit bindings, so drawing, seeking and
 * stepping read it afresh, as int or float according to isFloat. The pointer handlers turn a
 * position along the axis into a value, the key handlers add or subtract the increment, and both
 * paths end in Changed, which posts the event and marks the widget dirty. SliderSizeAllocate
 * stores the extent that seeking divides by, so layout has to come before a drag. The plain
 * constructor attaches a slider bound to its own ints; the typed ones call it and then rebind.
 */
#include "ui/zoxUISlider.h"

#include "core/zoxInputAction.h"
#include "renderer/zoxFont.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/zoxUI.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr zoxColor kDefaultBarColour(50, 50, 120, 255);

ag_zox_sliderbar* Slider(AG_Event* event) {
	return static_cast<ag_zox_sliderbar*>(AG_SELF());
}

bool Horizontal(const ag_zox_sliderbar* bar) {
	return bar->type == ZOX_SLIDERBAR_HORIZ;
}

// The bindings, read as doubles whatever they are bound to.
struct range_s {
	double value, min, max;
};
// isFloat must agree with how the variables are bound, since it alone picks the getter.
range_s Range(ag_zox_sliderbar* bar) {
	if (bar->isFloat) {
		return range_s{AG_GetFloat(bar, "value"), AG_GetFloat(bar, "min"), AG_GetFloat(bar, "max")};
	}
	return range_s{static_cast<double>(AG_GetInt(bar, "value")), static_cast<double>(AG_GetInt(bar, "min")),
		static_cast<double>(AG_GetInt(bar, "max"))};
}

// Runs after each seek or step even when the value came out the same, so a listener may not assume
// that it differs.
void Changed(ag_zox_sliderbar* bar) {
	AG_PostEvent(nullptr, bar, agEvents::ZoxSliderChanged);
	zoxUIWidgetFrame::MarkDirty(bar);
}

// Maps pixels along the axis to a value. The ends are assigned rather than computed, which avoids
// rounding there and keeps an extent of 0 out of the division: a position is then either at most 0
// or at least the extent.
void SeekToPosition(ag_zox_sliderbar* bar, int position) {
	if (bar->isFloat) {
		const float min = AG_GetFloat(bar, "min");
		const float max = AG_GetFloat(bar, "max");
		float value;
		if (position <= 0) {
			value = min;
		} else if (position >= bar->extent) {
			value = max;
		} else {
			// With min 0, max 2 and an extent of 200, position 50 gives 2 * 50 / 200 + 0 = 0.5.
			value = (max - min) * static_cast<float>(position) / static_cast<float>(bar->extent) + min;
		}
		AG_SetFloat(bar, "value", value);
	} else {
		const int min = AG_GetInt(bar, "min");
		const int max = AG_GetInt(bar, "max");
		int value;
		if (position <= 0) {
			value = min;
		} else if (position >= bar->extent) {
			value = max;
		} else {
			// Range times position can exceed an int, so the product is 64 bits wide. The division
			// cuts the fraction: 0 to 10 over 300 pixels at position 100 gives 1000 / 300 = 3.
			value = min + static_cast<int>(static_cast<long long>(max - min) * position / bar->extent);
		}
		AG_SetInt(bar, "value", value);
	}
	Changed(bar);
}

// Limits the result only on the side it moves towards: 95 plus 10 with max 100 becomes 100, and 5
// minus 10 with min 0 becomes 0.
void Step(ag_zox_sliderbar* bar, int direction) {
	if (bar->isFloat) {
		const float value = AG_GetFloat(bar, "value");
		const float inc = AG_GetFloat(bar, "inc");
		AG_SetFloat(bar, "value",
			direction > 0 ? std::min(value + inc, AG_GetFloat(bar, "max")) : std::max(value - inc, AG_GetFloat(bar, "min")));
	} else {
		const int value = AG_GetInt(bar, "value");
		const int inc = AG_GetInt(bar, "inc");
		AG_SetInt(bar, "value",
			direction > 0 ? std::min(value + inc, AG_GetInt(bar, "max")) : std::max(value - inc, AG_GetInt(bar, "min")));
	}
	Changed(bar);
}

// Argument 1 is the direction OnKeyDown passed to AG_AddTimer. The toolkit takes the return value
// as the next interval, so the first wait is the keyboard delay and later ones the repeat
// interval.
uint32_t OnMoveTimer(ag_timer* timer, AG_Event* event) {
	ag_zox_sliderbar* bar = static_cast<ag_zox_sliderbar*>(AG_SELF());
	(void)timer;
	Step(bar, AG_INT(1));
	return static_cast<uint32_t>(agKbdRepeat);
}

void StopMoving(ag_zox_sliderbar* bar) {
	AG_DelTimer(bar, &bar->moveTimer);
}

// An empty or inverted range returns before focus or dragging change, so no drag events follow
// from such a click.
void OnSliderButtonDown(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	if (AG_INT(1) != AG_MOUSE_LEFT) {
		return;
	}
	const range_s r = Range(bar);
	if (r.min >= r.max) {
		return;
	}
	if (!AG_WidgetIsFocused(bar)) {
		AG_WidgetFocus(bar);
	}
	bar->dragging = 1;
	// Seeking comes first, so on a press the changed event is posted before the drag-begin event,
	// with dragging already set.
	SeekToPosition(bar, Horizontal(bar) ? AG_INT(2) : AG_INT(3));
	AG_PostEvent(nullptr, bar, agEvents::ZoxSliderDragBegin);
	zoxUIWidgetFrame::MarkDirty(bar);
}

// The slider asks for button releases while unfocused, so ones that belong to other widgets can
// arrive; without a drag they are ignored.
void OnSliderButtonUp(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	if (bar->dragging) {
		bar->dragging = 0;
		AG_PostEvent(nullptr, bar, agEvents::ZoxSliderDragEnd);
		zoxUIWidgetFrame::MarkDirty(bar);
	}
}

// The coordinates are arguments 1 and 2 here but 2 and 3 in the press event, where the button
// comes first.
void OnSliderMotion(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	if (bar->dragging) {
		SeekToPosition(bar, Horizontal(bar) ? AG_INT(1) : AG_INT(2));
	}
}

// Steps once at once, so a short tap moves by one increment and the timer only adds repeats. A key
// bound to both actions counts as left.
void OnKeyDown(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	const int key = zoxUI::ZoxKeyForAgarKey(AG_INT(1));
	int direction;
	if (key != 0 && zox::cActions->IsKeyBoundToAction(key, "menu_left")) {
		Step(bar, -1);
		direction = -1;
	} else if (key != 0 && zox::cActions->IsKeyBoundToAction(key, "menu_right")) {
		Step(bar, 1);
		direction = 1;
	} else {
		return;
	}
	AG_AddTimer(bar, &bar->moveTimer, static_cast<uint32_t>(agKbdDelay), OnMoveTimer, "%i", direction);
}

// Both directions share one timer, so releasing either key ends the repeat even while the other is
// held.
void OnKeyUp(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	const int key = zoxUI::ZoxKeyForAgarKey(AG_INT(1));
	if (key != 0 && (zox::cActions->IsKeyBoundToAction(key, "menu_left") ||
						zox::cActions->IsKeyBoundToAction(key, "menu_right"))) {
		StopMoving(bar);
	}
}

void OnStop(AG_Event* event) {
	StopMoving(Slider(event));
}

// The owner of a bound variable can change it without any event, so the toolkit polls: the value
// every 100 ms, the limits every 1000 ms.
void OnShown(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	if (!(bar->flags & AG_ZOX_SLIDERBAR_NO_REDRAW)) {
		AG_RedrawOnChange(bar, 100, "value");
		AG_RedrawOnChange(bar, 1000, "min");
		AG_RedrawOnChange(bar, 1000, "max");
	}
}

// Replaces the thickness, including one set by AG_ZoxSliderBarSetWidth: a font 14 pixels high
// gives 24.
void OnFontChanged(AG_Event* event) {
	ag_zox_sliderbar* bar = Slider(event);
	if (bar->wid.font != nullptr) {
		bar->width = bar->wid.font->height + 10;
	}
}

void SliderInit(void* obj) {
	ag_zox_sliderbar* bar = static_cast<ag_zox_sliderbar*>(obj);
	bar->wid.flags |= AG_WIDGET_FOCUSABLE | AG_WIDGET_UNFOCUSED_MOTION | AG_WIDGET_UNFOCUSED_BUTTONUP |
		AG_WIDGET_TABLE_EMBEDDABLE | AG_WIDGET_USE_TEXT;
	bar->value = 0;
	bar->min = 0;
	bar->max = 100;
	bar->inc = 1;
	// Left unbound here; AG_ZoxSliderBarNewFloat binds it when the caller passes no increment.
	bar->realInc = 1.0f;
	bar->width = (agDefaultFont != nullptr ? agDefaultFont->height : 0) + 10;
	bar->length = 300;
	bar->barInset = 2;
	bar->barColor = kDefaultBarColour;
	AG_InitTimer(&bar->moveTimer, "move", 0);
	AG_BindInt(bar, "value", &bar->value);
	AG_BindInt(bar, "min", &bar->min);
	AG_BindInt(bar, "max", &bar->max);
	AG_BindInt(bar, "inc", &bar->inc);
	AG_SetStyle(bar, "font-size", "90%");
	AG_SetEvent(bar, agEvents::FontChanged, OnFontChanged, nullptr);
	AG_SetEvent(bar, agEvents::WidgetShown, OnShown, nullptr);
	AG_SetEvent(bar, agEvents::WidgetHidden, OnStop, nullptr);
	AG_SetEvent(bar, agEvents::WidgetLostFocus, OnStop, nullptr);
	AG_SetEvent(bar, agEvents::MouseButtonDown, OnSliderButtonDown, nullptr);
	AG_SetEvent(bar, agEvents::MouseButtonUp, OnSliderButtonUp, nullptr);
	AG_SetEvent(bar, agEvents::MouseMotion, OnSliderMotion, nullptr);
	AG_SetEvent(bar, agEvents::KeyDown, OnKeyDown, nullptr);
	AG_SetEvent(bar, agEvents::KeyUp, OnKeyUp, nullptr);
}

void SliderSizeRequest(void* obj, ag_size_req* r) {
	const ag_zox_sliderbar* bar = static_cast<const ag_zox_sliderbar*>(obj);
	r->w = Horizontal(bar) ? bar->length : bar->width;
	r->h = Horizontal(bar) ? bar->width : bar->length;
}

// Both sides are held against the thickness, so a bar may be shorter than its preferred length but
// not smaller than it is thick. A refusal leaves extent unchanged.
int SliderSizeAllocate(void* obj, const ag_size_alloc* a) {
	ag_zox_sliderbar* bar = static_cast<ag_zox_sliderbar*>(obj);
	if (a->w < bar->width || a->h < bar->width || zoxUIWidgetFrame::RefuseEmpty(a) == -1) {
		return -1;
	}
	bar->extent = Horizontal(bar) ? a->w : a->h;
	return 0;
}

void DrawText(ag_zox_sliderbar* bar) {
	if (bar->font == nullptr) {
		return;
	}
	char text[32];
	AG_ZoxSliderBarText(bar, text, sizeof text);
	zoxFont* font = bar->font;
	const AG_Rect2& v = bar->wid.rView;
	const float x = static_cast<float>(v.x1) + static_cast<float>(v.x2 - v.x1) * 0.5f;
	const float y = static_cast<float>(v.y1) + static_cast<float>(v.y2 - v.y1) * 0.5f -
		font->StringHeight(text, 1.0f, 0) * 0.5f;
	// The text itself when the draw runs at once, else a copy for the frame.
	const char* copy = zoxUIWidgetFrame::FrameText(text);
	// Captures values only, so a draw that runs later touches neither the widget nor the stack
	// buffer.
	zoxUIWidgetFrame::Run([font, copy, x, y] {
		font->DrawShadowedString(copy, x, y, 1.0f, true, 2.0f, 2.0f, zoxColor::white, zoxColor::white);
	});
}

void SliderDraw(void* obj) {
	ag_zox_sliderbar* bar = static_cast<ag_zox_sliderbar*>(obj);
	range_s r = Range(bar);
	// std::clamp needs its upper bound at or above the lower one; the inner max ensures that, and
	// an inverted range clamps to min.
	const double value = std::clamp(r.value, r.min, std::max(r.min, r.max));
	const AG_Rect whole = {0, 0, bar->wid.w, bar->wid.h};
	AG_DrawBox(bar, &whole, -1, bar->wid.style.backgroundColor);
	const double span = r.max - r.min;
	// Only the background is drawn for an empty range, and the division below never sees 0.
	if (span <= 0.0) {
		return;
	}
	const double part = (value - r.min) / span;
	const int p = bar->barInset;
	const AG_Rect2& v = bar->wid.rView;
	AG_Rect fill;
	if (Horizontal(bar)) {
		// A view 204 wide with inset 2 leaves 200 pixels, so 25 in a range of 0 to 100 fills 50 of
		// them.
		fill = AG_Rect{v.x1 + p, v.y1 + p, static_cast<int>((v.w - 2 * p) * part), v.h - 2 * p};
	} else {
		// From the value's place down to the inset above the bottom edge.
		const int top = static_cast<int>((v.h - 2 * p) * part);
		fill = AG_Rect{v.x1 + p, v.y1 + p + top, v.w - 2 * p, (v.h - 2 * p) - top};
	}
	ag_driver_class* ops = bar->wid.drvOps;
	if (ops != nullptr && fill.w > 0 && fill.h > 0) {
		const AG_Color colour = {bar->barColor.r, bar->barColor.g, bar->barColor.b, bar->barColor.a};
		if (colour.a == 255) {
			ops->DrawRectFilled(bar->wid.drv, &fill, colour);
		} else {
			ops->DrawRectBlended(bar->wid.drv, &fill, colour, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
		}
	}
	DrawText(bar);
}

void SetUp(ag_zox_sliderbar* bar, zox_sliderbar_type type, unsigned flags, const zoxLabelFont_t& font) {
	bar->type = type;
	bar->flags |= flags;
	bar->font = zoxUIWidgetFrame::AllocFont(font.name, font.size);
	bar->barColor = kDefaultBarColour;
	zoxUIWidgetFrame::MapFillFlags(bar, flags, AG_ZOX_SLIDERBAR_HFILL, AG_ZOX_SLIDERBAR_VFILL);
}

}

ag_widget_class agZoxSliderBarClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:ZoxSliderBar)",
	sizeof(ag_zox_sliderbar), SliderInit, nullptr, SliderDraw, SliderSizeRequest, SliderSizeAllocate);

ag_zox_sliderbar* AG_ZoxSliderBarNew(void* parent, zox_sliderbar_type type, unsigned flags,
	const zoxLabelFont_t& font) {
	ag_zox_sliderbar* bar = zoxUIWidgetFrame::New<ag_zox_sliderbar>(agZoxSliderBarClass);
	// Done before attaching, so the parent's layout meets a slider that already has its type, font
	// and fill flags.
	SetUp(bar, type, flags, font);
	AG_ObjectAttach(parent, bar);
	return bar;
}

// The bindings keep the pointers, so the caller's variables must outlive the slider.
ag_zox_sliderbar* AG_ZoxSliderBarNewInt(void* parent, zox_sliderbar_type type, unsigned flags, int* value,
	int* min, int* max, int* inc, const zoxLabelFont_t& font) {
	ag_zox_sliderbar* bar = AG_ZoxSliderBarNew(parent, type, flags, font);
	if (value) AG_BindInt(bar, "value", value);
	if (min) AG_BindInt(bar, "min", min);
	if (max) AG_BindInt(bar, "max", max);
	if (inc) AG_BindInt(bar, "inc", inc);
	return bar;
}

ag_zox_sliderbar* AG_ZoxSliderBarNewFloat(void* parent, zox_sliderbar_type type, unsigned flags, float* value,
	float* min, float* max, float* inc, const zoxLabelFont_t& font) {
	ag_zox_sliderbar* bar = AG_ZoxSliderBarNew(parent, type, flags, font);
	bar->isFloat = true;
	if (value) AG_BindFloat(bar, "value", value);
	if (min) AG_BindFloat(bar, "min", min);
	if (max) AG_BindFloat(bar, "max", max);
	// Rebound even for null, because the default increment is an int while Step reads a float
	// here.
	AG_BindFloat(bar, "inc", inc != nullptr ? inc : &bar->realInc);
	return bar;
}

void AG_ZoxSliderBarSetWidth(ag_zox_sliderbar* bar, int width) {
	bar->width = width;
	zoxUIWidgetFrame::MarkDirty(bar);
}

void AG_ZoxSliderBarSetLength(ag_zox_sliderbar* bar, int length) {
	bar->length = length;
	zoxUIWidgetFrame::MarkDirty(bar);
}

void AG_ZoxSliderBarSetIntIncrement(ag_zox_sliderbar* bar, int inc) {
	AG_SetInt(bar, "inc", inc);
}

void AG_ZoxSliderBarSetRealIncrement(ag_zox_sliderbar* bar, float inc) {
	AG_SetFloat(bar, "inc", inc);
}

// Marks nothing dirty, so the colour shows from the next redraw on.
void AG_ZoxSliderBarSetBarColor(ag_zox_sliderbar* bar, const zoxColor& colour) {
	bar->barColor = colour;
}

// Clamping first keeps the result within 0 to 100 whatever the binding holds. Fractions are cut: 2
// in a range of 0 to 3 gives 66.
int AG_ZoxSliderBarPercent(ag_zox_sliderbar* bar) {
	if (bar->isFloat) {
		const float min = AG_GetFloat(bar, "min");
		const float max = AG_GetFloat(bar, "max");
		if (max <= min) {
			return 0;
		}
		const float value = std::clamp(AG_GetFloat(bar, "value"), min, max);
		return static_cast<int>((value - min) * 100.0f / (max - min));
	}
	const int min = AG_GetInt(bar, "min");
	const int max = AG_GetInt(bar, "max");
	if (max <= min) {
		return 0;
	}
	const int value = std::clamp(AG_GetInt(bar, "value"), min, max);
	return static_cast<int>(static_cast<long long>(value - min) * 100 / (max - min));
}

// The percent flag wins over the number's type. The plain forms print the value unclamped, so the
// text can show a number outside the limits while the fill stays inside.
void AG_ZoxSliderBarText(ag_zox_sliderbar* bar, char* out, size_t size) {
	if (bar->flags & AG_ZOX_SLIDERBAR_PERCENT) {
		std::snprintf(out, size, "%d%%", AG_ZoxSliderBarPercent(bar));
	} else if (bar->isFloat) {
		std::snprintf(out, size, "%.02f", static_cast<double>(AG_GetFloat(bar, "value")));
	} else {
		std::snprintf(out, size, "%d", AG_GetInt(bar, "value"));
	}
}
