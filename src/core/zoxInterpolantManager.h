#pragma once
/*
  zoxInterpolantManager: the interpolation service. It keeps the registered
  interpolants (zoxInterpolant), the timing of ticks and displays, and blends
  every interpolant for display as a job list.

  What the engine and the game call, in the order of one frame:
  - frame loop (every due frame): UpdateRate(cl_engineHZ);
  - game thread, before each game tick: SaveMilliseconds();
  - the game, at the start of each tick of a running game, before anything
    changes a live value: SavePreviousValues();
  - game thread, around drawing the frame: StartDisplay(), then the game's
    drawing calls Interpolate() before the scene is drawn, then EndDisplay().

  The fraction of a display is how far the moment the frame will be shown
  (now plus the duration of the last display) lies between the start of the
  current tick and the next: 0 shows the previous values, 1 the live ones.
  Times are whole milliseconds of the platform timer.

  Implemented by zoxInterpolantManagerLocal, reached through
  zox::cInterpolantManager.

  Threads: every call on the game thread (or the main thread when the game
  thread's work runs there); the blending jobs on the job threads while
  Interpolate waits for them.
*/
#include <cstdint>

class zoxInterpolantManager {
public:
	// Every registered interpolant keeps its live value as the previous one.
	virtual void SavePreviousValues() = 0;
	// Blends every registered interpolant for display (or shows the live
	// values when cl_interpolation is 0).
	virtual void Interpolate() = 0;
	// Notes the start and the length of the tick about to run.
	virtual void SaveMilliseconds() = 0;
	virtual void StartDisplay() = 0;
	virtual void EndDisplay() = 0;
	virtual void UpdateRate(int32_t ticksPerSecond) = 0;
	// 0 to 1.
	virtual float GetInterpolationFraction() = 0;

protected:
	~zoxInterpolantManager() = default;
};

namespace zox {
extern zoxInterpolantManager* cInterpolantManager;
}
