// What an impact does: the child particle and the sound of the entry's slot,
// and the event function of the impact type's own slot.
#include "game/effects/particles/zoxParticle.h"

#include "framework/zoxAssert.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticleEvents.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMath.h"
#include "network/zoxNetwork.h"

#include <algorithm>
#include <cmath>

namespace {

// Impact flags handed on to the child: blood allowed, and the under-water and
// weapon bits kept.
constexpr uint16_t IMPACT_CHILD_MASK = 0x01B8;
// Equal to IMPACT_CHILD_MASK without bit 0x0020. SpawnChildParticle takes these bits from the
// parent whatever its caller passes, whereas 0x0020 reaches the child only through the flags
// argument.
constexpr uint16_t CHILD_INHERITED = 0x0198;
// Spawn flags of a secondary weapon fired by a particle: a secondary-weapon
// particle that may bleed.
constexpr uint16_t FIRED_SECONDARY_FLAGS = 0x0120;

constexpr float LASER_FALLOFF_RANGE = 2560.0f;
constexpr float LASER_NEAR_FACTOR = 1.25f;
constexpr float LASER_FALLOFF = 0.5f;
constexpr float LASER_SCALE = 0.33333334f;
constexpr float DAMAGE_TICK_SCALE = 1.1833333f;
// A charged shot: charge / 100 of this on top of the base.
constexpr float CHARGE_DAMAGE = 224.0f;
constexpr float CHARGE_BASE_DAMAGE = 32.0f;
// Hits farther than the radius (give or take this) deal a tenth.
constexpr float NEAR_HIT_FACTOR = 0.95f;
constexpr float FAR_HIT_DIVISOR = 10.0f;
constexpr float SHOCKWAVE_GROWTH = 8.0f / 40.0f;
constexpr float SHOCKWAVE_SCALE = 8.0f;
constexpr float SHAKE_TIME = 120.0f;
constexpr int32_t LOCAL_SLOTS = 8;

float FastDistance(const zoxVec3& a, const zoxVec3& b) {
	return zoxMath::Sqrt((a - b).UnitSq());
}

// Gives null for a missing actor as well as for one of another class, so event functions need a
// single null test before they use the object.
zoxMorvaneObject* AsObject(zoxActor* actor) {
	return actor != nullptr && actor->InstanceOf(&zoxMorvaneObject::info) ? static_cast<zoxMorvaneObject*>(actor)
																		   : nullptr;
}

bool WeaponParticle(const zoxParticle& particle) {
	return (particle.m_flags & (zoxParticle::FLAG_PRIMARY_WEAPON | zoxParticle::FLAG_SECONDARY_WEAPON)) != 0;
}

}

// An entry's eventID is the index into this table, so reordering the functions changes what
// existing particle files do. A new function also needs PARTICLE_EVENT_COUNT to grow, as
// ImpactEvent checks the index against it.
const particleEventFunction_t g_pEventFunctionList[PARTICLE_EVENT_COUNT] = {
	&EVENT_WeaponDamage,
	&EVENT_GenericDamage,
	&EVENT_Shockwave,
	&EVENT_FireSecondary,
	&EVENT_ScreenShake,
};

// Works out a rotation from the flight direction for callers that have none, then leaves the
// reaction to the overload that takes one.
void zoxParticle::ImpactEvent(zoxActor* actor, int32_t type, int32_t alignment) {
	// Most active ticks raise an event nobody listens to: the rotation's
	// trigonometry is spent only on a slot that does something.
	const bool bike = actor != nullptr && actor->InstanceOf(&zoxMorvaneBike::info);
	// A bike is answered with slot 0's particle and sound, so an empty slot for the type itself is
	// not enough reason to leave.
	if (RemoveRequested() || (!HasImpactEvent(type) && !(bike && HasImpactEvent(0)))) {
		return;
	}
	const float pitch = m_direction.ToPitch();
	// Yaw is measured from the y axis towards x: direction (1, 0, 0) gives 90 degrees. Straight up
	// or down has no yaw, and zero is used.
	const float yaw = (m_direction.x == 0.0f && m_direction.y == 0.0f) ? 0.0f : std::atan2(m_direction.x, m_direction.y);
	const float s = std::sin(-pitch * 0.5f), c = std::cos(-pitch * 0.5f);
	const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
	// The product of the pitch and yaw rotations, written out from their half angles. With both
	// angles zero it is (0, 0, 0, 1).
	zoxQuat rotation(s * cy, -s * sy, c * sy, c * cy);
	rotation.Normalize();
	ImpactEvent(actor, type, rotation, alignment);
}

void zoxParticle::ImpactEvent(zoxActor* actor, int32_t type, const zoxQuat& rotation, int32_t alignment) {
	if (RemoveRequested() || m_pInfo == nullptr || type < 0 || type >= PRT_IMPACT_TYPES) {
		return;
	}
	zoxMorvaneObject* hit = AsObject(actor);
	// A bike answers every hit with the entry's first slot; the event stays the type's own.
	const int32_t slot = actor != nullptr && actor->InstanceOf(&zoxMorvaneBike::info) ? 0 : type;
	// Two slots can take part in one impact. If type 3 hits a bike, the particle and sound come
	// from slot 0, but the event and its params come from slot 3.
	const prtImpactInfo_s& reaction = m_pInfo->onImpact[slot];
	if (!reaction.particle.IsEmpty()) {
		const uint16_t flags = static_cast<uint16_t>((m_flags | FLAG_BLOOD) & IMPACT_CHILD_MASK);
		// The active slot may react tick after tick, so its children are never net-spawned; for
		// other slots the child's definition decides.
		SpawnChildParticle(reaction.particle, rotation, flags, alignment == ALIGN_OWN ? m_alignment : alignment,
			slot == IMPACT_ACTIVE ? PRT_NETSPAWN_NEVER : PRT_NETSPAWN_BY_DEFINITION);
	}
	if (reaction.soundSfx >= 0) {
		zoxMorvaneGame::SFX().PlaySound(reaction.soundSfx, 1.0f, this, m_vOrigin, 0, -1.0f);
	}
	const prtImpactInfo_s& own = m_pInfo->onImpact[type];
	// The default of -1 means no event. Particle and sound have been dealt with by now, so a slot
	// without an event still shows and sounds.
	if (own.eventID < 0 || own.eventID >= PARTICLE_EVENT_COUNT) {
		return;
	}
	morvaneEventParams_s params;
	params.primaryWeapon = m_pPrimaryWeapon;
	params.secondaryWeapon = m_pSecondaryWeapon;
	params.powerLevel = m_powerLevel;
	params.charge = m_charge;
	std::copy(std::begin(own.params), std::end(own.params), std::begin(params.params));
	g_pEventFunctionList[own.eventID](this, hit, params);
}

zoxParticle* zoxParticle::SpawnChildParticle(const zoxStr& name, const zoxQuat& rotation, uint16_t flags,
	int32_t alignment, int32_t netType) {
	// The child starts where the drawn sprite turns about: the pivot, rolled
	// with the quad, then carried through the particle's orientation.
	const zoxVec2 pivot = GetRotationPivot();
	const zoxMatrix roll(-m_rotation.z, 1);
	// Steps back from the pivot along the rolled axes: without roll, a pivot of (2, 3) gives (-2,
	// -3, 0).
	const zoxVec3 local = roll.GetTranslation() - roll.GetRow(0) * pivot.x - roll.GetRow(1) * pivot.y;
	const zoxMatrix& frame = GetDrawMatrix();
	const zoxVec3 position = frame.GetRow(0) * local.x + frame.GetRow(1) * local.y + frame.GetRow(2) * local.z +
		frame.GetTranslation() + m_vOrigin;
	return zoxGame::cParticleManager->SpawnParticle(name, m_owner.Get(), m_velocity, position, rotation,
		static_cast<uint16_t>(m_group), this, alignment,
		static_cast<uint16_t>(flags | (m_flags & CHILD_INHERITED) | FLAG_NO_PROPAGATION), m_tint,
		static_cast<prtNetSpawnType_e>(netType));
}

// Event functions ----------------------------------------------------------------------

void EVENT_WeaponDamage(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params) {
	if (!WeaponParticle(*particle)) {
		return;
	}
	const float* p = params.params;
	// The splash comes before the test for a struck object, so an impact on a wall still causes
	// it. Both p[0] and p[1] must be above zero.
	if (p[0] > 0.0f && p[1] > 0.0f) {
		zoxMorvaneGame::ShockwaveDamage(particle->m_vOrigin, p[0], particle->m_owner.Get(), p[1], particle->m_group,
			static_cast<unsigned char>(p[2]), p[4] != 0.0f, false);
	}
	if (hit == nullptr || !zoxNetwork::SimulatesHere()) {
		return;
	}
	// A slot that leaves p[3] at zero deals the weapon's full damage.
	const float factor = p[3] > 0.0f ? p[3] : 1.0f;
	zoxMorvaneObject* source = AsObject(particle->m_owner.Get());
	// The secondary weapon is tried first and returns, so its damage depends on neither distance,
	// power level nor charge.
	if ((particle->m_flags & zoxParticle::FLAG_SECONDARY_WEAPON) && params.secondaryWeapon != nullptr) {
		if (p[6] > 0.0f) {
			hit->OnScatter();
		}
		hit->OnDamage(source, factor * params.secondaryWeapon->damage, particle->m_vOrigin, particle->m_direction,
			params.secondaryWeapon->lookSpeed);
		return;
	}
	if (!(particle->m_flags & zoxParticle::FLAG_PRIMARY_WEAPON) || params.primaryWeapon == nullptr) {
		return;
	}
	zoxAssert(params.powerLevel < primaryWeaponInfo_s::LEVELS && "params.powerLevel < MAX_POWERLEVEL");
	if (params.powerLevel >= primaryWeaponInfo_s::LEVELS) {
		return;
	}
	const primaryWeaponInfo_s& weapon = *params.primaryWeapon;
	float damage = weapon.damage[params.powerLevel];
	const float distance = FastDistance(particle->m_vOrigin, hit->m_vOrigin);
	if (weapon.bLaserBehavior) {
		if (hit->InstanceOf(&zoxMorvaneBike::info)) {
			// Only bikes get this falloff: the factor is 1.25 at distance 0, 1.0 at 1280, and 0.75
			// from 2560 on.
			damage *= LASER_NEAR_FACTOR - LASER_FALLOFF * std::min(distance, LASER_FALLOFF_RANGE) / LASER_FALLOFF_RANGE;
		}
		damage = damage * LASER_SCALE / DAMAGE_TICK_SCALE;
	} else {
		if (params.charge != 0.0f) {
			// The charge replaces the power level's damage instead of adding to it: a charge of 50
			// gives 0.5 * 224 + 32 = 144, and 100 gives 256.
			damage = params.charge / 100.0f * CHARGE_DAMAGE + CHARGE_BASE_DAMAGE;
		}
		// For a radius of 18 the reduced damage begins at a distance of 20, since 20 * 0.95 = 19.
		if (distance * NEAR_HIT_FACTOR >= hit->m_fRadius + 1.0f) {
			damage /= FAR_HIT_DIVISOR;
		}
	}
	if (p[6] > 0.0f) {
		hit->OnScatter();
	}
	// Without a push of its own in p[5], the slot uses the particle's current speed.
	const float push = p[5] != 0.0f ? p[5] : zoxMath::Sqrt(particle->m_velocity.UnitSq());
	hit->OnDamage(source, factor * damage, particle->m_vOrigin, particle->m_direction, push);
}

void EVENT_GenericDamage(zoxParticle* particle, zoxMorvaneObject* hit, morvaneEventParams_s params) {
	if (hit == nullptr) {
		return;
	}
	float damage = params.params[0];
	// Any particle may use this event, with no weapon needed. The limit has no tolerance factor
	// here: a radius of 19 gives a tenth from 20 units on.
	if (FastDistance(particle->m_vOrigin, hit->m_vOrigin) >= hit->m_fRadius + 1.0f) {
		damage /= FAR_HIT_DIVISOR;
	}
	hit->OnDamage(AsObject(particle->m_owner.Get()), damage, particle->m_vOrigin, particle->m_direction,
		params.params[1]);
}

void EVENT_Shockwave(zoxParticle* particle, zoxMorvaneObject*, morvaneEventParams_s params) {
	const float* p = params.params;
	float base = 0.0f;
	// With p[6] at 1 or more the size is fixed at p[5]. Otherwise it is kept in the particle's own
	// m_vScale.z between calls: with p[5] = 10 and a z scale of 1, the first call gives 3 and a
	// base of 24, the second 5 and 40.
	if (p[6] >= 1.0f) {
		base = p[5];
	} else {
		// The wave grows with every call: an active event makes it spread.
		particle->m_vScale.z += p[5] * SHOCKWAVE_GROWTH;
		base = particle->m_vScale.z * SHOCKWAVE_SCALE;
	}
	// The last two switches count only when exactly 1; another nonzero value leaves them off.
	zoxMorvaneGame::ShockwaveDamage(particle->m_vOrigin, base * p[0], particle->m_owner.Get(), p[1], particle->m_group,
		static_cast<unsigned char>(p[2]), p[3] == 1.0f, p[4] == 1.0f);
}

void EVENT_FireSecondary(zoxParticle* particle, zoxMorvaneObject*, morvaneEventParams_s params) {
	// AimAtTarget clears the lock whenever it runs and sets it again only within 5 degrees of the
	// target, so the shot depends on the latest aim.
	if (!(particle->m_flags & zoxParticle::FLAG_HOMING_LOCK)) {
		return;
	}
	const secondaryWeaponInfo_s* weapon =
		zoxMorvaneGame::FindSecondaryWeaponFromID(static_cast<int32_t>(params.params[0]));
	if (weapon == nullptr) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level == nullptr || particle->m_group >= level->GroupCount() ||
		!level->GroupVisibleToAnyPlayer(particle->m_group)) {
		return;
	}
	const zoxQuat rotation = particle->m_direction.ToQuat();
	for (const zoxStr* name : {&weapon->particle1, &weapon->particle2}) {
		if (name->IsEmpty()) {
			continue;
		}
		// The shot starts with no parent, no handed-on velocity and fixed flags, so it takes
		// nothing from the firing particle but owner, position, direction and group.
		zoxGame::cParticleManager->SpawnParticle(*name, particle->m_owner.Get(), zoxVec3(), particle->m_vOrigin,
			rotation, static_cast<uint16_t>(particle->m_group), nullptr, -1, FIRED_SECONDARY_FLAGS, zoxColor::white,
			PRT_NETSPAWN_BY_DEFINITION);
	}
}

void EVENT_ScreenShake(zoxParticle* particle, zoxMorvaneObject*, morvaneEventParams_s params) {
	zoxGameLocal* game = zoxGame::cLocal;
	if (game == nullptr) {
		return;
	}
	const float* p = params.params;
	for (int32_t slot = 0; slot < LOCAL_SLOTS; ++slot) {
		if (!game->GetLocalPlayerActive(slot)) {
			continue;
		}
		zoxMorvaneBike* bike = game->GetClientBike(slot);
		if (bike == nullptr) {
			continue;
		}
		// Despite its name this grows with distance: 0 at the particle, 1 at p[0] units and
		// beyond.
		const float nearness = std::min(FastDistance(bike->m_vOrigin, particle->m_vOrigin) / p[0], 1.0f);
		// Maps closeness from the range p[2] to p[3] onto 0 to 1. With p[0] = 400, p[2] = 0 and
		// p[3] = 0.5, a bike 350 units away has closeness 0.125 and t = 0.25.
		const float t = std::clamp((1.0f - nearness - p[2]) / (p[3] - p[2]), 0.0f, 1.0f);
		// The cubic eases the strength in and out at both ends of the range: t = 0.25 gives about
		// 0.156 of p[1], and t = 0.5 gives half.
		bike->Shake(SHAKE_TIME, p[1] * t * t * (3.0f - 2.0f * t));
	}
}
