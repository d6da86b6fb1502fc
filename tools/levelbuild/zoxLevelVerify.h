#pragma once
/*
  `levelbuild verify`: a built level folder (levels/<name>/) loaded back
  through the game's own readers in a headless level harness, with no
  sources. It fails on anything the load prints (every reader warns when
  its file is missing or damaged) and checks what no single reader can:

  - the geometry file, the collision trees and the portal file agree on
    the number of rooms;
  - every opening leads to another room that leads back (the geometry
    file's portals and the portal file's destinations agree);
  - each opening closes its room: a point 2 units in front of it (inside
    the room) is inside the room's tree, a point 2 units behind it is not;
  - every start lies in the room it names, and there is one;
  - every path node lies in a room (a node that cannot reach another is a
    warning), every camera in the room it names.

  Needs what the game's level needs (a game instance, render commands run
  inline); installs its own platform application while it loads.
  Threads: the one that owns the game, one verify at a time.
*/
#include "zoxLevelDiagnostics.h"

#include <string>

namespace levelbuild {

// The exit status: 0 sound, 1 a check failed, 2 the folder cannot be read.
int VerifyLevel(const std::string& folder, diagnostics_s& diagnostics);

}
