#pragma once
/*
  zoxParticle: one live instance of one entry of a particle file: a
  projectile, mine, explosion, spark or puff. The manager takes it from the
  pool (g_cParticlePool) or makes it, fills in what the spawn call gave
  (origin, orientation, alignment code, flags, file and entry, owner,
  parent, propagation source, group), and Spawn links it into the
  manager's live list. Until particles move and live out their frames that
  is all a spawn does: it stays where it was put.

  Removal: OnRemove leaves the live list and lowers the entry's live count;
  OnCleanup puts the particle back into the pool instead of destroying it.

  The drawn copies of position, direction and angles are plain copies until
  particles are interpolated.

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "game/zoxActor.h"
#include "game/zoxGameObject.h"
#include "game/particles/zoxParticleFile.h"
#include "math/zoxColor.h"
#include "math/zoxQuat.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"

#include <cstdint>

struct secondaryWeaponInfo_s;

class zoxParticle : public zoxGameObject {
	ZOX_DECLARE_CLASS(zoxParticle)

public:
	zoxParticle() : m_liveLink(this) {}
	~zoxParticle() override = default;

	// Stays where it was put until particles move.
	void Tick() override {}
	// Takes a pending removal back and links the particle live.
	void Spawn() override;
	void OnRemove() override;
	// Back into the pool: a particle's memory is never freed during play.
	bool OnCleanup() override;

	zoxVec3 GetDrawOrigin() const { return m_vOrigin; }
	zoxVec3 GetDrawDirection() const { return m_direction; }
	zoxVec3 GetDrawRotation() const { return m_rotation; }
	zoxVec3 GetSineOffset() const { return m_sineOffset; }

	// In the manager's live list (the game object list has m_link).
	zoxLinklist<zoxParticle> m_liveLink;
	zoxRefCountPtr<zoxActor> m_owner;
	zoxRefCountPtr<zoxParticle> m_parent;
	zoxRefCountPtr<zoxParticle> m_propagationSource;
	const prtFile_s* m_pFile = nullptr;
	const particleFx_s* m_pInfo = nullptr;
	const secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;
	zoxQuat m_orientation;
	zoxVec3 m_velocity;
	zoxVec3 m_direction;
	zoxVec3 m_rotation;
	zoxVec3 m_sineOffset;
	zoxVec4 m_whiteColor;
	zoxVec4 m_blackColor;
	zoxColor m_tint;
	float m_charge = 0.0f;
	int32_t m_alignment = -1;
	uint32_t m_group = 0;
	uint16_t m_flags = 0;
	bool m_bRestart = false;
};
