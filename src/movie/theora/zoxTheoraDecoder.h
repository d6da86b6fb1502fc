#pragma once
/*
  The movie stream decoder: reads an Ogg file with one Theora picture stream
  and one Vorbis sound stream (either may be missing), decodes the sound to
  interleaved 16-bit PCM and queues it, together with the still-compressed
  picture packets, for the movie player. It runs on a stream thread of its
  own that the player starts for each movie and that ends with the movie.

  - The stream thread never sleeps while there is file left: each pass
    decodes all sound that is ready and moves one picture packet, and reads
    the next 4096-byte chunk as soon as the picture stream (without one, the
    sound stream) runs dry. It therefore runs ahead to the end of the file;
    sound is held decoded and pictures compressed until they are taken.
  - Once at the end it waits (1 ms naps, never a busy loop) until the
    consumers have taken everything (hooked sound: until the sound thread
    says it took the last block), stop is asked or an error is set, then
    cleans up under the movie lock and sets the stop flag.
  - Any failure of the file, the container or a codec header ends the stream
    thread through its error path: the error flag is set and the player
    reports the movie as failed; the program goes on.

  Queues: many-producer, single-consumer zoxQueues. The stream thread fills
  the picture packet queue (taken by the player's main loop) and the sound
  frame queue (taken by the sound device's movie thread through the player,
  which packs 4096-byte playback blocks from them). Counts beside the
  queues let the other threads ask how much is waiting without touching
  a queue they do not consume.

  Threads: Reset on the player's thread with no stream thread running; the
  Read..., Setup..., StreamIn... operations on the stream thread;
  PushAudioToQueue and the playback block queue on the sound thread;
  DecodeAll on any one thread (it is the stream thread and both consumers at
  once).
*/
#include "framework/zoxQueue.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformThread.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "framework/zoxBufferStream.h"

// One compressed picture packet: a copy of its bytes and the Ogg packet's
// fields, pointing into that copy.
struct videoFrame_s {
	zoxSharedPtr<uint8_t> bytes;
	ogg_packet packet{};
};

// One decoded piece of sound.
struct audioFrame_s {
	double time = 0.0; // milliseconds
	int32_t length = 0; // bytes
	zoxSharedPtr<uint8_t> bytes;
};

// A block of PCM for the sound device.
struct audioPlaybackBuffer_s {
	static constexpr int32_t SIZE = 4096;
	uint8_t data[SIZE] = {};
	uint64_t filled = 0;
};

// The movie file: read from the base folder, never from the archives; or,
// for the checks that need no file, bytes held in memory.
class zoxTheoraMovieFile : public zoxBufferStreamFileRead {
public:
	static constexpr long CHUNK = 4096;

	// The bytes stay the caller's and must outlive the reads.
	void OpenMemory(const uint8_t* bytes, size_t size);
	void Close();
	// A file or bytes are held.
	bool IsOpen() const { return m_pHandle.IsValid() || m_pMemory != nullptr; }
	// 1 after handing bytes to the sync layer, 0 at the end of the file, -1
	// when the sync layer refuses a buffer or the write (or the file fails).
	int ReadOggData(ogg_sync_state* sync);

private:
	const uint8_t* m_pMemory = nullptr;
};

// What DecodeAll found in a movie.
struct movieSummary_s {
	bool hasVideo = false;
	bool hasAudio = false;
	uint32_t width = 0;
	uint32_t height = 0;
	double framesPerSecond = 0.0;
	int32_t sampleRate = 0;
	int32_t channels = 0;
	uint32_t frames = 0;         // picture packets decoded, repeats of the last picture included
	uint32_t pictures = 0;       // new pictures among them
	uint64_t audioBytes = 0;     // PCM bytes decoded
	double lastPictureTime = 0.0; // seconds
	std::string error;           // empty when the movie decoded to its end
};

// A decoded picture as the Theora decoder hands it out.
using moviePictureVisitor_t = std::function<void(const th_ycbcr_buffer& planes, const th_info& info)>;

struct decoder_s {
	decoder_s();
	~decoder_s();
	decoder_s(const decoder_s&) = delete;
	decoder_s& operator=(const decoder_s&) = delete;

	// Everything back to its state before a movie; the queues are emptied.
	void Reset();
	void ReadStreamInfo(zoxTheoraMovieFile& file);
	void ReadStreamPackets(zoxTheoraMovieFile& file);
	void SetupDecoding();
	// Whether more file data is needed.
	bool StreamInAudio();
	// Whether a picture packet was queued.
	bool StreamInVideo();
	// True at the end of the file.
	bool ReadMoreDataUntilEOS(zoxTheoraMovieFile& file);
	void Cleanup();
	// Sound thread: appends PCM to the staging block, queueing full blocks.
	void PushAudioToQueue(const uint8_t* bytes, int32_t length);

	// The stream thread's whole procedure over an opened file; returns the
	// error flag (true: the movie failed).
	bool RunStream(zoxTheoraMovieFile& file);
	// The stream thread of a movie path under the base folder.
	bool StreamMovie(const char* path);

	bool StopRequested() const { return stop.load(std::memory_order_acquire) == 1; }
	void RequestStop() { stop.store(1, std::memory_order_release); }

	// Decodes a whole movie held in memory on the calling thread through the
	// same steps as the stream thread, taking every picture and every piece
	// of sound as it comes. The checks of the data tools, the tests and the
	// fuzzer run this.
	static movieSummary_s DecodeAll(const uint8_t* bytes, size_t size, const moviePictureVisitor_t& visitor = {});
	// The same over a file of the operating system, read as the stream
	// thread reads it (4096-byte chunks through the file's stream).
	static movieSummary_s DecodeFile(const char* path, const moviePictureVisitor_t& visitor = {});
	static movieSummary_s DecodeOpened(zoxTheoraMovieFile& file, const moviePictureVisitor_t& visitor);

	// The process-wide movie lock: serialises sound decoding, packet
	// queueing, the player's frame step and the final clean-up.
	static zoxPlatformThread::mutexHandle_t GetMutex();

	std::atomic<int32_t> stop{0};
	std::atomic<uint32_t> audioClock{0};   // ms, written by the sound thread
	std::atomic<int32_t> audioFrameCount{0};
	std::atomic<int32_t> videoPacketCount{0};
	std::atomic<int32_t> playbackBlockCount{0};
	std::atomic<uint32_t> videoClock{0};   // ms, written by the player's frame step
	std::atomic<bool> hasVideo{false};
	std::atomic<bool> hasAudio{false};
	std::atomic<bool> error{false};
	uint32_t pictureWidth = 0;
	uint32_t pictureHeight = 0;
	double framesPerSecond = 0.0;
	int32_t sampleRate = 0;
	int32_t channelCount = 0;

	zoxQueue<videoFrame_s> videoPackets;
	zoxQueue<audioFrame_s> audioFrames;
	zoxQueue<audioPlaybackBuffer_s> playbackBlocks;
	audioPlaybackBuffer_s staging;

	ogg_sync_state sync{};
	ogg_page page{};
	ogg_packet packet{};
	ogg_stream_state theoraStream{};
	ogg_stream_state vorbisStream{};
	vorbis_info vorbisInfo{};
	vorbis_comment vorbisComment{};
	vorbis_dsp_state vorbisDsp{};
	vorbis_block vorbisBlock{};
	th_info theoraInfo{};
	th_comment theoraComment{};
	th_setup_info* theoraSetup = nullptr;
	th_dec_ctx* theoraDecoder = nullptr;
	int32_t theoraHeaders = 0;
	int32_t vorbisHeaders = 0;
	bool vorbisDspReady = false;
	bool vorbisBlockReady = false;
	bool codecStateReady = false;

	// Why the stream thread took its error path, for the player's report
	// (written before the error flag, read once the thread has ended).
	zoxStr failure;

	std::atomic<int32_t> decodingReady{0};
	std::atomic<bool> endReached{false};
	// Set by the player once a sound device takes the sound, and once the
	// device has played the last of it (the staging block included).
	std::atomic<bool> soundHooked{false};
	std::atomic<bool> soundDrained{false};
	uint64_t samplesDecoded = 0;

private:
	void InitCodecState();
	// One pass of the stream loop; true when the end of the file was read.
	bool StreamPass(zoxTheoraMovieFile& file);
	void FeedPage();
	// Feeds every whole page waiting in the sync layer; whether there was one.
	bool FeedBufferedPages();
	void DrainQueues();
};

// Holds the decoders' mutex for a scope.
struct movieLock_s {
	movieLock_s() { zoxPlatform::cThread->LockMutex(decoder_s::GetMutex(), false); }
	~movieLock_s() { zoxPlatform::cThread->UnlockMutex(decoder_s::GetMutex()); }
	movieLock_s(const movieLock_s&) = delete;
	movieLock_s& operator=(const movieLock_s&) = delete;
};
