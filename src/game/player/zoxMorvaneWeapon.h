#pragma once
/*
  The player's weapons: one primary slot object per primary selection slot,
  one secondary slot object per secondary slot, and the orbiting guns.

  A primary weapon draws on the player's shared ammunition: every primary
  naming the same ammunition pool ("ammoDefinition") counts down the same
  entry of the player's m_ammo map (m_pAmmo points at it; the map's nodes
  never move). A secondary weapon keeps its own count; an orbital keeps its
  own count on top of the pool it shares.

  Firing: a shot waits out its refire delay (lowered by 71/60 per tick),
  pays the cost of its power level (scaled in multiplayer, waived by the
  infinite-ammunition flag and, for primaries and orbitals, by the golden
  power cell), and spawns particle_1, particle_2, both or the other of the
  two (alternate fire) through the particle manager. A charge weapon gains
  charge while its button is held and fires on release at the level its
  charge reached, pushing the bike back. Primaries heat up per particle; at
  100 they overheat and stay silent until cooled to 0. A default weapon out
  of ammunition still fires, at level 0 and four times slower; the shot that
  empties a pool cycles to the next usable weapon and blocks the button
  until it is released.

  Cheat variants: with the game's cheat flag of the kind set, a weapon fires
  the definition its cheat offset (1 or 2) names.

  Save: each slot is a nested archive of the player's weapon archives.

  Threads: game thread.
*/
#include "framework/zoxRefCountPtr.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxParticle;
class zoxPlayer;
class zoxPuppet;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

class zoxMorvaneWeaponBase {
public:
	enum weaponType_e : int32_t {
		WEAPON_PRIMARY = 0,
		WEAPON_SECONDARY = 1,
	};

	// Per tick: cooling and the refire delay.
	virtual void Update() = 0;
	// One attempt to fire.
	virtual void FireWeapon() = 0;
	virtual const char* GetName() const = 0;
	virtual int32_t Ammo() const = 0;

protected:
	~zoxMorvaneWeaponBase() = default;
};

class zoxMorvanePrimaryWeapon : public zoxMorvaneWeaponBase {
public:
	// Refire delays fall by this per tick.
	static constexpr float REFIRE_STEP = 1.1833333f;
	static constexpr float OVERHEAT_LIMIT = 100.0f;
	static constexpr float MAX_CHARGE = 100.0f;
	// Below this a released charge fires as a plain shot.
	static constexpr float MIN_CHARGE = 10.0f;
	// A default weapon out of ammunition refires this much slower.
	static constexpr float DRY_DELAY_FACTOR = 4.0f;
	static constexpr int32_t OVERHEAT_MESSAGE_TIME = 300;
	static constexpr const char* OVERHEAT_MESSAGE = "$LASER_OVERHEATED";

	void Update() override;
	void FireWeapon() override;
	const char* GetName() const override;
	int32_t Ammo() const override;

	// An owned slot of owner for the definition, on the pool entry (may be null).
	void Setup(zoxPlayer* owner, const primaryWeaponInfo_s* info, int32_t* ammo);
	// The definition to fire: a cheat variant while the primary cheat flag is set.
	const primaryWeaponInfo_s* GetInfoToUse();
	void LookupCheatWeapons();
	void IncCheatOffset() { m_cheatOffset = (m_cheatOffset + 1) % 3; }
	// Heat of one particle fired at level.
	void Overheat(int32_t level);
	zoxPuppet* Bike() const;

	void Serialize(zoxArchive& archive);
	// The owner from the stored local slot (loader when the slot names no
	// local player), the definition by name; the pool entry is created in
	// the owner's map and takes the stored count.
	void Deserialize(zoxArchive& archive, zoxPlayer* loader);

	float m_refireDelay = 0.0f;
	uint8_t m_fireMode = 0;
	zoxPlayer* m_pPlayer = nullptr;
	weaponType_e m_weaponType = WEAPON_PRIMARY;
	bool m_bOwned = false;
	const primaryWeaponInfo_s* m_pInfo = nullptr;
	const primaryWeaponInfo_s* m_pCheatInfo[2] = {nullptr, nullptr};
	zoxVec3 m_fireOffset;
	float m_charge = 0.0f;
	float m_heat = 0.0f;
	bool m_bOverheated = false;
	int32_t m_cheatOffset = 0;
	int32_t* m_pAmmo = nullptr;
};

class zoxMorvaneSecondaryWeapon : public zoxMorvaneWeaponBase {
public:
	void Update() override;
	void FireWeapon() override;
	const char* GetName() const override;
	int32_t Ammo() const override { return m_ammo; }

	void Setup(zoxPlayer* owner, const secondaryWeaponInfo_s* info, int32_t ammo);
	const secondaryWeaponInfo_s* GetInfoToUse();
	void LookupCheatWeapons();
	void IncCheatOffset() { m_cheatOffset = (m_cheatOffset + 1) % 3; }
	zoxPuppet* Bike() const;

	void Serialize(zoxArchive& archive);
	void Deserialize(zoxArchive& archive, zoxPlayer* loader);

	float m_refireDelay = 0.0f;
	uint8_t m_fireMode = 0;
	zoxPlayer* m_pPlayer = nullptr;
	weaponType_e m_weaponType = WEAPON_SECONDARY;
	bool m_bOwned = false;
	const secondaryWeaponInfo_s* m_pInfo = nullptr;
	const secondaryWeaponInfo_s* m_pCheatInfo[2] = {nullptr, nullptr};
	int32_t m_ammo = 0;
	int32_t m_cheatOffset = 0;
};

class zoxMorvaneOrbitalWeapon : public zoxMorvanePrimaryWeapon {
public:
	// The gun circles the bike at this distance, one turn per 60 ticks.
	static constexpr float RADIUS = 64.0f;
	static constexpr float ANGLE_STEP = 0.10471976f;
	// Own ammunition of an orbital whose definition has no pool.
	static constexpr int32_t DEFAULT_AMMO = 100;

	// Copies share the satellite (the player's list moves its guns by copy);
	// the list takes a gun's satellite out of play before it lets the gun go.
	zoxMorvaneOrbitalWeapon();
	zoxMorvaneOrbitalWeapon(const zoxMorvaneOrbitalWeapon& other);
	zoxMorvaneOrbitalWeapon& operator=(const zoxMorvaneOrbitalWeapon& other);
	virtual ~zoxMorvaneOrbitalWeapon();
	void RemoveSatellite();

	void Update() override;
	void FireWeapon() override;
	const primaryWeaponInfo_s* WeaponInfo() const { return m_pInfo; }

	void Serialize(zoxArchive& archive);
	void Deserialize(zoxArchive& archive, zoxPlayer* loader);

	float m_angle = 0.0f;
	zoxRefCountPtr<zoxParticle> m_pParticle;
	int32_t m_ammo = DEFAULT_AMMO;
};
