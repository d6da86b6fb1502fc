#pragma once
/*
  zoxAudioWave: one sound sample, a RIFF/WAVE file (or raw PCM) turned into
  one buffer of the sound device. The device creates a wave per cached file;
  the wave keeps the file buffer (the "sound" heap owns it) and points its
  sample data into it.

  Reading a WAV file: ParseWave is the one reader, a pure function (bytes in,
  record or report out) shared by the device, the tests, the fuzzer and the
  data lint. The file must start with "RIFF" and "WAVE"; FindChunk then walks
  the chunks by their sizes (an odd size is followed by a pad byte), within
  the RIFF length and the bytes read, so extra chunks of any size ("LIST",
  "bext", "fact", "JUNK") are stepped over and a tag's bytes inside another
  chunk's body are never taken for a chunk. A streamed file, whose writer
  could not go back to fill in the lengths, reads to the end of the file:
  its "data" length is all ones, or sox's 0x7ffff000 (cut to whole blocks)
  with a RIFF length of all ones or that length plus the header. Any other
  "data" length beyond the file is a damaged file and refused. Accepted: 1 or 2 channels of 8 or 16 bits; float,
  A-law and mu-law samples (plain or in an extensible "fmt ") are refused as
  an unsupported format, other format tags are not tested. A missing chunk,
  a chunk whose body runs past the end of the file, zero or more than two
  channels, another bit depth or a zero sample rate is a report and no
  sample, never a read outside the file. Sample data is cut to whole sample
  frames.

  Threads: ParseWave and FindChunk on any thread; waves themselves on the
  game thread.
*/
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>

// The WAVE format block as read, and where the samples are.
struct waveFormat_s {
	uint16_t formatTag = 0;
	uint16_t channels = 0;
	uint32_t sampleRate = 0;
	uint32_t byteRate = 0;
	uint16_t blockAlign = 0;
	uint16_t bitsPerSample = 0;
};

struct waveParsed_s {
	waveFormat_s format;
	// Offset of the first sample byte from the start of the file, and the
	// number of sample bytes (whole frames).
	size_t dataOffset = 0;
	uint32_t dataSize = 0;
	// The report of a refused file, ready to print with its line break; empty on success.
	char message[256] = {};
};

class zoxAudioWave {
public:
	virtual ~zoxAudioWave() = default;

	// Reads the file data (kept, not freed) and makes the buffer. A refused
	// file is a warning and leaves the wave without a buffer. The file's
	// length must have been given with SetFileLength first.
	virtual void Allocate(const char* name, unsigned char* fileData) = 0;
	virtual void AllocateRaw(unsigned char* pcm, int sampleRate, int channels, int bitsPerSample, int size) {}
	virtual void Delete() = 0;
	// True when the wave holds a playable buffer.
	virtual bool Valid() const = 0;

	// How many bytes of file data Allocate may look at.
	void SetFileLength(uint64_t length) { m_fileLength = length; }
	const zoxStr& Name() const { return m_name; }
	const waveFormat_s& Format() const { return m_format; }
	uint32_t Size() const { return m_size; }

	// A length field of a file written as a stream: "up to the end".
	static constexpr uint32_t unknownLength = 0xffffffffu;
	// sox's "unknown" data length when it writes to a pipe, cut down to whole
	// blocks; its RIFF length is this plus the header.
	static constexpr uint32_t soxUnknownLength = 0x7ffff000u;

	// The body of the first chunk tagged tag in the walk of a RIFF/WAVE file's
	// chunks, with its declared length (which may be a lie: ParseWave checks
	// it); null when there is none within length bytes or data is no RIFF/WAVE.
	static const uint8_t* FindChunk(const uint8_t* data, size_t length, const char* tag, uint32_t* outLength);
	// True when the file is a sample the device plays; out holds the format and
	// where the samples are, or the report (naming name).
	static bool ParseWave(const uint8_t* data, size_t length, const char* name, waveParsed_s& out);

protected:
	zoxStr m_name;
	waveFormat_s m_format;
	uint32_t m_size = 0;
	unsigned char* m_pData = nullptr;
	unsigned char* m_pFileData = nullptr;
	uint64_t m_fileLength = 0;
};
