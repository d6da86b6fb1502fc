#pragma once
/*
  zoxParticle: one live instance of one entry of a particle file: a
  projectile, mine, explosion, spark or puff. Until the particle system
  exists this holds only what the level, its models and its entities read
  of a particle: the entry's two flags, owner, weapon, group, position and
  the drawn copies of position, direction and angles (plain copies here,
  interpolated once particles move).

  Threads: game thread.
*/
#include "game/zoxGameObject.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxActor;
struct secondaryWeaponInfo_s;

// One entry of a particle file (the flags the level's code reads).
struct particleFx_s {
	bool bSetCamera = false;
	bool bSineMoveModelOnly = false;
};

class zoxParticle : public zoxGameObject {
	ZOX_DECLARE_CLASS(zoxParticle)

public:
	zoxParticle() = default;
	~zoxParticle() override = default;

	// Stays where it was put until particles move.
	void Tick() override {}

	zoxVec3 GetDrawOrigin() const { return m_vOrigin; }
	zoxVec3 GetDrawDirection() const { return m_direction; }
	zoxVec3 GetDrawRotation() const { return m_rotation; }
	zoxVec3 GetSineOffset() const { return m_sineOffset; }

	zoxRefCountPtr<zoxActor> m_owner;
	const particleFx_s* m_pInfo = nullptr;
	const secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;
	zoxVec3 m_direction;
	zoxVec3 m_rotation;
	zoxVec3 m_sineOffset;
	uint32_t m_group = 0;
};
