#pragma once
/*
  zoxUIInGameMenuInstance: the pause menu the play loop opens. For now it
  offers Resume (0, 0) and Quit (0, 1, asking first, No under the cursor).
  However it closes (Resume, the back keys, the stack cleared), a paused game
  goes on and its music resumes. A "menu_back" or "menu_activate" of a local
  client's menu word closes it too: a console or script may send them.
*/
#include "game/menu/zoxUIMenuInstance.h"

class zoxUIInGameMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIInGameMenuInstance)

public:
	void CreateWindow() override;
	void Tick() override;
	void OnExit() override;

	static void Resume(zoxUIMenuInstance* menu);
	static void Quit(zoxUIMenuInstance* menu);
};

extern const menuNavigator_t g_inGameMenuNavigators[2];
