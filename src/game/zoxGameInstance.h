#pragma once
/*
  zoxGameInstance: the game the engine runs (zox::cGame), its one static
  instance installed before main.

  So far the game has no states, modes, players or levels: its instance
  follows the game's life as far as the engine's services allow.
  - Init (engine start-up, main thread): raises "OnGameInit" (the input
    actions are declared there), runs the user configuration
    "zoxengine.cfg", mounts "Morvaneth.zpf" from the base folder and the
    user's archives, runs "default.cfg" when there was no user
    configuration, applies the "+" command-line settings and runs
    "autoexec.cfg". The file system relies on this being the only time
    archives are mounted.
  - Start (main thread, before the game thread starts): fixes the archive
    key, raises "OnGameStart", then holds the archives in memory when
    sys_zpfram asks for it.
  - Tick (game thread): raises "OnTick".
  - ProcessInput (main thread): key, mouse-button and controller events run
    their bindings for the event's local player (controller slot, 0 outside
    0-7); mouse motion and stick axes are kept per local player; then
    "OnProcessInput" is raised with the event.
  - Stop (after the game thread ended): writes "zoxengine.cfg" and raises
    "OnShutdown".
  - PrintInfo: there is no player body to report.

  Threads: as zoxGameLoop. m_events is raised on the main thread and on the
  game thread, never at once.
*/
#include "core/zoxGameLoop.h"
#include "framework/zoxDelegate.h"

#include <cstdint>

class zoxGameInstance final : public zoxGameLoop {
public:
	static constexpr int32_t MAX_LOCAL_PLAYERS = 8;

	struct mouseMotion_s {
		int32_t dx;
		int32_t dy;
	};
	struct stickAxes_s {
		int32_t look;
		int32_t turn;
		int32_t y;
		int32_t strafe;
	};

	void Init() override;
	void Start() override;
	void Stop() override;
	void Draw() override;
	void Tick() override;
	void PrintInfo(std::FILE* file) override;
	bool ProcessInput(inputEvent_s* event) override;

	// The game's named events ("OnGameInit", "OnGameStart", "OnTick",
	// "OnProcessInput", "OnShutdown").
	zoxDelegate m_events;
	// The last mouse motion and stick axes of each local player.
	mouseMotion_s m_mouseMotion[MAX_LOCAL_PLAYERS] = {};
	stickAxes_s m_stickAxes[MAX_LOCAL_PLAYERS] = {};
};

// Declares the game's input actions when the game initialises.
class zoxMorvaneGameInit {
public:
	static constexpr int32_t ACTION_COUNT = 15;
	// In action-number order.
	static const char* const actionNames[ACTION_COUNT];

	void OnGameInit();
};
