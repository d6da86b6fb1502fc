#pragma once
/*
  zoxMusic: the music player and its streaming thread, reached through
  zox::cMusic, which is never null: until the player exists it holds a
  stand-in that plays nothing (zoxMusicNull).

  Volume: m_fVolume is the player's current volume, read directly. Every
  frame the engine compares it with snd_musicvolume (exactly, as floats) and
  calls SetVolume with the setting when they differ, so SetVolume must leave
  m_fVolume equal to the value it was given.

  Threads: Init and Shutdown on the main thread (engine start-up and
  shutdown); SetVolume and m_fVolume on the game thread.
*/

class zoxCvar;

class zoxMusic {
public:
	virtual ~zoxMusic() = default;

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void SetVolume(float volume) = 0;

	float m_fVolume = 1.0f;
};

namespace zox {
extern zoxMusic* cMusic;
}

// "Music volume", 0 to 1, configured.
extern zoxCvar snd_musicvolume;
