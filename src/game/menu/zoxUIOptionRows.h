#pragma once
// Row makers for the options pages' tables: every settings row of the
// options frame stands in the right-hand column (column 1); the rows are
// renumbered in table order when built.
#include "game/menu/zoxUIMenuControls.h"

namespace zoxUIOptionRows {

constexpr int32_t COLUMN = 1;

constexpr uiMenuControl_t Row(int32_t type, const char* name, const char* label, const char* cvar,
	const uiMenuOptionList_t* options = nullptr, const uiMenuSliderStep_t* step = nullptr,
	const uiMenuBindingInfo_t* bindInfo = nullptr) {
	return uiMenuControl_t{type, name, label, cvar, COLUMN, 0, options, step, nullptr, bindInfo, nullptr, nullptr,
		nullptr, 0};
}
constexpr uiMenuControl_t Heading(const char* name, const char* label) {
	return Row(UI_MENU_LABEL, name, label, "");
}
constexpr uiMenuControl_t Button(const char* name, const char* label, const char* command) {
	return Row(UI_MENU_BUTTON, name, label, command);
}
constexpr uiMenuControl_t Check(const char* name, const char* label, const char* cvar) {
	return Row(UI_MENU_CHECKBOX, name, label, cvar);
}
constexpr uiMenuControl_t Slider(const char* name, const char* label, const char* cvar,
	const uiMenuSliderStep_t* step) {
	return Row(UI_MENU_SLIDER, name, label, cvar, nullptr, step);
}
constexpr uiMenuControl_t Cycle(const char* name, const char* label, const char* cvar,
	const uiMenuOptionList_t* options) {
	return Row(UI_MENU_CYCLEBOX, name, label, cvar, options);
}
constexpr uiMenuControl_t Binding(const char* name, const char* label, const uiMenuBindingInfo_t* target) {
	return Row(UI_MENU_BINDING, name, label, "", nullptr, nullptr, target);
}

}

// An option list over two parallel constant arrays of the same length.
#define ZOX_OPTION_LIST(values, labels) \
	uiMenuOptionList_t { \
		values, labels, sizeof(values) / sizeof(values[0]) \
	}
