/*
 * Lays out teleporter records in list order, each with its own link count and, for a non-box zone,
 * a plane list, so record lengths vary. FixtureTEL supplies a linked pair for tests.
 */
#include "zoxTELWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteTEL(const telFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.S16(file.hasCount ? file.count : static_cast<int16_t>(file.records.size()));
	for (const telRecord& record : file.records) {
		out.U16(record.group);
		out.U16(record.startState);
		out.U16(static_cast<uint16_t>(record.links.size()));
		for (uint16_t link : record.links) {
			out.U16(link);
		}
		out.Vec3(record.origin);
		out.Vec3(record.forward);
		out.Vec3(record.up);
		out.Vec3(record.halfSize);
		out.U16(record.zoneType);
		// A box zone gets no plane count at all, not a zero one.
		if (record.zoneType != 0) {
			WriteZonePlanes(out, record.planes);
		}
	}
	return bytes;
}

telFile FixtureTEL() {
	telFile file;
	telRecord there;
	there.group = 0;
	// Links hold group numbers: 0 points to 1 and 1 back to 0.
	there.links = {1};
	there.origin = mxvVec3{48.0f, 128.0f, 208.0f};
	file.records.push_back(there);
	telRecord back;
	back.group = 1;
	back.links = {0};
	back.origin = mxvVec3{640.0f, 128.0f, 128.0f};
	// Arriving faces back along -x.
	back.forward = mxvVec3{-1.0f, 0.0f, 0.0f};
	file.records.push_back(back);
	return file;
}

}
