/*
 * Holds the storage of the one toolkit record and binds the interface's global names to its
 * fields. Writing agDriverSw writes s_context.driverSw, so code that uses a name and code that
 * goes through agContext see the same value.
 */
#include "ui/toolkit/context.h"

#include "ui/toolkit/driver.h"
#include "ui/toolkit/gui.h"
#include "ui/toolkit/menu.h"
#include "ui/toolkit/object.h"

namespace {
// Constant-initialised: ready whenever the first widget class registers.
constinit ag_context s_context;
}

ag_context* const agContext = &s_context;

// Assigns into the existing object, so the references below stay bound and read the defaults
// again: agKbdDelay, for one, goes back to 250.
void AG_ResetContext() {
	*agContext = ag_context{};
}

// The interface's names, as references into the one record.
ag_object*& agConfig = s_context.core.config;
int& agKbdDelay = s_context.core.kbdDelay;
int& agKbdRepeat = s_context.core.kbdRepeat;
int& agMouseSpinDelay = s_context.core.mouseSpinDelay;
int& agMouseSpinIval = s_context.core.mouseSpinIval;
ag_driver_class*& agDriverOps = s_context.driverOps;
ag_driver_sw*& agDriverSw = s_context.driverSw;
int& agRenderingContext = s_context.renderingContext;
ag_popup_menu*& agBackgroundPopup = s_context.backgroundPopup;
void (*&agObjectUnlinkHook)(ag_object* obj) = s_context.object.unlinkHook;
ag_style_sheet& agDefaultStyleSheet = s_context.defaultStyleSheet;
bool& agFreetypeInited = s_context.text.freetypeInited;
ag_font*& agDefaultFont = s_context.text.defaultFont;
ag_window*& agWindowToFocus = s_context.window.toFocus;
ag_window*& agWindowFocused = s_context.window.focused;
ag_window_stack& agModalWindows = s_context.window.modal;
unsigned& agPressSerial = s_context.window.pressSerial;
void (*&agBackgroundPopupHook)(ag_driver_sw* drv) = s_context.window.backgroundPopupHook;
