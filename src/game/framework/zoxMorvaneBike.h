#pragma once
/*
  zoxMorvaneBike: what the folders below the player see of a player's bike:
  its rider's index, team and weapons, the incoming missile's warning, a shake of the rider's view and the keys its rider
  holds, and the power-ups a pickup puts on it. The bike (game/player/zoxPuppet.h) is the one kind; the level,
  the scenery, the particles and the scene reach it through this base, and
  the game's local clients' and players' bikes through zoxGameLocal.

  Threads: game thread.
*/
#include "game/framework/zoxMorvaneObject.h"

#include <cstdint>

struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;

class zoxMorvaneBike : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneBike)

public:
	// Bike flag bits (m_dwShipFlags) of the power-ups; the bike has the rest.
	static constexpr uint32_t OBJFLAG_STEALTH = 0x1;
	static constexpr uint32_t OBJFLAG_INVULNERABLE = 0x100;

	// The rider's player index, -1 without a rider.
	virtual int32_t RiderId() const = 0;
	// The rider's team, -1 without a rider or outside the teams.
	virtual int32_t RiderTeam() const = 0;
	// A homing projectile closes in.
	virtual void AlertIncoming() = 0;
	// Shakes the rider's view for ticks, amount strong.
	virtual void Shake(float ticks, float amount) = 0;
	// When the rider holds a pickup of that number (a key), one is used up:
	// true; otherwise nothing changes.
	virtual bool UseKey(int32_t number) = 0;
	// What the rider fires: its current weapons as its record keeps them,
	// its power level and the primary's charge.
	struct riderWeapons_s {
		const primaryWeaponInfo_s* primary = nullptr;
		const secondaryWeaponInfo_s* secondary = nullptr;
		uint8_t powerLevel = 0;
		float charge = 0.0f;
	};
	// False, with nothing filled in, without a rider.
	virtual bool RiderWeapons(riderWeapons_s& out) const = 0;
	// Stealth or invulnerability for ticks; a time of 0 or less takes the default.
	virtual void SetStealth(float ticks) = 0;
	virtual void SetInvul(float ticks) = 0;
	// The rider's automap shows the whole level.
	virtual void RevealAutomap() = 0;
};
