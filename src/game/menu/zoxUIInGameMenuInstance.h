#pragma once
/*
  zoxUIInGameMenuInstance: the pause menu the play loop opens. Its entries
  keep their rows whatever is offered, so the cursor skips a missing one:
    0 resume, 1 load, 2 save, 3 mission briefing, 4 options, 5 cheats,
    6 end the game (asks first), 7 quit (asks first).
  Single player offers every one, save only while local client 0's bike is
  alive and no demo plays; multiplayer offers resume, options, end game and quit. Quit shows on
  platforms of type bits 0 to 2 (the desktop among them). An entry opening
  a screen this build lacks is left out. Both questions start on No. Each
  pause opens on Resume; back from a screen it opened, on that entry.
  However it closes (Resume, the back keys, the stack cleared), a paused game
  goes on and its music resumes. A "menu_back" or "menu_activate" of a local
  client's menu word closes it too: a console or script may send them.

  zoxUIMissionInstance: the current level's display name and briefing, word
  wrapped on a dark panel under the name, as the title's level description
  shows it, with one OK entry going back.
*/
#include "game/menu/zoxUIMenuInstance.h"

class zoxUIInGameMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIInGameMenuInstance)

public:
	enum entry_e : int32_t {
		ENTRY_RESUME = 0,
		ENTRY_LOAD = 1,
		ENTRY_SAVE = 2,
		ENTRY_MISSION = 3,
		ENTRY_OPTIONS = 4,
		ENTRY_CHEATS = 5,
		ENTRY_END_GAME = 6,
		ENTRY_QUIT = 7,
		ENTRY_COUNT = 8,
	};

	void CreateWindow() override;
	void Tick() override;
	void OnExit() override;

	// Which entries the running game offers: bit n for row n.
	static uint32_t OfferedEntries();

	static void Resume(zoxUIMenuInstance* menu);
	static void Options(zoxUIMenuInstance* menu);
	static void EndGame(zoxUIMenuInstance* menu);
	static void Quit(zoxUIMenuInstance* menu);
};

class zoxUIMissionInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIMissionInstance)

public:
	void CreateWindow() override;

	static void OnOK(zoxUIMenuInstance* menu);
};

// The menus reach these tables by these names.
extern const menuNavigator_t g_inGameMenuNavigators[zoxUIInGameMenuInstance::ENTRY_COUNT];  // NOLINT(readability-identifier-naming)
extern const menuNavigator_t g_missionNavigator[1];  // NOLINT(readability-identifier-naming)
