#pragma once
/*
  zoxMorvaneGameInit: the game module's part of the game's initialisation.
  On "OnGameInit" (before any configuration is read) it declares the game's
  fifteen input actions, in action-number order, so that bindings in the
  configuration files find them.

  Threads: main thread (the engine's start-up).
*/
#include <cstdint>

class zoxCvar;
extern zoxCvar g_showintromovie;

class zoxMorvaneGameInit {
public:
	static constexpr int32_t ACTION_COUNT = 15;
	// In action-number order.
	static const char* const actionNames[ACTION_COUNT];

	static constexpr int32_t INTRO_MOVIE_COUNT = 2;
	// In playing order; the player plays them as ".ogv" files.
	static const char* const introMovies[INTRO_MOVIE_COUNT];

	void OnGameInit();
	void OnGameStart();
};
