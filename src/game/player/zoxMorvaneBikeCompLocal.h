#pragma once
/*
  zoxMorvaneBikeCompLocal: the bike computer (zoxMorvaneBikeComp.h), one
  static object on the game's "OnSoundUpdate" and "OnStopSounds" events.

  Each channel: the device handle of its line, the rider's line to speak
  afterwards and the ticks left before it does. One last line for all
  channels: it blocks the same line everywhere until some channel notices
  its line ended, also when the device refused to start it.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneBikeComp.h"

class zoxCvar;

class zoxMorvaneBikeCompLocal final : public zoxMorvaneBikeComp {
public:
	// Ticks between the end of a line and the rider's answer.
	static constexpr float TRIGGER_DELAY = 20.0f;
	// Line codes of the sound ids 98..148, in id order.
	static const char* const speechCodes[LAST_LINE_SFX - FIRST_LINE_SFX + 1];

	struct channel_s {
		int handle = -1;
		int trigger = -1;
		float delay = 0.0f;
	};

	zoxMorvaneBikeCompLocal() = default;
	zoxMorvaneBikeCompLocal(const zoxMorvaneBikeCompLocal&) = delete;
	zoxMorvaneBikeCompLocal& operator=(const zoxMorvaneBikeCompLocal&) = delete;
	// Subscribes to the game's sound update and stop (once however often
	// called): the program's announcer by the world's registration call.
	void Subscribe();

	static zoxMorvaneBikeCompLocal& Instance();

	bool PlayVoice(int channel, const char* prefix) override;
	bool PlayVoiceWithTrigger(int channel, const char* prefix, zoxMorvaneGame::bikerSpeechFX_e trigger) override;
	bool PlayVoiceWithTrigger(int channel, const char* prefix, int soundId) override;
	float GetVolume() override;
	void SetVolume(float volume) override;
	const char* PrefixForSfxID(int soundId) override;
	bool IsEnabled() override;
	bool AnnouncesSelectedWeapon() override;

	// The recording of the line in the chosen voice, or "". The answer lives
	// in a buffer the next call reuses.
	const zoxStr& GetBikeCompSfxPath(const char* prefix);

	// Every game tick: notices ended lines and lets the riders answer.
	void OnSoundUpdate();
	void OnStopSounds();

	const channel_s& GetChannel(int channel) const { return m_channels[channel]; }
	const zoxStr& GetLastPrefix() const { return m_lastPrefix; }

private:
	channel_s m_channels[CHANNELS];
	zoxStr m_lastPrefix;
	zoxStr m_path;
};

extern zoxCvar g_bikecompname;
extern zoxCvar g_bikeCompVolume;
extern zoxCvar g_bikeCompWeaponSelect;
