#pragma once
/*
  zoxMorvanePsychedelic: the psychedelic cheat's cycling tints. The scene
  lights the level and the models with the first while the cheat is on, and
  the lights that glow (the level's real-time lights, the pickups') take
  the second.

  Threads: game thread.
*/
#include "math/zoxColor.h"

class zoxMorvanePsychedelic {
public:
	// Whether the local game's psychedelic cheat is on.
	static bool Active();
	// The two tints at the engine clock.
	static zoxColor Color();
	static zoxColor Color2();
	// The same at a given clock, in milliseconds.
	static zoxColor ColorAt(float timeMs);
	static zoxColor Color2At(float timeMs);
};
