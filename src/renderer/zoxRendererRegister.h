#pragma once
/*
  The renderer's registration call, made from start-up after the core's:
  the console's and the statistics' drawing hooks, what the renderer's own
  services do at its restart and shutdown (the sprite sheets, the
  render-target caches, the vertex batch), then the texture manager's
  release of held references after each frame and at shutdown.

  Threads: main thread, before any other starts.
*/
namespace zoxRender {

void Register();

// The parts, each beside what it installs.
void RegisterOverlayDrawing();
void RegisterSprites();
void RegisterTargetCaches();
void RegisterVertexBatch();
void RegisterTextureRelease();

}
