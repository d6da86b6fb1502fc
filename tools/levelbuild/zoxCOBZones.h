#pragma once
// Zones of componented models as the model sidecar and the tests make them:
// a box zone also carries its six sides, since ray traces test the sides
// while pushes test the box.
#include "zoxCOBWriter.h"

#include <cstdint>

namespace levelbuild {

// A zone of type 1 (box) or 2 (hull) about centre with the half size, in the
// file's axes, with its six outward sides in the order +x, -x, +y, -y, +z, -z.
cobZone BoxZone(const mxvVec3& centre, const mxvVec3& half, uint16_t type = 1);

// A sphere zone (type 0) of radius r about the component's origin. Traces
// take the length of the box's corner as the radius, so the half size is
// r / sqrt(3) on every axis.
cobZone SphereZone(float r);

}
