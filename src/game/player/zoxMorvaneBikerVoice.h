#pragma once
/*
  zoxMorvaneBikerVoice: a rider's (or enemy pilot's) speech. Every player
  record, bike and speaking enemy carries one. It tracks at most one line at
  a time, either at the listener (a local rider hearing itself) or placed at
  the speaker and following it while it plays.

  Lines are "sounds/biker/<voice>_<code>.wav" in the voice language's folder,
  or, when that file is missing, one of the numbered takes
  "<voice>_<code>01.wav", "02" ... up to the first gap, picked at random.
  The code is the speech effect's (zoxMorvaneGame::bikerSpeechFX_e).

  A new line is refused while one is tracked, except the death line, which
  cuts in. A line whose speaker is beyond the cut-off is not played.

  Saved with its owner: the handle and the followed object's reference, not
  the sound.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneGame.h"

class zoxArchive;
class zoxGameObject;
class zoxPuppet;
struct playerSkinInfo_s;

class zoxMorvaneBikerVoice {
public:
	// Lines placed at a speaker: heard up to this far.
	static constexpr float CUTOFF_DISTANCE = 2240.0f;
	static constexpr float POSITIONED_ROLLOFF = 0.4f;
	static constexpr float POSITIONED_MAX_DISTANCE = 2240.0f;
	static constexpr float POSITIONED_REF_DISTANCE = 280.0f;

	// File code of each speech effect, in value order.
	static const char* const speechCodes[zoxMorvaneGame::BIKER_SPEECH_COUNT];

	zoxMorvaneBikerVoice();
	~zoxMorvaneBikerVoice();
	zoxMorvaneBikerVoice(const zoxMorvaneBikerVoice&) = delete;
	zoxMorvaneBikerVoice& operator=(const zoxMorvaneBikerVoice&) = delete;

	// The file to play for the voice's line, or "" when there is none. The
	// answer lives in a buffer the next call reuses.
	static const zoxStr& GetBikerVoiceSfxPath(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx);

	// At the listener.
	void PlayVoice(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx);
	void PlayVoice(const playerSkinInfo_s* skin, zoxMorvaneGame::bikerSpeechFX_e fx);
	// Placed at the speaker and following it.
	void PlayVoice(zoxGameObject* speaker, const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx);
	// The bike's rider in its skin's voice: at the listener for a local
	// client's bike, placed at the bike otherwise.
	void PlayVoice(zoxPuppet* bike, zoxMorvaneGame::bikerSpeechFX_e fx);
	void PlayTaunt(zoxGameObject* speaker, const char* voice);
	// A line at the listener that nobody tracks (cheats, the skin menu).
	static void PlayStaticVoice(const char* voice, zoxMorvaneGame::bikerSpeechFX_e fx);

	bool IsPlaying() const;
	void Stop();
	// The level's objects are going away: a line placed at one of them stops,
	// as it does when its speaker is removed, and the speaker is let go. A
	// line at the listener plays on.
	void LetGoOfSpeaker();

	// "OnSoundUpdate": follows the speaker, notices the end of the line.
	void OnSoundUpdate();
	// "OnStopSounds".
	void OnStopSounds() { Stop(); }

	int GetHandle() const { return m_iHandle; }
	zoxGameObject* GetFollowedObject() const { return m_pObject.Get(); }

private:
	friend zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneBikerVoice& voice);
	friend zoxMorvaneBikerVoice& operator>>=(zoxMorvaneBikerVoice& voice, zoxArchive& archive);

	void Reset();

	int m_iHandle = -1;
	zoxRefCountPtr<zoxGameObject> m_pObject;
};

// One chunk: a nested archive of the handle and the followed object's reference.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneBikerVoice& voice);
// The object reference is resolved by the save manager once loading ends.
zoxMorvaneBikerVoice& operator>>=(zoxMorvaneBikerVoice& voice, zoxArchive& archive);
