#pragma once
/*
  zoxUI: the two-dimensional GUI layer as the engine sees it. Input events
  are offered to it after the in-game console and before the game; a consumed
  event goes no further. Until the GUI exists its functions are those of a
  layer without windows (zoxUINull.cpp): it takes no input, ticks and draws
  nothing, never shows a cursor.

  When the GUI sets a cursor it calls the engine's SetCursor, when it unsets
  or frees one RestoreCursor, and it sets or clears the engine's
  m_bShowCursor while it needs a mouse cursor.

  The tagged heap "ui" (hb_ui) holds the GUI toolkit's memory.

  Threads: Init on the main thread (last step of the engine's start-up);
  ProcessInput on the main thread during event dispatch; Tick (once per game
  tick, after the game's) and Draw (after the game's drawing) on the game
  thread.
*/
#include "core/zoxTaggedMemory.h"

struct inputEvent_s;

namespace zoxUI {

void Init();
void Tick();
void Draw();
// True when the GUI consumed the event.
bool ProcessInput(const inputEvent_s* event);
// True while a GUI window has the input (a menu is open): the game then
// leaves its input actions cleared.
bool IsActive();

}

extern zoxTaggedMemBlock hb_ui;
