#pragma once
/*
  zoxHud: the head-up display service, reached through zoxGame::cHud, which
  is never null: until the HUD exists it holds a stand-in without widgets
  (zoxHudNull). Init runs at game start; ProcessInput is offered every input
  event the UI layer did not take, before the game's own bindings, and
  answers whether the HUD took it.

  Threads: Init on the main thread at game start; ProcessInput on the main
  thread during event dispatch.
*/
struct inputEvent_s;

class zoxHud {
public:
	virtual void Init() = 0;
	virtual bool ProcessInput(inputEvent_s* event) = 0;

protected:
	~zoxHud() = default;
};

namespace zoxGame {
extern zoxHud* cHud;
}
