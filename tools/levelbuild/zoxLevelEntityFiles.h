#pragma once
/*
  The sidecar's entities and logic turned into the records of their level
  files: names resolved to indices (mods, messages, scenery, lights, areas,
  teleporters, goals, forces, water, spot effects, cameras, path nodes, pickups,
  enemies and their leaders), each entity's
  room found from its position (or its group=), times in seconds kept where
  the file keeps seconds and turned into ticks (x 50.704227) where it keeps
  ticks (an area's enable delay, a pickup's life, event 27's time).

  Checks (codes): E-REF (a name that is not defined, or of another kind),
  E-NAME-LONG (a variable name over 31 bytes), W-KEYWORD-PREFIX (a name
  that only starts with a well-known variable's keyword), E-TEXT (an empty
  message or one holding a line break), E-LIMIT-MODS (a mod index that a
  signed 16-bit field cannot hold), E-LIMIT-COUNT (more entities of a kind
  than its file's signed 16-bit count and indices hold), E-LOGIC-CYCLE (a
  chain of mods that comes back to itself, which the game cuts), E-WATER
  (water reaching out of its room's box, or with more surface nodes than
  the game's water takes), E-ENEMY-MASK (an enemy on no network of any
  path node), E-LEADER-CYCLE (enemies whose leaders come back round, which
  the game refuses), and the room checks of every position.

  Threads: any; pure.
*/
#include "zoxBGOWriter.h"
#include "zoxFXWriter.h"
#include "zoxGFWriter.h"
#include "zoxGOLWriter.h"
#include "zoxLevelDiagnostics.h"
#include "zoxLevelSidecar.h"
#include "zoxMSGWriter.h"
#include "zoxNMEWriter.h"
#include "zoxPICWriter.h"
#include "zoxRTLWriter.h"
#include "zoxSTPWriter.h"
#include "zoxTELWriter.h"
#include "zoxTRGWriter.h"
#include "zoxWATWriter.h"
#include "zoxZONWriter.h"

#include <functional>
#include <string>
#include <vector>

namespace levelbuild {

struct levelEntityFiles_s {
	zonFile zon;
	trgFile trg;
	std::vector<std::string> txt;
	msgFile msg;
	picFile pic;
	nmeFile_s nme;
	stpFile stp;
	bgoFile bgo;
	rtlFile rtl;
	telFile tel;
	golFile gol;
	gfFile gf;
	watFile wat;
	fxFile fx;
};

// The room (group index) of an entity at pos (world units, engine axes):
// the one named, or the one whose shell holds it with clearance; -1 after
// a diagnostic when there is none.
using entityRoom_f = std::function<int(const vec3d_t& pos, const std::string& group, double clearance, int line,
	const std::string& what)>;

// A room's box: world units, engine axes.
struct roomBox_s {
	vec3d_t min{}, max{};
};

// False when a diagnostic was an error. rooms are the level's rooms in
// order (they size the water file's per-room records).
bool BuildEntityFiles(const levelSidecar_s& sidecar, const std::string& sidecarName, const std::vector<roomBox_s>& rooms,
	const entityRoom_f& entityRoom, levelEntityFiles_s& out, diagnostics_s& diagnostics);

}
