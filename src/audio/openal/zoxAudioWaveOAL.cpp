/*
 * Turns PCM samples into an OpenAL buffer that voices can queue. Allocate takes them from a parsed
 * wave file, AllocateRaw from bare samples with a given format; both fill m_format, m_pData and
 * m_size, which Upload then reads. m_buffer is set only after OpenAL has accepted the samples.
 */
#include "audio/openal/zoxAudioWaveOAL.h"

#include "platform/zoxPlatformApp.h"

#include <AL/al.h>

void zoxAudioWaveOAL::Allocate(const char* name, unsigned char* fileData) {
	m_name = name;
	m_pFileData = fileData;
	waveParsed_s parsed;
	if (!ParseWave(fileData, fileData ? static_cast<size_t>(m_fileLength) : 0, name, parsed)) {
		zoxPlatform::Warn("%s", parsed.message);
		return;
	}
	m_format = parsed.format;
	// Points into fileData rather than at a copy.
	m_pData = fileData + parsed.dataOffset;
	m_size = parsed.dataSize;
	Upload(name);
}

void zoxAudioWaveOAL::AllocateRaw(unsigned char* pcm, int sampleRate, int channels, int bitsPerSample, int size) {
	m_format.formatTag = 1;
	m_format.sampleRate = static_cast<uint32_t>(sampleRate);
	m_format.channels = static_cast<uint16_t>(channels);
	m_format.bitsPerSample = static_cast<uint16_t>(bitsPerSample);
	// For 44100 Hz, 2 channels and 16 bits this is 44100 * 2 * 16 / 8 = 176400 bytes a second, and
	// blockAlign is 2 * 16 / 8 = 4.
	m_format.byteRate = static_cast<uint32_t>(sampleRate * channels * bitsPerSample / 8);
	m_format.blockAlign = static_cast<uint16_t>(channels * bitsPerSample / 8);
	m_size = size > 0 ? static_cast<uint32_t>(size) : 0;
	m_pData = pcm;
	if (GetFormat() == 0) {
		zoxPlatform::Warn("zoxAudioWaveOAL::AllocateRaw: unsupported format (%i channels, %i bits)\n",
			channels, bitsPerSample);
		return;
	}
	Upload(nullptr);
}

// name is null for raw samples.
bool zoxAudioWaveOAL::Upload(const char* name) {
	alGetError();
	ALuint buffer = 0;
	alGenBuffers(1, &buffer);
	if (alGetError() != AL_NO_ERROR) {
		if (!name) {
			zoxPlatform::Fatal("zoxAudioWaveOAL::AllocateRaw: failed to create buffer");
		}
		zoxPlatform::Fatal("zoxAudioWaveOAL::Allocate: failed to create buffer for %s", name);
	}
	alBufferData(buffer, GetFormat(), m_pData, static_cast<ALsizei>(m_size), static_cast<ALsizei>(m_format.sampleRate));
	if (alGetError() != AL_NO_ERROR) {
		// m_buffer does not hold this name yet, so Delete could not release it later.
		alDeleteBuffers(1, &buffer);
		zoxPlatform::Warn("zoxAudioWaveOAL::Allocate: the device refused the samples of %s\n", name ? name : "raw samples");
		return false;
	}
	m_buffer = buffer;
	return true;
}

int zoxAudioWaveOAL::GetFormat() const {
	if (m_format.channels == 1) {
		return m_format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : m_format.bitsPerSample == 16 ? AL_FORMAT_MONO16 : 0;
	}
	if (m_format.channels == 2) {
		return m_format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : m_format.bitsPerSample == 16 ? AL_FORMAT_STEREO16 : 0;
	}
	return 0;
}

void zoxAudioWaveOAL::Delete() {
	// OpenAL refuses to delete a buffer that is still attached to a source, so voices using it
	// must be stopped first.
	if (m_buffer) {
		alDeleteBuffers(1, &m_buffer);
	}
	m_buffer = 0;
}
