#pragma once
/*
  zoxMorvaneIncomingBeepLocal: the warning's one implementation, the static
  g_cIncomingBeep, on the game's "OnTick" and "OnStopSounds" events.

  Each tick with a report the countdown falls by one; at 0 or below the beep
  (sound 34, at the listener) plays and the countdown grows by
  (nearest distance / 128) ^ g_incomingBeepDelay ticks. A tick without a
  report sets the countdown to 0, so the next missile beeps at once. The
  nearest distance is forgotten at the end of every tick.

  Threads: game thread.
*/
#include "game/framework/zoxMorvaneIncomingBeep.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

class zoxCvar;
class zoxMorvaneSFX;

class zoxMorvaneIncomingBeepLocal final : public zoxMorvaneIncomingBeep {
public:
	static constexpr int BEEP_SOUND = zoxMorvaneSoundRefs::SOUND_INCOMING_BEEP;
	static constexpr float NO_DISTANCE = 1e30f;
	// The distance that beeps every tick.
	static constexpr float DISTANCE_UNIT = 128.0f;
	// Play flags: at the listener, by distance only.
	static constexpr unsigned BEEP_FLAGS = 8;

	// Plays through sfx, or through the game's sounds when null.
	explicit zoxMorvaneIncomingBeepLocal(zoxMorvaneSFX* sfx = nullptr);
	~zoxMorvaneIncomingBeepLocal();
	zoxMorvaneIncomingBeepLocal(const zoxMorvaneIncomingBeepLocal&) = delete;
	zoxMorvaneIncomingBeepLocal& operator=(const zoxMorvaneIncomingBeepLocal&) = delete;
	// Subscribes to the game's events (once however often called): the program's beep (OnTick and
	// OnStopSounds) by its library's registration call, an instance of a test's own by the test.
	void Subscribe();

	void DetermineBestDistance(float distance) override;
	void OnTick();
	void OnStopSounds();

	float BestDistance() const { return m_bestDistance; }
	float Countdown() const { return m_countdown; }
	bool Tracking() const { return m_bTracking; }

private:
	float m_bestDistance = NO_DISTANCE;
	float m_countdown = 0.0f;
	bool m_bTracking = false;
	zoxMorvaneSFX* m_pSFX = nullptr;
};

extern zoxCvar g_incomingBeepVolume;
extern zoxCvar g_incomingBeepDelay;
extern zoxMorvaneIncomingBeepLocal g_cIncomingBeep;
