// Stands in for the GUI layer until it exists: no window is ever open, so no
// event is taken and nothing is ticked or drawn.
#include "ui/zoxUI.h"

void zoxUI::Init() {}

void zoxUI::Tick() {}

void zoxUI::Draw() {}

bool zoxUI::ProcessInput(const inputEvent_s*) {
	return false;
}

bool zoxUI::IsActive() {
	return false;
}
