// What the level's casts ask of a particle object: whether a shot passes it.
#include "game/effects/particles/zoxMorvaneParticleObject.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxWeaponDefinitions.h"

bool zoxMorvaneParticleObject::LetsShotPass(const zoxMorvaneObject& shooter) const {
	const zoxParticle* particle = GetParticle();
	return particle && particle->m_owner.Get() == static_cast<const zoxActor*>(&shooter) &&
		!(particle->m_pSecondaryWeapon && particle->m_pSecondaryWeapon->weaponClass == 1);
}
