#pragma once
/*
  The level's goal file writer (".gol", version 1): goals in, bytes out, in
  the data files' axes (y up). Planes are written only for a nonzero zone
  type. The writer checks nothing, so tests can make odd files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace levelbuild {

struct golRecord {
	uint16_t group = 0;
	uint16_t zoneType = 0;
	mxvVec3 origin;
	mxvVec3 halfSize{64.0f, 64.0f, 64.0f};
	mxvVec3 forward{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	mxvVec3 sparkleSize{32.0f, 32.0f, 32.0f};
	// Normal x, y, z and distance, in file axes.
	std::vector<std::array<float, 4>> planes;
};

struct golFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::vector<golRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WriteGOL(const golFile& file);

}
