#pragma once
/*
  zoxUIMenuState: what the screens remember between one of them closing and
  the next one opening (a question's answer runs after its screen is gone).
  The menu manager owns one; a test's manager starts with a fresh one.
*/
#include <cstdint>

// The save and load screens: the slot a question is about and a failed
// delete to report on the next tick.
struct zoxUISaveLoadState {
	int32_t selectedSlot = 0;
	// Negative: the quick save.
	int32_t loadSlot = 0;
	bool deleteFailed = false;
};

struct zoxUIMenuState {
	zoxUISaveLoadState saveLoad;
	// Set while this machine hosts from the multiplayer screen and no lobby
	// screen watches the lobby being created.
	bool hostingUnwatched = false;
};
