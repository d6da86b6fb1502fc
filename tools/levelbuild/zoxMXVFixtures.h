#pragma once
/*
  Geometry files made in code, for tests, benchmarks and fuzz seeds: box
  rooms given in engine axes (x right, y forward, z up; the writer's
  records take the data files' y-up axes, so y and z are exchanged here),
  each an inward-facing shell of six textured quads.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <vector>

namespace levelbuild {

struct boxRoom {
	float minX, minY, minZ, maxX, maxY, maxZ;
	// Index into the file's texture list.
	int16_t texture = 0;
};

// One group per room, named "room<g>", each seeing itself and every room
// given in the same file (a conservative set), sound distance 0 to itself and
// the centres' distance to the others; one start in the first room.
mxvFile BoxRooms(const std::vector<boxRoom>& rooms, const std::vector<std::string>& textures);

// A generated level for measuring the reader: groups groups, triangles
// triangles in all, as grids of quads spread evenly over the groups.
mxvFile GeneratedLevel(int groups, int triangles);

}
