#pragma once
/*
  The level's pickup file writer (".pic", version 1): regeneration points
  in, bytes out, in the data files' axes (y up). The writer checks nothing,
  so tests can make odd files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct picRecord {
	uint16_t genType = 0;
	uint16_t regenType = 0;
	float delay = 0.0f;
	float life = 0.0f;
	mxvVec3 origin;
	uint16_t group = 0;
	uint16_t pickupType = 0;
	int16_t triggerMod = -1;
};

struct picFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::vector<picRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WritePIC(const picFile& file);

}
