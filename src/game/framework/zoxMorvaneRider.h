#pragma once
/*
  zoxMorvaneRider: what the folders below the player see of a player record:
  its number, team, name and state, its bike, its power level and pickup
  counts, and the gives of the pickups, each answering whether the item was
  taken. The player (game/player/zoxPlayer.h) is the one kind; the game
  interface answers the rider of a player number (zoxGameLocal::GetRider).

  Player() hands the record itself back to the game's calls that take one
  (top messages, the local-client queries); nothing below the player looks
  inside it.

  Threads: game thread.
*/
#include <cstdint>

class zoxMorvaneBike;
class zoxPlayer;
class zoxStr;

class zoxMorvaneRider {
public:
	static constexpr int32_t MAX_POWER_LEVEL = 2;

	virtual ~zoxMorvaneRider() = default;

	virtual zoxPlayer* Player() = 0;
	// The player's number (its index among the game's players).
	virtual int32_t Number() const = 0;
	// -1 outside the teams.
	virtual int32_t Team() const = 0;
	virtual const zoxStr& Name() const = 0;
	virtual bool InGame() const = 0;
	// Active in play (state 3).
	virtual bool Active() const = 0;
	// Null while the player has no bike.
	virtual zoxMorvaneBike* Bike() const = 0;
	virtual int32_t PowerLevel() const = 0;
	// How many pickup numbers are counted (highest number + 1).
	virtual int32_t PickupCountSlots() const = 0;
	// A pickup of that number was taken; numbers outside the counts are not counted.
	virtual void CountPickup(int32_t number) = 0;

	virtual bool GivePrimary(const zoxStr& name) = 0;
	virtual bool GiveSecondary(const zoxStr& name, int32_t amount) = 0;
	virtual bool GiveAmmo(const zoxStr& ammoName, int32_t amount) = 0;
	virtual bool GiveNitro(float amount) = 0;
	virtual bool GiveShield(float amount) = 0;
	virtual bool GiveGoldenPowerCell(float ticks) = 0;
	virtual bool GiveOrbital() = 0;
	// One power level up; false at the highest.
	virtual bool UpdatePowerLevel() = 0;
};
