#pragma once
/*
  zoxStatManager: the statistics overlay as the engine's frame drawing sees
  it. DrawAllStats draws every enabled statistics group; the engine calls it
  in its overlay pass, after the console and inside the same render command.
  Services declare their rows through zoxStatHooks.h, which the overlay
  adopts when it exists.

  Until the overlay exists DrawAllStats is that of an overlay with no group
  enabled (zoxStatManagerNull.cpp): it draws nothing.

  Threads: wherever the overlay pass runs (main thread as a recorded command,
  or the drawing thread when commands are not recorded).
*/
class zoxStatManager {
public:
	static void DrawAllStats();
};
