#pragma once
/*
  The level's water file writer (".wat", version 1): records in, bytes out.
  A record holds what the file holds: the data files' axes (y up), speeds
  and damage per second; the level's reader turns them into the engine's.
  The writer checks nothing, so tests can make odd files from it.

  The "pool" fixture (zoxRoomFixtures.h) gets its water here: one volume
  in the middle of its room, the room's logic with the fill-done and
  drain-done mods, and the surface texture drawn by the same generator as
  `levelbuild texture`.

  Threads: any.
*/
#include "zoxLevelDiagnostics.h"
#include "zoxMXVWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct watGroup {
	int16_t waterType = 0;  // 2: the whole group is under water
	mxvColor color{0, 0, 0, 255};
};

struct watWater {
	int16_t group = 0;
	mxvVec3 origin;          // file axes: x, height, depth
	float width = 256.0f;    // along x
	float depth = 256.0f;    // along the file's z (the engine's y)
	float uvMin[2] = {0.0f, 0.0f};
	float uvMax[2] = {1.0f, 1.0f};
	mxvColor color{64, 128, 255, 255};
	float fullLevel = 64.0f;
	float emptyLevel = 0.0f;
	float fillSpeed = 64.0f;   // units per second
	float drainSpeed = 64.0f;  // units per second
	float reserved = 0.0f;
	uint32_t dwReserved = 0;
	uint16_t fillDoneMod = 0xFFFF;
	uint16_t drainDoneMod = 0xFFFF;
	int16_t damage = 0;        // per second; below 0 heals
};

struct watFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::string texture = "water.png";
	std::vector<watGroup> groups;
	std::vector<watWater> waters;
	// When set, the count written in place of the number of water records.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WriteWAT(const watFile& file);

// The surface picture of the fixture water, as `levelbuild texture` keys.
inline constexpr const char* FIXTURE_WATER_TEXTURE_KIND = "noise";
inline constexpr const char* FIXTURE_WATER_TEXTURE_KEYS = "size=64 cell=8 color=90,170,230 color2=20,60,140 seed=7";

// The "pool" room's water: one group, one 512 x 512 volume at the room's
// middle, 128 up, filling 64 higher and draining 64 lower at 64 a second,
// fill-done mod 0 and drain-done mod 1.
watFile FixtureWater();

// Builds the "pool" fixture into root (as BuildRoomFixture) and adds its
// water file, logic and surface picture. The tool's exit status (0 built).
int BuildWaterFixture(const std::string& root, diagnostics_s& diagnostics);

}
