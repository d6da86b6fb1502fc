#pragma once
/*
  zoxUserFileNotices: what went wrong with one of the player's own files
  (the settings, the profile, a save) that the player must see on screen,
  not only in the log: a file that is there and could not be read, a write
  that failed and left progress or settings unsaved. The layer that met the
  fault tells it here; the game's screens take the notices one at a time
  and show them when a notice box can be opened.

  Rules: one notice per file a session (the first fault is the news; the
  same file failing again on every save would only repeat it). Notices wait
  in the order told; a handful are kept, the oldest first shown.

  Threads: any (a mutex guards the queue).
*/
#include "framework/zoxStr.h"

#include <cstdint>

class zoxUserFileNotices {
public:
	// Notices waiting at most; more files failing in one session than this
	// are in the log only.
	static constexpr uint32_t MAX_WAITING = 8;

	// Queues title and text for path unless path was told already this
	// session; true when queued.
	static bool Tell(const char* path, const char* title, const char* text);
	// The oldest notice not yet shown; false when none waits.
	static bool Take(zoxStr& title, zoxStr& text);
	// Forgets every path told and every waiting notice (a new session; tests).
	static void Reset();
};
