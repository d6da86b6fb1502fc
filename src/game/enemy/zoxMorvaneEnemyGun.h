#pragma once
/*
  zoxMorvaneEnemyGun: one turret gun of an enemy, built from the enemy
  definition's gun list. In its least form until the guns themselves exist:
  its owner and index, the aim angles the brain gives it each tick (the
  enemy zeroes them first), the angles it has turned to, which the enemy
  copies onto its turret components, and its reload and burst countdowns,
  which its update runs down by one a tick. It neither turns towards its
  aim nor fires yet.

  Saved as one nested archive per gun; the owner as an object id.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneEnemy;

class zoxMorvaneEnemyGun {
public:
	void Init(zoxMorvaneEnemy* owner, int32_t index);
	// One tick: the countdowns.
	void Update();
	// Turns the gun by its aim; the guns that turn come later.
	void Rotate() {}

	zoxRefCountPtr<zoxMorvaneEnemy> m_pOwner;
	int32_t m_iIndex = 0;
	float m_fAimYaw = 0.0f;
	float m_fAimPitch = 0.0f;
	float m_fYawAngle = 0.0f;
	float m_fPitchAngle = 0.0f;
	float m_fReloadTime = 0.0f;
	float m_fBurstTime = 0.0f;
};

zoxArchive& operator<<=(zoxArchive& archive, const zoxMorvaneEnemyGun& gun);
bool operator>>=(zoxMorvaneEnemyGun& gun, zoxArchive& archive);
