#pragma once
/*
  zoxAudioSourceOAL: a voice over one OpenAL source. See zoxAudioSource for
  the cycle of a voice. Play queues the attached wave's buffer; Stop restores
  the source's defaults (gain 1, pitch 1, origin) and unqueues everything.
  Reverb goes through the first auxiliary send into the device's one effect
  slot; the low-pass filter is the direct filter.

  Threads: the game thread (Stop of the voice lent to movie sound holds the
  voice's lock while it unqueues).
*/
#include "audio/zoxAudioSource.h"

#include <cstdint>

class zoxAudioSourceOAL final : public zoxAudioSource {
public:
	zoxAudioSourceOAL() = default;

	bool Generate() override;
	void Play() override;
	void Stop() override;
	void Reset() override;
	void Free() override;
	void Delete() override;
	void Update() override;
	void ChangeVolume(float volume) override;
	void ChangeVolumeFactor(float factor) override;
	void ChangeRollOff(float rollOff) override;
	void ChangeMaxDistance(float distance) override;
	void ChangeRefDistance(float distance) override;

	// Binds effect through slot unless it is bound already.
	void SetEffect(uint32_t effect, uint32_t slot);
	void ClearEffect();
	// Sets filter as the source's parameter when it is a valid filter.
	void SetFilter(int parameter, uint32_t filter);

	uint32_t SourceName() const { return m_source; }
	uint32_t Effect() const { return m_effect; }
	float Volume() const { return m_fVolume; }
	float VolumeFactor() const { return m_fVolumeFactor; }
	bool IsPlaying() const { return m_bPlaying; }

private:
	friend class zoxAudioOAL;

	uint32_t m_source = 0;
	uint32_t m_effect = 0;
};
