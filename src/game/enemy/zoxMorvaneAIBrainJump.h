#pragma once
/*
  zoxMorvaneAIBrainJump: hops its enemy from path node to path node. Between
  hops the enemy stands on the floor straight below it (world down) and
  leans to the floor's slope; a hop is a 75-tick parabola from where it
  stands to the floor below the next node, its apex as high above the
  landing as the node itself. The animation sequences drive the cycle:
  0 idle, 1 crouch, 2 take-off, 3 in the air, 4 landing. It shoots only
  through its turret guns; at no health it dies at once.

  Saved after the base: the hop's time, whether it is hopping, its start
  and end, the previous and current nodes, a reserved vector and the two
  floor orientations.

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"
#include "math/zoxQuat.h"

class zoxMorvaneAIBrainJump : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainJump)

public:
	static constexpr float JUMP_TICKS = 75.0f;
	static constexpr float FLOOR_SEARCH = 1000.0f;
	static constexpr float FLOOR_TURN = 0.05f;
	static constexpr uint16_t NODE_SKIP = 0x20;
	enum sequence_e : int32_t {
		SEQ_IDLE = 0,
		SEQ_CROUCH = 1,
		SEQ_TAKE_OFF = 2,
		SEQ_IN_AIR = 3,
		SEQ_LANDING = 4,
	};

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ProcessControl() override;
	void Init() override;
	// Every hop waits for its landing, the last sequence.
	int32_t AnimSequencesUsed() const override { return SEQ_LANDING + 1; }
	void MODE_FollowPath() override;

	void DoMovement();
	void ClampToFloor();
	void ChooseNextNode();
	void SetupJump();

	float m_fJumpTime = 0.0f;
	bool m_bJumping = false;
	zoxVec3 m_vJumpStart;
	zoxVec3 m_vJumpEnd;
	zoxMorvaneNode* m_pPrevNode = nullptr;
	zoxMorvaneNode* m_pCurrentNode = nullptr;
	zoxVec3 m_vReserved;
	zoxQuat m_qOrientation;
	zoxQuat m_qTargetOrientation;
};
