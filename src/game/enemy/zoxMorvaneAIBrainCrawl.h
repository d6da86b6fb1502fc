#pragma once
/*
  zoxMorvaneAIBrainCrawl: crawls its enemy over the level's surfaces from
  path node to path node. It walks straight at its node's floor point,
  holds 75 units off the surface below it (against its group's up
  direction) and turns its body to lie on it, turns back when it bumps
  into another crawler, and picks its next node at random along the links
  or, with ai.bCrawlFollowTarget, towards the node nearest its target. It
  shoots only through its turret guns; at no health it dies at once.
  Idle and scan only alternate on their timers.

  Saved after the base: the reached flags, a reserved float, the previous
  and next nodes, a reserved vector and the two surface orientations.

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"
#include "math/zoxQuat.h"

class zoxMorvaneAIBrainCrawl : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainCrawl)

public:
	static constexpr float SURFACE_GAP = 75.0f;
	static constexpr float SURFACE_SEARCH = 1000.0f;
	static constexpr float NODE_REACHED = 75.0f;
	static constexpr float SURFACE_TURN = 0.05f;
	// Path nodes: one a target-following crawler heads for, one it passes at once.
	static constexpr uint16_t NODE_FOLLOW = 0x01;
	static constexpr uint16_t NODE_PASS = 0x20;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ProcessControl() override;
	void Init() override;
	void MODE_FollowPath() override;
	void MODE_Idle() override;
	void MODE_Scan() override;

	void DoMovement();
	bool CollidesWithOtherCrawlers(const zoxVec3& newPosition);
	void ChooseNextPathNode();

	bool m_bNodeReached = false;
	bool m_bNodeReachedEarly = false;
	float m_fReserved = 0.0f;
	zoxMorvaneNode* m_pPrevNode = nullptr;
	zoxMorvaneNode* m_pNextNode = nullptr;
	zoxVec3 m_vReserved;
	zoxQuat m_qOrientation;
	zoxQuat m_qTargetOrientation;
};
