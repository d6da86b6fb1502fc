/*
 * Turns goal records into the bytes of a .gol file: magic, version, a 16-bit count, then each
 * goal's fields in fixed order.
 */
#include "zoxGOLWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteGOL(const golFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.records.size()));
	for (const golRecord& record : file.records) {
		out.U16(record.group);
		out.U16(record.zoneType);
		out.Vec3(record.origin);
		out.Vec3(record.halfSize);
		out.Vec3(record.forward);
		out.Vec3(record.up);
		out.Vec3(record.sparkleSize);
		if (record.zoneType != 0) {
			// The plane count precedes the planes, since their number varies from goal to goal.
			out.U16(static_cast<uint16_t>(record.planes.size()));
			for (const std::array<float, 4>& plane : record.planes) {
				for (float value : plane) {
					out.F32(value);
				}
			}
		}
	}
	return bytes;
}

}
