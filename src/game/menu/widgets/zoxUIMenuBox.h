#pragma once
/*
  AG_ZoxMenuBox: the panel that holds a menu screen's contents (screens put
  one vertical box in it). It asks for 100 x 100, fills both ways, gives
  every child its whole allocation and draws them clipped to itself, so a
  screen's contents never spill over its neighbours. It hears key-downs
  while unfocused, so a screen's keys reach it without a focused widget.

  Drawing opens a rendering pass of the driver first, so a menu box drawn
  on its own (outside the toolkit's window pass) still draws in the GUI's
  set-up. Threads: as every widget (zoxUI.h).
*/
#include "ui/toolkit/widget.h"

struct ag_zox_menu_box {
	ag_widget wid;
	int requestedWidth, requestedHeight;
};
using AG_ZoxMenuBox = ag_zox_menu_box;

extern ag_widget_class agZoxMenuBoxClass;

AG_ZoxMenuBox* AG_ZoxMenuBoxNew(void* parent);
