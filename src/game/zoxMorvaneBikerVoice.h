#pragma once
/*
  zoxMorvaneBikerVoice: a rider's spoken lines. What the cheats use so far: a
  fire-and-forget line in a skin's voice at the listener. Until the riders'
  voices exist the stand-in plays nothing and keeps the last request
  (zoxMorvaneBikerVoiceLeast.cpp), so callers can be checked.

  Threads: game thread.
*/
#include "framework/zoxStr.h"

#include <cstdint>

class zoxMorvaneBikerVoice {
public:
	static void PlayStaticVoice(const char* voice, int32_t fx);

	// The last request and how many there were.
	static inline zoxStr lastVoice;
	static inline int32_t lastFx = -1;
	static inline int32_t requests = 0;
};
