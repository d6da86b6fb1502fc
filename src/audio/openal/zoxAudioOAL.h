#pragma once
/*
  zoxAudioOAL: the sound device on OpenAL Soft, the static object soundSystem.
  It holds the OpenAL device and context, up to SND_MAX_SOURCES voices, a
  cache of samples keyed by path (exact, case-sensitive text), a cache of
  reverb effects keyed by the address of their parameter record, one shared
  low-pass filter and one auxiliary effect slot (ALC_EXT_EFX) that every
  voice shares.

  Voices: Play takes the lowest free voice; none free answers -1 (nothing is
  stolen: the sound player decides priorities). A voice sound (flag
  SND_FLAG_VOICE) ducks every other playing sound to factor 0.333 until the
  last voice sound ends; the check runs after every play, stop and update.

  Without ALC_EXT_EFX the device still runs: reverb calls do nothing and no
  filter is attached.

  Threads: Init and Shutdown on the main thread; the rest on the game
  thread (see zoxAudio).
*/
#include "audio/zoxAudio.h"
#include "audio/openal/zoxAudioSourceOAL.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <atomic>
#include <cstdint>

class zoxAudioWaveOAL;
struct ALCdevice_struct;
struct ALCcontext_struct;

class zoxAudioOAL final : public zoxAudio {
public:
	static constexpr int SND_MAX_SOURCES = 64;
	// The factor of other sounds while a voice sound plays (exactly this value).
	static constexpr float duckedFactor = 0.333f;

	zoxAudioOAL() = default;

	zoxAudioWave* AllocateAudioWave() override;
	void Init() override;
	void Shutdown() override;
	void Update() override;
	void UpdateSource(int handle, float volume, const zoxVec3& origin) override;
	int Play(const zoxStr& path, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
		float refDistance, unsigned flags) override;
	int Play(zoxAudioWave* wave, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
		float refDistance, unsigned flags) override;
	void Stop(int handle) override;
	bool Playing(int handle) override;
	bool Looping(int handle) override;
	int NumSources() override { return m_iSourceCount; }
	void SetVolume(int handle, float volume) override;
	float GetVolume(int handle) override;
	void SetPitch(int handle, float pitch) override;
	void SetPosition(int handle, const zoxVec3& origin) override;
	unsigned GetIDForHandle(int handle) override;
	void UpdateLowPassFilter() override;
	void SetGlobalEffect(const reverbEffectInfo_t* info) override;
	void SetEffect(const reverbEffectInfo_t* info, int handle) override;
	bool HookToMovieAudioStream(int sampleRate, int channels) override;
	void UnHookMovieAudioStream() override;
	// The movie sound thread's body; returns 0.
	static int MovieAudioThread(void* data);
	bool MovieAudioHooked() const { return m_pMovieAudioThread != nullptr; }
	bool MovieSoundPlaying() const override;

	// The lowest free voice, already Reset; null when all are taken.
	zoxAudioSourceOAL* GetAvailableSource();
	void InitEffects();
	uint32_t CreateLowPassFilter();
	// 0 without EFX or when OpenAL refuses the parameters.
	uint32_t CreateEffect(const reverbEffectInfo_t* info);
	void SetFilter(zoxAudioSourceOAL* voice, int parameter, uint32_t filter);
	bool UpdateVoicePlaying();
	const char* GetDeviceName() const;
	// The frames the device has mixed since it opened: where a sound started
	// now begins in its output. -1 when the device cannot tell
	// (ALC_SOFT_device_clock missing) or is not open.
	int64_t OutputFrame() const;
	// The output frame a voice just started began at: the device's clock less
	// what the mixer has already played of it, read together. OutputFrame()
	// when the device cannot say (AL_SOFT_source_latency missing).
	int64_t StartFrame(const zoxAudioSourceOAL& voice) const;

	// For the sound-info command and tests.
	bool EFXSupported() const { return m_bEFXSupported; }
	bool VoicePlaying() const { return m_bVoicePlaying; }
	uint32_t GlobalEffect() const { return m_globalEffect; }
	uint32_t LowPassFilter() const { return m_lowPassFilter; }
	zoxAudioSourceOAL& Voice(int handle) { return m_sources[handle]; }
	// The cached wave of a path, or null.
	zoxAudioWaveOAL* CachedWave(const char* path) const;

	// Movie sound (zoxAudioMovieOAL.cpp).
	static constexpr int MOVIE_AUDIO_BUFFERS = 4;
	static uint32_t m_movieAudioBuffers[MOVIE_AUDIO_BUFFERS];
	static int m_movieAudioSampleRate;
	static int m_movieAudioChannels; // the OpenAL format
	static std::atomic<bool> m_bShutdownThread;
	static zoxPlatformThread::threadHandle_t m_pMovieAudioThread;
	static zoxPlatformThread::mutexHandle_t m_movieAudioMutex;
	static zoxAudioSourceOAL* m_pMovieAudioSource;
	// From the hook until the movie's last block has been heard (or the wait
	// for it gave up) or the unhook.
	static std::atomic<bool> m_bMovieSoundPlaying;

private:
	// Uploads one block from the movie player into buffer and queues it;
	// false (nothing queued) once the movie's sound has finished.
	static bool QueueMovieBlock(uint32_t buffer, bool stopAtEnd);
	bool ValidHandle(int handle) const { return handle >= 0 && handle < m_iSourceCount; }
	// 0 unless the record, the setting and EFX allow reverb; cached by address.
	uint32_t EffectFor(const reverbEffectInfo_t* info);
	void Bind(zoxAudioSourceOAL& voice, uint32_t effect);
	// The wave cached under path, read and cached on first use; null when the file is missing.
	zoxAudioWaveOAL* FindOrReadWave(const zoxStr& path);

	ALCdevice_struct* m_pDevice = nullptr;
	ALCcontext_struct* m_pContext = nullptr;
	// alcGetInteger64vSOFT, when the device has a clock; and its mixing rate.
	void (*m_pGetInteger64)(ALCdevice_struct*, int, int, int64_t*) = nullptr;
	int m_iOutputRate = 0;
	// alGetSourcei64vSOFT, when sources tell their offset with the clock.
	void (*m_pGetSourceInteger64)(unsigned, int, int64_t*) = nullptr;
	bool m_bEFXSupported = false;
	int m_iAuxiliarySends = 0;
	zoxAudioSourceOAL m_sources[SND_MAX_SOURCES];
	int m_iSourceCount = 0;
	zoxTMap<zoxAudioWaveOAL*, zoxStr, const char*> m_waves;
	zoxTMap<uint32_t, const reverbEffectInfo_t*> m_effects;
	uint32_t m_lowPassFilter = 0;
	uint32_t m_effectSlot = 0;
	uint32_t m_globalEffect = 0;
	bool m_bVoicePlaying = false;
	// Play's localised path, kept so that playing allocates nothing once warmed up.
	zoxStr m_localizedPath;
	double m_lastUpdateSeconds = -1.0;
};

// The device's one object.
extern zoxAudioOAL soundSystem;
// Points zox::cAudio at soundSystem.
void SetAudioAPI_OAL();
