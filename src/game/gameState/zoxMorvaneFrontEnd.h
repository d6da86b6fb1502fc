#pragma once
/*
  zoxMorvaneFrontEnd: what the two-dimensional screens before play (the
  sign-in screen and the credits) share: a picture over the whole window,
  a black overlay, their fades, and the engine's tick count that pulses
  them. Drawing goes through the HUD canvas (zoxHudCanvas), whose 640 x 480
  space keeps its aspect in any window: BeginScreen sets it up over the
  whole window, EndScreen gives the window back.

  Threads: game thread.
*/
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxColor;

namespace zoxMorvaneFrontEnd {

// The picture of that name, or none when the data has no such file (the
// screen then stays black behind it rather than showing the default
// checkerboard).
zoxTexturePtr LoadPicture(const char* name);
void BeginScreen();
void EndScreen();
// The picture covering the whole window, centred, its aspect kept: what
// overhangs the window is cut off.
void Picture(zoxTextureRenderResource* picture, const zoxColor& colour);
// Black of that opacity (0 to 1) over the whole window.
void Overlay(float opacity);
// value moved by step towards target, landing on it once within rounding
// of it (sixty steps of 1/60 add up to a little more or less than one).
float StepTowards(float value, float step, float target);
// The engine's ticks so far (the game's where no engine runs).
int32_t EngineTick();

}
