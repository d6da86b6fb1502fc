#pragma once
/*
  zoxMorvaneAIBrainSpline: moves its enemy along a Catmull-Rom curve
  through a sliding window of four path nodes (before the segment, its
  start, its end, after it), about 0.65 of the enemy's top speed a tick,
  turning its body gently into the way it travels. New nodes are chosen
  at random along the links; reaching a segment whose end node is flagged
  0x10 kills the enemy there. It never chases: it wakes, looks for a target
  for its turret guns now and then, and keeps the guns going. Every mode
  it can be put in follows the path.

  Saved after the base: the four nodes, then the position in the segment.

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"

class zoxMorvaneAIBrainSpline : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainSpline)

public:
	static constexpr float SPEED_SHARE = 0.65f;
	static constexpr int32_t MAX_STEPS = 100;
	static constexpr float TURN_BLEND = 0.025f;
	// The share of the tick's distance that ends the walk.
	static constexpr float WALK_SLACK = 0.999f;
	// A node that ends a spline enemy's life.
	static constexpr uint16_t NODE_END = 0x10;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ProcessControl() override;
	void Init() override;

	void MODE_FollowPath() override;
	void MODE_Idle() override { MODE_FollowPath(); }
	void MODE_Scan() override { MODE_FollowPath(); }
	void MODE_MoveToTarget() override { MODE_FollowPath(); }
	void MODE_Fire() override { MODE_FollowPath(); }
	void MODE_DogFight() override { MODE_FollowPath(); }
	void MODE_KillMine() override { MODE_FollowPath(); }
	void MODE_Retreat() override { MODE_FollowPath(); }
	void MODE_Formation() override { MODE_FollowPath(); }

	// The curve through p1 and p2 at t.
	static zoxVec3 SplinePoint(const zoxVec3& p0, const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3, float t);

	zoxMorvaneNode* m_pSplineNodes[4] = {};
	float m_fSplineTime = 0.0f;

private:
	// The window filled from the nearest node; false when it cannot be.
	bool StartWindow();
};
