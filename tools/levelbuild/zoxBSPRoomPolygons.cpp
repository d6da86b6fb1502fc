/*
 * Builds rooms out of axis-aligned rectangles and turns them into BSP and PBS files. The shape
 * functions append to the caller's room_s and get their polygons from Rectangle, whose corner
 * order decides the facing. AddToCompiler hands a finished room over as one group.
 * WriteBoxRowTrees runs the whole path for a row of boxes: openings from the neighbours' bounds,
 * polygons from AddBox, one build once all groups are in, then the two files.
 */
#include "zoxBSPRoomPolygons.h"

#include "zoxMorvaneBSPCompiler.h"

#include <cmath>

namespace zoxBSPRoomPolygons {

namespace {

// The two axes after axis, in the order whose cross product is +axis.
void OtherAxes(int axis, int& b, int& c) {
	// Ranges for B and C must be passed in this order: for y (axis 1) that is z first, then x.
	b = (axis + 1) % 3;
	c = (axis + 2) % 3;
}

zoxVec3 Point(int axis, float value, int b, float valueB, int c, float valueC) {
	zoxVec3 point;
	point[axis] = value;
	point[b] = valueB;
	point[c] = valueC;
	return point;
}

void AddRectangle(zoxArray<zoxSharedPtr<zoxPolygon>>& out, int axis, float value, bool facingPositive, float lowB,
	float highB, float lowC, float highC) {
	// Empty spans are dropped, so an opening flush with the floor or with an edge of its wall
	// leaves no degenerate strip.
	if (highB <= lowB || highC <= lowC) {
		return;
	}
	out.Add(Rectangle(axis, value, facingPositive, lowB, highB, lowC, highC));
}

}

zoxSharedPtr<zoxPolygon> Rectangle(int axis, float value, bool facingPositive, float lowB, float highB, float lowC,
	float highC) {
	int b = 0;
	int c = 0;
	OtherAxes(axis, b, c);
	// Counter-clockwise about +axis: along b first, then along c.
	zoxVec3 corners[4] = {
		Point(axis, value, b, lowB, c, lowC),
		Point(axis, value, b, highB, c, lowC),
		Point(axis, value, b, highB, c, highC),
		Point(axis, value, b, lowB, c, highC),
	};
	zoxPolygon* polygon = new zoxPolygon();
	for (int i = 0; i < 4; ++i) {
		// Taking the corners backwards (3, 2, 1, 0) reverses the winding and so turns the face
		// towards -axis.
		polygon->AddPoint(zoxVec5(corners[facingPositive ? i : 3 - i]));
	}
	return zoxSharedPtr<zoxPolygon>(polygon);
}

void AddBox(room_s& room, const zoxVec3& min, const zoxVec3& max, const opening_s* openings, uint32_t openingCount) {
	for (int axis = 0; axis < 3; ++axis) {
		int b = 0;
		int c = 0;
		OtherAxes(axis, b, c);
		for (int side = 0; side < 2; ++side) {
			const bool atMax = side == 1;
			const float value = atMax ? max[axis] : min[axis];
			// Walls face into the box: the minimum wall faces +axis.
			const bool facing = !atMax;
			// A wall takes one opening: when several match, the last in the array wins.
			const opening_s* hole = nullptr;
			for (uint32_t i = 0; i < openingCount; ++i) {
				if (openings[i].axis == axis && openings[i].atMax == atMax) {
					hole = &openings[i];
				}
			}
			if (!hole) {
				AddRectangle(room.walls, axis, value, facing, min[b], max[b], min[c], max[c]);
				continue;
			}
			// Two strips over the full C range beside the hole, then the pieces below and above
			// it. A wall of 0..256 by 0..128 with a hole of 96..160 by 0..64 gives 0..96 and
			// 160..256 at full height, nothing below, 64..128 above, and the hole itself as the
			// portal.
			AddRectangle(room.walls, axis, value, facing, min[b], hole->lowB, min[c], max[c]);
			AddRectangle(room.walls, axis, value, facing, hole->highB, max[b], min[c], max[c]);
			AddRectangle(room.walls, axis, value, facing, hole->lowB, hole->highB, min[c], hole->lowC);
			AddRectangle(room.walls, axis, value, facing, hole->lowB, hole->highB, hole->highC, max[c]);
			AddRectangle(room.portals, axis, value, facing, hole->lowB, hole->highB, hole->lowC, hole->highC);
		}
	}
}

void AddPillar(room_s& room, const zoxVec3& min, const zoxVec3& max) {
	// Only x and y: the ends meet floor and ceiling, so they get no faces, and the room's own
	// floor and ceiling stay uncut.
	for (int axis = 0; axis < 2; ++axis) {
		int b = 0;
		int c = 0;
		OtherAxes(axis, b, c);
		// Out of the pillar: the minimum face looks towards −axis.
		AddRectangle(room.walls, axis, min[axis], false, min[b], max[b], min[c], max[c]);
		AddRectangle(room.walls, axis, max[axis], true, min[b], max[b], min[c], max[c]);
	}
}

void AddLShape(room_s& room, const zoxVec3& min, const zoxVec3& max, float cutX, float cutY) {
	// Floor and ceiling as two rectangles each: the full-width strip below
	// cutY and the narrow one above it.
	AddRectangle(room.walls, 2, min.z, true, min.x, max.x, min.y, cutY);
	AddRectangle(room.walls, 2, min.z, true, min.x, cutX, cutY, max.y);
	AddRectangle(room.walls, 2, max.z, false, min.x, max.x, min.y, cutY);
	AddRectangle(room.walls, 2, max.z, false, min.x, cutX, cutY, max.y);
	// The six upright walls, facing in (y walls span (z, x), x walls (y, z)).
	AddRectangle(room.walls, 1, min.y, true, min.z, max.z, min.x, max.x);
	AddRectangle(room.walls, 0, max.x, false, min.y, cutY, min.z, max.z);
	// This wall and the next form the notch and meet at (cutX, cutY); the room lies on the smaller
	// side of each, so both face the negative axis.
	AddRectangle(room.walls, 1, cutY, false, min.z, max.z, cutX, max.x);
	AddRectangle(room.walls, 0, cutX, false, cutY, max.y, min.z, max.z);
	AddRectangle(room.walls, 1, max.y, false, min.z, max.z, min.x, cutX);
	AddRectangle(room.walls, 0, min.x, true, min.y, max.y, min.z, max.z);
}

void AddPillarRoom(room_s& room, float size, float height, uint32_t pillarsPerSide, float pillar) {
	AddBox(room, zoxVec3(0.0f, 0.0f, 0.0f), zoxVec3(size, size, height));
	const float spacing = size / static_cast<float>(pillarsPerSide);
	for (uint32_t i = 0; i < pillarsPerSide; ++i) {
		for (uint32_t j = 0; j < pillarsPerSide; ++j) {
			// Centres sit in the middle of equal cells: size 512 with 2 pillars per side gives a
			// spacing of 256 and centres at 128 and 384.
			const float x = spacing * (static_cast<float>(i) + 0.5f);
			const float y = spacing * (static_cast<float>(j) + 0.5f);
			const float half = pillar * 0.5f;
			AddPillar(room, zoxVec3(x - half, y - half, 0.0f), zoxVec3(x + half, y + half, height));
		}
	}
}

void AddToCompiler(zoxMorvaneBSPCompiler& compiler, uint32_t group, const room_s& room) {
	for (const zoxSharedPtr<zoxPolygon>& wall : room.walls) {
		compiler.AddPolygonToTree(group, wall);
	}
	for (const zoxSharedPtr<zoxPolygon>& portal : room.portals) {
		compiler.AddPolygonToTree(group, portal);
		compiler.AddPortalPolygonToTree(group, portal);
	}
}

bool WriteBoxRowTrees(const zoxArray<zoxBound>& rooms, float width, float height, const char* bspPath,
	const char* pbsPath) {
	const uint32_t count = rooms.Length();
	if (count == 0) {
		return false;
	}
	zoxMorvaneBSPCompiler compiler(count);
	for (uint32_t g = 0; g < count; ++g) {
		const zoxBound& box = rooms[g];
		opening_s openings[2];
		uint32_t openingCount = 0;
		// The wall shared with the room before (at this room's minimum x) and
		// the one shared with the room after (at its maximum).
		for (int side = 0; side < 2; ++side) {
			const bool atMax = side == 1;
			// For the first room g - 1 wraps round to a huge unsigned value, so the check below
			// has to come before rooms[other] is read.
			const uint32_t other = atMax ? g + 1 : g - 1;
			if ((atMax && g + 1 >= count) || (!atMax && g == 0)) {
				continue;
			}
			const zoxBound& next = rooms[other];
			// Both rooms derive the hole from the same two boxes, so their portals coincide. With
			// y ranges 0..256 and 64..320 the overlap is 64..256, and a width of 64 gives a hole
			// of 128..192.
			const float low = std::fmax(box.m_vMin.y, next.m_vMin.y);
			const float high = std::fmin(box.m_vMax.y, next.m_vMax.y);
			const float floor = std::fmax(box.m_vMin.z, next.m_vMin.z);
			opening_s& opening = openings[openingCount++];
			opening.axis = 0;
			opening.atMax = atMax;
			opening.lowB = (low + high - width) * 0.5f;
			opening.highB = (low + high + width) * 0.5f;
			opening.lowC = floor;
			opening.highC = floor + height;
		}
		room_s room;
		AddBox(room, box.m_vMin, box.m_vMax, openings, openingCount);
		AddToCompiler(compiler, g, room);
	}
	compiler.BuildBSP();
	// The PBS file is attempted only once the BSP file has been written.
	return compiler.WriteBSPFile(bspPath) && compiler.WritePBSFile(pbsPath);
}

}
