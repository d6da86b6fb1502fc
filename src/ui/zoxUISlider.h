#pragma once
/*
  AG_ZoxSliderBar: the engine's slider for option menus (volume,
  sensitivity, brightness): a sunken bar that fills in proportion to a
  bound value between a minimum and a maximum, with the value (or its
  percentage) written over it in an engine font with a black shadow.

  - "value", "min", "max" and "inc" are toolkit variables bound to the
    slider's own ints until a constructor binds them to the caller's ints
    or floats; a float slider's "inc" is a float of its own unless the
    caller binds one, so a fractional increment is not cut to 0.
  - The left button sets the value from the pointer's position and drags
    ("slider-drag-begin", then "slider-changed" per change, then
    "slider-drag-end"); positions before the start give exactly min, past
    the end exactly max.
  - Keys bound to "menu_left" / "menu_right" step by the increment at once,
    again after the keyboard delay and then at the repeat interval until
    released (the "move" timer); losing focus or being hidden stops it.
  - With min at or above max a click does nothing and nothing is filled.

  Threads: input handlers on the main thread, timers and drawing on the
  GUI's thread (see zoxUI.h); the text is drawn through a render command
  holding a copy.
*/
#include "math/zoxColor.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/widget.h"
#include "ui/zoxUIWidgetFrame.h"

class zoxFont;

enum {
	AG_ZOX_SLIDERBAR_HFILL = 0x1,
	AG_ZOX_SLIDERBAR_VFILL = 0x2,
	AG_ZOX_SLIDERBAR_PERCENT = 0x4,  // shows the percentage instead of the value
	AG_ZOX_SLIDERBAR_NO_REDRAW = 0x8, // no polling of the bindings for redraws
};

enum zox_sliderbar_type {
	ZOX_SLIDERBAR_HORIZ = 0,
	ZOX_SLIDERBAR_VERT = 1,
};

struct ag_zox_sliderbar {
	ag_widget wid;
	unsigned flags;
	bool isFloat;
	int value, min, max, inc; // default storage of the bindings
	float realInc;            // a float slider's increment, unless bound by the caller
	int width;                // thickness across the axis
	int length;               // preferred length along the axis
	int barInset;
	int dragging;
	int extent; // allocated length along the axis
	zoxColor barColor;
	zoxFont* font;
	zox_sliderbar_type type;
	ag_timer moveTimer;
};
using AG_ZoxSliderBar = ag_zox_sliderbar;

extern ag_widget_class agZoxSliderBarClass;

// A drag's start, each change of the value, and the drag's end.
namespace agEvents {
inline constexpr ag_event_def<> ZoxSliderChanged{"slider-changed"};
inline constexpr ag_event_def<> ZoxSliderDragBegin{"slider-drag-begin"};
inline constexpr ag_event_def<> ZoxSliderDragEnd{"slider-drag-end"};
}

ag_zox_sliderbar* AG_ZoxSliderBarNew(void* parent, zox_sliderbar_type type, unsigned flags,
	const zoxLabelFont_t& font);
// Null pointers keep the slider's own storage for that binding.
ag_zox_sliderbar* AG_ZoxSliderBarNewInt(void* parent, zox_sliderbar_type type, unsigned flags, int* value,
	int* min, int* max, int* inc, const zoxLabelFont_t& font);
ag_zox_sliderbar* AG_ZoxSliderBarNewFloat(void* parent, zox_sliderbar_type type, unsigned flags, float* value,
	float* min, float* max, float* inc, const zoxLabelFont_t& font);

void AG_ZoxSliderBarSetWidth(ag_zox_sliderbar* bar, int width);
void AG_ZoxSliderBarSetLength(ag_zox_sliderbar* bar, int length);
void AG_ZoxSliderBarSetIntIncrement(ag_zox_sliderbar* bar, int inc);
void AG_ZoxSliderBarSetRealIncrement(ag_zox_sliderbar* bar, float inc);
void AG_ZoxSliderBarSetBarColor(ag_zox_sliderbar* bar, const zoxColor& colour);
// The value's place between min and max in percent; 0 when the range is empty.
int AG_ZoxSliderBarPercent(ag_zox_sliderbar* bar);
// What the slider writes over its bar ("50%", "0.75", "7").
void AG_ZoxSliderBarText(ag_zox_sliderbar* bar, char* out, size_t size);
