#pragma once
/*
  zoxMorvaneGame: the game module's static look-ups, the one way game code
  reaches the game's own services: the sound shaders and their player, and
  the loaded level (empty when none; the level is created and destroyed
  through this pointer).

  Threads: game thread, and the main thread while the game thread does not
  run (start-up, level loading).
*/
class zoxMorvaneLevel;
class zoxMorvaneSFX;

class zoxMorvaneGame {
public:
	static zoxMorvaneSFX& SFX();
	static zoxMorvaneLevel*& GetLevel();
};
