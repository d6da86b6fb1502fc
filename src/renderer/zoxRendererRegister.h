#pragma once
/*
  The renderer's registration call, made from start-up after the core's:
  the console's and the statistics' drawing hooks, and the texture
  manager's release of held references after each frame and at shutdown.

  Threads: main thread, before any other starts.
*/
namespace zoxRender {

void Register();

// The parts, each beside what it installs.
void RegisterOverlayDrawing();
void RegisterTextureRelease();

}
