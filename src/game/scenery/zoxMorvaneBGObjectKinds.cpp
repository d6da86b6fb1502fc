// The kinds' readers and the registry; the static, sequences, looping,
// one-off and multi-step kinds (the door: zoxMorvaneBGObjectDoor.cpp).
#include "game/scenery/zoxMorvaneBGObjectKinds.h"

#include "core/zoxArchive.h"
#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxMorvaneGame.h"

#include <cmath>

// Reads the part of a scenery record that differs by kind, and runs every kind but the door. A
// reader object ties a kind number to its class and fills the shared bgObjectInfo_t;
// GetBGObjectType finds it by number. The animated kinds advance m_fTime in their Tick, let
// PoseModel pose the model and push, and call UndoAnimation when something was pushed. Looping
// wraps its time, one-off runs once, and multi-step moves to a target that damage pays for.
// Trigger mod slot 2 is for shots, 3 for touches and 4 for the end of a one-off or multi-step run.
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectStatic, zoxMorvaneBGObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectSequences, zoxMorvaneBGObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectAnimLoop, zoxMorvaneBGObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectAnimOneOff, zoxMorvaneBGObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneBGObjectAnimMultiStep, zoxMorvaneBGObject)

namespace {

// The files keep mod indices as u16; 0xFFFF reads as -1, none.
int16_t Mod(zoxMorvaneFileCursor& in) {
	return in.S16();
}

class typeStatic_c final : public zoxMorvaneBGObjectTypeBase {
public:
	typeStatic_c() : zoxMorvaneBGObjectTypeBase(zoxMorvaneBGObjectKinds::KIND_STATIC, &zoxMorvaneBGObjectStatic::info) {}
	bool ReadFromFile(zoxMorvaneFileCursor&, bgObjectInfo_t& info) override {
		// Static scenery applies no mod: every slot is none, not mod 0.
		for (int16_t& mod : info.triggerMods) {
			mod = -1;
		}
		return true;
	}
};

class typeDoor_c final : public zoxMorvaneBGObjectTypeBase {
public:
	typeDoor_c() : zoxMorvaneBGObjectTypeBase(zoxMorvaneBGObjectKinds::KIND_DOOR, &zoxMorvaneBGObjectDoor::info) {}
	bool ReadFromFile(zoxMorvaneFileCursor& in, bgObjectInfo_t& info) override {
		// Four mods of 2 bytes, a 4-byte key and three 2-byte fields make the 18; a new field must
		// raise this count with it.
		if (!in.Need(18, "door")) {
			return false;
		}
		for (int32_t slot = 0; slot < 4; ++slot) {
			info.triggerMods[slot] = Mod(in);
		}
		info.keyIndex = static_cast<int32_t>(in.U32());
		info.activateFlags = in.U16();
		info.locked = in.U16() != 0;
		info.doorSound = in.U16();
		return true;
	}
};

// Also the base of the one-off reader, whose record starts with the same fields; the protected
// constructor lets that reader pass its own kind and class.
class typeAnimLoop_c : public zoxMorvaneBGObjectTypeBase {
public:
	typeAnimLoop_c() : zoxMorvaneBGObjectTypeBase(zoxMorvaneBGObjectKinds::KIND_LOOP, &zoxMorvaneBGObjectAnimLoop::info) {}
	bool ReadFromFile(zoxMorvaneFileCursor& in, bgObjectInfo_t& info) override {
		// Three mods of 2 bytes, a 2-byte start mode and a 4-byte delay.
		if (!in.Need(12, "animation")) {
			return false;
		}
		// Starts at slot 2 so that shot and touch sit in the same slots as a door's; slots 0 and 1
		// are left as they came.
		for (int32_t slot = 2; slot < 5; ++slot) {
			info.triggerMods[slot] = Mod(in);
		}
		info.startMode = in.U16();
		info.delay = in.F32();
		return true;
	}

protected:
	typeAnimLoop_c(int32_t type, zoxRTTI* classInfo) : zoxMorvaneBGObjectTypeBase(type, classInfo) {}
};

class typeAnimOneOff_c final : public typeAnimLoop_c {
public:
	typeAnimOneOff_c() : typeAnimLoop_c(zoxMorvaneBGObjectKinds::KIND_ONE_OFF, &zoxMorvaneBGObjectAnimOneOff::info) {}
	bool ReadFromFile(zoxMorvaneFileCursor& in, bgObjectInfo_t& info) override {
		// The shared 12 bytes must be read first, as the 2-byte flag follows them in the file.
		if (!typeAnimLoop_c::ReadFromFile(in, info) || !in.Need(2, "explode at end")) {
			return false;
		}
		info.explodeAtEnd = in.U16() != 0;
		return true;
	}
};

class typeAnimMultiStep_c final : public zoxMorvaneBGObjectTypeBase {
public:
	typeAnimMultiStep_c() : zoxMorvaneBGObjectTypeBase(zoxMorvaneBGObjectKinds::KIND_MULTI_STEP, &zoxMorvaneBGObjectAnimMultiStep::info) {}
	bool ReadFromFile(zoxMorvaneFileCursor& in, bgObjectInfo_t& info) override {
		// Three mods, three 2-byte fields and a 4-byte float: 6 + 6 + 4.
		if (!in.Need(16, "multi-step animation")) {
			return false;
		}
		for (int32_t slot = 2; slot < 5; ++slot) {
			info.triggerMods[slot] = Mod(in);
		}
		info.explodeAtEnd = in.U16() != 0;
		info.activateFlags = in.U16();
		info.numSteps = in.U16();
		info.stepSpeed = in.F32();
		return true;
	}
};

class typeSequences_c final : public zoxMorvaneBGObjectTypeBase {
public:
	typeSequences_c() : zoxMorvaneBGObjectTypeBase(zoxMorvaneBGObjectKinds::KIND_SEQUENCES, &zoxMorvaneBGObjectSequences::info) {}
	// This kind has no data of its own, so the cursor does not move.
	bool ReadFromFile(zoxMorvaneFileCursor&, bgObjectInfo_t&) override { return true; }
};

using typeList_t = zoxArray<zoxMorvaneBGObjectTypeBase*, zoxHeapAllocator>;

// Filled with the six kinds on first use, so that whatever links the reader
// links every kind with it.
typeList_t& GetBGObjectTypes() {
	static typeList_t g_pBGObjectTypes = [] {
		// Static, because the list stores bare pointers to the readers and outlives this function.
		static typeStatic_c staticType;
		static typeDoor_c doorType;
		static typeAnimLoop_c loopType;
		static typeAnimMultiStep_c multiStepType;
		static typeAnimOneOff_c oneOffType;
		static typeSequences_c sequencesType;
		typeList_t types(64);
		for (zoxMorvaneBGObjectTypeBase* type : std::initializer_list<zoxMorvaneBGObjectTypeBase*>{
				 &staticType, &doorType, &loopType, &multiStepType, &oneOffType, &sequencesType}) {
			types.Add(type);
		}
		return types;
	}();
	return g_pBGObjectTypes;
}

}

void zoxMorvaneGame::RegisterBGObjectType(zoxMorvaneBGObjectTypeBase* type) {
	// Appended after the built-in six. GetBGObjectType returns the first match, so a second reader
	// for a kind already present is never returned by it.
	GetBGObjectTypes().Add(type);
}

zoxMorvaneBGObjectTypeBase* zoxMorvaneGame::GetBGObjectType(int kind) {
	// A number outside the known kinds gets null even if a reader was registered for it.
	if (kind < 0 || kind >= zoxMorvaneBGObjectKinds::KIND_COUNT) {
		return nullptr;
	}
	typeList_t& types = GetBGObjectTypes();
	for (uint32_t i = 0; i < types.Length(); ++i) {
		if (types[i]->m_type == kind) {
			return types[i];
		}
	}
	return nullptr;
}

// Static and sequences ----------------------------------------------------------------

void zoxMorvaneBGObjectStatic::Spawn() {
	ClearTriggerMods();
	zoxMorvaneBGObject::Spawn();
}

void zoxMorvaneBGObjectStatic::Tick() {
	const zoxVec3& low = m_bounds.m_vMin;
	const zoxVec3& high = m_bounds.m_vMax;
	// One flat axis is enough to count as empty: low (0,0,0) and high (10,0,10) qualifies because
	// of y.
	const bool empty = high.x <= low.x || high.y <= low.y || high.z <= low.z;
	const float far = zoxBound::CLEARED_EXTENT;
	// All six sides must lie at or beyond the cleared extent; a box that is huge on some sides
	// only is kept.
	const bool unbounded = low.x <= -far && low.y <= -far && low.z <= -far && high.x >= far && high.y >= far &&
		high.z >= far;
	// Static scenery does not move, so its bounds are rebuilt only while they hold no usable box.
	if (empty || unbounded) {
		UpdateBoundingBox();
		LinkGroup();
	}
}

void zoxMorvaneBGObjectSequences::Spawn() {
	ClearTriggerMods();
	zoxMorvaneBGObject::Spawn();
}

// Looping -------------------------------------------------------------------------------

void zoxMorvaneBGObjectAnimLoop::Spawn() {
	// Seconds become ticks: a delay of 2 gives about 101.4.
	m_fDelayTimer = m_pBGOInfo ? m_pBGOInfo->delay * SECONDS_TO_TICKS : 0.0f;
	m_fTime = m_fPrevTime = m_fPrevTime2 = m_fOpenTime = m_fEndTime = 0.0f;
	m_settleCount = SETTLE_TICKS;
	// Mode 0 runs at once, 1 waits out the delay first, 2 stays still until StartAnim. Without a
	// record it runs.
	switch (m_pBGOInfo ? m_pBGOInfo->startMode : 0) {
	case 0:
		m_animState = ANIM_RUNNING;
		break;
	case 1:
		m_animState = ANIM_WAITING;
		break;
	case 2:
		m_animState = ANIM_STOPPED;
		break;
	default:
		break;
	}
	zoxMorvaneBGObject::Spawn();
}

void zoxMorvaneBGObjectAnimLoop::InitTransientData() {
	zoxMorvaneBGObject::InitTransientData();
	ResolveTriggerMods(2, 4);
}

// Call before m_fTime moves: the earlier times it keeps are what PoseModel compares with and what
// a step back needs.
void zoxMorvaneBGObjectAnimLoop::BeginTick() {
	m_fOpenTime = m_cCOB.m_fMidTime;
	m_fEndTime = m_cCOB.m_fTotalTime;
	m_fPrevTime2 = m_fPrevTime;
	m_fPrevTime = m_fTime;
}

void zoxMorvaneBGObjectAnimLoop::CountDownDelay() {
	m_fDelayTimer -= 1.0f;
	// Runs only once the timer is below 0, so a delay of exactly 1 takes two ticks: 1 to 0, then
	// to -1. The time itself starts moving on the tick after that.
	if (m_fDelayTimer < 0.0f) {
		m_animState = ANIM_RUNNING;
		m_fDelayTimer = 0.0f;
	}
}

void zoxMorvaneBGObjectAnimLoop::Tick() {
	BeginTick();
	if (m_animState == ANIM_RUNNING) {
		UpdateBoundingBox();
		// Keeps the division below away from a zero or tiny length; a model without animation
		// stays at its time and settles.
		if (m_fEndTime > MIN_END_TIME) {
			m_fTime += 1.0f;
			if (m_fTime >= m_fEndTime) {
				// Keeps the fraction over the end so the loop does not drift: with an end of 100,
				// 99.5 steps to 100.5 and wraps to 0.5.
				m_fTime -= std::floor(m_fTime / m_fEndTime) * m_fEndTime;
			}
		}
	} else if (m_animState == ANIM_WAITING) {
		CountDownDelay();
	}
	if (PoseModel(m_fTime, m_fPrevTime, m_settleCount)) {
		UndoAnimation();
	}
	zoxMorvaneBGObject::Tick();
}

// A stopped animation with delay left waits first and then goes on from its present time; with
// none left it restarts at 0. Calling it on a waiting one skips the rest of the delay, and on a
// running one does nothing. As the countdown leaves the timer at 0, the delay is served only once
// per spawn.
void zoxMorvaneBGObjectAnimLoop::StartAnim() {
	if (m_animState == ANIM_STOPPED) {
		if (m_fDelayTimer != 0.0f) {
			m_animState = ANIM_WAITING;
		} else {
			m_animState = ANIM_RUNNING;
			m_fTime = 0.0f;
		}
	} else if (m_animState == ANIM_WAITING) {
		m_animState = ANIM_RUNNING;
		m_fDelayTimer = 0.0f;
	}
}

void zoxMorvaneBGObjectAnimLoop::StopAnim() {
	// Leaves m_fTime alone, so the model keeps the pose it stopped in.
	if (m_animState == ANIM_RUNNING) {
		m_animState = ANIM_STOPPED;
	}
}

void zoxMorvaneBGObjectAnimLoop::ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) {
	zoxMorvaneBGObject::ChangeState(instigator, type, amount);
	// Other objects still reach the base's damage handling but fire no mod.
	if (IsBike(instigator)) {
		ApplyTriggerMod(type == BGO_TOUCHED ? 3 : 2);
	}
}

void zoxMorvaneBGObjectAnimLoop::Serialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Serialize(archive);
	// Deserialize reads the same values in the same order.
	archive.AddValue(m_animState);
	archive.AddValue(m_fDelayTimer);
	archive.AddValue(m_fTime);
	archive.AddValue(m_fPrevTime);
	archive.AddValue(m_fPrevTime2);
	archive.AddValue(m_settleCount);
	archive.AddValue(m_fOpenTime);
	archive.AddValue(m_fEndTime);
}

void zoxMorvaneBGObjectAnimLoop::Deserialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Deserialize(archive);
	archive.NextValue(m_animState);
	archive.NextValue(m_fDelayTimer);
	archive.NextValue(m_fTime);
	archive.NextValue(m_fPrevTime);
	archive.NextValue(m_fPrevTime2);
	archive.NextValue(m_settleCount);
	archive.NextValue(m_fOpenTime);
	archive.NextValue(m_fEndTime);
}

// One-off --------------------------------------------------------------------------------

void zoxMorvaneBGObjectAnimOneOff::Tick() {
	// Set after the explosion below; from then on the object no longer ticks.
	if (IsHidden()) {
		return;
	}
	BeginTick();
	if (m_animState == ANIM_RUNNING) {
		UpdateBoundingBox();
		if (m_fTime < m_fEndTime) {
			m_fTime += 1.0f;
		} else {
			// Reached on the tick after the time got to the end. With an end of 2.5 the time goes
			// 1, 2, 3, and the next tick sets it to 2.5 and fires the mod.
			ApplyTriggerMod(4);
			m_fTime = m_fEndTime;
			if (m_pBGOInfo && m_pBGOInfo->explodeAtEnd) {
				Explode();
				m_dwFlags |= FLAG_HIDDEN;
				// Leaves before PoseModel and the base Tick, so the exploded model is neither
				// posed nor used to push.
				return;
			}
			// Stopping here keeps the end mod from firing again on the next tick.
			m_animState = ANIM_STOPPED;
		}
	} else if (m_animState == ANIM_WAITING) {
		CountDownDelay();
	}
	if (PoseModel(m_fTime, m_fPrevTime, m_settleCount)) {
		UndoAnimation();
	}
	zoxMorvaneBGObject::Tick();
}

void zoxMorvaneBGObjectAnimOneOff::ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type,
	float amount) {
	// Calls the base scenery version directly and applies the mods itself, because here they fire
	// only while the animation is not running.
	zoxMorvaneBGObject::ChangeState(instigator, type, amount);
	if (m_animState != ANIM_RUNNING && IsBike(instigator)) {
		ApplyTriggerMod(type == BGO_TOUCHED ? 3 : 2);
	}
}

// Multi-step -------------------------------------------------------------------------------

void zoxMorvaneBGObjectAnimMultiStep::Spawn() {
	m_fTime = m_fPrevTime = m_fPrevTime2 = m_fOpenTime = m_fEndTime = m_fTargetTime = m_fProgress = 0.0f;
	m_settleCount = SETTLE_TICKS;
	zoxMorvaneBGObject::Spawn();
	// No steps, or steps that no damage pays for: the object stays still.
	const uint16_t steps = m_pBGOInfo ? m_pBGOInfo->numSteps : 0;
	const float speed = m_pBGOInfo ? m_pBGOInfo->stepSpeed : 0.0f;
	// Has to follow the base Spawn, which loads the model that the total time comes from. A total
	// of 100 in 4 steps gives a step of 25.
	m_fStepLength = steps != 0 ? m_cCOB.m_fTotalTime / static_cast<float>(steps) : 0.0f;
	// stepSpeed is the damage that pays for one step: with a step of 25 and a speed of 50, each
	// point of damage is worth 0.5 of time.
	m_fTimePerDamage = speed != 0.0f ? m_fStepLength / speed : 0.0f;
}

void zoxMorvaneBGObjectAnimMultiStep::InitTransientData() {
	zoxMorvaneBGObject::InitTransientData();
	ResolveTriggerMods(2, 4);
}

// Damage gathers in m_fProgress, but the target moves by whole steps only. With a step of 25 and
// 0.5 per point, 60 damage gives progress 30 and target 25; 40 more gives 50 and target 50. A
// touch arrives with amount 0 and so fires its mod without adding progress.
void zoxMorvaneBGObjectAnimMultiStep::ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type,
	float amount) {
	zoxMorvaneBGObject::ChangeState(instigator, type, amount);
	zoxAssert(instigator && "pOwner");
	if (!instigator || !Activates(instigator, type)) {
		return;
	}
	ApplyTriggerMod(type == BGO_TOUCHED ? 3 : 2);
	const float progress = amount * m_fTimePerDamage + m_fProgress;
	// Capped at the end time, so surplus damage is not stored.
	m_fProgress = progress < m_fEndTime ? progress : m_fEndTime;
	m_fTargetTime =
		m_fStepLength > MIN_STEP_LENGTH ? std::floor(m_fProgress / m_fStepLength) * m_fStepLength : 0.0f;
}

void zoxMorvaneBGObjectAnimMultiStep::Tick() {
	if (IsHidden()) {
		return;
	}
	m_fOpenTime = m_cCOB.m_fMidTime;
	m_fEndTime = m_cCOB.m_fTotalTime;
	m_fPrevTime2 = m_fPrevTime;
	m_fPrevTime = m_fTime;
	// A settled object skips this block, so the end mod is tied to a tick that actually moves the
	// time.
	if (m_fTargetTime > m_fTime) {
		const float next = m_fTime + 1.0f;
		// Stops on the target instead of passing it: from 24.5 towards 25 the step is only 0.5.
		m_fTime = next < m_fTargetTime ? next : m_fTargetTime;
		if (m_fTime >= m_fEndTime) {
			m_fTime = m_fEndTime;
			ApplyTriggerMod(4);
			if (m_pBGOInfo && m_pBGOInfo->explodeAtEnd) {
				Explode();
				m_dwFlags |= FLAG_HIDDEN;
				// As with the one-off kind, an exploded object is not posed again.
				return;
			}
		}
	}
	if (PoseModel(m_fTime, m_fPrevTime, m_settleCount)) {
		// The target is left as it is, so a blocked step is tried again.
		UndoAnimation();
	}
	zoxMorvaneBGObject::Tick();
}

void zoxMorvaneBGObjectAnimMultiStep::Serialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Serialize(archive);
	// Deserialize mirrors this order, with the settle count between the two groups of floats.
	// Progress is saved along with the target, so damage that has not yet paid for a full step
	// survives a load.
	for (float value : {m_fStepLength, m_fTimePerDamage, m_spare, m_fTime, m_fPrevTime, m_fPrevTime2}) {
		archive.AddValue(value);
	}
	archive.AddValue(m_settleCount);
	for (float value : {m_fOpenTime, m_fEndTime, m_fTargetTime, m_fProgress}) {
		archive.AddValue(value);
	}
}

void zoxMorvaneBGObjectAnimMultiStep::Deserialize(zoxArchive& archive) {
	zoxMorvaneBGObject::Deserialize(archive);
	for (float* value : {&m_fStepLength, &m_fTimePerDamage, &m_spare, &m_fTime, &m_fPrevTime, &m_fPrevTime2}) {
		archive.NextValue(*value);
	}
	archive.NextValue(m_settleCount);
	for (float* value : {&m_fOpenTime, &m_fEndTime, &m_fTargetTime, &m_fProgress}) {
		archive.NextValue(*value);
	}
}
