// Movie sound: voice 0 lent to the playing movie, fed by "zthread_movie_audio"
// from the movie player's 4096-byte blocks through four OpenAL buffers.
#include "audio/openal/zoxAudioOAL.h"

#include "audio/zoxMusic.h"
#include "core/zoxCvar.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxMoviePlayer.h"

#include <AL/al.h>

namespace {

// The absolute-coordinates switch of older OpenAL headers; still accepted.
constexpr ALenum sourceAbsolute = 0x201;

}

uint32_t zoxAudioOAL::m_movieAudioBuffers[MOVIE_AUDIO_BUFFERS] = {};
int zoxAudioOAL::m_movieAudioSampleRate = 0;
int zoxAudioOAL::m_movieAudioChannels = 0;
std::atomic<bool> zoxAudioOAL::m_bShutdownThread{false};
zoxPlatformThread::threadHandle_t zoxAudioOAL::m_pMovieAudioThread = nullptr;
zoxPlatformThread::mutexHandle_t zoxAudioOAL::m_movieAudioMutex = nullptr;
zoxAudioSourceOAL* zoxAudioOAL::m_pMovieAudioSource = nullptr;
std::atomic<bool> zoxAudioOAL::m_bMovieSoundPlaying{false};

bool zoxAudioOAL::MovieSoundPlaying() const {
	return m_bMovieSoundPlaying.load();
}

bool zoxAudioOAL::HookToMovieAudioStream(int sampleRate, int channels) {
	// Blocks of more than two interleaved channels would play as noise in
	// either format: such a movie plays silent instead.
	if (!m_bInitialised || m_iSourceCount == 0 || !zox::cMoviePlayer || sampleRate <= 0 || channels < 1 ||
		channels > 2) {
		return false;
	}
	if (m_pMovieAudioThread) {
		UnHookMovieAudioStream();
	}
	if (!m_movieAudioMutex) {
		m_movieAudioMutex = zoxPlatform::cThread->AllocMutex();
	}
	zoxAudioSourceOAL& voice = m_sources[0];
	voice.Stop();
	voice.Free();
	voice.ClearEffect();

	ALuint buffers[MOVIE_AUDIO_BUFFERS] = {};
	alGenBuffers(MOVIE_AUDIO_BUFFERS, buffers);
	for (int i = 0; i < MOVIE_AUDIO_BUFFERS; ++i) {
		m_movieAudioBuffers[i] = buffers[i];
	}

	voice.m_fVolume = snd_musicvolume.GetFloat();
	voice.m_fVolumeFactor = 1.0f;
	voice.m_fPitch = 1.0f;
	voice.m_bLooping = false;
	voice.m_bVoice = false;
	voice.m_bInUse = true;
	voice.m_bPlaying = true;
	voice.m_lock = m_movieAudioMutex;
	voice.m_origin = zoxVec3(0.0f, 0.0f, 0.0f);

	m_movieAudioSampleRate = sampleRate;
	m_movieAudioChannels = channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;

	const ALuint source = voice.SourceName();
	alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
	alSourcei(source, sourceAbsolute, 0);
	alSourcei(source, AL_LOOPING, AL_FALSE);
	alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	alSourcef(source, AL_GAIN, voice.m_fVolume);

	m_pMovieAudioSource = &voice;
	// Cleared before the thread exists, so an unhook that comes before the
	// thread's first pass is not forgotten.
	m_bShutdownThread.store(false);
	m_bMovieSoundPlaying.store(true);
	m_pMovieAudioThread = zoxPlatform::cThread->CreateThread("zthread_movie_audio", nullptr, &MovieAudioThread);
	if (!m_pMovieAudioThread) {
		zoxPlatform::cApp->Warning("zoxAudioOAL::PlayMusic: Failed to create movie audio thread");
		m_bMovieSoundPlaying.store(false);
		voice.Stop();
		voice.Free();
		voice.m_lock = nullptr;
		m_pMovieAudioSource = nullptr;
		alDeleteBuffers(MOVIE_AUDIO_BUFFERS, buffers);
		return false;
	}
	zoxPlatform::cThread->SetThreadPriority(m_pMovieAudioThread, zoxPlatformThread::THREAD_PRIORITY_NORMAL);
	return true;
}

void zoxAudioOAL::UnHookMovieAudioStream() {
	if (!m_pMovieAudioThread) {
		return;
	}
	zoxPlatform::cThread->LockMutex(m_movieAudioMutex, false);
	m_bShutdownThread.store(true);
	m_sources[0].Stop();
	zoxPlatform::cThread->UnlockMutex(m_movieAudioMutex);
	zoxPlatform::cThread->WaitThread(m_pMovieAudioThread, nullptr);
	m_sources[0].Free();
	m_sources[0].m_lock = nullptr;
	m_pMovieAudioSource = nullptr;
	m_pMovieAudioThread = nullptr;
	m_bMovieSoundPlaying.store(false);
	ALuint buffers[MOVIE_AUDIO_BUFFERS];
	for (int i = 0; i < MOVIE_AUDIO_BUFFERS; ++i) {
		buffers[i] = m_movieAudioBuffers[i];
		m_movieAudioBuffers[i] = 0;
	}
	alDeleteBuffers(MOVIE_AUDIO_BUFFERS, buffers);
}

bool zoxAudioOAL::QueueMovieBlock(uint32_t buffer, bool stopAtEnd) {
	bool finished = false;
	const unsigned char* block = zox::cMoviePlayer->GetAudioBufferInQueue(finished);
	if (stopAtEnd && finished) {
		return false;
	}
	ALuint name = buffer;
	alBufferData(name, m_movieAudioChannels, block, zoxMoviePlayer::AUDIO_BLOCK_SIZE, m_movieAudioSampleRate);
	alSourceQueueBuffers(m_pMovieAudioSource->SourceName(), 1, &name);
	return true;
}

int zoxAudioOAL::MovieAudioThread(void*) {
	zoxPlatformThread& threads = *zoxPlatform::cThread;
	// Once the movie's last block is queued, the blocks before it still play
	// out: stopping the voice then would cut the sound's last part (four
	// blocks, a fifth of a second at 22 kHz stereo). The wait is bounded by
	// their length and a little more, for a device that stalls.
	bool ending = false;
	uint64_t endBy = 0;
	for (;;) {
		zoxPlatform::cTimer->Sleep(1);
		threads.LockMutex(m_movieAudioMutex, false);
		if (m_bShutdownThread.load() || !m_pMovieAudioSource) {
			break;
		}
		zoxAudioSourceOAL& voice = *m_pMovieAudioSource;
		const ALuint source = voice.SourceName();
		if (!voice.InUse()) {
			// Heard to its end: nothing more until the unhook.
			m_bMovieSoundPlaying.store(false);
			threads.UnlockMutex(m_movieAudioMutex);
			continue;
		}
		if (ending) {
			ALint state = AL_STOPPED;
			alGetSourcei(source, AL_SOURCE_STATE, &state);
			if (state != AL_PLAYING || zoxPlatform::cTimer->GetMilliseconds() >= endBy) {
				voice.Stop();
				voice.Free();
				m_bMovieSoundPlaying.store(false);
			}
			threads.UnlockMutex(m_movieAudioMutex);
			continue;
		}
		ALint processed = 0;
		alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
		if (processed > 0) {
			for (ALint i = 0; i < processed; ++i) {
				ALuint buffer = 0;
				alSourceUnqueueBuffers(source, 1, &buffer);
				if (!QueueMovieBlock(buffer, true)) {
					// The movie's sound is over once what is queued has played.
					const int frameBytes = m_movieAudioChannels == AL_FORMAT_STEREO16 ? 4 : 2;
					const uint64_t queuedMs = static_cast<uint64_t>(MOVIE_AUDIO_BUFFERS) *
						zoxMoviePlayer::AUDIO_BLOCK_SIZE * 1000u /
						static_cast<uint64_t>(frameBytes * (m_movieAudioSampleRate > 0 ? m_movieAudioSampleRate : 1));
					ending = true;
					endBy = zoxPlatform::cTimer->GetMilliseconds() + queuedMs + 250;
					break;
				}
			}
		} else {
			ALint queued = 0;
			ALint state = AL_STOPPED;
			alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
			alGetSourcei(source, AL_SOURCE_STATE, &state);
			if (state == AL_PLAYING) {
			} else if (queued == MOVIE_AUDIO_BUFFERS) {
				alSourcePlay(source);
			} else if ((state == AL_INITIAL || state == AL_STOPPED) && queued == 0) {
				for (int i = 0; i < MOVIE_AUDIO_BUFFERS; ++i) {
					QueueMovieBlock(m_movieAudioBuffers[i], false);
				}
			}
		}
		// A voice that ran dry as the sound ended has heard its blocks:
		// playing it again would repeat them from the queue's start.
		ALint state = AL_STOPPED;
		alGetSourcei(source, AL_SOURCE_STATE, &state);
		if (state != AL_PLAYING && !ending) {
			alSourcePlay(source);
		}
		threads.UnlockMutex(m_movieAudioMutex);
	}
	threads.UnlockMutex(m_movieAudioMutex);
	zoxPlatform::cTimer->Sleep(100);
	return 0;
}
