#pragma once
/*
  zoxMorvaneParticleObject: the body a shootable particle (a mine, a missile
  that can be shot down) has among the level's objects, so that ray casts
  and damage find it like any other object. It adds no data: its target is
  the particle it stands for (set by the particle's set-up), its health
  what shots take from it and its radius the size shots see.

  The particle keeps the body at its position and detonates once the
  body's health is gone. The body goes away when its health runs out, when
  its particle is gone or removed, or when the particle removes it. Damage
  from its own particle does not hurt it. The shot that finishes a missile
  of a zaderezazi-brained enemy may make the enemy drop its general
  ammunition where the missile was (97 chances in 256).

  Save: the base's chunks, then the health as one more, so that a body
  saved in flight is not taken for shot down at its first tick after the
  load; a save without it gives the body the least health that lives.

  Threads: game thread.
*/
#include "game/framework/zoxMorvaneObject.h"

class zoxParticle;

class zoxMorvaneParticleObject : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneParticleObject)

public:
	void Tick() override;
	void Remove() override;
	void OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3& position, const zoxVec3& direction,
		float extra) override;
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;

	// The particle the body stands for; null when its target is none or
	// something else.
	zoxParticle* GetParticle() const;
	// The level's casts: a shot of shooter passes the mine when it is the
	// shooter's own, unless of the weapon class that its owner's shots
	// still meet (zoxMorvaneParticleObjectCollision.cpp).
	bool LetsShotPass(const zoxMorvaneObject& shooter) const;
};
