#pragma once
/*
  The level's enemy file (".nme", version 3): placements in, bytes out.
  Vectors are in the data files' axes (y up); the delay in seconds. The
  count is written as the file holds it (a signed 16-bit number), or as
  given in count when set, and the writer checks nothing the reader checks,
  so tests and seeds can make damaged files from it too.

  Threads: any; pure.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace levelbuild {

struct nmeRecord_s {
	uint16_t group = 0;
	uint16_t type = 0;
	uint16_t generateType = 0;  // 0 at start, 1 after the delay, 2 by event
	mxvVec3 position;
	mxvVec3 facing{0.0f, 0.0f, 1.0f};
	mxvVec3 up{0.0f, 1.0f, 0.0f};
	int16_t triggerMod = -1;
	uint32_t nodeMask = 1;
	int16_t pickup = -1;
	int16_t leader = -1;
	float delay = 0.0f;  // seconds
};

struct nmeFile_s {
	std::vector<nmeRecord_s> records;
	uint32_t version = 3;
	// The count written, when it is not the records'.
	std::optional<int16_t> count;
};

inline constexpr size_t kNMERecordSize = 56;

std::vector<uint8_t> WriteNME(const nmeFile_s& file);

}
