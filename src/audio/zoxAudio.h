#pragma once
/*
  zoxAudio: the sound device, reached through zox::cAudio. InitAPI (step 8 of
  the engine's start-up) creates and opens the device; when none could be
  opened zox::cAudio stays null and every caller skips it: the engine's
  shutdown calls Shutdown only when a device exists, and the game thread
  updates it only then.

  The tagged heap "sound" (hb_sound) holds sound data; it is the first heap of
  the engine and the device's shutdown purges it.

  Threads: InitAPI on the main thread at start-up; Update on the game thread
  once per frame after drawing; Shutdown on the main thread during the
  engine's shutdown.
*/
#include "core/zoxTaggedMemory.h"

class zoxAudio {
public:
	virtual ~zoxAudio() = default;

	// Sources, positions and effects of this frame.
	virtual void Update() = 0;
	// Closes the device.
	virtual void Shutdown() = 0;

	static void InitAPI();
	static zoxTaggedMemBlock hb_sound;
};

namespace zox {
// Null when no device is open.
extern zoxAudio* cAudio;
}
