/*
 * Turns the distances reported during a tick into a warning beep that repeats faster as the
 * nearest one closes in. DetermineBestDistance collects the reports and OnTick spends them, so
 * reports for a tick have to arrive before its OnTick runs. Nothing is heard until Subscribe has
 * hooked the handlers to the game's events.
 */
#include "game/player/zoxMorvaneIncomingBeepLocal.h"

#include "core/zoxCvar.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "math/zoxVec3.h"

#include <cmath>

// The settings come before the service: its callbacks read them.
zoxCvar g_incomingBeepVolume("g_incomingBeepVolume", CVF_FLOAT | CVF_CONFIG, "0.5", 0.0f, 1.0f,
	"Sets the incoming beep volume");
zoxCvar g_incomingBeepDelay("g_incomingBeepDelay", CVF_FLOAT | CVF_CONFIG, "1.5", 1.0f, 4.0f,
	"Sets the delay span for incoming beeps");

zoxMorvaneIncomingBeepLocal g_cIncomingBeep;

static_assert(zoxMorvaneIncomingBeepLocal::BEEP_SOUND == zoxMorvaneSoundRefs::SOUND_INCOMING_BEEP);

zoxMorvaneIncomingBeep* zoxMorvaneGame::IncomingBeep() {
	return &g_cIncomingBeep;
}

zoxMorvaneIncomingBeepLocal::zoxMorvaneIncomingBeepLocal(zoxMorvaneSFX* sfx) : m_pSFX(sfx) {}

void zoxMorvaneIncomingBeepLocal::Subscribe() {
	// Taken off before being added, so a repeated call does not leave two registrations and run
	// the countdown twice a tick.
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStopSounds, this);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &zoxMorvaneIncomingBeepLocal::OnTick);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStopSounds, this, &zoxMorvaneIncomingBeepLocal::OnStopSounds);
}

void zoxMorvane::RegisterIncomingBeep() {
	g_cIncomingBeep.Subscribe();
}

// The delegate was given this object's address, so both registrations must go before the object
// does.
zoxMorvaneIncomingBeepLocal::~zoxMorvaneIncomingBeepLocal() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this);
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnStopSounds, this);
}

void zoxMorvaneIncomingBeepLocal::DetermineBestDistance(float distance) {
	// NO_DISTANCE is the starting value, so the first report below 1e30 is taken and later ones
	// count only when nearer.
	if (distance < m_bestDistance) {
		m_bestDistance = distance;
		m_bTracking = true;
	}
}

void zoxMorvaneIncomingBeepLocal::OnTick() {
	if (m_bTracking) {
		m_countdown -= 1.0f;
		if (m_countdown <= 0.0f) {
			// Chosen at play time, not in the constructor: g_cIncomingBeep is a static, built
			// before the game is running.
			zoxMorvaneSFX& sfx = m_pSFX != nullptr ? *m_pSFX : zoxMorvaneGame::SFX();
			sfx.PlaySound(BEEP_SOUND, g_incomingBeepVolume.GetFloat(), nullptr, zoxVec3::vecZero, BEEP_FLAGS, -1.0f);
			// Added to what is left, not assigned, so the fraction carries over. At 512 units with
			// a delay of 1.5 this adds 4 ^ 1.5 = 8: a first beep leaves -1 + 8 = 7, and the next
			// comes 7 ticks later.
			m_countdown += std::pow(m_bestDistance / DISTANCE_UNIT, g_incomingBeepDelay.GetFloat());
		}
	} else {
		m_countdown = 0.0f;
	}
	m_bTracking = false;
	m_bestDistance = NO_DISTANCE;
}

void zoxMorvaneIncomingBeepLocal::OnStopSounds() {
	m_bTracking = false;
	m_countdown = 0.0f;
}
