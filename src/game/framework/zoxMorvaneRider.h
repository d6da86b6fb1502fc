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

  The game instance holds the sixteen records through this interface: the
  player folder makes them (zoxMorvanePlayers::MakeRider) the first time the
  instance asks for one, and the instance runs their life (start, presence,
  commands, the level) with the operations below.

  Threads: game thread.
*/
#include <cstdint>

class zoxMorvaneBike;
class zoxPlayer;
class zoxPlayerCmd;
class zoxRenderView;
class zoxStr;

class zoxMorvaneRider {
public:
	static constexpr int32_t MAX_POWER_LEVEL = 2;
	// State(): free, out of the level, in the level but not active, active in play.
	static constexpr uint32_t STATE_FREE = 0;
	static constexpr uint32_t STATE_OUT_OF_LEVEL = 1;
	// A local client not yet in a level.
	static constexpr uint32_t STATE_LOCAL = STATE_OUT_OF_LEVEL;
	static constexpr uint32_t STATE_IN_LEVEL = 2;
	static constexpr uint32_t STATE_ACTIVE = 3;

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

	// What the game instance runs of the record.
	virtual void SetNumber(int32_t number) = 0;
	virtual void SetName(const char* name) = 0;
	virtual uint32_t State() const = 0;
	virtual void SetState(uint32_t state) = 0;
	// Taken by a local client or a machine's user (userId 0 for none).
	virtual bool Present() const = 0;
	virtual void SetPresent(bool present) = 0;
	virtual void SetUserId(uint64_t userId) = 0;
	// This tick's command, and at the end of the tick last tick's.
	virtual zoxPlayerCmd& Command() = 0;
	virtual void KeepCommand() = 0;
	// Null without a view.
	virtual zoxRenderView* RenderView() const = 0;
	// Game start: no bike, no view, command reset, a new life, not present.
	virtual void Init() = 0;
	// Active in play: the bike must exist.
	virtual void Ready() = 0;
	// Out of the level: the bike reference goes, weapons reset.
	virtual void DisconnectLevel() = 0;
	// The bike out of play (a player that left during play).
	virtual void HidePuppet() = 0;
	// Name, skin and online id of local slot localSlot, told to the peers.
	virtual void UpdatePlayer(int32_t localSlot) = 0;
};
