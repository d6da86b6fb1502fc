#pragma once
/*
  zoxAudioWaveOAL: a sample in one OpenAL buffer. Allocate reads the file
  through zoxAudioWave::ParseWave; a refused file is reported once as a
  warning and leaves the wave without a buffer (Valid false), which the
  device then never plays. One buffer may be queued on several voices at once.

  Threads: the game thread (the device's first play of a path), the main
  thread at shutdown.
*/
#include "audio/zoxAudioWave.h"

#include <cstdint>

class zoxAudioWaveOAL final : public zoxAudioWave {
public:
	void Allocate(const char* name, unsigned char* fileData) override;
	void AllocateRaw(unsigned char* pcm, int sampleRate, int channels, int bitsPerSample, int size) override;
	void Delete() override;
	bool Valid() const override { return m_buffer != 0; }

	// The OpenAL format for the stored channels and bits; 0 for any other combination.
	int GetFormat() const;
	uint32_t BufferName() const { return m_buffer; }

private:
	bool Upload(const char* name);

	uint32_t m_buffer = 0;
};
