#pragma once
/*
  gameImports_s: what the world runs of the game above it. The world names
  nothing of the libraries above, so the one part of theirs it holds, the
  title room's session record, is deleted through the function the game
  states install in their registration call (zoxMorvane::RegisterGame).

  Threads: filled at start-up, before the engine starts; read on the game
  thread.
*/

struct titleSession_s;

struct gameImports_s {
	// Deletes the title room's part of the session (sessionDeleter_s): only
	// the game states know its type, and the part is there only when they
	// made it.
	void (*deleteTitleSession)(titleSession_s* part) = nullptr;
};

namespace zoxGame {
extern gameImports_s g_imports;
}
