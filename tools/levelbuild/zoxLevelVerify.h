#pragma once
/*
  `levelbuild verify`: a built level folder (levels/<name>/) loaded back
  through the game's own readers in a headless level harness, with no
  sources. It fails on anything the load prints (every reader warns when
  its file is missing or damaged) and checks what no single reader can:

  - the folder holds regular files only, each at most MAX_INPUT_BYTES
    (zoxFolderFiles.h);

  - the geometry file, the collision trees and the portal file agree on
    the number of rooms;
  - every opening leads to another room that leads back (the geometry
    file's portals and the portal file's destinations agree);
  - each opening closes its room: a point 2 units in front of it (inside
    the room) is inside the room's tree, a point 2 units behind it is not;
  - every start lies in the room it names, and there is one;
  - every path node lies in a room (a node that cannot reach another is a
    warning), every camera in the room it names;
  - pickup points, restart points, teleporters, forces, scenery and lights
    lie in the rooms they name;
  - every event of the logic names an entity the level has (enemies
    aside, which their own file checks), and every mod scenery applies is
    one of the logic's.

  Needs what the game's level needs (a game instance, render commands run
  inline); installs its own platform application while it loads. The level
  is the game's level while it is checked; every game object is removed
  afterwards, and the game's level is put back.
  Threads: the one that owns the game, one verify at a time.
*/
#include "zoxLevelDiagnostics.h"

#include <string>

namespace levelbuild {

// The exit status: 0 sound, 1 a check failed, 2 the folder cannot be read.
// defs, when given, is the data's definitions folder: its pickups.txt
// gives the pickups their kinds while the level loads (a level with
// pickups warns of every one without it).
int VerifyLevel(const std::string& folder, diagnostics_s& diagnostics, const std::string& defs = std::string());

}
