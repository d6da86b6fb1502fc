#pragma once
/*
  zoxGameState: one phase of the game's flow (title screen, play loop, level
  change, loading a save, sign-in, credits). The game instance owns the
  running state, creates it from the class record registered under its
  number in zoxGameLocal::gameStateObjects, calls Init on creation, Start
  when it becomes current, Tick each game tick (PausedTick instead while
  the game is paused), Draw each frame, ProcessInput for input it did not take itself, and Stop
  when the next state takes over (the stopped object is detached, not
  destroyed, by the instance). PostLoad runs once after a save was read.

  This class is itself state 0, the base state the instance runs before the
  first state change: it does nothing.

  Threads: as zoxGameLoop (game thread; ProcessInput on the main thread
  while the game thread is idle).
*/
#include "core/zoxGameLoop.h"
#include "core/zoxObject.h"

class zoxGameState : public zoxObject, public zoxGameLoop {
	ZOX_DECLARE_CLASS(zoxGameState)

public:
	void Init() override {}
	void Start() override {}
	void Stop() override {}
	void Draw() override {}
	void Tick() override {}
	void PrintInfo(std::FILE* file) override {}
	bool ProcessInput(inputEvent_s* event) override { return false; }
	virtual void PostLoad() {}
	// The state's tick leaves the game's world where it stands this time
	// (the play loop's first ticks, its automap).
	virtual bool HoldsWorld() const { return false; }
};
