#pragma once
/*
  The box-room generator behind `levelbuild rooms`: a small text of rooms,
  pillars and openings in, an OBJ model and its MTL library out, in the
  tool's input axes (x right, y forward, z up; 1 OBJ unit = 256 world
  units).

  The text, one statement a line, "#" to the end of a line is a comment:

    room NAME minX minY minZ maxX maxY maxZ [floor=M] [wall=M] [ceil=M]
         [west=M] [east=M] [south=M] [north=M] [tile=T]
    pillar ROOM minX minY maxX maxY [wall=M]
    opening A B x=LOW..HIGH z=LOW..HIGH

  A room named again adds a box to it (an L is two boxes). A pillar stands
  from the room's floor to its ceiling. An opening names the two ranges
  across the wall the rooms share (the third axis is the wall's).

  Each room becomes one object, a closed shell facing in: the room's cells
  on the grid of its own coordinates, every face between a cell inside and
  one outside, so faces meet edge to edge. The face in an opening is a
  `portal` face; both rooms write their own, wound against each other.
  Texture coordinates run 0..1 across the room's box on each face's plane
  (the level's pictures are clamped to their edges and cannot repeat), so
  the cut pieces of one wall show one picture without seams. A room with a
  tile size T (OBJ units) is cut on every multiple of T as well, and each
  piece shows the whole picture: the picture repeats every T units instead
  of stretching across a large room. No cut crosses an opening (its portal
  stays one face); a piece that spans such a skipped line shows the picture
  across itself. The same text gives the same bytes.

  Threads: any; pure.
*/
#include "zoxLevelDiagnostics.h"

#include <array>
#include <string>
#include <vector>

namespace levelbuild {

struct roomsBox_s {
	std::array<double, 3> min{}, max{};
};

struct roomsRoom_s {
	std::string name;
	int line = 0;
	std::vector<roomsBox_s> boxes;
	// floor, ceil, west (-x), east (+x), south (-y), north (+y)
	std::string floor = "floor", ceil = "ceil";
	std::array<std::string, 4> walls{"wall", "wall", "wall", "wall"};
	// The picture repeats every tile units; 0 stretches it across the room.
	double tile = 0.0;
	struct pillar_s {
		double minX, minY, maxX, maxY;
		std::string material;
	};
	std::vector<pillar_s> pillars;
};

struct roomsOpening_s {
	int line = 0;
	size_t a = 0, b = 0;
	// The wall's axis and coordinate, and the ranges across it along the
	// two other axes (in the order of the axes after it, cyclically).
	int axis = 0;
	double coordinate = 0.0;
	std::array<double, 2> low{}, high{};
};

struct roomsFile_s {
	std::vector<roomsRoom_s> rooms;
	std::vector<roomsOpening_s> openings;
};

// False (with diagnostics naming file and line) when the text is damaged.
bool ParseRooms(const std::string& text, const std::string& fileName, roomsFile_s& out, diagnostics_s& diagnostics);

// The OBJ text (referring to mtlName) and the MTL text; textures are named
// "textures/<material>.png". False when an opening cannot be cut as one face.
bool GenerateRoomsObj(const roomsFile_s& rooms, const std::string& fileName, const std::string& mtlName,
	std::string& obj, std::string& mtl, diagnostics_s& diagnostics);

}
