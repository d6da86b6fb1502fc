#pragma once
/*
  zoxMorvaneAIBrainFly: the brain of the flying enemies. Each tick it checks
  for death, runs the current mode, which writes where to look and which way
  to thrust into the enemy's command word (m_controlFlags) and the turn
  goals, and then, while awake, turns those commands into turn rates and
  thrust and moves the enemy through the level with collision, shoving
  overlapping enemies apart.

  Modes: Idle counts down to Scan; Scan takes a player in sight (or heard)
  and moves to it along the path network; MoveToTarget dog-fights once the
  target is seen; DogFight keeps range, dodges and fires, retreats when its
  weapon is knocked out and kills a reported mine; Retreat, KillMine and
  MoveToTarget return to FollowPath when their time or target runs out;
  Formation follows the leader's slot. Death (health 0) picks at random one
  of: at once, crash and burn, ping off, psycho; a dying enemy that touches
  anything dies on that tick.

  Command word bits: 0x1/0x2 forward/back, 0x4/0x8 left/right, 0x10/0x20
  rise/sink, 0x40/0x80 and 0x100/0x200 the turn bits of the aim,
  0x800-0x10000 movement restrictions (kept until the move-restrict timer
  clears them), 0x20000 bumped.

  zoxMorvaneAIBrainWingling rides rigidly on its formation leader until the
  leader is down to half its shield, then breaks off and dog-fights; the
  freeze cheat never stops it.

  Saved after the base: the move-restrict timer, retreating, and the
  start-node hold (only in saves of 1.4.1 and later).

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

class zoxMorvaneObject;
struct zoxMorvaneNode;

class zoxMorvaneAIBrainFly : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainFly)

public:
	// The command word.
	enum command_e : uint32_t {
		CMD_FORWARD = 0x1,
		CMD_BACKWARD = 0x2,
		CMD_LEFT = 0x4,
		CMD_RIGHT = 0x8,
		CMD_RISE = 0x10,
		CMD_SINK = 0x20,
		CMD_YAW_UP = 0x40,
		CMD_YAW_DOWN = 0x80,
		CMD_PITCH_DOWN = 0x100,
		CMD_PITCH_UP = 0x200,
		CMD_BLOCKED_LEFT = 0x2000,
		CMD_BLOCKED_RIGHT = 0x4000,
		CMD_BLOCKED_DOWN = 0x8000,
		CMD_BLOCKED_UP = 0x10000,
		CMD_BUMPED = 0x20000,
		// Kept from tick to tick: the restrictions and the bump.
		CMD_KEPT = 0x3f800,
		CMD_RESTRICTIONS = 0x1f800,
	};
	// The brain flag every death mode sets.
	static constexpr uint32_t FLAG_DYING = 0x2;
	// Path nodes: one that route finding skips, one where mines are dropped.
	static constexpr uint16_t NODE_HOLD = 0x20;
	static constexpr uint16_t NODE_DROP_MINES = 0x02;
	static constexpr float NODE_REACHED = 64.0f;
	// pi/800: the roll a yaw step adds; the roll is held within 30 degrees.
	static constexpr float ROLL_STEP = 0.003926991f;
	static constexpr float MAX_ROLL = 0.5235988f;
	static constexpr float ROLL_DECAY = 0.97f;
	static constexpr float FRIENDLY_DODGE_TICKS = 15.0f;
	static constexpr float TEN_SECONDS = 507.04227f;
	static constexpr float DEATH_FLIGHT_TICKS = 152.11269f;
	static constexpr float PSYCHO_TICKS = 76.05634f;
	static constexpr int32_t PSYCHO_SOUND = zoxMorvaneSoundRefs::SOUND_ENEMY_PSYCHO;
	static constexpr float FORMATION_LOOK_AHEAD = 1280.0f;
	// Shoves: the enemy later in the level's list moves 2.1/1.9 as far.
	static constexpr float SHOVE_LATER = 2.1f;
	static constexpr float SHOVE_EARLIER = 1.9f;
	// The first save version with the start-node hold.
	static constexpr uint32_t START_NODE_HOLD_VERSION = 0x10401;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ProcessControl() override;
	void Init() override;

	void MODE_FollowPath() override;
	void MODE_Idle() override;
	void MODE_Scan() override;
	void MODE_MoveToTarget() override;
	void MODE_DogFight() override;
	void MODE_KillMine() override;
	void MODE_Retreat() override;
	void MODE_Formation() override;
	void MODE_DeathCrashBurn() override;
	void MODE_DeathPingOff() override;
	void MODE_DeathPsycho() override;

	void CheckDeath();
	void CarryOutMovementCommands();
	void CarryOutPreciseMovementCommands();
	void DoMovement(bool damp);
	void ShoveFromEnemies();
	void UpdateWeapons();
	// Aims (m_aimData) at the target's aim point.
	void FlyAimAtTarget(zoxMorvaneObject* target);

	float m_fMoveRestrictTime = 0.0f;
	bool m_bRetreating = false;
	bool m_bStartNodeHold = false;

protected:
	// The target's position, led by the primary weapon's shot speed.
	zoxVec3 AimPoint(zoxMorvaneObject* target) const;
	// The aim into the command word; forward thrust when asked and the aim
	// is nearly straight ahead; the angles become the turn goals.
	void Steer(bool thrust);
	void CopyTurnGoals();
	// Dodge bits away from the aim, with the pitch thresholds given.
	void DodgeFromAim(float pitchBelow, float pitchAbove);
	// The owner's target as a level object, else null.
	zoxMorvaneObject* TargetObject() const;
	// The target's position after a step of primary fire (UpdateWeapons step 1).
	void RefirePrimary();
	void FireSecondaryIfReady();
	// Steps shared by the death modes: false once the enemy is finished.
	bool DeathTick();
	// Where the formation slot lies: the leader's position and the offset
	// turned by the leader's orientation.
	zoxVec3 FormationSlot() const;
	zoxVec3 GroupUp() const;
	void AimAtNode(const zoxMorvaneNode* node);
	// The walk MoveToTarget and Retreat share: without a path node the
	// nearest one is taken and the mode's search time starts; the guns;
	// then steering with thrust at the node. False when the mode is done
	// for this tick (no node at all, or its time ran out).
	bool WalkToPathNode(float searchTime);
};

class zoxMorvaneAIBrainWingling : public zoxMorvaneAIBrainFly {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainWingling)

public:
	bool CanFreeze() const override { return false; }
	void MODE_Formation() override;
};
