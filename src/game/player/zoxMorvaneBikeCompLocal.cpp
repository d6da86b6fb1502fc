/*
 * Picks and plays the bike computer's spoken lines and, when asked, lets the rider answer after a
 * line has ended. PlayVoice finds the recording for a line code, starts it and keeps the device
 * handle in the channel; PlayVoiceWithTrigger adds the rider's answer to that channel.
 * OnSoundUpdate later sees that the handle has stopped playing, counts down and has the player
 * with the channel's number speak. OnStopSounds drops lines and pending answers together. The two
 * handlers are on the game's events once Subscribe has run.
 */
#include "game/player/zoxMorvaneBikeCompLocal.h"
#include "game/framework/zoxMorvaneWiring.h"

#include "audio/zoxAudio.h"
#include "core/zoxCvar.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/player/zoxMorvaneVoiceLine.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxVec3.h"

#include <cstring>

zoxCvar g_bikecompname("g_bikecompname", CVF_STRING | CVF_CONFIG, "BRE", "Name of bike computer to use");
zoxCvar g_bikeCompVolume("g_bikeCompVolume", CVF_FLOAT | CVF_CONFIG, "1", 0.0f, 1.0f, "Bike computer voice volume");
zoxCvar g_bikeCompWeaponSelect("g_bikeCompWeaponSelect", CVF_BOOL | CVF_CONFIG, "0",
	"Bike computer will says name of weapon being selected");

// The position is the sound id less FIRST_LINE_SFX: id 98 gives AM and id 115, at position 17,
// gives IR. The order follows the ids and not the alphabet (SP stands before SO), so sorting the
// table would make ids play the wrong lines.
const char* const zoxMorvaneBikeCompLocal::speechCodes[LAST_LINE_SFX - FIRST_LINE_SFX + 1] = {
	"AM", "AP", "BL", "BN", "CA", "CD", "CS", "DY", "EA", "EX", "FL", "GK", "GL", "GM", "GP", "HC", "IN",
	"IR", "MA", "MK", "MR", "MU", "NK", "NL", "NP", "NT", "OP", "PG", "PK", "PL", "PM", "PO", "PP", "PR",
	"PS", "PY", "QM", "RR", "SA", "SC", "SG", "SH", "SI", "SL", "SM", "SP", "SO", "ST", "TI", "TR", "TX"};

namespace {

// Languages past the recorded three play the unlocalised lines.
bool VoiceHasLanguage(const bikeCompInfo_s* info, int language) {
	switch (language) {
	case 1: return info->bFrench;
	case 2: return info->bGerman;
	default: return info->bEnglish;
	}
}

bool ValidChannel(int channel) {
	return channel >= 0 && channel < zoxMorvaneBikeComp::CHANNELS;
}

}

zoxMorvaneBikeComp& zoxMorvaneGame::BikeComp() {
	return zoxMorvaneBikeCompLocal::Instance();
}

zoxMorvaneBikeCompLocal& zoxMorvaneBikeCompLocal::Instance() {
	static zoxMorvaneBikeCompLocal instance;
	return instance;
}

void zoxMorvaneBikeCompLocal::Subscribe() {
	// Earlier registrations are dropped first, so a second call does not leave the handlers
	// registered twice and the countdown running at double speed.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnSoundUpdate, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStopSounds, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnSoundUpdate, this, &zoxMorvaneBikeCompLocal::OnSoundUpdate);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStopSounds, this, &zoxMorvaneBikeCompLocal::OnStopSounds);
}

const zoxStr& zoxMorvaneBikeCompLocal::GetBikeCompSfxPath(const char* prefix) {
	const char* name = g_bikecompname.GetValue();
	const bikeCompInfo_s* info = zoxMorvaneGame::GetBikeComputerInfoForPrefix(name);
	int language = snd_voicelanguage.GetInt();
	// Languages from 3 up are treated as language 0, so for them the lookup depends on whether the
	// voice has English recordings.
	if (language >= 3) {
		language = 0;
	}
	// A computer name without an entry in the definitions is still searched for, but only as an
	// unlocalised voice.
	const bool localised = info != nullptr && VoiceHasLanguage(info, language);
	zoxMorvaneVoiceLine::Find(m_path, "sounds/bikecomp", name, prefix, localised);
	return m_path;
}

bool zoxMorvaneBikeCompLocal::PlayVoice(int channel, const char* szPrefix) {
	zoxAssert(szPrefix != nullptr);
	// The null test comes before the comparison, which reads the string, and the channel is
	// checked before it indexes m_channels below.
	if (szPrefix == nullptr || !ValidChannel(channel) || m_lastPrefix == szPrefix || zox::cAudio == nullptr) {
		return false;
	}
	// A splash demo is a show, not the player's ride: its bike stays quiet.
	if (zoxMorvaneDemo* demo = zoxMorvaneGame::Demo(); demo != nullptr && demo->SplashDemoActive()) {
		return false;
	}
	channel_s& state = m_channels[channel];
	const int previous = state.handle;
	const zoxStr& path = GetBikeCompSfxPath(szPrefix);
	if (path.IsEmpty()) {
		return false;
	}
	state.handle = zox::cAudio->Play(path, zoxVec3(0.0f, 0.0f, 0.0f), g_bikeCompVolume.GetFloat(), 0.0f, 100.0f,
		0.0f, zoxAudio::SND_FLAG_VOICE);
	if (state.handle >= 0) {
		if (previous >= 0) {
			zox::cAudio->Stop(previous);
		}
		// A new line cancels the answer still waiting from the one before, also when its countdown
		// had already begun.
		state.trigger = -1;
		state.delay = 0.0f;
	}
	m_lastPrefix = szPrefix;
	return state.handle >= 0;
}

bool zoxMorvaneBikeCompLocal::PlayVoiceWithTrigger(int channel, const char* prefix,
	zoxMorvaneGame::bikerSpeechFX_e trigger) {
	if (!ValidChannel(channel) || !PlayVoice(channel, prefix)) {
		return false;
	}
	// Set only after PlayVoice has succeeded, because PlayVoice clears the trigger of the channel
	// it starts a line on. The delay stays 0 until OnSoundUpdate sees the line end.
	m_channels[channel].trigger = trigger;
	return true;
}

bool zoxMorvaneBikeCompLocal::PlayVoiceWithTrigger(int channel, const char* prefix, int soundId) {
	if (soundId < FIRST_RIDER_SFX || soundId > LAST_RIDER_SFX) {
		return false;
	}
	// FIRST_RIDER_SFX becomes speech effect 0. The cast also picks the overload: a plain int would
	// call this same function again.
	return PlayVoiceWithTrigger(channel, prefix, static_cast<zoxMorvaneGame::bikerSpeechFX_e>(soundId - FIRST_RIDER_SFX));
}

float zoxMorvaneBikeCompLocal::GetVolume() {
	return g_bikeCompVolume.GetFloat();
}

void zoxMorvaneBikeCompLocal::SetVolume(float volume) {
	g_bikeCompVolume.Set(volume);
}

const char* zoxMorvaneBikeCompLocal::PrefixForSfxID(int soundId) {
	if (soundId < FIRST_LINE_SFX || soundId > LAST_LINE_SFX) {
		return nullptr;
	}
	return speechCodes[soundId - FIRST_LINE_SFX];
}

bool zoxMorvaneBikeCompLocal::IsEnabled() {
	return g_bikeCompVolume.GetFloat() > 0.0f;
}

bool zoxMorvaneBikeCompLocal::AnnouncesSelectedWeapon() {
	return g_bikeCompWeaponSelect.GetBool();
}

void zoxMorvaneBikeCompLocal::OnSoundUpdate() {
	for (int channel = 0; channel < CHANNELS; ++channel) {
		channel_s& state = m_channels[channel];
		// A trigger with delay 0 waits for its line to end; any other delay is a running
		// countdown. This step comes before the end check below, so the tick that sets the delay
		// to 20 does not count, and the answer comes on the 20th tick after it.
		if (state.trigger >= 0 && state.delay != 0.0f) {
			state.delay -= 1.0f;
			if (state.delay <= 0.0f) {
				zoxGameLocal* game = zoxGame::cLocal;
				if (game != nullptr && game->GetLocalPlayerActive(channel) &&
					state.trigger < zoxMorvaneGame::BIKER_SPEECH_COUNT) {
					zoxPlayer* player = game->GetClientPlayer(channel);
					zoxPuppet* bike = player ? player->m_pActor.Get() : nullptr;
					if (bike != nullptr && bike->m_bInPlay) {
						// The answer goes through the player's own voice, which refuses it while
						// another line is tracked, unless it is the death line. The trigger is
						// cleared below in either case, so a missed answer is not tried again.
						player->m_voice.PlayVoice(zoxMorvaneGame::GetPlayerSkin(player->m_skin.c_str()),
							static_cast<zoxMorvaneGame::bikerSpeechFX_e>(state.trigger));
					}
				}
				state.trigger = -1;
				state.delay = 0.0f;
			}
		}
		// Without an audio device a tracked line counts as ended, so the channel does not stay
		// busy. Clearing the last line lets the same code be spoken again.
		if (state.handle >= 0 && (zox::cAudio == nullptr || !zox::cAudio->Playing(state.handle))) {
			state.handle = -1;
			m_lastPrefix = "";
			if (state.trigger >= 0) {
				state.delay = TRIGGER_DELAY;
			}
		}
	}
}

void zoxMorvaneBikeCompLocal::OnStopSounds() {
	for (channel_s& state : m_channels) {
		// The trigger is cleared along with the handle; otherwise a rider could answer a line that
		// was cut off.
		state.trigger = -1;
		state.delay = 0.0f;
		if (state.handle >= 0 && zox::cAudio != nullptr) {
			zox::cAudio->Stop(state.handle);
		}
		state.handle = -1;
	}
	m_lastPrefix = "";
}

// The announcer is on the game's events from start-up, before anyone asks for it.
void zoxMorvane::RegisterBikeComputer() {
	zoxMorvaneBikeCompLocal::Instance().Subscribe();
}
