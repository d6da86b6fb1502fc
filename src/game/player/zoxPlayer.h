#pragma once
/*
  zoxPlayer: everything about one participant that outlives a single bike:
  name, skin, team, kills, this tick's and last tick's commands, weapons and
  ammunition, orbiting guns, power level, nitro, the golden power cell, the
  references to its HUD widgets, its split-screen rectangle and the commands
  queued from a remote machine. The game instance holds sixteen inline; a
  player's id is its index. Its only virtual operations are what the folders
  below see of it: the rider's (zoxMorvaneRider.h) and what the HUD reads
  (zoxMorvaneHudRider.h); the bike is a separate game object held by a
  counted reference, empty when the player has no bike.

  m_cmd is the first member: a local client's command pointer points at it.
  State: 0 free, 1 out of the level, 2 in the level but not active, 3
  active in play (after Ready). A new life is Reborn: weapons back to the
  defaults, the team checked, the bike marked reborn.

  Tick, once per game tick for every player the game mode or the network
  replay ticks: view rectangle, HUD numbers and style, blocked actions,
  weapons and orbitals, then (active players whose bike is neither dead nor
  locked) the weapon wheels and firing, and last the game mode's respawn
  check. An action that was down when a weapon ran dry stays out of the
  command until it is released once (m_blockedButtons).

  Kills, team scores and teams change only on the simulating side, which
  sends the matching game message; team-score operations ignore a team
  outside 0-3.

  Save: chunks in a fixed order (Serialize); the bike is a saved reference
  resolved once every object of the save exists; the restart-point status is
  read only from saves of a version above 0x10306. A saved current weapon
  beyond the player's slots marks a damaged save: it loads with no current
  weapon and a warning naming the slot.

  Weapons (zoxMorvaneWeapon.h; the player's operations on them in
  zoxMorvaneWeaponSlots.cpp): one primary and one secondary slot object per
  selection slot of the definition tables, allocated by Reset and never
  moved afterwards, so the current-weapon pointers and the primaries' pool
  entries stay valid; the shared primary ammunition by pool. While the
  select action of a weapon wheel is held the wheel is open and steers by
  the command instead of the bike. The power-ups (ammunition pools, nitro,
  shield, the golden power cell, orbitals, scattering) are in
  zoxPuppetPowerups.cpp.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxRefCountPtr.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "game/entities/zoxMorvaneCheckpointStatus.h"
#include "framework/zoxTMap.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxMorvaneHudRider.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/player/zoxMorvaneWeapon.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/player/zoxPlayerCommandBuffer.h"

#include <cstdint>

class zoxArchive;
class zoxMorvaneFoe;
class zoxMorvaneHudScoreboard;
class zoxHudWidget;
class zoxMorvaneHudTopMsg;
class zoxMorvaneHudTriggerMsg;
class zoxPuppet;
class zoxRenderView;
struct primaryAmmoInfo_s;
struct pickupInfo_s;
struct primaryWeaponInfo_s;
class zoxMorvanePickup;

class zoxPlayer final : public zoxMorvaneHudRider, public zoxMorvaneRider {
public:
	// The states (STATE_) are the rider's.
	static constexpr int32_t TEAMS = 4;
	static constexpr const char* DEFAULT_NAME = "Unmanned Player";
	static constexpr const char* DEFAULT_SKIN = "Skin_Didizorid";
	// Save versions above this one carry the restart-point status.
	static constexpr uint32_t CHECKPOINT_SAVE_VERSION = 0x10306;

	// The golden power cell's state: the ammunition of the orbitals it put
	// aside (-1 an empty entry), the power level to give back, ticks left.
	struct goldenPowerCellInfo_s {
		static constexpr int32_t BANKED_ORBITALS = 8;
		int32_t savedOrbitalAmmo[BANKED_ORBITALS] = {-1, -1, -1, -1, -1, -1, -1, -1};
		uint8_t savedPowerLevel = 0;
		float timeLeft = 0.0f;
	};

	// Only FindBestTeam's head count.
	struct quickTeam_t {
		int32_t team;
		int32_t players;
	};

	// Registers for the online services' user-name updates.
	zoxPlayer();
	~zoxPlayer();
	zoxPlayer(const zoxPlayer&) = delete;
	zoxPlayer& operator=(const zoxPlayer&) = delete;

	// The rider's view of the record (zoxMorvaneRider.h).
	zoxPlayer* Player() override { return this; }
	int32_t Number() const override { return m_playerID; }
	int32_t Team() const override { return m_team; }
	const zoxStr& Name() const override { return m_name; }
	bool InGame() const override { return m_bInGame; }
	bool Active() const override { return m_state == STATE_ACTIVE; }
	zoxMorvaneBike* Bike() const override;
	int32_t PowerLevel() const override { return m_powerLevel; }
	int32_t PickupCountSlots() const override { return static_cast<int32_t>(m_pickupCounts.Length()); }
	void SetNumber(int32_t number) override { m_playerID = number; }
	void SetName(const char* name) override { m_name = name; }
	uint32_t State() const override { return m_state; }
	void SetState(uint32_t state) override { m_state = state; }
	bool Present() const override { return m_bPresent; }
	void SetPresent(bool present) override { m_bPresent = present; }
	void SetUserId(uint64_t userId) override { m_userID = userId; }
	zoxPlayerCmd& Command() override { return m_cmd; }
	void KeepCommand() override { m_prevCmd = m_cmd; }
	zoxRenderView* RenderView() const override { return m_pRenderView; }

	// Game start: no bike, no view, command reset, a new life, not present.
	void Init() override;
	// A new life: weapons reset to the defaults, the golden power cell
	// cleared, the team checked in the play loop, the bike marked reborn.
	void Reborn();
	// The player becomes active: the bike must exist; pickup counts zeroed.
	void Ready() override;
	// Weapons, ammunition, orbitals, power level and nitro back to nothing.
	void Reset();
	void GiveDefaultWeapons();
	// Out of the level: the bike reference goes, state 1, weapons reset.
	void DisconnectLevel() override;
	// Takes the bike out of play: no shield or hull, dead, invulnerable, hidden.
	void HidePuppet() override;
	// Name, skin and online id of local slot localSlot, then told to the peers.
	void UpdatePlayer(int32_t localSlot) override;
	// Unless quiet, the change is sent to the peers.
	void SetTeam(int32_t team, bool quiet);
	// The team a player joining a team game should take: 0 when nobody is
	// on a team, the other side (2, or 0 from 2) when one team has players,
	// else a team with the fewest (one at random when all are equal); -1 for
	// a player not present.
	int32_t FindBestTeam();
	void SetKills(int32_t kills);
	void IncKills(int32_t kills);
	static void SetTeamScores(int32_t team, int32_t value);
	static void IncTeamScores(int32_t team, int32_t value);
	// The split-screen rectangle of this player's local slot in the window.
	void UpdateViewport();
	// Announces g_hudType ("OnHudStyleChange") when it changed for this player.
	void UpdateHudStyle();
	// The two boss bars of the HUD: the first free one takes the enemy,
	// unless the first already tracks it.
	void SetToBossBar(zoxMorvaneFoe* enemy);
	void ClearBossBarIfTarget(zoxMorvaneFoe* enemy);
	void Tick();
	void Serialize(zoxArchive& archive);
	void Deserialize(zoxArchive& archive);
	// Local client 0's player in a save: its bike is alive, its chunk
	// written and read (nothing without the player), and its bike let go
	// when a load is refused.
	static bool ClientBikeAlive();
	static void SaveClient(zoxArchive& chunk);
	static void LoadClient(zoxArchive& chunk);
	static void DropClientBike();
	// Replaces the pickup counts with count zeroed ones (the pickup table
	// sizes them when it loads: highest pickup number + 1).
	void ResizePickupCounters(int32_t count);
	// A pickup of that number was taken; numbers outside the counts are not counted.
	void CountPickup(int32_t number) override;
	// Adds the HUD widgets every local player has to its local client's view.
	void SetupCommonHudWidgets();
	// Lets go of every HUD widget reference (weak or plain) that points at
	// one of widgets: they leave the view (parked or dropped).
	void ForgetHudWidgets(const zoxArray<zoxHudWidgetPtr>& widgets);

	// Weapons (zoxMorvaneWeaponSlots.cpp). The give operations answer whether
	// the item was taken.
	bool GivePrimary(const zoxStr& name) override;
	bool GiveSecondary(const zoxStr& name, int32_t amount) override;
	void TakePrimary(const zoxStr& name);
	void TakePrimary(uint32_t weaponID);
	void TakeSecondary(const zoxStr& name);
	void TakeSecondary(uint32_t weaponID);
	// Not forced: nothing while the fire button of the kind is held, and a
	// change is announced. Forced (a weapon ran dry, a remote replay): a
	// default primary is acceptable too, and nothing is announced.
	void CycleNextPrimary(bool forced);
	void CyclePrevPrimary(bool forced);
	void CycleNextSecondary(bool forced);
	void CyclePrevSecondary(bool forced);
	void CycleToPrimary(int32_t slot, bool forced);
	void CycleToSecondary(int32_t slot, bool forced);
	// From the weapon wheels: always announced.
	void SelectPrimary(int32_t slot);
	void SelectSecondary(int32_t slot);
	void BikeCompSelectPrimary();
	void BikeCompSelectSecondary();
	bool PrimaryAmmoFullyDepleted() const;
	zoxMorvanePrimaryWeapon* CurrentPrimary() const { return m_pCurrentPrimary; }
	zoxMorvaneSecondaryWeapon* CurrentSecondary() const { return m_pCurrentSecondary; }
	// The count of a pool, 0 when the player has no entry for it.
	int32_t AmmoOf(const primaryAmmoInfo_s* pool) const;

	// Power-ups (zoxPuppetPowerups.cpp). MAX_POWER_LEVEL is the rider's.
	static constexpr int32_t MAX_ORBITALS = 8;
	// Nitro and its reserve each hold this much; the endless-nitro cheat fills the tank.
	static constexpr float MAX_NITRO = 100.0f;
	static constexpr float NITRO_FULL = MAX_NITRO;
	// One nitro pickup's worth when scattered.
	static constexpr float NITRO_PER_PICKUP = 50.0f;
	// A golden power cell given with no time of its own runs this long.
	static constexpr float GOLDEN_POWER_CELL_DEFAULT_TICKS = 1800.0f;
	static constexpr int32_t GOLDEN_POWER_CELL_ORBITALS = 4;
	// The primary definition every orbital is made of.
	static constexpr const char* ORBITAL_WEAPON = "OrbitFlarebolt";
	// Particle number of an orbital's satellite.
	static constexpr int32_t ORBITAL_SATELLITE_PARTICLE = 34;
	static constexpr const char* ORBITALS_ACHIEVEMENT = "ACH_ORBITALS";
	// Each give answers whether the item was taken: false when the player
	// holds the most it can, or is at full shield (or has no bike, for the
	// shield).
	// Into the pool of the ammunition definition of that name, up to its "max".
	bool GiveAmmo(const zoxStr& ammoName, int32_t amount) override;
	// Beyond a full tank the rest goes to the reserve.
	bool GiveNitro(float amount) override;
	// Nothing during a golden power cell or with endless nitro.
	void ConsumeNitro(float amount);
	// Up to the bike's maximum shield; a negative amount lowers it.
	bool GiveShield(float amount) override;
	// Full power and four orbitals for ticks (0 takes the default); the
	// orbitals held are put aside until the cell runs out. False while one runs.
	bool GiveGoldenPowerCell(float ticks) override;
	// Counts the cell down; at its end gives back the orbitals and the power level.
	void UpdateGoldenPowerCellState();
	// One more orbital, or during a golden power cell one more put aside.
	bool GiveOrbital() override;
	// Spreads the orbitals evenly round the circle.
	void SetupOrbitalRotation();
	// Takes the orbital out (its satellite leaves play).
	void RemoveOrbital(uint32_t index);
	void RemoveAllOrbitals();
	// Throws one pickup of the definition out of the bike (simulating side).
	zoxMorvanePickup* ScatterItemType(pickupInfo_s* info, bool randomTimeout);
	// Throws the player's possessions out as pickups, at most maxItems of
	// them besides a golden power cell, a bounty and a flag.
	void ScatterItems(uint32_t maxItems);
	// Resets the bike when there is one.
	void ResetActor();
	// False at the highest power level.
	bool UpdatePowerLevel() override;
	// The select slot of the current weapon, -1 without one.
	int32_t CurrentPrimarySlot() const;
	int32_t CurrentSecondarySlot() const;

	zoxPlayerCmd m_cmd;
	zoxPlayerCmd m_prevCmd;
	uint32_t m_state = STATE_FREE;
	zoxRefCountPtr<zoxPuppet> m_pActor;
	int32_t m_playerID = 0;
	zoxStr m_name;
	zoxStr m_skin;
	uint8_t m_powerLevel = 0;
	// Pickups collected and still held, one count per pickup number.
	zoxArray<int32_t> m_pickupCounts;
	// Action bits ignored until the action is released.
	uint32_t m_blockedButtons = 0;
	zoxMorvaneBikerVoice m_voice;
	float m_nitro = 0.0f;
	float m_nitroReserve = 0.0f;
	goldenPowerCellInfo_s m_goldenPowerCell;
	// Shared primary ammunition, one count per pool.
	zoxTMap<int32_t, primaryAmmoInfo_s*> m_ammo;
	// Indexed by the definitions' selectSlot.
	zoxArray<zoxMorvanePrimaryWeapon> m_primaries;
	zoxArray<zoxMorvaneSecondaryWeapon> m_secondaries;
	zoxMorvanePrimaryWeapon* m_pCurrentPrimary = nullptr;
	zoxMorvaneSecondaryWeapon* m_pCurrentSecondary = nullptr;
	zoxArray<zoxMorvaneOrbitalWeapon> m_cOrbitals;
	// HUD widgets, made by the player's HUD layout; null before it runs.
	zoxMorvaneHudTopMsg* m_pTopMsg = nullptr;
	// The scoreboard widget of the player's HUD, held weakly.
	zoxWeakPtr<zoxHudWidget> m_pScoreboard;
	zoxMorvaneHudTriggerMsg* m_pTriggerMsg = nullptr;
	// The two Qel-style boss bars the single-player mode adds.
	zoxHudWidgetWeakPtr m_bossBar;
	zoxHudWidgetWeakPtr m_bossBar2;
	int32_t m_hudShield = 0;
	int32_t m_hudHull = 0;
	zoxMorvaneCheckpointStatus m_checkpointStatus;
	// A weapon wheel took the command this tick: the bike does not turn by it.
	bool m_bWheelOpen = false;
	int32_t m_lastHudStyle = -1;
	int32_t m_team = -1;
	int32_t m_kills = 0;
	zoxRenderView* m_pRenderView = nullptr;
	int32_t m_viewX = 0;
	int32_t m_viewY = 0;
	int32_t m_viewWidth = 0;
	int32_t m_viewHeight = 0;
	zoxPlayerCommandBuffer m_cmdBuffer{this};
	bool m_bPresent = false;
	uint64_t m_userID = 0;
	// Set by Ready, cleared by Init and DisconnectLevel: the player is in the game.
	bool m_bInGame = false;
	// Ticks run: the network replay counts on them.
	int32_t m_iTicks = 0;
	// The power-up icons' widgets the player owns beside its HUD view.
	struct powerupHudWidgets_s {
		zoxHudWidgetPtr first;
		zoxHudWidgetPtr second;
	};
	// The HUD widgets the player talks to (SetupCommonHudWidgets); they belong
	// to the HUD view, so each reference expires when the view is emptied,
	// and is let go of when the view parks them (ForgetHudWidgets).
	zoxHudWidgetWeakPtr m_topMsg;
	zoxHudWidgetWeakPtr m_flash;
	zoxHudWidgetWeakPtr m_reticle;
	zoxHudWidgetWeakPtr m_shieldBarWidget;
	zoxHudWidgetWeakPtr m_hullBarWidget;
	zoxHudWidgetWeakPtr m_primaryWheel;
	zoxHudWidgetWeakPtr m_secondaryWheel;
	zoxHudWidgetWeakPtr m_qelPlayerBars;
	zoxHudWidgetWeakPtr m_qelWeapons;
	zoxHudWidgetWeakPtr m_modeWidget;
	powerupHudWidgets_s m_powerupWidgets;

	// Each team's points: the session's (gameSession_s::teamScores).
	using teamScores_t = int32_t[TEAMS];
	static teamScores_t& TeamScores();

	// What the HUD reads of the player and its bike (zoxPlayerHudRider.cpp).
	int32_t HudPlayerId() const override;
	bool HudPresent() const override;
	int32_t HudTeam() const override;
	int32_t HudKills() const override;
	const zoxStr& HudName() const override;
	float HudNitro() const override;
	void HudViewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override;
	void HudUpdateView() override;
	bool HudCurrentPrimary(weapon_s& weapon) const override;
	bool HudCurrentSecondary(weapon_s& weapon) const override;
	bool HudPrimarySlot(int32_t slot, weapon_s& weapon) const override;
	bool HudSecondarySlot(int32_t slot, weapon_s& weapon) const override;
	void HudSelectPrimary(int32_t slot) override;
	void HudSelectSecondary(int32_t slot) override;
	int32_t HudOrbitalCount() const override;
	float HudOrbitalAngle(int32_t orbital) const override;
	int32_t HudPowerLevel() const override;
	zoxMorvaneBike* HudBike() const override;
	int32_t HudLifeState() const override;
	uint32_t HudBikeState() const override;
	bool HudBikeInPlay() const override;
	void HudForget(const zoxMorvaneHudTopMsg* widget) override;
	void HudForget(const zoxMorvaneHudTriggerMsg* widget) override;

private:
	void CyclePrimary(int32_t step, bool forced);
	void CycleSecondary(int32_t step, bool forced);
	// Opens, steers and closes the weapon wheels by the select actions.
	void TickWeaponWheels();
	// "OnUserNameUpdate": a lobby member's name for this player's online id.
	void OnUserNameUpdate(uint64_t userID, zoxStr name);
	// "OnTriggerMessage": shown when a local client's player with its bike in play.
	void OnTriggerMessage(const char* text);
};

// The golden power cell as one nested archive: saved power level (1 byte),
// time left (float bits), then the eight saved orbital ammunitions.
zoxArchive& operator<<=(zoxArchive& archive, const zoxPlayer::goldenPowerCellInfo_s& cell);
bool operator>>=(zoxPlayer::goldenPowerCellInfo_s& cell, zoxArchive& archive);
