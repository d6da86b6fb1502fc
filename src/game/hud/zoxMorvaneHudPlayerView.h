#pragma once
/*
  zoxMorvaneHudPlayerView: what the HUD widgets read of a player besides its
  bike: the split-screen rectangle its view draws in, its current weapons
  (name, ammunition and its maximum, heat and charge), its orbiting guns,
  its power level, its bike's life state and its weapons slot by slot. Kept in one place so that the
  widgets do not depend on how the player record stores them.

  Until the weapon classes exist, zoxMorvaneHudPlayerView.cpp answers
  from the player's weapon lists (names and ammunition pools); the view
  rectangle, orbitals, power level and life state are the player's own.

  Threads: game thread.
*/
#include <cstdint>

class zoxPlayer;

namespace zoxMorvaneHudPlayerView {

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

// The player's rectangle in window pixels (origin top left): the one its
// UpdateViewport took; the whole window of windowWidth x windowHeight for a
// player without one (or none).
void ViewRect(const zoxPlayer* player, int32_t windowWidth, int32_t windowHeight, int32_t& x, int32_t& y,
	int32_t& width, int32_t& height);
// False without a current weapon.
bool CurrentPrimary(const zoxPlayer* player, weapon_s& weapon);
bool CurrentSecondary(const zoxPlayer* player, weapon_s& weapon);
// The weapon of slot slot (the definitions' selectSlot) when the slot has a
// definition and the player owns its weapon.
bool PrimarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon);
bool SecondarySlot(const zoxPlayer* player, int32_t slot, weapon_s& weapon);
// Makes the owned weapon of that slot the current one (nothing otherwise).
void SelectPrimary(zoxPlayer* player, int32_t slot);
void SelectSecondary(zoxPlayer* player, int32_t slot);
int32_t OrbitalCount(const zoxPlayer* player);
// Radians.
float OrbitalAngle(const zoxPlayer* player, int32_t orbital);
// 0-2.
int32_t PowerLevel(const zoxPlayer* player);
// The bike's life state: 0 alive, 3 dead and waiting for a button, 5 out of
// lives; -1 without a bike.
int32_t LifeState(const zoxPlayer* player);

}
