#pragma once
/*
  zoxUIMenuState: what the screens remember between one of them closing and
  the next one opening (a question's answer runs after its screen is gone).
  The menu manager owns one; a test's manager starts with a fresh one.
*/
#include "game/menu/zoxUIMenuControls.h"

#include <cstdint>

// The save and load screens: the slot a question is about and a failed
// delete to report on the next tick.
struct zoxUISaveLoadState {
	int32_t selectedSlot = 0;
	// Negative: the quick save.
	int32_t loadSlot = 0;
	bool deleteFailed = false;
};

// The console's binding prompt: it keeps a pointer to what it binds, so
// one command at a time.
struct zoxUIBindCommandState {
	static constexpr size_t TEXT_SIZE = 1024;
	char command[TEXT_SIZE] = {};
	uiMenuBindingInfo_t info = {-1, nullptr};
};

struct zoxUIMenuState {
	zoxUISaveLoadState saveLoad;
	// Set while this machine hosts from the multiplayer screen and no lobby
	// screen watches the lobby being created.
	bool hostingUnwatched = false;
	zoxUIBindCommandState bindCommand;
};
