#pragma once
/*
  zoxMoviePlayerTheora: the movie player over the Theora stream decoder, the
  static object moviePlayerLocal that zox::cMoviePlayer points at.

  StartVideoStream starts the stream thread (zoxAsync, "async_anonymous")
  for the movie and runs the main loop on the calling thread until the movie
  ends, is skipped (Escape, Enter or Space, or any controller button) or
  fails. The main loop polls input (no event reaches the console, the UI or
  the game), hooks the sound device once sound is queued, makes the three
  plane textures once the headers are read, and every pass runs the frame
  step, draws and swaps.

  Timing (the frame step, under the movie lock): a picture packet is decoded
  once the time since the loop began reaches the video clock (the time of
  the last decoded picture); packets whose time has passed are decoded in
  the same step and only the newest picture is converted; while sound is
  hooked and waiting, the picture never runs ahead of the sound clock.
  Without hooked sound (no device, or a device that could not start the
  movie thread) the picture keeps its own clock.

  A movie ends when its last picture packet is decoded and its sound is
  played out; a movie with sound and no picture ends when its sound is
  exhausted. Sound decoded but not hooked yet is waited for (the hook comes
  at the next pass), however fast the stream thread read the file; the
  player's main loop alone decides the end of a movie with sound.

  Picture conversion: one job per row copies the Y, Cb and Cr rows into a
  staging buffer (the planes one after another), then the three R8 textures
  are updated from it and drawn with "progs/yuvMovieDisplay".

  Threads: StartVideoStream and Abort on the main thread (the render
  hardware interface is used directly); GetAudioBufferInQueue on the sound
  device's movie thread.
*/
#include "core/zoxAsync.h"
#include "framework/zoxLockFreeAllocator.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "movie/theora/zoxTheoraDecoder.h"
#include "renderer/zoxMoviePlayer.h"

#include <atomic>
#include <cstdint>

class zoxParallelJobList;
class zoxRHITexture;

class zoxMoviePlayerTheora final : public zoxMoviePlayer {
public:
	// Engine key codes and the input event types that end a movie.
	static constexpr int32_t KEY_ENTER = 13;
	static constexpr int32_t KEY_ESCAPE = 27;
	static constexpr int32_t KEY_SPACE = 32;

	zoxMoviePlayerTheora() = default;
	~zoxMoviePlayerTheora() override;

	void Abort() override;
	void StartVideoStream(const char* path) override;
	const unsigned char* GetAudioBufferInQueue(bool& finished) override;

	// The parts of the main loop, for the loop and its tests (main thread).
	void MainStreamLoop();
	void ProcessNextVideoFrame();
	void DrawVideoStream();

	// The file a requested path plays: its extension replaced by ".ogv".
	static zoxStr MovieFileName(const char* path);
	// Whether an input event skips the movie.
	static bool SkipsMovie(int32_t type, int32_t key);
	static bool QuitAskedFor();

	decoder_s& Decoder() { return m_decoder; }
	bool Playing() const { return m_bPlaying; }
	bool SoundHooked() const { return m_bHooked; }
	// Milliseconds of the last picture conversion.
	double DecodeTime() const { return m_decodeTime; }

private:
	// Makes the staging buffer and the plane textures once the headers are read.
	void StartPicture();
	void DecodeVideoFrame(const th_ycbcr_buffer& planes);
	// What StartVideoStream and Abort both release at the end of a movie.
	void Release();
	void Hook();
	void UnHook();
	// Once the file has been read to its end: whether the movie's sound has
	// been heard out, or there is none to hear.
	bool SoundOver() const;

	decoder_s m_decoder;
	bool m_bPlaying = false;
	zoxRefCountPtr<zoxRHITexture> m_yTexture;
	zoxRefCountPtr<zoxRHITexture> m_cbTexture;
	zoxRefCountPtr<zoxRHITexture> m_crTexture;
	uint8_t* m_pStaging = nullptr;
	uint64_t m_startTime = 0;
	// Read by the sound thread.
	std::atomic<bool> m_bVideoStarted{false};
	// Set by the sound thread once the movie's sound is exhausted.
	std::atomic<bool> m_bSoundFinished{false};
	uint64_t m_conversionStart = 0;
	uint64_t m_conversionTicks = 0;
	double m_decodeTime = 0.0;
	zoxParallelJobList* m_pJobList = nullptr;
	zoxLockFreeFixedSizeAllocator<40> m_rowJobs;
	zoxFuture<bool> m_streamFuture;
	bool m_bHooked = false;
	// Sound that could not be hooked: the picture keeps its own clock.
	bool m_bHookFailed = false;
	zoxStr m_name;
};

extern zoxMoviePlayerTheora moviePlayerLocal;
