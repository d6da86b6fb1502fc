// The brain's aiming and firing of its enemy's turret guns.
#include "game/enemy/zoxMorvaneAIBrain.h"

#include "game/enemy/zoxMorvaneAIBrainSpline.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxWeaponDefinitions.h"

#include <cmath>

namespace {

// The highest power level a gun fires at.
constexpr int32_t MAX_GUN_POWER = 2;

// Limits the level to 0 through 2 so that it can index the shot tables: -1 becomes 0 and 5 becomes
// 2.
int32_t GunPower(const enemyGunInfo_s& gun) {
	return gun.powerLevel < 0 ? 0 : (gun.powerLevel > MAX_GUN_POWER ? MAX_GUN_POWER : gun.powerLevel);
}

} // namespace

// Turns the gun towards the target by way of AimAtPosition, which answers in the brain's
// m_aimData, and copies the answer into the gun's aim angles and command bits. The owner, its
// enemy info and the gun's definition are used unchecked, so UpdateGuns tests them before calling.
void zoxMorvaneAIBrain::AimGun(zoxMorvaneEnemyGun& gun, const zoxMorvaneObject& target) {
	const zoxMorvaneEnemy* owner = m_pOwner.Get();
	const enemyInfo_s& info = *owner->EnemyInfo();
	const enemyGunInfo_s& definition = *gun.m_pGunInfo;
	// The aim position past the end of the list is the last one; none is the gun's own mount.
	const zoxArray<zoxVec3>& aims = info.gunAimPositions;
	const uint32_t index = gun.Index();
	const zoxVec3 mount = aims.Length() == 0 ? zoxVec3() : aims[index < aims.Length() ? index : aims.Length() - 1];
	const zoxVec3 origin = gun.m_worldMatrix.TransformVector(mount) + owner->m_vOrigin;
	// A gun with neither weapon keeps this point and aims with no lead.
	zoxVec3 point = target.m_vOrigin;
	if (const secondaryWeaponInfo_s* weapon = definition.secondaryWeapon) {
		point = LookAheadPosition(info.aiAnticipateMove, &target, target.m_vOrigin, origin, weapon->lookSpeed);
	} else if (const primaryWeaponInfo_s* weapon = definition.primaryWeapon) {
		// Power level 0 reads the first level's speed.
		const int32_t power = GunPower(definition);
		point = LookAheadPosition(info.aiAnticipateMove, &target, target.m_vOrigin, origin,
			weapon->lookSpeed[power < 1 ? 0 : power - 1]);
	}
	// The brain's own aim stays as it was.
	const aimData_s kept = m_aimData;
	// Only the part's turn counts: the aim origin already stands where it
	// should, and a model part's inverse also carries the part's place.
	zoxMatrix turn = gun.m_worldToLocal;
	turn.SetTranslation(zoxVec3());
	AimAtPosition(turn, point, origin);
	gun.m_fAimYaw = m_aimData.yaw;
	gun.m_fAimPitch = m_aimData.pitch;
	gun.m_dwCommandBits |= m_aimData.aimFlags;
	m_aimData = kept;
}

// Aims the guns at the owner's live target and fires them by one of two rules. A plain gun shoots
// when it is loaded, on target and in range. A burst gun is armed with a number of shots while on
// target, then spends them whether or not it still points there.
void zoxMorvaneAIBrain::UpdateGuns() {
	zoxMorvaneEnemy* owner = m_pOwner.Get();
	if (!owner || !owner->EnemyInfo()) {
		return;
	}
	zoxGameObject* targetObject = owner->GetTarget();
	if (!targetObject || !targetObject->InstanceOf(&zoxMorvaneObject::info) ||
		!static_cast<zoxMorvaneObject*>(targetObject)->m_bAlive) {
		return;
	}
	const zoxMorvaneObject& target = *static_cast<zoxMorvaneObject*>(targetObject);
	// A spline enemy's guns keep watch whether it sees the target or not.
	const bool sees = (m_flags & FLAG_SEES_TARGET) || InstanceOf(&zoxMorvaneAIBrainSpline::info);
	// Holding fire stops only the shots: the guns still turn, and a burst can still be armed and
	// then waits unspent.
	const bool holdFire = (owner->m_dwShipFlags & zoxMorvaneEnemy::OBJFLAG_HOLD_FIRE) != 0;
	for (zoxMorvaneEnemyGun& gun : owner->m_guns) {
		const uint32_t positions = gun.m_pFirePositions ? gun.m_pFirePositions->Length() : 0;
		if (!sees || positions == 0 || !gun.m_pGunInfo) {
			continue;
		}
		const enemyGunInfo_s& definition = *gun.m_pGunInfo;
		// An index past the list, such as 4 with two muzzles, falls back to the first.
		const firePosition_s& muzzle = (*gun.m_pFirePositions)[gun.m_dwFirePosition < positions ? gun.m_dwFirePosition : 0];
		const zoxVec3 firePoint = gun.m_worldMatrix.TransformVector(muzzle.position) + gun.m_vOrigin;
		zoxVec3 fireDirection = gun.m_worldMatrix.TransformVector(muzzle.direction);
		// Auto aim sends the shot from the muzzle at the target's present position, not at the led
		// point AimGun uses.
		if (definition.bAutoAim) {
			fireDirection = target.m_vOrigin - firePoint;
		}
		if (fireDirection.UnitSq() > 0.0f) {
			fireDirection.Normalize();
		}
		AimGun(gun, target);
		const float burstAngle = definition.burstAngle;
		const bool burstGun = definition.burstMasterCount != 0;
		const bool onTarget = std::fabs(gun.m_fAimYaw) <= burstAngle && std::fabs(gun.m_fAimPitch) <= burstAngle;
		bool fire = false;
		if (burstGun && gun.m_dwBurstShots > 0) {
			// A burst sweeps on the way it began.
			gun.m_dwCommandBits &= ~(zoxMorvaneEnemyGun::AIM_YAW_POSITIVE | zoxMorvaneEnemyGun::AIM_YAW_NEGATIVE);
			gun.m_dwCommandBits |= gun.m_fSweepYaw < 0.0f ? zoxMorvaneEnemyGun::AIM_YAW_NEGATIVE
			                                              : zoxMorvaneEnemyGun::AIM_YAW_POSITIVE;
			// The reload timer must be exactly zero, so whatever counts it down has to stop there.
			fire = !holdFire && gun.m_fReloadTime == 0.0f;
		} else if (!burstGun) {
			// A range of 0 means no limit. Otherwise squares are compared, measured from the
			// enemy's origin: with range 100, a target 99 away passes (9801 < 10000) and one 100
			// away does not.
			fire = gun.m_fReloadTime == 0.0f && onTarget && !holdFire &&
				(definition.range == 0.0f ||
					(target.m_vOrigin - owner->m_vOrigin).UnitSq() < definition.range * definition.range);
		}
		if (fire) {
			const zoxQuat rotation = fireDirection.ToQuat();
			OnGunFire();
			if (const primaryWeaponInfo_s* weapon = definition.primaryWeapon) {
				owner->m_pLastPrimary = weapon;
				const int32_t power = GunPower(definition);
				owner->SpawnShot(weapon->particle1[power], firePoint, rotation, zoxMorvaneEnemy::PRIMARY_SHOT_FLAGS);
				owner->SpawnShot(weapon->particle2[power], firePoint, rotation, zoxMorvaneEnemy::PRIMARY_SHOT_FLAGS);
			} else if (const secondaryWeaponInfo_s* weapon = definition.secondaryWeapon) {
				owner->m_pLastSecondary = weapon;
				owner->SpawnShot(weapon->particle1, firePoint, rotation, zoxMorvaneEnemy::SECONDARY_SHOT_FLAGS);
				owner->SpawnShot(weapon->particle2, firePoint, rotation, zoxMorvaneEnemy::SECONDARY_SHOT_FLAGS);
			}
			gun.m_dwFirePosition = gun.m_dwFirePosition + 1 < positions ? gun.m_dwFirePosition + 1 : 0;
			gun.m_fReloadTime = definition.reloadTime;
			if (burstGun && gun.m_dwBurstShots > 0) {
				--gun.m_dwBurstShots;
			}
		}
		if (burstGun && gun.m_dwBurstShots == 0) {
			AimGun(gun, target);
			// Arms a burst, whose first shot can leave on the next call at the earliest. A count
			// of 3 gives three shots, each waiting for the reload; a negative count gives none.
			// The burst timer is set as the burst begins, not after its last shot.
			if (gun.m_fBurstTime == 0.0f && std::fabs(gun.m_fAimYaw) <= burstAngle &&
				std::fabs(gun.m_fAimPitch) <= burstAngle) {
				gun.m_dwBurstShots = static_cast<uint32_t>(definition.burstMasterCount > 0 ? definition.burstMasterCount : 0);
				gun.m_fBurstTime = definition.burstMasterTime;
				gun.m_fSweepYaw = gun.m_fAimYaw;
			}
		}
	}
}
