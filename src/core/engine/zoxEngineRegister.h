#pragma once
/*
  The engine object's registration call, made from start-up after those of
  the libraries it drives: the engine (zox::cEngine), the render command
  buffer's game-thread query and statistics, and what the platform layer
  asks of the layers above it (platform/zoxPlatformImports.h).

  Threads: main thread, before any other starts.
*/
namespace zoxEngineLoop {

void Register();

// The parts, each beside what it installs.
void RegisterHooks();
void RegisterPlatformImports();

}
