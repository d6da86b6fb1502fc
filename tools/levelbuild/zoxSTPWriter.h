#pragma once
/*
  The level's restart point file writer (".stp", version 1): records in,
  bytes out, in the data files' axes (y up). The writer checks nothing, so
  tests can make odd files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct stpRecord {
	mxvVec3 origin;
	mxvVec3 forward{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	uint16_t group = 0;
};

struct stpFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::vector<stpRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WriteSTP(const stpFile& file);

}
