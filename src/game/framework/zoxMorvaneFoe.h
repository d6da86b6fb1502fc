#pragma once
/*
  zoxMorvaneFoe: what the folders below the enemies see of one: an object
  bikes fight, which may be targetable, is hit by a segment of its own
  shape, hears the missiles and mines coming at it, fires shots whose
  weapons the shots ask for, and has a name for the HUD's boss bar. The
  enemy is the one kind; the particles, the level's ray test, the scene's
  debug shapes, the HUD and the bike reach it through this base only.

  Threads: game thread.
*/
#include "framework/zoxStaticArray.h"
#include "game/framework/zoxMorvaneObject.h"

#include <cstdint>

class zoxGameObject;
struct firePosition_s;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct weaponCollisionInfo_s;

class zoxMorvaneFoe : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneFoe)

public:
	using firePositions_t = zoxStaticArray<firePosition_s, 16>;

	// Bikes may target it and shots may hit it.
	virtual bool Targetable() const = 0;
	// The segment start..end against its shape; blocks is false when a part
	// that lets shots pass was struck; weapon may be null.
	virtual bool Raytrace(const zoxVec3& start, const zoxVec3& end, zoxVec3* hitPoint, zoxVec3* hitNormal,
		bool* blocks, weaponCollisionInfo_s* weapon) = 0;
	// A homing projectile at position is aimed at it.
	virtual void MissileIncoming(const zoxVec3& position) = 0;
	// A mine this near (squared distance).
	virtual void ReactToMine(zoxGameObject* mine, float distanceSquared) = 0;
	// The weapons its newest shots are of (null: none).
	virtual const primaryWeaponInfo_s* ShotPrimary() const = 0;
	virtual const secondaryWeaponInfo_s* ShotSecondary() const = 0;
	// One of its shots was shot down at position in group.
	virtual void ShotDownAt(const zoxVec3& position, uint32_t group) {}
	// The "$" key of its name on the boss bar, null for the generic one.
	virtual const char* DisplayName() const { return nullptr; }
	// Its fire positions: the main list and the alternate left and right
	// ones, each null when it has none.
	struct firePositionLists_s {
		const firePositions_t* main = nullptr;
		const firePositions_t* left = nullptr;
		const firePositions_t* right = nullptr;
	};
	virtual firePositionLists_s FirePositions() const { return {}; }
};
