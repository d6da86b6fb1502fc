/*
 * Finds and plays riders' speech and keeps track of the one line each voice object has running.
 * The PlayVoice overloads resolve voice and effect to a file, start it and keep the handle, plus
 * the speaker when the line is placed in the world. From then on OnSoundUpdate moves the sound
 * with its speaker and calls Reset when the line has ended or the speaker is being removed, which
 * frees the voice for the next line. The constructor and destructor tie the object to the sound
 * events, and the archive operators save the handle and speaker.
 */
#include "game/player/zoxMorvaneBikerVoice.h"

#include "audio/zoxAudio.h"
#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/player/zoxMorvaneVoiceLine.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxVec3.h"

#include <strings.h>

extern zoxCvar g_voicevolume;

const char* const zoxMorvaneBikerVoice::speechCodes[zoxMorvaneGame::BIKER_SPEECH_COUNT] = {
	"GP", "VP", "LP", "BW", "LE", "TN", "PN", "DT", "EX"};

namespace {

// Compared with a squared length to spare the root: 2240 * 2240 = 5017600. A speaker at 2239 gives
// 5013121 and is heard; one at exactly 2240 is not.
constexpr float CUTOFF_SQUARED = zoxMorvaneBikerVoice::CUTOFF_DISTANCE * zoxMorvaneBikerVoice::CUTOFF_DISTANCE;

bool ValidEffect(zoxMorvaneGame::bikerSpeechFX_e fx) {
	return fx >= 0 && fx < zoxMorvaneGame::BIKER_SPEECH_COUNT;
}

// At the listener: not scaled by the master volume, ducks everything else.
int PlayAtListener(const zoxStr& path) {
	return zox::cAudio->Play(path, zoxVec3(0.0f, 0.0f, 0.0f), g_voicevolume.GetFloat(), 0.0f, 100.0f, 0.0f,
		zoxAudio::SND_FLAG_VOICE);
}

}

zoxMorvaneBikerVoice::zoxMorvaneBikerVoice() {
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnSoundUpdate, this, &zoxMorvaneBikerVoice::OnSoundUpdate);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStopSounds, this, &zoxMorvaneBikerVoice::OnStopSounds);
}

zoxMorvaneBikerVoice::~zoxMorvaneBikerVoice() {
	// The events hold this object's address, so both registrations must go before it dies, or the
	// next sound update would call into freed memory.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnSoundUpdate, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStopSounds, this);
	m_pObject = nullptr;
}

const zoxStr& zoxMorvaneBikerVoice::GetBikerVoiceSfxPath(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx) {
	static zoxStr path;
	if (voice == nullptr || !ValidEffect(fx)) {
		path = "";
		return path;
	}
	// The French and German recordings of this rider are under the fly voice.
	if (strcasecmp(voice, "bel") == 0 && snd_voicelanguage.GetInt() != 0) {
		voice = "fly";
	}
	// The localised recording is always asked for here, unlike the bike computer, which first
	// looks up whether its voice has the language.
	zoxMorvaneVoiceLine::Find(path, "sounds/biker", voice, speechCodes[fx], true);
	return path;
}

void zoxMorvaneBikerVoice::PlayVoice(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx) {
	// The test is on the handle, not on IsPlaying: a line that has just ended still blocks new
	// ones until the next OnSoundUpdate resets the handle.
	if (fx != zoxMorvaneGame::BIKER_SPEECH_DEATH && m_iHandle >= 0) {
		return;
	}
	const zoxStr& path = GetBikerVoiceSfxPath(voice, fx);
	if (path.IsEmpty() || zox::cAudio == nullptr) {
		return;
	}
	const int previous = m_iHandle;
	m_iHandle = PlayAtListener(path);
	if (m_iHandle >= 0) {
		if (previous >= 0) {
			zox::cAudio->Stop(previous);
		}
		// A line at the listener follows nobody. With the old speaker left here, OnSoundUpdate
		// would move this line to that speaker's position.
		m_pObject = nullptr;
	}
}

void zoxMorvaneBikerVoice::PlayVoice(const playerSkinInfo_s* skin, zoxMorvaneGame::bikerSpeechFX_e fx) {
	// The result of a skin lookup can be passed straight in; an unknown skin stays silent.
	if (skin != nullptr) {
		PlayVoice(skin->voicePrefix.c_str(), fx);
	}
}

void zoxMorvaneBikerVoice::PlayVoice(zoxGameObject* speaker, const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx) {
	if (speaker == nullptr || (fx != zoxMorvaneGame::BIKER_SPEECH_DEATH && m_iHandle >= 0)) {
		return;
	}
	const zoxStr& path = GetBikerVoiceSfxPath(voice, fx);
	if (path.IsEmpty() || zox::cAudio == nullptr) {
		return;
	}
	const zoxVec3 relative = zoxMorvaneGame::SFX().GetRelativePosition(speaker->m_vOrigin, false);
	// Checked before anything is started or stopped, so a death line too far away does not cut off
	// the line being tracked.
	if (relative.UnitSq() >= CUTOFF_SQUARED) {
		return;
	}
	const int previous = m_iHandle;
	m_iHandle = zox::cAudio->Play(path, relative, g_voicevolume.GetFloat(), POSITIONED_ROLLOFF,
		POSITIONED_MAX_DISTANCE, POSITIONED_REF_DISTANCE, 0);
	if (m_iHandle >= 0) {
		if (previous >= 0) {
			zox::cAudio->Stop(previous);
		}
		m_pObject = speaker;
	}
}

void zoxMorvaneBikerVoice::PlayVoice(zoxPuppet* bike, zoxMorvaneGame::bikerSpeechFX_e fx) {
	if (bike == nullptr || bike->m_pOwner == nullptr) {
		return;
	}
	const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(bike->m_pOwner->m_skin.c_str());
	if (skin == nullptr) {
		return;
	}
	// Without a local game no bike counts as a local client's, and the line is placed at the bike.
	if (zoxGame::cLocal != nullptr && zoxGame::cLocal->IsClientPlayer(bike->m_pOwner)) {
		PlayVoice(skin->voicePrefix.c_str(), fx);
	} else {
		PlayVoice(bike, skin->voicePrefix.c_str(), fx);
	}
}

void zoxMorvaneBikerVoice::PlayTaunt(zoxGameObject* speaker, const char* voice) {
	PlayVoice(speaker, voice, zoxMorvaneGame::BIKER_SPEECH_TAUNT);
}

void zoxMorvaneBikerVoice::PlayStaticVoice(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx) {
	// There is no busy check here, so this line can sound over one that a rider is tracking.
	const zoxStr& path = GetBikerVoiceSfxPath(voice, fx);
	if (!path.IsEmpty() && zox::cAudio != nullptr) {
		PlayAtListener(path);
	}
}

bool zoxMorvaneBikerVoice::IsPlaying() const {
	return m_iHandle >= 0 && zox::cAudio != nullptr && zox::cAudio->Playing(m_iHandle);
}

void zoxMorvaneBikerVoice::Stop() {
	if (m_iHandle >= 0) {
		if (zox::cAudio != nullptr) {
			zox::cAudio->Stop(m_iHandle);
		}
		Reset();
	}
}

void zoxMorvaneBikerVoice::LetGoOfSpeaker() {
	if (m_pObject.Get() == nullptr) {
		return;
	}
	Stop();
	// Stop does nothing when no handle is tracked, so the speaker is let go here as well.
	m_pObject = nullptr;
}

void zoxMorvaneBikerVoice::Reset() {
	m_iHandle = -1;
	m_pObject = nullptr;
}

void zoxMorvaneBikerVoice::OnSoundUpdate() {
	if (m_iHandle < 0) {
		return;
	}
	if (IsPlaying()) {
		zoxGameObject* speaker = m_pObject.Get();
		if (speaker == nullptr) {
			return;
		}
		// A speaker about to be removed is not followed any further: its line is stopped, and
		// Reset below drops the reference to it.
		if (!speaker->RemoveRequested()) {
			zox::cAudio->SetPosition(m_iHandle, zoxMorvaneGame::SFX().GetRelativePosition(speaker->m_vOrigin, false));
			return;
		}
		zox::cAudio->Stop(m_iHandle);
	}
	Reset();
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneBikerVoice& voice) {
	zoxArchive nested;
	nested.Init();
	const int32_t handle = voice.m_iHandle;
	// The handle goes in before the speaker, and loading must read them in the same order.
	nested.AddValue(handle);
	nested <<= voice.m_pObject;
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneBikerVoice& operator>>=(zoxMorvaneBikerVoice& voice, zoxArchive& archive) {
	zoxArchive nested;
	// When the chunk or the handle cannot be read, the voice keeps the state it had before
	// loading.
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return voice;
	}
	int32_t handle = -1;
	if (nested.NextValue(handle)) {
		voice.m_iHandle = handle;
		// A save without a speaker must not leave the one followed before loading.
		voice.m_pObject = nullptr;
		voice.m_pObject >>= nested;
	}
	return voice;
}
