#pragma once
/*
  The level's external-force file writer (".gf", version 2): records in,
  bytes out, in the data files' axes (y up). The writer checks nothing, so
  tests can make odd files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"
#include "zoxZONWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct gfRecord {
	uint16_t startState = 0;  // 0 active
	uint16_t type = 0;        // 0 push, 1 scalar, 2 view shake
	uint16_t group = 0;
	mxvVec3 origin;
	mxvVec3 forward{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	float outerStrength = 0.0f;
	float innerStrength = 0.0f;
	float extra1 = 0.0f;
	float extra2 = 0.0f;
	float range = 100.0f;
	uint16_t zoneType = 0;  // 0 the box, else the planes
	mxvVec3 zoneCentre;
	mxvVec3 zoneHalfSize{32.0f, 32.0f, 32.0f};
	std::vector<zonPlane> planes;
};

struct gfFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 2;
	std::vector<gfRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	uint32_t count = 0;
};

std::vector<uint8_t> WriteGF(const gfFile& file);

// The fixture levels' force, where both two-room fixtures have room 1: a
// push along depth of inner strength 10 and range 100 from x 704, depth 64,
// 128 up, acting in the box of half size 32 around it.
gfFile FixtureGF();

}
