/*
 * Turns enemy placements into one byte buffer: a four-byte tag, version and count, then the
 * records in list order.
 */
#include "zoxNMEWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteNME(const nmeFile_s& file) {
	std::vector<uint8_t> bytes = {'Q', 'M', 'L', 'D'};
	byteWriter out(bytes);
	out.U32(file.version);
	out.S16(file.count ? *file.count : static_cast<int16_t>(file.records.size()));
	// Field order and widths make the layout: 6 + 36 + 2 + 4 + 4 + 4 bytes give kNMERecordSize,
	// 56.
	for (const nmeRecord_s& record : file.records) {
		out.U16(record.group);
		out.U16(record.type);
		out.U16(record.generateType);
		out.Vec3(record.position);
		out.Vec3(record.facing);
		out.Vec3(record.up);
		out.S16(record.triggerMod);
		out.U32(record.nodeMask);
		out.S16(record.pickup);
		out.S16(record.leader);
		out.F32(record.delay);
	}
	return bytes;
}

}
