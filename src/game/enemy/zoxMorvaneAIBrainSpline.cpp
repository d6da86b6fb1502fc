/*
 * Carries an enemy along a smooth curve through path nodes. Each tick the path mode fills the
 * four-node window if it has a gap, advances the curve position in small steps until the tick's
 * distance is covered, and shifts the window by one node at each segment's end. Perception, the
 * guns, the room change and the turn into the direction of travel follow, in that order. The
 * window and the position in it are the state kept between ticks, and both are saved.
 */
#include "game/enemy/zoxMorvaneAIBrainSpline.h"

#include "core/zoxArchive.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvanePathNodes.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"

#include <cmath>

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainSpline, zoxMorvaneAIBrainCommon)

zoxVec3 zoxMorvaneAIBrainSpline::SplinePoint(const zoxVec3& p0, const zoxVec3& p1, const zoxVec3& p2,
	const zoxVec3& p3, float t) {
	// The weights give p1 at t = 0 and p2 at t = 1, so neighbouring segments join without a gap.
	// At t = 0.5 they come to -0.0625, 0.5625, 0.5625 and -0.0625, which add up to 1.
	const float t2 = t * t;
	const float t3 = t2 * t;
	return (p0 * (2.0f * t2 - t3 - t) + p1 * (3.0f * t3 - 5.0f * t2 + 2.0f) + p2 * (4.0f * t2 - 3.0f * t3 + t) +
			   p3 * (t3 - t2)) *
		0.5f;
}

void zoxMorvaneAIBrainSpline::Init() {
	zoxMorvaneAIBrainCommon::Init();
	if (zoxMorvaneEnemy* owner = Owner()) {
		owner->FindNearestNode();
	}
	// An empty window makes the first MODE_FollowPath build one from the nearest node found above.
	m_fSplineTime = 0.0f;
	for (zoxMorvaneNode*& node : m_pSplineNodes) {
		node = nullptr;
	}
}

void zoxMorvaneAIBrainSpline::Serialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Serialize(archive);
	for (zoxMorvaneNode*& node : m_pSplineNodes) {
		archive <<= node;
	}
	archive.AddValue(m_fSplineTime);
}

void zoxMorvaneAIBrainSpline::Deserialize(zoxArchive& archive) {
	zoxMorvaneAIBrainCommon::Deserialize(archive);
	// Read in the order Serialize writes. A node that comes back null is allowed: MODE_FollowPath
	// then rebuilds the window.
	for (zoxMorvaneNode*& node : m_pSplineNodes) {
		node >>= archive;
	}
	archive.NextValue(m_fSplineTime);
	// Saved data is outside data: a position off the segment starts it again.
	if (!std::isfinite(m_fSplineTime) || m_fSplineTime < 0.0f || m_fSplineTime >= 1.0f) {
		m_fSplineTime = 0.0f;
	}
}

void zoxMorvaneAIBrainSpline::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	// The command word is built afresh each tick, so it is cleared before the mode runs.
	owner->m_controlFlags = 0;
	RunCurrentMode();
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
	}
}

bool zoxMorvaneAIBrainSpline::StartWindow() {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneNode*(&p)[4] = m_pSplineNodes;
	// With no node behind the start, the first one stands in twice. A failed fill leaves a null in
	// the window, so the next tick tries again.
	p[0] = p[1] = owner->m_pNearestNode;
	if (!p[1]) {
		return false;
	}
	p[2] = p[1]->ChooseSplineNode(owner->m_dwNodeMask, p[1], nullptr, nullptr, nullptr);
	p[3] = p[2] ? p[2]->ChooseSplineNode(owner->m_dwNodeMask, p[0], p[1], p[2], nullptr) : nullptr;
	return p[2] && p[3];
}

void zoxMorvaneAIBrainSpline::MODE_FollowPath() {
	zoxMorvaneEnemy* owner = Owner();
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!owner || !level || level->m_cNodeManager.Count() == 0) {
		return;
	}
	const zoxVec3 start = owner->m_vOrigin;
	zoxMorvaneNode*(&p)[4] = m_pSplineNodes;
	bool ready = p[0] && p[1] && p[2] && p[3];
	if (!ready) {
		// Also a save that lost a node: the window starts again rather
		// than stalling for good.
		ready = StartWindow();
	}
	if (ready) {
		const float step = SPEED_SHARE * owner->EnemyInfo()->maxSpeedMove;
		// A step of 6.5 on a segment of 65 gives dt = 0.01, a tenth of the tick's distance
		// measured along the chord. Two nodes on one spot give dt = 1, which crosses the segment
		// at once.
		float length = (p[1]->origin - p[2]->origin).Unit();
		float dt = length > 0.0f ? step / length * 0.1f : 1.0f;
		float covered = 0.0f;
		zoxVec3 previous = owner->m_vOrigin;
		for (int32_t i = 0; i < MAX_STEPS; ++i) {
			m_fSplineTime += dt;
			if (m_fSplineTime >= 1.0f) {
				p[0] = p[1];
				p[1] = p[2];
				p[2] = p[3];
				// Example of the carry-over: a time of 1.02 on a segment of 100 is an overshoot of
				// 2 units, so a next segment of 50 starts at 0.04.
				const float next = (p[1]->origin - p[2]->origin).Unit();
				// The overshoot carries over, measured in the new segment.
				m_fSplineTime = next > 0.0f ? (m_fSplineTime - 1.0f) * length / next : 0.0f;
				length = next;
				dt = next > 0.0f ? step / next * 0.1f : 1.0f;
				p[3] = p[2]->ChooseSplineNodeRandom(owner->m_dwNodeMask, p[0], p[1], p[2], nullptr);
				if (p[2]->flags & NODE_END) {
					// It may have crossed into another room this tick: the
					// explosion goes off where it died.
					if (owner->m_dwGroup < level->GroupCount()) {
						owner->m_dwGroup = zoxMorvaneGame::MoveGroup(start, owner->m_vOrigin,
							static_cast<uint16_t>(owner->m_dwGroup));
					}
					owner->UpdateBoundingBox();
					owner->LinkGroup();
					// Gone by its own path, not shot down: nobody's kill.
					owner->Kill(false);
					return;
				}
				if (!p[3]) {
					// A dead end: hold at the segment's start until a way opens.
					p[3] = p[2];
				}
				covered = next;
			}
			owner->m_vOrigin = SplinePoint(p[0]->origin, p[1]->origin, p[2]->origin, p[3]->origin, m_fSplineTime);
			if (i == MAX_STEPS - 1) {
				break;
			}
			covered += (owner->m_vOrigin - previous).Unit();
			previous = owner->m_vOrigin;
			// Ten tenth-steps add up a hair short of the whole in floats;
			// without the slack a straight run takes an eleventh.
			if (!(covered < step * WALK_SLACK)) {
				break;
			}
		}
	}

	Think(false, true);
	if (m_flags & FLAG_AWAKE) {
		// Counts down to exactly 0, then waits 15 to 30 ticks before the next look. A target
		// already held is kept without a scan.
		m_fPrimaryFireTime = m_fPrimaryFireTime - 1.0f > 0.0f ? m_fPrimaryFireTime - 1.0f : 0.0f;
		if (m_fPrimaryFireTime == 0.0f) {
			if (!owner->GetTarget()) {
				DoScan();
			}
			m_fPrimaryFireTime = 15.0f + zoxRand::Range(0.0f, 15.0f);
		}
	}
	UpdateGuns();

	const zoxVec3 travel = owner->m_vOrigin - start;
	if (owner->m_dwGroup < level->GroupCount()) {
		owner->m_dwGroup = zoxMorvaneGame::MoveGroup(start, owner->m_vOrigin, static_cast<uint16_t>(owner->m_dwGroup));
	}
	// An enemy that did not move has no direction to normalise and keeps its facing.
	if (travel.UnitSq() > 0.0f) {
		zoxVec3 direction = travel;
		direction.Normalize();
		const zoxMatrix facing(direction, zoxVec3(0.0f, 0.0f, 1.0f));
		owner->m_rotation.Interpolate(facing, TURN_BLEND);
		// The inverse and the quaternion are derived from the rotation, so both are renewed
		// whenever it turns.
		owner->m_inverse = owner->m_rotation.Invert();
		owner->m_orientation = owner->m_rotation.ToQuat();
	}
	owner->UpdateBoundingBox();
	owner->LinkGroup();
}
