#include "renderer/zoxMoviePlayer.h"

// Set by the movie player's own library when a program links it.
zoxMoviePlayer* zox::cMoviePlayer = nullptr;
