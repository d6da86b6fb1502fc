#pragma once
/*
  zoxMorvanePlayers: what the framework and the HUD ask of the game's
  players without taking the player's own header: a new player record, the
  players' pickup counters, the skin local client 0's player rides, and
  the players as the HUD's widgets read them.

  Threads: game thread.
*/
#include <cstdint>

class zoxMorvaneHudRider;
class zoxMorvaneRider;

namespace zoxMorvanePlayers {

// A new player record, which the caller then owns (the game instance asks
// for its sixteen the first time it needs one).
zoxMorvaneRider* MakeRider();
// Every player's pickup counters sized for pickup numbers below count.
void ResizePickupCounters(int32_t count);
// The skin local client 0's player rides.
const char* ClientSkin();
// The player of that index (0-15) as the HUD reads it, null outside them
// or without a game.
zoxMorvaneHudRider* HudRider(int32_t id);
// The player local client slot local controls, null without one.
zoxMorvaneHudRider* ClientHudRider(int32_t local);

}
