// The door: its states, hold and cooldown, locks and keys, sounds and what
// it does when it pushes something.
#include "game/scenery/zoxMorvaneBGObjectKinds.h"

#include "core/zoxArchive.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPickupDefinitions.h"
#include "game/framework/zoxMorvaneBike.h"

// Runs a door as a state machine over one animation timeline: 0 is closed, the model's mid time is
// open, and its total time is closed again. Opening and closing both run forwards; the two BACK
// states run the same stretch in reverse when a door is turned round halfway. Tick moves the time,
// then poses the model, and an object in the way counts as a touch before the step is undone.
// Trigger mods 0 to 3 stand for opened, closed, shot and touched.
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectDoor, zoxMorvaneBGObject)

namespace {

// The sound set's phases each state plays, in order; -1 ends a list.
constexpr int32_t PHASE_START_OPENING = 0;
constexpr int32_t PHASE_OPENING = 1;
constexpr int32_t PHASE_START_OPEN = 2;
constexpr int32_t PHASE_OPEN = 3;
constexpr int32_t PHASE_START_CLOSING = 4;
constexpr int32_t PHASE_CLOSING = 5;
constexpr int32_t PHASE_START_CLOSED = 6;
constexpr int32_t PHASE_CLOSED = 7;

// Indexed by m_doorState, so the rows must keep the order of the states from DOOR_CLOSED to
// DOOR_OPENING_BACK. The two reversing states play only the moving phase.
const int32_t s_statePhases[6][2] = {
	{PHASE_START_CLOSED, PHASE_CLOSED},
	{PHASE_START_OPENING, PHASE_OPENING},
	{PHASE_START_OPEN, PHASE_OPEN},
	{PHASE_START_CLOSING, PHASE_CLOSING},
	{PHASE_CLOSING, -1},
	{PHASE_OPENING, -1},
};

// Every sound of the object.
constexpr uint32_t ALL_SOUNDS = 0xFFFFFFFFu;

}

void zoxMorvaneBGObjectDoor::Spawn() {
	m_fTime = m_fHoldTimer = m_fPrevTime = m_fPrevTime2 = 0.0f;
	m_fSpeed = 1.0f;
	m_fOpenTime = m_fEndTime = 0.0f;
	m_doorState = DOOR_CLOSED;
	m_settleCount = SETTLE_TICKS;
	zoxMorvaneBGObject::Spawn();
}

void zoxMorvaneBGObjectDoor::InitTransientData() {
	// The base goes first: for a restored object it puts m_pBGOInfo back, which both the mods and
	// the sound set are looked up from.
	zoxMorvaneBGObject::InitTransientData();
	ResolveTriggerMods(0, 3);
	m_pDoorSfx = m_pBGOInfo ? zoxMorvaneGame::GetDoorSfx(m_pBGOInfo->doorSound) : nullptr;
}

void zoxMorvaneBGObjectDoor::StartOrChangeDoorSfx() {
	// Silences the previous state's sounds even when the new state has none of its own.
	StopSFX(ALL_SOUNDS);
	if (!m_pDoorSfx || m_doorState < DOOR_CLOSED || m_doorState > DOOR_OPENING_BACK) {
		return;
	}
	for (int32_t phase : s_statePhases[m_doorState]) {
		// A set that leaves a phase out plays nothing there.
		if (phase >= 0 && !m_pDoorSfx->phases[phase].IsEmpty()) {
			PlaySFX(m_pDoorSfx->phases[phase], false, -1.0f);
		}
	}
}

void zoxMorvaneBGObjectDoor::BecomeOpen() {
	m_doorState = DOOR_OPEN;
	// What ran past the open point comes off the hold.
	m_fHoldTimer = HOLD_TICKS - (m_fTime - m_fOpenTime);
	m_fTime = m_fOpenTime;
	StartOrChangeDoorSfx();
	ApplyTriggerMod(0);
}

void zoxMorvaneBGObjectDoor::BecomeClosed() {
	m_doorState = DOOR_CLOSED;
	m_fTime = 0.0f;
	StartOrChangeDoorSfx();
	ApplyTriggerMod(1);
}

void zoxMorvaneBGObjectDoor::Tick() {
	// Taken from the model each tick, since Spawn leaves both at 0.
	m_fOpenTime = m_cCOB.m_fMidTime;
	m_fEndTime = m_cCOB.m_fTotalTime;
	if (m_fCooldown > 0.0f) {
		// Ends on exactly 0, which ChangeState tests for: 2.5, 1.5, 0.5, 0.
		m_fCooldown = m_fCooldown > 1.0f ? m_fCooldown - 1.0f : 0.0f;
	}
	// Two earlier times are kept so that UndoAnimation can restore both m_fTime and m_fPrevTime.
	m_fPrevTime2 = m_fPrevTime;
	m_fPrevTime = m_fTime;

	switch (m_doorState) {
	case DOOR_CLOSED:
		m_fTime = 0.0f;
		break;
	case DOOR_OPENING:
		UpdateBoundingBox();
		m_fTime += m_fSpeed;
		if (m_fTime > m_fOpenTime) {
			BecomeOpen();
		}
		break;
	case DOOR_OPEN:
		m_fHoldTimer -= m_fSpeed;
		if (m_fHoldTimer >= 0.0f) {
			m_fTime = m_fOpenTime;
		} else {
			// The overshoot carries on into the closing.
			m_fTime = m_fOpenTime - m_fHoldTimer;
			m_fHoldTimer = 0.0f;
			m_doorState = DOOR_CLOSING;
			StartOrChangeDoorSfx();
		}
		break;
	case DOOR_CLOSING:
		UpdateBoundingBox();
		m_fTime += m_fSpeed;
		if (m_fTime > m_fEndTime) {
			BecomeClosed();
		}
		break;
	case DOOR_CLOSING_BACK:
		UpdateBoundingBox();
		m_fTime -= m_fSpeed;
		if (m_fTime < 0.0f) {
			BecomeClosed();
		}
		break;
	case DOOR_OPENING_BACK:
		UpdateBoundingBox();
		m_fTime -= m_fSpeed;
		if (m_fTime < m_fOpenTime) {
			BecomeOpen();
		}
		break;
	default:
		break;
	}

	if (zoxMorvaneObject* pushed = PoseModel(m_fTime, m_fPrevTime, m_settleCount)) {
		// Whatever is in the way touches the door, which then steps back.
		ChangeState(pushed, BGO_TOUCHED, 0.0f);
		// Comes after ChangeState, which may have turned the door round; either way this tick's
		// movement is taken back. A door blocked while opening keeps its state and tries the step
		// again next tick.
		UndoAnimation();
	}
	zoxMorvaneBGObject::Tick();
}

void zoxMorvaneBGObjectDoor::OpenDoor() {
	if (m_pBGOInfo && m_pBGOInfo->locked) {
		return;
	}
	if (m_doorState == DOOR_CLOSED) {
		m_doorState = DOOR_OPENING;
	} else if (m_doorState == DOOR_CLOSING) {
		m_doorState = DOOR_OPENING_BACK;
	}
}

void zoxMorvaneBGObjectDoor::CloseDoor() {
	if (m_doorState == DOOR_OPENING) {
		m_doorState = DOOR_CLOSING_BACK;
	} else if (m_doorState == DOOR_OPEN) {
		m_doorState = DOOR_CLOSING;
	}
}

void zoxMorvaneBGObjectDoor::ToggleLock(bool locked) {
	if (m_pBGOInfo) {
		// The lock lives in the level's record, not in the door object.
		m_pBGOInfo->locked = locked;
	}
}

void zoxMorvaneBGObjectDoor::UndoAnimation() {
	m_fTime = m_fPrevTime;
	m_fPrevTime = m_fPrevTime2;
	m_cCOB.m_root.UndoAnimation();
}

void zoxMorvaneBGObjectDoor::ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) {
	zoxMorvaneBGObject::ChangeState(instigator, type, amount);
	zoxAssert(instigator && "pOwner");
	if (!instigator || !m_pBGOInfo) {
		return;
	}
	// Fires before the lock, the flags and the cooldown are looked at, so a door that will not
	// move still reports being shot or touched.
	ApplyTriggerMod(type == BGO_TOUCHED ? 3 : 2);
	bgObjectInfo_t& info = *m_pBGOInfo;
	if (info.locked) {
		// Only a bike whose player holds the key opens it, whatever the flags say.
		if (!instigator->InstanceOf(zoxMorvaneBike::info) ||
			!static_cast<zoxMorvaneBike*>(instigator)->UseKey(info.keyIndex)) {
			return;
		}
		// A used key unlocks the door for later visitors too; from then on activateFlags decide.
		info.locked = false;
	} else if (!Activates(instigator, type)) {
		return;
	}
	if (m_fCooldown != 0.0f) {
		return;
	}
	switch (m_doorState) {
	case DOOR_CLOSED:
	// A door closing in reverse is still between closed and open, so running forwards again opens
	// it.
	case DOOR_CLOSING_BACK:
		m_doorState = DOOR_OPENING;
		break;
	case DOOR_OPEN:
		m_doorState = DOOR_CLOSING;
		break;
	case DOOR_CLOSING:
		// A closing door is past the open point, so it opens by running back to it.
		m_doorState = DOOR_OPENING_BACK;
		break;
	default:
		// A door already on its way to open ignores the call and starts no cooldown.
		return;
	}
	m_fCooldown = COOLDOWN_TICKS;
	StartOrChangeDoorSfx();
}

void zoxMorvaneBGObjectDoor::Serialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Serialize(archive);
	// Deserialize must list the same values in the same order.
	for (float value : {m_fCooldown, m_fTime, m_fHoldTimer, m_fPrevTime, m_fPrevTime2, m_fSpeed, m_fOpenTime,
			 m_fEndTime}) {
		archive.AddValue(value);
	}
	archive.AddValue(m_doorState);
	archive.AddValue(m_settleCount);
}

void zoxMorvaneBGObjectDoor::Deserialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Deserialize(archive);
	for (float* value : {&m_fCooldown, &m_fTime, &m_fHoldTimer, &m_fPrevTime, &m_fPrevTime2, &m_fSpeed, &m_fOpenTime,
			 &m_fEndTime}) {
		archive.NextValue(*value);
	}
	archive.NextValue(m_doorState);
	archive.NextValue(m_settleCount);
}
