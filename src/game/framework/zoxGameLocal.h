#pragma once
/*
  zoxGameLocal: the game's own interface over the loop the engine drives:
  players and local clients, game objects, state changes, save and load,
  info messages. Its one implementation is the static game instance
  (zoxGameInstance), reached as zox::cGame (the loop) and zoxGame::cLocal
  (this interface).

  Game states and game modes register their run-time class records in the
  two tables below in their libraries' registration calls
  (zoxMorvane::RegisterGame, zoxMorvane::RegisterRules): gameStateObjects by
  gameState_t, gameModeObjects by game-mode number (0 single player, 1-6 the
  multiplayer rule sets). The instance creates its state and mode objects
  through them.

  Named events (Delegate(), created on first use; callbacks run in
  registration order): "OnGameInit", "OnGameStart", "OnTick",
  "OnGameStateStop", "OnStateChange", "OnDraw", "OnProcessInput" (argument:
  the inputEvent_s), "OnSoundUpdate", "OnStopSounds", "OnShutdown",
  "OnHudStyleChange", "OnTriggerMessage". When each is raised is told in
  zoxGameInstance.h (the trigger message: by the level's texts).

  Players: sixteen records (MAX_PLAYERS), a player's number is its index.
  Local clients: eight (MAX_LOCALPLAYERS), each controls one player and
  watches one; client 0 is active from construction. Ids outside their range
  are assertion failures, never clamped.

  Threads: everything on the game thread, except ProcessInput (main thread,
  while the game thread is idle) and the start-up and shutdown calls the
  engine makes on the main thread before and after the game thread runs.
*/
#include "core/zoxGameLoop.h"
#include "framework/zoxEvent.h"
#include "framework/zoxLinklist.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxArchive;
class zoxDelegate;
class zoxGameMode;
class zoxGameState;
class zoxGameObject;
class zoxMorvaneBike;
class zoxMorvaneRider;
struct gameSession_s;
class zoxPlayer;
class zoxRenderView;
class zoxRTTI;
struct inputEvent_s;

// The game's events on zoxGameLocal::Delegate(), with their argument types.
namespace zoxGameEvents {
inline constexpr zoxEvent<> OnGameInit{"OnGameInit"};
inline constexpr zoxEvent<> OnGameStart{"OnGameStart"};
inline constexpr zoxEvent<> OnTick{"OnTick"};
inline constexpr zoxEvent<> OnGameStateStop{"OnGameStateStop"};
inline constexpr zoxEvent<> OnStateChange{"OnStateChange"};
inline constexpr zoxEvent<> OnDraw{"OnDraw"};
inline constexpr zoxEvent<inputEvent_s*> OnProcessInput{"OnProcessInput"};
inline constexpr zoxEvent<> OnSoundUpdate{"OnSoundUpdate"};
inline constexpr zoxEvent<> OnStopSounds{"OnStopSounds"};
inline constexpr zoxEvent<> OnShutdown{"OnShutdown"};
// A player's HUD style changed: the new g_hudType value.
inline constexpr zoxEvent<int32_t> OnHudStyleChange{"OnHudStyleChange"};
// The level's logic shows a text: every local client's player in play
// shows it as its trigger message.
inline constexpr zoxEvent<const char*> OnTriggerMessage{"OnTriggerMessage"};
}

enum gameState_t : int32_t {
	GAMESTATE_NONE = 0,
	GAMESTATE_TITLESCREEN = 1,
	GAMESTATE_PLAYLOOP = 2,
	GAMESTATE_CHANGELEVEL = 3,
	GAMESTATE_LOADGAME = 4,
	GAMESTATE_UNUSED = 5,
	GAMESTATE_SIGNIN = 6,
	GAMESTATE_CREDITS = 7,
	GAMESTATE_COUNT = 8,
};

constexpr int32_t MAX_PLAYERS = 16;
constexpr int32_t MAX_LOCALPLAYERS = 8;
constexpr int32_t GAMEMODE_COUNT = 7;

// One info message of the top-left corner.
struct gameTextLine_t {
	static constexpr int32_t TEXT_SIZE = 1024;
	char text[TEXT_SIZE] = {};
	zoxColor colour;
	// Remaining life in ticks while the line is on top.
	int16_t life = 0;
};

class zoxGameLocal : public zoxGameLoop {
public:
	// zoxGameLoop's operations, with the base's defaults.
	void Init() override {}
	void Start() override {}
	void Stop() override {}
	void Draw() override {}
	void Tick() override {}
	void PausedTick() override {}
	void PrintInfo(std::FILE* file) override {}
	bool ProcessInput(inputEvent_s* event) override { return false; }

	// Virtual slots after the loop's, in this order.
	// The game chunk of a save: one chunk holding a nested archive.
	virtual void Serialize(zoxArchive& archive) = 0;
	virtual void Deserialize(zoxArchive& archive) = 0;
	// An info line in yellow, also printed to the console as a warning.
	virtual void Print(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
	// An info line in the colour given, printed to the console as an ordinary
	// line: routine news that is no warning.
	virtual void Print(const zoxColor& colour, const char* format, ...) __attribute__((format(printf, 3, 4))) = 0;
	// A game error: during a game it is shown and the state is abandoned at
	// the next tick; before one the engine ends the program. Never returns.
	[[noreturn]] virtual void Error(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
	virtual void StopSounds() = 0;
	virtual void UpdateGameObjects() = 0;
	// Final disposal of an object already taken out of the list.
	virtual void RemoveGameObject(zoxGameObject* object) = 0;
	// Level teardown: every object goes, whatever its references.
	virtual void RemoveAllGameObjects() = 0;
	// Requests, taken up at the next tick.
	virtual void LoadGame(int32_t slot) = 0;
	virtual void NewGame() = 0;
	virtual void QuickNetgame() {}
	virtual void Restart() = 0;
	virtual bool HasError() = 0;
	virtual bool GameFrozen() = 0;
	virtual int32_t PendingSaveSlot() { return -1; }

	// Players and local clients.
	virtual void SetClientPlayer(int32_t local, int32_t id) = 0;
	virtual void SetViewPlayer(int32_t local, int32_t id) = 0;
	virtual void SetLocalPlayerActive(int32_t local, bool active) = 0;
	virtual bool GetLocalPlayerActive(int32_t local) = 0;
	// Active local clients whose player has a bike.
	virtual int32_t GetNumActiveLocalClients() = 0;
	virtual zoxPlayer* GetPlayerFromView(zoxRenderView* view) = 0;
	// The first active local client controlling the player; -1 when none.
	virtual int32_t GetLocalClientIDFromPlayer(zoxPlayer* player) = 0;
	// Local client i controls and watches player i, for g_desiredlocalplayers clients.
	virtual void InitLocalPlayers() = 0;
	virtual zoxPlayer* GetClientPlayer(int32_t local) = 0;
	virtual int32_t GetClientPlayerID(int32_t local) = 0;
	virtual bool IsClientPlayer(zoxPlayer* player) = 0;
	virtual bool IsClientPlayerObject(zoxGameObject* object) = 0;
	// The bike of local client local's player, null without one.
	virtual zoxMorvaneBike* GetClientBike(int32_t local) = 0;
	// The render view of local client local's player, null without one.
	virtual zoxRenderView* GetClientView(int32_t local) = 0;
	// The bike of player id while that player is active in play, else null.
	virtual zoxMorvaneBike* GetActiveBike(int32_t id) = 0;
	virtual bool IsClientPlayerID(int32_t id) = 0;
	// At least count players are free.
	virtual bool CheckFreePlayers(int32_t count) = 0;
	virtual zoxPlayer* GetPlayer(int32_t id) = 0;
	// What the folders below the player see of player id (as GetPlayer).
	virtual zoxMorvaneRider* GetRider(int32_t id) = 0;
	virtual void SetPlayerActiveInGame(int32_t id) = 0;
	// The local bike whose view is nearest the position; out: that view's origin.
	virtual zoxGameObject* GetBestListener(const zoxVec3& position, zoxVec3& out) = 0;
	// What GetBestListener and IsClientPlayerObject look at, taken once for a
	// tick that asks them for many sounds: the candidate listeners in local
	// client order (bike and view origin) and the bikes of the active local
	// clients (null where a client has none).
	struct localListeners_s {
		int32_t listenerCount = 0;
		zoxGameObject* listeners[MAX_LOCALPLAYERS] = {};
		zoxVec3 origins[MAX_LOCALPLAYERS];
		int32_t bikeCount = 0;
		zoxGameObject* bikes[MAX_LOCALPLAYERS] = {};
	};
	virtual void GetLocalListeners(localListeners_s& out) = 0;
	// The render views of the active local clients' players, those that have
	// one, in local client order; answers how many were written (at most
	// MAX_LOCALPLAYERS). One call where a spawn would ask each client in turn.
	virtual int32_t GetLocalViews(const zoxRenderView** views) = 0;
	virtual bool ReadyToConnect(bool force) { return false; }
	virtual bool CanAddPlayers() { return false; }
	// The first free player's number, -1 when all sixteen are in use.
	virtual int32_t AddNewPlayer(uint64_t userId) = 0;
	virtual void RemovePlayer(int32_t id, const char* reason) = 0;
	virtual int32_t PlayerCount() = 0;

	// What the game states, modes, menus and prompts read and set.
	virtual int32_t GetCurrentGameState() = 0;
	virtual int32_t GetPendingGameState() = 0;
	virtual void SetPendingGameState(int32_t state) = 0;
	virtual bool IsPaused() = 0;
	virtual void SetPaused(bool paused) = 0;
	// Whether this tick leaves the game's world where it stands: paused, a
	// state change waiting, or the running state holding it. "OnTick" runs
	// every tick, for menus too; its hooks that move the world ask this.
	virtual bool WorldHeld() = 0;
	virtual bool IsNewGame() = 0;
	virtual void SetNewGame(bool newGame) = 0;
	virtual int32_t GetGameMode() = 0;
	// The rule-set object; null before the game starts.
	virtual zoxGameMode* GetGameModeObject() = 0;
	// The running state object; null before the first state starts.
	virtual zoxGameState* GetGameStateObject() = 0;
	virtual void SetGameMode(int32_t mode) = 0;
	virtual int32_t GetTickCount() = 0;
	virtual uint32_t GetCheatFlags() = 0;
	virtual void SetCheatFlags(uint32_t flags) = 0;
	// The menu word of a local client (bits set by the menu input commands).
	virtual int32_t& MenuWord(int32_t local) = 0;
	// Bits of the menu words that game states read.
	static constexpr int32_t MENU_BACK = 1 << 6;
	static constexpr int32_t MENU_ACTIVATE = 1 << 7;
	static constexpr int32_t MENU_QUICKSAVE = 1 << 9;
	static constexpr int32_t MENU_QUICKLOAD = 1 << 10;
	// Every local client's menu word together.
	int32_t AllMenuWords() {
		int32_t words = 0;
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			words |= MenuWord(local);
		}
		return words;
	}
	// Every game object, in construction order.
	virtual zoxLinklist<zoxGameObject>& GameObjectList() = 0;
	// The play state of this instance (zoxGameSession.h).
	virtual gameSession_s& Session() = 0;

	// Only clears every input action: the input handler while nothing plays.
	static bool NullGameInput(inputEvent_s* event);

	static zoxDelegate& Delegate();
	static zoxRTTI* gameStateObjects[GAMESTATE_COUNT];
	static zoxRTTI* gameModeObjects[GAMEMODE_COUNT];

protected:
	~zoxGameLocal() override = default;
};

namespace zoxGame {
// The game instance; installed by zoxMorvane::RegisterWorld.
extern zoxGameLocal* cLocal;
}
