#pragma once
/*
  The GUI toolkit in one include: core hooks, objects, events, variables,
  timers, surfaces, text, styles, drivers, input, widgets, windows and popup menus. The UI layer and the widgets include
  this; nothing in the toolkit includes anything above the foundation.
*/
#include "ui/toolkit/box.h"
#include "ui/toolkit/checkbox.h"
#include "ui/toolkit/combo.h"
#include "ui/toolkit/core.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/keysym.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/menu.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

