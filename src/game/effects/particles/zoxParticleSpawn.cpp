// A particle's set-up at spawn: every value drawn from its entry plus the
// entry's random spread, the launch frame, direction and position inside
// the level, the colours, the weapon data and the special effects.
#include "game/effects/particles/zoxParticle.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxMorvaneSecondaryWeaponCamera.h"
#include "game/effects/particles/zoxMorvaneParticleObject.h"
#include "game/effects/particles/zoxParticleLaunchFrame.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneFoe.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxSpotFXClass.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "framework/zoxAssert.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxSpriteManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Turns the entry's wave frequency from cycles per second into a phase step per tick.
constexpr float TICKS_PER_SECOND = 60.0f;
constexpr float MINE_BODY_RADIUS = 32.0f;
constexpr float SHOT_BODY_RADIUS = 37.5f;
constexpr float OWNER_SCALE = 0.0625f;
// A smaller charge, as long as it isn't 0, scales like one of 20.
constexpr float MIN_CHARGE_SCALE = 20.0f;

// Whether every component is zero (of either sign): the bits past the sign
// are all clear, one test for the lot instead of a compare and its NaN branch
// per component.
inline bool AllZero(float x, float y = 0.0f, float z = 0.0f) {
	// Clearing the sign bit lets -0.0 pass as zero, while a NaN keeps other bits and does not.
	return ((std::bit_cast<uint32_t>(x) | std::bit_cast<uint32_t>(y) | std::bit_cast<uint32_t>(z)) & 0x7FFFFFFFu) == 0;
}
// k plus a fresh draw in 0..1 times its twin, per component. A vector's
// components are drawn from the last to the first, the order the set-up has
// always drawn them in, which seeded games replay.
float Spread(float k, float random, zoxRandDraws& draws) {
	if (AllZero(random)) {
		// A draw (never below 0) times a zero twin is that zero, sign and
		// all, whatever the draw: most spreads of a file are left at zero,
		// and their draws only keep the sequence.
		draws.Skip();
		// Adds the zero twin instead of returning k alone, so that the sign of a zero result is
		// the same as with a real draw.
		return k + random;
	}
	return k + draws.Float() * random;
}
zoxVec3 SpreadEach(const zoxVec3& k, const zoxVec3& random, zoxRandDraws& draws) {
	// Separate statements fix the order z, y, x; C++ leaves the order of constructor arguments
	// open, so drawing inside the call could change the sequence.
	const float z = Spread(k.z, random.z, draws);
	const float y = Spread(k.y, random.y, draws);
	return zoxVec3(Spread(k.x, random.x, draws), y, z);
}
zoxVec2 SpreadEach(const zoxVec2& k, const zoxVec2& random, zoxRandDraws& draws) {
	const float y = Spread(k.y, random.y, draws);
	return zoxVec2(Spread(k.x, random.x, draws), y);
}
// A vector whose twin is zero throughout, the usual case, in a few
// instructions where the spawn asks for it; any other goes component by
// component.
inline zoxVec3 Spread(const zoxVec3& k, const zoxVec3& random, zoxRandDraws& draws) {
	if (AllZero(random.x, random.y, random.z)) {
		// Three draws are passed over, as many as SpreadEach takes, so that the later values of a
		// seeded game stay the same.
		draws.Skip(3);
		return zoxVec3(k.x + random.x, k.y + random.y, k.z + random.z);
	}
	return SpreadEach(k, random, draws);
}
inline zoxVec2 Spread(const zoxVec2& k, const zoxVec2& random, zoxRandDraws& draws) {
	if (AllZero(random.x, random.y)) {
		draws.Skip(2);
		return zoxVec2(k.x + random.x, k.y + random.y);
	}
	return SpreadEach(k, random, draws);
}
// From 0 to the twin in the direction of its sign.
int32_t Spread(int32_t k, int32_t random, zoxRandDraws& draws) {
	if (random > 0) {
		// With k = 10 and a twin of 3 the result is 10 to 13, both ends included.
		return k + draws.Int() % (random + 1);
	}
	if (random == 0) {
		// Any draw modulo 1.
		draws.Skip();
		return k;
	}
	// With k = 10 and a twin of -3 the divisor is 4, so the result is 7 to 10.
	return k - draws.Int() % (1 - random);
}


bool IsZero(const zoxVec3& v) {
	return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Cuts the fraction and wraps at 256 instead of clamping: 255.9 gives 255, but 256 gives 0.
float ToByteFloat(float c) {
	return static_cast<float>(static_cast<uint8_t>(static_cast<int32_t>(c)));
}

}

// Spawn ----------------------------------------------------------------------------------

void zoxParticle::Spawn() {
	zoxGameObject::Spawn();
	if (m_pInfo != nullptr) {
		InitializeData();
	}
	RegisterInterpolants();
	if (m_pInfo != nullptr) {
		// Trails start after InitializeData, when the particle already has its final origin and
		// direction.
		for (const zoxStr* trail : {&m_pInfo->trail_1, &m_pInfo->trail_2}) {
			if (!trail->IsEmpty()) {
				zoxGame::cTrailManager->SpawnOnOwner(*trail, this);
			}
		}
	}
	// Stays at this huge distance when there is no local view; otherwise the nearest view counts.
	m_viewDistance = 1e30f;
	if (zoxGame::cLocal != nullptr) {
		const zoxRenderView* views[MAX_LOCALPLAYERS];
		const int32_t count = zoxGame::cLocal->GetLocalViews(views);
		for (int32_t i = 0; i < count; ++i) {
			m_viewDistance = std::min(m_viewDistance, (views[i]->m_vOrigin - m_vOrigin).Unit());
		}
	}
	LinkToWorld();
	m_bSyncPending = false;
	m_syncTime = 0.0f;
	// Taken last, since SetupPositionSyncing and SetupPosition may both have moved the origin.
	m_lastSyncOrigin = m_vOrigin;
}

// The order matters. Weapons come before the launch frame because aiming reads the secondary
// weapon; speed and direction come before the position step, which multiplies them into the
// velocity; colours come before the special effects, whose light is tinted by them. Both scale
// steps multiply what SetupScale has set.
void zoxParticle::InitializeData() {
	SetupVariables();
	SetupWeapons();
	PlayStartupSound();
	SetupPositionSyncing();
	zoxParticleLaunchFrame frame = SetupInitialMatrix();
	SetupAnimation();
	SetupInstances();
	// The spreads' draws, SetupDelayTime to SetupPosition, as one run:
	// nothing else draws between them.
	zoxRandDraws draws;
	// These calls share one random sequence, so swapping two of them, or adding a draw, changes
	// every value after that point in a seeded game.
	SetupDelayTime(draws);
	SetupLifeTime(draws);
	SetupScale(draws);
	SetupSpeed(draws);
	SetupBounces(draws);
	SetupRotation(draws);
	SetupGravity(draws);
	SetupSineWave(draws);
	SetupDirection(frame, draws);
	SetupPosition(frame, draws);
	// Closes the run before SetupColor, which draws from zoxRand itself.
	draws.Finish();
	SetupColor();
	SetupScaleToOwner();
	SetupChargeScale();
	SpawnSpecialEffects();
}

// Clears the state that the later steps build on. m_flags is only added to, so weapon flags set
// before the spawn survive and SetupWeapons can act on them.
void zoxParticle::SetupVariables() {
	const particleFx_s& entry = *m_pInfo;
	m_sourceOrigin = zoxVec3();
	m_delayTime = 0.0f;
	m_direction = zoxVec3();
	m_velocity = zoxVec3();
	m_sinePhase = zoxVec2();
	m_sineFrequency = zoxVec2();
	m_sineAmplitude = zoxVec2();
	m_sineOffset = zoxVec3();
	m_speed = 0.0f;
	m_instances = 0;
	m_life = 0.0f;
	m_frame = 0;
	m_frameTime = 0;
	m_reservedFloat = 0.0f;
	m_powerLevel = 0;
	m_activeTime = 0.0f;
	m_scaleInc = zoxVec3();
	m_rotation = zoxVec3();
	m_rotationInc = zoxVec3();
	m_charge = 0.0f;
	m_vScale = zoxVec3(1.0f, 1.0f, 1.0f);
	m_bounces = -1;
	m_bReverse = false;
	m_pLight = nullptr;
	m_pPrimaryWeapon = nullptr;
	m_pSecondaryWeapon = nullptr;
	m_oldOrigin = m_vOrigin;
	// A particle aligned to a surface takes over the plane its parent struck, which DoCollision
	// and ObjectHit store before they raise the event.
	if (m_parent.IsValid() && m_alignment == -2) {
		m_plane = m_parent->m_plane;
	}
	if (entry.bPermanent) {
		m_flags |= FLAG_PERMANENT;
	}
	m_ownerId = entry.bForwardPropSwoosh && m_owner.IsValid() ? static_cast<uint32_t>(m_owner->ObjectId()) : 0u;
}

// Finds the weapon whose data the particle carries. An ID in the entry comes first; a particle
// that has a weapon flag but no weapon found by ID asks its owner, and how it asks depends on the
// owner's class.
void zoxParticle::SetupWeapons() {
	const particleFx_s& entry = *m_pInfo;
	bool resolved = false;
	if (entry.primaryWeaponID >= 0) {
		m_pPrimaryWeapon = zoxMorvaneGame::FindPrimaryWeaponFromID(entry.primaryWeaponID);
		if (m_pPrimaryWeapon != nullptr) {
			m_flags |= FLAG_PRIMARY_WEAPON;
			resolved = true;
		}
	} else if (entry.secondaryWeaponID >= 0) {
		m_pSecondaryWeapon = zoxMorvaneGame::FindSecondaryWeaponFromID(entry.secondaryWeaponID);
		if (m_pSecondaryWeapon != nullptr) {
			m_flags |= FLAG_SECONDARY_WEAPON;
			resolved = true;
		}
	}
	zoxActor* owner = m_owner.Get();
	const bool primaryFlag = (m_flags & FLAG_PRIMARY_WEAPON) != 0;
	const bool secondaryFlag = (m_flags & FLAG_SECONDARY_WEAPON) != 0;
	if (owner != nullptr && (primaryFlag || secondaryFlag)) {
		// Without any collision reaction the particle can't hit as a shot, so it gives up its
		// weapon flags. A weapon found by ID stays in its pointer.
		if (entry.onCollideWall == 0 && entry.onCollideFloor == 0 && entry.onCollideActor == 0) {
			m_flags = static_cast<uint16_t>(m_flags & ~(FLAG_PRIMARY_WEAPON | FLAG_SECONDARY_WEAPON));
		} else if (!resolved) {
			if (owner->InstanceOf(&zoxMorvaneBike::info)) {
				zoxMorvaneBike::riderWeapons_s weapons;
				const bool ridden = static_cast<zoxMorvaneBike*>(owner)->RiderWeapons(weapons);
				zoxAssert(ridden);
				// Without a rider the weapon pointers stay null and the power level stays 0.
				if (ridden) {
					m_powerLevel = weapons.powerLevel;
					if (primaryFlag) {
						m_pPrimaryWeapon = weapons.primary;
						// Only a primary shot takes the charge, and only if the entry asks for it;
						// SetupChargeScale turns it into size and spin later.
						if (entry.bPropagateWeaponCharge) {
							m_charge = weapons.charge;
						}
					}
					if (secondaryFlag) {
						m_pSecondaryWeapon = weapons.secondary;
					}
				}
			} else if (owner->InstanceOf(&zoxMorvaneFoe::info)) {
				// The weapon that fired this shot: the enemy notes the last
				// one it or its guns fired (its alternate secondary, a gun's
				// own), its own weapon when none fired yet.
				const zoxMorvaneFoe* foe = static_cast<const zoxMorvaneFoe*>(owner);
				if (primaryFlag) {
					m_pPrimaryWeapon = foe->ShotPrimary();
				}
				if (secondaryFlag) {
					m_pSecondaryWeapon = foe->ShotSecondary();
				}
			} else if (zoxSpotFXClass::weapons_s spot; zoxSpotFXClass::Weapons(owner, spot)) {
				if (primaryFlag) {
					m_pPrimaryWeapon = spot.primary;
				}
				if (secondaryFlag) {
					m_pSecondaryWeapon = spot.secondary;
				}
			}
		}
	}
	// A weapon that can be shot down gets a body object in the level, since casts meet objects and
	// not particles. DoCollision recognizes such a body by its class.
	if (m_pSecondaryWeapon != nullptr && (m_pSecondaryWeapon->flags & SECONDARY_CAN_BE_SHOT) &&
		entry.onCollideActor != 0) {
		zoxMorvaneParticleObject* body = static_cast<zoxMorvaneParticleObject*>(zoxMorvaneParticleObject::Create());
		if (body != nullptr) {
			body->m_vOrigin = m_vOrigin;
			body->m_fRadius = m_pSecondaryWeapon->weaponClass == 1 ? MINE_BODY_RADIUS : SHOT_BODY_RADIUS;
			// A weapon without a shield still gives its body 1 point of health.
			body->m_fHealth = std::max(m_pSecondaryWeapon->shield, 1.0f);
			body->UpdateBoundingBox();
			body->SetAndLinkGroup(m_group);
			body->Spawn();
			body->SetTarget(this);
			m_shootable = body;
		}
	}
}

// The sound is played by the owner, so a particle whose owner is missing or is no zoxMorvaneObject
// starts silently. A negative index means no sound.
void zoxParticle::PlayStartupSound() {
	if (m_pInfo->spawnSound >= 0 && m_owner.IsValid() && m_owner->InstanceOf(&zoxMorvaneObject::info)) {
		static_cast<zoxMorvaneObject*>(m_owner.Get())->PlaySFX(m_pInfo->spawnSound, false, -1.0f);
	}
}

void zoxParticle::SetupPositionSyncing() {
	if (!m_pInfo->bSyncSourcePosition || !m_owner.IsValid()) {
		return;
	}
	// The base from which ProcessSyncPosition measures the owner's movement.
	m_sourceOrigin = m_owner->m_vOrigin;
	const zoxParticle* parent = m_parent.Get();
	if (parent != nullptr && parent->m_pInfo != nullptr && parent->m_pInfo->bSyncSourcePosition) {
		const zoxVec3 before = m_vOrigin;
		// The parent may not have followed the owner yet. If it last synced with the owner at x =
		// 100 and the owner is now at 108, the child moves by 8 to catch up.
		m_vOrigin += m_owner->m_vOrigin - parent->m_sourceOrigin;
		m_group = zoxMorvaneGame::MoveGroup(before, m_vOrigin, static_cast<uint16_t>(m_group));
	}
}

// Picks the frame in which the entry's direction and offset are turned. The owner's orientation
// wins, then the fixed forward frame, then the aim, and last the particle's own orientation.
zoxParticleLaunchFrame zoxParticle::SetupInitialMatrix() {
	const particleFx_s& entry = *m_pInfo;
	if (entry.bUseSourceOrientation && m_owner.IsValid()) {
		if (m_owner->InstanceOf(&zoxMorvaneObject::info)) {
			const zoxMorvaneObject* object = static_cast<const zoxMorvaneObject*>(m_owner.Get());
			// The owner's group comes with its rotation; SetupPosition checks later that the group
			// really holds the particle.
			m_group = object->m_dwGroup;
			return zoxParticleLaunchFrame(object->m_rotation);
		}
		return zoxParticleLaunchFrame(zoxMatrix(m_owner->GetRotation()));
	}
	if (entry.bNoDirection) {
		// The world forward frame is the same for every spawn.
		static const zoxMatrix forwardFrame(zoxVec3::vecForward.ToQuat());
		// Alignment -8 keeps the particle's own orientation even without a direction.
		return zoxParticleLaunchFrame(m_alignment == -8 ? zoxMatrix(m_orientation) : forwardFrame);
	}
	if (entry.bProjectile || entry.bRedirectTargetAim) {
		// The aim is taken now, for what taking it tells the target.
		return zoxParticleLaunchFrame::Aimed(GetAimDirection());
	}
	return zoxParticleLaunchFrame(zoxMatrix(m_orientation));
}

// Does more than compute: it warns the target on the way, so each call can alert a foe or a rider
// again. SetupInitialMatrix calls it once per spawn.
zoxVec3 zoxParticle::GetAimDirection() {
	const particleFx_s& entry = *m_pInfo;
	// The turned forward axis only where it is used: most shots aim at something.
	const auto forward = [this]() { return zoxVec3::vecForward * m_orientation; };
	if (entry.bRedirectTargetAim) {
		const zoxVec3 ahead = forward();
		// Starts as straight ahead, which is the result when no zoxMorvaneObject owns the
		// particle.
		zoxVec3 aim = ahead;
		if (m_owner.IsValid() && m_owner->InstanceOf(&zoxMorvaneObject::info)) {
			zoxMorvaneObject* owner = static_cast<zoxMorvaneObject*>(m_owner.Get());
			// The search writes the direction into aim through its last argument; the returned
			// object only serves to warn a foe.
			zoxMorvaneObject* target =
				owner->TargetClosestObject(m_group, m_vOrigin, ahead, entry.maxAngleChangePerFrame, &aim);
			if (target != nullptr && target->InstanceOf(&zoxMorvaneFoe::info)) {
				static_cast<zoxMorvaneFoe*>(target)->MissileIncoming(m_vOrigin);
			}
		}
		return aim;
	}
	zoxVec3 v;
	if (m_owner.IsValid()) {
		zoxGameObject* target = m_owner->GetTarget();
		// An owner without a target fires along the particle's own forward axis.
		v = target != nullptr ? target->m_vOrigin - m_vOrigin : forward();
		// A missile aimed at a bike tells its rider.
		if (target != nullptr && m_pSecondaryWeapon != nullptr &&
			(m_pSecondaryWeapon->flags & SECONDARY_NO_INCOMING) == 0 && target->InstanceOf(&zoxMorvaneBike::info)) {
			static_cast<zoxMorvaneBike*>(target)->AlertIncoming();
		}
	} else {
		const zoxMorvaneBike* bike = zoxGame::cLocal != nullptr ? zoxGame::cLocal->GetClientBike(0) : nullptr;
		v = bike != nullptr ? bike->m_vOrigin - m_vOrigin : m_vOrigin;
	}
	// A target at the very same point leaves a zero vector, which has no direction to normalize
	// and is returned as it is.
	if (!IsZero(v)) {
		v.Normalize();
	}
	return v;
}

void zoxParticle::SetupAnimation() {
	// A single sprite has no next frame to show, so it doesn't count as animated.
	m_bAnimating = m_pInfo->sprite != nullptr && m_pInfo->sprite->sprites.Length() > 1;
	m_bRestart = false;
	m_frameTime = m_pInfo->animSpeed;
}

void zoxParticle::SetupInstances() {
	m_instances = m_pInfo->instances;
}

void zoxParticle::SetupDelayTime(zoxRandDraws& draws) {
	const int32_t maxDelay = m_pInfo->maxDelay;
	if (maxDelay == 0) {
		draws.Skip();
		m_delayTime = 0.0f;
		return;
	}
	// A negative value is a fixed delay, a positive one the upper end of a random one: -30 always
	// waits 30, while 30 waits 0 to 30. The fixed case takes no draw from the sequence.
	m_delayTime = maxDelay < 0 ? static_cast<float>(-maxDelay) : static_cast<float>(draws.Int() % (maxDelay + 1));
}

void zoxParticle::SetupLifeTime(zoxRandDraws& draws) {
	// Drawn as a whole number of ticks. Code that measures age as entry.frames - m_life counts
	// from the entry's value, not from the life drawn here.
	m_life = static_cast<float>(Spread(m_pInfo->frames, m_pInfo->framesRandom, draws));
	m_tickAccum = 1.0f;
}

void zoxParticle::SetupScale(zoxRandDraws& draws) {
	// The z component scales the other two, as the size of the blood decals in CollideVelocity
	// shows, so its spread changes the size as a whole.
	m_vScale = Spread(m_pInfo->scale, m_pInfo->scaleRandom, draws);
	m_scaleInc = Spread(m_pInfo->scaleInc, m_pInfo->scaleIncRandom, draws);
}

void zoxParticle::SetupSpeed(zoxRandDraws& draws) {
	m_speed = Spread(m_pInfo->velocity, m_pInfo->velocityRandom, draws);
}

void zoxParticle::SetupBounces(zoxRandDraws& draws) {
	// A result above 0 is counted down by CollideVelocity; 0 or less puts no limit on the bounces.
	m_bounces = Spread(m_pInfo->maxBounces, m_pInfo->maxBouncesRandom, draws);
}

void zoxParticle::SetupRotation(zoxRandDraws& draws) {
	m_rotation = Spread(m_pInfo->rotation, m_pInfo->rotationRandom, draws);
	m_rotationInc = Spread(m_pInfo->rotationInc, m_pInfo->rotationIncRandom, draws);
}

void zoxParticle::SetupGravity(zoxRandDraws& draws) {
	// MoveStep adds this to the vertical velocity each tick after drag, so a negative value pulls
	// down.
	m_gravity = Spread(m_pInfo->gravity, m_pInfo->gravityRandom, draws);
}

void zoxParticle::SetupSineWave(zoxRandDraws& draws) {
	const particleFx_s& entry = *m_pInfo;
	const zoxVec2 phase = Spread(entry.phase, entry.phaseRandom, draws);
	const zoxVec2 frequency = Spread(entry.frequency, entry.frequencyRandom, draws);
	// The entry gives the phase in whole turns: 0.25 becomes a quarter circle, about 1.571.
	m_sinePhase = zoxVec2(phase.x * zoxAngle::TWO_PI, phase.y * zoxAngle::TWO_PI);
	// One cycle per second becomes 2π / 60, about 0.105 radians per tick.
	m_sineFrequency = zoxVec2(frequency.x * zoxAngle::TWO_PI / TICKS_PER_SECOND, frequency.y * zoxAngle::TWO_PI / TICKS_PER_SECOND);
	m_sineAmplitude = Spread(entry.amplitude, entry.amplitudeRandom, draws);
}

void zoxParticle::SetupDirection(zoxParticleLaunchFrame& frame, zoxRandDraws& draws) {
	zoxVec3 d = Spread(m_pInfo->direction, m_pInfo->directionRandom, draws);
	// A zero direction stays zero, and with it the starting velocity, whatever speed was drawn.
	if (!IsZero(d)) {
		// Normalized after the spread, so that the random part changes only the heading and
		// m_speed alone sets how fast the particle starts.
		d.Normalize();
		d = frame.Turn(d);
	}
	m_direction = d;
}

// Applies the turned offset and then makes sure the particle starts inside the level, falling back
// step by step to points that are more likely to be inside.
void zoxParticle::SetupPosition(zoxParticleLaunchFrame& frame, zoxRandDraws& draws) {
	const zoxVec3 oldOrigin = m_vOrigin;
	const uint32_t oldGroup = m_group;
	m_offset = Spread(m_pInfo->translation, m_pInfo->translationRandom, draws);
	if (!IsZero(m_offset)) {
		m_vOrigin += frame.Turn(m_offset);
		m_group = zoxMorvaneGame::MoveGroup(oldOrigin, m_vOrigin, static_cast<uint16_t>(m_group));
	}
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level != nullptr && level->GroupCount() > 0) {
		const auto inside = [&]() { return m_group < level->GroupCount() && level->InsideGroup(m_vOrigin, m_group); };
		// Keeps the position and only looks for its group by tracing from another point, whereas
		// placeAt below gives up the position and takes the other point itself.
		const auto moveFrom = [&](const zoxVec3& from) {
			m_group = zoxMorvaneGame::MoveGroup(from, m_vOrigin, static_cast<uint16_t>(m_group));
			return inside();
		};
		const auto placeAt = [&](const zoxVec3& origin, uint32_t group) {
			m_vOrigin = origin;
			m_group = group;
			return inside();
		};
		const zoxMorvaneObject* ownerObject = m_owner.IsValid() && m_owner->InstanceOf(&zoxMorvaneObject::info)
			? static_cast<const zoxMorvaneObject*>(m_owner.Get())
			: nullptr;
		const zoxParticle* parent = m_parent.Get();
		bool placed = inside();
		// The origin from before the offset is the first fallback, but only if it was inside its
		// own group, so an offset that reaches through a wall is dropped.
		if (!placed && oldGroup < level->GroupCount() && level->InsideGroup(oldOrigin, oldGroup)) {
			placed = placeAt(oldOrigin, oldGroup);
		}
		if (!placed && ownerObject != nullptr) {
			// The owner, and after it the parent, are first used to find a group for the wanted
			// position; only if that fails does the particle move to where they stand.
			placed = moveFrom(ownerObject->m_vOrigin) || placeAt(ownerObject->m_vOrigin, ownerObject->m_dwGroup);
		}
		if (!placed && parent != nullptr) {
			placed = moveFrom(parent->m_vOrigin) || placeAt(parent->m_vOrigin, parent->m_group);
		}
		if (!placed && zoxPlatform::cApp != nullptr) {
			// Nothing fitted, so the spawn goes on with a message. The position shown is the last
			// one tried, since placeAt changes the origin even when it fails.
			zoxPlatform::cApp->Printf(
				"zoxParticle::SetupOffset: Particle at 0x%p went outside the world (pos = %s, group = %i)\n",
				static_cast<void*>(this), m_vOrigin.ToString().c_str(), static_cast<int>(m_group));
		}
	}
	// Needs the direction from SetupDirection and the speed from SetupSpeed.
	m_velocity = m_direction * m_speed;
	m_lastVelocity = m_velocity;
}

void zoxParticle::SetupColor() {
	RandomizeColors();
	// An entry with a fade-in starts fully transparent, any other fully opaque.
	const float alpha = m_pInfo->fadeInTime != 0 ? 0.0f : 1.0f;
	m_whiteColor.w = alpha;
	m_blackColor.w = alpha;
}

// Draws one hue, saturation and brightness shift and applies it to both colours, so that the pair
// still matches.
void zoxParticle::RandomizeColors() {
	const particleFx_s& entry = *m_pInfo;
	const int32_t h = static_cast<uint8_t>(static_cast<int32_t>(entry.hueRandom * 255.0f));
	const int32_t s = static_cast<uint8_t>(static_cast<int32_t>(entry.saturationRandom * 255.0f));
	const int32_t b = static_cast<uint8_t>(static_cast<int32_t>(entry.brightnessRandom * 255.0f));
	// A hueRandom of 0.1 gives h = 25 and a shift from -25 to 24. The other two start at 0: 0.5
	// gives 127 and a shift from 0 to 126. A zero spread takes no draw and also avoids a modulo by
	// 0.
	const int8_t hue = h != 0 ? static_cast<int8_t>(zoxRand::SysRand() % (2 * h) - h) : 0;
	const int8_t saturation = s != 0 ? static_cast<int8_t>(zoxRand::SysRand() % s) : 0;
	const int8_t brightness = b != 0 ? static_cast<int8_t>(zoxRand::SysRand() % b) : 0;
	const auto shift = [&](const zoxVec3& colour, zoxVec4& out) {
		// No hue shift leaves the colour as it is, the usual case.
		zoxVec3 c = colour * 255.0f;
		if (hue != 0) {
			SetHue(c, hue, colour * 255.0f);
		}
		if (saturation != 0) {
			// Input and output are the same vector, which works because the helper reads all three
			// channels before it writes any.
			SetSaturation(c, saturation, c);
		}
		if (brightness != 0) {
			SetBrightness(c, brightness, c);
		}
		out.x = c.x / 255.0f;
		out.y = c.y / 255.0f;
		out.z = c.z / 255.0f;
	};
	shift(entry.whiteColor1, m_whiteColor);
	shift(entry.blackColor1, m_blackColor);
}

// Turns the hue by mixing each channel with the other two; p weighs the channel itself, q and n
// its neighbours. The largest channel keeps its value, so the turn doesn't make the colour darker
// or brighter by that measure.
void zoxParticle::SetHue(zoxVec3& out, int8_t amount, const zoxVec3& in) {
	if (amount == 0) {
		out = in;
		return;
	}
	const int32_t a = amount;
	float p = 0.0f, n = 0.0f, q = 0.0f;
	// Up to 85, a third of the circle, the weight passes from p to q in a straight line: 0 would
	// be 100 to 0, and 85 is 0 to 100.
	if (a > 0 && a <= 85) {
		p = static_cast<float>((85 - a) * 100) / 85.0f;
		q = static_cast<float>(a * 100) / 85.0f;
	} else if (a < 0 && a >= -85) {
		p = static_cast<float>(100 * a + 8500) / 85.0f;
		n = static_cast<float>(-100 * a) / 85.0f;
	} else if (a > 85) {
		q = static_cast<float>((170 - a) * 100) / 85.0f;
	} else {
		n = static_cast<float>(100 * a + 17000) / 85.0f;
	}
	zoxVec3 mixed(p * in.x + q * in.y + n * in.z, p * in.y + q * in.z + n * in.x, p * in.z + q * in.x + n * in.y);
	const float largest = std::max({mixed.x, mixed.y, mixed.z});
	// Black has no largest channel to scale by and would divide by zero.
	if (largest == 0.0f) {
		out = in;
	} else {
		// Also removes the factor of 100 in the weights. For (200, 100, 0) and an amount of 85 the
		// mix is (10000, 0, 20000); times 200 / 20000 that is (100, 0, 200).
		mixed *= std::max({in.x, in.y, in.z}) / largest;
		out = mixed;
	}
	out.x = std::clamp(out.x, 0.0f, 255.0f);
	out.y = std::clamp(out.y, 0.0f, 255.0f);
	out.z = std::clamp(out.z, 0.0f, 255.0f);
}

void zoxParticle::SetSaturation(zoxVec3& out, int8_t amount, const zoxVec3& in) {
	if (amount == 0) {
		out = in;
		return;
	}
	const int32_t a = amount;
	// The channels are cut to whole bytes, so fractions are lost as soon as the amount isn't 0.
	const int32_t r = static_cast<uint8_t>(static_cast<int32_t>(in.x));
	const int32_t g = static_cast<uint8_t>(static_cast<int32_t>(in.y));
	const int32_t b = static_cast<uint8_t>(static_cast<int32_t>(in.z));
	const int32_t m = std::max({r, g, b});
	const auto saturate = [&](int32_t c) {
		const int32_t numerator = c * (100 - a) + a * a * m;
		if (numerator <= -100) {
			return 0.0f;
		}
		// The numerator is in hundredths, so from 256 × 100 on the quotient would pass 255.
		if (numerator >= 25600) {
			return 255.0f;
		}
		return static_cast<float>(numerator / 100);
	};
	out = zoxVec3(saturate(r), saturate(g), saturate(b));
}

// Scales each channel by (100 - amount) percent: 200 with an amount of 25 gives 15000 / 100 = 150.
// A negative amount brightens, so 200 with -50 gives 30000 and is held at 255.
void zoxParticle::SetBrightness(zoxVec3& out, int8_t amount, const zoxVec3& in) {
	if (amount == 0) {
		out = in;
		return;
	}
	const int32_t a = amount;
	const auto darken = [&](float component) {
		const int32_t numerator = static_cast<int32_t>(ToByteFloat(component)) * (100 - a);
		// Numerators from -99 to -1 need no test, as integer division cuts them to 0.
		if (numerator <= -100) {
			return 0.0f;
		}
		if (numerator > 25599) {
			return 255.0f;
		}
		return static_cast<float>(numerator / 100);
	};
	out = zoxVec3(darken(in.x), darken(in.y), darken(in.z));
}

void zoxParticle::SetupScaleToOwner() {
	if (!m_pInfo->bScaleToOwner || !m_owner.IsValid()) {
		return;
	}
	float factor = 0.0f;
	if (m_owner->InstanceOf(&zoxMorvaneObject::info)) {
		zoxMorvaneObject* object = static_cast<zoxMorvaneObject*>(m_owner.Get());
		// The box must be current before it is measured. Taking off the origin makes it local, and
		// a radius of 32 then gives a factor of 2.
		object->UpdateBoundingBox();
		factor = (object->m_bounds - object->m_vOrigin).Radius() * OWNER_SCALE;
	} else {
		factor = m_owner->m_vScale.Unit();
	}
	// Only z is changed, as the factor on the whole size, so the ratio of width to height stays.
	m_vScale.z *= factor;
}

// Enlarges a charged shot and spins it faster by the same factor: a charge of 5 counts as 20, one
// of 40 as 40. It multiplies on top of the owner's scale.
void zoxParticle::SetupChargeScale() {
	if (m_charge == 0.0f) {
		return;
	}
	const float k = std::max(m_charge, MIN_CHARGE_SCALE);
	m_rotationInc *= k;
	m_vScale.z *= k;
}

// Runs last because the laser is handed the finished particle and the light copies its origin,
// group, orientation and colour.
void zoxParticle::SpawnSpecialEffects() {
	const particleFx_s& entry = *m_pInfo;
	if (entry.laser != nullptr) {
		zoxMorvaneObject* object = m_owner.IsValid() && m_owner->InstanceOf(&zoxMorvaneObject::info)
			? static_cast<zoxMorvaneObject*>(m_owner.Get())
			: nullptr;
		zoxMorvaneGame::SpawnLaser(object, this, entry.laser);
	}
	if (entry.bSpawnLight && m_pLight == nullptr) {
		m_pLight = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
		// The pool may have no light to give; the particle then simply goes without.
		if (m_pLight != nullptr) {
			drawLight_s& light = *m_pLight;
			light.position = m_vOrigin;
			light.size = zoxVec3(entry.light_scale, entry.light_scale, entry.light_scale);
			// The light's tint is multiplied by the particle's colour and cut to a byte: 0.5 × 1 ×
			// 255 = 127.5 becomes 127. The alpha of the fade-in isn't used here.
			light.color = zoxColor(static_cast<uint8_t>(static_cast<int32_t>(entry.light_color.x * m_whiteColor.x * 255.0f)),
				static_cast<uint8_t>(static_cast<int32_t>(entry.light_color.y * m_whiteColor.y * 255.0f)),
				static_cast<uint8_t>(static_cast<int32_t>(entry.light_color.z * m_whiteColor.z * 255.0f)), 255);
			light.falloff = entry.light_falloff;
			light.group = m_group;
			light.type = drawLight_s::TYPE_POINT;
			// The light starts out hidden.
			light.visible = 0;
			light.base = 0.0f;
			light.cone = 0.0f;
			// The length of three equal sides, so a light_scale of 100 gives a radius of about
			// 173. The bounding box is built from this larger value.
			light.radius = light.size.Unit();
			const zoxVec3 half(light.radius, light.radius, light.radius);
			light.bound = zoxBound(m_vOrigin - half, m_vOrigin + half);
			light.orientation = m_orientation;
		}
	}
	if (entry.bSetCamera) {
		ParticlesSession().missileCamera.SetToSecondaryWeaponParticle(this);
	}
}
