#pragma once
/*
  zoxGameModeSP: the single-player campaign's rules (mode 0). Only client
  player 0 plays. What the campaign carries from level to level lives here
  and in the profile: the spare lives and gold bars ("stat.player.totallives",
  "stat.player.totalgold", read by NewGame and written back when a level is
  completed). What a level can take away is counted each tick: its time
  limit, the heat of hot levels, the object to defend, and the enemy
  countdown that completes the level once every enemy is gone.

  - A death (bike death state 4, waiting to come back) costs a life and
    respawns the bike at its current restart point (else the level's first
    start). Running out of time, overheating and losing the object to defend
    first take every spare life, so the death they cause ends the game. With
    no spare life the game is over: five seconds later (300 ticks) the title
    screen follows, and the profile, read again, is given at least 5 lives.
  - Every tenth gold bar is an extra life instead of a gold-bar message.
  - The end-of-level record (intermissionInfo_s, the session's intermission)
    is reset at each level start and filled when a completed level stops:
    completion time, secrets, gold and crystals; the profile then stores the
    level's status, the lives and the gold.
  - Values read from the profile or a save are held to what the rules can
    use: no negative life or gold count (an unsigned count would read four
    billion), no count beyond what a save may hold, no clock that is not a
    finite number (a NaN countdown or game-over timer never ends).

  The HUD is built by the play loop (a level start, a loaded save) through
  SetupPlayerHudWidgets; the enemy counter joins it when the enemy countdown
  starts during play, and is part of that build while the countdown runs.

  Threads: game thread.
*/
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

#include <cstdint>

class zoxArchive;
struct mapInfo_t;

class zoxGameModeSP : public zoxGameMode {
	ZOX_DECLARE_CLASS(zoxGameModeSP)

public:
	// The end-of-level record: the session's (g_cIntermissionInfo of the
	// running game), so that two game instances never share one.
	using intermissionInfo_s = ::intermissionInfo_s;
	static intermissionInfo_s& IntermissionInfo() { return zoxGame::Session().intermission; }

	// Heat: the rate falls by this in a tick the level cools the rider,
	// and climbs by the other otherwise; the temperature follows the rate.
	static constexpr float HEAT_COOL_STEP = 0.21126762f;
	static constexpr float HEAT_RISE_STEP = 0.0078247608f;
	static constexpr float TEMPERATURE_STEP = 1.3521128f;
	static constexpr float HEAT_MAX = 100.0f;
	// Seconds from a game over to the title screen, counted per tick.
	static constexpr float GAME_OVER_SECONDS = 5.0f;
	static constexpr float GAME_OVER_STEP = 1.0f / 60.0f;
	// The profile's lives after a game over are raised to this.
	static constexpr int32_t FRESH_LIVES = 5;
	// Every this many gold bars is a life.
	static constexpr uint32_t GOLD_BARS_PER_LIFE = 10;
	static constexpr int32_t EXTRA_LIFE_SOUND = zoxMorvaneSoundRefs::SOUND_EXTRA_LIFE;
	static constexpr int32_t MESSAGE_TICKS = 300;
	// Biker speech: coming back, and the game over.
	static constexpr int32_t SPEECH_RESPAWN = 0;
	static constexpr int32_t SPEECH_GAME_OVER = 2;
	// The bike stays dead.
	static constexpr uint32_t DEATH_GAME_OVER = 5;
	// The difficulty and level of the no-death achievement.
	static constexpr int32_t NO_DEATH_DIFFICULTY = 3;
	static constexpr int32_t NO_DEATH_LEVEL = 24;

	zoxGameModeSP();

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Init() override;
	void Tick() override;
	void PausedTick() override;
	// Lives and gold from the profile; a fresh start of the rider.
	void NewGame() override;
	void GameStarted() override;
	// Player 0's bike, at the level's first player start when it has one
	// (a level with only restart points places it at restart point 0).
	zoxPuppet* FindPlayerStart(int32_t player) override;
	// Entering a level sends the rider to restart point 0.
	bool StartsAtRestartPoints() const override { return true; }
	void EndGame(int32_t player) override;
	// The dead player's local view shows its death display.
	void PlayerDied(zoxPlayer* player, zoxGameObject* killer) override;
	// Fills the record and the profile when the level was completed.
	void LevelEnded() override;
	// Since the level started or its save was read.
	double PlayedSeconds() override;
	// Player 0 comes into the game at the level's first restart point.
	void PlayerEnteredLevel(int32_t player, int32_t reason) override;
	void PlayerExitedLevel(int32_t player, int32_t reason) override;
	// A live, shown bike activates the restart points it passes.
	void CheckRespawn(int32_t player) override;
	// The level's logic set its level-end variable.
	bool RoundEnded() override;
	// The level's time limit in ticks; 0, less or not a number is none.
	void SetCountdown(float ticks) override;
	void SetupPlayerHudWidgets() override;

	bool KeepsLives() const override { return true; }
	uint32_t Lives() const override { return m_dwLives; }
	void GiveLife(bool quiet) override;
	void TakeLife();
	void GiveGoldBar() override;
	// Player 0's bike back at its current restart point, else the level's
	// first start.
	using zoxGameMode::RespawnPlayer;
	void RespawnPlayer();
	// Starts counting the level's enemies; the level is complete when the
	// count falls to none.
	void InitEnemyCountDown();

	// The single-player definition of the level being played, or null.
	static mapInfo_t* CurrentLevelInfo();
	// The enemies among the game objects.
	static uint32_t CountEnemies();
	// "%02d:%02d:%02d" of the completion time.
	struct levelTime_s {
		int32_t hours = 0;
		int32_t minutes = 0;
		int32_t seconds = 0;
	};
	static levelTime_s SplitLevelTime(double elapsedSeconds);

	// Spare lives (0: the next death ends the game) and gold bars; the HUD
	// reads them as unsigned.
	uint32_t m_dwLives = 0;
	uint32_t m_dwGold = 0;
	// The HUD's crystal counts, followed each tick: the level's found so far
	// out of those it holds (as its intermission counts them), and the
	// campaign's (each level's best, this one's run counted as it goes) out
	// of what the nearest level still shut by crystals needs (0: none is).
	uint32_t m_dwCrystals = 0;
	uint32_t m_dwLevelCrystals = 0;
	uint32_t m_dwCampaignCrystals = 0;
	uint32_t m_dwCrystalsNeeded = 0;
	// Enemies alive while the enemy countdown runs.
	uint32_t m_dwEnemyCount = 0;
	bool m_bGameOver = false;
	// Ticks left of the level's time limit.
	float m_fCountdown = 0.0f;
	bool m_bCountdownActive = false;
	bool m_bEnemyCountdownActive = false;
	// Seconds since the game over, 0 to GAME_OVER_SECONDS.
	float m_fGameOverTimer = 0.0f;
	// A life was lost (or would have been, under the infinite-lives cheat).
	bool m_bDiedThisLevel = false;
	// 0-100: the rate the temperature moves toward, and the temperature
	// (the thermometer's; 100 kills the rider).
	float m_fHeatRate = 0.0f;
	float m_fTemperature = 0.0f;
	// Seconds of the level played since player 0 entered it, a game tick's
	// length per tick of the rules: the pause menu and a slow load add none,
	// as the wall clock did (not saved: a loaded game counts from its load).
	double m_dPlayedSeconds = 0.0;

private:
	void TickHeat(zoxPuppet* bike);
	void TickEnemyCountDown();
	// Lives to 0, the message, and the bike killed: the death that follows
	// ends the game.
	void KillRider(zoxPuppet* bike, const char* message);
	// Adds the enemy counter to each active local player's HUD.
	void AddEnemyCounter();
	void AddExtraLife(bool quiet);
	void ShowCount(const char* oneKey, const char* manyKey, const char* argument, uint32_t count);
	static void Message(const char* key);
	// The record's enemy, gold and crystal totals of the level at its start.
	void CountLevelTotals(const mapInfo_t* levelInfo);
	// What the campaign's crystal count starts from: the profile's bests of
	// the other levels and of this one, and the crystals still needed. Read
	// when the HUD is built, so the tick reads no profile.
	void CountCampaignCrystals();
	void TickCrystals();
	uint32_t m_dwCrystalsElsewhere = 0;
	uint32_t m_dwLevelBestCrystals = 0;
};
