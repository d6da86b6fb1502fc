// A particle's motion through the level: acceleration, drag and gravity, the
// sine wave, following its owner, the swept test against water, objects and
// walls, the per-surface reactions of the entry and the velocity response.
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleMoveStep.h"

#include "framework/zoxAssert.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"

#include <cmath>
#include <cstring>
#include <numbers>

using zoxParticleMoves::FastNormal;

namespace {

// Reactions of onCollideWall, onCollideFloor and onCollideActor.
enum fxCollisionType_e : int32_t {
	// Zero also means no reaction at all: when the wall, floor and actor codes are all 0,
	// MovesFreely skips the cast. When only some are 0, a contact that gets this code ends in the
	// default case of CollideVelocity, which zeroes the velocity.
	FX_COLLIDE_STOP = 0,
	// CollideVelocity only stops the particle for this code; the removal is done by DoCollision or
	// ObjectHit afterwards.
	FX_COLLIDE_DESTROY = 1,
	FX_COLLIDE_SLIDE = 2,
	// Differs from FX_COLLIDE_BOUNCE_B in one point: only this code makes a slow particle expire
	// as come to rest.
	FX_COLLIDE_BOUNCE = 3,
	FX_COLLIDE_GLIDE = 4,
	FX_COLLIDE_SLIDE_B = 5,
	FX_COLLIDE_BOUNCE_B = 6,
	FX_COLLIDE_PASS = 7,
	FX_COLLIDE_RETRACT = 8,
};

// Impact types this file raises.
constexpr int32_t IMPACT_SURFACE = 0;
constexpr int32_t IMPACT_WATER_SURFACE = 1;
constexpr int32_t IMPACT_OBJECT = 6;
// Alignment code of collision reactions: along the hit surface.
constexpr int32_t ALIGN_SURFACE = -2;

// A bouncing particle slower than this (squared) has come to rest.
constexpr float REST_SPEED_SQ = 16.777218f;
// Takes out slightly more than the whole normal part, so the particle leaves the surface a little:
// a normal speed of -10 becomes -10 + 10.24 = 0.24 before friction.
constexpr float SLIDE_FACTOR = 1.024f;
constexpr float GLIDE_FACTOR = 1.001f;
// The reflection of child orientations over-shoots the plain mirror.
constexpr float CHILD_REFLECT_FACTOR = 3.0f;
// How far behind the surface the incoming velocity must reach before a hit leaves blood.
constexpr float BLOOD_DEPTH = 4.0f;
constexpr float WATER_RADIUS = 4.0f;
// The object flag that makes shots treat an object as a wall.
constexpr uint32_t OBJFLAG_INVULNERABLE = 0x100;

// The comparisons are strict, so a normal that leans equally in z and x counts as not vertical.
bool MostlyVertical(const zoxVec3& n) {
	const float z = std::fabs(n.z);
	return z > std::fabs(n.x) && z > std::fabs(n.y);
}

float& Axis(zoxVec2& v, int i) {
	return i == 0 ? v.x : v.y;
}

}

void zoxParticle::UpdateMovement() {
	MoveStep();
}

// Adds twice the acceleration along m_direction each tick, before MoveStep applies drag. The
// entry's minmaxVelocity is an upper bound for a positive acceleration and a lower bound for a
// negative one.
void zoxParticle::Accelerate() {
	const float a = m_pInfo->acceleration;
	if (a == 0.0f) {
		return;
	}
	const float limit = m_pInfo->minmaxVelocity;
	const zoxVec3 step = m_direction * (2.0f * a);
	m_velocity += step;
	const float speed = m_velocity.Unit();
	// With a = 0.5 and a limit of 20 the step has length 1 for a unit direction, so the velocity
	// becomes 20 along m_direction. Any sideways speed is lost here, since the old velocity is
	// replaced and not scaled.
	if ((a > 0.0f && speed > limit) || (a < 0.0f && speed < limit)) {
		// The step times the limit: only a = 0.5 holds the speed at the limit itself.
		m_velocity = step * limit;
	}
}

// Moves by the difference between the new and the old sine, not by the sine itself. The steps
// therefore add up to amplitude times (current sine - starting sine) once k stays at 1, and the
// wave doesn't drift away from its path.
void zoxParticle::MoveSineWave(float scale) {
	const particleFx_s& entry = *m_pInfo;
	const float fadeIn = static_cast<float>(entry.sineWaveFadeIn);
	const float elapsed = static_cast<float>(entry.frames) - m_life;
	// With a fade-in of 20, frames of 60 and a life of 55, elapsed is 5 and k is 0.25. It slows
	// the phase as well as shrinking the step.
	const float k = (fadeIn > elapsed ? elapsed / fadeIn : 1.0f) * scale;
	// Most particles have no wave: nothing moves and no phase advances (unless
	// k is not finite, when 0 × k still spoils the phase as it always did).
	if (m_sineFrequency.x == 0.0f && m_sineFrequency.y == 0.0f && !(m_sineAmplitude.x > 0.0f) &&
		!(m_sineAmplitude.y > 0.0f) && k - k == 0.0f) {
		// k - k is NaN for an infinite or NaN k, so the test above lets only a finite k leave
		// early.
		return;
	}
	const float dz = std::fabs(m_direction.z);
	// The reference must not be parallel to the direction, or the cross product below would be
	// zero; a mostly vertical direction therefore takes the forward axis.
	const zoxVec3& reference =
		(dz > std::fabs(m_direction.x) && dz > std::fabs(m_direction.y)) ? zoxVec3::vecForward : zoxVec3::vecUp;
	for (int i = 0; i < 2; ++i) {
		float& phase = Axis(m_sinePhase, i);
		const float frequency = Axis(m_sineFrequency, i);
		const float amplitude = Axis(m_sineAmplitude, i);
		// Written as a negated test so that a NaN amplitude lands here too. The phase still
		// advances, but nothing is moved.
		if (!(amplitude > 0.0f)) {
			phase += frequency * k;
			continue;
		}
		const zoxVec3 across = reference.Cross(m_direction);
		// The second axis is square to both the direction and the first one. Only the second uses
		// a normalized cross product, so the first wave gets weaker as the direction leans towards
		// the reference.
		const zoxVec3 axis = i == 0 ? across : FastNormal(across).Cross(m_direction);
		const float step = (std::sin(phase + frequency * k) - std::sin(phase)) * amplitude * k;
		phase += frequency * k;
		// With bSineMoveModelOnly the path stays straight and only m_sineOffset carries the wave.
		if (!entry.bSineMoveModelOnly) {
			m_velocity += axis * step;
		}
		m_sineOffset += axis * step;
		if (entry.minmaxVelocity > 0.0f) {
			const float speed = m_velocity.Unit();
			if (speed > entry.minmaxVelocity) {
				// The offset is shrunk by the same factor as the velocity, even when the velocity
				// itself is left alone. The limit is tested after each axis, so one call can clamp
				// twice.
				const float clamp = entry.minmaxVelocity / speed;
				if (!entry.bSineMoveModelOnly) {
					m_velocity *= clamp;
				}
				m_sineOffset *= clamp;
			}
		}
	}
}

// Carries the particle along by the distance its owner has moved since m_sourceOrigin was last
// stored. MoveStep calls it after the particle's own move, with the origin from before that move,
// so the group trace covers both.
void zoxParticle::ProcessSyncPosition(const zoxVec3& oldOrigin) {
	const zoxActor* owner = m_owner.Get();
	if (!m_pInfo->bSyncSourcePosition || owner == nullptr) {
		return;
	}
	const zoxVec3 delta = owner->m_vOrigin - m_sourceOrigin;
	m_vOrigin += delta;
	m_group = zoxMorvaneGame::MoveGroup(oldOrigin, m_vOrigin, static_cast<uint16_t>(m_group));
	// Becomes the base for the next tick; without it the same owner movement would be added again.
	m_sourceOrigin = owner->m_vOrigin;
	// A muzzle flash keeps its ribbon glued to the bike: the laid edges ride along.
	for (zoxLinklist<zoxTrail>* node = m_trails.NextNode(); node != &m_trails; node = node->NextNode()) {
		zoxTrail* trail = node->Owner();
		trail->m_vOrigin += delta;
		for (zoxLinklist<zoxTrailEdge>* link = trail->m_edges.NextNode(); link != &trail->m_edges;
			 link = link->NextNode()) {
			zoxTrailEdge* edge = link->Owner();
			// An edge holds its position twice, as an origin and in its matrix, and both must
			// shift together.
			edge->m_vOrigin += delta;
			edge->m_matrix.SetTranslation(edge->m_matrix.GetTranslation() + delta);
		}
	}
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

// Size and type may come from different weapons: a secondary with a positive radius sets the size,
// while a primary, if there is one, still sets the type. Without a usable radius the size falls
// back to 1.
weaponCollisionInfo_s zoxParticle::GetWeaponCollisionShape() const {
	weaponCollisionInfo_s shape;
	int32_t type = -1;
	if (m_pSecondaryWeapon != nullptr && m_pSecondaryWeapon->collideRadius > 0.0f) {
		shape.extra = m_pSecondaryWeapon->collideRadius;
		type = m_pPrimaryWeapon != nullptr ? m_pPrimaryWeapon->collisionType : 1;
	} else if (m_pPrimaryWeapon != nullptr) {
		type = m_pPrimaryWeapon->collisionType;
		shape.extra = m_pPrimaryWeapon->collisionRadius > 0.0f ? m_pPrimaryWeapon->collisionRadius : 1.0f;
	} else {
		shape.extra = 1.0f;
		type = m_pSecondaryWeapon != nullptr ? 0 : -1;
	}
	// A type of -1, meaning no weapon, becomes 0xFFFFFFFF in the unsigned field.
	shape.type = static_cast<uint32_t>(type);
	shape.axis = m_direction;
	return shape;
}

// Reads m_velocity, so it must run before CollideVelocity changes it. For a velocity of (10, 0,
// -10) on a floor with normal (0, 0, 1) the reflected vector is (10, 0, 20), where a plain mirror
// would give (10, 0, 10).
zoxQuat zoxParticle::ImpactOrientation(const zoxPlane& plane) const {
	if (!m_pInfo->bReflectChildParticles) {
		return plane.ToQuat();
	}
	const zoxVec3& n = plane.Normal();
	return (m_velocity - n * (CHILD_REFLECT_FACTOR * m_velocity.Dot(n))).ToQuat();
}

// The event is raised before the removal, while the particle still stands where its life ended.
void zoxParticle::Expire() {
	ImpactEvent(nullptr, IMPACT_EXPIRE, ALIGN_OWN);
	Remove();
}

// Handles one tick's swept move in a fixed order: water, the cast, the shot triggers, then the
// reaction to what was hit. Each way out that leaves the particle alive goes through StayInLevel,
// so m_group matches m_vOrigin again.
void zoxParticle::DoCollision(const zoxVec3& move) {
	const particleFx_s& entry = *m_pInfo;
	const zoxVec3 start = m_vOrigin;
	const uint32_t startGroup = m_group;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level == nullptr || MovesFreely()) {
		MoveFreely(move);
		return;
	}

	if ((entry.bCollideWater || entry.bDestroyOnWater) && m_group < level->GroupCount()) {
		zoxVec3 surface;
		if (level->CollideWater(start, move, m_group, surface, entry.bCollideWater ? WATER_RADIUS : 0.0f)) {
			const zoxQuat up = zoxVec3::vecUp.ToQuat();
			// The particle stands on the water only while the event is raised, then returns to the
			// start so that the cast below covers the whole move.
			m_vOrigin = surface;
			ImpactEvent(nullptr, IMPACT_WATER_SURFACE, up, ALIGN_SURFACE);
			m_vOrigin = start;
			if (entry.bDestroyOnWater) {
				ImpactEvent(nullptr, IMPACT_SURFACE, up, ALIGN_SURFACE);
				Remove();
				return;
			}
		}
	}

	// An owner that is no zoxMorvaneObject is not passed to the cast, but it still decides which
	// trigger check runs below.
	zoxActor* ownerActor = m_owner.Get();
	zoxMorvaneObject* owner = ownerActor != nullptr && ownerActor->InstanceOf(&zoxMorvaneObject::info)
		? static_cast<zoxMorvaneObject*>(ownerActor)
		: nullptr;
	const zoxVec3 end = start + move;
	zoxMorvaneRayCast ray;
	ray.hitPoint = end;
	// Left alone by a cast without collision trees.
	constexpr uint32_t NO_GROUP = 0xFFFFFFFFu;
	ray.group = NO_GROUP;
	bool hit = false;
	if (entry.onCollideActor == 0) {
		hit = ray.Trace(start, end, m_group, owner, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr);
	} else {
		weaponCollisionInfo_s shape = GetWeaponCollisionShape();
		hit = ray.Trace(start, end, m_group, owner, 0, &shape);
	}
	zoxMorvaneObject* object = hit ? ray.hitObject : nullptr;

	// The trigger check runs on the segment up to the hit point, so areas behind a wall are not
	// set off. If both weapon flags are set, the shot counts as primary.
	if ((m_flags & (FLAG_PRIMARY_WEAPON | FLAG_SECONDARY_WEAPON)) && ownerActor != nullptr) {
		const bool secondary = (m_flags & FLAG_PRIMARY_WEAPON) == 0;
		uint32_t weaponID = 0;
		if (secondary && m_pSecondaryWeapon != nullptr) {
			weaponID = m_pSecondaryWeapon->weaponID;
		} else if (!secondary && m_pPrimaryWeapon != nullptr) {
			weaponID = m_pPrimaryWeapon->weaponID;
		}
		if (zoxBikeClass::IsBike(ownerActor)) {
			level->TriggerAreaPlayerShootsCheck(start, ray.hitPoint, m_group, secondary ? 1u : 0u, weaponID);
		} else {
			level->TriggerAreaEnemyShootsCheck(start, ray.hitPoint, m_group, secondary ? 1u : 0u, weaponID);
		}
	}

	// The cast walked the portals the segment crosses: its group holds its end point.
	const uint32_t reached =
		ray.group != NO_GROUP ? ray.group : zoxMorvaneGame::MoveGroup(start, end, static_cast<uint16_t>(startGroup));
	if (!hit) {
		m_vOrigin = end;
		StayInLevel(reached);
		return;
	}

	const zoxVec3 n = ray.plane.Normal();
	// With frames of 100, a life of 97 and a minReflectLifeTime of 5, the particle is 3 ticks old
	// and takes this branch.
	if (entry.minReflectLifeTime > 0.0f && static_cast<float>(entry.frames) - m_life < entry.minReflectLifeTime) {
		// Young shots glance off without any reaction.
		m_velocity -= n * (2.0f * m_velocity.Dot(n));
		m_direction = FastNormal(m_direction - n * (2.0f * m_direction.Dot(n)));
		m_vOrigin = end;
		StayInLevel(zoxMorvaneGame::MoveGroup(start, end, static_cast<uint16_t>(startGroup)));
		return;
	}

	const bool shootable = object != nullptr && object->InstanceOf(&zoxMorvaneParticleObject::info);
	if (shootable && (ray.hitPoint - start).UnitSq() > (object->m_vOrigin - start).UnitSq()) {
		// Met beyond the body's centre: the shot passed it, so it counts at the end of the move.
		m_vOrigin = end;
		m_group = zoxMorvaneGame::MoveGroup(start, end, static_cast<uint16_t>(m_group));
		const zoxVec3 travel = FastNormal(move);
		// The plane is built through the body's centre and faces along the travel, in place of the
		// plane the cast found.
		ObjectHit(*object, zoxPlane(travel, object->m_vOrigin), ray.zoneFlag);
		if (!RemoveRequested()) {
			StayInLevel(m_group);
		}
		return;
	}

	const bool wall = ray.plane.BestAxis() != 2;
	// Group and origin are set to the contact before any event or damage, so that whatever reads
	// the particle during these calls finds it at the hit.
	m_group = reached;
	m_vOrigin = ray.hitPoint;
	bool surface = object == nullptr;
	// A shot background object takes the damage through ChangeState and is then treated like a
	// wall. Without a zoxMorvaneObject as owner, or with the zone flag set, it doesn't take this
	// path.
	if (object != nullptr && object->InstanceOf(&zoxMorvaneBGObject::info) && !ray.zoneFlag && owner != nullptr) {
		float damage = 0.0f;
		if (m_flags & FLAG_SECONDARY_WEAPON) {
			damage = m_pSecondaryWeapon != nullptr ? m_pSecondaryWeapon->damage : 0.0f;
		} else if (m_pPrimaryWeapon != nullptr) {
			zoxAssert(m_powerLevel < primaryWeaponInfo_s::LEVELS && "m_powerLevel < MAX_POWERLEVEL");
			// A power level outside the table deals no damage instead of reading past its end.
			damage = m_powerLevel < primaryWeaponInfo_s::LEVELS ? m_pPrimaryWeapon->damage[m_powerLevel] : 0.0f;
		}
		static_cast<zoxMorvaneBGObject*>(object)->ChangeState(owner, zoxMorvaneBGObject::BGO_SHOT, damage);
		surface = true;
	} else if (object != nullptr && (object->m_dwShipFlags & OBJFLAG_INVULNERABLE)) {
		surface = true;
	}

	if (!surface) {
		ObjectHit(*object, ray.plane, ray.zoneFlag);
		if (!RemoveRequested()) {
			StayInLevel(reached);
		}
		return;
	}

	if ((wall && entry.bNoWallSpawn) || (!wall && entry.bNoGroundSpawn)) {
		// No reaction: the particle waits at the contact with its velocity and meets the surface again.
		StayInLevel(reached);
		return;
	}
	m_rotationInc *= entry.groundFriction;
	// Must be set before the event: a child spawned with alignment -2 copies m_plane from its
	// parent in SetupVariables.
	m_plane = ray.plane;
	const int32_t code = wall ? entry.onCollideWall : entry.onCollideFloor;
	// The orientation's trigonometry only for a slot that does something.
	if (HasImpactEvent(IMPACT_SURFACE)) {
		ImpactEvent(nullptr, IMPACT_SURFACE, ImpactOrientation(ray.plane), ALIGN_SURFACE);
	}
	CollideVelocity(code, n, ray.hitPoint, false);
	if (code == FX_COLLIDE_DESTROY) {
		if (!RemoveRequested()) {
			Remove();
		}
		return;
	}
	// A bounce may have expired the particle inside CollideVelocity, and a removed particle needs
	// no group.
	if (!RemoveRequested()) {
		StayInLevel(reached);
	}
}

void zoxParticle::ObjectHit(zoxMorvaneObject& object, const zoxPlane& plane, bool plainSurface) {
	const particleFx_s& entry = *m_pInfo;
	m_rotationInc *= entry.groundFriction;
	m_plane = plane;
	const zoxQuat orientation = ImpactOrientation(plane);
	// A background object is tested against the wall code for the removal, yet the velocity
	// response below uses onCollideActor for every object.
	const bool destroy = object.InstanceOf(&zoxMorvaneBGObject::info) ? entry.onCollideWall == FX_COLLIDE_DESTROY
																		 : entry.onCollideActor == FX_COLLIDE_DESTROY;
	// Copied because CollideVelocity takes the point by reference and must see the contact as it
	// was before the event.
	const zoxVec3 point = m_vOrigin;
	ImpactEvent(&object, plainSurface ? IMPACT_SURFACE : IMPACT_OBJECT, orientation, ALIGN_SURFACE);
	CollideVelocity(entry.onCollideActor, plane.Normal(), point, true);
	if (destroy && !RemoveRequested()) {
		Remove();
	}
}

// Tries the cheapest answer first: the group the move reached, then the groups behind its portals,
// then every group of the level. A particle that is in none of them has left the level and
// expires.
void zoxParticle::StayInLevel(uint32_t reached) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level == nullptr || level->GroupCount() == 0) {
		return;
	}
	m_group = reached;
	if (m_group < level->GroupCount() && level->InsideGroup(m_vOrigin, m_group)) {
		return;
	}
	if (m_group < level->m_portalHeader.groups.Length()) {
		for (const bspPortal_t& portal : level->m_portalHeader.groups[m_group].portals) {
			if (portal.destination < level->GroupCount() && level->InsideGroup(m_vOrigin, portal.destination)) {
				m_group = portal.destination;
				return;
			}
		}
	}
	for (uint32_t g = 0; g < level->GroupCount(); ++g) {
		if (level->InsideGroup(m_vOrigin, g)) {
			m_group = g;
			return;
		}
	}
	Expire();
	m_parent = nullptr;
}

// Turns the incoming velocity into the outgoing one for a reaction code. It may expire the
// particle, so callers test RemoveRequested afterwards. m_lastVelocity keeps the incoming value
// for the blood test at the end.
void zoxParticle::CollideVelocity(int32_t code, const zoxVec3& n, const zoxVec3& point, bool hitObject) {
	const particleFx_s& entry = *m_pInfo;
	m_lastVelocity = m_velocity;
	const float friction = MostlyVertical(n) ? entry.groundFriction : entry.airFriction;
	float energy = entry.bounceEnergy;
	if (entry.bounceEnergyRandom != 0.0f) {
		energy += zoxRand::Float() * entry.bounceEnergyRandom;
	}
	// The limit is the square of 4.096. Without this exit a bounce that loses energy would go on
	// in ever smaller hops; with an energy of 1 or more the particle never rests.
	if (code == FX_COLLIDE_BOUNCE && energy < 1.0f && m_velocity.UnitSq() < REST_SPEED_SQ) {
		Expire();
		return;
	}
	switch (code) {
	case FX_COLLIDE_SLIDE:
	case FX_COLLIDE_SLIDE_B:
		m_velocity = (m_velocity - n * (SLIDE_FACTOR * m_velocity.Dot(n))) * friction;
		break;
	case FX_COLLIDE_BOUNCE:
	case FX_COLLIDE_BOUNCE_B:
		// An energy of 1 mirrors the normal speed and 0 removes it; with 0.5, a normal speed of
		// -10 becomes -10 + 15 = 5.
		m_velocity -= n * ((1.0f + energy) * m_velocity.Dot(n));
		// Taken before friction, so that a friction of 0 still leaves a valid heading.
		m_direction = FastNormal(m_velocity);
		m_velocity *= friction;
		// A count of 3 expires the particle on its third bounce; a count of 0 or less never runs
		// out.
		if (m_bounces > 0) {
			m_bounces -= 1;
			if (m_bounces == 0) {
				Expire();
				return;
			}
		}
		break;
	case FX_COLLIDE_GLIDE: {
		// Gliding turns the motion along the surface but restores the full speed, so a steep hit
		// loses none.
		const float speed = m_velocity.Unit();
		const zoxVec3 along = m_velocity - n * (GLIDE_FACTOR * m_velocity.Dot(n));
		m_velocity = FastNormal(along) * speed;
		break;
	}
	case FX_COLLIDE_PASS:
		break;
	case FX_COLLIDE_RETRACT:
		m_velocity = zoxVec3();
		// From the next tick MoveStep runs ProcessRetraction for this flag and MovesFreely returns
		// true, so the particle collides no more.
		m_flags |= FLAG_RETRACTING;
		break;
	default:
		m_velocity = zoxVec3();
		break;
	}
	if (!entry.bMakeBloodSplats || hitObject) {
		return;
	}
	// At a wall contact m_vOrigin is the hit point, so this asks for an incoming speed of at least
	// 4 into the surface; grazing hits leave no blood.
	if (n.Dot(m_vOrigin + m_lastVelocity) - n.Dot(point) > -BLOOD_DEPTH) {
		return;
	}
	// The z scale multiplies both sides. A scale of (3, 4, 1) gives 6 by 8 and a diagonal of 10,
	// so the decal starts 10 in front of the surface.
	const float width = 2.0f * m_vScale.x * m_vScale.z;
	const float height = 2.0f * m_vScale.y * m_vScale.z;
	const float size = zoxMath::Sqrt(width * width + height * height);
	constexpr float pi = std::numbers::pi_v<float>;
	zoxMorvaneBloodDecals::Add(point + n * size, FastNormal(m_lastVelocity).ToQuat(),
		zoxRand::Range(-pi, pi), width, height, 2.0f * size);
}
