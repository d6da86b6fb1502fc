#pragma once
/*
  Trigger areas and the zone hull.

  - zoxMorvaneTriggerZoneArray: a convex hull of planes whose normals point
    outwards; a point is inside when n·p + d <= 0 for every plane, and an
    empty hull holds everything. RayToHull classifies a segment against it
    ({entered, exited, inside}); teleporters, forces and goals share it.
  - zoxMorvaneTriggerArea: a sphere (zoneType 0, radius halfSize.x) or a hull
    of one level group that applies trigger mods when a player, an enemy or
    a shot moves into it, within it or out of it. The level files each area
    into its group's lists and runs the checks; an area only classifies.
  - Read turns a ZON file's bytes into areas (a pure function shared by the
    level, the fuzzer and the tests); LoadTriggerAreas opens the file
    through the virtual file system and prints what Read says.

  Threads: game thread.
*/
#include "framework/zoxLinklist.h"
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"
#include "geometry/zoxBound.h"
#include "geometry/zoxPlane.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxArchive;

struct zoneCollisionResult_s {
	bool entered = false;
	bool exited = false;
	bool inside = false;
};

class zoxMorvaneTriggerZoneArray {
public:
	uint64_t Count() const { return m_planes.Length(); }
	// Replaces the planes with count zero planes.
	void Init(uint64_t count) { m_planes.Init(count); }
	zoxPlane& Plane(uint64_t index) { return m_planes[index]; }
	const zoxPlane& Plane(uint64_t index) const { return m_planes[index]; }

	// Behind or on every plane but skipPlane (pass Count() to test them all).
	bool ClassifyPointInHull(const zoxVec3& p, size_t skipPlane) const;
	// Fills out for the segment; true when any of the three is set. A
	// crossing counts only where it lies on the hull's face, and only when
	// neither end touches the crossed plane.
	bool RayToHull(zoneCollisionResult_s& out, const zoxVec3& start, const zoxVec3& end) const;

private:
	zoxStaticArray<zoxPlane> m_planes;
};

enum zonReadResult_e {
	ZON_OK,
	ZON_INCOMPATIBLE,  // another magic or version: the previous areas stay
	ZON_DAMAGED,       // cut short, a group or value out of range: no areas
};

class zoxMorvaneTriggerArea {
public:
	static constexpr uint32_t VERSION = 2;
	static constexpr uint16_t NO_MOD = 0xFFFF;

	zoxMorvaneTriggerArea();
	zoxMorvaneTriggerArea(const zoxMorvaneTriggerArea&) = delete;
	zoxMorvaneTriggerArea& operator=(const zoxMorvaneTriggerArea&) = delete;

	// The bytes of a ZON file into areas; groupCount bounds the groups
	// named. On ZON_DAMAGED warning names the file, the area and the field.
	static zonReadResult_e Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
		zoxStaticArray<zoxMorvaneTriggerArea, 16>& areas, zoxStr& warning);
	// The ZON file at path through the virtual file system; false (after a
	// warning) when it is missing, not ours or damaged.
	static bool LoadTriggerAreas(const zoxStr& path, zoxStaticArray<zoxMorvaneTriggerArea, 16>& areas,
		uint32_t groupCount);

	zoneCollisionResult_s Process(const zoxVec3& a, const zoxVec3& b) const;
	// One tick of the re-enable countdown.
	void DecrementDelay();

	// Only 1 counts as enabled.
	uint32_t bEnabled = 0;
	uint32_t group = 0;
	// 0 enabled from the start; 1 enables itself after enableDelay ticks;
	// anything else waits for an enable event.
	uint32_t enableMode = 0;
	float enableDelay = 0.0f;
	// 0 sphere, anything else the hull.
	uint32_t zoneType = 0;
	zoxVec3 center;
	zoxVec3 halfSize;
	zoxBound bounds;
	zoxMorvaneTriggerZoneArray zone;
	uint16_t playerInsideMod = 0;
	uint16_t playerEnterMod = 0;
	uint16_t playerLeaveMod = 0;
	uint16_t playerShootMod = 0;
	uint16_t enemyInsideMod = 0;
	uint16_t enemyEnterMod = 0;
	uint16_t enemyLeaveMod = 0;
	uint16_t enemyShootMod = 0;
	// Above 0: only shots of that weapon id count for the weapon type.
	int16_t playerWeaponFilter0 = 0;
	int16_t playerWeaponFilter1 = 0;
	int16_t enemyWeaponFilter0 = 0;
	int16_t enemyWeaponFilter1 = 0;
	// Its places in the group's playerAreas, playerShootAreas, enemyAreas
	// and enemyShootAreas.
	zoxLinklist<zoxMorvaneTriggerArea> playerLink;
	zoxLinklist<zoxMorvaneTriggerArea> playerShootLink;
	zoxLinklist<zoxMorvaneTriggerArea> enemyLink;
	zoxLinklist<zoxMorvaneTriggerArea> enemyShootLink;
};

// The box test of teleporters and forces: inside on min <= p <= max.
zoneCollisionResult_s BoundZoneCheck(const zoxBound& bounds, const zoxVec3& start, const zoxVec3& end);

// The planes as one chunk holding a nested archive of one 16-byte chunk
// each; reading replaces the planes only when it holds at least one.
void SaveZonePlanes(zoxArchive& archive, const zoxMorvaneTriggerZoneArray& zone);
bool RestoreZonePlanes(zoxMorvaneTriggerZoneArray& zone, zoxArchive& archive);

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerArea& area);
// False (the area as far as it was read) when the chunk is missing or short.
bool operator>>=(zoxMorvaneTriggerArea& area, zoxArchive& archive);
