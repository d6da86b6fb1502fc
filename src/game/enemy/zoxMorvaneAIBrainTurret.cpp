/*
 * Steers a stationary gun enemy through its three modes, which ProcessControl runs. The mode
 * handlers work on state shared with the owning enemy: the animation sequence, whether it is still
 * playing, and the current target. The brain's own flags and mode timer decide when to hand over
 * to another mode. OnGunFire stands outside that cycle and only swaps animations for a shot.
 */
#include "game/enemy/zoxMorvaneAIBrainTurret.h"

#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"

ZOX_IMPLEMENT_CLASS(zoxMorvaneAIBrainTurret, zoxMorvaneAIBrainCommon)

namespace {

} // namespace

void zoxMorvaneAIBrainTurret::Init() {
	zoxMorvaneAIBrainCommon::Init();
	if (zoxMorvaneEnemy* owner = Owner()) {
		owner->FindNearestNode();
		owner->m_fAnimRate = 2.0f;
	}
}

void zoxMorvaneAIBrainTurret::ProcessControl() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	// Control bits from the previous call are cleared before the mode runs, so only what it sets
	// now remains.
	owner->m_controlFlags = 0;
	RunCurrentMode();
	// Only the state changes here; the enemy's Tick acts on STATE_KILLED the next time it runs.
	if (owner->m_fShield <= 0.0f && owner->m_state != zoxMorvaneEnemy::STATE_KILLED) {
		owner->m_state = zoxMorvaneEnemy::STATE_KILLED;
	}
}

bool zoxMorvaneAIBrainTurret::CanFreeze() const {
	const zoxMorvaneEnemy* owner = Owner();
	return owner && owner->m_animSeq == SEQ_OPEN;
}

void zoxMorvaneAIBrainTurret::OnGunFire() {
	zoxMorvaneEnemy* owner = Owner();
	if (!owner || owner->m_bAnimating) {
		return;
	}
	owner->SetAnimSeq(SEQ_FIRING);
	// SetAnimSeq leaves the enemy still when the firing sequence is absent or has no length, so
	// the turret is put back in its open pose.
	if (!owner->m_bAnimating) {
		owner->SetAnimSeq(SEQ_OPEN);
	}
}

void zoxMorvaneAIBrainTurret::MODE_Idle() {
	zoxMorvaneEnemy* owner = Owner();
	if (owner->m_bAnimating) {
		return;
	}
	if (owner->m_animSeq != SEQ_CLOSED) {
		owner->SetAnimSeq(SEQ_CLOSED);
	}
	UpdateGuns();
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		return;
	}
	Think(false, true);
	if (m_flags & FLAG_AWAKE) {
		SetModeScan();
	} else {
		m_fModeTime = RECHECK_TICKS;
	}
}

void zoxMorvaneAIBrainTurret::MODE_Scan() {
	zoxMorvaneEnemy* owner = Owner();
	m_fModeTime = zoxMath::CountDown(m_fModeTime);
	if (owner->m_bAnimating) {
		return;
	}
	if (m_fModeTime == 0.0f) {
		Think(false, true);
	}
	if (m_flags & FLAG_AWAKE) {
		m_targetData.searchKinds = targetData_s::KIND_PLAYER;
		GetDistanceToNearestTarget();
		zoxGameObject* found =
			m_targetData.foundKind == targetData_s::KIND_PLAYER ? m_targetData.object.Get() : nullptr;
		zoxMorvaneObject* target = found && found->InstanceOf(&zoxMorvaneObject::info)
			? static_cast<zoxMorvaneObject*>(found)
			: nullptr;
		if (target && owner->ObjectInViewCone(target, owner->m_fViewConeCos) && HasClearLOS(target->m_vOrigin)) {
			m_flags |= FLAG_SEES_TARGET;
			owner->SetAnimSeq(SEQ_OPENING);
			owner->SetTarget(target);
			SetModeFire();
			// Set after the switch to Fire so that mode begins with this time; Fire does not count
			// it down while the turret is still opening.
			m_fModeTime = ShortTimer();
			return;
		}
	}
	SetModeIdle();
}

void zoxMorvaneAIBrainTurret::MODE_Fire() {
	zoxMorvaneEnemy* owner = Owner();
	if (owner->m_bAnimating && owner->m_animSeq != SEQ_FIRING && owner->m_animSeq != SEQ_OPEN) {
		return;
	}
	Think(false, true);
	if (m_fModeTime > 0.0f) {
		m_fModeTime = zoxMath::CountDown(m_fModeTime);
		m_flags |= FLAG_SEES_TARGET;
		UpdateGuns();
		return;
	}
	zoxGameObject* target = owner->GetTarget();
	if ((m_flags & FLAG_AWAKE) && target && target->InstanceOf(&zoxMorvaneObject::info) && !target->RemoveRequested() &&
		HasClearLOS(target->m_vOrigin)) {
		m_fModeTime = ShortTimer();
		m_flags |= FLAG_SEES_TARGET;
		UpdateGuns();
		return;
	}
	m_flags &= ~FLAG_SEES_TARGET;
	owner->SetAnimSeq(SEQ_CLOSING);
	SetModeScan();
}
