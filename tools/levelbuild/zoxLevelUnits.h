#pragma once
// The sources' units and axes as the game's files take them.
#include "zoxLevelSidecar.h"
#include "zoxMXVWriter.h"

namespace levelbuild {

// Game units in one source unit.
constexpr double kUnits = 256.0;

// Engine axes to the data files' (y up).
inline mxvVec3 FileAxes(const vec3d_t& v) {
	return mxvVec3{static_cast<float>(v[0]), static_cast<float>(v[2]), static_cast<float>(v[1])};
}

}
