#pragma once
/*
  zoxGameInstance: the game the engine runs, the one implementation of
  zoxGameLocal (one object, made before main and installed as zox::cGame
  and zoxGame::cLocal by zoxMorvane::RegisterWorld, and never destroyed).

  It owns the sixteen players (records the player folder makes, seen
  through zoxMorvaneRider.h, all made the first time one is asked for), the
  eight local-client slots, the list of every game object, the running
  game-state and game-mode objects, the info lines of the top-left corner
  and the session record (gameSession_s) with the rest of the play state.

  Life:
  - Init (engine start-up, main thread): the base game state (state 0), the
    save folder, "OnGameInit", the user configuration "zoxengine.cfg", the
    archives ("Morvaneth.zpf" from the base folder, then the user's),
    "default.cfg" when there was no user configuration, the "+" settings,
    "autoexec.cfg", achievements; local client 0 then controls and watches
    player 0.
  - Start (main thread, before the game thread): archive key, game mode,
    "OnGameStart", players reset, archives to memory, scripts, HUD, default
    player names, local clients.
  - Tick (game thread): "OnTick", then either a pending state change (and
    nothing else), or: the local clients' commands, the network input, the
    state's tick (its PausedTick while paused), commands aged, sounds, the tick count and the
    info lines. A zoxException from a state's Start, Tick or "OnStateChange"
    abandons the game to the title screen at the next tick. State and mode
    numbers come from settings, saves and network messages: a change to a
    number that names no class is refused with a warning and goes to the
    title screen instead (the rule set in place stays), or, without a title
    screen to go to, leaves the running state as it is.
  - Draw (game thread): the state's drawing, "OnDraw", then one render
    command for the default shaders, the script statistics and the info
    lines (drawn from a copy taken now, since the game thread keeps changing
    them while the main thread draws).
  - ProcessInput (main thread): UI layer, HUD, bindings per local client,
    "OnProcessInput", then the state.
  - Stop (main thread, after the game thread ended): sounds, network,
    cheats, "zoxengine.cfg" written, the state's Stop, "OnShutdown",
    scripts, trails.

  Game objects: UpdateGameObjects ticks every object in list order (bikes
  only while frozen; never those the network drives) and disposes of the
  ones whose removal was requested and that nobody references any more,
  including one that asked for it during its own tick.

  A stopped game state is detached from the instance at a state change and
  freed two frames later, once no render command recorded by it can still
  run.

  Threads: as zoxGameLocal. Nothing is locked: the main thread calls
  ProcessInput only while the game thread is idle.
*/
#include "framework/zoxArray.h"
#include "framework/zoxLinklist.h"
#include "framework/zoxStack.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneRider.h"

#include <cstdarg>
#include <cstdint>

class zoxGameMode;
class zoxGameState;
class zoxPlayerCmd;

class zoxGameInstance : public zoxGameLocal {
public:
	static constexpr int16_t INFO_LINE_LIFE = 200;
	static constexpr int16_t ERROR_LINE_LIFE = 600;
	static constexpr uint32_t INFO_LINE_STEP = 128;
	static constexpr int32_t DEFAULT_NAME_COUNT = 18;
	// The random seed a demo's level is loaded and started with.
	static constexpr int32_t DEMO_LEVEL_SEED = 0x5eed;
	static const char* const defaultNames[DEFAULT_NAME_COUNT];

	zoxGameInstance();
	~zoxGameInstance() override;

	void Init() override;
	void Start() override;
	void Stop() override;
	void Draw() override;
	void Tick() override;
	void PausedTick() override {}
	void PrintInfo(std::FILE* file) override;
	bool ProcessInput(inputEvent_s* event) override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
	void Print(const zoxColor& colour, const char* format, ...) override __attribute__((format(printf, 3, 4)));
	[[noreturn]] void Error(const char* format, ...) override __attribute__((format(printf, 2, 3)));
	void StopSounds() override;
	void UpdateGameObjects() override;
	void RemoveGameObject(zoxGameObject* object) override;
	void RemoveAllGameObjects() override;
	void LoadGame(int32_t slot) override;
	void NewGame() override;
	void Restart() override;
	bool HasError() override { return m_bError; }
	bool GameFrozen() override;
	int32_t PendingSaveSlot() override { return m_iPendingSaveSlot; }

	void SetClientPlayer(int32_t localnum, int32_t id) override;
	void SetViewPlayer(int32_t localnum, int32_t id) override;
	void SetLocalPlayerActive(int32_t localnum, bool active) override;
	bool GetLocalPlayerActive(int32_t localnum) override;
	int32_t GetNumActiveLocalClients() override;
	zoxPlayer* GetPlayerFromView(zoxRenderView* view) override;
	int32_t GetLocalClientIDFromPlayer(zoxPlayer* player) override;
	void InitLocalPlayers() override;
	zoxPlayer* GetClientPlayer(int32_t localnum) override;
	int32_t GetClientPlayerID(int32_t localnum) override;
	bool IsClientPlayer(zoxPlayer* player) override;
	bool IsClientPlayerObject(zoxGameObject* object) override;
	zoxMorvaneBike* GetClientBike(int32_t localnum) override;
	zoxRenderView* GetClientView(int32_t localnum) override;
	zoxMorvaneBike* GetActiveBike(int32_t id) override;
	bool IsClientPlayerID(int32_t id) override;
	bool CheckFreePlayers(int32_t count) override;
	zoxPlayer* GetPlayer(int32_t id) override;
	zoxMorvaneRider* GetRider(int32_t id) override;
	void SetPlayerActiveInGame(int32_t id) override;
	zoxGameObject* GetBestListener(const zoxVec3& position, zoxVec3& out) override;
	void GetLocalListeners(localListeners_s& out) override;
	int32_t GetLocalViews(const zoxRenderView** views) override;
	bool ReadyToConnect(bool force) override;
	bool CanAddPlayers() override;
	int32_t AddNewPlayer(uint64_t userId) override;
	void RemovePlayer(int32_t id, const char* reason) override;
	int32_t PlayerCount() override;

	int32_t GetCurrentGameState() override { return m_currentGameState; }
	int32_t GetPendingGameState() override { return m_pendingGameState; }
	void SetPendingGameState(int32_t state) override { m_pendingGameState = state; }
	bool IsPaused() override { return m_bPaused; }
	void SetPaused(bool paused) override { m_bPaused = paused; }
	bool WorldHeld() override;
	bool IsNewGame() override { return m_bNewGame; }
	void SetNewGame(bool newGame) override { m_bNewGame = newGame; }
	int32_t GetGameMode() override { return m_gameMode; }
	void SetGameMode(int32_t mode) override { m_gameMode = mode; }
	int32_t GetTickCount() override { return m_iTickCount; }
	uint32_t GetCheatFlags() override { return m_dwCheatFlags; }
	void SetCheatFlags(uint32_t flags) override { m_dwCheatFlags = flags; }
	int32_t& MenuWord(int32_t local) override;
	zoxLinklist<zoxGameObject>& GameObjectList() override { return m_gameObjects; }
	gameSession_s& Session() override { return m_session; }

	// The state of the pending number, made and initialised; false (with a
	// warning, nothing changed) when the number names no state class.
	bool NewGameStateObject();
	// The rule set of the current mode number: the object in place when it
	// is of that class already (not initialised again), otherwise a new one,
	// initialised, the old one freed. A number that names no rule set is
	// refused with a warning, false: the object in place stays and the
	// number becomes its own (mode 0's object is made when there is none).
	bool NewGameModeObject();
	// Back to the title screen at the next tick; the mode abandons every player.
	void AbortGameState();
	void UpdateSounds();
	// Main thread (inside a render command) or the drawing thread.
	void DrawInfoMessages();
	void PrintSoundStats();

	zoxGameState* GameStateObject() const { return m_pGameStateObject.Get(); }
	zoxGameMode* GetGameModeObject() override { return m_pGameModeObject.Get(); }
	zoxGameState* GetGameStateObject() override { return m_pGameStateObject.Get(); }
	int32_t ProcessedObjects() const { return m_iProcessedObjects; }
	const zoxStack<gameTextLine_t>& InfoLines() const { return m_infoLines; }
	// Frees detached game states whose last frame has been drawn.
	void ReleaseDetachedStates(bool all);

	// In this order.
	int32_t m_iTickCount = 0;
	int32_t m_currentGameState = GAMESTATE_NONE;
	int32_t m_pendingGameState = GAMESTATE_NONE;
	int32_t m_menuWords[MAX_LOCALPLAYERS] = {};
	zoxLinklist<zoxGameObject> m_gameObjects;
	bool m_bPaused = false;
	int32_t m_gameMode = 0;
	bool m_bNewGame = false;
	zoxUniquePtr<zoxGameMode> m_pGameModeObject;
	zoxUniquePtr<zoxGameState> m_pGameStateObject;
	uint32_t m_dwCheatFlags = 0;
	int32_t m_iProcessedObjects = 0;
	zoxPlayerCmd* m_pClientCmd[MAX_LOCALPLAYERS] = {};
	// Made by Rider on first use; declared before the session, so the
	// players let go of their bikes after it goes.
	zoxUniquePtr<zoxMorvaneRider> m_riders[MAX_PLAYERS];
	uint8_t m_clientPlayerID[MAX_LOCALPLAYERS] = {};
	uint8_t m_viewPlayerID[MAX_LOCALPLAYERS] = {};
	bool m_bLocalClientActive[MAX_LOCALPLAYERS] = {};
	zoxStack<gameTextLine_t> m_infoLines;
	int32_t m_iPendingSaveSlot = -1;
	bool m_bError = false;

private:
	struct detachedState_s {
		zoxGameState* state;
		int32_t frame;
	};

	// Player id's record, the sixteen made on the first call.
	zoxMorvaneRider& Rider(int32_t id);
	zoxMorvaneRider& ClientRider(int32_t localnum);
	gameTextLine_t& PushInfoLine(const zoxColor& colour, int16_t life, const char* format, va_list args);
	// The warning for an object still referenced, then OnCleanup and destruction.
	void DisposeGameObject(zoxGameObject* object);
	void ApplyStateChange();
	// The registered class records of a state or mode number; null for a
	// number outside the table, an empty slot, or a mode that cannot be made.
	static zoxRTTI* GameStateRecord(int32_t state);
	static zoxRTTI* GameModeRecord(int32_t mode);
	void RefuseGameMode();
	void RunTick();
	// Free as the tagged heaps allow: not while they are being torn down.
	static void FreeGameState(zoxGameState* state);

	zoxArray<detachedState_s> m_detachedStates;
	gameSession_s m_session;
};
