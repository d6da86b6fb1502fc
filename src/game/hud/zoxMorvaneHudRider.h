#pragma once
/*
  zoxMorvaneHudRider: what the HUD's widgets read of a player and its bike,
  and the two things they change (the weapon a wheel selects, the player's
  plain pointers to a widget that goes). The player record sits above the
  HUD and builds its widgets, handing itself in as their rider; the widgets
  know it only through this interface.

  Widgets that look past their own rider (the scoreboard, the trackers, the
  map) find the others by player index or local client slot through
  zoxMorvaneHudPlayerView, which asks the players (zoxMorvanePlayers.h).

  The bike is handed out as the framework's zoxMorvaneBike (its place,
  group, shield, hull and flags are the object's); what only the player's
  bike keeps (its life state, its state word, being in play) is answered
  here. The bit constants below are the bike's own, checked against it
  where the players implement this interface.

  Threads: game thread.
*/
#include <cstdint>

class zoxMorvaneBike;
class zoxMorvaneHudTopMsg;
class zoxMorvaneHudTriggerMsg;
class zoxStr;

class zoxMorvaneHudRider {
public:
	// Bits of the bike's state word (HudBikeState).
	static constexpr uint32_t BIKE_STATE_AUTOMAP = 0x2000;
	static constexpr uint32_t BIKE_STATE_REAR_VIEW = 0x8000;
	// Bits of the bike's object flags (m_dwShipFlags).
	static constexpr uint32_t BIKE_FLAG_STEALTH = 0x1;
	static constexpr uint32_t BIKE_FLAG_INVULNERABLE = 0x100;
	static constexpr uint32_t BIKE_FLAG_GOLDEN_POWER_CELL = 0x4000;

	// One weapon as the widgets show it.
	struct weapon_s {
		// The definition's identifier, and the text key the player reads.
		const char* name = "";
		const char* displayName = "";
		int32_t ammo = 0;
		int32_t maxAmmo = 0;
		float heat = 0.0f;
		float charge = 0.0f;
		// From the weapon's definition (false and 0 without one).
		bool isDefault = false;
		bool targetingHud = false;
		int32_t weaponClass = 0;
	};

	// The player's index among the game's players.
	virtual int32_t HudPlayerId() const = 0;
	// Taking part in the game (a joined peer or a local player).
	virtual bool HudPresent() const = 0;
	// -1 without a team; not range-tested.
	virtual int32_t HudTeam() const = 0;
	virtual int32_t HudKills() const = 0;
	virtual const zoxStr& HudName() const = 0;
	virtual float HudNitro() const = 0;

	// The split-screen rectangle the player's last view update took, in
	// window pixels; all 0 before one.
	virtual void HudViewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const = 0;
	// Takes the rectangle of the player's local slot afresh.
	virtual void HudUpdateView() = 0;

	// False without a current weapon.
	virtual bool HudCurrentPrimary(weapon_s& weapon) const = 0;
	virtual bool HudCurrentSecondary(weapon_s& weapon) const = 0;
	// The weapon of a select slot when the slot has a definition and the
	// player owns its weapon.
	virtual bool HudPrimarySlot(int32_t slot, weapon_s& weapon) const = 0;
	virtual bool HudSecondarySlot(int32_t slot, weapon_s& weapon) const = 0;
	// Makes the owned weapon of that slot the current one (nothing otherwise).
	virtual void HudSelectPrimary(int32_t slot) = 0;
	virtual void HudSelectSecondary(int32_t slot) = 0;
	virtual int32_t HudOrbitalCount() const = 0;
	// Radians; 0 for an orbital the player does not have.
	virtual float HudOrbitalAngle(int32_t orbital) const = 0;
	// 0-2.
	virtual int32_t HudPowerLevel() const = 0;

	// Null without a bike.
	virtual zoxMorvaneBike* HudBike() const = 0;
	// The bike's life state: 0 alive, 3 dead and waiting for a button, 5 out
	// of lives; -1 without a bike.
	virtual int32_t HudLifeState() const = 0;
	// The bike's state word (BIKE_STATE_ bits); 0 without a bike.
	virtual uint32_t HudBikeState() const = 0;
	// The bike is in play; false without one.
	virtual bool HudBikeInPlay() const = 0;

	// The widget goes: the player lets go of its plain pointer to it, when
	// it holds that one.
	virtual void HudForget(const zoxMorvaneHudTopMsg* widget) = 0;
	virtual void HudForget(const zoxMorvaneHudTriggerMsg* widget) = 0;

protected:
	~zoxMorvaneHudRider() = default;
};
