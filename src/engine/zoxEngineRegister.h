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

// The first of the engine's upward slots (what a library keeps for those
// above it: the platform's and the foundation's imports, the console's draw
// hooks, the statistics' painter, the base folder's provider, the action and
// network queries, the network session, the peer transport, the movie
// player, the engine, the render commands' hooks) that start-up left empty,
// named with the registration call that fills it, for the message that
// stops the program; null when every one is filled.
const char* EmptySlot();

}
