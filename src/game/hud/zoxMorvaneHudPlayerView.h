#pragma once
/*
  zoxMorvaneHudPlayerView: what the HUD widgets read of a player besides its
  bike: the split-screen rectangle its view draws in, its current weapons
  (name, ammunition and its maximum, heat and charge), its orbiting guns,
  its power level, its bike's life state and its weapons slot by slot. Kept in one place so that the
  widgets do not depend on how the player record stores them.

  Each answer comes from the rider (zoxMorvaneHudRider.h); a null rider
  answers as a player without weapons, orbitals or bike.

  Threads: game thread.
*/
#include "game/hud/zoxMorvaneHudRider.h"

#include <cstdint>

namespace zoxMorvaneHudPlayerView {

using weapon_s = zoxMorvaneHudRider::weapon_s;

// The rider of player id, and of local client slot local (the players'
// own, zoxMorvanePlayers.h); null without one.
zoxMorvaneHudRider* Rider(int32_t id);
zoxMorvaneHudRider* ClientRider(int32_t local);

// The player's rectangle in window pixels (origin top left): the one its
// view update took; the whole window of windowWidth x windowHeight for a
// player without one (or none).
void ViewRect(const zoxMorvaneHudRider* player, int32_t windowWidth, int32_t windowHeight, int32_t& x, int32_t& y,
	int32_t& width, int32_t& height);
// False without a current weapon.
bool CurrentPrimary(const zoxMorvaneHudRider* player, weapon_s& weapon);
bool CurrentSecondary(const zoxMorvaneHudRider* player, weapon_s& weapon);
// The weapon of slot slot (the definitions' selectSlot) when the slot has a
// definition and the player owns its weapon.
bool PrimarySlot(const zoxMorvaneHudRider* player, int32_t slot, weapon_s& weapon);
bool SecondarySlot(const zoxMorvaneHudRider* player, int32_t slot, weapon_s& weapon);
// Makes the owned weapon of that slot the current one (nothing otherwise).
void SelectPrimary(zoxMorvaneHudRider* player, int32_t slot);
void SelectSecondary(zoxMorvaneHudRider* player, int32_t slot);
int32_t OrbitalCount(const zoxMorvaneHudRider* player);
// Radians.
float OrbitalAngle(const zoxMorvaneHudRider* player, int32_t orbital);
// 0-2.
int32_t PowerLevel(const zoxMorvaneHudRider* player);
// The bike's life state: 0 alive, 3 dead and waiting for a button, 5 out of
// lives; -1 without a bike.
int32_t LifeState(const zoxMorvaneHudRider* player);

}
