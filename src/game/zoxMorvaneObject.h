#pragma once
/*
  zoxMorvaneObject: a game object linked into the level's groups, with
  bounds, velocity, an object flag word and a damage operation. The least
  form until level-linked objects exist in full: one group (the one its
  position lies in), the flag word, the velocity and OnDamage, which by
  default only keeps the last damage taken.

  Object flag bits read so far: 8 and 17 (shockwaves pass it by), 18 (holds
  the bounty).

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "game/zoxActor.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneObject : public zoxActor {
	ZOX_DECLARE_CLASS(zoxMorvaneObject)

public:
	static constexpr uint32_t OBJFLAG_NOSHOCKWAVE_A = 1u << 8;
	static constexpr uint32_t OBJFLAG_NOSHOCKWAVE_B = 1u << 17;
	static constexpr uint32_t OBJFLAG_BOUNTY = 1u << 18;

	zoxMorvaneObject() : m_groupLink(this) {}
	~zoxMorvaneObject() override = default;

	// Takes the object out of its group and links it into group's list of
	// the loaded level; nothing more without a level or for a group beyond it.
	void SetAndLinkGroup(uint32_t group);
	void UnlinkGroup() { m_groupLink.Remove(); }

	virtual void OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3& position, const zoxVec3& direction,
		float factor);

	uint32_t m_dwObjectFlags = 0;
	uint32_t m_dwGroup = 0;
	zoxVec3 m_vVelocity;
	zoxLinklist<zoxMorvaneObject> m_groupLink;
	// The last damage taken and from whom (the least OnDamage).
	float m_fLastDamage = 0.0f;
	zoxMorvaneObject* m_pLastDamageSource = nullptr;
	int32_t m_iDamageCount = 0;
};
