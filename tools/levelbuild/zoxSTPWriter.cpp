/*
 * Lays out restart records as bytes in list order, after a header whose 16-bit count comes from
 * the list unless the file overrides it.
 */
#include "zoxSTPWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteSTP(const stpFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.records.size()));
	for (const stpRecord& record : file.records) {
		out.Vec3(record.origin);
		out.Vec3(record.forward);
		out.Vec3(record.up);
		out.U16(record.group);
		out.U16(0);
	}
	return bytes;
}

}
