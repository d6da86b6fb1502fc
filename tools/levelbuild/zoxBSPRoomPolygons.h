#pragma once
/*
  zoxBSPRoomPolygons: rooms as the polygons the BSP compiler takes, in world
  units and engine axes (z up): axis-aligned walls facing into the room
  (counter-clockwise seen from inside), pillars facing out of their faces into
  the room, and openings cut out of a wall with a portal rectangle closing
  each, facing into the room as the portal of that room.

  The level tests build their fixtures with it (box rooms joined by an
  opening, an L-shaped room, a room with pillars), and so do the benchmark
  and the seed writer of the collision-file fuzzer.

  Threads: any; nothing is shared.
*/
#include "framework/zoxArray.h"
#include "framework/zoxSharedPtr.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPolygon.h"
#include "math/zoxVec3.h"

#include <cstdint>

class zoxMorvaneBSPCompiler;

namespace zoxBSPRoomPolygons {

// A hole in one wall of a box: the wall is the face of the box at the minimum
// (atMax false) or maximum of axis; the hole spans lowB..highB and lowC..highC
// along the wall's two other axes, taken in the order (y, z) for x, (z, x) for
// y and (x, y) for z.
struct opening_s {
	int axis = 1;
	bool atMax = true;
	float lowB = 0.0f;
	float highB = 0.0f;
	float lowC = 0.0f;
	float highC = 0.0f;
};

struct room_s {
	zoxArray<zoxSharedPtr<zoxPolygon>> walls;
	// One rectangle per opening, facing into the room.
	zoxArray<zoxSharedPtr<zoxPolygon>> portals;
};

// The rectangle in the plane axis = value spanning b and c (the axes named
// above), facing +axis when facingPositive.
zoxSharedPtr<zoxPolygon> Rectangle(int axis, float value, bool facingPositive, float lowB, float highB, float lowC,
	float highC);

// The six walls of the box min..max facing in, with holes cut for openings
// (each cut wall becomes the rectangles around its hole).
void AddBox(room_s& room, const zoxVec3& min, const zoxVec3& max, const opening_s* openings = nullptr,
	uint32_t openingCount = 0);
// A floor-to-ceiling pillar: its four sides, facing out.
void AddPillar(room_s& room, const zoxVec3& min, const zoxVec3& max);
// An L-shaped room: the box min..max without its corner beyond (cutX, cutY)
// on the maximum side of both x and y.
void AddLShape(room_s& room, const zoxVec3& min, const zoxVec3& max, float cutX, float cutY);
// A box room of size² floor and height with pillarsPerSide² pillars of width
// pillar spread evenly across it.
void AddPillarRoom(room_s& room, float size, float height, uint32_t pillarsPerSide, float pillar);

// Box rooms in a row along x (each room's maximum x is the next one's
// minimum), joined through each shared wall by an opening width wide and
// height high, centred across the wall and standing on the lower floor:
// compiled, one group per room, and written as the BSP file and the PBS file.
// False when a file cannot be written.
bool WriteBoxRowTrees(const zoxArray<zoxBound>& rooms, float width, float height, const char* bspPath,
	const char* pbsPath);

// The room's walls and portal rectangles as walls of the group (a portal is
// also solid for its own group's tree), and its portals as portals.
void AddToCompiler(zoxMorvaneBSPCompiler& compiler, uint32_t group, const room_s& room);

}
