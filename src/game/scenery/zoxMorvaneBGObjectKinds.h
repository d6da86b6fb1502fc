#pragma once
/*
  The six kinds of scenery object, by their number in the scenery file:

    0 static      zoxMorvaneBGObjectStatic        nothing moves
    1 door        zoxMorvaneBGObjectDoor          opens, holds 3 s, closes
    2 looping     zoxMorvaneBGObjectAnimLoop      runs its animation round
    3 multi-step  zoxMorvaneBGObjectAnimMultiStep moves a step per damage dealt
    4 one-off     zoxMorvaneBGObjectAnimOneOff    runs once, may explode
    5 sequences   zoxMorvaneBGObjectSequences     spawned, never animated

  Each has a reader of its part of a record in the registry
  (zoxMorvaneGame::GetBGObjectType), which the first look-up fills.

  Times are animation ticks on the model's line: m_fOpenTime and
  m_fEndTime follow the model's mid and total time every tick. A door's
  animation holds its whole cycle: 0 to the open point opens it, the open
  point to the end closes it.

  Door states: 0 closed, 1 opening, 2 open, 3 closing, 4 closing back (the
  opening run backwards), 5 opening back (the closing run backwards). Events
  open it (closed -> opening, closing -> opening back) and close it (opening
  -> closing back, open -> closing) silently; touches and shots that the
  flags (or, on a locked door, the bike's key pickup) allow toggle it, with
  a one-second cooldown and the door's sounds. A door that pushes something
  treats that as a touch, then steps back one tick.

  Multi-step objects with 0 steps or a step speed of 0 never move: the step
  and the time per damage stay 0 instead of being divided by zero.

  Threads: game thread.
*/
#include "game/scenery/zoxMorvaneBGObject.h"

#include <cstdint>

struct doorSfxType_s;

namespace zoxMorvaneBGObjectKinds {
enum kind_e : uint16_t {
	KIND_STATIC = 0,
	KIND_DOOR = 1,
	KIND_LOOP = 2,
	KIND_MULTI_STEP = 3,
	KIND_ONE_OFF = 4,
	KIND_SEQUENCES = 5,
	KIND_COUNT = 6,
};
}

class zoxMorvaneBGObjectStatic : public zoxMorvaneBGObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectStatic)

public:
	void Tick() override;
	void Spawn() override;
};

class zoxMorvaneBGObjectSequences : public zoxMorvaneBGObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectSequences)

public:
	void Spawn() override;
};

class zoxMorvaneBGObjectAnimLoop : public zoxMorvaneBGObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectAnimLoop)

public:
	enum animState_e : int32_t { ANIM_WAITING = 0, ANIM_STOPPED = 1, ANIM_RUNNING = 2 };
	// An end time at or below this never advances.
	static constexpr float MIN_END_TIME = 0.001f;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Spawn() override;
	void InitTransientData() override;
	void StartAnim() override;
	void StopAnim() override;
	void ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) override;

	int32_t m_animState = ANIM_WAITING;
	float m_fDelayTimer = 0.0f;
	float m_fTime = 0.0f;
	float m_fPrevTime = 0.0f;
	float m_fPrevTime2 = 0.0f;
	int32_t m_settleCount = 0;
	float m_fOpenTime = 0.0f;
	float m_fEndTime = 0.0f;

protected:
	// Model times in, previous times shifted.
	void BeginTick();
	void CountDownDelay();
};

class zoxMorvaneBGObjectAnimOneOff : public zoxMorvaneBGObjectAnimLoop {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectAnimOneOff)

public:
	void Tick() override;
	void ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) override;
};

class zoxMorvaneBGObjectAnimMultiStep : public zoxMorvaneBGObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectAnimMultiStep)

public:
	static constexpr float MIN_STEP_LENGTH = 0.0001f;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Spawn() override;
	void InitTransientData() override;
	void ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) override;

	float m_fStepLength = 0.0f;
	float m_fTimePerDamage = 0.0f;
	float m_spare = 0.0f;
	float m_fTime = 0.0f;
	float m_fPrevTime = 0.0f;
	float m_fPrevTime2 = 0.0f;
	int32_t m_settleCount = 0;
	float m_fOpenTime = 0.0f;
	float m_fEndTime = 0.0f;
	float m_fTargetTime = 0.0f;
	float m_fProgress = 0.0f;
};

class zoxMorvaneBGObjectDoor : public zoxMorvaneBGObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBGObjectDoor)

public:
	enum doorState_e : int32_t {
		DOOR_CLOSED = 0,
		DOOR_OPENING = 1,
		DOOR_OPEN = 2,
		DOOR_CLOSING = 3,
		DOOR_CLOSING_BACK = 4,
		DOOR_OPENING_BACK = 5,
	};
	// Three seconds and one second of ticks.
	static constexpr float HOLD_TICKS = 152.11269f;
	static constexpr float COOLDOWN_TICKS = 50.704227f;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Spawn() override;
	void InitTransientData() override;
	void OpenDoor() override;
	void CloseDoor() override;
	void UndoAnimation() override;
	void ToggleLock(bool locked) override;
	void ChangeState(zoxMorvaneObject* instigator, bgoStateChangeType_e type, float amount) override;

	// Stops the door's sounds and plays those of its state.
	void StartOrChangeDoorSfx();

	float m_fCooldown = 0.0f;
	float m_fTime = 0.0f;
	float m_fHoldTimer = 0.0f;
	float m_fPrevTime = 0.0f;
	float m_fPrevTime2 = 0.0f;
	float m_fSpeed = 0.0f;
	float m_fOpenTime = 0.0f;
	float m_fEndTime = 0.0f;
	int32_t m_doorState = DOOR_CLOSED;
	int32_t m_settleCount = 0;
	doorSfxType_s* m_pDoorSfx = nullptr;

private:
	void BecomeOpen();
	void BecomeClosed();
};
