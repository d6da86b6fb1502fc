#pragma once
/*
  AG_ZoxButton: the GUI's push button. Its caption is an engine label
  (AG_ZoxLabel) or an icon surface; keyboard and controller presses count
  only for keys bound to "*menu_select", so whatever the player bound to
  "select" in the menus presses buttons too.

  Pressed state: the toolkit variable "state", bound to the button's own int
  unless a typed constructor binds it to the caller's value (several buttons
  may share one). It reads pressed when the value is non-zero (a flag
  binding: when its bits are set), reversed by the inverted-state flag.

  Events: "button-pushed" with an int, 1 on a press and 0 on a release:
  - mouse: a plain button is set pressed by the left button without an
    event and posts 0 when released over it (leaving it while held releases
    it silently); a sticky button flips its value at each press and posts
    the state it now reads; a repeat button posts 1 at the press, again
    after the mouse spin delay plus one interval, then every interval, and
    its release posts nothing;
  - keys bound to "*menu_select": 1 at the key's press, 0 at its release,
    repeating like the mouse at the keyboard's delay and rate.

  Threads: see zoxUIWidgetFrame.h; timers run on the UI tick.
*/
#include "ui/toolkit/event.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/timer.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstdint>

struct ag_zox_label;

enum {
	AG_ZOX_BUTTON_NOFOCUS = 0x0001,
	AG_ZOX_BUTTON_STICKY = 0x0002,
	AG_ZOX_BUTTON_PRESSING = 0x0004,
	AG_ZOX_BUTTON_REPEAT = 0x0008,
	AG_ZOX_BUTTON_HFILL = 0x0010,
	AG_ZOX_BUTTON_VFILL = 0x0020,
	AG_ZOX_BUTTON_EXPAND = AG_ZOX_BUTTON_HFILL | AG_ZOX_BUTTON_VFILL,
	AG_ZOX_BUTTON_INVSTATE = 0x0400,
	AG_ZOX_BUTTON_KEYDOWN = 0x0800,
	AG_ZOX_BUTTON_EXCL = 0x1000,
	AG_ZOX_BUTTON_NOEXCL = 0x2000,
	AG_ZOX_BUTTON_NO_BACKGROUND = 0x4000,
};

struct ag_zox_button {
	ag_widget wid;
	int state;
	ag_zox_label* lbl;
	int surface; // mapped surface index of the icon, -1 for none
	ag_text_justify justify;
	ag_text_valign valign;
	uint32_t flags;
	int lPad, rPad, tPad, bPad;
	ag_timer delayTo;
	ag_timer repeatTo;
};
using AG_ZoxButton = ag_zox_button;

extern ag_widget_class agZoxButtonClass;

// 1 on a press, 0 on a release.
namespace agEvents {
inline constexpr ag_event_def<int> ZoxButtonPushed{"button-pushed"};
}

// `font` is a font name (null: the default) and `size` its size, for the label.
ag_zox_button* AG_ZoxButtonNewS(void* parent, unsigned flags, const char* text, const char* font, float size);
ag_zox_button* AG_ZoxButtonNew(void* parent, unsigned flags, const char* font, float size, const char* format, ...)
	__attribute__((format(printf, 5, 6)));
// `handler` gets "button-pushed" with the arguments of `format` (toolkit
// event format) bound before the posted int.
ag_zox_button* AG_ZoxButtonNewFn(void* parent, unsigned flags, const char* text, const char* font, float size,
	AG_EventFn handler, const char* format, ...);
ag_zox_button* AG_ZoxButtonNewInt(void* parent, unsigned flags, const char* text, int* value, const char* font,
	float size);
ag_zox_button* AG_ZoxButtonNewUint8(void* parent, unsigned flags, const char* text, uint8_t* value, const char* font,
	float size);
ag_zox_button* AG_ZoxButtonNewUint16(void* parent, unsigned flags, const char* text, uint16_t* value,
	const char* font, float size);
ag_zox_button* AG_ZoxButtonNewUint32(void* parent, unsigned flags, const char* text, uint32_t* value,
	const char* font, float size);
ag_zox_button* AG_ZoxButtonNewFlag(void* parent, unsigned flags, const char* text, unsigned* value, unsigned mask,
	const char* font, float size);
ag_zox_button* AG_ZoxButtonNewFlag8(void* parent, unsigned flags, const char* text, uint8_t* value, uint8_t mask,
	const char* font, float size);
ag_zox_button* AG_ZoxButtonNewFlag16(void* parent, unsigned flags, const char* text, uint16_t* value,
	uint16_t mask, const char* font, float size);
ag_zox_button* AG_ZoxButtonNewFlag32(void* parent, unsigned flags, const char* text, uint32_t* value,
	uint32_t mask, const char* font, float size);

// -1 leaves a side as it is.
void AG_ZoxButtonSetPadding(ag_zox_button* button, int left, int right, int top, int bottom);
void AG_ZoxButtonSetFocusable(ag_zox_button* button, int on);
void AG_ZoxButtonSetSticky(ag_zox_button* button, int on);
void AG_ZoxButtonInvertState(ag_zox_button* button, int on);
// Off stops a repeat in progress.
void AG_ZoxButtonSetRepeatMode(ag_zox_button* button, int on);
void AG_ZoxButtonJustify(ag_zox_button* button, ag_text_justify justify);
void AG_ZoxButtonValign(ag_zox_button* button, ag_text_valign valign);
// The icon replaces the label: a copy of `surface`, or (NODUP) the surface
// itself, which the button then owns.
void AG_ZoxButtonSurface(ag_zox_button* button, const AG_Surface* surface);
void AG_ZoxButtonSurfaceNODUP(ag_zox_button* button, AG_Surface* surface);
// The label replaces any icon; an existing label only changes its text.
void AG_ZoxButtonTextS(ag_zox_button* button, const char* text, const char* font, float size);
void AG_ZoxButtonText(ag_zox_button* button, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AG_ZoxButtonSetLabelColor(ag_zox_button* button, const zoxColor& colour);

// The pressed state as drawn (inverted-state rule applied).
int AG_ZoxButtonGetState(ag_zox_button* button);
