/*
 * Flies an enemy ship and decides when it hunts, fights, retreats or dies. Each tick the current
 * mode sets command bits and turn goals, a command step turns these into thrust and turn rates,
 * and DoMovement rotates, collides and moves the ship. Modes hand over to one another: scanning
 * finds a player, the hunt leads into the dog fight, and that may pass to retreat or mine killing,
 * while the death modes end in the killed state. The modes share m_aimData, so whatever aimed last
 * decides the steering, the dodge direction and the choice of secondary weapon. The wingling
 * changes only the formation mode, riding on its leader until that leader is worn down.
 */
#include "game/enemy/zoxMorvaneAIBrainFly.h"

#include "core/zoxArchive.h"
#include "framework/zoxSelectionList.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "game/player/zoxPuppet.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxQuat.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>
#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainFly, zoxMorvaneAIBrainCommon)
ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainWingling, zoxMorvaneAIBrainFly)

namespace {

bool IsFinite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Has(const enemyInfo_s& info, uint32_t flag) {
	return (info.aiFlags & flag) != 0;
}

// A refire time: the rate and a whole random part below it.
float RefireTime(float rate) {
	// A rate of 12.5 draws against 12, so the wait is at least 12.5 and at most 24.5. The test
	// keeps a negative rate out of the cast, which C++ leaves undefined for an unsigned type.
	const uint32_t whole = rate > 0.0f ? static_cast<uint32_t>(rate) : 0u;
	return static_cast<float>(zoxRand::UMax(whole)) + rate;
}

// The same for the secondary weapon, drawn from the 15-bit generator.
float SecondaryRefireTime(float rate) {
	const int32_t whole = rate > 0.0f ? static_cast<int32_t>(rate) : 0;
	return static_cast<float>(zoxRand::Max(whole)) + rate;
}

// The chance, in percent, that a damaged dog-fighter dodges, by difficulty.
int32_t DamageDodgeChance(int32_t difficulty) {
	static constexpr int32_t chances[4] = {30, 60, 75, 100};
	// An unknown difficulty gives 0, which cannot exceed the draw in MODE_DogFight, so such a ship
	// does not dodge on damage.
	return difficulty >= 0 && difficulty < 4 ? chances[difficulty] : 0;
}

} // namespace

// Life and saving ------------------------------------------------------------------------

void zoxMorvaneAIBrainFly::Init() {
	zoxMorvaneAIBrainCommon::Init();
	m_fMoveRestrictTime = 0.0f;
	m_bRetreating = false;
	m_bStartNodeHold = false;
	zoxMorvaneEnemy* owner = Owner();
	if (!owner) {
		return;
	}
	owner->FindNearestNode();
	owner->m_fAutoLevelRate = 1.0f;
	// A ship that starts on a hold node waits there: while this is set and its path node holds,
	// MODE_FollowPath returns before it steers.
	m_bStartNodeHold = owner->m_pNearestNode && (owner->m_pNearestNode->flags & NODE_HOLD);
}

void zoxMorvaneAIBrainFly::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Serialize(archive);
	archive.AddValue(m_fMoveRestrictTime);
	archive.AddValue(static_cast<int32_t>(m_bRetreating ? 1 : 0));
	archive.AddValue(static_cast<int32_t>(m_bStartNodeHold ? 1 : 0));
}

void zoxMorvaneAIBrainFly::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Deserialize(archive);
	archive.NextValue(m_fMoveRestrictTime);
	// A NaN or plus infinity would never count down to zero in DoMovement, and the restriction
	// bits would then never be cleared.
	if (!std::isfinite(m_fMoveRestrictTime)) {
		m_fMoveRestrictTime = 0.0f;
	}
	int32_t flag = 0;
	archive.NextValue(flag);
	m_bRetreating = flag == 1;
	m_bStartNodeHold = false;
	// Older saves hold no such value. Reading one anyway would consume data that belongs to
	// whatever was saved next.
	if (zoxSaveManagerLocal::Get().GetSaveVersion() >= START_NODE_HOLD_VERSION) {
		flag = 0;
		archive.NextValue(flag);
		m_bStartNodeHold = flag == 1;
	}
}

// The tick -------------------------------------------------------------------------------

void zoxMorvaneAIBrainFly::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s* info = owner ? owner->EnemyInfo() : nullptr;
	if (!info) {
		return;
	}
	if (Has(*info, ENEMY_AI_ALWAYS_ANIMATING) && !owner->m_bAnimating) {
		owner->SetAnimSeq(0);
	}
	// Only MODE_Retreat sets this again, so it tells followers in MODE_Formation whether their
	// leader is in retreat now, not whether it once was.
	m_bRetreating = false;
	// Runs before the mode, so that a ship out of shield is already marked as dying or killed when
	// the mode runs.
	CheckDeath();
	// Bits outside CMD_KEPT last for a single tick, so a mode has to ask again for each movement
	// it wants to go on.
	owner->m_controlFlags &= CMD_KEPT;
	RunCurrentMode();
	// A friend in the line of fire: step aside, once per think.
	if ((m_flags & FLAG_FRIENDLY_IN_LINE) && m_fThinkTime == info->aiThinkTime && m_fAvoidTime <= 0.0f) {
		// With both limits at 0 the slightest pitch adds a vertical dodge. The result waits in
		// m_avoidFlags, which the dog fight and formation modes apply while m_fAvoidTime runs.
		DodgeFromAim(0.0f, 0.0f);
		m_fAvoidTime = FRIENDLY_DODGE_TICKS;
	}
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	// Precise control writes the turn rates outright, so DoMovement must not damp them and clears
	// them afterwards. Otherwise the rates build up over ticks and fade through damping.
	if (Has(*info, ENEMY_AI_PRECISE_CONTROL)) {
		CarryOutPreciseMovementCommands();
		DoMovement(false);
	} else {
		CarryOutMovementCommands();
		DoMovement(true);
	}
}

void zoxMorvaneAIBrainFly::CarryOutMovementCommands() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	const uint32_t command = owner->m_controlFlags;
	const float turn = info.accelerationTurn * info.maxSpeedTurn;
	const float move = info.accelerationMove * info.maxSpeedMove;
	// The rate grows only while it is short of its goal, so it passes the goal by less than one
	// step: goal 10, rate 8 and step 3 give 11, and the next tick adds nothing. Each step also
	// banks the ship.
	if ((command & CMD_YAW_UP) && m_fTurnYaw > owner->m_fTurnYawSpeed) {
		owner->m_fTurnYawSpeed += turn;
		owner->m_fTurnRollSpeed -= ROLL_STEP;
		zoxAngle::Normalize(owner->m_fTurnRollSpeed);
	}
	if ((command & CMD_YAW_DOWN) && owner->m_fTurnYawSpeed > m_fTurnYaw) {
		owner->m_fTurnYawSpeed -= turn;
		owner->m_fTurnRollSpeed += ROLL_STEP;
		zoxAngle::Normalize(owner->m_fTurnRollSpeed);
	}
	if ((command & CMD_PITCH_UP) && owner->m_fTurnPitchSpeed > m_fTurnPitch) {
		owner->m_fTurnPitchSpeed += turn;
	}
	if ((command & CMD_PITCH_DOWN) && m_fTurnPitch > owner->m_fTurnPitchSpeed) {
		owner->m_fTurnPitchSpeed -= turn;
	}
	// Axes are x right, y forward and z up. Opposite commands given together cancel out.
	zoxVec3& thrust = owner->m_vAxisSpeeds;
	thrust.y += (command & CMD_FORWARD) ? move : 0.0f;
	thrust.y -= (command & CMD_BACKWARD) ? move : 0.0f;
	thrust.x += (command & CMD_RIGHT) ? move : 0.0f;
	thrust.x -= (command & CMD_LEFT) ? move : 0.0f;
	thrust.z += (command & CMD_RISE) ? move : 0.0f;
	thrust.z -= (command & CMD_SINK) ? move : 0.0f;
}

void zoxMorvaneAIBrainFly::CarryOutPreciseMovementCommands() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	// Half the top turn speed bounds the turn of one tick: with 30, a goal of 9 is turned in full
	// and one of 40 is cut to 15.
	const float limit = info.maxSpeedTurn * 0.5f;
	m_fTurnYaw = m_fTurnYaw < -limit ? -limit : (m_fTurnYaw > limit ? limit : m_fTurnYaw);
	m_fTurnPitch = m_fTurnPitch < -limit ? -limit : (m_fTurnPitch > limit ? limit : m_fTurnPitch);
	owner->m_fTurnYawSpeed = m_fTurnYaw;
	owner->m_fTurnPitchSpeed = -m_fTurnPitch;
	const uint32_t command = owner->m_controlFlags;
	const float move = info.accelerationMove * info.maxSpeedMove;
	zoxVec3& thrust = owner->m_vAxisSpeeds;
	thrust.y += (command & CMD_FORWARD) ? move : 0.0f;
	thrust.y -= (command & CMD_BACKWARD) ? move : 0.0f;
	thrust.x += (command & CMD_RIGHT) ? move : 0.0f;
	thrust.x -= (command & CMD_LEFT) ? move : 0.0f;
	thrust.z += (command & CMD_RISE) ? move : 0.0f;
	thrust.z -= (command & CMD_SINK) ? move : 0.0f;
}

// Turns the ship first, then gathers the velocity, lets the collision code work on it, moves the
// origin and room, and last lets thrust and push fade. Pass false for damp when the turn rates
// were set for this tick alone.
void zoxMorvaneAIBrainFly::DoMovement(bool damp) {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	float& roll = owner->m_fTurnRollSpeed;
	roll = roll < -MAX_ROLL ? -MAX_ROLL : (roll > MAX_ROLL ? MAX_ROLL : roll);
	// A definition's damping outside 0..0.5 (turn) and 0..1 (move) would make
	// the factors negative or above 1, and the rates grow without bound.
	const float turnDamping = std::clamp(info.deaccelerationTurn, 0.0f, 0.5f);
	const float moveDamping = std::clamp(info.deaccelerationMove, 0.0f, 1.0f);
	if (damp) {
		// Yaw loses twice the turn damping, hence the cap of 0.5: there the yaw factor is 0, while
		// pitch still keeps half its rate.
		owner->m_fTurnYawSpeed *= 1.0f - 2.0f * turnDamping;
		owner->m_fTurnPitchSpeed *= 1.0f - turnDamping;
	}
	// A mod's turn numbers can overflow a float: a rate that is no number
	// turns nothing rather than spoiling the orientation for good.
	for (float* rate : {&owner->m_fTurnYawSpeed, &owner->m_fTurnPitchSpeed, &roll}) {
		*rate = std::isfinite(*rate) ? *rate : 0.0f;
	}
	if (Has(info, ENEMY_AI_CANNOT_PITCH)) {
		owner->Rotate(zoxMath::Deg2Rad(owner->m_fTurnYawSpeed), 0.0f, 0.0f);
	} else {
		// Roll is already in radians and is passed on as it is, unlike yaw and pitch, which are
		// kept in degrees per tick.
		roll *= ROLL_DECAY;
		owner->Rotate(zoxMath::Deg2Rad(owner->m_fTurnYawSpeed), zoxMath::Deg2Rad(owner->m_fTurnPitchSpeed), roll);
	}
	m_fMoveRestrictTime -= 1.0f;
	// Wipes the restriction bits together at intervals, so a blocked direction can be tried again.
	// A clear time of zero or less wipes them every tick.
	if (m_fMoveRestrictTime <= 0.0f) {
		m_fMoveRestrictTime = info.moveRestrictClearTime;
		owner->m_controlFlags &= ~static_cast<uint32_t>(CMD_RESTRICTIONS);
	}
	// Must come before the velocity is summed, so that a shove out of another ship acts in this
	// same tick.
	ShoveFromEnemies();

	const float limit = 2.0f * info.maxSpeedMove;
	// Scales the vector down without changing its direction: a length of 50 under a limit of 40 is
	// multiplied by 0.8.
	const auto clampLength = [limit](zoxVec3& v) {
		const float length = v.Unit();
		if (length > limit && length > 0.0f) {
			v = v * (limit / length);
		}
	};
	// The velocity is built anew each tick. What carries over between ticks is the thrust and the
	// push, both reduced at the end.
	owner->m_vVelocity = owner->m_vMovement + owner->m_vPush;
	// A NaN passes the clamp untouched, because comparisons with it are false, and an infinite
	// length makes a NaN here. The finite test therefore has to follow the clamp.
	clampLength(owner->m_vVelocity);

	// Nothing non-finite reaches the collision code: such an enemy is lost.
	if (!IsFinite(owner->m_vVelocity) || !IsFinite(owner->m_vOrigin)) {
		zoxPlatform::cApp->Warning("zoxMorvaneAIBrainFly::DoMovement - enemy %u left the level: its motion is not a number\n",
			owner->m_levelInfo.index);
		owner->m_vVelocity = zoxVec3();
		owner->m_vAxisSpeeds = zoxVec3();
		owner->m_vPush = zoxVec3();
		owner->Remove();
		return;
	}

	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const bool inLevel = level && owner->m_dwGroup < level->GroupCount();
	collisionResult_s contact;
	if (inLevel) {
		zoxMorvaneGame::MoveObject(contact, owner, owner->m_fRadius, 1.0f, true);
		if (contact.hitNode || contact.hitObject) {
			// Besides marking the contact, this bit ends a death flight: DeathTick kills the ship
			// when it finds it set.
			owner->m_controlFlags |= CMD_BUMPED;
		}
		// Clamped a second time in case the collision response has lengthened the velocity.
		clampLength(owner->m_vVelocity);
	}
	const zoxVec3 from = owner->m_vOrigin;
	const uint32_t fromGroup = owner->m_dwGroup;
	if (inLevel) {
		// The room is traced from the old origin to the new one, so this must precede the change
		// of origin below.
		owner->m_dwGroup =
			zoxMorvaneGame::MoveGroup(from, from + owner->m_vVelocity, static_cast<uint16_t>(owner->m_dwGroup));
	}
	owner->m_vOrigin += owner->m_vVelocity;
	owner->UpdateBoundingBox();
	owner->LinkGroup();
	if (contact.hitObject && contact.hitObject->InstanceOf(zoxMorvaneBGObject::info)) {
		static_cast<zoxMorvaneBGObject*>(contact.hitObject)->ChangeState(owner, zoxMorvaneBGObject::BGO_TOUCHED, 0.0f);
	}
	// The room number may have changed in the move, and the area checks are made only if it still
	// lies in the level.
	if (inLevel && owner->m_dwGroup < level->GroupCount()) {
		level->TriggerAreaEnemyCheck(from, owner->m_vOrigin, owner->m_dwGroup);
		level->CheckTeleportArea(owner, from, fromGroup);
	}
	const float keep = 1.0f - moveDamping;
	owner->m_vAxisSpeeds = owner->m_vAxisSpeeds * keep;
	owner->m_vPush = owner->m_vPush * keep;
	// Precise rates hold for one tick; left in place, they would go on turning the ship without a
	// new command.
	if (!damp) {
		owner->m_fTurnYawSpeed = 0.0f;
		owner->m_fTurnPitchSpeed = 0.0f;
	}
}

// Pushes only the owner; the other ship is read, not changed. The push is measured in the owner's
// own thrust steps, so a nimble ship parts faster than a sluggish one.
void zoxMorvaneAIBrainFly::ShoveFromEnemies() {
	zoxMorvaneEnemy* owner = Owner();
	// A wingling carried by its leader has radius 0, and this test and the one on the other ship
	// keep it out of the shoving on both sides.
	if (owner->m_fRadius <= 0.0f) {
		return;
	}
	const enemyInfo_s& info = *owner->EnemyInfo();
	const float move = info.accelerationMove * info.maxSpeedMove;
	zoxMorvaneEnemy* others[MAX_AT_HAND];
	const uint32_t count = EnemiesAtHand(others, MAX_AT_HAND);
	for (uint32_t i = 0; i < count; ++i) {
		const zoxMorvaneEnemy* other = others[i];
		if (other->m_fRadius <= 0.0f) {
			continue;
		}
		zoxVec3 away = owner->m_vOrigin - other->m_vOrigin;
		const float distance = away.Unit();
		// Written as a negated less-than so that a NaN distance is skipped too. Ships that only
		// just touch are not shoved.
		if (!(distance < owner->m_fRadius + other->m_fRadius)) {
			continue;
		}
		// Two centres in one place part along the later one's right.
		away = distance > 0.0f ? away * (1.0f / distance) : owner->Right();
		// The level index gives the two ships of a pair different roles, so each takes its own
		// strength of shove.
		const float k = owner->m_levelInfo.index >= other->m_levelInfo.index ? SHOVE_LATER : SHOVE_EARLIER;
		owner->m_vPush += away * (k * move);
		owner->m_controlFlags |= CMD_BUMPED;
	}
}

// Weapons and aiming ---------------------------------------------------------------------

void zoxMorvaneAIBrainFly::RefirePrimary() {
	zoxMorvaneEnemy* owner = Owner();
	// Only tests the timer. The calling mode has to count it down, or the weapon would fire once
	// and then stay silent.
	if (m_fPrimaryFireTime <= 0.0f && owner->m_pPrimaryWeapon) {
		m_fPrimaryFireTime = RefireTime(owner->EnemyInfo()->primaryFireRate);
		owner->FirePrimary();
	}
}

// Unlike UpdateWeapons, this ignores the angle to the target and the animation, and it has no use
// for the alternative weapon.
void zoxMorvaneAIBrainFly::FireSecondaryIfReady() {
	zoxMorvaneEnemy* owner = Owner();
	if (m_fSecondaryFireTime <= 0.0f && owner->m_pSecondaryWeapon) {
		m_fSecondaryFireTime = SecondaryRefireTime(owner->EnemyInfo()->secondaryFireRate);
		owner->FireSecondary();
	}
}

// Expects m_aimData to hold this tick's aim at the target, so FlyAimAtTarget has to run first.
void zoxMorvaneAIBrainFly::UpdateWeapons() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	RefirePrimary();
	const bool ready = m_fSecondaryFireTime <= 0.0f &&
		(!Has(info, ENEMY_AI_FIRE_WHEN_NOT_ANIMATING) || !owner->m_bAnimating) &&
		(owner->m_pSecondaryWeapon || owner->m_pAltSecondaryWeapon);
	if (!ready) {
		return;
	}
	// A target within 45 degrees of the nose gets the secondary weapon. Further round, the
	// alternative is fired towards the target's side: a yaw of 60 passes true, one of -60 false.
	if (std::fabs(m_aimData.yaw) < 45.0f) {
		m_fSecondaryFireTime = RefireTime(info.secondaryFireRate);
		owner->FireSecondary();
	} else if (owner->m_pAltSecondaryWeapon) {
		m_fSecondaryFireTime = info.secondaryFireRate;
		owner->FireAltSecondary(m_aimData.yaw > 0.0f);
	}
}

zoxVec3 zoxMorvaneAIBrainFly::AimPoint(zoxMorvaneObject* target) const {
	const zoxMorvaneEnemy* owner = Owner();
	const primaryWeaponInfo_s* weapon = owner->m_pPrimaryWeapon;
	if (!weapon) {
		return target->m_vOrigin;
	}
	// Power level 0 reads the first level's speed.
	int32_t level = owner->EnemyInfo()->powerLevel;
	// Power levels count from 1 and the table from 0, so level 3 reads entry 2. Anything above the
	// last level reads the last entry.
	level = level < 1 ? 0 : (level > primaryWeaponInfo_s::LEVELS ? primaryWeaponInfo_s::LEVELS - 1 : level - 1);
	return LookAheadPosition(owner->EnemyInfo()->aiAnticipateMove, target, target->m_vOrigin, weapon->lookSpeed[level]);
}

void zoxMorvaneAIBrainFly::FlyAimAtTarget(zoxMorvaneObject* target) {
	if (target) {
		AimAtPosition(Owner()->m_inverse, AimPoint(target));
	}
}

// The walk shared by the hunt and the retreat. True means it has aimed and steered at a path node
// that is not null, so the caller may use it. On false the caller must return, as the mode may
// already have changed.
bool zoxMorvaneAIBrainFly::WalkToPathNode(float searchTime) {
	zoxMorvaneEnemy* owner = Owner();
	if (!m_pPathNode) {
		m_pPathNode = owner->m_pNearestNode;
		// The clock restarts only when a node is taken up anew, so the search time covers the
		// whole walk and not each node.
		m_fModeTime = searchTime;
	}
	UpdateGuns();
	if (!m_pPathNode) {
		m_pPathNode = owner->m_pNearestNode;
		CopyTurnGoals();
		return false;
	}
	if (m_fModeTime <= 0.0f) {
		SetModeFollowPath();
		return false;
	}
	AimAtNode(m_pPathNode);
	Steer(true);
	return true;
}

void zoxMorvaneAIBrainFly::AimAtNode(const zoxMorvaneNode* node) {
	AimAtPosition(Owner()->m_inverse, node->origin);
}

void zoxMorvaneAIBrainFly::CopyTurnGoals() {
	m_fTurnYaw = m_aimData.yaw;
	m_fTurnPitch = m_aimData.pitch;
}

// Turns m_aimData into command bits and turn goals. It only adds bits, so whatever the mode set
// earlier in the tick stays.
void zoxMorvaneAIBrainFly::Steer(bool thrust) {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	const bool cannotPitch = Has(info, ENEMY_AI_CANNOT_PITCH);
	uint32_t& command = owner->m_controlFlags;
	const uint32_t aim = m_aimData.aimFlags;
	if (cannotPitch) {
		command |= (aim & CMD_YAW_UP) | CMD_YAW_DOWN;
		// A ship that cannot pitch meets a height difference with vertical thrust instead of
		// tilting its nose.
		if (aim & CMD_PITCH_DOWN) {
			command |= CMD_RISE;
		} else if (aim & CMD_PITCH_UP) {
			command |= CMD_SINK;
		}
	} else {
		command |= aim;
	}
	if (thrust) {
		const float yaw = std::fabs(m_aimData.yaw);
		const float pitch = std::fabs(m_aimData.pitch);
		// With a yaw of 10 and a pitch of 5 a normal ship thrusts forward, but one that cannot
		// pitch goes on turning until its yaw is under 3.
		const bool ahead = cannotPitch ? (yaw < 3.0f && pitch < 15.0f) : (yaw < 15.0f && pitch < 15.0f);
		if (Has(info, ENEMY_AI_DONT_STOP_AND_TURN) || ahead) {
			command |= CMD_FORWARD;
		}
	}
	CopyTurnGoals();
}

// Replaces m_avoidFlags with a dodge towards the side the aim lies on, or the opposite side where
// that one is blocked. Pitch between the two limits adds no vertical move: with -1 and 1, a pitch
// of 0.5 adds none, while -4 gives a rise, or a sink if the way up is blocked.
void zoxMorvaneAIBrainFly::DodgeFromAim(float pitchBelow, float pitchAbove) {
	const uint32_t command = Owner()->m_controlFlags;
	uint32_t dodge = 0;
	if (m_aimData.yaw > 0.0f) {
		dodge |= (command & CMD_BLOCKED_RIGHT) ? CMD_LEFT : CMD_RIGHT;
	}
	if (m_aimData.yaw < 0.0f) {
		dodge |= (command & CMD_BLOCKED_LEFT) ? CMD_RIGHT : CMD_LEFT;
	}
	if (m_aimData.pitch < pitchBelow) {
		dodge |= (command & CMD_BLOCKED_UP) ? CMD_SINK : CMD_RISE;
	}
	if (m_aimData.pitch > pitchAbove) {
		dodge |= (command & CMD_BLOCKED_DOWN) ? CMD_RISE : CMD_SINK;
	}
	m_avoidFlags = dodge;
}

// Null both when there is no target and when the target is not of the class the cast needs, so
// callers need only one test.
zoxMorvaneObject* zoxMorvaneAIBrainFly::TargetObject() const {
	zoxGameObject* target = Owner()->GetTarget();
	return target && target->InstanceOf(&zoxMorvaneObject::info) ? static_cast<zoxMorvaneObject*>(target) : nullptr;
}

zoxVec3 zoxMorvaneAIBrainFly::GroupUp() const {
	const zoxMorvaneEnemy* owner = Owner();
	const zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	return level && owner->m_dwGroup < level->GroupCount() ? level->Group(owner->m_dwGroup).upVector
	                                                       : zoxVec3(0.0f, 0.0f, 1.0f);
}

// The offset is in the leader's own axes, so the slot swings round as the leader turns. The leader
// must not be null.
zoxVec3 zoxMorvaneAIBrainFly::FormationSlot() const {
	const zoxMorvaneEnemy* owner = Owner();
	const zoxMorvaneEnemy* leader = owner->m_pLeader.Get();
	return leader->m_vOrigin + leader->m_rotation.TransformPoint(owner->m_vLeaderOffset);
}

// Modes ------------------------------------------------------------------------------------

void zoxMorvaneAIBrainFly::MODE_Idle() {
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
	}
	if (m_fModeTime <= 0.0f) {
		SetModeScan();
	}
}

// A player must be found, then noticed by sight or noise, and then be either in clear view or
// reachable by nodes. Failing any of these sends the ship back to idle.
void zoxMorvaneAIBrainFly::MODE_Scan() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	m_targetData.searchKinds = targetData_s::KIND_PLAYER;
	GetDistanceToNearestTarget();
	zoxGameObject* found = m_targetData.foundKind == targetData_s::KIND_PLAYER ? m_targetData.object.Get() : nullptr;
	if (!found || !found->InstanceOf(&zoxMorvaneObject::info)) {
		SetModeIdle();
		return;
	}
	zoxMorvaneObject* target = static_cast<zoxMorvaneObject*>(found);
	const float distance = GetDistanceToTarget(target);
	// Only a zoxPuppet makes noise, for as long as its reveal time runs, and within hearing range
	// that replaces the view cone test.
	const float noise =
		target->InstanceOf(&zoxPuppet::info) ? static_cast<zoxPuppet*>(target)->m_fireRevealTime : 0.0f;
	if (!owner->ObjectInViewCone(target, owner->m_fViewConeCos) && !(noise > 0.0f && info.aiHearRange >= distance)) {
		SetModeIdle();
		return;
	}
	if (HasClearLOS(target->m_vOrigin)) {
		// The target goes in before the mode changes, because MODE_MoveToTarget falls back to the
		// path when it finds none.
		owner->SetTarget(target);
		SetModeMoveToTarget();
		return;
	}
	// Out of sight, an enemy already hunting goes after the player found by
	// the nodes, which needs a node on each end of the route.
	if (owner->GetTarget() && target->m_pNearestNode && owner->m_pNearestNode) {
		owner->SetTarget(target);
		SetModeMoveToTarget();
		return;
	}
	SetModeIdle();
}

void zoxMorvaneAIBrainFly::MODE_FollowPath() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	Think(false, false);
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	if (Has(info, ENEMY_AI_ATTACK_ON_SITE)) {
		m_targetData.searchKinds = targetData_s::KIND_PLAYER;
		GetDistanceToNearestTarget();
		// Overwrites the target on each awake tick, so a ship with this flag forgets its player as
		// soon as the search finds none.
		owner->SetTarget(m_targetData.foundKind == targetData_s::KIND_PLAYER ? m_targetData.object.Get() : nullptr);
	}
	if (owner->GetTarget()) {
		// With this flag a target draws the ship off its path. Without it the ship stays on its
		// route and fires in passing, though not from a hold node.
		if (Has(info, ENEMY_AI_ATTACK_FIND)) {
			if (m_flags & FLAG_SEES_TARGET) {
				SetModeDogFight();
				return;
			}
			if (m_flags & FLAG_TARGET_KNOWN) {
				SetModeMoveToTarget();
				return;
			}
		} else {
			m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
			m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
			zoxMorvaneObject* target = TargetObject();
			if ((m_flags & FLAG_SEES_TARGET) && target && m_pPathNode && !(m_pPathNode->flags & NODE_HOLD)) {
				FlyAimAtTarget(target);
				UpdateWeapons();
				UpdateGuns();
			}
		}
	}
	if (Has(info, ENEMY_AI_ATTACK_MINES) && (m_flags & FLAG_DODGE_MINE)) {
		// A zero avoid time lets MODE_KillMine fire at once instead of spending its first ticks on
		// a dodge.
		m_fAvoidTime = 0.0f;
		SetModeKillMine();
		return;
	}
	zoxMorvaneNode* nearest = owner->m_pNearestNode;
	if (!m_pPathNode) {
		m_pPathNode = nearest;
		return;
	}
	if (m_pPathNode->flags & NODE_HOLD) {
		// A hold node further on is given up for the nearest node, and a ship that started on one
		// waits. The ship goes on only if it did not start on one and the hold node is its
		// nearest.
		if (m_bStartNodeHold || m_pPathNode != nearest) {
			m_pPathNode = nearest;
			return;
		}
	} else {
		m_bStartNodeHold = false;
	}
	zoxMorvaneNode* steerTo = m_pPathNode;
	// The ship has strayed onto a node outside its own networks. It is led back to m_pPreviousNode
	// a link at a time, using mask 1 since its own mask does not cover this node.
	if (!(m_pPathNode->networkMask & owner->m_dwNodeMask) && owner->m_pPreviousNode) {
		zoxMorvaneNode* next = nearest ? nearest->GotoNode(1, owner->m_pPreviousNode) : nullptr;
		if (!next) {
			SetModeScan();
			return;
		}
		steerTo = next;
		if (!HasClearAccessibleLOS(next->origin, owner->m_fRadius, false)) {
			m_pPathNode = nearest;
			steerTo = nearest;
		}
	}
	AimAtNode(steerTo);
	Steer(true);
	if ((steerTo->origin - owner->m_vOrigin).UnitSq() < NODE_REACHED * NODE_REACHED) {
		// The search is limited to path nodes, and its result may be null. The next tick then
		// starts again from the nearest node.
		m_targetData.searchKinds = targetData_s::KIND_PATH_NODE;
		GetDistanceToNearestTarget();
		m_pPathNode = m_targetData.node;
	}
	if (Has(info, ENEMY_AI_AVOID_MINES) && (m_flags & FLAG_DODGE_MINE)) {
		if (nearest) {
			m_pPathNode = nearest->ChooseAlternateNode(owner->m_dwNodeMask, m_pPathNode);
		}
		m_flags &= ~FLAG_DODGE_MINE;
		// Takes back the thrust that Steer gave above, so the ship does not press on towards the
		// mine while it turns to the other node.
		owner->m_controlFlags &= ~static_cast<uint32_t>(CMD_FORWARD);
	}
	if (m_fAvoidTime <= 0.0f && nearest && (nearest->flags & NODE_DROP_MINES) && Has(info, ENEMY_AI_DROP_MINES)) {
		m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
		if (m_fSecondaryFireTime <= 0.0f) {
			m_fSecondaryFireTime = SecondaryRefireTime(info.secondaryFireRate);
			owner->FireSecondary();
		}
	}
}

// Follows the nodes towards a target out of sight. The mode timer limits this blind search: when
// it runs out, WalkToPathNode sends the ship back to its path.
void zoxMorvaneAIBrainFly::MODE_MoveToTarget() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	Think(false, false);
	zoxMorvaneObject* target = TargetObject();
	if (!target) {
		SetModeFollowPath();
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	if (m_flags & FLAG_SEES_TARGET) {
		SetModeDogFight();
		return;
	}
	if (!WalkToPathNode(info.aiBlindSearchTime)) {
		return;
	}
	if ((m_pPathNode->origin - owner->m_vOrigin).UnitSq() < NODE_REACHED * NODE_REACHED) {
		zoxMorvaneNode* nearest = owner->m_pNearestNode;
		// On stepping off its own networks the ship records the last node that was on them, which
		// is the way home used by the path and retreat modes. This has to happen before the
		// nearest node is overwritten.
		if (!(m_pPathNode->networkMask & owner->m_dwNodeMask) && nearest &&
			(nearest->networkMask & owner->m_dwNodeMask)) {
			owner->m_pPreviousNode = nearest;
		}
		owner->m_pNearestNode = m_pPathNode;
		nearest = m_pPathNode;
		const uint32_t mask = Has(info, ENEMY_AI_LEAVE_NETWORK) ? 1u : owner->m_dwNodeMask;
		zoxMorvaneNode* next = nearest->GotoNode(mask, target->m_pNearestNode);
		// The route leads no further than the node already reached, so the remaining search time
		// is cut to ten seconds.
		if (next == m_pPathNode && next == owner->m_pNearestNode && m_fModeTime > TEN_SECONDS) {
			m_fModeTime = TEN_SECONDS;
		} else if (next) {
			if (HasClearAccessibleLOS(next->origin, owner->m_fRadius, false)) {
				m_pPathNode = next;
			} else {
				// The way to the next node is blocked. With no time left, the next tick's
				// WalkToPathNode gives up the hunt.
				m_fModeTime = 0.0f;
			}
		} else {
			m_pPathNode = owner->m_pNearestNode;
		}
	}
	CopyTurnGoals();
}

void zoxMorvaneAIBrainFly::MODE_DogFight() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	// Saved across Think and put back after it, so that a hit taken before this tick still reaches
	// the dodge at the end.
	const bool damaged = (m_flags & FLAG_DAMAGED) != 0;
	Think(false, false);
	if (damaged) {
		m_flags |= FLAG_DAMAGED;
	}
	zoxMorvaneObject* target = TargetObject();
	if (!target) {
		SetModeFollowPath();
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
	m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
	FlyAimAtTarget(target);
	if (!(m_flags & (FLAG_SEES_TARGET | FLAG_TARGET_KNOWN))) {
		SetModeMoveToTarget();
		return;
	}
	// Forgetting the node means that a later hunt or retreat starts from the nearest node with a
	// full timer.
	m_pPathNode = nullptr;
	const bool knockedOut = (owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE) != 0;
	// Both bits are compared at once: the target must be seen and no friend may be in the line of
	// fire.
	if (!knockedOut && (m_flags & (FLAG_SEES_TARGET | FLAG_FRIENDLY_IN_LINE)) == FLAG_SEES_TARGET) {
		UpdateWeapons();
	}
	if (knockedOut) {
		SetModeRetreat();
		return;
	}
	UpdateGuns();
	// Only turns the ship. Forward and backward thrust is decided below, by distance or by the
	// current dodge.
	Steer(false);
	uint32_t& command = owner->m_controlFlags;
	if (m_fAvoidTime > 0.0f) {
		if (m_flags & FLAG_DODGE_MINE) {
			m_fAvoidTime = 0.0f;
			m_avoidFlags = 0;
			SetModeKillMine();
			return;
		}
		command |= m_avoidFlags;
	} else {
		const float distance = GetDistanceToTarget(target);
		float low = info.minRange;
		float high = info.maxRange;
		const primaryWeaponInfo_s* seen = m_pSeenPrimary;
		if (Has(info, ENEMY_AI_WEAPON_KNOWLEDGE) && (m_flags & FLAG_TARGET_FIRING_PRIMARY) && seen &&
			seen->minAIDistance > 0.0f) {
			const float reach = seen->minAIDistance;
			const float span = info.maxRange - info.minRange;
			// Shifts the preferred range to suit the weapon the target was seen firing. With a
			// range of 400 to 700 the span is 300: a reach of 250 gives 75 to 250, since 250 - 300
			// falls under the floor of 75, and a reach of 600 gives 600 to 900.
			if (info.minRange > reach) {
				low = reach - span > 75.0f ? reach - span : 75.0f;
				high = reach;
			} else if (reach > info.minRange) {
				low = reach;
				high = reach + span;
			}
		}
		// Too close backs off; too far, or 15 degrees or more off the aim, drives forward. Within
		// range and on target the ship adds no thrust along this axis.
		if (low > distance) {
			command |= CMD_BACKWARD;
		} else if (distance > high || std::fabs(m_aimData.yaw) >= 15.0f || std::fabs(m_aimData.pitch) >= 15.0f) {
			command |= CMD_FORWARD;
		}
	}
	if (m_flags & FLAG_DAMAGED) {
		// Cleared whether or not the dodge is drawn, so each report of damage gets one chance.
		m_flags &= ~FLAG_DAMAGED;
		if (DamageDodgeChance(zoxMorvaneGame::GetDifficulty()) > zoxRand::Max(100)) {
			m_fAvoidTime = zoxRand::Range(10.0f, 30.0f);
			m_fAlertTime = 0.0f;
			DodgeFromAim(-1.0f, 1.0f);
		}
	}
	CopyTurnGoals();
}

void zoxMorvaneAIBrainFly::MODE_KillMine() {
	zoxMorvaneEnemy* owner = Owner();
	Think(false, false);
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
	// The flag is used up below on each tick, so Think has to raise it again. Once it no longer
	// does, the ship returns to its path.
	if (!(m_flags & FLAG_DODGE_MINE)) {
		m_flags &= ~(FLAG_MINE_REPORTED | FLAG_DODGE_MINE);
		SetModeFollowPath();
		return;
	}
	m_flags &= ~FLAG_DODGE_MINE;
	UpdateGuns();
	AimAtPosition(owner->m_inverse, m_vMinePosition);
	Steer(false);
	// While the avoid time runs and the aim still asks for a turn, that turn becomes the dodge.
	// Otherwise the dodge ends and the primary weapon may fire.
	if (m_fAvoidTime != 0.0f && m_aimData.aimFlags != 0) {
		m_avoidFlags = m_aimData.aimFlags;
	} else {
		m_fAvoidTime = 0.0f;
		if (!(owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE)) {
			RefirePrimary();
		}
	}
	CopyTurnGoals();
}

void zoxMorvaneAIBrainFly::MODE_Retreat() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	Think(false, false);
	// Set even on a tick that finds no target, because followers look at it when they decide
	// whether to leave formation.
	m_bRetreating = true;
	zoxMorvaneObject* target = TargetObject();
	if (!target) {
		SetModeFollowPath();
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	if (!WalkToPathNode(info.aiRetreatTime)) {
		return;
	}
	if ((m_pPathNode->origin - owner->m_vOrigin).UnitSq() < NODE_REACHED * NODE_REACHED) {
		owner->m_pNearestNode = m_pPathNode;
		zoxMorvaneNode* nearest = m_pPathNode;
		zoxMorvaneNode* next = nullptr;
		const bool leave = Has(info, ENEMY_AI_LEAVE_NETWORK);
		// The ship flees from here if it is on its own networks, may leave them or has no way back
		// on record. Otherwise it first heads for the node where it left them.
		if ((nearest->networkMask & owner->m_dwNodeMask) || !owner->m_pPreviousNode || leave) {
			next = nearest->GotoRetreatNode(leave ? 1u : owner->m_dwNodeMask, target->m_pNearestNode);
			if (!next) {
				CopyTurnGoals();
				return;
			}
		} else {
			next = nearest->GotoNode(1, owner->m_pPreviousNode);
			if (!next) {
				// No route leads back, so the way home is forgotten, and the next arrival takes
				// the branch above and flees from wherever the ship is.
				owner->m_pPreviousNode = nullptr;
				return;
			}
		}
		// If the way is blocked the present node is kept and the choice is made again on the next
		// tick.
		if (HasClearAccessibleLOS(next->origin, owner->m_fRadius, false)) {
			m_pPathNode = next;
		}
	}
	CopyTurnGoals();
}

void zoxMorvaneAIBrainFly::MODE_Formation() {
	zoxMorvaneEnemy* owner = Owner();
	Think(false, false);
	zoxMorvaneEnemy* leader = owner->m_pLeader.Get();
	// A leader due for removal is dropped now, so the slot is not computed from a ship that is on
	// its way out.
	if (leader && leader->RemoveRequested()) {
		owner->m_pLeader = nullptr;
		leader = nullptr;
	}
	// The cast gives null for a leader with another kind of brain, so only a retreating flyer
	// breaks up its formation.
	const auto* leaderBrain = leader && leader->m_pBrain ? dynamic_cast<const zoxMorvaneAIBrainFly*>(leader->m_pBrain.Get())
	                                                    : nullptr;
	if (!leader || !leader->m_pBrain || (leaderBrain && leaderBrain->m_bRetreating)) {
		if (m_flags & (FLAG_SEES_TARGET | FLAG_TARGET_KNOWN)) {
			SetModeDogFight();
		} else {
			SetModeFollowPath();
		}
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
	m_fSecondaryFireTime = zoxMath::CountDown(m_fSecondaryFireTime);
	if (m_flags & (FLAG_SEES_TARGET | FLAG_TARGET_KNOWN)) {
		m_pPathNode = nullptr;
		if (!(owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE) &&
			(m_flags & (FLAG_SEES_TARGET | FLAG_FRIENDLY_IN_LINE)) == FLAG_SEES_TARGET) {
			RefirePrimary();
			FireSecondaryIfReady();
		}
	}
	UpdateGuns();
	zoxMorvaneObject* target = TargetObject();
	if (target && (m_flags & FLAG_SEES_TARGET)) {
		FlyAimAtTarget(target);
	} else {
		// Looks at a point ahead of the leader, so the follower faces the way the leader flies and
		// not the leader itself.
		AimAtPosition(owner->m_inverse, leader->m_vOrigin + leader->Forward() * FORMATION_LOOK_AHEAD);
	}
	Steer(false);
	if (m_fAvoidTime > 0.0f) {
		// An assignment on purpose: during a dodge the avoid flags replace the steering set just
		// above.
		owner->m_controlFlags = m_avoidFlags;
		return;
	}
	const zoxVec3 toSlot = FormationSlot() - owner->m_vOrigin;
	// A dead zone stops the ship from hunting back and forth around its slot. With a radius of 40
	// the reach is 30, so a local offset of (35, -10, 0) asks only for a move to the right.
	const float reach = 0.75f * owner->m_fRadius;
	if (toSlot.UnitSq() > reach * reach) {
		const zoxVec3 local(toSlot.Dot(owner->Right()), toSlot.Dot(owner->Forward()), toSlot.Dot(owner->Up()));
		uint32_t& command = owner->m_controlFlags;
		command |= local.x < -reach ? CMD_LEFT : (local.x > reach ? CMD_RIGHT : 0u);
		command |= local.y < -reach ? CMD_BACKWARD : (local.y > reach ? CMD_FORWARD : 0u);
		command |= local.z < -reach ? CMD_SINK : (local.z > reach ? CMD_RISE : 0u);
	}
}

// Death ------------------------------------------------------------------------------------

void zoxMorvaneAIBrainFly::CheckDeath() {
	zoxMorvaneEnemy* owner = Owner();
	// Lets a death be drawn once only: from then on the state is dying or killed and the check
	// returns here.
	if (owner->m_fShield > 0.0f || owner->m_state == zoxMorvaneEnemy::STATE_DYING ||
		owner->m_state == zoxMorvaneEnemy::STATE_KILLED) {
		return;
	}
	// Kept between deaths: the choice is drawn without allocating.
	static zoxSelectionList<int32_t> small;
	static zoxSelectionList<int32_t> large;
	// Both lists are filled together on the first call, so testing one of them is enough.
	if (large.GetNumEntries() == 0) {
		large.AddItem(0, 120);
		small.AddItem(0, 120);
		small.AddItem(1, 180);
		small.AddItem(2, 90);
		small.AddItem(3, 100);
	}
	// A larger ship has only entry 0, which is killed at once by the default case. Radii up to 100
	// may also draw one of the three death flights.
	zoxSelectionList<int32_t>& deaths = owner->m_fRadius <= 100.0f ? small : large;
	owner->m_state = zoxMorvaneEnemy::STATE_DYING;
	const int32_t death = deaths.Select(false);
	// A bump left over from normal flight would end the death flight on its first tick.
	owner->m_controlFlags &= ~static_cast<uint32_t>(CMD_BUMPED);
	m_fRestrictTime = owner->EnemyInfo()->moveRestrictClearTime;
	switch (death) {
	case 1:
		SetModeDeathCrashBurn();
		m_fModeTime = DEATH_FLIGHT_TICKS;
		break;
	case 2:
		SetModeDeathPingOff();
		m_fModeTime = DEATH_FLIGHT_TICKS;
		break;
	case 3:
		SetModeDeathPsycho();
		owner->PlaySFX(PSYCHO_SOUND, false, -1.0f);
		m_fModeTime = PSYCHO_TICKS;
		break;
	default:
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
		break;
	}
}

// Shared start of the death modes. False means the flight is over and the ship is marked killed,
// so the mode must do nothing more. The timer has to fall below zero: from 3 it runs 2, 1, 0, and
// the fourth call ends it.
bool zoxMorvaneAIBrainFly::DeathTick() {
	zoxMorvaneEnemy* owner = Owner();
	m_flags |= FLAG_DYING;
	m_fModeTime -= 1.0f;
	if (m_fModeTime < 0.0f || (owner->m_controlFlags & CMD_BUMPED)) {
		m_fModeTime = 0.0f;
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
		return false;
	}
	return true;
}

void zoxMorvaneAIBrainFly::MODE_DeathCrashBurn() {
	if (!DeathTick()) {
		return;
	}
	zoxMorvaneEnemy* owner = Owner();
	const zoxVec3 up = GroupUp();
	owner->m_vPush -= up * 0.55f;
	// Aims at a point straight below the ship, so the nose drops while the push pulls it down.
	AimAtPosition(owner->m_inverse, owner->m_vOrigin - up * (0.75f * owner->m_fRadius));
	CopyTurnGoals();
	owner->m_controlFlags |= m_aimData.aimFlags;
	zoxMorvaneGame::CreateBurning(owner, owner->m_vOrigin, owner->m_orientation, zoxColor(255, 255, 255, 255),
		static_cast<uint16_t>(owner->m_dwGroup));
}

void zoxMorvaneAIBrainFly::MODE_DeathPingOff() {
	if (!DeathTick()) {
		return;
	}
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	const damageInfo_s& hit = owner->m_damageInfo;
	// The share of the three seconds still to run.
	const float share = m_fModeTime * 0.006574074f;
	owner->m_vPush += hit.direction * (info.accelerationMove * hit.force * share);
	owner->m_vPush -= GroupUp() * 0.25f;
	// Tumble about the axis square to the shot and the line to the centre,
	// the harder the further off centre it struck.
	zoxVec3 toCentre = hit.origin - hit.point;
	zoxVec3 direction = hit.direction;
	// A zero vector has no direction to normalise, so there is no tumble; the push above still
	// holds.
	if (toCentre.UnitSq() == 0.0f || direction.UnitSq() == 0.0f) {
		return;
	}
	toCentre.Normalize();
	direction.Normalize();
	zoxVec3 axis = direction.Cross(toCentre);
	// Shot and line to the centre are parallel, so the hit went through the centre and there is no
	// axis to spin about.
	if (axis.UnitSq() == 0.0f) {
		return;
	}
	axis.Normalize();
	const zoxVec3 offset = hit.origin - hit.point;
	// Splits the offset into a part along the shot and a part square to it, the distance by which
	// the shot missed the centre. For offset (3, 4, 0) and direction (1, 0, 0) along is 3 and off
	// is 4.
	const float along = offset.Dot(direction);
	const float off = (offset - direction * along).Unit();
	// The floor of 1 keeps a tiny or zero radius from giving a huge spin or a division by zero.
	const float radius = owner->m_fRadius > 1.0f ? owner->m_fRadius : 1.0f;
	// With off 20, damage 40 and radius 50 the spin is 20 * 40 * 0.25 / 50 = 4 degrees, held in
	// radians.
	const float angle = off * hit.damage * (zoxAngle::PI / 180.0f) * 0.25f / radius;
	zoxQuat spin(angle, axis);
	spin.Normalize();
	owner->m_pendingRotation = owner->m_pendingRotation * spin;
}

void zoxMorvaneAIBrainFly::MODE_DeathPsycho() {
	if (!DeathTick()) {
		return;
	}
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	// The share of the second and a half still to run: the spin quickens.
	const float share = m_fModeTime * 0.013148148f;
	// Adds almost nothing while the share is near 1, then 1.5 yaw and 0.25 pitch at a share of one
	// half, and 3 and 0.5 when the time is up.
	owner->m_fTurnYawSpeed += 3.0f - 3.0f * share;
	owner->m_fTurnPitchSpeed += 0.5f - 0.5f * share;
	m_fPrimaryFireTime = zoxMath::CountDown(m_fPrimaryFireTime);
	if (m_fPrimaryFireTime <= 0.0f && !(owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE) &&
		owner->m_pPrimaryWeapon) {
		// Half the usual wait and no random part, so the dying ship fires faster and at an even
		// pace.
		m_fPrimaryFireTime = info.primaryFireRate * 0.5f;
		owner->FirePrimary();
	}
}

// The wingling -----------------------------------------------------------------------------

void zoxMorvaneAIBrainWingling::MODE_Formation() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	Think(false, false);
	zoxMorvaneEnemy* leader = owner->m_pLeader.Get();
	const enemyInfo_s* leaderInfo = leader ? leader->EnemyInfo() : nullptr;
	// The ride lasts while the leader keeps more than half its full shield: with a full shield of
	// 100 it ends at 50.
	if (leader && !leader->RemoveRequested() && leaderInfo &&
		leader->m_fShield > static_cast<float>(leaderInfo->shield / 2)) {
		owner->SetAnimSeq(0);
		owner->m_vOrigin = FormationSlot();
		// Radius 0 makes ShoveFromEnemies pass over the wingling, which would otherwise be pushed
		// away from the leader it sits on.
		owner->m_fRadius = 0.0f;
		// Matrix, inverse and quaternion describe one pose and have to be copied together, or
		// aiming through the inverse would disagree with the pose.
		owner->m_rotation = leader->m_rotation;
		owner->m_inverse = leader->m_inverse;
		owner->m_orientation = leader->m_orientation;
		// Carried into the leader's room, so it is drawn and hit where it is.
		owner->m_dwGroup = leader->m_dwGroup;
		owner->UpdateBoundingBox();
		owner->LinkGroup();
		return;
	}
	// The radius has to come back before the fight, or the ship would stay exempt from shoving.
	// Dropping the leader below makes the release lasting.
	owner->m_fRadius = info.radius;
	SetModeDogFight();
	owner->m_pLeader = nullptr;
	owner->SetAnimSeq(1);
	owner->m_fAnimRate = 0.5f;
}
