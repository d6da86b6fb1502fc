// The particle's two minds of its own: homing (a projectile picks a target in
// the groups its group sees and turns towards it at a limited rate) and
// mines (a mine waits for something that may set it off to come near).
//
// Both searches walk the objects linked into the groups on the visible list
// of the particle's group and make the cheap tests first: class, flags,
// distance and direction decide before a ray cast is spent, and a ray cast
// is made only for a candidate that would win.
#include "game/effects/particles/zoxParticle.h"

#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxGameMode.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneIncomingBeep.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMath.h"
#include "network/zoxNetwork.h"

#include <cmath>

namespace {

constexpr float DEGREES_TO_RADIANS = 3.14159265f / 180.0f;
// Within this turn (5 degrees) the projectile has its target locked.
constexpr float LOCK_ANGLE = 0.08726646f;
// A mine ignores the bike that laid it for this many ticks.
constexpr float MINE_OWNER_GRACE = 150.0f;
// 200 units, squared.
constexpr float MINE_RANGE_SQ = 40000.0f;
constexpr uint32_t UNTARGETABLE =
	zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_A | zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B;

bool TeamGame() {
	zoxGameMode* mode = zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetGameModeObject() : nullptr;
	return mode != nullptr && mode->TeamGame();
}

bool WallBetween(const zoxVec3& from, const zoxVec3& to, uint32_t group, const zoxMorvaneObject* ignore) {
	zoxMorvaneRayCast ray;
	zoxParticle::s_searchRayCasts += 1;
	return ray.Trace(from, to, group, ignore, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr);
}

}

uint64_t zoxParticle::s_searchRayCasts = 0;

zoxActor* zoxParticle::FindHomingTarget() {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxActor* owner = m_owner.Get();
	if (level == nullptr || m_group >= level->GroupCount() || !owner->InstanceOf(&zoxMorvaneObject::info)) {
		return nullptr;
	}
	const float cone = m_pSecondaryWeapon != nullptr
		? std::cos(static_cast<float>(m_pSecondaryWeapon->viewCone) * DEGREES_TO_RADIANS)
		: -1.0f;
	const bool anyDirection = cone == 1.0f;
	const bool ownerIsBike = owner->InstanceOf(&zoxMorvaneBike::info);
	const bool teams = ownerIsBike && TeamGame();
	const int32_t ownerTeam = ownerIsBike ? static_cast<const zoxMorvaneBike*>(owner)->RiderTeam() : -1;
	const zoxMorvaneObject* body = m_shootable.Get();

	zoxMorvaneObject* choice = nullptr;
	float bestDistance = 1e30f;
	float bestDot = -1e30f;
	const zoxStaticArray<uint16_t>& visible = level->Group(m_group).visibleGroups;
	for (uint32_t v = 0; v < visible.Length(); ++v) {
		if (visible[v] >= level->GroupCount()) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(visible[v]).objects;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (object == nullptr || object == owner || object == body) {
				continue;
			}
			// Where it lies decides most objects: only one nearer and better
			// aligned than the choice so far, inside the cone, is looked at.
			const zoxVec3 offset = object->m_vOrigin - m_vOrigin;
			const float inverse = zoxMath::InvSqrt(offset.UnitSq());
			const float distance = offset.UnitSq() * inverse;
			const float dot = (offset * inverse).Dot(m_direction);
			if (!(distance < bestDistance && dot > bestDot && (dot >= cone || anyDirection)) ||
				(object->m_dwShipFlags & UNTARGETABLE) || (object->m_dwFlags & zoxActor::FLAG_HIDDEN)) {
				continue;
			}
			if (object->InstanceOf(&zoxMorvaneBike::info)) {
				if (teams && static_cast<const zoxMorvaneBike*>(object)->RiderTeam() == ownerTeam) {
					continue;
				}
			} else if (object->InstanceOf(&zoxMorvaneFoe::info)) {
				if (!ownerIsBike || !static_cast<const zoxMorvaneFoe*>(object)->Targetable()) {
					continue;
				}
			} else if (!object->InstanceOf(&zoxMorvaneParticleObject::info) || object->GetTarget() != nullptr) {
				continue;
			}
			if (WallBetween(m_vOrigin, object->m_vOrigin, m_group, nullptr)) {
				continue;
			}
			choice = object;
			bestDistance = distance;
			bestDot = dot;
		}
	}
	return choice;
}

void zoxParticle::AimAtTarget() {
	m_flags = static_cast<uint16_t>(m_flags & ~FLAG_HOMING_LOCK);
	const particleFx_s& entry = *m_pInfo;
	if (!entry.bProjectile || entry.maxAngleChangePerFrame == 0.0f || !m_owner.IsValid() ||
		static_cast<float>(entry.frames) - m_life < entry.delayBeforeAiming) {
		return;
	}
	zoxActor* target = nullptr;
	if (zoxGameObject* ownersTarget = m_owner->GetTarget()) {
		if (!ownersTarget->InstanceOf(&zoxActor::info)) {
			return;
		}
		target = static_cast<zoxActor*>(ownersTarget);
	} else {
		target = FindHomingTarget();
	}
	if (target == nullptr) {
		return;
	}
	const zoxVec3 offset = target->m_vOrigin - m_vOrigin;
	const float inverse = zoxMath::InvSqrt(offset.UnitSq());
	if (m_pSecondaryWeapon != nullptr && !(m_pSecondaryWeapon->flags & SECONDARY_NO_INCOMING) &&
		target->InstanceOf(&zoxMorvaneBike::info) && zoxGame::cLocal != nullptr &&
		zoxGame::cLocal->IsClientPlayerObject(target)) {
		zoxMorvaneGame::IncomingBeep()->DetermineBestDistance(offset.UnitSq() * inverse);
	}

	const zoxVec3 to = offset * inverse;
	zoxVec3 heading = m_direction;
	heading.Normalize();
	const float angle = zoxMath::FastACos(heading.Dot(to));
	const float limit = entry.maxAngleChangePerFrame * DEGREES_TO_RADIANS;
	const float t = angle > limit ? limit / angle : 1.0f;
	if (std::fabs(angle) <= LOCK_ANGLE) {
		m_flags |= FLAG_HOMING_LOCK;
	}
	if (target->InstanceOf(&zoxMorvaneFoe::info)) {
		static_cast<zoxMorvaneFoe*>(target)->MissileIncoming(m_vOrigin);
	}
	const zoxQuat turned = m_direction.ToQuat().Slerp(to.ToQuat(), t);
	m_direction = zoxVec3::vecForward * turned;
	m_velocity = m_direction * entry.velocity;
}

void zoxParticle::ProcessMine() {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!zoxNetwork::SimulatesHere() || level == nullptr || m_group >= level->GroupCount() || m_pInfo == nullptr) {
		return;
	}
	const zoxMorvaneObject* body = m_shootable.Get();
	const zoxRTTI* bodyClass = body != nullptr ? body->GetInfo() : nullptr;
	// The one who laid it may fly over it for a while.
	const zoxActor* spared =
		static_cast<float>(m_pInfo->frames) - m_life < MINE_OWNER_GRACE ? m_owner.Get() : nullptr;

	bool triggered = false;
	zoxMorvaneFoe* nearestEnemy = nullptr;
	float nearestEnemySq = 0.0f;
	const zoxStaticArray<uint16_t>& visible = level->Group(m_group).visibleGroups;
	for (uint32_t v = 0; v < visible.Length(); ++v) {
		if (visible[v] >= level->GroupCount()) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(visible[v]).objects;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (object == nullptr) {
				continue;
			}
			// Range first: most of what the groups hold is farther than 200 units.
			const float distanceSq = (object->m_vOrigin - m_vOrigin).UnitSq();
			if (distanceSq > MINE_RANGE_SQ || object == body || object == spared ||
				(object->m_dwShipFlags & UNTARGETABLE) || (object->m_dwFlags & zoxActor::FLAG_HIDDEN) ||
				!object->m_bAlive || object->RemoveRequested() || (bodyClass != nullptr && object->GetInfo() == bodyClass) ||
				!object->CanDetonateMines() || level->GetSoundDistance(object->m_dwGroup, m_group) != 0.0f) {
				continue;
			}
			if (object->InstanceOf(&zoxMorvaneFoe::info) && (nearestEnemy == nullptr || distanceSq < nearestEnemySq)) {
				nearestEnemy = static_cast<zoxMorvaneFoe*>(object);
				nearestEnemySq = distanceSq;
			}
			if (!triggered && !WallBetween(m_vOrigin, object->m_vOrigin, m_group, body)) {
				triggered = true;
			}
		}
	}
	if (nearestEnemy != nullptr) {
		nearestEnemy->ReactToMine(this, nearestEnemySq);
	}
	if (triggered) {
		m_life = -1.0f;
	}
}
