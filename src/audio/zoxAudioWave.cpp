#include "audio/zoxAudioWave.h"

#include "framework/zoxBufferStream.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t ReadInt32(const uint8_t* bytes) {
	return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
		static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

bool Refuse(waveParsed_s& out, const char* format, const char* name, long value = 0) {
	out = waveParsed_s();
	std::snprintf(out.message, sizeof(out.message), format, name, value);
	return false;
}

constexpr size_t formatBodySize = 16;

}

const uint8_t* zoxAudioWave::FindChunk(const uint8_t* data, size_t length, const char* tag, int32_t* outLength) {
	if (outLength) {
		*outLength = 0;
	}
	if (!data || length < 8) {
		return nullptr;
	}
	// The RIFF length bounds the scan, and so does the file: a lying length
	// never takes the scan past the bytes read.
	const int64_t declaredWords = (static_cast<int64_t>(ReadInt32(data + 4)) + 8) / 4;
	const int64_t fileWords = static_cast<int64_t>(length / 4);
	const int64_t words = declaredWords < fileWords ? declaredWords : fileWords;
	const int32_t wanted = ReadInt32(reinterpret_cast<const uint8_t*>(tag));
	// A match needs its length word too.
	for (int64_t i = 0; i + 1 < words; ++i) {
		if (ReadInt32(data + i * 4) == wanted) {
			if (outLength) {
				*outLength = ReadInt32(data + (i + 1) * 4);
			}
			return data + (i + 2) * 4;
		}
	}
	return nullptr;
}

bool zoxAudioWave::ParseWave(const uint8_t* data, size_t length, const char* name, waveParsed_s& out) {
	out = waveParsed_s();
	if (!FindChunk(data, length, "RIFF", nullptr)) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: RIFF header not found in %s\n", name);
	}
	if (!FindChunk(data, length, "WAVE", nullptr)) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: WAVE header not found in %s\n", name);
	}
	int32_t formatLength = 0;
	const uint8_t* formatBody = FindChunk(data, length, "fmt ", &formatLength);
	if (!formatBody) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: fmt header not found in %s\n", name);
	}
	const size_t end = length;
	const size_t formatOffset = static_cast<size_t>(formatBody - data);
	if (formatLength < static_cast<int32_t>(formatBodySize) || end - formatOffset < formatBodySize) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: fmt chunk of %s is too short (%li bytes)\n", name,
			static_cast<long>(formatLength));
	}
	int32_t dataLength = 0;
	const uint8_t* samples = FindChunk(data, length, "data", &dataLength);
	if (!samples) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: data header not found in %s\n", name);
	}
	const size_t dataOffset = static_cast<size_t>(samples - data);
	if (dataLength < 0 || static_cast<uint64_t>(dataLength) > end - dataOffset) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: data chunk of %s claims %li bytes past the end of the file\n",
			name, static_cast<long>(dataLength));
	}

	// The six fields, through a stream over the checked body.
	zoxBufferStreamDirect stream(const_cast<uint8_t*>(formatBody), formatBodySize);
	waveFormat_s& format = out.format;
	format.formatTag = zoxStreamValue::Read16(stream);
	format.channels = zoxStreamValue::Read16(stream);
	format.sampleRate = zoxStreamValue::Read32(stream);
	format.byteRate = zoxStreamValue::Read32(stream);
	format.blockAlign = zoxStreamValue::Read16(stream);
	format.bitsPerSample = zoxStreamValue::Read16(stream);

	if (format.channels != 1 && format.channels != 2) {
		return Refuse(out, "Snd_GetWaveFormat: Unsupported number of channels - %2$li (%1$s)\n", name,
			static_cast<long>(format.channels));
	}
	if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
		return Refuse(out, "Snd_GetWaveFormat: Unknown bits format - %2$li (%1$s)\n", name,
			static_cast<long>(format.bitsPerSample));
	}
	if (format.sampleRate == 0 || format.sampleRate > 0x7fffffffu) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: unusable sample rate %2$li in %1$s\n", name,
			static_cast<long>(format.sampleRate));
	}
	// The device takes whole sample frames only.
	const uint32_t frameBytes = format.channels * format.bitsPerSample / 8u;
	out.dataOffset = dataOffset;
	out.dataSize = static_cast<uint32_t>(dataLength) / frameBytes * frameBytes;
	return true;
}
