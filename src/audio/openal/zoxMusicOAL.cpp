/*
 * Streams music from a compressed file or memory image through a ring of OpenAL buffers. Play
 * stops the old stream, opens a decoder and lets PrepPlayback start the thread, where
 * DecoderThread keeps passing buffers to QueueBuffer, which decodes through FillBuffer and queues
 * the result. The stop request ends that thread, whether Stop sets it or the decoder does at the
 * end of the stream. Only Stop joins the thread, and it closes the decoder after that, because the
 * thread uses the decoder without a lock. Volume and fades act on the source's gain alone and
 * leave the decoded samples untouched.
 */
#include "audio/openal/zoxMusicOAL.h"

#include "audio/zoxFlacDecoder.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"

#include <AL/al.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

zoxMusicOAL musicLocal;
zoxMusic* zox::cMusic = &musicLocal;

namespace {

// An Ogg Vorbis image in memory, as vorbisfile's data source.
struct memoryVorbis_s {
	// Allocated with new[]; MemoryClose releases it together with the record.
	uint8_t* data;
	int64_t size;
	// Stays within 0 to size: MemoryRead clamps to the bytes left and MemorySeek refuses anything
	// outside.
	int64_t position;
};

size_t MemoryRead(void* destination, size_t size, size_t count, void* source) {
	memoryVorbis_s* record = static_cast<memoryVorbis_s*>(source);
	// Widened before multiplying, so the product cannot wrap where size_t has 32 bits.
	const uint64_t wanted = static_cast<uint64_t>(size) * count;
	const uint64_t left = static_cast<uint64_t>(record->size - record->position);
	// With size 100 and position 90, a request for 4096 bytes yields 10, and the next one yields
	// 0, which vorbisfile takes as the end of the data.
	const size_t n = static_cast<size_t>(wanted < left ? wanted : left);
	if (n) {
		std::memcpy(destination, record->data + record->position, n);
	}
	record->position += static_cast<int64_t>(n);
	// This is a count of bytes, not of items; the two agree because vorbisfile reads with an item
	// size of 1.
	return n;
}

int MemorySeek(void* source, ogg_int64_t offset, int whence) {
	memoryVorbis_s* record = static_cast<memoryVorbis_s*>(source);
	int64_t position;
	switch (whence) {
	case SEEK_SET:
		position = offset;
		break;
	case SEEK_CUR:
		position = record->position + offset;
		break;
	case SEEK_END:
		// The offset is normally zero or negative here: size 100 and offset -10 give position 90.
		position = record->size + offset;
		break;
	default:
		return -1;
	}
	// The position just past the last byte is valid, since vorbisfile seeks to the end to learn
	// the length. A refused seek leaves the old position in place.
	if (position < 0 || position > record->size) {
		return -1;
	}
	record->position = position;
	return static_cast<int>(position);
}

// Reached through ov_clear once an open has succeeded; from then on the record and its data belong
// to the stream.
int MemoryClose(void* source) {
	memoryVorbis_s* record = static_cast<memoryVorbis_s*>(source);
	delete[] record->data;
	delete record;
	return 0;
}

long MemoryTell(void* source) {
	return static_cast<long>(static_cast<memoryVorbis_s*>(source)->position);
}

const ov_callbacks MemoryVorbisCallbacks = {MemoryRead, MemorySeek, MemoryClose, MemoryTell};

void TestMusic() {
	// The count includes the command's own name, so 2 means exactly one file.
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::Print("testmusic <file>\n");
		return;
	}
	zox::cMusic->Play(zoxStr(zox::cCommands->GetArgv(1)), true);
}

zoxCommandItem s_testMusic("testmusic", &TestMusic);

// Names reach this from level data and the console: none may leave the base folder.
bool StaysInBaseFolder(const zoxStr& name) {
	// Both kinds of slash are tested, because this runs before the name is normalised.
	if (name.IsEmpty() || name[0] == '/' || name[0] == '\\') {
		return false;
	}
	zoxStr normal(name);
	normal.NormalizeSlashes();
	const char* text = normal.c_str();
	for (const char* part = text; part;) {
		const char* slash = std::strchr(part, '/');
		const size_t length = slash ? static_cast<size_t>(slash - part) : std::strlen(part);
		// Only a whole part of two dots is refused: "music/../a.ogg" fails, while "music/..a.ogg"
		// passes because that part is 7 characters long.
		if (length == 2 && part[0] == '.' && part[1] == '.') {
			return false;
		}
		part = slash ? slash + 1 : nullptr;
	}
	return true;
}

}

zoxMusicOAL::~zoxMusicOAL() {
	// The player is static: at exit only a stream still open is closed; its thread was joined by Stop.
	if (!m_thread) {
		CloseStream();
	}
}

void zoxMusicOAL::Init() {
	alGenBuffers(bufferCount, m_buffers);
	alGenSources(1, &m_source);
	// A source fixed at the listener's own position, with no roll-off, sounds the same wherever
	// the listener moves.
	alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
	alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
	alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
	alSourcef(m_source, AL_GAIN, 1.0f);
	m_bFading = false;
	m_fFadeTotal = 1.0f;
	m_fFadeLeft = 0.0f;
	m_fFadeStartVolume = 1.0f;
	m_bInitialised = true;
}

void zoxMusicOAL::Shutdown() {
	if (!m_bInitialised) {
		return;
	}
	// Joins the decoder thread and detaches the buffers first; OpenAL does not delete a buffer
	// that a source still holds.
	Stop();
	alDeleteSources(1, &m_source);
	alDeleteBuffers(bufferCount, m_buffers);
	m_bInitialised = false;
	m_source = 0;
	std::memset(m_buffers, 0, sizeof(m_buffers));
}

// Opens the decoder that the extension calls for and returns 1, or 0 after a warning. It does not
// close an earlier stream, so CloseStream must have run before.
int zoxMusicOAL::OpenStream(const char* path) {
	// A file that is not there is said to be missing, not to be damaged.
	if (std::FILE* file = std::fopen(path, "rb")) {
		std::fclose(file);
	} else if (errno == ENOENT || errno == ENOTDIR) {
		zoxPlatform::Warn("File '%s' not found\n", path);
		return 0;
	}
	// The last dot of the whole path counts: "a.b/c" gives ".b/c", which matches neither extension
	// and is refused.
	const char* dot = std::strrchr(path, '.');
	const char* extension = dot ? dot : "";
	if (zoxStr::StrCaseCmp(extension, ".ogg") == 0) {
		m_bVorbis = true;
		if (ov_fopen(path, &m_vorbis) != 0) {
			zoxPlatform::Warn("File '%s' isn't ogg vorbis or is corrupt\n", path);
			return 0;
		}
		m_bVorbisOpen = true;
	} else if (zoxStr::StrCaseCmp(extension, ".flac") == 0) {
		m_bVorbis = false;
		m_pFlac = zoxFlacDecoder::Open(std::fopen(path, "rb"));
		if (!m_pFlac) {
			zoxPlatform::Warn("File '%s' failed to init decoder\n", path);
			return 0;
		}
	} else {
		zoxPlatform::Warn("File '%s' needs .ogg or .flac extension.\n", path);
		return 0;
	}
	m_bRewoundEmpty = false;
	m_bStopRequest.store(false);
	ReadStreamFormat();
	return 1;
}

// May be called repeatedly, as each decoder is closed only if open. It must not run while the
// decoder thread is alive.
void zoxMusicOAL::CloseStream() {
	if (m_bVorbisOpen) {
		ov_clear(&m_vorbis);
		m_bVorbisOpen = false;
	}
	if (m_pFlac) {
		zoxFlacDecoder::Close(m_pFlac);
		m_pFlac = nullptr;
	}
}

// Returns 1 once the thread is started, 0 when the name, the file or the thread fails, and -1
// before Init. The current music is stopped before the name is checked, so a refused name ends it
// too.
int zoxMusicOAL::Play(const zoxStr& name, bool loop) {
	if (!m_bInitialised) {
		return -1;
	}
	if (m_bPlaying) {
		Stop();
	}
	// A stream left open by a failed start is closed here.
	CloseStream();
	if (!StaysInBaseFolder(name)) {
		zoxPlatform::Warn("File '%s' is outside the base folder\n", name.c_str());
		return 0;
	}
	// The base folder may come with or without its closing slash.
	const char* base = zoxEngineCvars::BaseFolder();
	zoxStr path(base ? base : "");
	path.NormalizeSlashes();
	// The base "base" and the name "music/a.ogg" give "base/music/a.ogg". An empty base gets no
	// slash, which would make the path start at the root.
	if (!path.IsEmpty() && path[path.Length() - 1] != '/') {
		path += '/';
	}
	zoxStr file(name);
	path += file.NormalizeSlashes();
	if (!OpenStream(path.c_str())) {
		return 0;
	}
	return PrepPlayback(loop);
}

int zoxMusicOAL::Play(void* data, int size, bool loop) {
	// Null data is turned away before the current music is touched.
	if (!m_bInitialised || !data) {
		return -1;
	}
	if (m_bPlaying) {
		Stop();
	}
	if (!OpenMemory(data, size)) {
		return 0;
	}
	return PrepPlayback(loop);
}

int zoxMusicOAL::OpenMemory(void* data, int size) {
	CloseStream();
	// A negative size becomes an empty image, which the open below then rejects.
	memoryVorbis_s* record = new memoryVorbis_s{static_cast<uint8_t*>(data), size > 0 ? size : 0, 0};
	if (ov_open_callbacks(record, &m_vorbis, nullptr, 0, MemoryVorbisCallbacks) != 0) {
		// vorbisfile has not called close: the caller keeps the data.
		delete record;
		zoxPlatform::Warn("Data isn't ogg vorbis or is corrupt\n");
		return 0;
	}
	m_bVorbis = true;
	m_bVorbisOpen = true;
	m_bRewoundEmpty = false;
	m_bStopRequest.store(false);
	ReadStreamFormat();
	return 1;
}

int zoxMusicOAL::PrepPlayback(bool loop) {
	// Cleared before SetVolume, which leaves the gain alone during a fade.
	m_bFading = false;
	m_bLooping = loop;
	SetVolume(snd_musicvolume.GetFloat());
	// The loop flag and the cleared request must be in place before the thread starts, since it
	// reads both.
	m_bStopRequest.store(false);
	m_thread = zoxPlatform::cThread->CreateThread("music_thread", this, &zoxMusicOAL::ThreadEntry);
	if (!m_thread) {
		zoxPlatform::Warn("zoxMusicOAL::Play - Unable to create thread\n");
		return 0;
	}
	m_bPlaying = true;
	return 1;
}

int zoxMusicOAL::ThreadEntry(void* data) {
	static_cast<zoxMusicOAL*>(data)->DecoderThread();
	return 0;
}

void zoxMusicOAL::ReadStreamFormat() {
	if (m_bVorbis) {
		// The index -1 asks for the link being decoded at the moment.
		const vorbis_info* info = m_bVorbisOpen ? ov_info(&m_vorbis, -1) : nullptr;
		m_iChannels = info ? info->channels : 0;
		m_iRate = info ? static_cast<int>(info->rate) : 0;
	} else {
		m_iChannels = m_pFlac ? static_cast<int>(m_pFlac->Channels()) : 0;
		m_iRate = m_pFlac ? static_cast<int>(m_pFlac->SampleRate()) : 0;
	}
}

int zoxMusicOAL::DecoderThread() {
	// One block serves all buffers, because alBufferData copies the samples out before the next
	// fill.
	std::unique_ptr<uint8_t[]> scratch(new uint8_t[bufferSize]);
	ReadStreamFormat();
	// A short stream sets the stop request during this loop. What was queued up to then is still
	// started below and plays to its end after the thread has left.
	for (int i = 0; i < bufferCount && !m_bStopRequest.load(); ++i) {
		QueueBuffer(m_buffers[i], scratch.get(), bufferSize);
	}
	alSourcePlay(m_source);
	while (!m_bStopRequest.load()) {
		ALint processed = 0;
		alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
		for (; processed > 0 && !m_bStopRequest.load(); --processed) {
			ALuint buffer = 0;
			alSourceUnqueueBuffers(m_source, 1, &buffer);
			QueueBuffer(buffer, scratch.get(), bufferSize);
		}
		ALint state = AL_STOPPED;
		alGetSourcei(m_source, AL_SOURCE_STATE, &state);
		// Tests for stopped only, so a source paused by the game thread stays paused. A stopped
		// one ran out of buffers and is started again with the refilled ones.
		if (state == AL_STOPPED) {
			alSourcePlay(m_source);
		}
		if (processed == 0 && !m_bStopRequest.load()) {
			zoxPlatform::cTimer->Sleep(idleSleepMilliseconds);
		}
	}
	return 0;
}

bool zoxMusicOAL::Rewind() {
	if (!m_bLooping || m_bRewoundEmpty || m_bStopRequest.load()) {
		return false;
	}
	// Each decoder returns to its first sample; a failed seek ends the stream like a missing loop
	// does.
	const bool rewound = m_bVorbis ? ov_pcm_seek(&m_vorbis, 0) == 0 : m_pFlac->SeekToStart();
	// Stays set until a fill gets data. If the stream ends again before that, the check above
	// returns false and the caller stops instead of seeking forever.
	m_bRewoundEmpty = true;
	return rewound;
}

size_t zoxMusicOAL::FillVorbis(uint8_t* scratch, size_t length) {
	size_t filled = 0;
	while (filled < length && !m_bStopRequest.load()) {
		int section = 0;
		// Asks for little-endian, 16-bit, signed samples. One call may return less than requested,
		// hence the loop.
		const long got = ov_read(&m_vorbis, reinterpret_cast<char*>(scratch + filled), static_cast<int>(length - filled),
			0, 2, 1, &section);
		if (got >= 1) {
			filled += static_cast<size_t>(got);
			m_bRewoundEmpty = false;
			continue;
		}
		// Reached at the end of the stream and on a decoder error alike.
		if (!Rewind()) {
			m_bStopRequest.store(true);
			break;
		}
	}
	return filled;
}

size_t zoxMusicOAL::FillFlac(uint8_t* scratch, size_t length) {
	int32_t samples[zoxFlacDecoder::maxSamplesPerRead];
	size_t filled = 0;
	// Needs room for a whole sample, so a single odd byte at the end cannot keep the loop going.
	while (length - filled >= sizeof(int16_t) && !m_bStopRequest.load()) {
		const size_t wanted = (length - filled) / sizeof(int16_t);
		const size_t got = m_pFlac->ReadS32(wanted, samples);
		if (got == 0) {
			if (!Rewind()) {
				m_bStopRequest.store(true);
				break;
			}
			continue;
		}
		m_bRewoundEmpty = false;
		int16_t* out = reinterpret_cast<int16_t*>(scratch + filled);
		for (size_t i = 0; i < got; ++i) {
			// Keeps the upper half of the 32-bit sample: 0x12345678 becomes 0x1234.
			out[i] = static_cast<int16_t>(samples[i] >> 16);
		}
		filled += got * sizeof(int16_t);
	}
	return filled;
}

size_t zoxMusicOAL::FillBuffer(uint8_t* scratch, size_t length) {
	// With no decoder open, the request is set so that the thread ends instead of queueing empty
	// buffers.
	if (m_bVorbis ? !m_bVorbisOpen : !m_pFlac) {
		m_bStopRequest.store(true);
		return 0;
	}
	return m_bVorbis ? FillVorbis(scratch, length) : FillFlac(scratch, length);
}

// The buffer must not be in the source's queue, as OpenAL refuses new data for one in use. A full
// stereo buffer holds 131072 / 4 = 32768 frames, about 743 ms at 44100 Hz.
void zoxMusicOAL::QueueBuffer(uint32_t buffer, uint8_t* scratch, size_t length) {
	size_t filled = FillBuffer(scratch, length);
	const bool mono = m_iChannels == 1;
	// The device takes whole sample frames only (a stream of three channels
	// could end a fill between two).
	const size_t frameBytes = mono ? 2 : 4;
	filled -= filled % frameBytes;
	alBufferData(buffer, mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch, static_cast<ALsizei>(filled),
		m_iRate > 0 ? m_iRate : 44100);
	ALuint name = buffer;
	alSourceQueueBuffers(m_source, 1, &name);
}

void zoxMusicOAL::Stop() {
	// m_bPlaying remains true after the thread has ended by itself, so a finished stream still
	// gets its thread joined and its decoder closed here.
	if (!m_bInitialised || !m_bPlaying) {
		return;
	}
	m_bStopRequest.store(true);
	if (m_thread) {
		zoxPlatform::cThread->WaitThread(m_thread, nullptr);
		m_thread = nullptr;
	}
	alSourceStop(m_source);
	// Releases the whole queue at once, which OpenAL allows only on a source that is not playing
	// or paused; the buffers can then be filled anew by the next Play.
	alSourcei(m_source, AL_BUFFER, 0);
	CloseStream();
	m_bPlaying = false;
}

void zoxMusicOAL::Pause() {
	if (m_bInitialised) {
		alSourcePause(m_source);
	}
}

void zoxMusicOAL::Resume() {
	// Starting a source that is already playing would restart it from the beginning of its queue.
	if (m_bInitialised && Paused()) {
		alSourcePlay(m_source);
	}
}

bool zoxMusicOAL::Playing() {
	if (!m_bInitialised) {
		return false;
	}
	// Asks the source rather than m_bPlaying, so this is true while the last buffers drain and
	// false during a pause.
	ALint state = AL_STOPPED;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	return state == AL_PLAYING;
}

bool zoxMusicOAL::Paused() {
	if (!m_bInitialised) {
		return false;
	}
	ALint state = AL_STOPPED;
	alGetSourcei(m_source, AL_SOURCE_STATE, &state);
	return state == AL_PAUSED;
}

void zoxMusicOAL::SetVolume(float volume) {
	if (!m_bInitialised) {
		return;
	}
	// During a fade the gain belongs to FadingTick; the new volume reaches it through
	// m_fFadeStartVolume on the next tick.
	if (!m_bFading) {
		alSourcef(m_source, AL_GAIN, volume);
	}
	m_fVolume = volume;
	m_fFadeStartVolume = volume;
}

float zoxMusicOAL::GetCurrentVolume() {
	return m_fVolume;
}

float zoxMusicOAL::SourceGain() const {
	ALfloat gain = 0.0f;
	alGetSourcef(m_source, AL_GAIN, &gain);
	return gain;
}

void zoxMusicOAL::FadeOut(int milliseconds) {
	if (!m_bInitialised) {
		return;
	}
	// A silent stream has nothing to fade and is stopped at once.
	if (m_fVolume <= 0.0f) {
		Stop();
		return;
	}
	m_bFading = true;
	// A time of 0 leaves nothing to count down, so the next tick stops the music.
	m_fFadeTotal = m_fFadeLeft = static_cast<float>(milliseconds) / 1000.0f;
	m_fFadeStartVolume = m_fVolume;
}

bool zoxMusicOAL::FadingOut() {
	return m_bInitialised && m_bFading;
}

void zoxMusicOAL::FadingTick(float seconds) {
	if (!m_bInitialised || !m_bFading) {
		return;
	}
	m_fFadeLeft -= seconds;
	// Checked before the division below, so a fade of zero length never divides by its total.
	if (m_fFadeLeft <= 0.0f) {
		Stop();
		m_bFading = false;
		return;
	}
	// The gain falls in a straight line: with 0.5 s left of 2 s and a start volume of 0.8 it is
	// 0.5 / 2 * 0.8 = 0.2. m_fVolume is not changed, so GetCurrentVolume reports the volume that
	// was set.
	alSourcef(m_source, AL_GAIN, m_fFadeLeft / m_fFadeTotal * m_fFadeStartVolume);
}
