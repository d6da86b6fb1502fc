#pragma once
/*
  zoxRenderCommandHooks: what the render command list asks of services that
  are installed after it exists, kept to the two questions and three numbers
  it needs so that the list does not depend on their whole interfaces.

  - zoxRenderGameThreadQuery: the engine answers whether the caller is the
    game thread and whether that thread is being stopped. Until the engine
    installs one, there is no game thread: nobody is in it and it is not
    stopping.
  - zoxRenderCommandStats: the statistics overlay's "Render Command Time"
    (a performance timer around each Process) and "Render Command Memory"
    (the bytes of arena, pad included, that the list just recorded used).
    Until one is installed nothing is measured; the list still keeps the last
    memory figure itself.

  Threads: InGameThread from any thread; IsGameThreadStopping, the timer and
  the memory figure from the main thread.
*/
#include <cstdint>

class zoxRenderGameThreadQuery {
public:
	// True on the game thread only; false before that thread exists.
	virtual bool InGameThread() = 0;
	// True once the engine has asked the game thread to stop.
	virtual bool IsGameThreadStopping() = 0;

protected:
	~zoxRenderGameThreadQuery() = default;
};

class zoxRenderCommandStats {
public:
	// Bracket the execution of the previous pass's commands.
	virtual void StartCommandTimer() = 0;
	virtual void EndCommandTimer() = 0;
	// The arena bytes of the list that has just been recorded.
	virtual void SetCommandMemory(int32_t bytes) = 0;

protected:
	~zoxRenderCommandStats() = default;
};
