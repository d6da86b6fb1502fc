#pragma once
/*
  The level fixtures the tests build at run time, through the same path as
  `levelbuild rooms` and `levelbuild level` (never committed as outputs):

    "twoboxes"     two boxes (a, b) joined by one opening
    "lshape"       one L-shaped (concave) room
    "chain"        three rooms in a row (r0, r1, r2), two openings
    "twomaterials" one box whose floor and walls differ
    "pillar"       one box with a floor-to-ceiling pillar
    "sixwalls"     one box with a picture of its own on each of its faces
    "pool"         one box; BuildWaterFixture (zoxWATWriter.h) adds its water

  Each has a rooms text (OBJ units: 1 = 256 world units, x right, y
  forward, z up) and a sidecar with one start at its first room's centre
  and the textures it draws.

  Threads: one build at a time (see zoxLevelBuilder.h).
*/
#include "zoxLevelDiagnostics.h"

#include <string>
#include <vector>

namespace levelbuild {

struct roomFixture_s {
	const char* name;
	const char* rooms;    // the .rooms text
	const char* sidecar;  // the .lvl text
};

const std::vector<roomFixture_s>& RoomFixtures();
// Null when there is no such fixture.
const roomFixture_s* FindRoomFixture(const std::string& name);

// <folder>/<name>.rooms, .lvl, and the generated .obj and .mtl.
bool WriteRoomFixtureSources(const roomFixture_s& fixture, const std::string& folder, diagnostics_s& diagnostics);

// Sources into <root>/sources/<name>/, the level into <root>/levels/<name>/
// (<name>.mxv, .bsp, .PBS, .mis, the empty entity files, textures/); the
// level loads as "levels/<name>/<name>" with <root> as the file system's
// base (a LevelHarness's Folder()). The tool's exit status (0 built).
int BuildRoomFixture(const std::string& name, const std::string& root, diagnostics_s& diagnostics);

}
