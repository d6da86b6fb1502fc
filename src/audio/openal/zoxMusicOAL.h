#pragma once
/*
  zoxMusicOAL: the music player on OpenAL, the static object musicLocal. One
  source, ten buffers of 0x20000 bytes of 16-bit PCM in a ring: the decoder
  thread "music_thread" primes all ten, starts the source, then refills every
  buffer the source has finished, restarting the source if it ran dry, and
  sleeps 10 ms whenever nothing was finished. About 1.3 MB stays queued, so
  the thread may be late by several hundred milliseconds without a gap.

  Ogg Vorbis goes through vorbisfile (files or an image in memory), FLAC
  through zoxFlacDecoder (files). Mono and stereo play, at the stream's rate;
  a stream of more channels is refused with a warning naming it and its
  channel count (a later link of a chained Vorbis file so, too: the stream
  ends there). Fills hold whole sample frames of one format: a chained
  Vorbis file whose next link changes rate or channels starts a new fill in
  the new format. A file that is not there is reported as not found.

  Ends of stream: a looping stream seeks back to its first sample within the
  same buffer fill; a stream that ends, or gives nothing right after such a
  seek (a damaged file), sets the stop request itself, so the thread ends and
  the queued sound drains; it never spins on an empty stream.

  Threads: see zoxMusic. The stop request is the one value both threads
  write; the stream itself is used by the decoder thread alone while it runs
  and by the game thread only after Stop has joined it.
*/
#include "audio/zoxMusic.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformThread.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class zoxFlacDecoder;

class zoxMusicOAL final : public zoxMusic {
public:
	static constexpr int bufferCount = 10;
	static constexpr size_t bufferSize = 0x20000;
	static constexpr unsigned idleSleepMilliseconds = 10;

	zoxMusicOAL() = default;
	~zoxMusicOAL() override;

	void Init() override;
	void Shutdown() override;
	int Play(const zoxStr& name, bool loop) override;
	int Play(void* data, int size, bool loop) override;
	void FadeOut(int milliseconds) override;
	bool FadingOut() override;
	void Stop() override;
	void Pause() override;
	void Resume() override;
	bool Playing() override;
	void SetVolume(float volume) override;
	bool Paused() override;
	float GetCurrentVolume() override;
	void FadingTick(float seconds) override;

	int PrepPlayback(bool loop);
	int DecoderThread();
	static int ThreadEntry(void* data);
	void QueueBuffer(uint32_t buffer, uint8_t* scratch, size_t length);

	// The decoding half, without the device (the player's own use, tests,
	// benchmarks and the fuzzer): open a file by its full path (0 and a warning
	// when it cannot), fill a block with PCM by the looping and end rules
	// above, close.
	int OpenStream(const char* path);
	// An Ogg Vorbis image in an array allocated with new[], owned from a
	// successful open (released by CloseStream); 0 and a warning otherwise.
	int OpenMemory(void* data, int size);
	size_t FillBuffer(uint8_t* scratch, size_t length);
	void CloseStream();
	bool StreamOpen() const { return m_bVorbis ? m_bVorbisOpen : m_pFlac != nullptr; }
	void SetLooping(bool loop) { m_bLooping = loop; }
	int StreamChannels() const { return m_iChannels; }
	int StreamRate() const { return m_iRate; }
	bool StopRequested() const { return m_bStopRequest.load(); }
	void ClearStopRequest() { m_bStopRequest.store(false); }

	// The current gain of the source, for tests.
	float SourceGain() const;
	bool IsStreaming() const { return m_bPlaying; }

private:
	// What an open does once the decoder is open: the format, the refusal of
	// more than two channels (closing the stream), the stream state.
	int StartStream();
	bool PlayableChannels(int channels) const;
	// A Vorbis read returned bytes of link: true when they belong in the
	// current fill; false when they were kept for the next (a new format) or
	// the link cannot play (the stream ends).
	bool EnterLink(int link, const uint8_t* bytes, size_t length, size_t filled);
	size_t FrameBytes() const { return static_cast<size_t>(m_iChannels > 0 ? m_iChannels : 1) * sizeof(int16_t); }
	void ReadStreamFormat();
	size_t FillVorbis(uint8_t* scratch, size_t length);
	size_t FillFlac(uint8_t* scratch, size_t length);
	// True when the stream may go on after its end (looping, and the last
	// rewind gave data); rewinds it.
	bool Rewind();

	bool m_bPlaying = false;
	bool m_bInitialised = false;
	bool m_bLooping = false;
	std::atomic<bool> m_bStopRequest{false};
	uint32_t m_source = 0;
	uint32_t m_buffers[bufferCount] = {};
	int m_iRate = 0;
	int m_iChannels = 0;
	zoxPlatformThread::threadHandle_t m_thread = nullptr;
	bool m_bVorbis = false;
	bool m_bVorbisOpen = false;
	OggVorbis_File m_vorbis = {};
	zoxFlacDecoder* m_pFlac = nullptr;
	zoxStr m_name;
	// The Vorbis link the current fill's format belongs to.
	int m_iLink = -1;
	// The first bytes of a link in a new format, for the next fill.
	uint8_t m_carry[16384] = {};
	size_t m_iCarried = 0;
	int m_iCarriedChannels = 0;
	int m_iCarriedRate = 0;
	// Set by a rewind, cleared by any decoded data: a second end in that state
	// is a stream with nothing to play.
	bool m_bRewoundEmpty = false;
	float m_fFadeTotal = 1.0f;
	float m_fFadeLeft = 0.0f;
	float m_fFadeStartVolume = 1.0f;
	bool m_bFading = false;
};

extern zoxMusicOAL musicLocal;
