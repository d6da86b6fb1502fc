#pragma once
/*
  AG_ZoxCheckbox: the toolkit's checkbox (its box, label, sizes, mouse
  toggling, "state" binding and "checkbox-changed" event all apply) with an
  engine-drawn check mark and the engine's key bindings. While checked, the
  picture "gfx/check.png" is drawn inside the stock box (a square a line
  high at the widget's left, centred on its height), 1 pixel in from its
  edges, never over the label. A key toggles it only when
  bound to "*menu_select", so Space and Return do nothing by themselves and
  a controller button bound to it does.

  The fill flags (1 horizontal, 2 vertical) make it expand, as the stock
  checkbox's do.

  Threads: as every widget (see zoxUI.h); the check mark is drawn through a
  render command holding its own reference to the picture.
*/
#include "renderer/zoxTextureRenderResource.h"
#include "ui/toolkit/checkbox.h"

struct ag_zox_checkbox {
	ag_checkbox checkbox;
	zoxTexturePtr checkTexture;
};
using AG_ZoxCheckbox = ag_zox_checkbox;

extern ag_widget_class agZoxCheckboxClass;

AG_ZoxCheckbox* AG_ZoxCheckboxNewS(void* parent, unsigned flags, const char* text);
AG_ZoxCheckbox* AG_ZoxCheckboxNew(void* parent, unsigned flags, const char* format, ...)
	__attribute__((format(printf, 3, 4)));
// `handler` runs on "checkbox-changed" with the bound arguments of `format`
// (the toolkit's event-argument letters) before the posted state.
AG_ZoxCheckbox* AG_ZoxCheckboxNewFn(void* parent, unsigned flags, const char* text, AG_EventFn handler,
	const char* format, ...);
void AG_ZoxCheckboxToggle(AG_ZoxCheckbox* checkbox);
