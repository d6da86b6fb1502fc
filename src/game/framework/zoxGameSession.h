#pragma once
/*
  gameSession_s: the game's mutable play state in one record, owned by the
  game instance and reached through it (zoxGameLocal::Session, or
  zoxGame::Session for the installed instance). What changes while a game
  runs lives here rather than in globals of the files that change it, so
  that network prediction, demo replay and split-screen have one thing to
  capture and restore, and two instances never share a tick's input or a
  level hand-over.

  What stays outside: console variables (settings the console owns), the
  run-time class records and registries filled at start-up, constant
  tables, console commands, the services reached through their pointers,
  device resources of the drawers, statistics, and work buffers that hold
  nothing from one call to the next (tools/count-game-globals sorts them).

  Parts of layers above the framework (the scene's sub-views, the
  particles' missile camera, the server's command records, the blood
  decals, the title room) are records of their own folder held here by
  pointer: the folder makes its part on first use and deletes it
  (sessionDeleter_s), so this header names their types only.

  Threads: as the instance; the game thread writes it, the main thread only
  while the game thread is idle (input dispatch) or for what a field says.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxPlayerCmd.h"
#include "renderer/zoxRenderView.h"

#include <cstdint>

class zoxGameObject;
class zoxMorvaneLevel;
struct effectsSession_s;
struct particlesSession_s;
struct playerSession_s;
struct sceneSession_s;

// A part of the session that a library above the world makes (the title
// room's): the world holds and deletes it through this base, knowing
// nothing else of its type.
struct upperSessionPart_s {
	upperSessionPart_s() = default;
	upperSessionPart_s(const upperSessionPart_s&) = delete;
	upperSessionPart_s& operator=(const upperSessionPart_s&) = delete;
	virtual ~upperSessionPart_s() = default;
};

// Deletes a part of a folder above the framework inside the world: each
// operator is defined in the part's own folder, the one that knows the type.
struct sessionDeleter_s {
	void operator()(zoxMorvaneLevel* level) const;
	void operator()(effectsSession_s* part) const;
	void operator()(particlesSession_s* part) const;
	void operator()(playerSession_s* part) const;
	void operator()(sceneSession_s* part) const;
};

// The end of a single-player level, as the intermission screen shows it and
// the profile stores it: reset at each level start, filled when a completed
// level stops (the single-player rules, zoxGameModeSP).
struct intermissionInfo_s {
	// Enemies killed in the level, and present at its start.
	int32_t kills = 0;
	int32_t enemies = 0;
	int32_t secretsFound = 0;
	int32_t secretsTotal = 0;
	// Gold bars taken in the level, and in it (pickups and enemy drops).
	int32_t goldCollected = 0;
	int32_t goldTotal = 0;
	// Crystals of the level collected (earlier plays included), and in it.
	int32_t crystalsFound = 0;
	int32_t crystalsTotal = 0;
	// Completion time.
	int32_t hours = 0;
	int32_t minutes = 0;
	int32_t seconds = 0;
	// The single-player level to continue with (-1 none), set by the
	// profile's level update.
	int32_t level = -1;
	// The title screen opens the intermission while this is set.
	bool complete = false;
	zoxStr levelName;
	// Titles of the levels this completion unlocked.
	zoxArray<zoxStr> unlockedLevels{64};
};

// The loaded level's slot (empty when none).
using levelSlot_t = zoxUniquePtr<zoxMorvaneLevel, sessionDeleter_s>;

struct gameSession_s {
	static constexpr int32_t TEAMS = 4;

	// This tick's command of each local client: the raw mouse and stick
	// input the main thread's dispatch collects, built once per tick on the
	// game thread and copied into the client's player.
	zoxPlayerCmd commands[MAX_LOCALPLAYERS];

	// Level hand-over: the path ("levels/<name>/<name>") the change-level
	// state loads, and the state the sign-in hands over to.
	zoxStr pendingLevel;
	int32_t stateAfterSignIn = GAMESTATE_TITLESCREEN;
	// The console command (map, netmap) that asked for levelCommandPath,
	// judged by the change-level state when that level starts; empty when
	// the menus or the network asked.
	zoxStr levelCommand;
	zoxStr levelCommandPath;
	// Whether the sign-in screen waits for a press: not when the start-up
	// already asked for something to do (a level, a demo, a connection, a
	// server) and the player is signed in from the start.
	bool signInPrompt = true;
	levelSlot_t level;

	// The play loop's views, by player slot: each client player's view of
	// its bike, whether it has drawn since the level started, and the
	// previous matrices of its rear-view mirror (entry 0 also those of a
	// splash demo's fixed camera); and the splash demo that plays after the
	// one running. Held here rather than by the play loop, so a player's view
	// pointer never outlives its view.
	zoxRenderView playerViews[MAX_PLAYERS];
	bool playerViewStarted[MAX_PLAYERS] = {};
	viewMatrices_t rearViewPrevious[MAX_PLAYERS];
	bool rearViewStarted[MAX_PLAYERS] = {};
	zoxStr nextSplashDemo;

	// Only bikes tick ("freezeobjects").
	bool freezeObjects = false;
	// The running object id counter: the last id given out.
	int32_t lastObjectId = 0;
	// The objects bound to network ids, by id (null where free).
	zoxArray<zoxGameObject*> networkObjects{256};
	// Ids the server freed and has not given out again, the last freed last.
	zoxArray<int16_t> freeNetworkIds{64};

	// Scores: each team's points, each team's players at the goals, and the
	// single-player results.
	int32_t teamScores[TEAMS] = {};
	int32_t goalTeamMembers[TEAMS] = {};
	intermissionInfo_s intermission;

	// The parts of the layers above, made by each on first use.
	zoxUniquePtr<effectsSession_s, sessionDeleter_s> effectsPart;
	zoxUniquePtr<particlesSession_s, sessionDeleter_s> particlesPart;
	zoxUniquePtr<playerSession_s, sessionDeleter_s> playerPart;
	zoxUniquePtr<sceneSession_s, sessionDeleter_s> scenePart;
	// The title room's (game/gameState), deleted through its base.
	zoxUniquePtr<upperSessionPart_s> titlePart;

	gameSession_s() = default;
	gameSession_s(const gameSession_s&) = delete;
	gameSession_s& operator=(const gameSession_s&) = delete;
};

namespace zoxGame {
// The installed instance's session.
inline gameSession_s& Session() {
	return cLocal->Session();
}
}
