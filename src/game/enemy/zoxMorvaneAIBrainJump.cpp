/*
 * Moves an enemy along the path network in hops, with a pause on the floor between them. Each tick
 * ProcessControl runs the current mode, then either flies the hop with DoMovement or settles the
 * enemy with ClampToFloor; m_bJumping decides which. MODE_FollowPath steps through the animation
 * sequences and calls SetupJump once the crouch is over. SetupJump fixes the two ends of the hop
 * that DoMovement then flies between, and DoMovement closes it by starting the landing sequence.
 */
#include "game/enemy/zoxMorvaneAIBrainJump.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainJump, zoxMorvaneAIBrainCommon)

namespace {

bool Finite(const zoxVec3& v) {
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

// Both nodes are cleared, so the first hop is chosen from the owner's nearest node.
void zoxMorvaneAIBrainJump::Init() {
	zoxMorvaneAIBrainCommon::Init();
	m_fModeTime = 0.0f;
	m_fJumpTime = 0.0f;
	m_bJumping = false;
	m_pCurrentNode = nullptr;
	m_pPrevNode = nullptr;
	zoxMorvaneEnemy* owner = Owner();
	if (!owner) {
		return;
	}
	owner->FindNearestNode();
	owner->m_fAutoLevelRate = 0.0f;
	owner->SetAnimSeq(SEQ_IDLE);
	// The burst timers start full, because UpdateGuns arms a burst only at zero; a burst gun
	// therefore cannot open up at once.
	for (zoxMorvaneEnemyGun& gun : owner->m_guns) {
		gun.m_fBurstTime = gun.m_pGunInfo ? gun.m_pGunInfo->burstMasterTime : 0.0f;
	}
}

// Deserialize reads these values back in the same order, so a change here needs the same change
// there.
void zoxMorvaneAIBrainJump::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Serialize(archive);
	archive.AddValue(m_fJumpTime);
	archive.AddValue(static_cast<int32_t>(m_bJumping ? 1 : 0));
	archive.AddValue(m_vJumpStart);
	archive.AddValue(m_vJumpEnd);
	archive <<= m_pPrevNode;
	archive <<= m_pCurrentNode;
	archive.AddValue(m_vReserved);
	zoxMorvaneObject::SaveRotation(archive, m_qOrientation);
	zoxMorvaneObject::SaveRotation(archive, m_qTargetOrientation);
}

void zoxMorvaneAIBrainJump::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Deserialize(archive);
	archive.NextValue(m_fJumpTime);
	int32_t flag = 0;
	archive.NextValue(flag);
	m_bJumping = flag == 1;
	archive.NextValue(m_vJumpStart);
	archive.NextValue(m_vJumpEnd);
	m_pPrevNode >>= archive;
	m_pCurrentNode >>= archive;
	archive.NextValue(m_vReserved);
	ReadRotation(archive, m_qOrientation);
	ReadRotation(archive, m_qTargetOrientation);
	// A hop that cannot be flown from saved numbers is landed at once.
	if (!std::isfinite(m_fJumpTime) || !Finite(m_vJumpStart) || !Finite(m_vJumpEnd)) {
		m_fJumpTime = JUMP_TICKS;
		m_vJumpStart = m_vJumpEnd = zoxVec3();
		m_bJumping = false;
	}
}

void zoxMorvaneAIBrainJump::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	owner->m_controlFlags = 0;
	// The mode runs before the movement, so a hop set up in this tick also takes its first step in
	// it.
	RunCurrentMode();
	if (m_bJumping) {
		DoMovement();
	} else {
		ClampToFloor();
	}
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
	}
}

void zoxMorvaneAIBrainJump::DoMovement() {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	const zoxVec3 from = owner->m_vOrigin;
	const uint32_t fromGroup = owner->m_dwGroup;
	m_fJumpTime += 1.0f;
	if (m_fJumpTime < JUMP_TICKS) {
		const float a = m_fJumpTime / JUMP_TICKS;
		zoxVec3 position = m_vJumpStart + (m_vJumpEnd - m_vJumpStart) * a;
		// The arc rises above the straight line by 4(a - a*a) times the node's height over the
		// landing point. With a height of 64 that adds 48 a quarter of the way, 64 at the middle
		// and 0 at either end.
		const float apex = m_pCurrentNode ? m_pCurrentNode->origin.z - m_vJumpEnd.z : 0.0f;
		position.z += 4.0f * (a - a * a) * apex;
		owner->m_vOrigin = position;
	} else {
		// The last tick leaves the enemy at its latest point on the arc; ClampToFloor brings it
		// down to the floor from the next tick on.
		m_bJumping = false;
		owner->SetAnimSeq(SEQ_LANDING);
	}
	if (level && owner->m_dwGroup < level->GroupCount()) {
		owner->m_dwGroup = zoxMorvaneGame::MoveGroup(from, owner->m_vOrigin, static_cast<uint16_t>(owner->m_dwGroup));
	}
	owner->UpdateBoundingBox();
	owner->LinkGroup();
	if (level) {
		level->TriggerAreaEnemyCheck(from, owner->m_vOrigin, owner->m_dwGroup);
		// A step that crosses into another group is checked against the trigger areas of both.
		if (owner->m_dwGroup != fromGroup) {
			level->TriggerAreaEnemyCheck(from, owner->m_vOrigin, fromGroup);
		}
	}
}

// Sets the enemy on the floor found below it and leans it towards that floor's normal a little
// each tick. When the trace finds nothing, the height stays and the lean goes on towards the last
// normal found.
void zoxMorvaneAIBrainJump::ClampToFloor() {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (level && owner->m_dwGroup < level->GroupCount()) {
		zoxMorvaneRayCast ray;
		if (ray.Trace(owner->m_vOrigin, owner->m_vOrigin - zoxVec3(0.0f, 0.0f, FLOOR_SEARCH), owner->m_dwGroup, owner,
				zoxMorvaneRayCast::FLAG_SCENERY_ONLY, nullptr) &&
			(ray.hitNode || ray.hitObject)) {
			owner->m_vOrigin.z = ray.hitPoint.z;
			m_qTargetOrientation = zoxVec3(0.0f, 1.0f, 0.0f).ToRotationFromUpVector(ray.plane.Normal());
		}
	}
	m_qOrientation = m_qOrientation.Slerp(m_qTargetOrientation, FLOOR_TURN);
	// m_qOrientation holds only the lean; the yaw is joined to it here. The inverse and the
	// quaternion are rebuilt from the same matrix so that all three agree.
	owner->m_rotation = zoxMatrix(owner->m_fYaw, 2) * zoxMatrix(m_qOrientation);
	owner->m_inverse = owner->m_rotation.Invert();
	owner->m_orientation = owner->m_rotation.ToQuat();
}

void zoxMorvaneAIBrainJump::ChooseNextNode() {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!m_pCurrentNode) {
		m_pCurrentNode = owner->m_pNearestNode;
	}
	if (!level || level->m_cNodeManager.Count() == 0 || !m_pCurrentNode) {
		return;
	}
	const zoxArray<zoxMorvaneNode*>& links = m_pCurrentNode->links;
	// At a dead end the only link is taken without the tests below, even if it leads straight
	// back.
	if (links.Length() == 1) {
		m_pPrevNode = m_pCurrentNode;
		m_pCurrentNode = links[0];
		return;
	}
	zoxMorvaneNode* candidate = nullptr;
	const int32_t half = static_cast<int32_t>(links.Length() / 2);
	for (zoxMorvaneNode* link : links) {
		if (!link || (link->flags & NODE_SKIP) || !(link->networkMask & owner->m_dwNodeMask) || link == m_pPrevNode ||
			link == m_pCurrentNode) {
			continue;
		}
		// The first link that passes is held, and each later one replaces it unless the draw gives
		// 0. Four links make half 2.
		if (!candidate || zoxRand::Max(half) != 0) {
			candidate = link;
		}
	}
	if (candidate) {
		m_pPrevNode = m_pCurrentNode;
		m_pCurrentNode = candidate;
	}
}

void zoxMorvaneAIBrainJump::SetupJump() {
	zoxMorvaneEnemy* owner = Owner();
	// Kept for comparison, since ChooseNextNode leaves the current node as it is when no link
	// passes.
	const zoxMorvaneNode* standing = m_pCurrentNode;
	ChooseNextNode();
	// No way on from the node it stands at: it waits rather than hop in place.
	if (!m_pCurrentNode || m_pCurrentNode == standing) {
		owner->SetAnimSeq(SEQ_IDLE);
		m_fModeTime = owner->EnemyInfo()->aiIdleTime;
		return;
	}
	m_fJumpTime = 0.0f;
	m_bJumping = true;
	owner->SetAnimSeq(SEQ_TAKE_OFF);
	m_vJumpStart = owner->m_vOrigin;
	m_vJumpEnd = m_pCurrentNode->floorOrigin;
	// The landing point is the floor found under the node; if the trace misses, floorOrigin
	// stands.
	zoxMorvaneRayCast ray;
	if (ray.Trace(m_vJumpEnd, m_vJumpEnd - zoxVec3(0.0f, 0.0f, FLOOR_SEARCH), m_pCurrentNode->group, nullptr,
			zoxMorvaneRayCast::FLAG_SCENERY_ONLY, nullptr) &&
		(ray.hitNode || ray.hitObject)) {
		m_vJumpEnd = ray.hitPoint;
	}
}

// Moves to the next sequence only when both the pause and the running animation are over. The guns
// are updated before the awake test, so they work on an enemy that is not awake too.
void zoxMorvaneAIBrainJump::MODE_FollowPath() {
	zoxMorvaneEnemy* owner = Owner();
	Think(false, false);
	UpdateGuns();
	if (!(m_flags & FLAG_AWAKE)) {
		return;
	}
	if (!(m_flags & FLAG_SEES_TARGET) && !owner->GetTarget()) {
		DoScan();
	}
	m_fModeTime = m_fModeTime - 1.0f > 0.0f ? m_fModeTime - 1.0f : 0.0f;
	if (m_fModeTime > 0.0f || owner->m_bAnimating) {
		return;
	}
	switch (owner->m_animSeq) {
	case SEQ_IDLE:
		owner->SetAnimSeq(SEQ_CROUCH);
		break;
	case SEQ_CROUCH:
		SetupJump();
		break;
	case SEQ_TAKE_OFF:
		owner->SetAnimSeq(SEQ_IN_AIR);
		break;
	case SEQ_LANDING:
		owner->SetAnimSeq(SEQ_IDLE);
		m_fModeTime = owner->EnemyInfo()->aiIdleTime;
		break;
	// The in-air sequence has no step here: it lasts until DoMovement starts the landing.
	default:
		break;
	}
}
