/*
 * Moves an enemy over level surfaces one tick at a time. ProcessControl clears the enemy's command
 * bits, lets the current mode set new ones, turns them into speed changes and, while the brain is
 * awake, calls DoMovement to step the enemy and settle it on the floor. DoMovement raises
 * m_bNodeReached near the path node, and MODE_FollowPath uses it up on a later tick to advance the
 * route. That route is a window of previous, current and next node, refilled by
 * ChooseNextPathNode. The helpers rely on ProcessControl having checked the owner and its
 * definition.
 */
#include "game/enemy/zoxMorvaneAIBrainCrawl.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "geometry/zoxSphere.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainCrawl, zoxMorvaneAIBrainCommon)

namespace {

} // namespace

// A null next node makes MODE_FollowPath choose twice at the first node it reaches: once for the
// node to head for, once for the one beyond it.
void zoxMorvaneAIBrainCrawl::Init() {
	zoxMorvaneAIBrainCommon::Init();
	if (zoxMorvaneEnemy* owner = Owner()) {
		owner->FindNearestNode();
		owner->m_fAutoLevelRate = 0.25f;
	}
	m_fReserved = 1.0f;
	m_bNodeReached = false;
	m_bNodeReachedEarly = false;
	m_pPrevNode = nullptr;
	m_pNextNode = nullptr;
}

// The order of these values is the save format. Deserialize must read them in the same order, so
// add a new value at the same place in both.
void zoxMorvaneAIBrainCrawl::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Serialize(archive);
	archive.AddValue(static_cast<int32_t>(m_bNodeReached ? 1 : 0));
	archive.AddValue(static_cast<int32_t>(m_bNodeReachedEarly ? 1 : 0));
	archive.AddValue(m_fReserved);
	archive <<= m_pPrevNode;
	archive <<= m_pNextNode;
	archive.AddValue(m_vReserved);
	zoxMorvaneObject::SaveRotation(archive, m_qOrientation);
	zoxMorvaneObject::SaveRotation(archive, m_qTargetOrientation);
}

void zoxMorvaneAIBrainCrawl::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Deserialize(archive);
	int32_t flag = 0;
	archive.NextValue(flag);
	m_bNodeReached = flag == 1;
	flag = 0;
	archive.NextValue(flag);
	m_bNodeReachedEarly = flag == 1;
	archive.NextValue(m_fReserved);
	m_pPrevNode >>= archive;
	m_pNextNode >>= archive;
	archive.NextValue(m_vReserved);
	ReadRotation(archive, m_qOrientation);
	ReadRotation(archive, m_qTargetOrientation);
}

void zoxMorvaneAIBrainCrawl::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s* info = owner ? owner->EnemyInfo() : nullptr;
	if (!info) {
		return;
	}
	owner->m_controlFlags = 0;
	RunCurrentMode();
	if (m_flags & FLAG_AWAKE) {
		const uint32_t command = owner->m_controlFlags;
		// A command adds a fraction of top speed per tick: acceleration 0.1 and top speed 20 give
		// 2. With a move damping of 0.1 in DoMovement, the speed then settles at 2 * 0.9 / 0.1 =
		// 18.
		const float turn = command ? info->accelerationTurn * info->maxSpeedTurn : 0.0f;
		const float move = command ? info->accelerationMove * info->maxSpeedMove : 0.0f;
		if ((command & 0x40) && m_fTurnYaw > owner->m_fTurnYawSpeed) {
			owner->m_fTurnYawSpeed -= turn;
		}
		if ((command & 0x80) && owner->m_fTurnYawSpeed > m_fTurnYaw) {
			owner->m_fTurnYawSpeed += turn;
		}
		if ((command & 0x200) && owner->m_fTurnPitchSpeed > m_fTurnPitch) {
			owner->m_fTurnPitchSpeed += turn;
		}
		if ((command & 0x100) && m_fTurnPitch > owner->m_fTurnPitchSpeed) {
			owner->m_fTurnPitchSpeed -= turn;
		}
		// DoMovement multiplies the direction to the path node by y, so this is speed towards the
		// node, whichever way the body faces.
		owner->m_vAxisSpeeds.y += (command & 0x1) ? move : 0.0f;
		owner->m_vAxisSpeeds.y -= (command & 0x2) ? move : 0.0f;
		DoMovement();
	}
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
	}
}

void zoxMorvaneAIBrainCrawl::DoMovement() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	owner->m_fTurnYawSpeed *= 1.0f - info.deaccelerationTurn;
	owner->m_fTurnPitchSpeed *= 1.0f - info.deaccelerationTurn;
	owner->m_vAxisSpeeds = owner->m_vAxisSpeeds * (1.0f - info.deaccelerationMove);

	zoxVec3 direction;
	if (m_pPathNode) {
		direction = m_pPathNode->floorOrigin - owner->m_vOrigin;
		// Unit gives the length here. A zero length must not be divided by, which happens when the
		// enemy stands exactly on the node's floor point.
		const float distance = direction.Unit();
		direction = distance > 0.0f ? direction * (1.0f / distance) : zoxVec3();
		if (distance < NODE_REACHED) {
			m_bNodeReached = true;
			if (m_pNextNode && m_pNextNode != m_pPathNode) {
				m_bNodeReachedEarly = true;
			}
		} else {
			m_bNodeReachedEarly = false;
		}
	}
	const zoxVec3 step = direction * owner->m_vAxisSpeeds.y;
	const zoxVec3 from = owner->m_vOrigin;
	const uint32_t fromGroup = owner->m_dwGroup;
	// This tests the position after the step, but on contact it pushes the owner's present origin.
	// The old origin has to be saved first, so that the branch below can tell whether a push moved
	// the enemy.
	const bool blocked = CollidesWithOtherCrawlers(from + step);
	const bool inLevel = level && owner->m_dwGroup < level->GroupCount();
	if (!blocked) {
		if (inLevel) {
			// Needs both the old and the new position, so it must run before the origin advances.
			owner->m_dwGroup =
				zoxMorvaneGame::MoveGroup(owner->m_vOrigin, owner->m_vOrigin + step, static_cast<uint16_t>(owner->m_dwGroup));
		}
		owner->m_vOrigin += step;
		owner->LinkGroup();
	} else if (inLevel && (owner->m_vOrigin - from).UnitSq() > 0.0f) {
		// Pushed out of the other crawler's reach: it may have left its room.
		owner->m_dwGroup = zoxMorvaneGame::MoveGroup(from, owner->m_vOrigin, static_cast<uint16_t>(owner->m_dwGroup));
		owner->LinkGroup();
	}
	owner->UpdateBoundingBox();

	if (inLevel && owner->m_dwGroup < level->GroupCount()) {
		const zoxVec3 up = level->Group(owner->m_dwGroup).upVector;
		zoxMorvaneRayCast ray;
		// If the ray finds nothing, or a surface the definition says not to track, the enemy keeps
		// its height and its last target orientation.
		if (ray.Trace(owner->m_vOrigin, owner->m_vOrigin - up * SURFACE_SEARCH, owner->m_dwGroup, owner,
				zoxMorvaneRayCast::FLAG_SCENERY_ONLY, nullptr)) {
			const bool track = ray.hitNode ? !(info.aiFlags & ENEMY_AI_NO_TRACK_BSP)
			                               : (ray.hitObject && !(info.aiFlags & ENEMY_AI_NO_TRACK_BG_OBJECTS));
			if (track) {
				// Held off the surface on the axis the up direction mostly runs along.
				const float components[3] = {up.x, up.y, up.z};
				// For up = (0.1, -0.9, 0.3) the loop moves from x to y and stays there, as 0.3 is
				// smaller than 0.9. A tie keeps the earlier axis.
				int32_t axis = 0;
				for (int32_t k = 1; k < 3; ++k) {
					axis = std::fabs(components[k]) > std::fabs(components[axis]) ? k : axis;
				}
				const float hit[3] = {ray.hitPoint.x, ray.hitPoint.y, ray.hitPoint.z};
				// The gap lies on the side that up points to: with up.y = -0.9 and a hit at y =
				// 400, the origin goes to y = 325. The other two coordinates stay as the step left
				// them.
				const float value = hit[axis] + (components[axis] < 0.0f ? -SURFACE_GAP : SURFACE_GAP);
				(axis == 0 ? owner->m_vOrigin.x : axis == 1 ? owner->m_vOrigin.y : owner->m_vOrigin.z) = value;
				owner->LinkGroup();
				m_qTargetOrientation = zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(ray.plane.Normal());
			}
		}
	}

	float yaw = owner->m_fYaw + zoxMath::Deg2Rad(owner->m_fTurnYawSpeed);
	zoxAngle::Normalize(yaw);
	owner->m_fYaw = yaw;
	// Closes a twentieth of the remaining angle each tick, so about half is left after 14 ticks
	// and the body eases round an edge instead of snapping.
	m_qOrientation = m_qOrientation.Slerp(m_qTargetOrientation, SURFACE_TURN);
	owner->m_rotation = zoxMatrix(yaw, 2) * zoxMatrix(m_qOrientation);
	owner->m_inverse = owner->m_rotation.Invert();
	owner->m_orientation = owner->m_rotation.ToQuat();

	if (!blocked && level) {
		level->TriggerAreaEnemyCheck(from, owner->m_vOrigin, owner->m_dwGroup);
		if (owner->m_dwGroup != fromGroup) {
			level->TriggerAreaEnemyCheck(from, owner->m_vOrigin, fromGroup);
		}
	}
	// While this timer runs, a further bump still blocks the step but does not reverse the route,
	// or two crawlers in contact would turn about every tick.
	if (m_fRestrictTime != 0.0f) {
		m_fRestrictTime = zoxMath::CountDown(m_fRestrictTime);
	} else if (blocked) {
		// Without a previous node the path node becomes null here, and MODE_FollowPath then takes
		// up the nearest one.
		zoxMorvaneNode* back = m_pPrevNode;
		m_pPrevNode = m_pPathNode;
		m_pPathNode = back;
		m_pNextNode = nullptr;
		m_fRestrictTime = zoxRand::Range(30.0f, 60.0f);
	}
}

bool zoxMorvaneAIBrainCrawl::CollidesWithOtherCrawlers(const zoxVec3& newPosition) {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneEnemy* others[MAX_AT_HAND];
	const uint32_t count = EnemiesAtHand(others, MAX_AT_HAND);
	for (uint32_t i = 0; i < count; ++i) {
		const zoxMorvaneEnemy* other = others[i];
		if (!other->m_pBrain || !other->m_pBrain->InstanceOf(&zoxMorvaneAIBrainCrawl::info)) {
			continue;
		}
		// Radii of 40 and 60 give a reach of 150. Only the first crawler found within reach is
		// dealt with per call.
		const float reach = (owner->m_fRadius + other->m_fRadius) * 1.5f;
		if ((other->m_vOrigin - newPosition).UnitSq() <= reach * reach) {
			zoxSphere(reach, other->m_vOrigin).PushAway(owner->m_vOrigin);
			return true;
		}
	}
	return false;
}

void zoxMorvaneAIBrainCrawl::ChooseNextPathNode() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	zoxMorvaneNode* nearest = owner->m_pNearestNode;
	zoxGameObject* targetObject = owner->GetTarget();
	const zoxMorvaneObject* target = targetObject && targetObject->InstanceOf(&zoxMorvaneObject::info)
		? static_cast<const zoxMorvaneObject*>(targetObject)
		: nullptr;
	if ((info.aiFlags & ENEMY_AI_CRAWL_FOLLOW_TARGET) && target && level) {
		zoxMorvaneNode* goal = nullptr;
		float best = 0.0f;
		// If both are in one room its nodes are visited twice, which changes nothing because only
		// a strictly nearer node replaces the best.
		for (uint32_t g : {owner->m_dwGroup, target->m_dwGroup}) {
			if (g >= level->GroupCount()) {
				continue;
			}
			zoxLinklist<zoxMorvaneNode>& head = level->Group(g).nodeList;
			for (zoxLinklist<zoxMorvaneNode>* link = head.NextNode(); link != &head; link = link->NextNode()) {
				zoxMorvaneNode* node = link->Owner();
				if (!node || !(node->flags & NODE_FOLLOW) || (node->flags & NODE_PASS) ||
					!(node->networkMask & owner->m_dwNodeMask)) {
					continue;
				}
				const float distance = (node->origin - target->m_vOrigin).UnitSq();
				if (!goal || distance < best) {
					goal = node;
					best = distance;
				}
			}
		}
		if (goal) {
			if (!nearest || nearest->links.Length() == 0) {
				return;
			}
			zoxMorvaneNode* next = nullptr;
			float nearestToGoal = 0.0f;
			// Looks one link ahead only: the linked node nearest the goal in a straight line wins,
			// with no search through the graph. If no link qualifies, the next node becomes null.
			for (zoxMorvaneNode* link : nearest->links) {
				if (!link || (link->flags & NODE_PASS) || !(link->networkMask & owner->m_dwNodeMask)) {
					continue;
				}
				const float distance = (link->origin - goal->origin).UnitSq();
				if (!next || distance < nearestToGoal) {
					next = link;
					nearestToGoal = distance;
				}
			}
			m_pNextNode = next;
			return;
		}
	}
	m_pNextNode = nearest ? nearest->ChooseSplineNode(owner->m_dwNodeMask, nearest, m_pPrevNode, m_pNextNode, m_pPathNode)
	                      : nullptr;
}

void zoxMorvaneAIBrainCrawl::MODE_FollowPath() {
	zoxMorvaneEnemy* owner = Owner();
	const enemyInfo_s& info = *owner->EnemyInfo();
	Think(false, false);
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	if (m_fModeTime == 0.0f) {
		if (!(m_flags & FLAG_SEES_TARGET) && !owner->GetTarget()) {
			DoScan();
		}
		m_fModeTime = ShortTimer();
	}
	UpdateGuns();
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(owner->m_animSeq == 1 ? 2 : 0);
	}
	// Runs from 0.5 at rest to 2.5 at top speed; the test avoids dividing by a zero top speed.
	owner->m_fAnimRate = info.maxSpeedMove > 0.0f ? owner->m_vAxisSpeeds.y / info.maxSpeedMove * 2.0f + 0.5f : 0.5f;
	if (!m_pPathNode) {
		m_pPathNode = owner->m_pNearestNode;
		m_pNextNode = nullptr;
		return;
	}
	if (m_pPathNode->flags & NODE_PASS) {
		m_bNodeReached = true;
	} else if (info.aiFlags & ENEMY_AI_NO_TURN) {
		owner->m_controlFlags |= 0x1;
	} else {
		AimAtPosition(owner->m_inverse, m_pPathNode->floorOrigin);
		owner->m_controlFlags |= m_aimData.aimFlags;
		m_fTurnYaw = m_aimData.yaw;
		m_fTurnPitch = m_aimData.pitch;
		if ((info.aiFlags & ENEMY_AI_DONT_STOP_AND_TURN) || std::fabs(m_aimData.yaw) < 10.0f) {
			owner->m_controlFlags |= 0x1;
		}
	}
	if (!m_bNodeReached) {
		return;
	}
	m_bNodeReached = false;
	m_pPrevNode = m_pPathNode;
	owner->SetAnimSeq(1);
	if (m_pNextNode) {
		m_pPathNode = m_pNextNode;
	} else {
		// ChooseNextPathNode starts from m_pNearestNode, so that must be set before each call,
		// here and again below.
		owner->m_pNearestNode = m_pPathNode;
		ChooseNextPathNode();
		m_pPathNode = m_pNextNode;
		if (!m_pPathNode) {
			return;
		}
	}
	owner->m_pNearestNode = m_pPathNode;
	ChooseNextPathNode();
}

void zoxMorvaneAIBrainCrawl::MODE_Idle() {
	if (Owner()->m_bAnimating) {
		return;
	}
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
	} else {
		// The timer must be set as well: MODE_Scan returns at once on a timer of zero or less and
		// would never go back to idle.
		SetModeScan();
		m_fModeTime = ShortTimer();
	}
}

void zoxMorvaneAIBrainCrawl::MODE_Scan() {
	if (Owner()->m_bAnimating || m_fModeTime <= 0.0f) {
		return;
	}
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	if (m_fModeTime == 0.0f) {
		SetModeIdle();
	}
}
