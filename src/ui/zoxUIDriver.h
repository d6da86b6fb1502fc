#pragma once
/*
  AG_DriverZoxRHI: the GUI toolkit's driver on the engine. A single-window
  driver whose display is the application window (GUI pixels are window
  pixels, origin top left, as after zoxRenderUtils::SetOrtho()).

  Every device step follows the render-command rule: it runs at once on the
  main thread (or when recording is off), otherwise it is captured by value
  into a render command that the main thread runs a frame later. The
  driver's bookkeeping (clip and blend stacks, texture map, cursors) changes
  at once on the calling thread.

  Textures: the toolkit knows them by number (0 = none). The texture map
  holds a counted reference per number; a recorded command that draws a
  texture holds its own, so a map entry removed while recording (temporary
  blits) still draws. Surface and cursor textures take their numbers from
  one counter, so the two kinds can never collide. A device release empties
  the map; the UI layer then makes the toolkit forget its numbers.

  Batching: while recording, consecutive primitives with the same texture,
  kind (quads or lines), blend mode and clip are recorded as one command
  and drawn with one draw call; a primitive may also join an earlier run of
  the same state when nothing recorded after that run covers its pixels, so
  the picture is the same as drawing each on its own. Any command recorded
  by others in between ends the runs before it. Drawn at once (main thread),
  every primitive is its own draw.

  Threads: input operations on the main thread, the rest on the toolkit's
  drawing thread of the moment (the game thread); never both at once.
*/
#include "ui/toolkit/driver.h"

#include <cstdint>

extern ag_driver_sw_class agDriverZoxRHI;

namespace zoxUIDriver {

// Agar blend function to the device's factor number.
int BlendFactorForAgar(int agarFn);

// Batching on (the default) or off: off, every primitive is its own draw
// call, as a reference for the same picture.
void SetBatching(bool on);
bool Batching();

// Primitives and runs (draw calls) recorded since start.
struct batchCounts_s {
	uint32_t primitives;
	uint32_t runs;
};
batchCounts_s BatchCounts();

// Drops every texture the driver still holds and empties its state stacks:
// the toolkit is gone (the UI layer's Shutdown) and knows none of them now.
void Reset();

// Inspection for tests and statistics.
unsigned TextureCount();
bool HasTexture(unsigned number);
int ClipDepth();
int BlendDepth();
bool ActiveClip(AG_Rect& out);

}

// Operations that are not slots of the class record.
void UI_Driver_DrawCircle2(ag_driver* drv, int x, int y, int r, AG_Color color);
void UI_Driver_SetViewport(const AG_Rect* rect);
void UI_Driver_PrepareTexture(ag_driver* drv, unsigned texture);
