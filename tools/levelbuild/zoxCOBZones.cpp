/*
 * Makes ready-filled collision zones for componented models, with the sides or half size worked
 * out from simple measures.
 */
#include "zoxCOBZones.h"

#include <cmath>

namespace levelbuild {

cobZone BoxZone(const mxvVec3& centre, const mxvVec3& half, uint16_t type) {
	cobZone zone;
	zone.type = type;
	zone.centre = centre;
	zone.halfSize = half;
	const float c[3] = {centre.x, centre.y, centre.z};
	const float h[3] = {half.x, half.y, half.z};
	for (int axis = 0; axis < 3; ++axis) {
		for (float sign : {1.0f, -1.0f}) {
			cobSide side;
			side.plane[0] = side.plane[1] = side.plane[2] = 0.0f;
			side.plane[axis] = sign;
			// n.p + d = 0 on the face at c + sign h.
			side.plane[3] = -sign * c[axis] - h[axis];
			zone.sides.push_back(side);
		}
	}
	return zone;
}

cobZone SphereZone(float r) {
	cobZone zone;
	zone.type = 0;
	const float half = r / std::sqrt(3.0f);
	zone.halfSize = {half, half, half};
	return zone;
}

}
