#pragma once
/*
  The level's path node file (".nod", version 1): records in, bytes out.
  Positions are in the data files' axes (y up); links are node indices, in
  the order the node takes them. The writer does not check what the reader
  checks, so tests can make damaged files from it too.

  Threads: any; pure.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct nodRecord_s {
	uint16_t group = 0;
	mxvVec3 origin;
	uint32_t value = 0;
	uint32_t networkMask = 1;
	uint16_t flags = 0;
	std::vector<int32_t> links;
};

std::vector<uint8_t> WriteNOD(const std::vector<nodRecord_s>& nodes);

}
