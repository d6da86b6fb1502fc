#pragma once
/*
  zoxMoviePlayer: full-screen movie playback, reached through
  zox::cMoviePlayer. The engine's shutdown calls Abort first of all, so that
  no movie or its sound outlives the services it uses.

  StartVideoStream is synchronous: the caller (the game's start-up, before
  the game thread exists) blocks while the player runs its own loop, polling
  input, drawing straight through the render hardware interface and
  swapping buffers itself; no render command, game tick or frame-loop pass
  runs meanwhile. The path's extension is replaced by ".ogv" and the file is
  read from the base folder, never from the archives. A movie that cannot be
  played is reported and the caller goes on.

  The movie's sound reaches the sound device through a hook the player sets
  once sound is queued; the device's movie thread then pulls 4096-byte
  blocks of interleaved signed 16-bit PCM with GetAudioBufferInQueue.

  The player lives above the sound device (movie/theora); this layer keeps
  only the interface and the pointer, which stays null in programs without
  the player.

  Threads: StartVideoStream and Abort on the main thread;
  GetAudioBufferInQueue on the sound device's movie thread.
*/
class zoxMoviePlayer {
public:
	static constexpr int AUDIO_BLOCK_SIZE = 4096;

	virtual ~zoxMoviePlayer() = default;
	// Stops a playing movie and its sound and releases what it holds; nothing
	// when no movie plays.
	virtual void Abort() = 0;
	// Plays the movie and returns when it has ended, was skipped or failed.
	virtual void StartVideoStream(const char* path) = 0;
	// The next AUDIO_BLOCK_SIZE bytes of sound (silence when none is ready),
	// valid until the next call, never null. Sets finished once the movie's
	// sound is exhausted.
	virtual const unsigned char* GetAudioBufferInQueue(bool& finished) = 0;
};

namespace zox {
extern zoxMoviePlayer* cMoviePlayer;
}
