/*
 * Keeps each message box in call order, null strings as empty, then returns nextAnswer unchanged.
 */
#include "support/FakePlatformApp.h"

int FakePlatformApp::ShowMessageBox(const msgBoxData_s& box) {
	shownBox_s shown{box.flags, box.title ? box.title : "", box.message ? box.message : "", {}, {}};
	for (int32_t i = 0; i < box.buttonCount; ++i) {
		shown.buttons.push_back(box.buttons[i]);
		// The button copied above still points at the caller's text; this string outlives it.
		shown.buttonTexts.emplace_back(box.buttons[i].text ? box.buttons[i].text : "");
	}
	boxes.push_back(std::move(shown));
	return nextAnswer;
}
