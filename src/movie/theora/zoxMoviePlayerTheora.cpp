#include "movie/theora/zoxMoviePlayerTheora.h"
#include "movie/theora/zoxMovieRegister.h"

#include "audio/zoxAudio.h"
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxParallelJobManager.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <cstring>
#include <new>

zoxMoviePlayerTheora moviePlayerLocal;

namespace {

zoxShader g_cYUVShader("progs/yuvMovieDisplay");


// One row copy of a picture: 40 bytes from the player's row-job allocator,
// returned by the job itself.
struct rowJob_s {
	int32_t sourceStride;
	int32_t row;
	uint8_t* destination;
	const uint8_t* sourceBase;
	int32_t byteCount;
	zoxLockFreeFixedSizeAllocator<40>* allocator;
};
static_assert(sizeof(rowJob_s) == 40, "a row job fills one allocator block");

void CopyRow(void* data) {
	rowJob_s* job = static_cast<rowJob_s*>(data);
	std::memcpy(job->destination, job->sourceBase + static_cast<ptrdiff_t>(job->row) * job->sourceStride,
		static_cast<size_t>(job->byteCount));
	zoxLockFreeFixedSizeAllocator<40>* allocator = job->allocator;
	job->~rowJob_s();
	allocator->Free(job);
}

}

zoxMoviePlayerTheora::~zoxMoviePlayerTheora() {
	Abort();
}

zoxStr zoxMoviePlayerTheora::MovieFileName(const char* path) {
	zoxStr name(path ? path : "");
	const char* text = name.c_str();
	const char* slash = std::strrchr(text, '/');
	const char* backslash = std::strrchr(text, '\\');
	const char* folderEnd = slash > backslash ? slash : backslash;
	const char* dot = std::strrchr(text, '.');
	if (dot && (!folderEnd || dot > folderEnd)) {
		name = zoxStr(text, 0, static_cast<int>(dot - text));
	}
	name += ".ogv";
	return name;
}

// The window closed while a start-up movie plays: the player asked to quit,
// so neither this movie nor the next holds the program up.
bool zoxMoviePlayerTheora::QuitAskedFor() {
	// A termination signal counts at once, even where no input service
	// would hand it on as the window's close.
	return (zox::cEngine != nullptr && zox::cEngine->CloseRequested()) || zoxPlatformApp::IsEndRequested();
}

bool zoxMoviePlayerTheora::SkipsMovie(int32_t type, int32_t key) {
	if (type == inputEvent_s::CONTROLLER_DOWN) {
		return true;
	}
	return type == inputEvent_s::KEY_DOWN && (key == KEY_ENTER || key == KEY_ESCAPE || key == KEY_SPACE);
}

void zoxMoviePlayerTheora::StartVideoStream(const char* path) {
	if (m_bPlaying || QuitAskedFor()) {
		return;
	}
	m_name = MovieFileName(path);
	m_bVideoStarted = false;
	m_bHooked = false;
	m_bHookFailed = false;
	m_bSoundFinished.store(false);
	m_decodeTime = 0.0;
	m_conversionTicks = 0;
	m_decoder.Reset();
	m_bPlaying = true;
	if (zox::cJobManager) {
		m_pJobList = zox::cJobManager->AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM,
			zoxParallelJobList::UNLIMITED_JOBS, 0);
	}
	decoder_s* decoder = &m_decoder;
	const zoxStr name = m_name;
	m_streamFuture = zoxAsync([decoder, name]() { return decoder->StreamMovie(name.c_str()); });

	MainStreamLoop();

	if (m_streamFuture.Get()) {
		zoxPlatform::cApp->Warning("zoxMoviePlayerTheora::StartVideoStream: An error occured while playing %s.\n",
			m_name.c_str());
		// The stream thread has ended: its reason is settled.
		zoxPlatform::cApp->Warning("The movie was refused: %s\n",
			m_decoder.failure.IsEmpty() ? "an internal error during video streaming" : m_decoder.failure.c_str());
	}
	Release();
}

void zoxMoviePlayerTheora::Release() {
	if (m_pJobList) {
		m_pJobList->Wait();
	}
	delete[] m_pStaging;
	m_pStaging = nullptr;
	m_yTexture = nullptr;
	m_cbTexture = nullptr;
	m_crTexture = nullptr;
	if (m_pJobList && zox::cJobManager) {
		zox::cJobManager->FreeJobList(m_pJobList);
	}
	m_pJobList = nullptr;
	m_rowJobs.Clear();
	m_streamFuture = zoxFuture<bool>();
	m_bVideoStarted = false;
	m_bPlaying = false;
}

void zoxMoviePlayerTheora::Abort() {
	if (!m_bPlaying) {
		return;
	}
	m_decoder.RequestStop();
	UnHook();
	if (m_streamFuture.IsValid()) {
		m_streamFuture.Get();
	}
	Release();
}

void zoxMoviePlayerTheora::Hook() {
	if (m_bHooked || m_bHookFailed) {
		return;
	}
	// More channels would play as noise in either device format.
	if (m_decoder.channelCount > 2) {
		zoxPlatform::cApp->Warning("The sound of %s has %i channels; only mono and stereo play: the movie plays silent\n",
			m_name.c_str(), m_decoder.channelCount);
		m_bHookFailed = true;
		return;
	}
	// Said before the device's thread can take the last block.
	m_decoder.soundHooked.store(true);
	if (zox::cAudio && zox::cAudio->HookToMovieAudioStream(m_decoder.sampleRate, m_decoder.channelCount)) {
		m_bHooked = true;
	} else {
		m_decoder.soundHooked.store(false);
		m_bHookFailed = true;
	}
}

void zoxMoviePlayerTheora::UnHook() {
	if (m_bHooked && zox::cAudio) {
		zox::cAudio->UnHookMovieAudioStream();
	}
	m_bHooked = false;
}

void zoxMoviePlayerTheora::StartPicture() {
	if (!m_decoder.hasVideo.load()) {
		return;
	}
	const int width = static_cast<int>(m_decoder.pictureWidth);
	const int height = static_cast<int>(m_decoder.pictureHeight);
	delete[] m_pStaging;
	m_pStaging = new (std::nothrow) uint8_t[static_cast<size_t>(width) * height * 2]();
	zoxRHIState* state = zoxRHI::cState;
	if (!m_pStaging || !state) {
		return;
	}
	const uint8_t* chroma = m_pStaging + static_cast<size_t>(width) * height;
	m_yTexture = state->Allocate2DTexture(m_pStaging, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_R8, 0, width, height, 1, 1);
	m_cbTexture =
		state->Allocate2DTexture(chroma, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_R8, 0, width >> 1, height >> 1, 1, 1);
	m_crTexture =
		state->Allocate2DTexture(chroma, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR, RPF_R8, 0, width >> 1, height >> 1, 1, 1);
}

void zoxMoviePlayerTheora::MainStreamLoop() {
	m_startTime = zoxPlatform::cTimer->GetMilliseconds();
	if (m_decoder.StopRequested()) {
		return;
	}
	// Said when the first picture shows and when the movie ends, so that
	// whoever watches the output knows what the screen holds.
	bool cut = false;
	while (!m_decoder.error.load()) {
		if (zoxPlatform::cInput) {
			zoxPlatform::cInput->PollInput();
			inputEvent_s event;
			while (zoxPlatform::cInput->FetchEvent(event)) {
				if (SkipsMovie(event.type, event.data1)) {
					m_decoder.RequestStop();
					cut = true;
				}
			}
		}
		if (QuitAskedFor()) {
			m_decoder.RequestStop();
			cut = true;
		}
		if (!m_bHooked && !m_bHookFailed && m_decoder.hasAudio.load() && m_decoder.audioFrameCount.load() > 0) {
			Hook();
		}
		// The stream ends (and with it the movie) once the device has played
		// the last block it was given, not when it took it.
		if (m_bHooked && SoundOver()) {
			m_decoder.soundDrained.store(true);
		}
		if (m_decoder.decodingReady.load() == 1) {
			StartPicture();
			m_decoder.decodingReady.store(0);
			m_bVideoStarted = true;
			zoxPlatform::Print("Playing %s\n", m_name.c_str());
		} else if (m_bVideoStarted) {
			ProcessNextVideoFrame();
			if (zoxRHI::cState) {
				zoxRHI::cState->StartFrame();
				DrawVideoStream();
				zoxRHI::cState->ForcePipelineSync();
				zoxRHI::cState->EndFrame();
				zoxRHI::cState->SwapBuffers();
			}
		} else {
			// The headers are still being read (a few milliseconds): give the
			// processor away without letting the movie's clock run on a nap.
			zoxPlatform::cTimer->Sleep(0);
		}
		if (m_decoder.StopRequested()) {
			break;
		}
	}
	UnHook();
	if (m_bVideoStarted && !m_decoder.error.load()) {
		zoxPlatform::Print(cut ? "%s stopped\n" : "%s played to its end\n", m_name.c_str());
	}
}

void zoxMoviePlayerTheora::ProcessNextVideoFrame() {
	movieLock_s lock;
	decoder_s& d = m_decoder;
	if (d.StopRequested() || d.error.load()) {
		return;
	}
	if (!d.theoraDecoder) {
		// Sound without pictures ends with its sound; sound nobody hears ends at once.
		if (d.endReached.load() && SoundOver()) {
			d.RequestStop();
		}
		return;
	}
	const bool soundSync = m_bHooked;
	if (d.videoPacketCount.load() > 0) {
		bool decoded = false;
		videoFrame_s frame;
		while (d.videoPacketCount.load() > 0 && !d.StopRequested()) {
			const bool ahead = d.videoClock.load() > d.audioClock.load();
			// Sound still to be heard: queued, or not decoded yet.
			const bool soundWaiting =
				d.audioFrameCount.load() > 0 || d.playbackBlockCount.load() > 0 || !d.endReached.load();
			if (soundSync && ahead && soundWaiting) {
				break;
			}
			// A movie with sound that is not hooked yet (its first sound is
			// still being decoded, or the hook comes at the next pass): the
			// picture waits for it rather than start on its own clock.
			const bool soundQueued = d.audioFrameCount.load() > 0 || !d.endReached.load();
			const bool soundToCome = d.hasAudio.load() && !m_bHooked && !m_bHookFailed && soundQueued;
			if (soundToCome && ahead) {
				break;
			}
			const uint64_t now = zoxPlatform::cTimer->GetMilliseconds() - m_startTime;
			if (now < d.videoClock.load()) {
				if (!decoded) {
					zoxPlatform::cTimer->Sleep(1);
				}
				break;
			}
			if (!d.videoPackets.Release(frame)) {
				break; // counted but not linked in yet
			}
			d.videoPacketCount.fetch_sub(1);
			if (frame.packet.granulepos >= 0) {
				th_decode_ctl(d.theoraDecoder, TH_DECCTL_SET_GRANPOS, &frame.packet.granulepos,
					sizeof(frame.packet.granulepos));
			}
			ogg_int64_t granule = 0;
			const int result = th_decode_packetin(d.theoraDecoder, &frame.packet, &granule);
			if (result == 0 || result == TH_DUPFRAME) {
				// A repeated picture still takes its time on screen.
				const double seconds = th_granule_time(d.theoraDecoder, granule);
				d.videoClock.store(seconds > 0.0 ? static_cast<uint32_t>(seconds * 1000.0) : 0);
				decoded = decoded || result == 0;
			}
		}
		if (decoded) {
			th_ycbcr_buffer planes;
			if (th_decode_ycbcr_out(d.theoraDecoder, planes) == 0) {
				DecodeVideoFrame(planes);
			}
		}
	} else if (d.endReached.load() && SoundOver()) {
		d.RequestStop();
	}
}

bool zoxMoviePlayerTheora::SoundOver() const {
	const decoder_s& d = m_decoder;
	if (!d.hasAudio.load() || m_bHookFailed) {
		return true;
	}
	if (m_bHooked) {
		// The device still plays the blocks it had queued when the last was
		// handed over: unhooking now would cut them.
		return m_bSoundFinished.load() && !(zox::cAudio && zox::cAudio->MovieSoundPlaying());
	}
	// Not hooked yet: the stream thread may have decoded the sound since this
	// pass looked for it, and the hook comes at the next pass. Only a movie
	// whose whole stream held no sound has none to wait for (the caller saw
	// the end first, so every frame is counted).
	return d.audioFrameCount.load() == 0;
}

void zoxMoviePlayerTheora::DecodeVideoFrame(const th_ycbcr_buffer& planes) {
	if (!m_pStaging) {
		return;
	}
	zoxPlatformTimer& timer = *zoxPlatform::cTimer;
	m_conversionStart = timer.GetPerformanceCounter();
	const int32_t w = static_cast<int32_t>(m_decoder.pictureWidth);
	const int32_t h = static_cast<int32_t>(m_decoder.pictureHeight);
	const int32_t x = static_cast<int32_t>(m_decoder.theoraInfo.pic_x);
	const int32_t y = static_cast<int32_t>(m_decoder.theoraInfo.pic_y);
	const auto addRow = [this](const th_img_plane& plane, const uint8_t* base, int32_t row, uint8_t* destination,
							int32_t count) {
		void* block = m_rowJobs.Allocate();
		rowJob_s* job = new (block) rowJob_s{plane.stride, row, destination, base, count, &m_rowJobs};
		if (m_pJobList) {
			m_pJobList->AddJob(&CopyRow, job);
		} else {
			CopyRow(job);
		}
	};
	const th_img_plane& yPlane = planes[0];
	const uint8_t* yBase = yPlane.data + (x & ~1) + static_cast<ptrdiff_t>(y & ~1) * yPlane.stride;
	for (int32_t row = 0; row < h; ++row) {
		addRow(yPlane, yBase, row, m_pStaging + static_cast<size_t>(row) * w, w);
	}
	const size_t cbOffset = static_cast<size_t>(w) * h;
	const size_t crOffset = cbOffset + static_cast<size_t>(h / 2) * (w / 2);
	const uint8_t* cbBase = planes[1].data + x / 2 + static_cast<ptrdiff_t>(y / 2) * planes[1].stride;
	const uint8_t* crBase = planes[2].data + x / 2 + static_cast<ptrdiff_t>(y / 2) * planes[2].stride;
	for (int32_t row = 0; row < h / 2; ++row) {
		addRow(planes[1], cbBase, row, m_pStaging + cbOffset + static_cast<size_t>(row) * (w / 2), w / 2);
		addRow(planes[2], crBase, row, m_pStaging + crOffset + static_cast<size_t>(row) * (w / 2), w / 2);
	}
	if (m_pJobList) {
		m_pJobList->Submit();
	}
	m_conversionTicks += timer.GetPerformanceCounter() - m_conversionStart;
	if (m_pJobList) {
		m_pJobList->Wait();
	}
	if (m_yTexture.Get() && m_yTexture->Get2DTexture()) {
		m_yTexture->Get2DTexture()->UpdateRect(m_pStaging, 0, 0, w, h);
	}
	if (m_cbTexture.Get() && m_cbTexture->Get2DTexture()) {
		m_cbTexture->Get2DTexture()->UpdateRect(m_pStaging + cbOffset, 0, 0, w >> 1, h >> 1);
	}
	if (m_crTexture.Get() && m_crTexture->Get2DTexture()) {
		m_crTexture->Get2DTexture()->UpdateRect(m_pStaging + crOffset, 0, 0, w >> 1, h >> 1);
	}
	m_decodeTime = timer.MeasurePerformance(m_conversionTicks);
	m_conversionTicks = 0;
}

void zoxMoviePlayerTheora::DrawVideoStream() {
	zoxRHIState* state = zoxRHI::cState;
	state->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	state->ClearBuffer(zoxRHIState::BUFFER_COLOR);
	if (m_decoder.hasVideo.load() && m_yTexture.Get()) {
		state->SetActiveTexture(2);
		state->BindTexture(m_crTexture.Get());
		state->SetActiveTexture(1);
		state->BindTexture(m_cbTexture.Get());
		state->SetActiveTexture(0);
		state->BindTexture(m_yTexture.Get());
		if (zoxRHIShader* program = g_cYUVShader.GetProgram()) {
			program->Bind();
		}
		zoxRenderUtils::DrawScreenFixedRatioQuad(static_cast<float>(m_decoder.pictureWidth),
			static_cast<float>(m_decoder.pictureHeight), zoxColor::white);
	}
	zoxRenderUtils::ClearStatTexts();
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	if (developer.GetInt() == 1) {
		if (zox::cConsole) {
			zox::cConsole->Draw();
		}
		zoxRenderUtils::PrintStatsText("video time", "%f", m_decoder.videoClock.load() / 1000.0);
		zoxRenderUtils::PrintStatsText("audio time", "%f", m_decoder.audioClock.load() / 1000.0);
		zoxRenderUtils::PrintStatsText("video count", "%i", m_decoder.videoPacketCount.load());
		zoxRenderUtils::PrintStatsText("audio count", "%i", m_decoder.audioFrameCount.load());
		zoxRenderUtils::PrintStatsText("decode time", "%fms", m_decodeTime);
	}
	zoxRenderUtils::ProcessStatsText();
}

const unsigned char* zoxMoviePlayerTheora::GetAudioBufferInQueue(bool& finished) {
	static unsigned char buffer[AUDIO_BLOCK_SIZE];
	decoder_s& d = m_decoder;
	const bool hasVideo = d.hasVideo.load();
	const bool picturesDone = !hasVideo || (d.endReached.load() && d.videoPacketCount.load() == 0);
	finished = picturesDone && d.audioFrameCount.load() == 0 && d.playbackBlockCount.load() == 0 &&
		d.staging.filled == 0;
	if (finished) {
		m_bSoundFinished.store(true);
	}
	if (!hasVideo || m_bVideoStarted) {
		audioFrame_s frame;
		while (d.playbackBlockCount.load() == 0 && d.audioFrameCount.load() > 0 && d.audioFrames.Release(frame)) {
			d.audioFrameCount.fetch_sub(1);
			d.audioClock.store(frame.time > 0.0 ? static_cast<uint32_t>(frame.time) : 0);
			d.PushAudioToQueue(frame.bytes.Get(), frame.length);
		}
		// The sound's last, partly filled block is heard too, padded with silence.
		if (d.playbackBlockCount.load() == 0 && d.audioFrameCount.load() == 0 && d.endReached.load() &&
			d.staging.filled > 0) {
			d.playbackBlocks.Insert(d.staging);
			d.playbackBlockCount.fetch_add(1);
			std::memset(d.staging.data, 0, sizeof(d.staging.data));
			d.staging.filled = 0;
		}
		audioPlaybackBuffer_s block;
		if (d.playbackBlockCount.load() > 0 && d.playbackBlocks.Release(block)) {
			d.playbackBlockCount.fetch_sub(1);
			std::memcpy(buffer, block.data, sizeof(buffer));
			return buffer;
		}
	}
	std::memset(buffer, 0, sizeof(buffer));
	return buffer;
}

void zoxMovie::Register() {
	zox::cMoviePlayer = &moviePlayerLocal;
}
