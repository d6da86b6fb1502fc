#pragma once
/*
  zoxMPItemMenuInstance: the pickup settings a multiplayer host chooses, one
  check box per kind of weapon or power-up pickup, bound to the sv_allow...
  settings. A pickup definition naming one of them ("svCvar") is not placed
  in a multiplayer level while it is off; the settings are the server's and
  reach the clients with the other replicated settings. A setting no pickup
  definition names would change nothing: its row stays listed (the list is
  the same in every pack) but cannot be ticked, and its description line
  says why; set from the console or a configuration it says once that it
  has no effect (SayUnavailableSettings).

  The list scrolls; the screen reopens at its last scroll position, and the
  line under the list describes the row the cursor is on.
*/
#include "game/menu/zoxUIMenuControls.h"
#include "game/menu/zoxUIMenuInstance.h"

class zoxMPItemMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxMPItemMenuInstance)

public:
	static constexpr int32_t ROWS = 19;
	static constexpr const char* DESCRIPTOR = "descriptor";
	static constexpr const char* SCROLL_BOX = "scrollBox";

	zoxMPItemMenuInstance();

	void CreateWindow() override;
	void OnExit() override;
	void FocusChanged(ag_box* box, uiMenuControl_t* row) override;

	// Whether a pickup definition loaded now names the setting.
	static bool PickupNamesSetting(const char* setting);
	// Each setting away from its default that no pickup names prints once a
	// run that it has no effect ("... has no effect: the game has no such
	// pickup"). A change says so at once once the definitions are read; the
	// game's start (OnGameStart, after the tables) looks at those set before.
	static void SayUnavailableSettings();

	const char* m_pTitle = nullptr;
	// The description lines of the rows no pickup answers to.
	zoxStr m_unavailable[ROWS];
};

extern const uiMenuControl_t g_pickupMenuControls[zoxMPItemMenuInstance::ROWS];  // NOLINT(readability-identifier-naming)
