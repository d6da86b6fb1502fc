// The brain's perception, dodging, line of sight, target search and aiming.
#include "game/enemy/zoxMorvaneAIBrain.h"

#include "framework/zoxAssert.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/particles/zoxParticleManager.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelCameras.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/player/zoxMorvaneWeapon.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>
#include <cmath>

namespace {

// About 50.7. The brain's timers lose 1 per call, so durations are counts of calls: the cloak
// stays on for about 1014 and off for about 254.
constexpr float BRAIN_SECOND = 3600.0f / 71.0f;
// The cloak stays on 20 s and off 5 s.
constexpr float CLOAK_ON_TICKS = 20.0f * BRAIN_SECOND;
constexpr float CLOAK_OFF_TICKS = 5.0f * BRAIN_SECOND;
constexpr float BRAIN_DODGE_TICKS = BRAIN_SECOND;
// Shorter than the dodge of a missile or a mine, which lasts about 51 ticks.
constexpr float FIRE_DODGE_TICKS = 15.0f;
// A missile this near is dodged even without the incoming flag; beyond
// the thrust distance the dodge also drives forward.
constexpr float MISSILE_DODGE_RANGE = 1024.0f;
constexpr float DODGE_THRUST_DISTANCE = 640.0f;
// The fire cone: a weapon's cone is as wide at 1024 units as it says, and
// widens nearer.
constexpr float FIRE_CONE_DISTANCE = 1024.0f;
constexpr float DEFAULT_FIRE_CONE = 10.0f;
// How the target's facing is judged: within 45 degrees.
constexpr float BRAIN_FACING_COS = 0.70710677f;
// Widens the hearing range in Think, where a target is already held. DoScan, which looks for a new
// one, uses the plain range.
constexpr float BRAIN_HEARING_FACTOR = 1.5f;
// What the object to defend sounds like to a scan.
constexpr float DEFEND_OBJECT_NOISE = 40000.0f;
// In degrees, like the yaw and pitch it is compared with.
constexpr float BRAIN_AIM_DEAD_ZONE = 3.0f;
constexpr float DODGE_PITCH_DEAD_ZONE = 1.0f;
constexpr float FRIENDLY_FIRE_REACH = 10000.0f;
constexpr float BRAIN_RADIANS_TO_DEGREES = 57.295776f;
constexpr float BRAIN_DEGREES_TO_RADIANS = 0.017453292f;
// The object to defend's share of the targets by difficulty 0 to 3.
constexpr float BRAIN_DEFEND_SHARE[4] = {0.5f, 0.7f, 0.75f, 0.8f};
// The least time between two of HasClearLOS's warnings for one enemy: a
// second at the game's 60 ticks.
constexpr int32_t LOS_WARNING_TICKS = 60;

// Flags kept by a full think and the awareness-only one.
constexpr uint32_t BRAIN_KEPT_FLAGS = 0x11890;
// A second trigger of the missile dodge that nothing sets yet.
constexpr uint32_t FLAG_MISSILE_SPOTTED = 0x2000;
// Object flags of a target enemies do not see: cloaked, and the stealth mark.
constexpr uint32_t BRAIN_UNSEEN_FLAGS = 0x1 | 0x1000;
// A bike firing (primary, secondary, or the general firing bit).
constexpr uint32_t BRAIN_BIKE_FIRING_PRIMARY = zoxPuppet::OBJFLAG_FIRED_PRIMARY;
constexpr uint32_t BRAIN_BIKE_FIRING_SECONDARY = zoxPuppet::OBJFLAG_FIRED_SECONDARY;
constexpr uint32_t BRAIN_OBJECT_FIRING = 0x10000;

// The movement bits of the command word and the restrictions that refuse them.
constexpr uint32_t BRAIN_MOVE_FORWARD = 0x1;
constexpr uint32_t BRAIN_MOVE_SIDE_A = 0x4;
constexpr uint32_t BRAIN_MOVE_SIDE_B = 0x8;
constexpr uint32_t BRAIN_MOVE_VERTICAL_A = 0x10;
constexpr uint32_t BRAIN_MOVE_VERTICAL_B = 0x20;
constexpr uint32_t BRAIN_BLOCKED_SIDE_A = 0x2000;
constexpr uint32_t BRAIN_BLOCKED_SIDE_B = 0x4000;
constexpr uint32_t BRAIN_BLOCKED_VERTICAL_B = 0x8000;
// The same value as BRAIN_OBJECT_FIRING, but this one is tested in the owner's command word and
// that one in the target's ship flags. The vertical pair also runs in the opposite order to its
// movement bits.
constexpr uint32_t BRAIN_BLOCKED_VERTICAL_A = 0x10000;

constexpr uint32_t BRAIN_AIM_YAW_POSITIVE = 0x40;
constexpr uint32_t BRAIN_AIM_YAW_NEGATIVE = 0x80;
constexpr uint32_t BRAIN_AIM_PITCH_POSITIVE = 0x100;
constexpr uint32_t BRAIN_AIM_PITCH_NEGATIVE = 0x200;

// The preferred direction unless the command word blocks it.
uint32_t BrainPrefer(uint32_t preferred, uint32_t blocked, uint32_t other, uint32_t controlFlags) {
	// Just the preferred direction's block is tested; the other is returned without a look at its
	// own.
	return (controlFlags & blocked) ? other : preferred;
}

// Bikes are the usual targets: their own class record answers at once.
bool BrainIsBike(const zoxGameObject* object) {
	return object && (object->GetInfo() == &zoxPuppet::info || object->InstanceOf(&zoxPuppet::info));
}

// Guards the casts to zoxMorvaneObject: a target is held as a plain zoxGameObject and may be null
// or of another kind.
bool BrainIsMorvaneObject(const zoxGameObject* object) {
	return object && (object->GetInfo() == &zoxPuppet::info || object->InstanceOf(&zoxMorvaneObject::info));
}

zoxMorvaneLevel* BrainLevel() {
	return zoxMorvaneGame::CurrentLevel();
}

bool BrainValidGroup(const zoxMorvaneLevel& level, uint32_t group) {
	return group < level.GroupCount();
}

// The level's sound distance between two rooms; 0 when either is not one
// of the level's.
float BrainSoundDistance(const zoxMorvaneLevel* level, uint32_t a, uint32_t b) {
	// The row of distances is checked as well as the room numbers, since it may be shorter than
	// the room count. An unknown pair adds nothing to a heard distance and counts as near in
	// EnemiesAtHand.
	if (!level || !BrainValidGroup(*level, a) || !BrainValidGroup(*level, b) || level->Group(a).soundDistances.Length() <= b) {
		return 0.0f;
	}
	return level->GetSoundDistance(a, b);
}

bool BrainSees(const zoxMorvaneLevel& level, uint32_t from, uint32_t group) {
	return BrainValidGroup(level, from) && BrainValidGroup(level, group) && level.GroupsAreVisible(from, group);
}

float BrainDistance(const zoxVec3& a, const zoxVec3& b) {
	return std::sqrt((a - b).UnitSq());
}

// Straight-line distance plus the sound distance between the rooms.
float BrainHeardDistance(const zoxMorvaneLevel* level, const zoxMorvaneObject& from, const zoxMorvaneObject& to) {
	// Rooms that are far apart for sound push a target away even when it is close in space: 300
	// units apart with a sound distance of 500 is heard at 800.
	return BrainDistance(from.m_vOrigin, to.m_vOrigin) + BrainSoundDistance(level, from.m_dwGroup, to.m_dwGroup);
}

// The bike of player slot p when the player is in the game with one.
zoxPuppet* BrainBikeInGame(int32_t p) {
	zoxPlayer* player = zoxGame::cLocal ? zoxGame::cLocal->GetPlayer(p) : nullptr;
	if (!player || player->m_state != zoxPlayer::STATE_ACTIVE || !player->m_pActor.IsValid()) {
		return nullptr;
	}
	return player->m_pActor.Get();
}

}

// Shared by all brains; goes up by one for each ray HasClearLOS casts.
uint64_t zoxMorvaneAIBrain::s_losTraces = 0;

// Perception --------------------------------------------------------------------------

bool zoxMorvaneAIBrain::VisibleToViewer() const {
	// An alerted enemy counts as visible before the level is even looked at. Otherwise its room
	// must be visible from the room of client player 0's bike or from that of the active remote
	// camera.
	if (m_fAlertTime > 0.0f) {
		return true;
	}
	const zoxMorvaneLevel* level = BrainLevel();
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!level || !owner) {
		return false;
	}
	zoxPlayer* viewer = zoxGame::cLocal ? zoxGame::cLocal->GetClientPlayer(0) : nullptr;
	if (viewer && viewer->m_pActor.IsValid() && BrainSees(*level, viewer->m_pActor->m_dwGroup, owner->m_dwGroup)) {
		return true;
	}
	const zoxMorvaneCamera* camera = level->m_pActiveRemoteCamera;
	return camera && BrainSees(*level, camera->group, owner->m_dwGroup);
}

// Works in two tiers. Dodging and the cloak run on each full call, while the costlier look at the
// target waits until m_fThinkTime runs out or bForce is set. With bAwarenessOnly neither happens:
// only the waking test is made.
void zoxMorvaneAIBrain::Think(bool bForce, bool bAwarenessOnly) {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner || !owner->EnemyInfo()) {
		zoxAssertion::Assert("m_pOwner && m_pOwner->EnemyInfo()", __FILE__, __LINE__);
		return;
	}
	const enemyInfo_s& info = *owner->EnemyInfo();
	const zoxMorvaneLevel* level = BrainLevel();

	// A follower takes over its leader's target on each call, including having none. When the
	// leader is dead the link is dropped and the follower keeps the target it had.
	if (owner->m_pLeader.IsValid()) {
		if (owner->m_pLeader->m_bAlive) {
			owner->SetTarget(owner->m_pLeader->GetTarget());
		} else {
			owner->m_pLeader = nullptr;
		}
	}

	// Hearing by the level's sound distances, then the viewer's sight.
	const auto wake = [&] {
		// One bike within aiThinkRange is enough. This only ever sets FLAG_AWAKE, so both callers
		// mask the flags with BRAIN_KEPT_FLAGS first.
		for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
			const zoxPuppet* bike = BrainBikeInGame(p);
			if (bike && info.aiThinkRange >= BrainHeardDistance(level, *owner, *bike)) {
				m_flags |= FLAG_AWAKE;
				return;
			}
		}
		if (VisibleToViewer()) {
			m_flags |= FLAG_AWAKE;
		}
	};

	if (bAwarenessOnly) {
		m_flags &= BRAIN_KEPT_FLAGS;
		wake();
		return;
	}

	// Must come before the flags are masked below: it judges by the sighting and facing flags left
	// by the previous think.
	AvoidCheck();
	if (info.aiFlags & ENEMY_AI_CLOAK) {
		m_fCloakTime -= 1.0f;
		if (m_fCloakTime < 0.0f) {
			// The bit is flipped first, so the test after it reads the new state and picks that
			// state's duration and sound.
			owner->m_dwShipFlags ^= zoxMorvaneEnemy::OBJFLAG_CLOAKED;
			if (owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_CLOAKED) {
				m_fCloakTime = CLOAK_ON_TICKS;
				owner->PlaySFX(zoxMorvaneSoundRefs::SOUND_CLOAK_ON, false, -1.0f);
			} else {
				m_fCloakTime = CLOAK_OFF_TICKS;
				owner->PlaySFX(zoxMorvaneSoundRefs::SOUND_STEALTH_OVER, false, -1.0f);
			}
		}
	}

	m_fThinkTime -= 1.0f;
	if (m_fThinkTime > 0.0f && !bForce) {
		return;
	}
	// A forced think restarts the wait too. With aiThinkTime at 10, the unforced thinks come on
	// every tenth call.
	m_fThinkTime = info.aiThinkTime;
	m_flags &= BRAIN_KEPT_FLAGS;
	// An enemy without a think range perceives nothing, but its old flags have already been
	// cleared.
	if (info.aiThinkRange <= 0.0f) {
		return;
	}
	wake();
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	zoxGameObject* targetObject = owner->GetTarget();
	if (!BrainIsMorvaneObject(targetObject)) {
		return;
	}
	zoxMorvaneObject* target = static_cast<zoxMorvaneObject*>(targetObject);
	const bool bike = BrainIsBike(target);
	// A bike has a death mark of its own besides m_bAlive. Either one clears the target, which
	// leaves room for a later scan to pick another.
	if (!target->m_bAlive || (bike && (static_cast<zoxPuppet*>(target)->m_stateFlags & zoxPuppet::STATE_DEAD))) {
		owner->SetTarget(nullptr);
		return;
	}
	// Kept for later use: AvoidCheck sizes the fire cone by it and CheckFriendlyFire limits its
	// reach by it.
	m_fTargetDistance = BrainHeardDistance(level, *owner, *target);
	if (m_fTargetDistance > info.aiThinkRange && m_fAlertTime == 0.0f) {
		return;
	}
	m_flags |= FLAG_AWAKE;
	const bool defended = level && level->m_pDefendBGObject.Get() == target;
	if (bike) {
		// A bike that has given itself away by firing is known without being seen, at up to one
		// and a half times the hearing range: 1500 for an aiHearRange of 1000. The object to
		// defend is known at any distance that gets this far.
		if (info.aiHearRange * BRAIN_HEARING_FACTOR >= m_fTargetDistance &&
			static_cast<zoxPuppet*>(target)->m_fireRevealTime > 0.0f) {
			m_flags |= FLAG_TARGET_KNOWN;
		}
	} else if (defended) {
		m_flags |= FLAG_TARGET_KNOWN;
	}
	const bool inView = (m_flags & FLAG_TARGET_KNOWN) || owner->ObjectInViewCone(target, owner->m_fViewConeCos);
	const bool facing = target->ObjectInViewCone(owner, BRAIN_FACING_COS);
	// Cloaked or stealthy targets are never seen, not even by an alerted enemy.
	const bool seeable = (target->m_dwShipFlags & BRAIN_UNSEEN_FLAGS) == 0;
	const uint32_t alerted = FLAG_SEES_TARGET | FLAG_REMEMBERED_SIGHTING | FLAG_TARGET_KNOWN;
	// The ray is cast only when one of the two has the other in its cone, which saves a trace on
	// the rest of the thinks.
	if (inView || facing) {
		if (HasClearLOS(target->m_vOrigin)) {
			if (inView && seeable) {
				m_flags |= FLAG_SEES_TARGET | FLAG_REMEMBERED_SIGHTING;
			}
			if (facing) {
				m_flags |= FLAG_TARGET_FACES_ME;
			}
			// This is for a target that faces the enemy from outside the enemy's own view cone:
			// being alerted makes up for not looking that way, provided the line is clear.
			if (!(m_flags & (FLAG_SEES_TARGET | FLAG_REMEMBERED_SIGHTING | FLAG_TARGET_KNOWN)) &&
				m_fAlertTime > 0.0f && seeable) {
				m_flags |= alerted;
			}
		}
	} else if (m_fAlertTime > 0.0f && seeable) {
		// Neither looks at the other, yet an alerted enemy knows where its target is. No line of
		// sight is asked for here.
		m_flags |= alerted;
	}
	// Comes last because it needs the target distance worked out above.
	if ((info.aiFlags & ENEMY_AI_NO_FRIENDLY_FIRE) && CheckFriendlyFire()) {
		m_flags |= FLAG_FRIENDLY_IN_LINE;
	}
}

// Decides whether to start a dodge and in which direction, from three causes in turn: a missile, a
// reported mine, and the target's own fire. The result is left in m_fAvoidTime and m_avoidFlags.
void zoxMorvaneAIBrain::AvoidCheck() {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	const enemyInfo_s& info = *owner->EnemyInfo();
	const uint32_t control = owner->m_controlFlags;
	if (m_fAvoidTime > 0.0f) {
		// Stops at exactly 0, which the comparisons with 0.0f below rely on.
		m_fAvoidTime = std::max(m_fAvoidTime - 1.0f, 0.0f);
	}

	// No new missile dodge starts while one is running. Halving the cosine widens the cone: a view
	// cone of 0.5, or 60 degrees, becomes 0.25, about 75.5 degrees.
	if ((m_flags & (FLAG_MISSILE_SPOTTED | FLAG_MISSILE_INCOMING)) && m_fAvoidTime == 0.0f &&
		owner->PositionInViewCone(owner->m_vThreatPosition, 0.5f * owner->m_fViewConeCos)) {
		const float d = BrainDistance(owner->m_vOrigin, owner->m_vThreatPosition);
		if ((m_flags & FLAG_MISSILE_INCOMING) || d < MISSILE_DODGE_RANGE) {
			// A difficulty scale of 0.5 and an aiAvoidSecondary of 0.6 give 0.3, which is compared
			// as 30 with the random draw. The clamp keeps a high scale from going beyond
			// certainty.
			const float chance =
				std::clamp(zoxMorvaneGame::GetDifficultyScale() * info.aiAvoidSecondary, 0.0f, 1.0f);
			if (chance * 100.0f > static_cast<float>(zoxRand::Max(100))) {
				m_fAvoidTime = BRAIN_DODGE_TICKS;
				// A random draw picks the side to prefer, and a block on that side turns the dodge
				// to the other.
				m_avoidFlags = zoxRand::Max(2) != 0 ? BrainPrefer(BRAIN_MOVE_SIDE_B, BRAIN_BLOCKED_SIDE_B, BRAIN_MOVE_SIDE_A, control)
													: BrainPrefer(BRAIN_MOVE_SIDE_A, BRAIN_BLOCKED_SIDE_A, BRAIN_MOVE_SIDE_B, control);
				// Some dodges also go up or down, chosen by a second draw in the same way as the
				// side.
				if (zoxRand::Max(3) == 0) {
					m_avoidFlags |= zoxRand::Max(2) != 0
						? BrainPrefer(BRAIN_MOVE_VERTICAL_A, BRAIN_BLOCKED_VERTICAL_A, BRAIN_MOVE_VERTICAL_B, control)
						: BrainPrefer(BRAIN_MOVE_VERTICAL_B, BRAIN_BLOCKED_VERTICAL_B, BRAIN_MOVE_VERTICAL_A, control);
				}
				if (d > DODGE_THRUST_DISTANCE) {
					m_avoidFlags |= BRAIN_MOVE_FORWARD;
				}
			}
		}
	}

	// A missile dodge begun just above has set m_fAvoidTime, so it takes precedence over the mine.
	if ((m_flags & FLAG_MINE_REPORTED) && m_fAvoidTime == 0.0f &&
		(info.aiFlags & (ENEMY_AI_ATTACK_MINES | ENEMY_AI_AVOID_MINES)) &&
		owner->PositionInViewCone(m_vMinePosition, owner->m_fViewConeCos)) {
		m_fAvoidTime = BRAIN_DODGE_TICKS;
		// A mine dodge carries no movement bits; FLAG_DODGE_MINE marks it instead.
		m_avoidFlags = 0;
		m_flags |= FLAG_DODGE_MINE;
	}

	// The reports last for one call, whether or not they led to a dodge, and must be raised again
	// to count. The fire cone flag is worked out anew below.
	m_flags &= ~(FLAG_IN_TARGET_FIRE_CONE | FLAG_MISSILE_INCOMING | FLAG_MINE_REPORTED);

	zoxGameObject* targetObject = owner->GetTarget();
	if (!BrainIsMorvaneObject(targetObject)) {
		return;
	}
	zoxMorvaneObject* target = static_cast<zoxMorvaneObject*>(targetObject);
	const uint32_t targetFlags = target->m_dwShipFlags;
	const bool knowsWeapons = (info.aiFlags & ENEMY_AI_WEAPON_KNOWLEDGE) != 0;
	// Only an enemy with weapon knowledge that sees a bike notes which weapon is being fired. The
	// primary noted here sets the cone width further down.
	if ((m_flags & FLAG_SEES_TARGET) && knowsWeapons && BrainIsBike(target)) {
		const zoxPlayer* player = static_cast<zoxPuppet*>(target)->m_pOwner;
		if (player && (targetFlags & BRAIN_BIKE_FIRING_PRIMARY)) {
			m_flags |= FLAG_TARGET_FIRING_PRIMARY;
			m_pSeenPrimary = player->CurrentPrimary() ? player->CurrentPrimary()->m_pInfo : nullptr;
		}
		if (player && (targetFlags & BRAIN_BIKE_FIRING_SECONDARY) && player->CurrentSecondary()) {
			m_flags |= FLAG_TARGET_FIRING_SECONDARY;
			m_pSeenSecondary = player->CurrentSecondary()->m_pInfo;
		}
	}
	if (!(m_flags & FLAG_TARGET_FACES_ME)) {
		return;
	}
	float cone = DEFAULT_FIRE_CONE;
	if ((m_flags & FLAG_TARGET_FIRING_PRIMARY) && knowsWeapons && m_pSeenPrimary) {
		cone = m_pSeenPrimary->accuracyAngle;
	}
	// Nearer than 1024 the cone widens; at the target it is as wide as it gets.
	const float angle = m_fTargetDistance > 0.0f
		? std::clamp(FIRE_CONE_DISTANCE / m_fTargetDistance * cone, 1.0f, 90.0f)
		: 90.0f;
	// A weapon cone of 10 degrees is 20 wide at a distance of 512, so the test uses the cosine of
	// half that, 10 degrees. At 10240 it has narrowed to the least width of 1.
	if (target->ObjectInViewCone(owner, std::cos(0.5f * angle * BRAIN_DEGREES_TO_RADIANS))) {
		m_flags |= FLAG_IN_TARGET_FIRE_CONE;
	}
	// Being lined up is not enough: the target must also be firing.
	if (!(m_flags & FLAG_IN_TARGET_FIRE_CONE) ||
		!(targetFlags & (BRAIN_BIKE_FIRING_PRIMARY | BRAIN_BIKE_FIRING_SECONDARY | BRAIN_OBJECT_FIRING))) {
		return;
	}
	// The owner as the target sees it.
	AimAtPosition(target->m_inverse, owner->m_vOrigin, target->m_vOrigin);
	const float scale = zoxMorvaneGame::GetDifficultyScale();
	// Both kinds of fire add up: at a scale of 1, 0.3 for the primary and 0.4 for the secondary
	// make 0.7.
	float chance = 0.0f;
	if (targetFlags & (BRAIN_BIKE_FIRING_PRIMARY | BRAIN_OBJECT_FIRING)) {
		chance += scale * info.aiAvoidPrimary;
	}
	if (targetFlags & BRAIN_BIKE_FIRING_SECONDARY) {
		chance += scale * info.aiAvoidSecondary;
	}
	chance = std::clamp(chance, 0.0f, 1.0f);
	if (!(chance * 100.0f > static_cast<float>(zoxRand::Max(100)))) {
		return;
	}
	// This does not wait for m_fAvoidTime to reach 0, so dodging fire replaces a dodge already
	// under way.
	m_fAvoidTime = FIRE_DODGE_TICKS;
	m_avoidFlags = 0;
	// The angles are those of the owner seen from the target, so their signs tell which side of
	// the line of fire it is on. A yaw of exactly 0 gives no sideways move, and a pitch within 1
	// degree no vertical one.
	if (m_aimData.yaw > 0.0f) {
		m_avoidFlags |= BrainPrefer(BRAIN_MOVE_SIDE_B, BRAIN_BLOCKED_SIDE_B, BRAIN_MOVE_SIDE_A, control);
	}
	if (m_aimData.yaw < 0.0f) {
		m_avoidFlags |= BrainPrefer(BRAIN_MOVE_SIDE_A, BRAIN_BLOCKED_SIDE_A, BRAIN_MOVE_SIDE_B, control);
	}
	if (m_aimData.pitch < -DODGE_PITCH_DEAD_ZONE) {
		m_avoidFlags |= BrainPrefer(BRAIN_MOVE_VERTICAL_A, BRAIN_BLOCKED_VERTICAL_A, BRAIN_MOVE_VERTICAL_B, control);
	}
	if (m_aimData.pitch > DODGE_PITCH_DEAD_ZONE) {
		m_avoidFlags |= BrainPrefer(BRAIN_MOVE_VERTICAL_B, BRAIN_BLOCKED_VERTICAL_B, BRAIN_MOVE_VERTICAL_A, control);
	}
}

// Casts a long ray straight ahead and asks whether it meets another enemy nearer than the target.
// Those beyond the target do not count. m_fTargetDistance must be up to date, which Think sees to.
bool zoxMorvaneAIBrain::CheckFriendlyFire() {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	zoxMorvaneLevel* level = BrainLevel();
	if (!owner || !level || !BrainValidGroup(*level, owner->m_dwGroup)) {
		return false;
	}
	zoxVec3 forward = owner->Forward();
	forward.Normalize();
	const zoxVec3 start = owner->m_vOrigin;
	const zoxVec3 end = start + forward * FRIENDLY_FIRE_REACH;
	const float reachSq = m_fTargetDistance * m_fTargetDistance;
	zoxMorvaneEnemy* others[MAX_AT_HAND];
	const uint32_t count = EnemiesAtHand(others, MAX_AT_HAND);
	for (uint32_t i = 0; i < count; ++i) {
		zoxMorvaneEnemy* other = others[i];
		// The cheap distance test goes first, so the ray is tried just on enemies near enough to
		// matter.
		if ((other->m_vOrigin - start).UnitSq() < reachSq &&
			other->Raytrace(start, end, nullptr, nullptr, nullptr, nullptr)) {
			return true;
		}
	}
	return false;
}

// Line of sight --------------------------------------------------------------------------

bool zoxMorvaneAIBrain::HasClearLOS(const zoxVec3& position) {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	zoxMorvaneLevel* level = BrainLevel();
	if (!owner || !level) {
		return false;
	}
	zoxMorvaneRayCast ray;
	s_losTraces += 1;
	// Set before the trace so that fields it leaves alone read as the position itself, reached in
	// the owner's room.
	ray.hitPoint = position;
	ray.group = owner->m_dwGroup;
	ray.TraceIn(*level, owner->m_vOrigin, position, owner->m_dwGroup, owner, zoxMorvaneRayCast::FLAG_SCENERY_ONLY,
		nullptr);
	const zoxMorvaneObject* defended = level->m_pDefendBGObject.Get();
	// Hitting the object to defend does not block the line, since that object may be the very
	// target asked about.
	const bool clear = !ray.hitNode && (!ray.hitObject || (defended && ray.hitObject == defended));
	if (!clear) {
		return false;
	}
	// If the ray ends in the owner's own room but the point lies outside that room, the position
	// cannot be relied on and the line counts as blocked.
	if (ray.group == owner->m_dwGroup && BrainValidGroup(*level, ray.group) && !level->InsideGroup(ray.hitPoint, ray.group)) {
		// Every think of every enemy asks: once a second is enough to be read.
		const int32_t now = zoxGame::cLocal ? zoxGame::cLocal->GetTickCount() : 0;
		// Warns the first time, after 60 ticks, or when the tick count has gone back. After a
		// warning at tick 100, tick 130 is silent while 160 and 20 both warn. The 64-bit
		// subtraction cannot overflow.
		if (m_iLOSWarningTick == LOS_NEVER_WARNED ||
			static_cast<int64_t>(now) - m_iLOSWarningTick >= LOS_WARNING_TICKS ||
			now < m_iLOSWarningTick) {
			m_iLOSWarningTick = now;
			zoxPlatform::Warn("zoxMorvaneAIBrain::HasClearLOS: Enemy(%i) has clear line of sight but target position "
							  "is not in the expected group (%i)\n",
				static_cast<int32_t>(owner->m_levelInfo.index), static_cast<int32_t>(ray.group));
		}
		return false;
	}
	return true;
}

// Tries the way by really moving the owner along it with the given radius, then puts the owner
// back. Unlike HasClearLOS, this finds gaps too narrow to pass through.
bool zoxMorvaneAIBrain::HasClearAccessibleLOS(const zoxVec3& position, float radius, bool) {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner) {
		return false;
	}
	const zoxVec3 origin = owner->m_vOrigin;
	const uint32_t group = owner->m_dwGroup;
	const zoxVec3 velocity = owner->m_vVelocity;
	const zoxVec3 axisSpeeds = owner->m_vAxisSpeeds;
	const zoxVec3 push = owner->m_vPush;
	const zoxVec3 movement = owner->m_vMovement;
	// The velocity becomes the whole way to the position, so one move covers it.
	owner->m_vVelocity = position - origin;
	// Already there: nothing stands in the way.
	const bool still = owner->m_vVelocity.UnitSq() == 0.0f;
	collisionResult_s result;
	const bool collided = !still && zoxMorvaneGame::MoveObject(result, owner, radius, 1.0f, true);
	// The trial must leave no trace: motion, position and room are all restored, and the room is
	// relinked only if the move changed it.
	owner->m_vVelocity = velocity;
	owner->m_vAxisSpeeds = axisSpeeds;
	owner->m_vPush = push;
	owner->m_vMovement = movement;
	owner->m_vOrigin = origin;
	if (owner->m_dwGroup != group) {
		owner->SetAndLinkGroup(group);
	}
	return still || (!collided && !result.hitNode && !result.hitObject);
}

// Targets ------------------------------------------------------------------------------

float zoxMorvaneAIBrain::GetDistanceToTarget(const zoxMorvaneObject* object) const {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	// The same value a search starts from, so a missing object reads as nothing found.
	if (!owner || !object) {
		return targetData_s::NOTHING_FOUND;
	}
	return BrainHeardDistance(BrainLevel(), *owner, *object);
}

// Searches the kinds in searchKinds, which the caller sets first, in a fixed order: player, path
// node, mine. The first hit ends the search. Read foundKind before the object: a player out of
// range can remain in m_targetData.object while foundKind says otherwise.
void zoxMorvaneAIBrain::GetDistanceToNearestTarget() {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner) {
		return;
	}
	m_targetData.origin = owner->m_vOrigin;
	m_targetData.group = owner->m_dwGroup;
	m_targetData.distance = targetData_s::NOTHING_FOUND;
	m_targetData.foundKind = 0;
	m_targetData.object = nullptr;
	m_targetData.node = nullptr;
	const uint32_t kinds = m_targetData.searchKinds;
	if (kinds & targetData_s::KIND_PLAYER) {
		GetNearestPlayerTargetInAnyGroup();
		if (BrainIsMorvaneObject(m_targetData.object.Get())) {
			// The nearest player is picked by straight distance but judged by heard distance. One
			// 400 away with a sound distance of 800 counts as 1200 and fails a think range of
			// 1000.
			m_fTargetDistance = GetDistanceToTarget(static_cast<zoxMorvaneObject*>(m_targetData.object.Get()));
			const float range = owner->EnemyInfo() ? owner->EnemyInfo()->aiThinkRange : 0.0f;
			if (m_fTargetDistance <= range) {
				m_targetData.foundKind = targetData_s::KIND_PLAYER;
				return;
			}
		}
	}
	if (kinds & targetData_s::KIND_PATH_NODE) {
		GetNearestPathNodeTarget();
		if (m_targetData.node) {
			m_targetData.foundKind = targetData_s::KIND_PATH_NODE;
			return;
		}
	}
	if (kinds & targetData_s::KIND_MINE) {
		// A player out of range is no mine: the mines are searched afresh.
		m_targetData.object = nullptr;
		m_targetData.distance = targetData_s::NOTHING_FOUND;
		GetNearestMineTarget();
		if (m_targetData.object.IsValid()) {
			m_targetData.foundKind = targetData_s::KIND_MINE;
		}
	}
}

void zoxMorvaneAIBrain::GetNearestPlayerTargetInAnyGroup() {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner) {
		return;
	}
	bool found = false;
	for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
		zoxPuppet* bike = BrainBikeInGame(p);
		// Cloaked, stealthy and dead bikes are passed over, so a search cannot pick them.
		if (!bike || (bike->m_dwShipFlags & BRAIN_UNSEEN_FLAGS) || (bike->m_stateFlags & zoxPuppet::STATE_DEAD)) {
			continue;
		}
		const float d = BrainDistance(owner->m_vOrigin, bike->m_vOrigin);
		if (d < m_targetData.distance) {
			m_targetData.object = bike;
			m_targetData.distance = d;
			found = true;
		}
	}
	const zoxMorvaneLevel* level = BrainLevel();
	zoxMorvaneObject* defended = level ? level->m_pDefendBGObject.Get() : nullptr;
	// An alerted enemy stays with the players; otherwise the object to defend may replace the bike
	// just found.
	if (!defended || m_fAlertTime != 0.0f) {
		return;
	}
	// Keeps the index within the four shares even for a difficulty outside 0 to 3.
	const int32_t difficulty = std::clamp(zoxMorvaneGame::GetDifficulty(), 0, 3);
	// With no bike found the object is taken without a draw. With one, at difficulty 1, a draw of
	// up to 0.7 takes the object and a higher one keeps the bike.
	if (found && !(zoxRand::Float() <= BRAIN_DEFEND_SHARE[difficulty])) {
		return;
	}
	m_targetData.object = defended;
	m_targetData.distance = BrainDistance(owner->m_vOrigin, defended->m_vOrigin);
}

void zoxMorvaneAIBrain::GetNearestPathNodeTarget() {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	const zoxMorvaneLevel* level = BrainLevel();
	if (!owner || !level || !level->m_cNodeManager.loaded || level->m_cNodeManager.Count() == 0 ||
		!owner->m_pNearestNode) {
		return;
	}
	zoxMorvaneNode* best = nullptr;
	float bestScore = 0.0f;
	for (zoxMorvaneNode* node : owner->m_pNearestNode->links) {
		if (!node || (node->networkMask & owner->m_dwNodeMask) == 0) {
			continue;
		}
		AimAtPosition(owner->m_inverse, node->origin, owner->m_vOrigin);
		// The best link is the one needing the least turn, not the closest one: yaw 10 with pitch
		// 20 scores 500 and beats yaw 30 with pitch 0 at 900. Each try overwrites m_aimData.
		const float score = m_aimData.yaw * m_aimData.yaw + m_aimData.pitch * m_aimData.pitch;
		// A node's mark for the enemy code would let a coin decide; the
		// node file's flags are 16 bits and never carry it, so the nearer
		// angle always wins.
		if (!best || score < bestScore) {
			best = node;
			bestScore = score;
		}
	}
	m_targetData.node = best;
}

void zoxMorvaneAIBrain::GetNearestMineTarget() {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	const zoxMorvaneLevel* level = BrainLevel();
	if (!owner || !level || !zoxGame::cParticleManager) {
		return;
	}
	zoxLinklist<zoxParticle>& head = zoxGame::cParticleManager->LiveList();
	// The list is a ring whose head holds no particle, so the walk ends on coming back to it.
	for (zoxLinklist<zoxParticle>* node = head.NextNode(); node != &head; node = node->NextNode()) {
		zoxParticle* particle = node->Owner();
		if (!particle || particle->RemoveRequested() || !particle->m_pSecondaryWeapon ||
			particle->m_pSecondaryWeapon->weaponClass != 1 || !particle->m_shootable.IsValid() ||
			!BrainSees(*level, owner->m_dwGroup, particle->m_group)) {
			continue;
		}
		const float d = BrainDistance(owner->m_vOrigin, particle->m_vOrigin);
		if (d < m_targetData.distance) {
			// The target is the particle's shootable object, which is why a particle without one
			// is skipped above.
			m_targetData.object = particle->m_shootable.Get();
			m_targetData.distance = d;
		}
	}
}

// Looks for a player, or the object to defend, and makes it the target if it is noticed and in
// clear sight. A scan that finds nothing leaves the present target alone.
void zoxMorvaneAIBrain::DoScan() {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	m_targetData.searchKinds = targetData_s::KIND_PLAYER;
	GetDistanceToNearestTarget();
	if (m_targetData.foundKind != targetData_s::KIND_PLAYER || !BrainIsMorvaneObject(m_targetData.object.Get())) {
		return;
	}
	zoxMorvaneObject* found = static_cast<zoxMorvaneObject*>(m_targetData.object.Get());
	const zoxMorvaneLevel* level = BrainLevel();
	float noise = 0.0f;
	if (BrainIsBike(found)) {
		// Only whether the noise is above 0 matters below. A bike that has not fired lately is
		// silent and must be inside the view cone to be noticed.
		noise = static_cast<zoxPuppet*>(found)->m_fireRevealTime;
	} else if (level && level->m_pDefendBGObject.Get() == found) {
		noise = DEFEND_OBJECT_NOISE;
	}
	const bool noticed = owner->ObjectInViewCone(found, owner->m_fViewConeCos) ||
		(noise > 0.0f && owner->EnemyInfo()->aiHearRange >= m_fTargetDistance);
	// The trace is made only for something already noticed.
	if (noticed && HasClearLOS(found->m_vOrigin)) {
		owner->SetTarget(found);
	}
}

const enemyInfo_s* zoxMorvaneAIBrain::GetOwnerBehavior() const {
	return m_pOwner.IsValid() ? m_pOwner->EnemyInfo() : nullptr;
}

uint32_t zoxMorvaneAIBrain::GetOwnerBehaviorFlags() const {
	const enemyInfo_s* info = GetOwnerBehavior();
	// Without an owner or a definition no flag reads as set, so callers can test bits without a
	// null check.
	return info ? info->aiFlags : 0;
}

// Aiming -------------------------------------------------------------------------------

void zoxMorvaneAIBrain::AimAtPosition(const zoxMatrix& m, const zoxVec3& point, const zoxVec3& from) {
	// Cleared first, so the early returns below leave no turn and no aim bits from an earlier
	// call.
	m_aimData = aimData_s();
	// The angles do not depend on the length, so the direction is not
	// normalised; a point at from has no direction and gives no turn.
	const zoxVec3 v = m.TransformPoint(point - from);
	if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) {
		return;
	}
	if (!(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))) {
		return;
	}
	// Yaw is 0 along +y and grows towards +x: a direction of (1, 1, 0) gives 45 degrees. A point
	// straight above or below has no yaw and gets 0.
	m_aimData.yaw = (v.x != 0.0f || v.y != 0.0f) ? std::atan2(v.x, v.y) * BRAIN_RADIANS_TO_DEGREES : 0.0f;
	m_aimData.pitch = v.ToPitch() * BRAIN_RADIANS_TO_DEGREES;
	// The bits need more than 3 degrees, so an aim that is nearly right does not swing back and
	// forth. The angles themselves are stored in full.
	if (m_aimData.yaw > BRAIN_AIM_DEAD_ZONE) {
		m_aimData.aimFlags |= BRAIN_AIM_YAW_POSITIVE;
	}
	if (m_aimData.yaw < -BRAIN_AIM_DEAD_ZONE) {
		m_aimData.aimFlags |= BRAIN_AIM_YAW_NEGATIVE;
	}
	if (m_aimData.pitch > BRAIN_AIM_DEAD_ZONE) {
		m_aimData.aimFlags |= BRAIN_AIM_PITCH_POSITIVE;
	}
	if (m_aimData.pitch < -BRAIN_AIM_DEAD_ZONE) {
		m_aimData.aimFlags |= BRAIN_AIM_PITCH_NEGATIVE;
	}
}

void zoxMorvaneAIBrain::AimAtPosition(const zoxMatrix& m, const zoxVec3& point) {
	AimAtPosition(m, point, m_pOwner.IsValid() ? m_pOwner->m_vOrigin : zoxVec3());
}

void zoxMorvaneAIBrain::AimAtTarget(const zoxMorvaneObject* target) {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner || !target) {
		// Without a target the old aim is dropped rather than followed further.
		m_aimData = aimData_s();
		return;
	}
	AimAtPosition(owner->m_inverse, target->m_vOrigin, owner->m_vOrigin);
}

zoxVec3 zoxMorvaneAIBrain::LookAheadPosition(float anticipate, const zoxMorvaneObject* target, const zoxVec3& point,
	const zoxVec3& from, float speed) const {
	// A shot that does not travel (or travels backwards) has nothing to lead by.
	if (anticipate == 0.0f || !(speed > 0.0f) || !target) {
		return point;
	}
	// The flight time to where the point is now, scaled by anticipate. At distance 1000, speed 50
	// and anticipate 0.5 this is 10, so a target moving at 4 is led by 40 units. Its axis speeds
	// are in its own frame and are turned into the world's by its rotation.
	const float t = BrainDistance(point, from) / speed * anticipate;
	return point + target->m_rotation.TransformVector(target->m_vAxisSpeeds) * t;
}

zoxVec3 zoxMorvaneAIBrain::LookAheadPosition(float anticipate, const zoxMorvaneObject* target, const zoxVec3& point,
	float speed) const {
	return LookAheadPosition(anticipate, target, point, m_pOwner.IsValid() ? m_pOwner->m_vOrigin : zoxVec3(), speed);
}

zoxVec3 zoxMorvaneAIBrain::LookAhead(float anticipate, const zoxMorvaneObject* target, float speed) const {
	return target ? LookAheadPosition(anticipate, target, target->m_vOrigin, speed) : zoxVec3();
}

// Fills the caller's array with the other targetable enemies in the owner's room and the rooms
// connected to it, and returns how many there are. It stops at capacity, so later ones are left
// out.
uint32_t zoxMorvaneAIBrain::EnemiesAtHand(zoxMorvaneEnemy** out, uint32_t capacity) const {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	zoxMorvaneLevel* level = BrainLevel();
	if (!owner || !level || !BrainValidGroup(*level, owner->m_dwGroup)) {
		return 0;
	}
	uint32_t count = 0;
	const levelGroup_s& home = level->Group(owner->m_dwGroup);
	const uint64_t linked = home.connectedGroups.Length();
	// The count runs one past the links because index 0 stands for the owner's own room; connected
	// room n is at index n + 1.
	for (uint64_t i = 0; i <= linked && count < capacity; ++i) {
		const uint32_t g = i == 0 ? owner->m_dwGroup : home.connectedGroups[i - 1];
		if (!BrainValidGroup(*level, g)) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(g).objects;
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head && count < capacity;
			 node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (!object || object == owner || !object->InstanceOf(&zoxMorvaneEnemy::info)) {
				continue;
			}
			auto* other = static_cast<zoxMorvaneEnemy*>(object);
			// A connected room counts only when no sound distance separates it from the owner's.
			if ((other->m_state & zoxMorvaneEnemy::STATE_TARGETABLE) &&
				BrainSoundDistance(level, owner->m_dwGroup, other->m_dwGroup) == 0.0f) {
				out[count++] = other;
			}
		}
	}
	return count;
}
