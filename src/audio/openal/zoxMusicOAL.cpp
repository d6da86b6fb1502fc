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
	uint8_t* data;
	int64_t size;
	int64_t position;
};

size_t MemoryRead(void* destination, size_t size, size_t count, void* source) {
	memoryVorbis_s* record = static_cast<memoryVorbis_s*>(source);
	const uint64_t wanted = static_cast<uint64_t>(size) * count;
	const uint64_t left = static_cast<uint64_t>(record->size - record->position);
	const size_t n = static_cast<size_t>(wanted < left ? wanted : left);
	if (n) {
		std::memcpy(destination, record->data + record->position, n);
	}
	record->position += static_cast<int64_t>(n);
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
		position = record->size + offset;
		break;
	default:
		return -1;
	}
	if (position < 0 || position > record->size) {
		return -1;
	}
	record->position = position;
	return static_cast<int>(position);
}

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

// A file already open, as vorbisfile's data source (its stdio callbacks are
// left out of this build).
const ov_callbacks FileVorbisCallbacks = {
	[](void* destination, size_t size, size_t count, void* file) {
		return std::fread(destination, size, count, static_cast<FILE*>(file));
	},
	[](void* file, ogg_int64_t offset, int whence) {
		return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), whence);
	},
	[](void* file) { return std::fclose(static_cast<FILE*>(file)); },
	[](void* file) { return static_cast<long>(ftello(static_cast<FILE*>(file))); },
};

void TestMusic() {
	if (zox::cCommands->GetArgc() != 2) {
		zoxPlatform::Print("testmusic <file>\n");
		return;
	}
	zox::cMusic->Play(zoxStr(zox::cCommands->GetArgv(1)), true);
}

zoxCommandItem s_testMusic("testmusic", &TestMusic);

// Names reach this from level data and the console: none may leave the base folder.
bool StaysInBaseFolder(const zoxStr& name) {
	if (name.IsEmpty() || name[0] == '/' || name[0] == '\\') {
		return false;
	}
	zoxStr normal(name);
	normal.NormalizeSlashes();
	const char* text = normal.c_str();
	for (const char* part = text; part;) {
		const char* slash = std::strchr(part, '/');
		const size_t length = slash ? static_cast<size_t>(slash - part) : std::strlen(part);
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
	Stop();
	alDeleteSources(1, &m_source);
	alDeleteBuffers(bufferCount, m_buffers);
	m_bInitialised = false;
	m_source = 0;
	std::memset(m_buffers, 0, sizeof(m_buffers));
}

int zoxMusicOAL::OpenStream(const char* path) {
	CloseStream();
	m_name = path;
	const char* dot = std::strrchr(path, '.');
	const char* extension = dot ? dot : "";
	// The reason comes before the path, so a long path cannot push it off the console.
	const bool vorbis = zoxStr::StrCaseCmp(extension, ".ogg") == 0;
	if (!vorbis && zoxStr::StrCaseCmp(extension, ".flac") != 0) {
		zoxPlatform::Warn("Music needs .ogg or .flac extension: '%s'\n", path);
		return 0;
	}
	FILE* file = std::fopen(path, "rb");
	if (!file) {
		zoxPlatform::Warn("Music not found: '%s'\n", path);
		return 0;
	}
	m_bVorbis = vorbis;
	if (vorbis) {
		// vorbisfile owns the file from a successful open, the caller otherwise.
		if (ov_open_callbacks(file, &m_vorbis, nullptr, 0, FileVorbisCallbacks) != 0) {
			std::fclose(file);
			zoxPlatform::Warn("Music isn't ogg vorbis or is corrupt: '%s'\n", path);
			return 0;
		}
		m_bVorbisOpen = true;
	} else {
		m_pFlac = zoxFlacDecoder::Open(file);
		if (!m_pFlac) {
			zoxPlatform::Warn("Music isn't FLAC or is corrupt (failed to init decoder): '%s'\n", path);
			return 0;
		}
	}
	return StartStream();
}

int zoxMusicOAL::StartStream() {
	// vorbisfile leaves a chained file at its second link after the open:
	// back to the first sample, or the first link is never heard.
	if (m_bVorbis && m_bVorbisOpen && ov_streams(&m_vorbis) > 1 && ov_pcm_seek(&m_vorbis, 0) != 0) {
		zoxPlatform::Warn("Music cannot seek to the start of its first link: '%s'\n", m_name.c_str());
		CloseStream();
		return 0;
	}
	m_iLink = -1;
	m_bRewoundEmpty = false;
	m_iCarried = 0;
	m_bStopRequest.store(false);
	ReadStreamFormat();
	if (!PlayableChannels(m_iChannels)) {
		CloseStream();
		return 0;
	}
	return 1;
}

bool zoxMusicOAL::PlayableChannels(int channels) const {
	if (channels == 1 || channels == 2) {
		return true;
	}
	zoxPlatform::Warn("Music has %i channels, only mono and stereo play: '%s'\n", channels, m_name.c_str());
	return false;
}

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
		zoxPlatform::Warn("Music outside the base folder: '%s'\n", name.c_str());
		return 0;
	}
	// The base folder may come with or without its closing slash.
	const char* base = zoxEngineCvars::BaseFolder();
	zoxStr path(base ? base : "");
	path.NormalizeSlashes();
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
	m_name = "music in memory";
	memoryVorbis_s* record = new memoryVorbis_s{static_cast<uint8_t*>(data), size > 0 ? size : 0, 0};
	if (ov_open_callbacks(record, &m_vorbis, nullptr, 0, MemoryVorbisCallbacks) != 0) {
		// vorbisfile has not called close: the caller keeps the data.
		delete record;
		zoxPlatform::Warn("Data isn't ogg vorbis or is corrupt\n");
		return 0;
	}
	m_bVorbis = true;
	m_bVorbisOpen = true;
	const vorbis_info* info = ov_info(&m_vorbis, -1);
	if (!info || !PlayableChannels(info->channels)) {
		// Refused: the caller keeps the image, so the close must not free it.
		record->data = nullptr;
		CloseStream();
		return 0;
	}
	return StartStream();
}

int zoxMusicOAL::PrepPlayback(bool loop) {
	m_bFading = false;
	m_bLooping = loop;
	SetVolume(snd_musicvolume.GetFloat());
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
		const vorbis_info* info = m_bVorbisOpen ? ov_info(&m_vorbis, -1) : nullptr;
		m_iChannels = info ? info->channels : 0;
		m_iRate = info ? static_cast<int>(info->rate) : 0;
	} else {
		m_iChannels = m_pFlac ? static_cast<int>(m_pFlac->Channels()) : 0;
		m_iRate = m_pFlac ? static_cast<int>(m_pFlac->SampleRate()) : 0;
	}
}

int zoxMusicOAL::DecoderThread() {
	std::unique_ptr<uint8_t[]> scratch(new uint8_t[bufferSize]);
	ReadStreamFormat();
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
	const bool rewound = m_bVorbis ? ov_pcm_seek(&m_vorbis, 0) == 0 : m_pFlac->SeekToStart();
	m_bRewoundEmpty = true;
	return rewound;
}

size_t zoxMusicOAL::FillVorbis(uint8_t* scratch, size_t length) {
	size_t filled = 0;
	// A link whose format differs was read into the last fill: it starts this one.
	if (m_iCarried > 0) {
		m_iChannels = m_iCarriedChannels;
		m_iRate = m_iCarriedRate;
		const size_t take = m_iCarried < length ? m_iCarried : length - length % FrameBytes();
		std::memcpy(scratch, m_carry, take);
		std::memmove(m_carry, m_carry + take, m_iCarried - take);
		m_iCarried -= take;
		filled = take;
		if (m_iCarried > 0) {
			return filled;
		}
	}
	while (!m_bStopRequest.load()) {
		// Whole frames only: vorbisfile refuses a read shorter than one.
		const size_t room = (length - filled) - (length - filled) % FrameBytes();
		if (room == 0) {
			break;
		}
		const int want = static_cast<int>(room < sizeof(m_carry) ? room : sizeof(m_carry));
		int section = 0;
		const long got = ov_read(&m_vorbis, reinterpret_cast<char*>(scratch + filled), want, 0, 2, 1, &section);
		if (got >= 1) {
			m_bRewoundEmpty = false;
			if (section != m_iLink && !EnterLink(section, scratch + filled, static_cast<size_t>(got), filled)) {
				// Kept for the next fill, which is in the new link's format.
				break;
			}
			filled += static_cast<size_t>(got);
			continue;
		}
		if (!Rewind()) {
			m_bStopRequest.store(true);
			break;
		}
	}
	return filled;
}

bool zoxMusicOAL::EnterLink(int link, const uint8_t* bytes, size_t length, size_t filled) {
	const vorbis_info* info = ov_info(&m_vorbis, link);
	const int channels = info ? info->channels : 0;
	const int rate = info ? static_cast<int>(info->rate) : 0;
	m_iLink = link;
	if (channels == m_iChannels && rate == m_iRate) {
		return true;
	}
	if (!PlayableChannels(channels) || rate <= 0) {
		m_bStopRequest.store(true);
		return false;
	}
	if (filled == 0) {
		m_iChannels = channels;
		m_iRate = rate;
		return true;
	}
	std::memcpy(m_carry, bytes, length);
	m_iCarried = length;
	m_iCarriedChannels = channels;
	m_iCarriedRate = rate;
	return false;
}

size_t zoxMusicOAL::FillFlac(uint8_t* scratch, size_t length) {
	int32_t samples[zoxFlacDecoder::maxSamplesPerRead];
	size_t filled = 0;
	const size_t channels = m_iChannels > 0 ? static_cast<size_t>(m_iChannels) : 1;
	while (!m_bStopRequest.load()) {
		// Whole frames only, so that a fill never ends between two channels.
		const size_t wanted = (length - filled) / sizeof(int16_t) / channels * channels;
		if (wanted == 0) {
			break;
		}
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
			out[i] = static_cast<int16_t>(samples[i] >> 16);
		}
		filled += got * sizeof(int16_t);
	}
	return filled;
}

size_t zoxMusicOAL::FillBuffer(uint8_t* scratch, size_t length) {
	if (m_bVorbis ? !m_bVorbisOpen : !m_pFlac) {
		m_bStopRequest.store(true);
		return 0;
	}
	return m_bVorbis ? FillVorbis(scratch, length) : FillFlac(scratch, length);
}

void zoxMusicOAL::QueueBuffer(uint32_t buffer, uint8_t* scratch, size_t length) {
	size_t filled = FillBuffer(scratch, length);
	const bool mono = m_iChannels == 1;
	// The device takes whole sample frames only.
	filled -= filled % FrameBytes();
	alBufferData(buffer, mono ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, scratch, static_cast<ALsizei>(filled),
		m_iRate > 0 ? m_iRate : 44100);
	ALuint name = buffer;
	alSourceQueueBuffers(m_source, 1, &name);
}

void zoxMusicOAL::Stop() {
	if (!m_bInitialised || !m_bPlaying) {
		return;
	}
	m_bStopRequest.store(true);
	if (m_thread) {
		zoxPlatform::cThread->WaitThread(m_thread, nullptr);
		m_thread = nullptr;
	}
	alSourceStop(m_source);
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
	if (m_bInitialised && Paused()) {
		alSourcePlay(m_source);
	}
}

bool zoxMusicOAL::Playing() {
	if (!m_bInitialised) {
		return false;
	}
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
	if (m_fVolume <= 0.0f) {
		Stop();
		return;
	}
	m_bFading = true;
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
	if (m_fFadeLeft <= 0.0f) {
		Stop();
		m_bFading = false;
		return;
	}
	alSourcef(m_source, AL_GAIN, m_fFadeLeft / m_fFadeTotal * m_fFadeStartVolume);
}
