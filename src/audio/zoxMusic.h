#pragma once
/*
  zoxMusic: the music player, reached through zox::cMusic (never null). Music
  streams from an Ogg Vorbis or FLAC file under the base folder (or an Ogg
  Vorbis image in memory) through its own output source, decoded on the
  thread "music_thread", which each Play starts and Stop joins. It plays
  independently of the sound device's voices.

  Results of Play: -1 when the player is not initialised (or no data was
  given), 0 when the stream could not be opened or its thread not started
  (with a warning), 1 when it plays. A stream that ends without looping
  drains and goes quiet (Playing false) but stays open until Stop or the next
  Play.

  Volume: m_fVolume is the player's current volume, read directly. Every
  frame the engine compares it with snd_musicvolume (exactly, as floats) and
  calls SetVolume with the setting when they differ, so SetVolume must leave
  m_fVolume equal to the value it was given. During a fade the gain follows
  the fade; a SetVolume then only becomes the fade's start volume.

  Threads: Init and Shutdown on the main thread (engine start-up and
  shutdown); the rest on the game thread. The decoder thread shares only the
  stop request and the open stream with them; Stop joins it before closing
  the stream.
*/

class zoxCvar;
class zoxStr;

class zoxMusic {
public:
	virtual ~zoxMusic() = default;

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// name is relative to the base folder and ends in ".ogg" or ".flac" (any case).
	virtual int Play(const zoxStr& name, bool loop) = 0;
	// data is an Ogg Vorbis file in an array allocated with new[]; the player
	// owns it when Play answers 1, the caller keeps it otherwise.
	virtual int Play(void* data, int size, bool loop) = 0;
	virtual void FadeOut(int milliseconds) = 0;
	virtual bool FadingOut() = 0;
	virtual void Stop() = 0;
	virtual void Pause() = 0;
	virtual void Resume() = 0;
	virtual bool Playing() = 0;
	virtual void SetVolume(float volume) = 0;
	virtual bool Paused() = 0;
	virtual float GetCurrentVolume() = 0;
	// Advances a fade by seconds of game-thread time (the sound device's frame update calls it).
	virtual void FadingTick(float seconds) = 0;

	float m_fVolume = 1.0f;
};

namespace zox {
extern zoxMusic* cMusic;
}

// "Music volume", 0 to 1, configured.
extern zoxCvar snd_musicvolume;
