#pragma once
/*
  zoxCheatManager: the cheats. What the game framework calls so far:
  Shutdown, which stores the cheat flags at the end of the program.

  Threads: main thread, at shutdown.
*/
class zoxCheatManager {
public:
	static void Shutdown();
};
