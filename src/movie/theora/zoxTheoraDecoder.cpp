/*
 * Turns an Ogg file into queued picture packets and 16-bit sound, then holds the codec state until
 * the consumers have taken both. RunStream reads the headers, sets up the codecs and repeats
 * StreamPass until the file ends or a stop is asked; file chunks go through the sync layer as
 * pages into the two streams, and packets come out of those. Step failures are thrown and caught
 * in RunStream or DecodeOpened, which both finish with Cleanup. Codec setup must follow the header
 * steps in that order, because the header counts decide which stream and decoder objects exist.
 */
#include "movie/theora/zoxTheoraDecoder.h"

#include "framework/zoxException.h"
#include "framework/zoxFileHandle.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Frame sizes at or above this are refused outright.
constexpr ogg_uint32_t maxFrameSide = 100000;
// The player keeps a staging copy and three textures of the picture: a
// header asking for more pixels than this is damage, not a movie.
constexpr uint64_t maxPictureArea = 8192ull * 8192ull;
// The frame is the picture rounded up to whole 16-pixel blocks, with the
// picture at most 255 pixels in from its top left corner: a frame further
// from its picture than that is a damaged header, whose planes would be
// allocated at the frame's size.
constexpr ogg_uint32_t maxFrameMargin = 2 * 255 + 15;
// A picture shown for longer than this (a frame rate near zero) would hold
// the start-up on one picture; faster than the upper bound is no movie.
constexpr double minFramesPerSecond = 0.1;
constexpr double maxFramesPerSecond = 1000.0;

// The text thrown here becomes the failure message in RunStream or the summary's error in
// DecodeOpened, so it is worded for the person who reads the report.
[[noreturn]] void Fail(const char* what) {
	throw zoxException(what);
}

const char* PixelFormatName(th_pixel_fmt format) {
	switch (format) {
	case TH_PF_422:
		return "4:2:2";
	case TH_PF_444:
		return "4:4:4";
	default:
		return "of a reserved format";
	}
}

// Waits in 1 ms naps until done says so.
template <typename F>
void NapUntil(F done) {
	// The condition is tested before the first nap, so a wait that is already satisfied costs no
	// sleep.
	while (!done()) {
		zoxPlatform::cTimer->Sleep(1);
	}
}

}

// Null bytes count as size 0 whatever size was passed, so IsOpen is false and RunStream reports
// the file as not found.
void zoxTheoraMovieFile::OpenMemory(const uint8_t* bytes, size_t size) {
	m_pHandle = nullptr;
	m_pMemory = bytes;
	m_dwSize = bytes ? size : 0;
	m_dwReadOffset = 0;
}

void zoxTheoraMovieFile::Close() {
	m_pHandle = nullptr;
	m_pMemory = nullptr;
	m_dwSize = 0;
	m_dwReadOffset = 0;
}

// Moves one chunk at most and keeps its own offset, seeking before each file read. A file of 10000
// bytes arrives as 4096, 4096 and 1808, and the fourth call returns 0.
int zoxTheoraMovieFile::ReadOggData(ogg_sync_state* sync) {
	char* buffer = ogg_sync_buffer(sync, CHUNK);
	if (!buffer) {
		return -1;
	}
	const uint64_t left = m_dwReadOffset < m_dwSize ? m_dwSize - m_dwReadOffset : 0;
	const long count = static_cast<long>(std::min<uint64_t>(left, CHUNK));
	if (count == 0) {
		return 0;
	}
	if (m_pMemory) {
		std::memcpy(buffer, m_pMemory + m_dwReadOffset, static_cast<size_t>(count));
	} else if (!m_pHandle.IsValid() || !m_pHandle->Seek(static_cast<int64_t>(m_dwReadOffset)) ||
			   !m_pHandle->Read(buffer, count)) {
		return -1;
	}
	// The offset moves on after a successful copy or read, so a failed read leaves it at the chunk
	// that could not be had.
	m_dwReadOffset += static_cast<uint64_t>(count);
	if (ogg_sync_wrote(sync, count) != 0) {
		return -1;
	}
	return 1;
}

decoder_s::decoder_s() {
	Reset();
}

decoder_s::~decoder_s() {
	if (codecStateReady) {
		Cleanup();
	}
}

// Makes the mutex on first use, from whichever thread comes first. The acquire load is the usual
// path; the creating flag is a small spin lock that lets one thread at a time reach the
// allocation.
zoxPlatformThread::mutexHandle_t decoder_s::GetMutex() {
	static std::atomic<zoxPlatformThread::mutexHandle_t> mutex{nullptr};
	static std::atomic<int32_t> creating{0};
	zoxPlatformThread::mutexHandle_t made = mutex.load(std::memory_order_acquire);
	if (made) {
		return made;
	}
	int32_t expected = 0;
	while (!creating.compare_exchange_weak(expected, 1, std::memory_order_acquire)) {
		// A failed exchange writes the value it found into expected; without this reset the next
		// try would compare against 1 and two threads could both enter.
		expected = 0;
	}
	// Looked at again inside the spin lock, since another thread may have made the mutex while
	// this one was spinning.
	made = mutex.load(std::memory_order_acquire);
	if (!made) {
		made = zoxPlatform::cThread->AllocMutex();
		mutex.store(made, std::memory_order_release);
	}
	creating.store(0, std::memory_order_release);
	return made;
}

// The codec pointers and flags are dropped here, not freed, so a movie that ran must have gone
// through Cleanup before this is called. The queues are emptied from the calling thread, which
// therefore must be their sole consumer at that moment.
void decoder_s::Reset() {
	stop.store(0);
	audioClock.store(0);
	videoClock.store(0);
	audioFrameCount.store(0);
	videoPacketCount.store(0);
	playbackBlockCount.store(0);
	hasVideo.store(false);
	hasAudio.store(false);
	error.store(false);
	endReached.store(false);
	soundHooked.store(false);
	soundDrained.store(false);
	decodingReady.store(0);
	pictureWidth = pictureHeight = 0;
	framesPerSecond = 0.0;
	sampleRate = channelCount = 0;
	std::memset(staging.data, 0, sizeof(staging.data));
	staging.filled = 0;
	theoraSetup = nullptr;
	theoraDecoder = nullptr;
	theoraHeaders = vorbisHeaders = 0;
	vorbisDspReady = vorbisBlockReady = false;
	samplesDecoded = 0;
	DrainQueues();
}

void decoder_s::DrainQueues() {
	videoFrame_s video;
	while (videoPackets.Release(video)) {
	}
	audioFrame_s audio;
	while (audioFrames.Release(audio)) {
	}
	audioPlaybackBuffer_s block;
	while (playbackBlocks.Release(block)) {
	}
}

// Sets up the objects that every movie needs, whichever streams it has. The flag comes last and
// tells Cleanup that all of these may be cleared; the two Ogg streams are left to ReadStreamInfo.
void decoder_s::InitCodecState() {
	ogg_sync_init(&sync);
	vorbis_info_init(&vorbisInfo);
	vorbis_comment_init(&vorbisComment);
	th_comment_init(&theoraComment);
	th_info_init(&theoraInfo);
	codecStateReady = true;
}

// The page is offered to both streams without looking at its owner: libogg refuses a page whose
// serial number is not the stream's own, so it lands in the right one.
void decoder_s::FeedPage() {
	if (theoraHeaders) {
		ogg_stream_pagein(&theoraStream, &page);
	}
	if (vorbisHeaders) {
		ogg_stream_pagein(&vorbisStream, &page);
	}
}

// Finds the streams from their opening pages, which Ogg places ahead of all data pages. Each
// opening packet is tried as a Theora header, then as a Vorbis header; the first match of each
// kind is kept, and further or unknown streams are dropped. On return a header count is 1 for a
// found stream and 0 for a missing one.
void decoder_s::ReadStreamInfo(zoxTheoraMovieFile& file) {
	bool discovered = false;
	// An Ogg file starts with a page's capture pattern: without it the file
	// is something else, not a damaged movie.
	bool ogg = false;
	while (!StopRequested() && !discovered) {
		const bool first = file.ReadOffset() == 0;
		if (file.ReadOggData(&sync) < 1) {
			Fail(ogg ? "the file ends before its first picture or sound data"
					 : "not an Ogg file: Theora pictures and Vorbis sound in Ogg play");
		}
		if (first) {
			ogg = sync.fill >= 4 && std::memcmp(sync.data, "OggS", 4) == 0;
		}
		for (;;) {
			const int got = ogg_sync_pageout(&sync, &page);
			if (got == 0) {
				break;
			}
			if (got < 0) {
				continue; // bytes skipped to the next page
			}
			ogg = true;
			if (!ogg_page_bos(&page)) {
				// The first page that opens no stream ends the search, but it has already left the
				// sync layer and may carry the next headers, so it is fed on before leaving.
				FeedPage();
				discovered = true;
				break;
			}
			ogg_stream_state candidate;
			ogg_stream_init(&candidate, ogg_page_serialno(&page));
			ogg_stream_pagein(&candidate, &page);
			ogg_packet first;
			const bool hasPacket = ogg_stream_packetout(&candidate, &first) == 1;
			if (hasPacket && !theoraHeaders && th_decode_headerin(&theoraInfo, &theoraComment, &theoraSetup, &first) >= 0) {
				// The plain struct copy hands the candidate's buffers over to the member, which is
				// why the candidate is cleared only in the branch that keeps nothing.
				theoraStream = candidate;
				theoraHeaders = 1;
			} else if (hasPacket && !vorbisHeaders && vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &first) == 0) {
				vorbisStream = candidate;
				vorbisHeaders = 1;
			} else {
				ogg_stream_clear(&candidate);
			}
		}
	}
	if (StopRequested()) {
		Fail("stopped while reading the stream headers");
	}
	if (!theoraHeaders && !vorbisHeaders) {
		Fail("no Theora or Vorbis stream in the Ogg file");
	}
}

// Both codecs have three header packets, and ReadStreamInfo took the first, so a count of 1 or 2
// means more are due. A count of 0 is a missing stream and asks for nothing. Packets already in
// the streams are used up before another page is taken, and the file is read when no whole page is
// left.
void decoder_s::ReadStreamPackets(zoxTheoraMovieFile& file) {
	const auto needsHeaders = [this] {
		return (theoraHeaders == 1 || theoraHeaders == 2) || (vorbisHeaders == 1 || vorbisHeaders == 2);
	};
	while (!StopRequested() && needsHeaders()) {
		while (theoraHeaders == 1 || theoraHeaders == 2) {
			const int got = ogg_stream_packetout(&theoraStream, &packet);
			if (got == 0) {
				break;
			}
			// Zero from the Theora call means a picture packet came where a header was due, so it
			// counts as damage here, though the first header test accepts it.
			if (got < 0 || th_decode_headerin(&theoraInfo, &theoraComment, &theoraSetup, &packet) <= 0) {
				Fail("damaged Theora headers");
			}
			++theoraHeaders;
		}
		while (vorbisHeaders == 1 || vorbisHeaders == 2) {
			const int got = ogg_stream_packetout(&vorbisStream, &packet);
			if (got == 0) {
				break;
			}
			if (got < 0 || vorbis_synthesis_headerin(&vorbisInfo, &vorbisComment, &packet) != 0) {
				Fail("damaged Vorbis headers");
			}
			++vorbisHeaders;
		}
		// Checked before asking for more data: a short file may complete its headers with its last
		// page, and another read would then fail as an early end.
		if (!needsHeaders()) {
			break;
		}
		const int got = ogg_sync_pageout(&sync, &page);
		if (got > 0) {
			FeedPage();
		} else if (got == 0 && file.ReadOggData(&sync) <= 0) {
			Fail("the file ends inside the stream headers");
		}
	}
	if (needsHeaders()) {
		Fail("stopped while reading the stream headers");
	}
}

// Checks the picture header before the decoder allocates anything from it, then makes the decoders
// and publishes the movie's properties. Missing streams skip their part.
void decoder_s::SetupDecoding() {
	if (theoraHeaders) {
		if (theoraInfo.frame_width >= maxFrameSide || theoraInfo.frame_height >= maxFrameSide) {
			Fail("picture too large");
		}
		if (theoraInfo.colorspace != TH_CS_UNSPECIFIED && theoraInfo.colorspace != TH_CS_ITU_REC_470M &&
			theoraInfo.colorspace != TH_CS_ITU_REC_470BG) {
			Fail("unknown colour space");
		}
		if (theoraInfo.pixel_fmt != TH_PF_420) {
			char reason[128];
			std::snprintf(reason, sizeof(reason), "pictures are %s; only 4:2:0 pictures play (encode them as yuv420p)",
				PixelFormatName(theoraInfo.pixel_fmt));
			Fail(reason);
		}
		// The product is taken in 64 bits so that large sides cannot wrap round below the limit.
		if (theoraInfo.pic_width == 0 || theoraInfo.pic_height == 0 ||
			static_cast<uint64_t>(theoraInfo.pic_width) * theoraInfo.pic_height > maxPictureArea) {
			Fail("picture size out of range");
		}
		// The margin is 525 pixels, so a picture 320 wide may have a frame up to 845 wide.
		if (theoraInfo.frame_width > theoraInfo.pic_width + maxFrameMargin ||
			theoraInfo.frame_height > theoraInfo.pic_height + maxFrameMargin) {
			Fail("the frame is far larger than its picture (a damaged header)");
		}
		framesPerSecond = theoraInfo.fps_denominator
			? static_cast<double>(theoraInfo.fps_numerator) / theoraInfo.fps_denominator
			: 0.0;
		// A zero denominator has become a rate of 0 and is refused here. 30000/1001, about 29.97,
		// passes.
		if (!(framesPerSecond >= minFramesPerSecond && framesPerSecond <= maxFramesPerSecond)) {
			Fail("frame rate out of range (0.1 to 1000 pictures a second)");
		}
		theoraDecoder = th_decode_alloc(&theoraInfo, theoraSetup);
		if (!theoraDecoder) {
			Fail("the Theora decoder refused the headers");
		}
		// Level 0 turns the decoder's post-processing off.
		int level = 0;
		th_decode_ctl(theoraDecoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
	}
	// The setup data is needed only to allocate the decoder; the null pointer keeps Cleanup from
	// freeing it a second time.
	if (theoraSetup) {
		th_setup_free(theoraSetup);
		theoraSetup = nullptr;
	}
	if (vorbisHeaders) {
		if (vorbis_synthesis_init(&vorbisDsp, &vorbisInfo) != 0) {
			Fail("the Vorbis decoder refused the headers");
		}
		// Each flag is set as soon as its object exists, so if the next step throws, Cleanup
		// clears exactly what was made.
		vorbisDspReady = true;
		if (vorbis_block_init(&vorbisDsp, &vorbisBlock) != 0) {
			Fail("the Vorbis decoder refused the headers");
		}
		vorbisBlockReady = true;
		sampleRate = static_cast<int32_t>(vorbisInfo.rate);
		channelCount = vorbisInfo.channels;
	}
	if (theoraHeaders) {
		pictureWidth = theoraInfo.pic_width;
		pictureHeight = theoraInfo.pic_height;
	}
	// Stored with release after the sizes and rates, so a thread that reads the flag with acquire
	// sees those values complete.
	hasVideo.store(theoraHeaders != 0, std::memory_order_release);
	hasAudio.store(vorbisHeaders != 0, std::memory_order_release);
	decodingReady.exchange(1, std::memory_order_acq_rel);
}

// Decodes until the sound stream runs dry, holding the movie lock throughout. Samples waiting in
// the codec are taken before another packet is put in. When there are pictures, a dry sound stream
// does not ask for file data, as the picture stream sets the pace of reading.
bool decoder_s::StreamInAudio() {
	movieLock_s lock;
	while (!StopRequested() && vorbisHeaders) {
		float** pcm = nullptr;
		const int samples = vorbis_synthesis_pcmout(&vorbisDsp, &pcm);
		if (samples > 0) {
			const int32_t channels = vorbisInfo.channels;
			// Two bytes per sample and channel: 1024 stereo samples make 4096 bytes.
			const int32_t length = samples * channels * 2;
			uint8_t* bytes = new uint8_t[static_cast<size_t>(length)];
			// Taken before samplesDecoded grows, so it marks the start of the piece: after 44100
			// samples at 44100 Hz the next piece is stamped 1000 ms.
			const double time = sampleRate > 0 ? static_cast<double>(samplesDecoded) / sampleRate * 1000.0 : 0.0;
			uint8_t* out = bytes;
			for (int i = 0; i < samples; ++i) {
				for (int32_t c = 0; c < channels; ++c) {
					// Clamped: the codec may overshoot full scale, and the
					// product of an overshoot would wrap into a loud click.
					const float value = std::clamp(pcm[c][i], -1.0f, 1.0f);
					// Stored low byte first. A value of -0.5 becomes -16383, which is 0xC001,
					// written as 0x01 and then 0xC0.
					const int32_t sample = static_cast<int32_t>(value * 32767.0f);
					*out++ = static_cast<uint8_t>(sample & 0xff);
					*out++ = static_cast<uint8_t>((sample >> 8) & 0xff);
				}
			}
			// Tells the codec the samples are used; without it the next pass would be given the
			// same ones again.
			vorbis_synthesis_read(&vorbisDsp, samples);
			samplesDecoded += static_cast<uint64_t>(samples);
			audioFrame_s frame;
			frame.time = time;
			frame.length = length;
			frame.bytes = zoxSharedPtr<uint8_t>::FromArray(bytes);
			audioFrames.Insert(std::move(frame));
			audioFrameCount.fetch_add(1, std::memory_order_acq_rel);
			continue;
		}
		const int got = ogg_stream_packetout(&vorbisStream, &packet);
		if (got == 0) {
			return theoraHeaders == 0;
		}
		// A gap or a packet the codec refuses is passed over, and decoding goes on with the next
		// one.
		if (got > 0 && vorbis_synthesis(&vorbisBlock, &packet) == 0) {
			vorbis_synthesis_blockin(&vorbisDsp, &vorbisBlock);
		}
	}
	return false;
}

bool decoder_s::StreamInVideo() {
	movieLock_s lock;
	const int got = ogg_stream_packetout(&theoraStream, &packet);
	if (got == 0) {
		return false;
	}
	if (got < 0) {
		return true; // a gap in the stream: nothing to queue, but the next packet is there
	}
	videoFrame_s frame;
	const size_t length = packet.bytes > 0 ? static_cast<size_t>(packet.bytes) : 0;
	// An empty packet is valid and repeats the last picture, so it is queued too, with one byte
	// allocated to give it a real pointer.
	uint8_t* copy = new uint8_t[length ? length : 1];
	if (length) {
		std::memcpy(copy, packet.packet, length);
	}
	frame.bytes = zoxSharedPtr<uint8_t>::FromArray(copy);
	// The packet's data belongs to the Ogg stream and may be overwritten by later pages, so the
	// fields are copied and the pointer is then turned to the frame's own bytes.
	frame.packet = packet;
	frame.packet.packet = copy;
	frame.packet.bytes = static_cast<long>(length);
	videoPackets.Insert(std::move(frame));
	videoPacketCount.fetch_add(1, std::memory_order_acq_rel);
	return true;
}

bool decoder_s::ReadMoreDataUntilEOS(zoxTheoraMovieFile& file) {
	// Pages the header reading left in the sync layer come first: the last
	// chunk of a short file may hold the whole movie.
	if (FeedBufferedPages()) {
		return false;
	}
	const int read = file.ReadOggData(&sync);
	if (read == 0) {
		return true;
	}
	if (read < 0) {
		Fail("the movie file could not be read");
	}
	// A page can be larger than one chunk, so this may feed nothing; the caller then finds its
	// stream still dry and reads again on the next pass.
	FeedBufferedPages();
	return false;
}

bool decoder_s::FeedBufferedPages() {
	bool fed = false;
	while (!StopRequested()) {
		// A negative result means bytes were skipped to find the next page; the loop simply asks
		// again.
		const int got = ogg_sync_pageout(&sync, &page);
		if (got == 0) {
			break;
		}
		if (got > 0) {
			FeedPage();
			fed = true;
		}
	}
	return fed;
}

// Undoes whatever part of the setup was reached, so it fits a failure at any step, and a second
// call merely sets the stop flag again. The Vorbis block goes before the synthesis state and that
// before the info, since each refers to the next.
void decoder_s::Cleanup() {
	if (codecStateReady) {
		if (theoraDecoder) {
			th_decode_free(theoraDecoder);
			theoraDecoder = nullptr;
		}
		if (theoraSetup) {
			th_setup_free(theoraSetup);
			theoraSetup = nullptr;
		}
		if (vorbisBlockReady) {
			vorbis_block_clear(&vorbisBlock);
			vorbisBlockReady = false;
		}
		if (vorbisDspReady) {
			vorbis_dsp_clear(&vorbisDsp);
			vorbisDspReady = false;
		}
		if (theoraHeaders) {
			// A nonzero count means ReadStreamInfo handed this stream its buffers; otherwise there
			// is nothing to clear.
			ogg_stream_clear(&theoraStream);
		}
		if (vorbisHeaders) {
			ogg_stream_clear(&vorbisStream);
		}
		theoraHeaders = vorbisHeaders = 0;
		th_info_clear(&theoraInfo);
		th_comment_clear(&theoraComment);
		vorbis_comment_clear(&vorbisComment);
		vorbis_info_clear(&vorbisInfo);
		ogg_sync_clear(&sync);
		codecStateReady = false;
	}
	RequestStop();
}

// A full block is queued when further bytes arrive, not at the moment it fills. From an empty
// staging block, 10000 bytes queue two blocks and leave 1808 behind, while exactly 4096 queue
// none. The remainder, full or partial, stays in staging for the consumer to collect at the end.
void decoder_s::PushAudioToQueue(const uint8_t* bytes, int32_t length) {
	if (length <= 0) {
		return;
	}
	int32_t offset = 0;
	while (offset < length) {
		if (staging.filled == audioPlaybackBuffer_s::SIZE) {
			playbackBlocks.Insert(staging);
			playbackBlockCount.fetch_add(1, std::memory_order_acq_rel);
			// Cleared so that a last, partly filled block ends in silence rather than in old
			// sound.
			std::memset(staging.data, 0, sizeof(staging.data));
			staging.filled = 0;
		}
		const int32_t room = audioPlaybackBuffer_s::SIZE - static_cast<int32_t>(staging.filled);
		const int32_t count = std::min(room, length - offset);
		std::memcpy(staging.data + staging.filled, bytes + offset, static_cast<size_t>(count));
		staging.filled += static_cast<uint64_t>(count);
		offset += count;
	}
}

// Reads the file when the stream that sets the pace is dry: pictures if there are any, otherwise
// sound. A stop returns false, leaving the caller to test for it.
bool decoder_s::StreamPass(zoxTheoraMovieFile& file) {
	bool need = StreamInAudio();
	if (!StopRequested() && theoraHeaders) {
		const bool moved = StreamInVideo();
		need = need || !moved;
	}
	if (need && !StopRequested()) {
		return ReadMoreDataUntilEOS(file);
	}
	return false;
}

bool decoder_s::RunStream(zoxTheoraMovieFile& file) {
	InitCodecState();
	failure = zoxStr();
	if (file.Size() == 0) {
		failure = file.IsOpen() ? "the file is empty" : "the file was not found";
		error.store(true);
	} else {
		try {
			ReadStreamInfo(file);
			ReadStreamPackets(file);
			SetupDecoding();
			bool end = false;
			for (;;) {
				// Tested at the top, so a stop and the end of the file leave the same way, both
				// marking the end as reached.
				if (StopRequested() || end) {
					endReached.store(true, std::memory_order_release);
					break;
				}
				end = StreamPass(file);
			}
		} catch (const zoxException& reason) {
			// A movie skipped while its headers were read ends as a skip does
			// later on: the viewer asked for it, nothing went wrong.
			if (!StopRequested()) {
				failure = reason.GetMessage();
				error.store(true);
			}
		} catch (const std::bad_alloc&) {
			failure = "out of memory";
			error.store(true);
		}
	}
	// The consumers take what is queued; the last of it ends the movie.
	const auto over = [this] { return StopRequested() || error.load(); };
	if (hasVideo.load()) {
		// The count is asked instead of the queue, which belongs to its consumer. A stop or an
		// error ends the wait with packets still queued.
		NapUntil([&] { return over() || videoPacketCount.load() == 0; });
	}
	// Hooked sound is over only once the device has taken its last, partly
	// filled block as well, which the sound thread says.
	if (hasAudio.load()) {
		NapUntil([&] {
			return over() || (audioFrameCount.load() == 0 && playbackBlockCount.load() == 0 &&
								 (!soundHooked.load() || soundDrained.load()));
		});
	}
	// Taken so that the codec state is not freed while another holder of the movie lock is still
	// using the decoder.
	movieLock_s lock;
	Cleanup();
	file.Close();
	return error.load();
}

bool decoder_s::StreamMovie(const char* path) {
	zoxTheoraMovieFile file;
	const zoxStr name = zoxStr::FormatPath(path);
	if (!file.OpenFile(name.c_str())) {
		zoxPlatform::Warn("zoxTheoraMovieFile::OpenTheoraFile: Could not open file '%s'\n", path);
	} else if (file.Size() == 0) {
		zoxPlatform::Warn("zoxTheoraMovieFile::OpenTheoraFile: Bad data size\n");
	}
	// Runs even when the open failed: with a size of 0 it sets the failure text, the error flag
	// and the stop flag, so the player learns of it as of any other failure.
	return RunStream(file);
}

movieSummary_s decoder_s::DecodeAll(const uint8_t* bytes, size_t size, const moviePictureVisitor_t& visitor) {
	zoxTheoraMovieFile file;
	file.OpenMemory(bytes, size);
	return DecodeOpened(file, visitor);
}

movieSummary_s decoder_s::DecodeFile(const char* path, const moviePictureVisitor_t& visitor) {
	zoxTheoraMovieFile file;
	if (!file.OpenFile(path)) {
		movieSummary_s summary;
		summary.error = "the file cannot be opened";
		return summary;
	}
	movieSummary_s summary = DecodeOpened(file, visitor);
	file.Close();
	return summary;
}

// Uses a decoder of its own and empties both queues after each pass, so little is held at once. A
// failure part way keeps the figures gathered so far beside the error text.
movieSummary_s decoder_s::DecodeOpened(zoxTheoraMovieFile& file, const moviePictureVisitor_t& visitor) {
	movieSummary_s summary;
	decoder_s decoder;
	decoder.InitCodecState();
	try {
		if (file.Size() == 0) {
			Fail("empty file");
		}
		decoder.ReadStreamInfo(file);
		decoder.ReadStreamPackets(file);
		decoder.SetupDecoding();
		summary.hasVideo = decoder.hasVideo.load();
		summary.hasAudio = decoder.hasAudio.load();
		summary.width = decoder.pictureWidth;
		summary.height = decoder.pictureHeight;
		summary.framesPerSecond = decoder.framesPerSecond;
		summary.sampleRate = decoder.sampleRate;
		summary.channels = decoder.channelCount;
		bool end = false;
		while (!end) {
			end = decoder.StreamPass(file);
			videoFrame_s video;
			while (decoder.videoPackets.Release(video)) {
				decoder.videoPacketCount.fetch_sub(1);
				// Ogg gives a position only to the last packet that ends on a page; the others
				// carry -1, and the decoder counts on by itself.
				if (video.packet.granulepos >= 0) {
					th_decode_ctl(decoder.theoraDecoder, TH_DECCTL_SET_GRANPOS, &video.packet.granulepos,
						sizeof(video.packet.granulepos));
				}
				ogg_int64_t granule = 0;
				const int result = th_decode_packetin(decoder.theoraDecoder, &video.packet, &granule);
				// A repeat counts as a frame but not as a picture: ten packets with two repeats
				// give 10 frames and 8 pictures. Packets that fail to decode count as neither.
				if (result != 0 && result != TH_DUPFRAME) {
					continue;
				}
				++summary.frames;
				summary.lastPictureTime = th_granule_time(decoder.theoraDecoder, granule);
				if (result == 0) {
					++summary.pictures;
					th_ycbcr_buffer planes;
					if (visitor && th_decode_ycbcr_out(decoder.theoraDecoder, planes) == 0) {
						// The planes point into the decoder's own memory, so a visitor that wants
						// to keep a picture must copy it before returning.
						visitor(planes, decoder.theoraInfo);
					}
				}
			}
			audioFrame_s audio;
			while (decoder.audioFrames.Release(audio)) {
				decoder.audioFrameCount.fetch_sub(1);
				summary.audioBytes += static_cast<uint64_t>(audio.length);
			}
		}
	} catch (const zoxException& failure) {
		summary.error = failure.GetMessage();
	} catch (const std::bad_alloc&) {
		summary.error = "out of memory";
	}
	// Placed after the handlers so that the codec state is released on success and on a caught
	// failure alike.
	decoder.Cleanup();
	return summary;
}
