#pragma once
/*
  zoxMoviePlayer: full-screen movie playback, reached through
  zox::cMoviePlayer. The engine's shutdown calls Abort first of all, so that
  no movie or its sound outlives the services it uses.

  Until the movie player exists the pointer holds one that never plays
  (zoxMoviePlayerNull.cpp).

  Threads: main thread.
*/
class zoxMoviePlayer {
public:
	virtual ~zoxMoviePlayer() = default;
	// Stops a playing movie and its sound.
	virtual void Abort() = 0;
	// Plays a movie full-screen and returns when it has ended, was skipped or
	// could not be played.
	virtual void StartVideoStream(const char* path) = 0;
};

namespace zox {
extern zoxMoviePlayer* cMoviePlayer;
}
