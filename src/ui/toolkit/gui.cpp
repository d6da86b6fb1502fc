/*
 * Brings the GUI up in two steps and takes it down in one. AG_InitGUIGlobals needs a started core
 * and prepares text and driver classes; AG_InitGUI then checks the FreeType flag before it loads
 * widget classes, stylesheet and default font. Failures return -1.
 */
#include "ui/toolkit/gui.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/driver.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/menu.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"


int AG_InitGUIGlobals() {
	if (!AG_CoreInited()) {
		AG_SetError("AG_InitGUIGlobals: the core is not started");
		return -1;
	}
	if (AG_InitTextSystem() == -1) {
		return -1;
	}
	return AG_InitDriverClasses();
}

int AG_InitGUI() {
	if (!agFreetypeInited) {
		AG_SetError("AG_InitGUI: the GUI globals are not set up");
		return -1;
	}
	if (AG_InitWidgetClasses() == -1) {
		return -1;
	}
	if (AG_LoadStyleSheet(&agDefaultStyleSheet, "_agStyleDefault") == -1) {
		return -1;
	}
	ag_font* font = AG_FetchFont(nullptr, -1, -1);
	if (!font) {
		// The reason is copied out first, because destroying the stylesheet or setting the new
		// error could overwrite the message.
		char reason[512];
		AG_Strlcpy(reason, AG_GetError(), sizeof(reason));
		AG_DestroyStyleSheet(&agDefaultStyleSheet);
		AG_SetError("Default font: %s", reason);
		return -1;
	}
	agDefaultFont = font;
	AG_TextFont(font);
	return 0;
}

void AG_DestroyGUIGlobals() {
	AG_DestroyBackgroundPopup();
	// The driver is closed while the globals still point at it, and they are cleared afterwards.
	if (agDriverSw) {
		AG_DriverClose(&agDriverSw->drv);
	}
	agDriverSw = nullptr;
	agDriverOps = nullptr;
	AG_WindowProcessDetachQueue();
	agWindowFocused = nullptr;
	agWindowToFocus = nullptr;
	agModalWindows = ag_window_stack{};
	AG_UnbindGlobalKeys();
	agObjectUnlinkHook = nullptr;
	AG_SetRedrawFunc(nullptr);
	AG_DestroyTextSystem();
	AG_DestroyStyleSystem();
	agRenderingContext = 0;
}
