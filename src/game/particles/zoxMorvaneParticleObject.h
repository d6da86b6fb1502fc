#pragma once
/*
  zoxMorvaneParticleObject: the body a particle has inside a level group
  (a mine, a shootable missile) so that ray casts and movement find it
  among the group's objects. Its owner is the particle it stands for.

  Threads: game thread.
*/
#include "game/particles/zoxParticle.h"
#include "game/zoxMorvaneObject.h"

class zoxMorvaneParticleObject : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneParticleObject)

public:
	zoxMorvaneParticleObject() = default;
	~zoxMorvaneParticleObject() override = default;

	zoxParticle* GetParticle() const { return m_owner.Get(); }

	zoxRefCountPtr<zoxParticle> m_owner;
};
