#pragma once
/*
  zoxUIMenuState: what the screens remember between one of them closing and
  the next one opening (a question's answer runs after its screen is gone).
  The menu manager owns one; a test's manager starts with a fresh one.
*/
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "game/menu/zoxUIMenuControls.h"

#include <cstdint>
#include <map>

struct zoxUINavigatorGroup;

// What a screen shows again when it reopens, kept per screen class.
struct zoxUIScreenMemory {
	// The grid cursor, once the screen has gone with one; until then it
	// opens on its default cell.
	bool hasCursor = false;
	int32_t col = 0;
	int32_t row = 0;
	float scrollOffset = 0.0f;
	// The level select's entries last time: with fewer now it starts at the top.
	int32_t listed = 0;
};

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

// The lobby's screens: a leave the confirmation asked for, which the lobby's
// next tick acts on, and the player the context menu and the team choice
// are about.
struct zoxUILobbyState {
	bool leaveAsked = false;
	int32_t contextPlayer = 0;
	int32_t teamPlayer = 0;
};

// The multiplayer screens: the game mode the lobby browser looks for (0
// for any), the first navigator row of its entries, divided by five, and
// the address last typed to join by (kept for mending when it failed).
struct zoxUIMultiplayerState {
	int32_t publicSearchType = 0;
	uint8_t lobbyNavPos = 0;
	zoxStr joinAddress;
};

struct zoxUIMenuState {
	zoxUISaveLoadState saveLoad;
	// Set while this machine hosts from the multiplayer screen and no lobby
	// screen watches the lobby being created.
	bool hostingUnwatched = false;
	zoxUILobbyState lobby;
	zoxUIMultiplayerState multiplayer;
	// The class of the page each entry group showed last.
	std::map<const zoxUINavigatorGroup*, zoxStr> groupPages;
	zoxUIBindCommandState bindCommand;
	// By screen class name.
	zoxTMap<zoxUIScreenMemory, zoxStr, const char*> screens;
};
