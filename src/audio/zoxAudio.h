#pragma once
/*
  zoxAudio: the sound device, the engine's one sound output, reached through
  zox::cAudio. Game code never talks to the sound library: it plays a sample
  by path (or by wave object) at a position with a volume, distance values and
  flags, gets a handle back, and later moves, re-levels, re-pitches or stops
  that handle.

  Handles: a handle is a voice index 0..63, -1 for none. Each time a voice is
  taken it gets a unique id (zoxAudioSource::CurUniqueSndID, never 0);
  GetIDForHandle turns a handle into that id, so a caller can tell whether the
  voice it started was since given to another sound. Operations taking a
  handle ignore any handle outside the generated voices (Playing and Looping
  answer false, GetVolume 0).

  Failure is a return value, never an exception: -1 when no voice was
  started. Only a device or context that cannot be opened ends the program; a
  device on which no voice could be made stays uninitialised and every Play
  answers -1. A missing sample plays nothing and is not remembered; a damaged
  one is reported once and remembered as unplayable.

  Listener: the game writes m_listenerTransform every tick; Update hands it
  to the device. Positions given by the sound player are already relative to
  the nearest local player's view.

  The tagged heap "sound" (hb_sound) holds every sample file read; it is the
  first heap of the engine and the device's shutdown purges it.

  Threads: InitAPI and Shutdown on the main thread (engine start-up and
  shutdown); everything else on the game thread, without locks. The settings'
  change callbacks run wherever the setting is changed.
*/
#include "core/zoxTaggedMemory.h"
#include "math/zoxMatrix.h"

#include <cstdint>

class zoxAudioWave;
class zoxCvar;
class zoxStr;
class zoxVec3;

// The reverb parameters of one EFX reverb. Callers keep these as statics and
// pass their address: the address is the key of the device's effect cache.
struct reverbEffectInfo_t {
	float density;
	float diffusion;
	float gain;
	float gainHF;
	float decayTime;
	float decayHFRatio;
	float reflectionsGain;
	float reflectionsDelay;
	float lateReverbGain;
	float lateReverbDelay;
	float airAbsorptionGainHF;
	float roomRolloffFactor;
	int32_t decayHFLimit; // 0 or 1
};

class zoxAudio {
public:
	// Bits of Play's flags; other bits are ignored.
	static constexpr unsigned SND_FLAG_RELATIVE = 1; // position relative to the listener
	static constexpr unsigned SND_FLAG_LOOPING = 2;
	// Not scaled by snd_volume, never reverberated, and ducks every other sound while it plays.
	static constexpr unsigned SND_FLAG_VOICE = 4;

	virtual ~zoxAudio() = default;

	// A new wave of this device's kind, owned by the caller.
	virtual zoxAudioWave* AllocateAudioWave() = 0;
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// Once per game-thread frame: listener, finished voices, ducking.
	virtual void Update() = 0;
	// SetVolume, then SetPosition.
	virtual void UpdateSource(int handle, float volume, const zoxVec3& origin) = 0;
	// A handle, or -1 when nothing was started.
	virtual int Play(const zoxStr& path, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
		float refDistance, unsigned flags) = 0;
	virtual int Play(zoxAudioWave* wave, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
		float refDistance, unsigned flags) = 0;
	virtual void Stop(int handle) = 0;
	virtual bool Playing(int handle) = 0;
	virtual bool Looping(int handle) = 0;
	// The number of voices the device could generate.
	virtual int NumSources() = 0;
	// volume x snd_volume (also for voice sounds).
	virtual void SetVolume(int handle, float volume) = 0;
	// The voice's stored volume.
	virtual float GetVolume(int handle) = 0;
	virtual void SetPitch(int handle, float pitch) = 0;
	virtual void SetPosition(int handle, const zoxVec3& origin) = 0;
	// 0 when the handle is not a voice.
	virtual unsigned GetIDForHandle(int handle) = 0;
	// Refreshes the shared low-pass filter from the settings; sounds started afterwards carry it.
	virtual void UpdateLowPassFilter() = 0;
	// The reverb every sound gets from now on; null removes reverb.
	virtual void SetGlobalEffect(const reverbEffectInfo_t* info) = 0;
	// Also replaces the global effect, then rebinds the one voice.
	virtual void SetEffect(const reverbEffectInfo_t* info, int handle) = 0;

	// Movie sound: the device lends voice 0 to the playing movie and feeds it
	// from a thread of its own ("zthread_movie_audio") that pulls 4096-byte
	// blocks of 16-bit PCM from zox::cMoviePlayer. Hooking stops whatever
	// voice 0 played. Answers whether the movie's sound now plays (false when
	// the device is not initialised or the thread could not start). Main
	// thread, while the game thread does not run.
	virtual bool HookToMovieAudioStream(int sampleRate, int channels) { return false; }
	// Stops movie sound and waits for its thread; nothing when not hooked.
	virtual void UnHookMovieAudioStream() {}
	// True while the movie's sound is hooked and not yet heard to its end:
	// once the player reports it finished, the blocks the device has queued
	// still play out (a wait of their length and a little more at most)
	// before this turns false. An unhook before then cuts them. Any thread.
	virtual bool MovieSoundPlaying() const { return false; }

	// Points zox::cAudio at the device and initialises it (engine start-up).
	static void InitAPI();
	// Puts the voice language's folder in front of path, unless it already
	// names a localised file; returns path.
	static zoxStr& LocalizeSoundPath(zoxStr& path);
	// The folder snd_voicelanguage puts in front of sample paths ("" for none).
	static const char* LanguageFolder();

	bool m_bInitialised = false;
	zoxMatrix m_listenerTransform;

	static zoxTaggedMemBlock hb_sound;
};

namespace zox {
// Null until InitAPI.
extern zoxAudio* cAudio;
}

// The device's settings, all kept in the configuration.
extern zoxCvar snd_volume;
extern zoxCvar snd_hardwarereverb;
extern zoxCvar snd_lowpassfilter;
extern zoxCvar snd_lowpassgain;
extern zoxCvar snd_lowpasscutofffreq;
extern zoxCvar snd_voicelanguage;
// A developer's setting, not kept: each started sound is printed with the
// output frame it begins at.
extern zoxCvar snd_showstarts;
