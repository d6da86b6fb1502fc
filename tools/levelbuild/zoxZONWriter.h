#pragma once
/*
  The level's trigger-area file writer (".zon", version 2): records in,
  bytes out. Records hold what the file holds, in the data files' axes (y
  up); delays are ticks. The writer checks nothing, so tests can make odd
  files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct zonPlane {
	float x = 0.0f, y = 0.0f, z = 0.0f, d = 0.0f;
};

class byteWriter;
// A hull as the zone files hold it: a u16 count, then each plane's normal
// and distance (the area, teleporter and force files share this form).
void WriteZonePlanes(byteWriter& out, const std::vector<zonPlane>& planes);

struct zonArea {
	static constexpr uint16_t NONE = 0xFFFF;
	uint16_t group = 0;
	uint16_t enableMode = 0;
	float delay = 0.0f;
	// 0 sphere (radius halfSize.x), anything else the planes' hull.
	uint16_t zoneType = 0;
	mxvVec3 centre;
	mxvVec3 halfSize;
	std::vector<zonPlane> planes;
	uint16_t playerInsideMod = NONE;
	uint16_t playerEnterMod = NONE;
	uint16_t playerLeaveMod = NONE;
	uint16_t playerShootMod = NONE;
	int16_t playerWeaponFilter0 = 0;
	int16_t playerWeaponFilter1 = 0;
	uint16_t enemyInsideMod = NONE;
	uint16_t enemyEnterMod = NONE;
	uint16_t enemyLeaveMod = NONE;
	uint16_t enemyShootMod = NONE;
	int16_t enemyWeaponFilter0 = 0;
	int16_t enemyWeaponFilter1 = 0;
};

struct zonFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 2;
	std::vector<zonArea> areas;
};

std::vector<uint8_t> WriteZON(const zonFile& file);

// The six outward planes (file axes) of the box centre ± halfSize.
std::vector<zonPlane> BoxPlanes(const mxvVec3& centre, const mxvVec3& halfSize);

// The fixture levels' trigger area, where both two-room fixtures have room 0
// (x 0..256, depth 0..256): a sphere of radius 48 around x 160, depth 96,
// 128 up, whose player enter mod is mod 1 of the fixture logic ("secret1"
// set to 1).
zonFile FixtureZON();

}
