#pragma once
/*
  zoxChangeMorvaneLevel: the game state between a level request and the
  play loop (state 3). Whoever asks for it has written the level's path
  ("levels/<name>/<name>") into the session's pendingLevel first: the level
  menus, `map` and `netmap`, a demo's start, the network's change-level
  message. All its work is in Start:

  - the path is checked: one that leaves the levels folder ("..", a
    backslash, an absolute path) or whose geometry file is missing is
    refused before anything changes;
  - the simulating side tells its clients (the change-level message, sent
    while the old level is still there); the next play loop starts a new
    game; the music stops, even for a level with the same track (the play
    loop starts the level's own); every network id is freed; the old
    level's objects and the level go; the new level loads;
  - a level whose geometry, collision or portal file cannot be read
    (missing or damaged; they are read in that order) is dropped again;
  - a single-player level with neither a player start nor a restart point
    is a game error: the rider would have nowhere to come back to.

  A refused or failed level never reaches the play loop: the game goes back
  to the title screen with a message naming the level and the file (the
  server sends its clients there too). Otherwise the play loop is asked for
  and starts in the next tick.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/framework/zoxGameState.h"

class zoxChangeMorvaneLevel : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxChangeMorvaneLevel)

public:
	// The level's files without which it cannot be played: the geometry,
	// the collision trees and the portals, in load order.
	static constexpr int32_t REQUIRED_FILES = 3;

	void Start() override;

	// Whether a pending level path may be read: false, with the reason in
	// why, for an empty path, "..", a backslash or an absolute path (a
	// leading slash, a slash doubled by an absolute level name, a drive).
	static bool LevelPathAllowed(const zoxStr& path, zoxStr& why);
	// The level's name in its path: the folder of "levels/<name>/<name>".
	static zoxStr LevelName(const zoxStr& path);
	// Required file index (0 to REQUIRED_FILES - 1) of the level at path.
	static zoxStr RequiredFile(const zoxStr& path, int32_t index);

private:
	// Back to the title screen, saying which level and why.
	void Refuse(const zoxStr& level, const zoxStr& why);
};
