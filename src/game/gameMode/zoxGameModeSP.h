#pragma once
/*
  zoxGameModeSP: the single-player rule set. Until its rules exist it is a
  mode that allows cheats and keeps the record the intermission screen shows
  between levels: the level just completed and the names of the levels that
  completion opened, and the level countdown the level's time limit hands
  it (kept only: nothing counts it down yet). Of its rules so far: player 0
  starts at the level's first restart point, a live bike activates the
  restart points it passes, and leaving the level forgets them; the rewards
  of gold bars and extra lives are counted, and the intermission record
  counts the crystals found in the current level (the record is the
  session's, gameSession_s::intermission). Each tick runs player
  0's tick, which ends in the respawn check. A death shows the
  player's death display; the bike's request to come back costs a life (no
  game over yet) and respawns it.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameMode.h"

#include <cstdint>

class zoxGameModeSP : public zoxGameMode {
	ZOX_DECLARE_CLASS(zoxGameModeSP)

public:
	void Init() override {
		m_byFlags |= FLAG_PAUSABLE | FLAG_CHEATS_ALLOWED;
		m_szName = "Singleplayer";
	}
	// Binds every local client's HUD view to its player.
	void NewGame() override;
	// Each active local player's level message box, level clock,
	// thermometer and two boss bars.
	void SetupPlayerHudWidgets() override;
	// Player 0's bike, made at the level's first player start.
	zoxPuppet* FindPlayerStart(int32_t player) override;
	// Player 0 comes into the game at the level's first restart point.
	void PlayerEnteredLevel(int32_t player, int32_t reason) override;
	// The level's logic set its level-end variable.
	bool RoundEnded() override;
	void PlayerExitedLevel(int32_t player, int32_t reason) override;
	void Tick() override;
	// A live bike activates the restart points it passes; a bike that asked
	// to come back (death state 4) costs a life and respawns.
	void CheckRespawn(int32_t player) override;
	// The dead player's local view shows its death display.
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	// One life less (not below 0).
	void TakeLife();
	// Player 0's bike back at its current restart point, else the level's
	// first start, with a new life.
	using zoxGameMode::RespawnPlayer;
	void RespawnPlayer();
	// Starts the level countdown with that many ticks.
	void SetCountdown(float ticks) override { m_fCountdown = ticks; }
	void GiveGoldBar() { m_iGoldBars += 1; }
	// The flag asks for the extra life to be announced.
	void GiveLife(bool) { m_iExtraLives += 1; }

	float m_fCountdown = 0.0f;
	// Lives left (taken on respawn, no game over yet) and the level's
	// temperature (0-100), which nothing counts yet.
	int32_t m_iLives = 0;
	float m_fTemperature = 0.0f;
	int32_t m_iGoldBars = 0;
	int32_t m_iExtraLives = 0;
};
