#pragma once
// The common part of a particle's movement, shared by the tick (which makes
// no call for it) and the movement's own source: drag, gravity and the
// optional steps, then the move itself, free or swept.
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMath.h"

#include <cstring>

namespace zoxParticleMoves {

// Alignment code that points the particle along its motion.
constexpr int8_t ALIGN_ALONG_MOTION = -6;

// The level the game has loaded, if any (the session's slot).
[[gnu::always_inline]] inline const levelSlot_t& LevelSlot() {
	return zoxMorvaneGame::GetLevel();
}

inline zoxVec3 FastNormal(const zoxVec3& v) {
	const float lengthSq = v.UnitSq();
	return lengthSq > 0.0f ? v * zoxMath::InvSqrt(lengthSq) : v;
}

}

inline bool zoxParticle::MovesFreely() const {
	return (m_flags & FLAG_RETRACTING) || (m_pInfo->tickSteps & PRT_TICK_COLLIDES) == 0 ||
		(m_pInfo->onCollideWall == 0 && m_pInfo->onCollideFloor == 0 && m_pInfo->onCollideActor == 0);
}

inline void zoxParticle::MoveFreely(const zoxVec3& move) {
	const zoxVec3 start = m_vOrigin;
	m_vOrigin += move;
	// Without a level there is nothing to stay inside of either.
	if (zoxParticleMoves::LevelSlot().Get() != nullptr) {
		StayInLevel(zoxMorvaneGame::MoveGroup(start, m_vOrigin, static_cast<uint16_t>(m_group)));
	}
}

// Always taken in: the tick pays no call for the common move.
[[gnu::always_inline]] inline void zoxParticle::MoveStep() {
	const particleFx_s& entry = *m_pInfo;
	if (m_flags & FLAG_RETRACTING) {
		ProcessRetraction();
		if (RemoveRequested()) {
			return;
		}
	} else {
		if ((entry.tickSteps & PRT_TICK_ACCELERATE) && entry.acceleration != 0.0f) {
			Accelerate();
		}
		// Without a wave the step changes nothing once its fade-in is over.
		// The wave test takes a frequency or amplitude of any bits but the
		// sign's as a wave: one with a negative or NaN amplitude only, which
		// it lets through, returns unchanged from the step (its k is 1 then).
		uint64_t frequencyBits = 0;
		uint64_t amplitudeBits = 0;
		std::memcpy(&frequencyBits, &m_sineFrequency, sizeof(frequencyBits));
		std::memcpy(&amplitudeBits, &m_sineAmplitude, sizeof(amplitudeBits));
		const bool wave = ((frequencyBits | amplitudeBits) & 0x7FFFFFFF7FFFFFFFull) != 0;
		if (wave || static_cast<float>(entry.sineWaveFadeIn) > static_cast<float>(entry.frames) - m_life) {
			MoveSineWave(1.0f);
		}
		const float k = IsUnderWater() ? entry.waterFriction : entry.airFriction;
		m_velocity.x *= k;
		m_velocity.y *= k;
		m_velocity.z = m_velocity.z * k + m_gravity;
	}
	if (m_propagationSource.IsValid()) {
		ProcessPropagation();
	}
	const zoxVec3 before = m_vOrigin;
	// Most particles meet nothing: their move needs none of the cast's set-up.
	if (MovesFreely()) {
		MoveFreely(m_velocity);
	} else {
		DoCollision(m_velocity);
	}
	if (RemoveRequested()) {
		return;
	}
	if (entry.bSyncSourcePosition) {
		ProcessSyncPosition(before);
	}
	if (m_alignment == zoxParticleMoves::ALIGN_ALONG_MOTION) {
		m_direction = zoxParticleMoves::FastNormal(m_velocity);
	}
}
