#pragma once
/*
  `levelbuild verify`: a built level folder (levels/<name>/) loaded back
  through the game's own readers in a headless level harness, with no
  sources. It fails on anything the load prints (every reader warns when
  its file is missing or damaged), loads what the game loads beyond the
  level's own files, and checks what no single reader can:

  - the folder holds regular files only, each at most MAX_INPUT_BYTES
    (zoxFolderFiles.h);
  - every picture the geometry names (levels/<name>/textures/), the
    water's picture, every model the scenery shows and every picture of
    those models is there and decodes with the game's picture reader;
  - the geometry file, the collision trees and the portal file agree on
    the number of rooms;
  - every opening leads to another room that leads back (the geometry
    file's portals and the portal file's destinations agree);
  - each opening closes its room: a point 2 units in front of it (inside
    the room) is inside the room's tree, a point 2 units behind it is not;
  - every start lies in the room it names, and there is one;
  - every path node lies in a room (a node that cannot reach another is a
    warning), every camera in the room it names;
  - pickup points, restart points, teleporters, forces, scenery, lights,
    areas, spot effects and water lie in the rooms they name, at finite
    places (a position that is not a number lies in no room), and water
    stays within its room's box;
  - the messages file has one text line per message;
  - every event of the logic names an entity the level has (enemies
    aside, which their own file checks), and every mod scenery applies is
    one of the logic's.

  Its own checks grow with the counts of the files, never with their
  square; what the game squares (the path nodes' table) the game's reader
  bounds (zoxMorvaneNodeFile::MAX_NODES), so verify refuses a level over
  it before the work starts.

  Needs what the game's level needs (a game instance, render commands run
  inline); installs its own platform application while it loads. The level
  is the game's level while it is checked; every game object is removed
  afterwards, and the game's level is put back.
  Threads: the one that owns the game, one verify at a time.
*/
#include "zoxLevelDiagnostics.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace levelbuild {

// A level's files by their paths under its folder ("alpha.mxv", "textures/wall.png").
using levelFiles_t = std::map<std::string, std::vector<uint8_t>>;

// Every file under folder into files; false after an E-IO diagnostic (a
// file that is not a regular one, too large, or unreadable).
bool ReadLevelFolder(const std::string& folder, levelFiles_t& files, diagnostics_s& diagnostics);

// The exit status: 0 sound, 1 a check failed, 2 the folder cannot be read.
// defs, when given, is the data's definitions folder: its pickups.txt
// gives the pickups their kinds while the level loads (a level with
// pickups warns of every one without it).
// The numbers of the "Enemy <type>" lines of an enemy definitions file;
// false when it cannot be read.
bool ReadEnemyTypes(const std::string& path, std::set<uint32_t>& types);

int VerifyLevel(const std::string& folder, diagnostics_s& diagnostics, const std::string& defs = std::string());

// The same checks over files held in memory, as the level name's folder;
// where is the folder the diagnostics name.
int VerifyLevelFiles(const std::string& name, const std::string& where, const levelFiles_t& files,
	diagnostics_s& diagnostics, const std::string& defs = std::string());

}
