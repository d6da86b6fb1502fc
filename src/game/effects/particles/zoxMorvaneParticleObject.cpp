/*
 * Ties a body's life to the particle it targets. Tick ends the body once its health or its target
 * is gone, OnDamage takes health off it, and the shot that empties it cuts the particle's life to
 * 1 and drops the target. Remove clears the target before the base removal, so GetParticle gives
 * null from then on.
 */
#include "game/effects/particles/zoxMorvaneParticleObject.h"

#include "core/zoxArchive.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxMorvaneFoe.h"

#include <algorithm>

ZOX_IMPLEMENT_CLASS(zoxMorvaneParticleObject, zoxMorvaneObject)

zoxParticle* zoxMorvaneParticleObject::GetParticle() const {
	zoxGameObject* target = GetTarget();
	return target != nullptr && target->InstanceOf(&zoxParticle::info) ? static_cast<zoxParticle*>(target) : nullptr;
}

void zoxMorvaneParticleObject::Tick() {
	if (RemoveRequested()) {
		return;
	}
	if (m_fHealth <= 0.0f) {
		Remove();
	}
	const zoxGameObject* target = GetTarget();
	if (target == nullptr || target->RemoveRequested()) {
		Remove();
	}
	zoxMorvaneObject::Tick();
}

void zoxMorvaneParticleObject::Remove() {
	SetTarget(nullptr);
	zoxMorvaneObject::Remove();
}

void zoxMorvaneParticleObject::OnDamage(zoxMorvaneObject* source, float damage, const zoxVec3&, const zoxVec3&,
	float) {
	zoxGameObject* target = GetTarget();
	if (source != nullptr && static_cast<zoxGameObject*>(source) == target) {
		return;
	}
	// A hit of 15 on a health of 10 stops at 0. Later hits find no target and return below, so
	// ShotDownAt is called once.
	m_fHealth = std::max(m_fHealth - damage, 0.0f);
	if (m_fHealth > 0.0f || target == nullptr) {
		return;
	}
	zoxParticle* particle = GetParticle();
	if (particle == nullptr) {
		return;
	}
	zoxActor* owner = particle->m_owner.Get();
	if (owner != nullptr && owner->InstanceOf(&zoxMorvaneFoe::info)) {
		static_cast<zoxMorvaneFoe*>(owner)->ShotDownAt(m_vOrigin, m_dwGroup);
	}
	particle->m_life = 1.0f;
	SetTarget(nullptr);
}

void zoxMorvaneParticleObject::Serialize(zoxArchive& archive) {
	zoxMorvaneObject::Serialize(archive);
	archive.AddValue(m_fHealth);
}

void zoxMorvaneParticleObject::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	if (!archive.NextValue(m_fHealth)) {
		m_fHealth = 1.0f;
	}
}
