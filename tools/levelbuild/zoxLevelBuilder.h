#pragma once
/*
  `levelbuild level` and `levelbuild check`: a level authored as an OBJ
  model (one object a room, each a closed shell facing in, each opening
  closed by a `portal` face that both rooms author, wound against each
  other) and its sidecar, turned into the level's files:

    <name>.mxv  geometry, portals, group lists, sound table, lighting
                cells (each room's ambient), starts
    <name>.bsp  collision trees, <name>.PBS portal trees (the compiler's)
    <name>.mis  title and description
    <name>.zon .trg .msg .rtl .fx  the sidecar's areas, logic, message
                flags, lights and spot effects (count 0 when it has none)
    <name>.txt .pic .stp .bgo .tel .gf .wat  its messages, pickups,
                restart points, scenery, teleporters, goals, forces and water,
                when it has any (textures/water.png with the water)
    <name>.nod .cam  the sidecar's path nodes and cameras, when it has any
    textures/   the materials' pictures (copied, or drawn from the sidecar)

  The OBJ is read through zoxModelObj over the OBJ's folder; a line scan
  of the text before it names the line of every face, index or name error.
  Every check reports into the diagnostics; nothing is written while any
  error stands. Pictures and libraries come only from the OBJ's folder
  (zoxFolderFiles.h), and a picture copied must decode with the game's
  reader. The files are made in a folder beside the level's and moved
  into it once made (and, when asked, verified). Outputs are the same bytes on every run of the program
  (the tree files' debug colours follow the process's colour counter, so a
  second build in one process differs there, and only there).

  Checks (codes): E-OBJ-* (face form, indices, names, section keys),
  E-FACE-TINY/PLANAR/CONVEX, E-SHELL-OPEN, E-SHELL-ORIENT, E-PORTAL-UNPAIRED,
  E-PORTAL-AMBIGUOUS, E-PORTAL-LINK, E-SCAN-BOUND, E-LIMIT-*,
  E-MAT-TEXTURE, E-START-CLEARANCE, E-POS-OUTSIDE, E-POS-AMBIGUOUS,
  E-POS-CLEARANCE, E-REF, W-NODE-MASK, and those of the entity lines
  (zoxLevelEntityFiles.h: E-NAME-LONG, W-KEYWORD-PREFIX, E-TEXT, E-LIMIT-MODS,
  E-LIMIT-COUNT, E-LOGIC-CYCLE, E-WATER), E-SIDECAR, E-TEXT, E-IO, and
  verify's (E-VERIFY-*) when the build is verified.

  Needs the engine's tagged heaps (the compiler's nodes come from "auto":
  one build runs within one frame) and replaces zox::cPakFiles while it
  reads the OBJ. Threads: one build at a time.
*/
#include "zoxLevelDiagnostics.h"

#include <string>

namespace levelbuild {

struct levelBuildRequest_s {
	std::string obj;
	// May be empty for a check of the OBJ alone.
	std::string sidecar;
	// The level's folder (levels/<name>/ of a pack); empty for a check.
	std::string out;
	bool write = true;
	// Before anything is written, the level as it would be written (with
	// what its folder holds already) goes through VerifyLevel, with defs;
	// the program always asks for it.
	bool verify = false;
	std::string defs;
};

// The tool's exit status: 0 built (or checked) clean, 1 errors in the
// sources (or warnings with werror), 2 a file that cannot be read or written.
int BuildLevel(const levelBuildRequest_s& request, diagnostics_s& diagnostics);

// Bytes to path through a temporary file renamed over it; false when it fails.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

}
