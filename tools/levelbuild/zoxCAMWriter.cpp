/*
 * Lays out the camera list as magic, version 1 and a 32-bit count, then 38 bytes per camera: its
 * group and three vectors.
 */
#include "zoxCAMWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteCAM(const std::vector<camRecord_s>& cameras) {
	std::vector<uint8_t> bytes = {'Q', 'M', 'L', 'D'};
	byteWriter out(bytes);
	out.U32(1);
	out.U32(static_cast<uint32_t>(cameras.size()));
	for (const camRecord_s& camera : cameras) {
		out.U16(camera.group);
		out.Vec3(camera.position);
		out.Vec3(camera.direction);
		out.Vec3(camera.up);
	}
	return bytes;
}

}
