// The particle's steps that later work completes, in their least forms:
// movement flies straight through the level (drag and gravity, no
// collision, acceleration or sine wave) and an impact only spawns the child
// particle its slot names (no sound, no event).
#include "game/particles/zoxParticle.h"

#include "game/particles/zoxParticleManager.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxPuppet.h"
#include "game/zoxWeaponDefinitions.h"

#include <cmath>

namespace {

// Impact flags handed on to the child: blood allowed, and the under-water and
// weapon bits kept.
constexpr uint16_t IMPACT_CHILD_MASK = 0x01B8;
constexpr uint16_t CHILD_INHERITED = 0x0198;

}

void zoxParticle::UpdateMovement() {
	if (m_flags & FLAG_RETRACTING) {
		ProcessRetraction();
		if (RemoveRequested()) {
			return;
		}
	} else {
		const float k = IsUnderWater() ? m_pInfo->waterFriction : m_pInfo->airFriction;
		m_velocity.x *= k;
		m_velocity.y *= k;
		m_velocity.z = m_velocity.z * k + m_gravity;
	}
	ProcessPropagation();
	const zoxVec3 before = m_vOrigin;
	m_vOrigin += m_velocity;
	m_group = zoxMorvaneGame::MoveGroup(before, m_vOrigin, static_cast<uint16_t>(m_group));
}

int32_t zoxParticle::GetCollisionType() const {
	if (m_pPrimaryWeapon != nullptr) {
		return m_pPrimaryWeapon->collisionType;
	}
	if (m_pSecondaryWeapon != nullptr) {
		return m_pSecondaryWeapon->collideRadius > 0.0f ? 1 : 0;
	}
	return -1;
}

void zoxParticle::ImpactEvent(zoxActor* actor, int32_t type, int32_t alignment) {
	// Most active ticks raise an event nobody listens to: the rotation's
	// trigonometry is spent only on a slot that does something.
	const bool bike = actor != nullptr && actor->InstanceOf(&zoxPuppet::info);
	if (RemoveRequested() || (!HasImpactEvent(type) && !(bike && HasImpactEvent(0)))) {
		return;
	}
	const float pitch = m_direction.ToPitch();
	const float yaw = (m_direction.x == 0.0f && m_direction.y == 0.0f) ? 0.0f : std::atan2(m_direction.x, m_direction.y);
	const float s = std::sin(-pitch * 0.5f), c = std::cos(-pitch * 0.5f);
	const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
	zoxQuat rotation(s * cy, -s * sy, c * sy, c * cy);
	rotation.Normalize();
	ImpactEvent(actor, type, rotation, alignment);
}

void zoxParticle::ImpactEvent(zoxActor* actor, int32_t type, const zoxQuat& rotation, int32_t alignment) {
	if (RemoveRequested() || m_pInfo == nullptr || type < 0 || type >= PRT_IMPACT_TYPES) {
		return;
	}
	const int32_t slot = actor != nullptr && actor->InstanceOf(&zoxPuppet::info) ? 0 : type;
	const prtImpactInfo_s& reaction = m_pInfo->onImpact[slot];
	if (!reaction.particle.IsEmpty()) {
		const uint16_t flags = static_cast<uint16_t>((m_flags | FLAG_BLOOD) & IMPACT_CHILD_MASK);
		SpawnChildParticle(reaction.particle, rotation, flags, alignment == ALIGN_OWN ? m_alignment : alignment,
			slot == IMPACT_ACTIVE ? PRT_NETSPAWN_NEVER : PRT_NETSPAWN_BY_DEFINITION);
	}
}

zoxParticle* zoxParticle::SpawnChildParticle(const zoxStr& name, const zoxQuat& rotation, uint16_t flags,
	int32_t alignment, int32_t netType) {
	// At the origin: the sprite's pivot comes with drawing.
	return zoxGame::cParticleManager->SpawnParticle(name, m_owner.Get(), m_velocity, m_vOrigin, rotation,
		static_cast<uint16_t>(m_group), this, alignment,
		static_cast<uint16_t>(flags | (m_flags & CHILD_INHERITED) | FLAG_NO_PROPAGATION), m_tint,
		static_cast<prtNetSpawnType_e>(netType));
}
