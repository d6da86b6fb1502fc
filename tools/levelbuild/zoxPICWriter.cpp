/*
 * Writes a pickup file: magic, version and 16-bit count, then each record's fields in the file's
 * fixed order.
 */
#include "zoxPICWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WritePIC(const picFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	// With hasCount set, the count may disagree with the records that follow.
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.records.size()));
	for (const picRecord& record : file.records) {
		out.U16(record.genType);
		out.U16(record.regenType);
		out.F32(record.delay);
		out.F32(record.life);
		out.Vec3(record.origin);
		out.U16(record.group);
		out.U16(record.pickupType);
		out.S16(record.triggerMod);
	}
	return bytes;
}

}
