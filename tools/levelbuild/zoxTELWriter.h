#pragma once
/*
  The level's teleporter file writer (".tel", version 2): records in, bytes
  out, in the data files' axes (y up). The count is written as the file's
  signed 16-bit field; the writer checks nothing, so tests can make odd
  files from it.

  Threads: any.
*/
#include "zoxMXVWriter.h"
#include "zoxZONWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct telRecord {
	uint16_t group = 0;
	uint16_t startState = 0;  // 0 active
	std::vector<uint16_t> links;
	mxvVec3 origin;
	mxvVec3 forward{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	mxvVec3 halfSize{32.0f, 32.0f, 32.0f};
	uint16_t zoneType = 0;  // 0 the box, else the planes
	std::vector<zonPlane> planes;
};

struct telFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 2;
	std::vector<telRecord> records;
	// When set, the count written in place of the number of records.
	bool hasCount = false;
	int16_t count = 0;
};

std::vector<uint8_t> WriteTEL(const telFile& file);

// The fixture levels' teleporters, where both two-room fixtures have their
// rooms: 0 in room 0 (a box of half size 32 around x 48, depth 208, 128
// up) sends to 1 in room 1 (around x 640, depth 128), which sends back.
telFile FixtureTEL();

}
