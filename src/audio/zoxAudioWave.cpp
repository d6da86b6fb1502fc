#include "audio/zoxAudioWave.h"

#include "framework/zoxBufferStream.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t ReadU32(const uint8_t* bytes) {
	return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
		static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

uint16_t ReadU16(const uint8_t* bytes) {
	return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

bool Refuse(waveParsed_s& out, const char* format, const char* name, long value = 0) {
	out = waveParsed_s();
	std::snprintf(out.message, sizeof(out.message), format, name, value);
	return false;
}

constexpr size_t riffHeaderSize = 12;
constexpr size_t chunkHeaderSize = 8;
constexpr size_t formatBodySize = 16;
// WAVE_FORMAT_EXTENSIBLE: the real format tag is the first two bytes of the
// sub-format GUID at this offset of the "fmt " body.
constexpr uint16_t extensibleTag = 0xfffe;
constexpr size_t extensibleSubFormatOffset = 24;

// Sample encodings that carry 8- or 16-bit fields a PCM reader would take
// for samples: named, so the refusal says what the file is.
const char* EncodingNotPlayed(uint16_t tag) {
	switch (tag) {
	case 3:
		return "32-bit float";
	case 6:
		return "A-law";
	case 7:
		return "mu-law";
	default:
		return nullptr;
	}
}

bool IsRiffWave(const uint8_t* data, size_t length) {
	return data && length >= riffHeaderSize && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

// Where the chunk list ends: the RIFF length, unless it is the streamed
// writers' "unknown" (all ones) or more than the file holds.
size_t ChunkListEnd(const uint8_t* data, size_t length) {
	const uint64_t declared = static_cast<uint64_t>(ReadU32(data + 4)) + 8;
	if (ReadU32(data + 4) == zoxAudioWave::unknownLength || declared > length) {
		return length;
	}
	return static_cast<size_t>(declared);
}

// Whether the "data" length is a streaming writer's provisional value rather
// than a count: all ones, or sox's 0x7ffff000 cut to whole blocks with the
// RIFF length it writes beside it (all ones, or that value plus the header).
// Any other length claiming more than the file holds is a damaged file.
bool IsStreamedDataLength(const uint8_t* data, size_t dataOffset, uint32_t dataLength, uint16_t blockAlign) {
	if (dataLength == zoxAudioWave::unknownLength) {
		return true;
	}
	const uint32_t soxLength = blockAlign > 0 ? zoxAudioWave::soxUnknownLength / blockAlign * blockAlign
											  : zoxAudioWave::soxUnknownLength;
	if (dataLength != soxLength) {
		return false;
	}
	const uint32_t riffLength = ReadU32(data + 4);
	return riffLength == zoxAudioWave::unknownLength ||
		static_cast<uint64_t>(riffLength) == static_cast<uint64_t>(dataLength) + dataOffset - 8;
}

}

const uint8_t* zoxAudioWave::FindChunk(const uint8_t* data, size_t length, const char* tag, uint32_t* outLength) {
	if (outLength) {
		*outLength = 0;
	}
	if (!IsRiffWave(data, length)) {
		return nullptr;
	}
	const size_t end = ChunkListEnd(data, length);
	// Chunk by chunk from the first after "WAVE": a tag's four bytes inside
	// another chunk's body (a comment holding "data") are never taken for one.
	size_t at = riffHeaderSize;
	while (at <= end && end - at >= chunkHeaderSize) {
		const uint32_t size = ReadU32(data + at + 4);
		if (std::memcmp(data + at, tag, 4) == 0) {
			if (outLength) {
				*outLength = size;
			}
			return data + at + chunkHeaderSize;
		}
		// Odd sizes are followed by a pad byte.
		const uint64_t next = static_cast<uint64_t>(at) + chunkHeaderSize + size + (size & 1u);
		if (next > end) {
			break;
		}
		at = static_cast<size_t>(next);
	}
	return nullptr;
}

bool zoxAudioWave::ParseWave(const uint8_t* data, size_t length, const char* name, waveParsed_s& out) {
	out = waveParsed_s();
	if (!data || length < riffHeaderSize || std::memcmp(data, "RIFF", 4) != 0) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: RIFF header not found in %s\n", name);
	}
	if (std::memcmp(data + 8, "WAVE", 4) != 0) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: WAVE header not found in %s\n", name);
	}
	uint32_t formatLength = 0;
	const uint8_t* formatBody = FindChunk(data, length, "fmt ", &formatLength);
	if (!formatBody) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: fmt header not found in %s\n", name);
	}
	const size_t end = length;
	const size_t formatOffset = static_cast<size_t>(formatBody - data);
	const size_t formatAvailable = end - formatOffset < formatLength ? end - formatOffset : formatLength;
	if (formatAvailable < formatBodySize) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: fmt chunk of %s is too short (%li bytes)\n", name,
			static_cast<long>(formatLength < formatBodySize ? formatLength : formatAvailable));
	}

	// The six fields, through a stream over the checked body.
	zoxBufferStreamDirect stream(const_cast<uint8_t*>(formatBody), formatBodySize);
	waveFormat_s format;
	format.formatTag = zoxStreamValue::Read16(stream);
	format.channels = zoxStreamValue::Read16(stream);
	format.sampleRate = zoxStreamValue::Read32(stream);
	format.byteRate = zoxStreamValue::Read32(stream);
	format.blockAlign = zoxStreamValue::Read16(stream);
	format.bitsPerSample = zoxStreamValue::Read16(stream);

	uint16_t encoding = format.formatTag;
	if (encoding == extensibleTag && formatAvailable >= extensibleSubFormatOffset + 2) {
		encoding = ReadU16(formatBody + extensibleSubFormatOffset);
	}
	if (const char* what = EncodingNotPlayed(encoding)) {
		out = waveParsed_s();
		std::snprintf(out.message, sizeof(out.message),
			"zoxAudioWaveOAL::Allocate: unsupported format in %s (%s samples; 8- or 16-bit PCM plays)\n", name, what);
		return false;
	}

	uint32_t dataLength = 0;
	const uint8_t* samples = FindChunk(data, length, "data", &dataLength);
	if (!samples) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: data header not found in %s\n", name);
	}
	const size_t dataOffset = static_cast<size_t>(samples - data);
	// A streamed file (written before its length was known) runs to the end.
	const uint64_t dataBytes =
		IsStreamedDataLength(data, dataOffset, dataLength, format.blockAlign) ? end - dataOffset : dataLength;
	if (dataBytes > end - dataOffset) {
		return Refuse(out, "zoxAudioWaveOAL::Allocate: data chunk of %s claims %li bytes past the end of the file\n",
			name, static_cast<long>(dataBytes));
	}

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
	const uint64_t capped = dataBytes > UINT32_MAX ? UINT32_MAX : dataBytes;
	out.format = format;
	out.dataOffset = dataOffset;
	out.dataSize = static_cast<uint32_t>(capped) / frameBytes * frameBytes;
	return true;
}
