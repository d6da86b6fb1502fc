#pragma once
/*
  zoxMorvaneAIBrainCommon: the shared base of the brains that follow paths
  and fight (fly, wingling, crawl, jump, spline, turret). It holds no data of
  its own: it names the whole vocabulary of behaviour modes as virtual
  operations, all empty here, and registers each under its "MODE_" name
  through the virtual, so SetMode by name always reaches the most derived
  override. A brain of this class itself registers its modes and then does
  nothing: its control operation is the base's empty one.

  The selectors (SetModeIdle and its kin) pick the mode by its literal name
  and then reset what the mode starts from: the mode timer, the owner's
  target or the brain's path node.

  "OnBeginLevel" reaches OnBeginLevel through the registry: an enemy placed
  behind a formation leader starts in formation.
*/
#include "game/enemy/zoxMorvaneAIBrain.h"

class zoxMorvaneAIBrainCommon : public zoxMorvaneAIBrain {
	ZOX_DECLARE_CLASS(zoxMorvaneAIBrainCommon)

public:
	// A quarter of a second in ticks (900/71): the least of the short
	// combat timers, which add up to eleven more whole ticks.
	static constexpr float QUARTER_SECOND_TICKS = 900.0f / 71.0f;
	static constexpr int32_t SHORT_TIMER_SPREAD = 12;
	// The names RegisterDelegateModes fills, in its order.
	static constexpr int32_t MODE_COUNT = 22;
	static const char* const MODE_NAMES[MODE_COUNT];

	void RegisterDelegateModes() override;
	void Init() override {}

	// The modes, all empty here.
	virtual void MODE_Player() {}
	virtual void MODE_FollowPath() {}
	virtual void MODE_Idle() {}
	virtual void MODE_Scan() {}
	virtual void MODE_MoveToTarget() {}
	virtual void MODE_Fire() {}
	virtual void MODE_DogFight() {}
	virtual void MODE_KillMine() {}
	virtual void MODE_Retreat() {}
	virtual void MODE_Formation() {}
	virtual void MODE_DeathCrashBurn() {}
	virtual void MODE_DeathPingOff() {}
	virtual void MODE_DeathPsycho() {}
	virtual void MODE_DeadInWater() {}
	virtual void MODE_Strafe() {}
	virtual void MODE_GetBehind() {}
	virtual void MODE_AvoidHoming() {}
	virtual void MODE_FindCover() {}
	virtual void MODE_Unload() {}
	virtual void MODE_BackOff() {}
	virtual void MODE_Stalk() {}
	virtual void MODE_Flock() {}

	// Raised by the enemy at level start: a led enemy takes its formation.
	void OnBeginLevel();

	void SetModePlayer();
	void SetModeFollowPath();
	void SetModeIdle();
	void SetModeScan();
	void SetModeMoveToTarget();
	void SetModeFire();
	void SetModeDogFight();
	void SetModeKillMine();
	void SetModeRetreat();
	void SetModeFormation();
	void SetModeDeathCrashBurn();
	void SetModeDeathPingOff();
	void SetModeDeathPsycho();
	void SetModeDeadInWater();
	void SetModeStrafe();
	void SetModeGetBehind();
	void SetModeAvoidHoming();
	void SetModeFindCover();
	void SetModeUnload();
	void SetModeBackOff();
	void SetModeStalk();
	void SetModeFlock();

protected:
	// 900/71 plus a whole 0 to 11: the short combat and look-around timers.
	static float ShortTimer();

private:
	void SelectMode(const char* name);
	void DropOwnerTarget();
	// The owner's "ai.scanTime" or "ai.idleTime" stretched by up to twice.
	float StretchedTime(float base) const;
};
