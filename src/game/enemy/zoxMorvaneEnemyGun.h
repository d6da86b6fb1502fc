#pragma once
/*
  zoxMorvaneEnemyGun: one turret gun of an enemy, a plain record in the
  enemy's gun array. Its definition and fire positions come from the enemy
  definition's lists by the gun's index (the last entry serves a gun past
  the end of a list). Each active tick the enemy calls Update (countdowns,
  and the gun's place: its turret component's frame, else the enemy's);
  the brain then sets the aim angles and aim bits and fires (UpdateGuns);
  while the brain is awake the enemy turns the gun (CarryOutMovementCommands
  or, for a precise gun, CarryOutPreciseMovementCommands) and copies its
  angles onto the turret parts.

  Turning: the accelerated turn nudges the rates towards the aim by
  acceleration x top speed and damps them by the deceleration after the
  step; the precise turn takes the aim, clamped to half the top speed, as
  this tick's rate and stops after it. Yaw and pitch are held normalised to
  one turn and clamped to the definition's limits (0 and 0: free).

  Saved as one nested archive; the owner as an object id resolved after
  the load. A save's gun whose definition the game lacks is refused, and
  the enemy drops it.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneComponent;
class zoxMorvaneEnemy;
struct enemyGunInfo_s;
struct firePosition_s;

class zoxMorvaneEnemyGun {
public:
	// The aim bits of the command word.
	static constexpr uint32_t AIM_YAW_POSITIVE = 0x40;
	static constexpr uint32_t AIM_YAW_NEGATIVE = 0x80;
	static constexpr uint32_t AIM_PITCH_POSITIVE = 0x100;
	static constexpr uint32_t AIM_PITCH_NEGATIVE = 0x200;
	// The first save version that carries the owner's enemy index (1.4.0 and older do not).
	static constexpr uint32_t OWNER_INDEX_VERSION = 0x10400;

	void Init(zoxMorvaneEnemy* enemy, uint32_t index);
	// One tick: command bits cleared, countdowns, the owner found again by
	// its index when it is missing, and the gun's place.
	void Update();
	zoxMorvaneComponent* GetGunComponent() const;
	zoxMorvaneComponent* GetBaseComponent() const;
	void CarryOutMovementCommands();
	void CarryOutPreciseMovementCommands();
	void Rotate(bool damp);

	uint32_t Index() const { return index2 / 2; }

	zoxRefCountPtr<zoxMorvaneEnemy> m_pOwner;
	uint32_t m_dwCommandBits = 0;
	// Degrees.
	float m_fAimYaw = 0.0f;
	float m_fAimPitch = 0.0f;
	// Degrees per tick.
	float m_fYawRate = 0.0f;
	float m_fPitchRate = 0.0f;
	zoxVec3 m_vOrigin;
	// Radians, normalised.
	zoxAngle m_yawAngle;
	zoxAngle m_pitchAngle;
	float m_fBurstTime = 0.0f;
	uint32_t m_dwBurstShots = 0;
	uint32_t m_dwFirePosition = 0;
	float m_fReloadTime = 0.0f;
	// Degrees: the yaw at the burst's start; its sign is the sweep's way.
	float m_fSweepYaw = 0.0f;
	uint32_t index2 = 0;
	const enemyGunInfo_s* m_pGunInfo = nullptr;
	zoxMatrix m_worldMatrix;
	zoxMatrix m_worldToLocal;
	const zoxStaticArray<firePosition_s, 16>* m_pFirePositions = nullptr;
	zoxStr m_firePositionName;
	int32_t m_iOwnerIndex = 0;
};

zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneEnemyGun& gun);
// False, with a warning, when the gun's definition is unknown: nothing is
// then registered for the load to resolve.
bool operator>>=(zoxMorvaneEnemyGun& gun, zoxArchive& archive);
