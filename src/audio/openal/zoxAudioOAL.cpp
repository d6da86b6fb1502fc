/*
 * Drives OpenAL Soft as the game's sound device: opens it, loads and caches waves, starts and
 * steers voices, and applies reverb and a low-pass filter. A sound named by path is localised,
 * looked up or read into the wave cache, then given to a free voice, whose index in m_sources is
 * the handle callers use afterwards. Init must come first, since playing, updating and shutting
 * down do nothing until it sets m_bInitialised. Update runs once a frame to move the listener,
 * refresh the voices, settle ducking and advance music fades. Shutdown releases objects while the
 * context they belong to is still current.
 */
#include "audio/openal/zoxAudioOAL.h"

#include "audio/zoxMusic.h"
#include "audio/openal/zoxAudioWaveOAL.h"
#include "audio/openal/zoxEFXOAL.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformTimer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

zoxAudioOAL soundSystem;

namespace {

void PrintSoundInfo() {
	zoxPlatform::cApp->CPrintf(zoxColor::cyan, "------------- Sound Info -------------\n");
	zoxPlatform::cApp->CPrintf(zoxColor::green, "Device: %s\n", soundSystem.GetDeviceName());
	zoxPlatform::cApp->CPrintf(zoxColor::green, "Available Sources: %i\n", soundSystem.NumSources());
}

zoxCommandItem s_printSoundInfo("printsoundinfo", &PrintSoundInfo);

// LocalizeSoundPath into out, reusing out's buffer.
void Localize(const zoxStr& path, zoxStr& out) {
	// A path that already holds this folder name anywhere in its text is taken as it is, so the
	// language folder is not put in front twice.
	if (path.Contains("localized/")) {
		out = path;
		return;
	}
	out = zoxAudio::LanguageFolder();
	out += path;
}

// OpenAL Soft's back end with no device: it mixes in time and plays nowhere.
constexpr const char* NULL_DRIVER = "null";

// OpenAL Soft settles on its output back end at its first call and keeps it,
// even one that has no device (ALSA on a machine without a sound card), so
// its null output can only be chosen before that call. Whether a device
// opens is therefore asked in a child process, whose first call leaves this
// process's library untouched. A child that cannot be made or does not answer
// in time counts as a yes: the open below then says what is wrong.
bool DefaultDeviceOpens() {
	const pid_t child = fork();
	if (child < 0) {
		return true;
	}
	if (child == 0) {
		// The back ends' complaints about missing cards are not the player's concern.
		const int quiet = open("/dev/null", O_WRONLY);
		if (quiet >= 0) {
			dup2(quiet, STDERR_FILENO);
		}
		// _exit skips the exit handlers, static destructors and stream flushes inherited from the
		// parent, which must not run a second time in the child.
		_exit(alcOpenDevice(nullptr) ? 0 : 1);
	}
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	int status = 0;
	// With WNOHANG, waitpid gives 0 while the child still runs, so the loop polls about every 5 ms
	// until the child's own id comes back or the deadline passes.
	while (waitpid(child, &status, WNOHANG) != child) {
		if (std::chrono::steady_clock::now() > deadline) {
			kill(child, SIGKILL);
			// The killed child is still waited for, or it would stay behind as a zombie process.
			waitpid(child, &status, 0);
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	// Only a normal exit with a nonzero code means no device. A child that died from a signal
	// proves nothing about the device and counts as a yes.
	return !WIFEXITED(status) || WEXITSTATUS(status) == 0;
}

}

void SetAudioAPI_OAL() {
	zox::cAudio = &soundSystem;
}

void zoxAudio::InitAPI() {
	SetAudioAPI_OAL();
	zox::cAudio->Init();
}

// The caller owns the wave: it is not entered in m_waves, so Shutdown does not delete it.
zoxAudioWave* zoxAudioOAL::AllocateAudioWave() {
	return new zoxAudioWaveOAL();
}

void zoxAudioOAL::Init() {
	m_globalEffect = 0;
	const char* drivers = std::getenv("ALSOFT_DRIVERS");
	// If the environment already asks for exactly the null output, there is nothing to probe and
	// no child is made.
	const bool nullChosen = drivers && std::strcmp(drivers, NULL_DRIVER) == 0;
	if (!nullChosen && !DefaultDeviceOpens()) {
		// Must happen before the alcOpenDevice below, the first OpenAL call in this process. The 1
		// replaces a value that is already set.
		setenv("ALSOFT_DRIVERS", NULL_DRIVER, 1);
		zoxPlatform::Warn("No sound device: running without sound\n");
	}
	m_pDevice = alcOpenDevice(nullptr);
	if (!m_pDevice) {
		zoxPlatform::Fatal("zoxAudioOAL::Init: Failed to create OpenAL device");
	}
	m_pContext = alcCreateContext(m_pDevice, nullptr);
	if (!m_pContext) {
		alcCloseDevice(m_pDevice);
		m_pDevice = nullptr;
		zoxPlatform::Fatal("zoxAudioOAL::Init: Failed to create OpenAL context");
	}
	if (!alcMakeContextCurrent(m_pContext)) {
		alcDestroyContext(m_pContext);
		alcCloseDevice(m_pDevice);
		m_pContext = nullptr;
		m_pDevice = nullptr;
		zoxPlatform::Fatal("zoxAudioOAL::Init: Failed to set current context");
	}

	// Without the device clock the rate stays 0 and the pointer null, which OutputFrame answers
	// with -1.
	m_pGetInteger64 = nullptr;
	m_iOutputRate = 0;
	if (alcIsExtensionPresent(m_pDevice, "ALC_SOFT_device_clock") == ALC_TRUE) {
		m_pGetInteger64 =
			reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(m_pDevice, "alcGetInteger64vSOFT"));
		ALCint rate = 0;
		alcGetIntegerv(m_pDevice, ALC_FREQUENCY, 1, &rate);
		m_iOutputRate = rate;
	}

	m_pGetSourceInteger64 = nullptr;
	// alIsExtensionPresent asks the current context, so this has to follow alcMakeContextCurrent.
	if (m_pGetInteger64 && alIsExtensionPresent("AL_SOFT_source_latency") == AL_TRUE) {
		m_pGetSourceInteger64 = reinterpret_cast<decltype(m_pGetSourceInteger64)>(alGetProcAddress("alGetSourcei64vSOFT"));
	}

	m_bEFXSupported = alcIsExtensionPresent(m_pDevice, "ALC_EXT_EFX") == ALC_TRUE;
	m_iAuxiliarySends = 0;

	m_iSourceCount = 0;
	for (int tried = 0; tried < SND_MAX_SOURCES; ++tried) {
		// The first failure ends the loop, as a device may grant fewer than SND_MAX_SOURCES.
		// Voices 0 to m_iSourceCount - 1 are then the usable ones, the range ValidHandle checks.
		if (!m_sources[m_iSourceCount].Generate()) {
			break;
		}
		++m_iSourceCount;
	}
	if (m_iSourceCount == 0) {
		zoxPlatform::Warn("No sources available for sound system\n");
		return;
	}

	alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
	m_bVoicePlaying = false;
	// Set before the EFX part, so that a device without EFX, or with an incomplete one, still
	// plays sounds dry.
	m_bInitialised = true;
	// A negative time marks that no Update has run yet.
	m_lastUpdateSeconds = -1.0;
	zoxPlatform::Print("Sound System Initialized (%s)\n", GetDeviceName());

	if (!m_bEFXSupported) {
		return;
	}
	ALCint sends = 0;
	ALCint major = 0;
	ALCint minor = 0;
	alcGetIntegerv(m_pDevice, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
	alcGetIntegerv(m_pDevice, ALC_EFX_MAJOR_VERSION, 1, &major);
	alcGetIntegerv(m_pDevice, ALC_EFX_MINOR_VERSION, 1, &minor);
	m_iAuxiliarySends = sends;
	if (!zoxEFX::Load()) {
		// An extension that lacks an entry point is no extension.
		m_bEFXSupported = false;
		return;
	}
	zoxPlatform::Print("EFX is supported (%i max auxiliary effects)\n", m_iAuxiliarySends);
	zoxPlatform::Print("EFX version: %i.%i\n", major, minor);
	InitEffects();
}

void zoxAudioOAL::InitEffects() {
	m_lowPassFilter = CreateLowPassFilter();
	ALuint slot = 0;
	zoxEFX::alGenAuxiliaryEffectSlots(1, &slot);
	m_effectSlot = slot;
}

uint32_t zoxAudioOAL::CreateLowPassFilter() {
	if (!m_bEFXSupported) {
		return 0;
	}
	ALuint filter = 0;
	zoxEFX::alGenFilters(1, &filter);
	if (zoxEFX::alIsFilter(filter)) {
		zoxEFX::alFilteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
		zoxEFX::alFilterf(filter, AL_LOWPASS_GAINHF, snd_lowpassgain.GetFloat());
	}
	return filter;
}

// OpenAL copies a filter's parameters when it is attached to a source, so a changed gain reaches a
// voice only when the filter is next attached, as Play does for new sounds.
void zoxAudioOAL::UpdateLowPassFilter() {
	if (m_bEFXSupported && zoxEFX::alIsFilter(m_lowPassFilter)) {
		zoxEFX::alFilterf(m_lowPassFilter, AL_LOWPASS_GAINHF, snd_lowpassgain.GetFloat());
	}
}

int64_t zoxAudioOAL::OutputFrame() const {
	if (!m_pDevice || !m_pGetInteger64 || m_iOutputRate <= 0) {
		return -1;
	}
	ALCint64SOFT clock = 0;
	m_pGetInteger64(m_pDevice, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
	// The clock counts nanoseconds: 500,000,000 at an output rate of 48000 gives frame 24000.
	return static_cast<int64_t>(std::llround(static_cast<double>(clock) * 1.0e-9 * m_iOutputRate));
}

int64_t zoxAudioOAL::StartFrame(const zoxAudioSourceOAL& voice) const {
	const zoxAudioWaveOAL* wave = static_cast<const zoxAudioWaveOAL*>(voice.m_pWave);
	ALint rate = 0;
	if (wave) {
		alGetBufferi(wave->BufferName(), AL_FREQUENCY, &rate);
	}
	// With no source clock, or no wave to take a sample rate from, the current output frame is the
	// nearest answer.
	if (!m_pGetSourceInteger64 || rate <= 0) {
		return OutputFrame();
	}
	// The offset in the wave's samples (32.32 fixed point) and the clock in
	// nanoseconds; the voice plays at pitch 1 until the caller sets its own.
	ALint64SOFT values[2] = {0, 0};
	m_pGetSourceInteger64(voice.SourceName(), AL_SAMPLE_OFFSET_CLOCK_SOFT, values);
	// Dividing by 2^32 turns the fixed-point offset into wave samples, and the ratio of rates
	// turns those into output frames. For a 44100 Hz wave on a 48000 Hz device, 441 samples played
	// are 480 frames; with the clock at one second, the start was frame 48000 - 480 = 47520.
	const double played = static_cast<double>(values[0]) / 4294967296.0 * m_iOutputRate / rate;
	return static_cast<int64_t>(std::llround(static_cast<double>(values[1]) * 1.0e-9 * m_iOutputRate - played));
}

const char* zoxAudioOAL::GetDeviceName() const {
	const char* name = m_pDevice ? alcGetString(m_pDevice, ALC_DEVICE_SPECIFIER) : nullptr;
	// Callers print the result with %s, so a closed device gives an empty string instead of null.
	return name ? name : "";
}

zoxAudioWaveOAL* zoxAudioOAL::CachedWave(const char* path) const {
	zoxAudioWaveOAL* const* wave = m_waves.Find(path);
	return wave ? *wave : nullptr;
}

zoxAudioWaveOAL* zoxAudioOAL::FindOrReadWave(const zoxStr& path) {
	// Refused files are found here too, so a hit may be a wave with nothing to play.
	if (zoxAudioWaveOAL* const* cached = m_waves.Find(path.c_str())) {
		return *cached;
	}
	if (!zox::cPakFiles) {
		return nullptr;
	}
	// A mod's copy the wave reader refuses gives way to the game's own
	// beneath it, the mod named; the game's own is reported as it is.
	const auto accept = [](const uint8_t* bytes, uint64_t length, void* context, zoxStr& why) {
		waveParsed_s parsed;
		if (length == 0) {
			why = "the file is empty";
			return false;
		}
		if (zoxAudioWave::ParseWave(bytes, static_cast<size_t>(length), static_cast<const char*>(context), parsed)) {
			return true;
		}
		why = parsed.message;
		// The warning below adds its own line end, so those of the parser's message are cut.
		while (!why.IsEmpty() && why[why.Length() - 1] == '\n') {
			why.Truncate(why.Length() - 1);
		}
		return false;
	};
	uint8_t* data = nullptr;
	zoxStr refusal;
	const uint64_t size =
		zox::cPakFiles->OpenFirstUsableCopy(path.c_str(), &data, hb_sound, accept, const_cast<char*>(path.c_str()), &refusal);
	if (!data || size == 0 || size == zoxPakFile::nosize) {
		if (data) {
			zoxFree(data);
		}
		// No refusal text means no copy was found. Nothing is cached, so Play can try the
		// unlocalised path and a later call looks again.
		if (refusal.IsEmpty()) {
			return nullptr;
		}
		// A damaged file is cached too (without a buffer): reported once, never read again.
		zoxPlatform::Warn("%s\n", refusal.c_str());
		zoxAudioWaveOAL* refused = new zoxAudioWaveOAL();
		m_waves.Add(path, refused);
		return refused;
	}
	zoxAudioWaveOAL* wave = new zoxAudioWaveOAL();
	// The cache owns the wave from here on; Shutdown deletes it.
	m_waves.Add(path, wave);
	wave->SetFileLength(size);
	wave->Allocate(path.c_str(), data);
	return wave;
}

int zoxAudioOAL::Play(const zoxStr& path, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
	float refDistance, unsigned flags) {
	if (!m_bInitialised) {
		return -1;
	}
	Localize(path, m_localizedPath);
	zoxAudioWaveOAL* wave = FindOrReadWave(m_localizedPath);
	// The plain path is tried only when the localised one gave no wave at all, and not when both
	// are the same text, which would repeat the failed lookup.
	if (!wave && m_localizedPath != path) {
		wave = FindOrReadWave(path);
	}
	if (!wave) {
		return -1;
	}
	return Play(wave, origin, volume, rollOff, maxDistance, refDistance, flags);
}

zoxAudioSourceOAL* zoxAudioOAL::GetAvailableSource() {
	// The movie hook marks voice 0 as in use, so this scan passes over it while the movie's sound
	// plays.
	for (int i = 0; i < m_iSourceCount; ++i) {
		if (!m_sources[i].InUse()) {
			m_sources[i].Reset();
			return &m_sources[i];
		}
	}
	return nullptr;
}

int zoxAudioOAL::Play(zoxAudioWave* wave, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
	float refDistance, unsigned flags) {
	// A wave whose file was refused has nothing to play.
	if (!wave || !m_bInitialised || m_iSourceCount == 0 || !wave->Valid()) {
		return -1;
	}
	zoxAudioSourceOAL* voice = GetAvailableSource();
	if (!voice) {
		return -1;
	}
	voice->m_pWave = wave;
	const bool isVoice = (flags & SND_FLAG_VOICE) != 0;
	// Voice sounds ignore snd_volume. With volume 0.8 and snd_volume 0.5, an ordinary sound is
	// stored at 0.4 and a voice sound at 0.8.
	voice->m_fVolume = isVoice ? volume : volume * snd_volume.GetFloat();
	// A sound started during speech begins ducked, because UpdateVoicePlaying adjusts the others
	// only when speech starts or ends.
	voice->m_fVolumeFactor = isVoice ? 1.0f : (m_bVoicePlaying ? duckedFactor : 1.0f);
	voice->m_fPitch = 1.0f;
	voice->Looping() = (flags & SND_FLAG_LOOPING) != 0;
	voice->Relative() = (flags & SND_FLAG_RELATIVE) != 0;
	voice->Voice() = isVoice;
	voice->Origin() = origin;
	voice->m_fRollOff = rollOff;
	voice->m_fMaxDistance = maxDistance;
	voice->m_fRefDistance = refDistance;

	// Speech stays dry even while a global reverb is set.
	if (isVoice || m_globalEffect == 0) {
		voice->ClearEffect();
	} else {
		voice->SetEffect(m_globalEffect, m_effectSlot);
	}
	if (snd_lowpassfilter.GetBool()) {
		SetFilter(voice, AL_DIRECT_FILTER, m_lowPassFilter);
	} else if (m_bEFXSupported) {
		// A reused voice must not keep the filter of its last sound.
		alSourcei(voice->SourceName(), AL_DIRECT_FILTER, AL_FILTER_NULL);
	}
	voice->Play();
	// Read after the start, from the voice itself: a mixer catching up on a
	// busy machine may mix many updates between a clock read and the start.
	if (snd_showstarts.GetBool()) {
		zoxPlatform::Print("Sound %s started at output frame %" PRId64 "\n", wave->Name().c_str(), StartFrame(*voice));
	}
	// Comes after the start, so that a new voice sound is counted and ducks the others at once.
	UpdateVoicePlaying();
	// The handle is the voice's index in m_sources.
	return static_cast<int>(voice - m_sources);
}

// Looks for a voice sound in use, then compares with the remembered state. Volume factors are
// touched only when that state flips, so the frequent calls from Play, Stop and Update cost little
// more than the scan.
bool zoxAudioOAL::UpdateVoicePlaying() {
	bool playing = false;
	for (int i = 0; i < m_iSourceCount; ++i) {
		if (m_sources[i].InUse() && m_sources[i].Voice()) {
			playing = true;
			break;
		}
	}
	if (playing == m_bVoicePlaying) {
		return playing;
	}
	const float factor = playing ? duckedFactor : 1.0f;
	for (int i = 0; i < m_iSourceCount; ++i) {
		zoxAudioSourceOAL& voice = m_sources[i];
		if (voice.InUse() && !voice.Voice() && voice.VolumeFactor() != factor) {
			voice.ChangeVolumeFactor(factor);
		}
	}
	m_bVoicePlaying = playing;
	return playing;
}

void zoxAudioOAL::Stop(int handle) {
	if (!ValidHandle(handle)) {
		return;
	}
	m_sources[handle].Stop();
	m_sources[handle].Free();
	// The voice has been freed by now, so if it was the last voice sound the others return to full
	// factor.
	UpdateVoicePlaying();
}

bool zoxAudioOAL::Playing(int handle) {
	if (!ValidHandle(handle)) {
		return false;
	}
	ALint state = AL_STOPPED;
	alGetSourcei(m_sources[handle].SourceName(), AL_SOURCE_STATE, &state);
	return state == AL_PLAYING || m_sources[handle].IsPlaying();
}

bool zoxAudioOAL::Looping(int handle) {
	return ValidHandle(handle) && m_sources[handle].Looping();
}

void zoxAudioOAL::SetVolume(int handle, float volume) {
	if (!ValidHandle(handle) || m_sources[handle].GetUniqueID() == 0) {
		return;
	}
	zoxAudioSourceOAL& voice = m_sources[handle];
	const float target = volume * snd_volume.GetFloat();
	const float stored = voice.Volume();
	// Skips a change that makes no difference: the same volume, or an even lower one for a voice
	// already at 0.001 or less. A stored 0.0005 ignores a target of 0, but a stored 0.5 takes it.
	if (stored == target || (stored <= 0.001f && target < stored)) {
		return;
	}
	voice.ChangeVolume(target);
}

float zoxAudioOAL::GetVolume(int handle) {
	return ValidHandle(handle) ? m_sources[handle].Volume() : 0.0f;
}

void zoxAudioOAL::SetPitch(int handle, float pitch) {
	if (ValidHandle(handle) && m_sources[handle].GetUniqueID() != 0) {
		// Goes straight to OpenAL; the voice's m_fPitch is left as it was.
		alSourcef(m_sources[handle].SourceName(), AL_PITCH, pitch);
	}
}

void zoxAudioOAL::SetPosition(int handle, const zoxVec3& origin) {
	if (ValidHandle(handle) && m_sources[handle].GetUniqueID() != 0) {
		m_sources[handle].Origin() = origin;
		alSource3f(m_sources[handle].SourceName(), AL_POSITION, origin.x, origin.y, origin.z);
	}
}

void zoxAudioOAL::UpdateSource(int handle, float volume, const zoxVec3& origin) {
	SetVolume(handle, volume);
	SetPosition(handle, origin);
}

unsigned zoxAudioOAL::GetIDForHandle(int handle) {
	return ValidHandle(handle) ? m_sources[handle].GetUniqueID() : 0;
}

void zoxAudioOAL::Update() {
	if (!m_bInitialised) {
		return;
	}
	const float* m = m_listenerTransform.m;
	// Forward is the negated third row of the column-major matrix and up is its second row. The
	// identity matrix gives forward (0, 0, -1) and up (0, 1, 0), OpenAL's own default.
	const ALfloat orientation[6] = {-m[2], -m[6], -m[10], m[1], m[5], m[9]};
	alListenerfv(AL_ORIENTATION, orientation);
	alListener3f(AL_POSITION, m[12], m[13], m[14]);
	for (int i = 0; i < m_iSourceCount; ++i) {
		m_sources[i].Update();
	}
	// Follows the voice updates, so that speech which ended in them releases the ducking in the
	// same frame.
	UpdateVoicePlaying();

	// Music fades follow the game thread's frames.
	const double now = zoxPlatform::cTimer->GetSeconds();
	// The first frame has no earlier time to measure from, so fades start moving with the second.
	if (m_lastUpdateSeconds >= 0.0 && zox::cMusic) {
		zox::cMusic->FadingTick(static_cast<float>(now - m_lastUpdateSeconds));
	}
	m_lastUpdateSeconds = now;
}

uint32_t zoxAudioOAL::CreateEffect(const reverbEffectInfo_t* info) {
	if (!m_bEFXSupported || !info) {
		return 0;
	}
	// Clears an error left by earlier calls, which would otherwise make the check below reject a
	// good effect.
	alGetError();
	ALuint effect = 0;
	zoxEFX::alGenEffects(1, &effect);
	zoxEFX::alEffecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
	zoxEFX::alEffectf(effect, AL_REVERB_DENSITY, info->density);
	zoxEFX::alEffectf(effect, AL_REVERB_DIFFUSION, info->diffusion);
	zoxEFX::alEffectf(effect, AL_REVERB_GAIN, info->gain);
	zoxEFX::alEffectf(effect, AL_REVERB_GAINHF, info->gainHF);
	zoxEFX::alEffectf(effect, AL_REVERB_DECAY_TIME, info->decayTime);
	zoxEFX::alEffectf(effect, AL_REVERB_DECAY_HFRATIO, info->decayHFRatio);
	zoxEFX::alEffectf(effect, AL_REVERB_REFLECTIONS_GAIN, info->reflectionsGain);
	zoxEFX::alEffectf(effect, AL_REVERB_REFLECTIONS_DELAY, info->reflectionsDelay);
	zoxEFX::alEffectf(effect, AL_REVERB_LATE_REVERB_GAIN, info->lateReverbGain);
	zoxEFX::alEffectf(effect, AL_REVERB_LATE_REVERB_DELAY, info->lateReverbDelay);
	zoxEFX::alEffectf(effect, AL_REVERB_AIR_ABSORPTION_GAINHF, info->airAbsorptionGainHF);
	zoxEFX::alEffectf(effect, AL_REVERB_ROOM_ROLLOFF_FACTOR, info->roomRolloffFactor);
	zoxEFX::alEffecti(effect, AL_REVERB_DECAY_HFLIMIT, info->decayHFLimit);
	// OpenAL keeps the first error until it is read, so one check covers the whole run of calls
	// above.
	if (alGetError() != AL_NO_ERROR) {
		if (zoxEFX::alIsEffect(effect)) {
			zoxEFX::alDeleteEffects(1, &effect);
		}
		return 0;
	}
	return effect;
}

uint32_t zoxAudioOAL::EffectFor(const reverbEffectInfo_t* info) {
	// Tested before the cache, so switching the reverb setting off gives 0 without discarding
	// effects already made.
	if (!info || !snd_hardwarereverb.GetBool() || !m_bEFXSupported) {
		return 0;
	}
	// The key is the record's address, so values changed in place after the first use are not
	// picked up.
	if (const uint32_t* cached = m_effects.Find(info)) {
		return *cached;
	}
	// A refused record is cached as 0 too: it plays dry and is not retried.
	const uint32_t effect = CreateEffect(info);
	m_effects.Add(info, effect);
	return effect;
}

void zoxAudioOAL::Bind(zoxAudioSourceOAL& voice, uint32_t effect) {
	// Idle voices are left alone, since Play sets or clears the effect when it starts one.
	if (voice.Effect() == effect || !Playing(static_cast<int>(&voice - m_sources))) {
		return;
	}
	if (effect) {
		voice.SetEffect(effect, m_effectSlot);
	} else {
		voice.ClearEffect();
	}
}

void zoxAudioOAL::SetGlobalEffect(const reverbEffectInfo_t* info) {
	m_globalEffect = EffectFor(info);
	for (int i = 0; i < m_iSourceCount; ++i) {
		Bind(m_sources[i], m_globalEffect);
	}
}

void zoxAudioOAL::SetEffect(const reverbEffectInfo_t* info, int handle) {
	if (!ValidHandle(handle)) {
		return;
	}
	// The effect also becomes the one for sounds started later, though only this voice is changed
	// now.
	m_globalEffect = EffectFor(info);
	Bind(m_sources[handle], m_globalEffect);
}

void zoxAudioOAL::SetFilter(zoxAudioSourceOAL* voice, int parameter, uint32_t filter) {
	voice->SetFilter(parameter, filter);
}

void zoxAudioOAL::Shutdown() {
	if (!m_bInitialised) {
		return;
	}
	zoxPlatform::Print("Shutting down audio\n");
	// Goes first because it waits for the movie thread to end, and that thread makes OpenAL calls
	// on voice 0.
	UnHookMovieAudioStream();
	if (m_bEFXSupported) {
		for (auto& node : m_effects) {
			ALuint effect = node.m_value;
			// Records that OpenAL refused are cached as 0 and have nothing to delete.
			if (effect) {
				zoxEFX::alDeleteEffects(1, &effect);
			}
		}
		if (zoxEFX::alIsAuxiliaryEffectSlot(m_effectSlot)) {
			ALuint slot = m_effectSlot;
			zoxEFX::alDeleteAuxiliaryEffectSlots(1, &slot);
		}
		if (zoxEFX::alIsFilter(m_lowPassFilter)) {
			ALuint filter = m_lowPassFilter;
			zoxEFX::alDeleteFilters(1, &filter);
		}
		m_effects.Empty();
	}
	m_effectSlot = 0;
	m_lowPassFilter = 0;
	m_globalEffect = 0;
	// Sources go before the waves, because OpenAL refuses to delete a buffer that is still
	// attached to a source.
	for (int i = 0; i < m_iSourceCount; ++i) {
		m_sources[i].Delete();
	}
	m_iSourceCount = 0;
	for (auto& node : m_waves) {
		node.m_value->Delete();
		delete node.m_value;
	}
	m_waves.Empty();
	// A context must not be current when it is destroyed, and the device can be closed only after
	// its contexts are gone.
	alcMakeContextCurrent(nullptr);
	alcDestroyContext(m_pContext);
	alcCloseDevice(m_pDevice);
	m_pContext = nullptr;
	m_pDevice = nullptr;
	m_pGetInteger64 = nullptr;
	zoxEFX::Unload();
	m_bEFXSupported = false;
	m_bVoicePlaying = false;
	zoxTaggedMemory::Purge(hb_sound, __FILE__, __LINE__);
	m_bInitialised = false;
}
