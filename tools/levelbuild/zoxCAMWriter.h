#pragma once
/*
  The level's camera file (".cam", version 1): records in, bytes out, the
  vectors in the data files' axes (y up).

  Threads: any; pure.
*/
#include "zoxMXVWriter.h"

#include <cstdint>
#include <vector>

namespace levelbuild {

struct camRecord_s {
	uint16_t group = 0;
	mxvVec3 position;
	mxvVec3 direction;
	mxvVec3 up;
};

std::vector<uint8_t> WriteCAM(const std::vector<camRecord_s>& cameras);

}
