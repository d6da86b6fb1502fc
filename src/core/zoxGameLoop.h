#pragma once
/*
  zoxGameLoop: the game as the engine runs it, reached through zox::cGame.
  The game module's one instance (zoxGameInstance) implements it and installs
  itself in its static constructor; the engine only calls through this
  interface, so the engine core never includes the game's headers.

  Order of calls over a run:
  - Init: step 5 of the engine's start-up, main thread (configuration
    scripts, archives, "+" settings).
  - Start: once, on the main thread, before the game thread starts.
  - Tick: once per game tick, on the game thread (on the main thread while
    render commands are not recorded). PausedTick: the game's own hook for a
    tick while it is paused; the engine never calls it.
  - Draw: once per drawn frame, after the ticks, on the same thread as Tick.
  - ProcessInput: main thread, during event dispatch, while the game thread
    is idle; true when the game consumed the event.
  - PrintInfo: main thread, for problem reports.
  - Stop: once, from the engine's Shutdown, after the game thread has ended.
*/
#include <cstdio>

struct inputEvent_s;

class zoxGameLoop {
public:
	virtual ~zoxGameLoop() = default;
	virtual void Init() = 0;
	virtual void Start() = 0;
	virtual void Stop() = 0;
	virtual void Draw() = 0;
	virtual void Tick() = 0;
	virtual void PausedTick() {}
	// Writes the game's state for a problem report into an open text file.
	virtual void PrintInfo(std::FILE* file) = 0;
	virtual bool ProcessInput(inputEvent_s* event) = 0;
};

namespace zox {
// Null until the game module's instance installs itself.
inline zoxGameLoop* cGame = nullptr;
}
