#pragma once
/*
  zoxAudioSource: one voice of the sound device, a single playing source with
  the volume, distance and flag values the device gives it. The device owns
  its voices for its whole life; a voice cycles free -> Reset (taken) -> Play
  -> (Stop and Free, or Update once finished) -> free.

  Volume in the output is volume x volume factor; the factor is 1.0, or 0.333
  while a voice sound ducks the others. The pitch field stays 1.0: pitch
  changes go straight to the output.

  Unique ids: each Reset takes the next value of CurUniqueSndID, which counts
  up from 0 before use and skips 0 when it wraps, so an id is never 0; Stop
  and Free clear it.

  Threads: the game thread, except the voice lent to movie sound, whose Stop
  takes the voice's lock.
*/
#include "math/zoxVec3.h"
#include "platform/zoxPlatformThread.h"

#include <cstdint>

class zoxAudioWave;

class zoxAudioSource {
public:
	virtual bool Generate() = 0;
	virtual void Play() = 0;
	virtual void Stop() = 0;
	virtual void Reset() = 0;
	virtual void Free() = 0;
	virtual void Delete() = 0;
	virtual void Update() = 0;
	virtual void ChangeVolume(float volume) = 0;
	virtual void ChangeVolumeFactor(float factor) = 0;
	virtual void ChangeRollOff(float rollOff) = 0;
	virtual void ChangeMaxDistance(float distance) = 0;
	virtual void ChangeRefDistance(float distance) = 0;
	virtual bool InUse() { return m_bInUse; }
	// The play flags and the origin, written directly by the device.
	virtual bool& Looping() { return m_bLooping; }
	virtual bool& Relative() { return m_bRelative; }
	virtual bool& Voice() { return m_bVoice; }
	virtual zoxVec3& Origin() { return m_origin; }
	virtual uint32_t GetUniqueID() { return m_uniqueID; }

	// Next unique id: never 0.
	static uint32_t NextUniqueID() {
		if (++CurUniqueSndID == 0) {
			CurUniqueSndID = 1;
		}
		return CurUniqueSndID;
	}
	static uint32_t CurUniqueSndID;

protected:
	// Voices live in the device's fixed array and are never deleted through this interface.
	~zoxAudioSource() = default;

	friend class zoxAudioOAL;

	bool m_bInUse = false;
	bool m_bPlaying = false;
	bool m_bLooping = false;
	bool m_bRelative = false;
	bool m_bVoice = false;
	float m_fVolume = 1.0f;
	float m_fVolumeFactor = 1.0f;
	float m_fPitch = 1.0f;
	float m_fRollOff = 2.0f;
	float m_fMaxDistance = 4000.0f;
	float m_fRefDistance = 400.0f;
	zoxAudioWave* m_pWave = nullptr;
	zoxVec3 m_origin;
	// Only the voice lent to movie sound has one; not owned.
	zoxPlatformThread::mutexHandle_t m_lock = nullptr;
	uint32_t m_uniqueID = 0;
};
