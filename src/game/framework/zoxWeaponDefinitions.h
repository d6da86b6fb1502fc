#pragma once
/*
  The weapon definitions: what can shoot. Four named-block tables, loaded at
  "OnGameStart" (see zoxDefinitionTable.h):
  - zoxPrimaryWeaponDefinition (g_cPrimWeaponInfo): ammunition pools from
    "defs/primaryAmmoInfo.txt", read first, then the primary weapons from
    "defs/primaryWeaponInfo.txt", each with three power levels (keys
    "<key>_level1" to "_level3"), its pool, its selection slot and its cheat
    variants;
  - zoxSecondaryWeaponDefinition (g_cSecondaryWeaponInfo): missiles and
    mines from "defs/secondaryWeaponInfo.txt";
  - zoxEnemyGunDefinition (g_cEnemyGuns): the turret guns of enemies from
    "defs/enemyGuns.txt"; reload and burst times are divided by 71/60, the
    angle offsets turned from degrees into radians; a gun's weapons are
    found by name on its first lookup;
  - zoxFirePositionDefinition (g_cFirePosDefs): sets of muzzle positions and
    directions from "defs/firePos.txt" ("pos_<i>" and "dir_<i>" paired, as
    many as the shorter list).

  What the player reads is a weapon's "displayName", a text key translated
  when shown; the block's name is the weapon's identifier (saves, icons,
  cheats) and stands in for a weapon without one.

  Selection slots: the first weapon of a slot in file order keeps it; the
  highest slot used sizes the weapon selector. Weapons are also found by
  their numeric "weaponID" and by "bDefault", searching the table in bucket
  order (the first match wins; file order plays no part).

  A weapon pointer is saved by name (one nested archive holding the name)
  and found again by name when read: a name that no longer exists reads as
  null, an empty name leaves the pointer alone.

  Threads: see zoxDefinitionTable.h; the enemy guns' first lookup fills two
  pointers, which relies on the game and menu threads never running at once.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;

// An ammunition pool that primary weapons draw from.
struct primaryAmmoInfo_s {
	zoxStr name;
	int32_t maximum = 0;   // "max", default 1000: most a player holds
	int32_t perPod = 0;    // "perPod", default 500: one pod's amount
};

struct primaryWeaponInfo_s {
	static constexpr int32_t LEVELS = 3;
	// Per power level, index 0 for level 1.
	int32_t fireDelay[LEVELS] = {};       // "fireDelay_level<n>"
	uint32_t ammoCount[LEVELS] = {};      // "ammoCount_level<n>": used per shot
	float damage[LEVELS] = {};            // "damage_level<n>"
	float lookSpeed[LEVELS] = {};         // "lookSpeed_level<n>": projectile speed for aiming ahead
	int32_t fireType[LEVELS] = {};        // "fireType_level<n>": 3 is charged
	zoxStr particle1[LEVELS];             // "particle_1_level<n>"
	zoxStr particle2[LEVELS];             // "particle_2_level<n>"
	float chargeFreq[LEVELS] = {};        // "chargeFreq_level<n>"
	float chargeRate[LEVELS] = {};        // "chargeRate_level<n>": charge stops at 100
	primaryAmmoInfo_s* ammo = nullptr;    // the pool "ammoDefinition" names, or null
	int32_t chargeSfx = 0;                // "charge_sfx", default -1 (none)
	bool bDefault = false;                // "bDefault": given by default
	bool bLaserBehavior = false;          // "bLaserBehavior"
	uint32_t weaponID = 0;                // "weaponID": id used by models, spot effects, particles
	zoxStr bikeCompPrefix;                // "bikeCompPrefix": announcer line
	float mpAmmoConsumptionFactor = 0.0f; // "MPAmmoConsumptionFactor", default 1
	float collisionRadius = 0.0f;         // "collisionRadius", default 1
	signed char selectSlot = 0;           // "selectSlot", default -1 (no slot)
	zoxStr cheatWeapon1;                  // "cheatWeapon1": a weapon of this table
	zoxStr cheatWeapon2;                  // "cheatWeapon2"
	zoxColor superNashramColor;           // "superNashramColor", white when absent
	float overheatAmount = 0.0f;          // "overheatAmount": heat per shot
	float cooldownSpeed = 0.0f;           // "cooldownSpeed": heat lost per tick
	float minAIDistance = 0.0f;           // "minAIDistance"
	float accuracyAngle = 0.0f;           // "accuracyAngle"
	int32_t collisionType = 0;            // "collisionType", changed only when present
	zoxStr name;
	zoxStr displayName;                   // "displayName": a "$" key; the name when absent
};

// Bits of secondaryWeaponInfo_s::flags.
enum secondaryWeaponFlags_e : uint16_t {
	SECONDARY_CAN_BE_SHOT = 0x1,      // "bCanBeShot"
	SECONDARY_CAN_BE_TARGETED = 0x2,  // "bCanBeTargeted"
	SECONDARY_NO_INCOMING = 0x4,      // "bNoIncoming"
};

struct secondaryWeaponInfo_s {
	int32_t weaponClass = 0;       // "weaponClass", changed only when present
	int32_t fireType = 0;          // "fireType", changed only when present
	float size = 0.0f;             // "size"
	int32_t fireDelay = 0;         // "fireDelay"
	int32_t viewCone = 0;          // "viewCone"
	int32_t maxAmmo = 0;           // "maxAmmo"
	int32_t ammoConsumption = 0;   // "ammoConsumption"
	bool bDefault = false;         // "bDefault"
	bool bTargetingHud = false;    // "bTargetingHud"
	int32_t initialAmmo = 0;       // "initialAmmo"
	float shield = 0.0f;           // "shield" of the projectile
	float damage = 0.0f;           // "damage"
	float lookSpeed = 0.0f;        // "lookSpeed"
	float collideRadius = 0.0f;    // "collideRadius"
	uint16_t flags = 0;            // secondaryWeaponFlags_e, each changed only when its key is present
	zoxStr particle1;              // "particle_1"
	zoxStr particle2;              // "particle_2"
	zoxStr name;
	uint32_t weaponID = 0;         // "weaponID"
	zoxStr bikeCompPrefix;         // "bikeCompPrefix"
	signed char selectSlot = 0;    // "selectSlot", default -1
	zoxStr cheatWeapon1;           // "cheatWeapon1"
	zoxStr cheatWeapon2;           // "cheatWeapon2"
	zoxStr displayName;            // "displayName": a "$" key; the name when absent
};

// A turret gun of an enemy.
struct enemyGunInfo_s {
	zoxStr name;
	float maxSpeedTurn = 0.0f;          // "maxSpeed.turn", default 1
	float accelerationTurn = 0.0f;      // "acceleration.turn", default 1
	float deaccelerationTurn = 0.0f;    // "deacceleration.turn", default 1
	float reloadTime = 0.0f;            // "reloadTime", divided by 71/60
	float burstMasterTime = 0.0f;       // "burstMasterTime", divided by 71/60
	int32_t burstMasterCount = 0;       // "burstMasterCount": shots per burst
	float burstAngle = 0.0f;            // "burstAngle"
	float xRotMin = 0.0f;               // "xRotMin", degrees; 0 and 0: no limit
	float xRotMax = 0.0f;               // "xRotMax"
	float yRotMin = 0.0f;               // "yRotMin"
	float yRotMax = 0.0f;               // "yRotMax"
	float range = 0.0f;                 // "range"
	float baseAngleOffset = 0.0f;       // "baseAngleOffset", degrees read, radians kept
	float turretAngleOffset = 0.0f;     // "turretAngleOffset", degrees read, radians kept
	int32_t powerLevel = 0;             // "powerLevel"
	zoxStr primaryWeaponDef;            // "primaryWeaponDef"
	zoxStr secondaryWeaponDef;          // "secondaryWeaponDef"
	bool bPreciseRotation = false;      // "bPreciseRotation"
	bool bAutoAim = false;              // "bAutoAim"
	primaryWeaponInfo_s* primaryWeapon = nullptr;      // found on the first lookup
	secondaryWeaponInfo_s* secondaryWeapon = nullptr;  // found on the first lookup
	bool bResolved = false;
};

struct firePosition_s {
	zoxVec3 position;
	zoxVec3 direction;
};

using firePositionSet_t = zoxStaticArray<firePosition_s, 16>;

class zoxPrimaryWeaponDefinition {
public:
	zoxPrimaryWeaponDefinition();
	zoxPrimaryWeaponDefinition(const zoxPrimaryWeaponDefinition&) = delete;
	zoxPrimaryWeaponDefinition& operator=(const zoxPrimaryWeaponDefinition&) = delete;

	void OnGameStart();
	void InitPrimaryAmmoInfo();
	void InitPrimaryWeaponInfo();
	void Clear();

	zoxTMap<primaryWeaponInfo_s, zoxStr, const char*> m_weapons;
	zoxTMap<primaryAmmoInfo_s, zoxStr, const char*> m_ammo;
	zoxTMap<primaryWeaponInfo_s*, signed char> m_slots;
	signed char m_highestSlot = 0;
};

class zoxSecondaryWeaponDefinition {
public:
	zoxSecondaryWeaponDefinition();
	zoxSecondaryWeaponDefinition(const zoxSecondaryWeaponDefinition&) = delete;
	zoxSecondaryWeaponDefinition& operator=(const zoxSecondaryWeaponDefinition&) = delete;

	void OnGameStart();
	void InitSecondaryWeaponInfo();
	void Clear();

	zoxTMap<secondaryWeaponInfo_s, zoxStr, const char*> m_weapons;
	zoxTMap<secondaryWeaponInfo_s*, signed char> m_slots;
	signed char m_highestSlot = 0;
};

class zoxEnemyGunDefinition {
public:
	zoxEnemyGunDefinition();
	zoxEnemyGunDefinition(const zoxEnemyGunDefinition&) = delete;
	zoxEnemyGunDefinition& operator=(const zoxEnemyGunDefinition&) = delete;

	void OnGameStart();
	void Clear() { m_guns.Empty(); }

	zoxTMap<enemyGunInfo_s, zoxStr, const char*> m_guns;
};

class zoxFirePositionDefinition {
public:
	zoxFirePositionDefinition();
	zoxFirePositionDefinition(const zoxFirePositionDefinition&) = delete;
	zoxFirePositionDefinition& operator=(const zoxFirePositionDefinition&) = delete;

	void OnGameStart();
	void Clear() { m_sets.Empty(); }

	zoxTMap<firePositionSet_t, zoxStr, const char*> m_sets;
};

extern zoxPrimaryWeaponDefinition g_cPrimWeaponInfo;
extern zoxSecondaryWeaponDefinition g_cSecondaryWeaponInfo;
extern zoxEnemyGunDefinition g_cEnemyGuns;
extern zoxFirePositionDefinition g_cFirePosDefs;

// Weapon pointers in saves: by name.
zoxArchive& operator<<=(zoxArchive& archive, primaryWeaponInfo_s*& weapon);
zoxArchive& operator<<=(zoxArchive& archive, const primaryWeaponInfo_s*& weapon);
zoxArchive& operator<<=(zoxArchive& archive, secondaryWeaponInfo_s*& weapon);
zoxArchive& operator<<=(zoxArchive& archive, const secondaryWeaponInfo_s*& weapon);
primaryWeaponInfo_s*& operator>>=(primaryWeaponInfo_s*& weapon, zoxArchive& archive);
const primaryWeaponInfo_s*& operator>>=(const primaryWeaponInfo_s*& weapon, zoxArchive& archive);
secondaryWeaponInfo_s*& operator>>=(secondaryWeaponInfo_s*& weapon, zoxArchive& archive);
const secondaryWeaponInfo_s*& operator>>=(const secondaryWeaponInfo_s*& weapon, zoxArchive& archive);
