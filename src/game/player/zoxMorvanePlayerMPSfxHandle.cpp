/*
 * Decides each update whether the bike computer should remark on a local rider's kills, lack of
 * kills or lingering. AddKill writes the kill ring and Update reads it, both finding slots by
 * counting back from m_killIndex, the next slot to write. Init must supply the bike first; without
 * one both do nothing.
 */
#include "game/player/zoxMorvanePlayerMPSfxHandle.h"

#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBikeComp.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/player/zoxPuppet.h"
#include "game/player/zoxPuppetOwner.h"

void zoxMorvanePlayerMPSfxHandle::Init(zoxPuppet* bike) {
	m_pPuppet = bike;
	for (uint32_t i = 0; i < KILL_SLOTS; ++i) {
		m_killCounts[i] = -1;
		m_killTicks[i] = 0;
	}
	m_killIndex = 0;
	m_bArmed = false;
	m_bStillOriginSet = false;
}

void zoxMorvanePlayerMPSfxHandle::AddKill() {
	if (!m_pPuppet || !m_pPuppet->m_pOwner) {
		return;
	}
	m_killCounts[m_killIndex] = zoxPuppetOwner::Kills(*m_pPuppet->m_pOwner);
	m_killTicks[m_killIndex] = zoxGame::cLocal->GetTickCount();
	m_killIndex = (m_killIndex + 1) % KILL_SLOTS;
}

void zoxMorvanePlayerMPSfxHandle::Update() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!m_pPuppet || !m_pPuppet->m_bAlive || m_pPuppet->m_deathState != 0 || !m_pPuppet->m_pOwner || !game ||
		!game->IsClientPlayer(m_pPuppet->m_pOwner)) {
		return;
	}
	zoxPlayer* owner = m_pPuppet->m_pOwner;
	const int32_t slot = game->GetLocalClientIDFromPlayer(owner);
	const int32_t now = game->GetTickCount();
	const uint32_t mask = KILL_SLOTS - 1;

	const int32_t kills = zoxPuppetOwner::Kills(*owner);
	// The five-kill test runs only when the count passes its highest so far, so AddKill must have
	// recorded the kill by then.
	const bool newKill = kills > m_maxKills;
	if (newKill) {
		m_maxKills = kills;
		// The slot of the fifth most recent kill.
		const uint32_t fifth = (m_killIndex + 3) & mask;
		// Five back is the same as three forward in a ring of eight: with m_killIndex 6 this is
		// slot 1, and slots 1 to 5 are then emptied.
		if (m_killCounts[fifth] != -1 && now - m_killTicks[fifth] <= MULTI_KILL_TICKS) {
			zoxMorvaneGame::BikeComp().PlayVoice(slot, "MK");
			for (uint32_t j = fifth; j != m_killIndex; j = (j + 1) & mask) {
				m_killCounts[j] = -1;
			}
		}
	}

	const uint32_t latest = (m_killIndex + 7) & mask;
	if (now - m_killTicks[latest] >= NO_KILL_TICKS) {
		if (m_bArmed) {
			zoxMorvaneGame::BikeComp().PlayVoice(slot, "NK");
			m_stillSince += NO_KILL_CAMPING_DELAY;
		} else {
			m_bArmed = true;
		}
		// Restarts the wait without a kill; the slot's count is untouched, so an empty slot stays
		// empty.
		m_killTicks[latest] = now;
	}

	const zoxVec3& origin = m_pPuppet->m_vOrigin;
	if (!m_bStillOriginSet) {
		m_bStillOriginSet = true;
		m_stillSince = now;
		m_stillOrigin = origin;
		return;
	}
	if ((origin - m_stillOrigin).UnitSq() < CAMPING_DISTANCE * CAMPING_DISTANCE) {
		if (now - m_stillSince >= CAMPING_TICKS) {
			zoxMorvaneGame::BikeComp().PlayVoice(slot, "CA");
			// The place is kept, so a rider who stays is told again after another CAMPING_TICKS.
			m_stillSince = now;
		}
	} else {
		m_stillSince = now;
		m_stillOrigin = origin;
	}
}
