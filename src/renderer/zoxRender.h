#pragma once
/*
  zoxRender: the renderer's start-up, restart, shutdown and per-frame
  presentation as the engine and the application call them.

  - Init: once during the engine's start-up, right after the render hardware
    interface, main thread. Creates the two render-command lists with their
    frame arenas and runs "OnInit" of Delegate.
  - Restart: from the application's video restart, main thread: raises
    "OnRestart", clears the command lists, re-creates the renderer's objects
    on the new device, flushes and raises "OnPostRestart".
  - Shutdown: once during the engine's shutdown; prints
    "Shutting down renderer\n" and runs "OnShutdown".
  - FinishFrameAndSwapBuffers: main thread, once per due frame while the game
    thread is idle: presents the back buffer through the render state, then
    swaps the two command lists (the list the game thread recorded becomes
    the one to execute).
  - ApplyDisplayBrightness: inside the engine's overlay pass.

  Until the renderer's resources (textures, fonts, shaders, render targets)
  exist these are their least forms (zoxRenderNull.cpp): nothing is brought
  up or released and the brightness pass draws nothing.
*/
#include "framework/zoxDelegate.h"

namespace zoxRender {

void Init();
void Shutdown();
void Restart();
void FinishFrameAndSwapBuffers();
void ApplyDisplayBrightness();

// The renderer's named callbacks ("OnInit", "OnRestart", "OnPostRestart",
// "OnShutdown"); main thread only.
extern zoxDelegate Delegate;

}
