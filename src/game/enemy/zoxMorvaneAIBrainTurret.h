#pragma once
/*
  zoxMorvaneAIBrainTurret: the brain of a fixed gun emplacement. It never
  moves; it sequences the enemy's animations (0 closed, 1 opening, 2 open,
  3 closing, 4 firing) and leaves aiming and shooting to the base's gun
  update. Idle (closed) wakes to Scan; Scan opens and fires at a player in
  its view cone and in clear sight; Fire keeps the guns on the target while
  the line of sight holds, testing it again every 12.7 to 23.7 ticks, and
  closes back to Scan when it fails. Only an open turret may be frozen.

  Threads: game thread, inside the enemy's tick.
*/
#include "game/enemy/zoxMorvaneAIBrainCommon.h"

class zoxMorvaneAIBrainTurret : public zoxMorvaneAIBrainCommon {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainTurret)

public:
	enum sequence_e : int32_t {
		SEQ_CLOSED = 0,
		SEQ_OPENING = 1,
		SEQ_OPEN = 2,
		SEQ_CLOSING = 3,
		SEQ_FIRING = 4,
	};
	// A sleeping turret looks again after two seconds.
	static constexpr float RECHECK_TICKS = 101.408455f;

	void ProcessControl() override;
	void Init() override;
	bool CanFreeze() const override;
	void OnGunFire() override;
	// Scan waits for the opening to end, Fire for the firing sequence.
	int32_t AnimSequencesUsed() const override { return SEQ_FIRING + 1; }
	void MODE_Idle() override;
	void MODE_Scan() override;
	void MODE_Fire() override;
};
