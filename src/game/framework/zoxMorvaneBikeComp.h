#pragma once
/*
  zoxMorvaneBikeComp: the bike computer, a voice on each local player's bike
  that announces pickups, weapons, warnings and game events. One channel per
  local client (0..7; the channel is the client number of the player
  concerned). The line already being spoken, on any channel, is never started
  again until it ends; nothing is said while a splash demo plays. A line may
  hand over to the rider's own voice (zoxMorvaneBikerVoice) a moment after it
  ends.

  Lines are "sounds/bikecomp/<voice>_<code>.wav" (or numbered takes) in the
  voice chosen with g_bikecompname, localised when that voice's definition
  was recorded in the voice language. Codes belong to the game's sound ids
  98..148 (PrefixForSfxID); ids 149..157 stand for the rider's speech
  effects.

  Reached through zoxMorvaneGame::BikeComp(); the interface is the
  framework's so that the pickups below the player speak through it, the
  voice itself is the player's (zoxMorvaneBikeCompLocal). Threads: game thread.
*/
#include "game/framework/zoxMorvaneGame.h"

class zoxMorvaneBikeComp {
public:
	static constexpr int CHANNELS = 8;
	static constexpr int FIRST_LINE_SFX = 98;
	static constexpr int LAST_LINE_SFX = 148;
	static constexpr int FIRST_RIDER_SFX = 149;
	static constexpr int LAST_RIDER_SFX = 157;

	virtual ~zoxMorvaneBikeComp() = default;

	// False when nothing was started (bad channel, a splash demo playing,
	// the same line already spoken, no recording, no free voice).
	virtual bool PlayVoice(int channel, const char* prefix) = 0;
	// The rider speaks trigger a moment after the line ends.
	virtual bool PlayVoiceWithTrigger(int channel, const char* prefix, zoxMorvaneGame::bikerSpeechFX_e trigger) = 0;
	// soundId must be one of the rider's ids (149..157); others play nothing.
	virtual bool PlayVoiceWithTrigger(int channel, const char* prefix, int soundId) = 0;
	virtual float GetVolume() = 0;
	virtual void SetVolume(float volume) = 0;
	// The two-letter line code of a sound id, null outside 98..148.
	virtual const char* PrefixForSfxID(int soundId) = 0;
	virtual bool IsEnabled() = 0;
	virtual bool AnnouncesSelectedWeapon() = 0;
};
