// The particle's life: the tick and its steps, expiry, detonation,
// retraction, propagation, removal back into the pool, and saving.
#include "game/effects/particles/zoxParticle.h"

#include "core/zoxArchive.h"
#include "core/zoxInterpolantManagerLocal.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/particles/zoxParticleMoveStep.h"
#include "game/effects/trails/zoxTrail.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxGameObjectHelper.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxSpriteManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

ZOX_IMPLEMENT_CLASS(zoxParticle, zoxGameObject)

namespace {

// The game object's fields and the particle's first ones, which every tick reads.
constexpr size_t TICK_HOT_BYTES = 272;
constexpr size_t CACHE_LINE = 64;
// How many particles ahead the tick fetches: enough ticks to cover a miss to memory.
constexpr uint32_t TICK_FETCH_AHEAD = 8;

// The gravity wave's pull: reach beyond the radius and the strength curve.
constexpr float WAVE_BASE_RADIUS = 64.0f;
constexpr float WAVE_MODEL_FACTOR = 0.25f;
constexpr float WAVE_REACH = 75.0f;
constexpr float WAVE_INNER = 0.125f;
constexpr float WAVE_STRENGTH = 0.25f;

int32_t FrameCount(const particleFx_s& entry) {
	return entry.sprite ? static_cast<int32_t>(entry.sprite->sprites.Length()) : 0;
}

// One tick of growth: added (x and y ten times over) or multiplied, within the limits.
inline void ScaleStep(zoxVec3& scale, const zoxVec3& inc, bool lerp) {
	// Only the upper side is limited. In the adding form an x of 0.3 with an inc of -0.02 goes to
	// 0.1 and then to -0.1, which Expiring takes as shrunk away. A positive scale multiplied by a
	// positive factor does not get below 0, so there the life has to end the particle.
	if (lerp) {
		scale.x = std::min(scale.x + 10.0f * inc.x, zoxParticle::SCALE_LIMIT_XY);
		scale.y = std::min(scale.y + 10.0f * inc.y, zoxParticle::SCALE_LIMIT_XY);
		scale.z = std::min(scale.z + inc.z, zoxParticle::SCALE_LIMIT_Z);
		return;
	}
	scale.x = std::min(scale.x * inc.x, zoxParticle::SCALE_LIMIT_XY);
	scale.y = std::min(scale.y * inc.y, zoxParticle::SCALE_LIMIT_XY);
	scale.z = std::min(scale.z * inc.z, zoxParticle::SCALE_LIMIT_Z);
}

// A shrunk-away sprite or a spent life ends the particle.
inline bool Expiring(const zoxVec3& scale, float life) {
	return scale.x < 0.0f || scale.y < 0.0f || life < 0.0f;
}

bool RetractsOnCollision(const particleFx_s& entry) {
	return entry.onCollideWall == zoxParticle::COLLIDE_RETRACT || entry.onCollideFloor == zoxParticle::COLLIDE_RETRACT ||
		entry.onCollideActor == zoxParticle::COLLIDE_RETRACT;
}

}

zoxParticle::zoxParticle() : m_liveLink(this) {}

zoxParticle::~zoxParticle() {
	if (m_tickSlot != NO_TICK_SLOT) {
		zoxGame::cParticleManager->LeaveTickOrder(*this);
	}
	m_liveLink.Remove();
	m_parent = nullptr;
	m_propagationSource = nullptr;
	m_owner = nullptr;
	m_shootable = nullptr;
}

// A particle with a network id below 0 may end anywhere; one with an id of 0 or more is detonated
// only where the simulation runs. Elsewhere CheckExpire leaves it standing while its life goes on
// falling.
bool zoxParticle::MayEndHere() const {
	return m_sNetworkId < 0 || zoxNetwork::SimulatesHere();
}

// The tick ----------------------------------------------------------------------------

void zoxParticle::Tick() {
	// The game ticks its objects in list order, and pooled particles lie
	// anywhere in memory: walking the list waits on each one in turn. The
	// lines that the tick of the particle some places on reads first are
	// fetched now, found through the manager's tick order (a prefetch never
	// faults, so a stale slot costs nothing but the fetch).
	if (const zoxParticle* ahead = zoxGame::cParticleManager->TickOrderAhead(m_tickSlot, TICK_FETCH_AHEAD)) {
		const char* bytes = reinterpret_cast<const char*>(ahead);
		// At 64 bytes a line, 272 bytes take five fetches, at offsets 0 to 256. An object that
		// starts 56 bytes into a line reaches into a sixth line, which the fetch after the loop
		// brings in.
		for (size_t offset = 0; offset < TICK_HOT_BYTES; offset += CACHE_LINE) {
			__builtin_prefetch(bytes + offset);
		}
		// The object need not start on a line: the hot bytes' last line too.
		__builtin_prefetch(bytes + TICK_HOT_BYTES - 1);
	}
	if (RemoveRequested()) {
		return;
	}
	if (zoxMorvaneObject* body = m_shootable.Get()) {
		if (body->RemoveRequested() || body->m_fHealth <= 0.0f) {
			if (MayEndHere()) {
				Detonate();
			}
		} else {
			body->m_vOrigin = m_vOrigin;
			body->UpdateBoundingBox();
			body->SetAndLinkGroup(
				zoxMorvaneGame::MoveGroup(m_oldOrigin, m_vOrigin, static_cast<uint16_t>(body->m_dwGroup)));
		}
	}
	// Has to follow the body's move: MoveGroup above searches from the last tick's m_oldOrigin to
	// the present position. From here on it holds the place before this tick's step.
	m_oldOrigin = m_vOrigin;
	if (m_sNetworkId >= 0 && zoxNetwork::SimulatesHere()) {
		// The first tick that finds the particle away from the last sent place starts the wait,
		// and the position goes out once SYNC_STEP has added up to SYNC_INTERVAL. A moving
		// particle so sends one message per wait and not one per tick, and a particle at rest
		// falls silent after its last position went out.
		if (m_bSyncPending) {
			m_syncTime += SYNC_STEP;
			if (m_syncTime >= SYNC_INTERVAL) {
				m_syncTime = 0.0f;
				m_lastSyncOrigin = m_vOrigin;
				m_bSyncPending = false;
				zoxNetworkMessages::cMessages->UpdatePostion(m_sNetworkId, m_vOrigin, m_group);
			}
		} else if (m_vOrigin.x != m_lastSyncOrigin.x || m_vOrigin.y != m_lastSyncOrigin.y ||
			m_vOrigin.z != m_lastSyncOrigin.z) {
			m_bSyncPending = true;
			m_syncTime = 0.0f;
		}
	}
	// The shot-down body above may have ended it; a broken save's particle
	// has no entry to step by.
	if (RemoveRequested() || m_pInfo == nullptr) {
		return;
	}
	TickSteps();
}

// Takes the same steps as Tick but leaves out the body's move, the position message and Tick's
// update of m_oldOrigin; a caller that needs those has to use Tick.
void zoxParticle::InternalTick() {
	// A particle without an entry (a broken save) cannot take a step.
	if (RemoveRequested() || m_pInfo == nullptr) {
		return;
	}
	TickSteps();
}

// Always taken in: Tick pays no call for it.
[[gnu::always_inline]] inline void zoxParticle::TickSteps() {
	const particleFx_s& entry = *m_pInfo;
	// Squares are compared, so the root is taken only for a particle outside. One at twice
	// WORLD_RADIUS is scaled by 0.5, back onto the sphere, and then removed without the expire
	// event that Detonate raises.
	if (m_vOrigin.UnitSq() > WORLD_RADIUS * WORLD_RADIUS) {
		m_vOrigin *= WORLD_RADIUS / std::sqrt(m_vOrigin.UnitSq());
		Remove();
		return;
	}
	// A delay of 3 falls to 2 and 1, which skip the steps, and then to 0, which runs them: the
	// third tick is the first to act. The life is not counted down during the wait, so a delayed
	// particle still gets all of it.
	m_delayTime -= 1.0f;
	if (m_delayTime > 0.0f) {
		return;
	}
	// Worked out anew ahead of the active and expire events, which have under-water forms. A group
	// number the level does not have counts as dry and never reaches InWater.
	m_flags = static_cast<uint16_t>(m_flags & ~FLAG_UNDERWATER);
	zoxMorvaneLevel* level = zoxParticleMoves::LevelSlot().Get();
	if (level != nullptr && m_group < level->GroupCount() && level->InWater(m_vOrigin, m_group, nullptr)) {
		m_flags |= FLAG_UNDERWATER;
	}
	if (entry.bGravityWave) {
		GravityWave();
	}
	// The 1 added at the end of a step is spent here in the next, so a particle that starts from 0
	// passes over this block in its first step. After that m_activeTime spaces the events: with an
	// activeDelay of 2 it goes 2, 1, 0, and the event comes in every third pass.
	if (m_tickAccum >= 1.0f) {
		m_tickAccum -= 1.0f;
		if (m_activeTime > 0.0f) {
			m_activeTime = std::max(m_activeTime - 1.0f, 0.0f);
		} else {
			// Most entries raise nothing here: they skip the slots' tests.
			if (entry.tickSteps & (PRT_TICK_ACTIVE_EVENT | PRT_TICK_ACTIVE_EVENT_UNDERWATER)) {
				const int32_t type = IsUnderWater() && entry.onImpact[IMPACT_ACTIVE_UNDERWATER].Reacts()
					? IMPACT_ACTIVE_UNDERWATER
					: IMPACT_ACTIVE;
				if (entry.onImpact[type].Reacts()) {
					ImpactEvent(nullptr, type, ALIGN_OWN);
				}
			}
			m_activeTime = static_cast<float>(entry.activeDelay);
		}
	}
	if (m_pSecondaryWeapon != nullptr && m_pSecondaryWeapon->weaponClass == 1) {
		ProcessMine();
	}
	// The steps below return at once for most particles: their own tests are
	// made here so that the common tick pays no calls for them.
	if (m_bAnimating) {
		UpdateAnimation();
	}
	m_rotation += m_rotationInc;
	ScaleStep(m_vScale, m_scaleInc, entry.bScaleLerp);
	if (entry.bFadeout) {
		UpdateFade();
	}
	// Only a projectile that turns can home: the others merely lose the lock bit.
	if ((entry.tickSteps & PRT_TICK_HOMING) && entry.bProjectile && entry.maxAngleChangePerFrame != 0.0f) {
		AimAtTarget();
	} else {
		m_flags = static_cast<uint16_t>(m_flags & ~FLAG_HOMING_LOCK);
	}
	MoveStep();
	// Expiring wants a life below 0, not 0 itself: a life of 2 goes to 1, 0 and -1, so the
	// particle takes three steps before CheckExpire is called for it.
	m_life -= 1.0f;
	if (Expiring(m_vScale, m_life)) {
		CheckExpire();
	}
	m_tickAccum += 1.0f;
}

void zoxParticle::GravityWave() {
	// The base is 64 without a weapon radius, and 100 for a collideRadius of 36. With a model the
	// reach follows the z scale: a base of 100 at a scale of 2 gives 100 * 2 * 0.25 = 50.
	float base = WAVE_BASE_RADIUS;
	if (m_pSecondaryWeapon != nullptr && m_pSecondaryWeapon->collideRadius > 0.0f) {
		base = m_pSecondaryWeapon->collideRadius + WAVE_BASE_RADIUS;
	}
	const float radius = m_pInfo->model.IsValid() ? base * m_vScale.z * WAVE_MODEL_FACTOR : base;
	PullObjects(radius);
}

void zoxParticle::PullObjects(float radius) {
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level == nullptr || m_group >= level->GroupCount()) {
		return;
	}
	// Only a ring is pulled, and anything nearer than inner is left alone. For a radius of 64,
	// outer is 64 + 75 = 139, inner is 0.125 * 64 + 75 = 83 and falloff is 13.9. At a distance of
	// 100 the pull is (10 - 7.19) * 0.25, about 0.7; it fades to 0 at the outer edge.
	const float outer = radius + WAVE_REACH;
	const float inner = WAVE_INNER * radius + WAVE_REACH;
	const float falloff = outer / 10.0f;
	const bool weaponShot = GetCollisionType() != -1;
	const zoxStaticArray<uint16_t>& visible = level->Group(m_group).visibleGroups;
	for (uint32_t v = 0; v < visible.Length(); ++v) {
		if (visible[v] >= level->GroupCount()) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(visible[v]).objects;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (object == nullptr || (object->m_dwShipFlags & zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B) ||
				(object->m_dwFlags & zoxActor::FLAG_HIDDEN) ||
				level->GetSoundDistance(object->m_dwGroup, m_group) != 0.0f ||
				(weaponShot && object == m_owner.Get())) {
				continue;
			}
			const bool bike = zoxBikeClass::IsBike(object);
			const bool enemy = object->InstanceOf(&zoxMorvaneFoe::info);
			if (!bike && (!enemy || !static_cast<zoxMorvaneFoe*>(object)->Targetable())) {
				continue;
			}
			const zoxVec3 toParticle = m_vOrigin - object->m_vOrigin;
			const float distance = std::sqrt(toParticle.UnitSq());
			// The negated form also skips a distance that is not a number. Past this test the
			// distance is above 75 for any radius of 0 or more, so the divisions by it below
			// cannot meet 0.
			if (!(distance > inner && distance < outer)) {
				continue;
			}
			weaponCollisionInfo_s shape;
			shape.type = 0;
			shape.extra = radius;
			shape.axis = toParticle * (1.0f / distance);
			zoxMorvaneRayCast ray;
			if (ray.Trace(m_vOrigin, object->m_vOrigin, m_group, nullptr, zoxMorvaneRayCast::FLAG_WALLS_ONLY, &shape)) {
				continue;
			}
			object->m_vPush += toParticle * (1.0f / distance) * (10.0f - distance / falloff) * WAVE_STRENGTH;
		}
	}
}

void zoxParticle::UpdateAnimation() {
	const particleFx_s& entry = *m_pInfo;
	if (!m_bAnimating || entry.animtype == 6) {
		return;
	}
	// A tick takes 15 off the frame's time, less for a slow particle with ground friction. With a
	// groundFriction of 30 a speed of 0.5 gives 0.5 * 15 = 7.5, cut to 7; from a speed of 1 on it
	// is the full 15. At rest it is 0 and the frame holds.
	int32_t step = 15;
	if (entry.groundFriction != 0.0f) {
		const float speed = std::sqrt(m_velocity.UnitSq());
		step = static_cast<int32_t>(std::min(speed / entry.groundFriction * 30.0f, 1.0f) * 15.0f);
	}
	// What falls below 0 is not carried into the next frame, which starts from animSpeed again: at
	// 15 a tick an animSpeed of 40 goes 25, 10, -5, so each frame shows for three ticks.
	m_frameTime -= step;
	if (m_frameTime > 0) {
		return;
	}
	const int32_t frames = FrameCount(entry);
	if (frames == 0) {
		return;
	}
	const bool atEnd = (entry.animtype == 3 && m_bReverse) ? m_frame <= 0 : m_frame >= frames - 1;
	if (atEnd) {
		switch (entry.animtype) {
		case 0:
			if (m_flags & FLAG_PERMANENT) {
				m_frame = 0;
				m_frameTime = entry.animSpeed;
			} else {
				m_bAnimating = false;
				Remove();
			}
			break;
		case 1:
			m_bAnimating = false;
			break;
		case 2:
			m_frame = 0;
			m_frameTime = entry.animSpeed;
			break;
		case 3:
			// Turns round without moving the frame, so both end frames show twice: four frames
			// play as 0 1 2 3 3 2 1 0 0 1.
			m_bReverse = !m_bReverse;
			m_frameTime = entry.animSpeed;
			break;
		case 4:
			m_frame = zoxRand::Max(frames);
			m_frameTime = entry.animSpeed;
			break;
		case 5:
			m_frame = zoxRand::Max(frames);
			m_bAnimating = false;
			break;
		default:
			if (m_bRestart) {
				m_frame = 0;
				m_bRestart = false;
			}
			break;
		}
		return;
	}
	if (entry.animtype == 3) {
		m_frame += m_bReverse ? -1 : 1;
	} else if (entry.animtype == 4) {
		m_frame = zoxRand::Max(frames);
	} else {
		m_frame += 1;
	}
	m_frameTime = entry.animSpeed;
}

void zoxParticle::UpdateScaling() {
	ScaleStep(m_vScale, m_scaleInc, m_pInfo->bScaleLerp);
}

void zoxParticle::UpdateFade() {
	const particleFx_s& entry = *m_pInfo;
	const int32_t fadeIn = entry.fadeInTime;
	const int32_t fadeOut = entry.fadeOutTime;
	// With 100 frames and a life of 95 this is 5; in a fade in of 10 that gives 0.5 * 255, cut to
	// 127.
	const float elapsed = static_cast<float>(entry.frames - static_cast<int32_t>(m_life));
	int32_t alpha = 0;
	// A life drawn past frames (framesRandom) starts with elapsed below 0:
	// without a fade in it is simply shown, with one it waits transparent.
	if (fadeIn > 0 && elapsed < static_cast<float>(fadeIn)) {
		alpha = std::clamp(static_cast<int32_t>(elapsed / static_cast<float>(fadeIn) * 255.0f), 0, 255);
	} else {
		alpha = static_cast<int32_t>(m_whiteColor.w * 255.0f);
	}
	// Tested last, so the fade out wins where the two overlap. A fadeOut of 9 with a life of 5
	// gives 5 * 255 / 10, cut to 127. The + 1 keeps the divisor above 0 when fadeOut is 0 and the
	// life has gone below it.
	if (static_cast<float>(fadeOut) > m_life) {
		alpha = std::max(static_cast<int32_t>(m_life * 255.0f / static_cast<float>(fadeOut + 1)), 0);
	}
	m_whiteColor.w = static_cast<float>(alpha) / 255.0f;
	m_blackColor.w = m_whiteColor.w;
}

void zoxParticle::CheckExpire() {
	const particleFx_s& entry = *m_pInfo;
	if (!Expiring(m_vScale, m_life)) {
		return;
	}
	// A renewal needs a living owner, so even a permanent particle is not renewed once its owner
	// is gone. m_bRestart is used up by it and gives one more life, while bPermanent renews each
	// time.
	const bool renew = (!entry.bNoForcedRestart && m_bRestart) || entry.bPermanent;
	if (renew && m_owner.IsValid() && !m_owner->RemoveRequested()) {
		m_bRestart = false;
		m_life = static_cast<float>(entry.frames);
		return;
	}
	if (RetractsOnCollision(entry)) {
		m_flags |= FLAG_RETRACTING;
		return;
	}
	if (MayEndHere()) {
		Detonate();
	}
}

// The order matters: the message goes out while the particle still has its network id, then the id
// is given up, and the expire event runs before Remove lets go of the owner and the target. Where
// the simulation does not run, the id is given up without a message.
void zoxParticle::Detonate() {
	if (m_sNetworkId >= 0) {
		if (zoxNetwork::SimulatesHere()) {
			zoxNetworkMessages::cMessages->ParticleDetonate(this);
		}
		zoxNetworkObjectPool::UnassignNetObjectForce(this);
	}
	ImpactEvent(nullptr, IsUnderWater() ? IMPACT_EXPIRE_UNDERWATER : IMPACT_EXPIRE, ALIGN_OWN);
	Remove();
	m_parent = nullptr;
}

void zoxParticle::CheckPlayerDestory() {
	if (m_owner.IsValid() && zoxBikeClass::IsBike(m_owner.Get())) {
		Remove();
	}
}

void zoxParticle::ProcessRetraction() {
	zoxTrail* trail = m_trails.IsListEmpty() ? nullptr : m_trails.NextNode()->Owner();
	zoxTrailEdge* edge = trail != nullptr ? trail->Newest() : nullptr;
	if (edge == nullptr) {
		ImpactEvent(nullptr, IMPACT_EXPIRE, ALIGN_OWN);
		Remove();
		return;
	}
	// The particle eats its own trail back, one edge per tick.
	trail->m_flags |= zoxTrail::FLAG_RETRACTING;
	// The velocity is the whole gap to the edge, while the direction points the other way: from
	// (10, 0, 0) to an edge at (7, 0, 0) the velocity is (-3, 0, 0) and the direction (1, 0, 0).
	// Both are taken before the edge is removed.
	m_velocity = edge->m_vOrigin - m_vOrigin;
	m_direction = m_vOrigin - edge->m_vOrigin;
	m_direction.Normalize();
	edge->Remove();
	edge->m_link.Remove();
}

void zoxParticle::ProcessPropagation() {
	zoxParticle* source = m_propagationSource.Get();
	if (source == nullptr || source->m_pInfo == nullptr || !source->m_pInfo->bPropagateChildren) {
		return;
	}
	if (source->RemoveRequested()) {
		// A source on its way out takes the child along: a life of 0 falls below 0 at the next
		// countdown, and CheckExpire then decides how the child ends. Dropping the reference makes
		// this happen once; later calls return at the top.
		if (!RemoveRequested()) {
			m_propagationSource = nullptr;
			m_life = 0.0f;
		}
		return;
	}
	const zoxMatrix frame(source->m_direction, zoxVec3::vecUp);
	m_vOrigin = source->m_vOrigin + frame.TransformVector(m_offset);
	m_group = source->m_group;
	m_direction = source->m_direction;
	m_velocity = source->m_velocity;
}

bool zoxParticle::HasImpactEvent(int32_t type) const {
	if (m_pInfo == nullptr || type < 0 || type >= PRT_IMPACT_TYPES) {
		return false;
	}
	return m_pInfo->onImpact[type].Reacts();
}

// Extent ------------------------------------------------------------------------------

float zoxParticle::GetApproxRadius() const {
	// The z scale acts as an overall size on x and y, and 1.4142135 is the root of 2, the way from
	// the middle of a square to its corner for a half side of 1. A scale of (2, 1, 3) gives 6 *
	// 1.414, about 8.5.
	const float largest = std::max({m_vScale.x * m_vScale.z, m_vScale.y * m_vScale.z, m_vScale.z});
	return largest * 1.4142135f;
}

zoxBound zoxParticle::ComputeBounds() const {
	const float half = GetApproxRadius();
	zoxBound bound(m_vOrigin - zoxVec3(half, half, half), m_vOrigin + zoxVec3(half, half, half));
	for (const zoxLinklist<zoxTrail>* node = m_trails.NextNode(); node != &m_trails; node = node->NextNode()) {
		bound.AddPoint(node->Owner()->m_vOrigin);
	}
	return bound;
}

// Interpolants and the live list --------------------------------------------------------

void zoxParticle::RegisterInterpolants() {
	// All seven in one go, as seven registrations would append them (each
	// leaves the list first): every spawn registers them.
	m_originInterp.Bind(&m_vOrigin);
	m_scaleInterp.Bind(&m_vScale);
	m_directionInterp.Bind(&m_direction);
	m_rotationInterp.Bind(&m_rotation);
	m_sineOffsetInterp.Bind(&m_sineOffset);
	m_whiteAlphaInterp.Bind(&m_whiteColor.w);
	m_blackAlphaInterp.Bind(&m_blackColor.w);
	zoxInterpolantBase* const interpolants[] = {&m_originInterp, &m_scaleInterp, &m_directionInterp,
		&m_rotationInterp, &m_sineOffsetInterp, &m_whiteAlphaInterp, &m_blackAlphaInterp};
	zoxInterpolantManagerLocal::Program().AddInterpolants(interpolants, static_cast<uint32_t>(std::size(interpolants)));
}

// Has to name the same interpolants as RegisterInterpolants. Each is bound to a field of this
// object, so one left registered would go on working on a particle that lies in the pool.
void zoxParticle::UnregisterInterpolants() {
	m_originInterp.Unregister();
	m_scaleInterp.Unregister();
	m_directionInterp.Unregister();
	m_rotationInterp.Unregister();
	m_sineOffsetInterp.Unregister();
	m_whiteAlphaInterp.Unregister();
	m_blackAlphaInterp.Unregister();
}

void zoxParticle::LinkToWorld() {
	m_liveLink.AddToList(zoxGame::cParticleManager->LiveList());
	zoxGame::cParticleManager->EnterTickOrder(*this);
}

// Removal -------------------------------------------------------------------------------

uint8_t zoxParticle::TrailFlags() const {
	if (m_pInfo == nullptr) {
		return 0;
	}
	return static_cast<uint8_t>((m_pInfo->bForwardPropSwoosh ? zoxTrail::FLAG_FORWARD_PROPAGATING : 0) |
		(m_pInfo->bScreenAlignSwoosh ? zoxTrail::FLAG_SCREEN_ALIGNED : 0));
}

void zoxParticle::RemoveTrails() {
	while (!m_trails.IsListEmpty()) {
		zoxLinklist<zoxTrail>* node = m_trails.NextNode();
		node->Remove();
		node->Owner()->Remove();
	}
}

// The message goes out while the id is still held. When the network pool refuses to give the id
// up, the particle keeps its references and is not removed; otherwise the references, the body and
// the light go first and the base removal comes last.
void zoxParticle::Remove() {
	if (m_sNetworkId >= 0 && zoxNetwork::SimulatesHere()) {
		zoxNetworkMessages::cMessages->RemoveParticle(this);
	}
	if (!zoxNetworkObjectPool::UnassignNetObject(this)) {
		return;
	}
	SetTarget(nullptr);
	m_parent = nullptr;
	m_owner = nullptr;
	if (m_shootable.IsValid()) {
		m_shootable->Remove();
		m_shootable = nullptr;
	}
	if (m_pLight != nullptr) {
		zoxMorvaneLightObjPool::Instance().Release(m_pLight);
		m_pLight = nullptr;
	}
	zoxGameObject::Remove();
}

void zoxParticle::OnRemove() {
	if (m_pInfo != nullptr && m_pInfo->liveCount > 0) {
		m_pInfo->liveCount -= 1;
	}
	ParticlesSession().missileCamera.ParticleRemoved(this);
	// A load that never finished must not relink a particle from the pool.
	zoxGame::cParticleManager->RemoveFromLateLinkList(this);
	RemoveTrails();
	m_liveLink.Remove();
	if (m_tickSlot != NO_TICK_SLOT) {
		zoxGame::cParticleManager->LeaveTickOrder(*this);
	}
	// Remove may have returned early, so the references are dropped here as well; a counted
	// reference kept by a pooled particle would go on holding its object.
	m_parent = nullptr;
	m_owner = nullptr;
	m_propagationSource = nullptr;
	m_shootable = nullptr;
	// A removal forced on a client (level end) must not leave the id bound.
	zoxNetworkObjectPool::UnassignNetObjectForce(this);
	zoxGameObject::OnRemove();
}

bool zoxParticle::OnCleanup() {
	UnregisterInterpolants();
	g_cParticlePool.Set(this);
	zoxParticlePoolStats();
	return false;
}

// Saving --------------------------------------------------------------------------------

namespace {

template <typename T>
void AddBool(zoxArchive& archive, T value) {
	const int32_t stored = value ? 1 : 0;
	archive.AddValue(stored);
}

bool NextBool(zoxArchive& archive, bool& value) {
	int32_t stored = 0;
	if (!archive.NextValue(stored)) {
		return false;
	}
	value = stored != 0;
	return true;
}

}

zoxArchive& operator<<=(zoxArchive& archive, const zoxRefCountPtr<zoxParticle>& reference) {
	archive.AddValue(zoxSavedObjectId(reference.Get()));
	return archive;
}

// The reference is not set here: its address and the saved id go into the lookup, so the particle
// has to stay at its place in memory until the ids are resolved. An id of 0 leaves the reference
// as it was, which is why Deserialize clears its references first.
bool operator>>=(zoxRefCountPtr<zoxParticle>& reference, zoxArchive& archive) {
	int32_t objectId = 0;
	if (!archive.NextValue(objectId)) {
		return false;
	}
	if (objectId != 0) {
		zoxSaveManager::GetObjectRefLookup<zoxParticle>().Add(&reference, static_cast<uint32_t>(objectId));
	}
	return true;
}

// The chunks carry no names and are read back by their order, so a field added, dropped or moved
// here needs the same change at the same place in Deserialize.
void zoxParticle::Serialize(zoxArchive& archive) {
	zoxGameObject::Serialize(archive);
	archive <<= m_parent;
	archive <<= m_propagationSource;
	archive <<= m_owner;
	int32_t index = -1;
	if (m_pFile != nullptr && m_pInfo != nullptr && m_pFile->particle && m_pFile->count > 0) {
		// The entry is saved as its place in the file's table, together with the file's name,
		// since a pointer means nothing in another run. The third entry gives 2; a pointer outside
		// the table gives -1, which loads as no entry.
		const ptrdiff_t offset = m_pInfo - m_pFile->particle.get();
		index = offset >= 0 && offset < static_cast<ptrdiff_t>(m_pFile->count) ? static_cast<int32_t>(offset) : -1;
	}
	archive.AddValue(index);
	archive.AddString(m_pFile != nullptr ? m_pFile->name.c_str() : "");
	AddBool(archive, m_bAnimating);
	AddBool(archive, m_bRestart);
	archive.AddValue(m_delayTime);
	archive.AddValue(m_direction);
	archive.AddValue(m_scaleInc);
	archive.AddValue(m_rotation);
	archive.AddValue(m_rotationInc);
	archive.AddValue(m_sourceOrigin);
	archive.AddValue(m_speed);
	archive.AddValue(m_orientation);
	archive.AddValue(m_offset);
	archive.AddValue(m_whiteColor);
	archive.AddValue(m_blackColor);
	archive.AddValue(m_drawMatrix);
	archive.AddValue(m_plane);
	archive.AddValue(m_drawQuat);
	archive.AddValue(m_velocity);
	archive.AddValue(m_sinePhase);
	archive.AddValue(m_sineFrequency);
	archive.AddValue(m_sineAmplitude);
	archive.AddValue(m_instances);
	archive.AddValue(m_life);
	archive.AddValue(m_frame);
	archive.AddValue(m_frameTime);
	archive.AddValue(m_viewDistance);
	archive.AddValue(m_tickAccum);
	archive.AddValue(m_reservedFloat);
	archive.AddValue(m_gravity);
	const int32_t alignment = m_alignment;
	archive.AddValue(alignment);
	archive.AddValue(m_flags);
	archive.AddValue(m_reservedVec);
	archive.AddValue(m_oldOrigin);
	archive.AddValue(m_lastVelocity);
	archive.AddValue(m_ownerId);
	archive.AddValue(m_activeTime);
	archive.AddValue(m_tint);
	AddBool(archive, m_bReverse);
	archive.AddValue(m_prevWorldMatrix);
	archive.AddValue(m_sineOffset);
	archive.AddValue(m_group);
	archive <<= m_pPrimaryWeapon;
	archive <<= m_pSecondaryWeapon;
	archive.AddValue(m_powerLevel);
	archive.AddValue(m_charge);
	archive <<= m_shootable;
	AddBool(archive, m_bSyncPending);
	archive.AddValue(m_syncTime);
	archive.AddValue(m_lastSyncOrigin);
	zoxArchive trails;
	trails.Init();
	for (const zoxLinklist<zoxTrail>* node = m_trails.NextNode(); node != &m_trails; node = node->NextNode()) {
		trails.AddValue(node->Owner()->ObjectId());
	}
	archive.AddArchive(trails);
}

void zoxParticle::Deserialize(zoxArchive& archive) {
	zoxGameObject::Deserialize(archive);
	m_parent = nullptr;
	m_propagationSource = nullptr;
	m_owner = nullptr;
	m_shootable = nullptr;
	m_parent >>= archive;
	m_propagationSource >>= archive;
	m_owner >>= archive;
	int32_t infoOffset = -1;
	archive.NextValue(infoOffset);
	const char* path = archive.NextString();
	NextBool(archive, m_bAnimating);
	NextBool(archive, m_bRestart);
	archive.NextValue(m_delayTime);
	archive.NextValue(m_direction);
	archive.NextValue(m_scaleInc);
	archive.NextValue(m_rotation);
	archive.NextValue(m_rotationInc);
	archive.NextValue(m_sourceOrigin);
	archive.NextValue(m_speed);
	archive.NextValue(m_orientation);
	archive.NextValue(m_offset);
	archive.NextValue(m_whiteColor);
	archive.NextValue(m_blackColor);
	archive.NextValue(m_drawMatrix);
	archive.NextValue(m_plane);
	archive.NextValue(m_drawQuat);
	archive.NextValue(m_velocity);
	archive.NextValue(m_sinePhase);
	archive.NextValue(m_sineFrequency);
	archive.NextValue(m_sineAmplitude);
	archive.NextValue(m_instances);
	archive.NextValue(m_life);
	archive.NextValue(m_frame);
	archive.NextValue(m_frameTime);
	archive.NextValue(m_viewDistance);
	archive.NextValue(m_tickAccum);
	archive.NextValue(m_reservedFloat);
	archive.NextValue(m_gravity);
	int32_t alignment = m_alignment;
	archive.NextValue(alignment);
	m_alignment = static_cast<int8_t>(alignment);
	archive.NextValue(m_flags);
	archive.NextValue(m_reservedVec);
	archive.NextValue(m_oldOrigin);
	archive.NextValue(m_lastVelocity);
	archive.NextValue(m_ownerId);
	archive.NextValue(m_activeTime);
	archive.NextValue(m_tint);
	NextBool(archive, m_bReverse);
	archive.NextValue(m_prevWorldMatrix);
	archive.NextValue(m_sineOffset);
	archive.NextValue(m_group);
	m_pPrimaryWeapon >>= archive;
	m_pSecondaryWeapon >>= archive;
	archive.NextValue(m_powerLevel);
	archive.NextValue(m_charge);
	m_shootable >>= archive;
	NextBool(archive, m_bSyncPending);
	archive.NextValue(m_syncTime);
	archive.NextValue(m_lastSyncOrigin);
	// The trails' ids; the late-link pass hangs the trails back on.
	zoxArchive trails;
	if (archive.OpenNextChunk(trails) == ARCHIVE_OK) {
		zoxGame::cTrailManager->AddOwnerTrailListForDeserialization(this, trails);
	}
	m_bounces = -1;
	m_pLight = nullptr;
	m_pFile = zoxGame::cParticleManager->Load(zoxStr(path != nullptr ? path : ""));
	// A saved entry the file no longer has leaves the particle without one:
	// save data is outside data, so no assertion; the late-link pass drops it.
	m_pInfo = nullptr;
	// The sign is tested before the cast, so that a saved -1 cannot turn into a huge unsigned
	// index; the count then bounds the upper side.
	if (infoOffset >= 0 && static_cast<uint32_t>(infoOffset) < m_pFile->count) {
		m_pInfo = &m_pFile->particle[static_cast<uint32_t>(infoOffset)];
	}
	zoxGame::cParticleManager->AddToLateLinkList(this);
}
