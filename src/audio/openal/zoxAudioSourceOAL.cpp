/*
 * Drives one OpenAL source through repeated use as a voice. Generate creates the source with its
 * default settings, Reset claims it under a new id, and Play pushes the stored members to OpenAL
 * and starts it. Update polls the source and, once it is no longer playing, calls Stop and then
 * Free, which release the voice. The Change methods write a member and the source together, so a
 * later Play repeats the same values.
 */
#include "audio/openal/zoxAudioSourceOAL.h"

#include "audio/openal/zoxAudioWaveOAL.h"
#include "audio/openal/zoxEFXOAL.h"

#include <AL/al.h>

namespace {

// The absolute-coordinates switch of older OpenAL headers; still accepted.
constexpr ALenum sourceAbsolute = 0x201;

constexpr float defaultRollOff = 2.0f;
constexpr float defaultMaxDistance = 4000.0f;
constexpr float defaultRefDistance = 400.0f;

}

bool zoxAudioSourceOAL::Generate() {
	// Clears an error left by earlier calls, which would otherwise be taken for a failure of
	// alGenSources. On failure no member is changed.
	alGetError();
	ALuint source = 0;
	alGenSources(1, &source);
	if (alGetError() != AL_NO_ERROR) {
		return false;
	}
	m_source = source;
	m_pWave = nullptr;
	m_bInUse = m_bPlaying = m_bLooping = m_bRelative = m_bVoice = false;
	m_lock = nullptr;
	m_effect = 0;
	m_uniqueID = 0;
	m_fVolume = m_fVolumeFactor = 1.0f;
	m_fRollOff = defaultRollOff;
	m_fMaxDistance = defaultMaxDistance;
	m_fRefDistance = defaultRefDistance;
	alSourcei(m_source, AL_LOOPING, AL_FALSE);
	alSourcei(m_source, sourceAbsolute, 1);
	alSourcef(m_source, AL_GAIN, 1.0f);
	alSourcef(m_source, AL_MIN_GAIN, 0.0f);
	alSourcef(m_source, AL_PITCH, 1.0f);
	alSourcef(m_source, AL_MAX_DISTANCE, defaultMaxDistance);
	alSourcef(m_source, AL_REFERENCE_DISTANCE, defaultRefDistance);
	alSourcef(m_source, AL_ROLLOFF_FACTOR, defaultRollOff);
	return true;
}

// Claims the voice with a fresh id. Play has to follow before the next Update, which would find
// the source not playing and release it again. The wave, loop flag, origin and distances stay as
// they are.
void zoxAudioSourceOAL::Reset() {
	m_bInUse = true;
	m_bPlaying = false;
	m_fVolume = m_fVolumeFactor = m_fPitch = 1.0f;
	m_effect = 0;
	m_uniqueID = NextUniqueID();
}

void zoxAudioSourceOAL::Play() {
	// Without a wave, Play starts whatever is already queued on the source.
	if (m_pWave) {
		const ALuint buffer = static_cast<zoxAudioWaveOAL*>(m_pWave)->BufferName();
		alSourceQueueBuffers(m_source, 1, &buffer);
	}
	alSourcei(m_source, sourceAbsolute, m_bRelative ? 0 : 1);
	alSourcei(m_source, AL_SOURCE_RELATIVE, m_bRelative ? AL_TRUE : AL_FALSE);
	alSourcei(m_source, AL_LOOPING, m_bLooping ? AL_TRUE : AL_FALSE);
	alSource3f(m_source, AL_POSITION, m_origin.x, m_origin.y, m_origin.z);
	// The two multiply: volume 0.5 with factor 0.5 gives gain 0.25.
	alSourcef(m_source, AL_GAIN, m_fVolume * m_fVolumeFactor);
	alSourcef(m_source, AL_ROLLOFF_FACTOR, m_fRollOff);
	alSourcef(m_source, AL_MAX_DISTANCE, m_fMaxDistance);
	alSourcef(m_source, AL_REFERENCE_DISTANCE, m_fRefDistance);
	alSourcePlay(m_source);
	m_bPlaying = true;
}

void zoxAudioSourceOAL::Stop() {
	alSourcef(m_source, AL_GAIN, 1.0f);
	alSourcei(m_source, AL_LOOPING, AL_FALSE);
	alSourcef(m_source, AL_PITCH, 1.0f);
	alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	// Only processed buffers can be unqueued, and stopping marks the whole queue as processed, so
	// this precedes the unqueue calls below.
	alSourceStop(m_source);
	m_bInUse = m_bPlaying = m_bRelative = m_bVoice = false;
	m_effect = 0;
	m_uniqueID = 0;
	if (m_pWave) {
		ALuint buffer = static_cast<zoxAudioWaveOAL*>(m_pWave)->BufferName();
		alSourceUnqueueBuffers(m_source, 1, &buffer);
	}
	if (m_lock) {
		zoxPlatform::cThread->LockMutex(m_lock, false);
	}
	// Drains whatever is queued beyond the wave's own buffer, one name at a time.
	ALint queued = 0;
	alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
	for (; queued > 0; --queued) {
		ALuint buffer = 0;
		alSourceUnqueueBuffers(m_source, 1, &buffer);
	}
	if (m_lock) {
		zoxPlatform::cThread->UnlockMutex(m_lock);
	}
}

// Touches members only. It comes after Stop, which still reads m_pWave to name the buffer it
// unqueues.
void zoxAudioSourceOAL::Free() {
	m_bInUse = m_bPlaying = false;
	m_pWave = nullptr;
	m_fVolume = m_fVolumeFactor = m_fPitch = 1.0f;
	m_uniqueID = 0;
}

void zoxAudioSourceOAL::Delete() {
	if (m_bPlaying) {
		Stop();
		Free();
	}
	alSourcei(m_source, AL_BUFFER, 0);
	alDeleteSources(1, &m_source);
	m_source = 0;
}

void zoxAudioSourceOAL::Update() {
	if (!m_bInUse) {
		return;
	}
	ALint state = AL_STOPPED;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	// A paused or never started source counts as finished too; a looping one plays on until it is
	// stopped.
	if (state != AL_PLAYING) {
		Stop();
		Free();
	}
}

void zoxAudioSourceOAL::ChangeVolume(float volume) {
	m_fVolume = volume;
	alSourcef(m_source, AL_GAIN, volume * m_fVolumeFactor);
}

void zoxAudioSourceOAL::ChangeVolumeFactor(float factor) {
	m_fVolumeFactor = factor;
	alSourcef(m_source, AL_GAIN, factor * m_fVolume);
}

void zoxAudioSourceOAL::ChangeRollOff(float rollOff) {
	m_fRollOff = rollOff;
	alSourcef(m_source, AL_ROLLOFF_FACTOR, rollOff);
}

void zoxAudioSourceOAL::ChangeMaxDistance(float distance) {
	m_fMaxDistance = distance;
	alSourcef(m_source, AL_MAX_DISTANCE, distance);
}

void zoxAudioSourceOAL::ChangeRefDistance(float distance) {
	m_fRefDistance = distance;
	alSourcef(m_source, AL_REFERENCE_DISTANCE, distance);
}

void zoxAudioSourceOAL::SetEffect(uint32_t effect, uint32_t slot) {
	if (effect == m_effect || !zoxEFX::supported) {
		return;
	}
	zoxEFX::alAuxiliaryEffectSloti(slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect));
	zoxEFX::alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(slot), 0, AL_FILTER_NULL);
	m_effect = effect;
}

void zoxAudioSourceOAL::ClearEffect() {
	// Only this source's send is cut; the slot keeps its effect.
	if (zoxEFX::supported) {
		zoxEFX::alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
	}
	m_effect = 0;
}

void zoxAudioSourceOAL::SetFilter(int parameter, uint32_t filter) {
	if (zoxEFX::supported && zoxEFX::alIsFilter(filter)) {
		alSourcei(m_source, parameter, static_cast<ALint>(filter));
	}
}
