#pragma once
/*
  zoxEngine: the spine of the running program, reached through zox::cEngine,
  which points at the one engine object (zoxEngineLocal) from the engine's
  registration call (zoxEngineLoop::Register) on.

  It starts every service in a fixed order (InitSubSystems), runs the frame
  loop on the main thread (RunGame), counts game ticks at the fixed rate of
  cl_engineHZ and hands them to the game thread "game_thread", which ticks the
  console, the game and the UI layer and records the frame as render
  commands; the main thread executes those commands one pass later. Shutdown
  stops the game thread and the game and hands over to the application,
  which shuts the services down in a fixed order (ShutdownSubSystems) and
  ends the process.

  Members other services read directly: m_iTimeMs (the engine clock in
  milliseconds), m_dDeltaTime (seconds of the last frame, 0 to 1),
  m_iGameTick (ticks run), m_iFrameCount (frames drawn). Members they set:
  m_bShowCursor (the engine draws its mouse cursor) and m_bOneTick (the next
  frame runs at most one tick; the game sets it when it changes state and
  when a level starts or stops).

  Threads: InitSubSystems, RunGame, Shutdown, ShutdownSubSystems,
  ScreenShot, DoBugReport and the cursor calls on the main thread (Shutdown
  never on the game thread); GameThreadError and InGameThread on any thread.
  The plain members are written by one thread and read by others without a
  lock: the game thread writes only between the frame loop's hand-over and
  its wait, so each pass's writes are seen by the main thread after the wait.
*/
#include <cstdint>

class zoxArchive;
class zoxGameThread;
class zoxRHITexture;
class zoxStr;

class zoxEngine {
public:
	virtual void InitSubSystems() = 0;
	virtual void ShutdownSubSystems() = 0;
	// The frame loop; never returns.
	[[noreturn]] virtual void RunGame() = 0;
	// Orderly end: game thread, game, then the application's shutdown.
	virtual void Shutdown() = 0;
	// The player closed the window before the frame loop ran (during the
	// start-up movies); the first frame quits, and what runs before it (a
	// movie) can end early.
	virtual bool CloseRequested() { return false; }
	virtual void ScreenShot() = 0;
	virtual void DoBugReport(const zoxStr& title) = 0;
	// The cursor picture and its hot spot, set by the UI layer.
	virtual void SetCursor(zoxRHITexture* texture, int32_t x, int32_t y) = 0;
	virtual void RestoreCursor() = 0;
	// The engine clock in a save game: one chunk holding a nested archive.
	virtual void Serialize(zoxArchive& archive) = 0;
	// Reads the nested archive back; false (nothing changed) when it does not
	// hold the seven values.
	virtual bool Deserialize(zoxArchive& archive) = 0;
	// One whole frame, synchronously, on the calling thread.
	virtual void ForceFrame() = 0;
	virtual bool InGameThread() = 0;
	virtual zoxGameThread* GameThread() = 0;
	// Throws a zoxException with the formatted text; never returns.
	[[noreturn]] virtual void GameThreadError(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
	// Milliseconds of one game tick.
	virtual double GetClockSpeed() = 0;
	// Seconds of one frame.
	virtual double GetTargetedTime() = 0;

	int32_t m_iFrameRate = 0;
	int32_t m_iTimeMs = 0;
	int32_t m_iReserved1 = 0;
	double m_dDeltaTime = 0.0;
	int32_t m_iGameTick = 0;
	bool m_bShowCursor = false;
	bool m_bOneTick = false;
	int32_t m_iCursorOffsetX = 0;
	int32_t m_iCursorOffsetY = 0;
	int32_t m_iReserved2 = 0;
	int32_t m_iReserved3 = 0;
	int32_t m_iFrameCount = 0;
	bool m_bShowRHIInfo = false;

protected:
	// The one engine object is static and never destroyed through this.
	~zoxEngine() = default;
};

namespace zox {
// Points at the program's engine object from the engine's registration
// call on (null before it and in programs without the engine); tests point
// it at their own engine while they run one. The core defines it, so the core's own callers do not link the engine;
// the layers below reach the engine through their imports only.
extern zoxEngine* cEngine;
}
