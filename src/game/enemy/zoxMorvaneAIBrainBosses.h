#pragma once
/*
  The two boss brains. Both derive from the brain base directly, register
  their own modes, and are never frozen by the enemy freeze.

  zoxMorvaneAIBrainVorerede, the pop-up boss: the level's enemies of this
  class stand at its pop-up places; the first of them fights and the others
  stay dormant (hidden, state 0) and only lend their places. It hides 2560
  units above its own place (Idle), emerges at a random place at least 225
  units from the player where it can (MoveDown), looks (Scan), winds up for
  2.5 s (Fire), sweeps its fire after the player for as long as the firing
  animation plays (Sweep) and drops away (MoveUp) for half a second to a
  second. Sequences: 0 emerge, 1 scan, 2 fire, 3 retreat, 4 hidden. "The
  player" is local client 0's bike. The places are the start places of the
  live bosses of the level, in the level's order, asked for when needed:
  nothing process-wide outlives a level or a failed load.

  zoxMorvaneAIBrainZaderezazi, the lunging boss: once it sees a player it
  advances along its facing for 16 s (thrusting three seconds in four),
  stops and shoots for 15 s, backs off for 16 s, pauses 5 s back at home,
  and starts again while awake, spitting fireball volleys as it moves. It
  never turns and moves through walls. Sequences: 0 idle, 1 moving or
  attacking, 2 stopping after the retreat.

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrain.h"

class zoxMorvaneAIBrainVorerede : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainVorerede)

public:
	enum sequence_e : int32_t {
		SEQ_EMERGE = 0,
		SEQ_SCAN = 1,
		SEQ_FIRE = 2,
		SEQ_RETREAT = 3,
		SEQ_HIDDEN = 4,
	};
	static constexpr float HIDE_HEIGHT = 2560.0f;
	static constexpr float NEAREST_PLACE = 225.0f;
	static constexpr float WIND_UP_TICKS = 126.76057f;
	static constexpr float SECOND_TICKS = 50.704227f;
	static constexpr float MUZZLE_AHEAD = 90.0f;
	static constexpr float SIDE_VOLLEY = 150.0f;
	static constexpr uint16_t SWEEP_SHOT_FLAGS = 0x80;
	static constexpr uint16_t VOLLEY_SHOT_FLAGS = 0x100;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void RegisterDelegateModes() override;
	void ProcessControl() override;
	void Init() override;
	bool CanFreeze() const override { return false; }
	// Idle waits for the hidden sequence, the last one.
	int32_t AnimSequencesUsed() const override { return SEQ_HIDDEN + 1; }

	void OnBeginLevel() {}
	void InitTransientData();
	void MODE_Idle();
	void MODE_Scan();
	void MODE_MoveDown();
	void MODE_MoveUp();
	void MODE_Fire();
	void MODE_Sweep();
	void SweepFire();
	void Aim();
	void FireLeftRight();

	// The pop-up places: the start places of the live bosses of the level,
	// the fighting one first. At most capacity are written; the count is
	// answered.
	uint32_t Places(zoxVec3* places, uint32_t capacity) const;

	aimData_s m_sweepAim;
	bool m_bSweeping = false;
	// Where the enemy stood when its brain began: its pop-up place.
	zoxVec3 m_vStartPosition;

private:
	zoxMorvaneObject* Player() const;
	// Hidden and out of the fight while another boss of the level fights.
	void MakeDormantUnlessFirst();
};

class zoxMorvaneAIBrainZaderezazi : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainZaderezazi)

public:
	static constexpr float SECOND_TICKS = 50.704227f;
	static constexpr float FIRST_WAIT = 202.8169f;
	static constexpr float LUNGE_TICKS = 811.2676f;
	static constexpr float SHOOT_TICKS = 760.5634f;
	static constexpr float PAUSE_TICKS = 253.52113f;
	static constexpr int32_t AIMED_FIREBALL = 80;
	static constexpr int32_t FORWARD_FIREBALL = 82;
	static constexpr int32_t PAIN_SOUND = 28;
	static constexpr int32_t DEATH_SOUND = 25;
	static constexpr uint16_t FIREBALL_FLAGS = 0x120;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void RegisterDelegateModes() override;
	void ProcessControl() override;
	void Init() override;
	bool CanFreeze() const override { return false; }
	// Idle, moving or attacking, stopping after the retreat.
	int32_t AnimSequencesUsed() const override { return 3; }

	void OnBeginLevel();
	void MODE_Idle();
	void MODE_MoveForward();
	void MODE_StopForward();
	void MODE_MoveBackward();
	void MODE_StopBackward();
	void RandomFireball();

	zoxVec3 m_vHome;
};
