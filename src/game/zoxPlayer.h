#pragma once
/*
  zoxPlayer: one participant of the game: a local split-screen player, a
  remote network player or a free entry. The game instance holds sixteen
  inline; a player's number is its index.

  The current and previous commands are the first two members: a local
  client's command pointer points at the first. State: 0 free, 1 made a
  local client, 3 active in the game (ready for HUD messages). The bike is a
  counted reference to the player's zoxPuppet, empty when the player has no
  bike in the level.

  The operations here are the least the game framework needs until the
  player and bike exist in full (zoxPlayerLeast.cpp): they keep the fields
  the framework reads consistent, and the weapons, nitro, golden power cell,
  orbitals and power level that cheats hand out are counted, not yet used.

  HUD: the player points at its top-message widget, its scoreboard and its
  level-message box (null while it has none). Remote players on a server
  queue their commands in the command buffer.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxStr.h"
#include "game/level/zoxMorvaneRestartPoint.h"
#include "game/zoxMorvaneBikerVoice.h"
#include "game/zoxPlayerCmd.h"

#include <cstdint>

class zoxMorvaneHudScoreboard;
class zoxMorvaneHudTopMsg;
class zoxMorvaneHudTriggerMsg;
class zoxArchive;
class zoxPuppet;
class zoxRenderView;

// Commands of a remote player waiting on the server, oldest first.
class zoxPlayerCommandBuffer {
public:
	void AddInput(const zoxPlayerCmd& command) { m_commands.Add(command); }
	int32_t GetInputCount() const { return static_cast<int32_t>(m_commands.Length()); }
	// The oldest command; an empty one when none waits.
	zoxPlayerCmd GrabNextInput() const { return m_commands.IsEmpty() ? zoxPlayerCmd() : m_commands[0]; }
	void PopInput() {
		if (!m_commands.IsEmpty()) {
			m_commands.RemoveAt(0, 1);
		}
	}

private:
	zoxArray<zoxPlayerCmd> m_commands;
};

class zoxPlayer {
public:
	static constexpr int32_t STATE_FREE = 0;
	static constexpr int32_t STATE_LOCAL = 1;
	static constexpr int32_t STATE_ACTIVE = 3;

	zoxPlayer();
	~zoxPlayer();
	zoxPlayer(const zoxPlayer&) = delete;
	zoxPlayer& operator=(const zoxPlayer&) = delete;

	// Back to a free entry at game start: no bike, state 0, not in the game.
	void Init();
	// Enters the game: in-game flag set, pickup counters cleared.
	void Ready();
	void Tick() { m_iTicks += 1; }
	// Made local client local's player.
	void UpdatePlayer(int32_t local);
	// Takes the bike out of play without giving it up.
	void HidePuppet();
	// Leaves the level: the bike reference goes.
	void DisconnectLevel();
	// The player's state as chunks of the archive; the bike and the object
	// the rider's voice follows are saved references, restored once every
	// object of the save exists.
	void Serialize(zoxArchive& archive);
	void Deserialize(zoxArchive& archive);
	// The team a player joining a team game should take: the emptiest of
	// the teams 0-3 that have players (one at random among equals), 0 when
	// none has, the other side (2, or 0 from 2) when only one has; -1 for a
	// player not in use.
	int32_t FindBestTeam();
	// The flag asks for the change to be sent to the peers (nothing to send yet).
	void SetTeam(int32_t team, bool send);
	// Replaces the pickup counters with count zeroed ones (the pickup table
	// sizes them when it loads: highest pickup number + 1).
	void ResizePickupCounters(int32_t count);
	// A pickup of that number was taken; numbers outside the counters are not counted.
	void CountPickup(int32_t number);
	// Adds the HUD widgets every local player has to its local client's view.
	void SetupCommonHudWidgets();

	static constexpr int32_t MAX_POWER_LEVEL = 2;
	static constexpr int32_t MAX_ORBITALS = 4;
	// The least form's capacities: what a full hold refuses.
	static constexpr int32_t MAX_SECONDARY_COUNT = 20;
	static constexpr int32_t MAX_AMMO = 10000;
	static constexpr float MAX_NITRO = 1000.0f;
	// A golden power cell given with no time of its own runs this long.
	static constexpr float GOLDEN_POWER_CELL_DEFAULT_TICKS = 1800.0f;
	// Each give answers whether the item was taken: false when the player
	// already has the weapon, holds the most it can, or is at full shield
	// (or has no bike, for the shield).
	bool GivePrimary(const zoxStr& name);
	bool GiveSecondary(const zoxStr& name, int32_t count);
	bool GiveAmmo(const zoxStr& name, int32_t count);
	bool GiveNitro(float amount);
	// Adds shield to the bike up to its maximum.
	bool GiveShield(float amount);
	// False while a golden power cell still runs; 0 ticks takes the default.
	bool GiveGoldenPowerCell(float ticks);
	// False when the player already has every orbital it can hold.
	bool GiveOrbital();
	// False at the highest power level.
	bool UpdatePowerLevel();
	void CycleNextPrimary(bool silent);
	void CyclePrevPrimary(bool silent);
	void CycleNextSecondary(bool silent);
	void CyclePrevSecondary(bool silent);

	zoxPlayerCmd m_cmd;
	zoxPlayerCmd m_prevCmd;
	int32_t m_iState = STATE_FREE;
	bool m_bInGame = false;
	zoxRefCountPtr<zoxPuppet> m_pPuppet;
	int32_t m_iPlayerNumber = 0;
	zoxStr m_name;
	zoxStr m_skinName;
	zoxRenderView* m_pRenderView = nullptr;
	int32_t m_iTeam = -1;
	bool m_bInUse = false;
	uint64_t m_qwUserId = 0;
	// The local client this player was last made, -1 for none.
	int32_t m_iLocalClient = -1;

	zoxMorvaneHudTopMsg* m_pTopMsg = nullptr;
	zoxMorvaneHudScoreboard* m_pScoreboard = nullptr;
	zoxMorvaneHudTriggerMsg* m_pTriggerMsg = nullptr;
	zoxPlayerCommandBuffer m_commandBuffer;
	zoxArray<zoxStr> m_primaryWeapons;
	zoxArray<zoxStr> m_secondaryWeapons;
	zoxArray<int32_t> m_secondaryCounts;
	// Ammunition pools by name, with what each holds.
	zoxArray<zoxStr> m_ammoNames;
	zoxArray<int32_t> m_ammoCounts;
	int32_t m_iCurrentPrimary = 0;
	int32_t m_iCurrentSecondary = 0;
	float m_fNitro = 0.0f;
	float m_fGoldenPodTime = 0.0f;
	int32_t m_iOrbitals = 0;
	int32_t m_iPowerLevel = 0;
	// Ticks run (the least Tick counts them).
	int32_t m_iTicks = 0;
	// Pickups taken, one counter per pickup number (malloc'ed).
	uint32_t* m_pPickupCounters = nullptr;
	int32_t m_iPickupCounterCount = 0;
	// The rider's own voice (the bike computer hands over to it).
	zoxMorvaneBikerVoice m_bikerVoice;
	// The current and previous restart point of a single-player game.
	zoxMorvaneCheckpointStatus m_checkpointStatus;
};
