#pragma once
/*
  zoxFlacDecoder: FLAC decoding for streamed music, over libFLAC, with the
  few calls the music player needs: open on a stdio file (native FLAC or Ogg
  FLAC, told apart by the data), channels and sample rate, read interleaved
  samples as 32-bit values (each sample shifted to the top of the 32 bits, so
  the upper 16 bits are its 16-bit form), and seek back to the first sample.
  Close closes the file too.

  A damaged stream ends reading: Read answers 0 and the caller treats it as
  the end of the stream.

  Threads: one decoder belongs to one thread at a time.
*/
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

class zoxFlacDecoder {
public:
	// At most this many samples per Read.
	static constexpr size_t maxSamplesPerRead = 4096;

	// A decoder over file, which it then owns; null (the file closed) when the
	// data is no FLAC stream it can decode.
	static zoxFlacDecoder* Open(FILE* file);
	// Closes the decoder and its file.
	static void Close(zoxFlacDecoder* decoder);

	unsigned Channels() const { return m_channels; }
	unsigned SampleRate() const { return m_sampleRate; }
	uint64_t TotalFrames() const { return m_totalFrames; }

	// Up to count interleaved samples (at most maxSamplesPerRead); 0 at the
	// end of the stream or on damaged data.
	size_t ReadS32(size_t count, int32_t* out);
	// Back to the first sample; false when the stream cannot seek.
	bool SeekToStart();

	// libFLAC's callbacks reach the decoder through these.
	struct callbacks_s;
	friend struct callbacks_s;

private:
	zoxFlacDecoder() = default;
	~zoxFlacDecoder();

	void* m_pDecoder = nullptr; // FLAC__StreamDecoder
	FILE* m_pFile = nullptr;
	unsigned m_channels = 0;
	unsigned m_sampleRate = 0;
	unsigned m_bitsPerSample = 0;
	uint64_t m_totalFrames = 0;
	bool m_bFailed = false;
	// The current decoded frame, interleaved and shifted, and how far it has been read.
	std::vector<int32_t> m_frame;
	size_t m_frameRead = 0;
};
