#include "ui/zoxUICheckbox.h"

#include "core/zoxInputAction.h"
#include "renderer/zoxTextureManager.h"
#include "ui/toolkit/input.h"
#include "ui/zoxUI.h"
#include "ui/zoxUIBatchShapes.h"
#include "ui/zoxUIWidgetFrame.h"

#include <cstdarg>
#include <cstdio>
#include <new>

namespace {

constexpr const char* kCheckPicture = "gfx/check.png";
constexpr int kMarkInset = 1;

void OnKeyDown(AG_Event* event) {
	AG_ZoxCheckbox* checkbox = static_cast<AG_ZoxCheckbox*>(AG_SELF());
	const int key = zoxUI::ZoxKeyForAgarKey(AG_INT(1));
	if (AG_WidgetDisabled(checkbox)) {
		return;
	}
	if (key != 0 && zox::cActions->IsKeyBoundToAction(key, "*menu_select")) {
		AG_CheckboxToggle(&checkbox->checkbox);
	}
}

void ZoxCheckboxInit(void* obj) {
	AG_ZoxCheckbox* checkbox = static_cast<AG_ZoxCheckbox*>(obj);
	new (&checkbox->checkTexture) zoxTexturePtr();
	// Replaces the stock handler, which takes Space and Return as they are.
	AG_SetEvent(checkbox, agEvents::KeyDown, OnKeyDown, nullptr);
}

void ZoxCheckboxDestroy(void* obj) {
	// The last reference goes to the main thread as a render command.
	static_cast<AG_ZoxCheckbox*>(obj)->checkTexture.~zoxTexturePtr();
}

void ZoxCheckboxDraw(void* obj) {
	AG_ZoxCheckbox* checkbox = static_cast<AG_ZoxCheckbox*>(obj);
	agCheckboxClass.Draw(obj);
	if (checkbox->checkbox.state == 0 || !checkbox->checkTexture) {
		return;
	}
	const ag_widget& w = checkbox->checkbox.wid;
	// The stock box: a square of a line's height, centred on the widget's height.
	const int side = w.font != nullptr ? w.font->lineskip : 0;
	const int boxY = w.rView.y1 + (w.h - side) / 2;
	ag_driver_class* ops = w.drvOps;
	// The picture's transparent parts let the box and the label show.
	if (ops != nullptr) {
		ops->PushBlendingMode(w.drv, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
	}
	// Inside the box, never over the label.
	zoxUIBatchShapes::DrawTexturedQuad(checkbox->checkTexture, static_cast<float>(w.rView.x1 + kMarkInset),
		static_cast<float>(boxY + kMarkInset), static_cast<float>(side - 2 * kMarkInset),
		static_cast<float>(side - 2 * kMarkInset), zoxColor::white);
	if (ops != nullptr) {
		ops->PopBlendingMode(w.drv);
	}
}

}

// The size operations are the stock checkbox's (null inherits).
ag_widget_class agZoxCheckboxClass = zoxUIWidgetFrame::MakeWidgetClass("Agar(Widget:Checkbox:ZoxCheckbox)",
	sizeof(AG_ZoxCheckbox), ZoxCheckboxInit, ZoxCheckboxDestroy, ZoxCheckboxDraw, nullptr, nullptr);

AG_ZoxCheckbox* AG_ZoxCheckboxNewS(void* parent, unsigned flags, const char* text) {
	AG_ZoxCheckbox* checkbox = zoxUIWidgetFrame::New<AG_ZoxCheckbox>(agZoxCheckboxClass);
	AG_CheckboxSetup(&checkbox->checkbox, flags, text);
	checkbox->checkTexture = zoxTexturePtr(
		zoxRender::cTextureManager->LoadTextureFromFile(zoxStr(kCheckPicture), RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
	AG_ObjectAttach(parent, checkbox);
	return checkbox;
}

AG_ZoxCheckbox* AG_ZoxCheckboxNew(void* parent, unsigned flags, const char* format, ...) {
	char text[1024];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof text, format, args);
	va_end(args);
	return AG_ZoxCheckboxNewS(parent, flags, text);
}

AG_ZoxCheckbox* AG_ZoxCheckboxNewFn(void* parent, unsigned flags, const char* text, AG_EventFn handler,
	const char* format, ...) {
	AG_ZoxCheckbox* checkbox = AG_ZoxCheckboxNewS(parent, flags, text);
	ag_event* event = AG_SetEvent(checkbox, agEvents::CheckboxChanged, handler, nullptr);
	va_list args;
	va_start(args, format);
	AG_EventPushArgs(event, format, &args, true);
	va_end(args);
	event->argcBound = event->argc;
	return checkbox;
}

void AG_ZoxCheckboxToggle(AG_ZoxCheckbox* checkbox) {
	AG_CheckboxToggle(&checkbox->checkbox);
}
