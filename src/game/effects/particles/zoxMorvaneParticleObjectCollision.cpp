// What the level's casts ask of a particle object: its class, and whether a
// shot passes it.
#include "game/effects/particles/zoxMorvaneParticleObject.h"

#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneCollisionImports.h"

namespace {

// A mine lets its owner's shots through, unless it is of the weapon class
// that its owner's shots still meet.
bool ParticleObjectPasses(const zoxMorvaneObject& object, const zoxMorvaneObject& shooter) {
	const zoxParticle* particle = static_cast<const zoxMorvaneParticleObject&>(object).GetParticle();
	return particle && particle->m_owner.Get() == static_cast<const zoxActor*>(&shooter) &&
		!(particle->m_pSecondaryWeapon && particle->m_pSecondaryWeapon->weaponClass == 1);
}

const bool PARTICLE_COLLISION_FILLED = [] {
	zoxMorvaneCollision::g_imports.particleClass = &zoxMorvaneParticleObject::info;
	zoxMorvaneCollision::g_imports.particlePasses = &ParticleObjectPasses;
	return true;
}();

}
