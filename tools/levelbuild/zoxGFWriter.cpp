/*
 * Turns force records into the bytes of a .gf file, field by field in a fixed order that must not
 * change, and supplies a ready-made sample file.
 */
#include "zoxGFWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteGF(const gfFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U32(file.hasCount ? file.count : static_cast<uint32_t>(file.records.size()));
	for (const gfRecord& record : file.records) {
		out.U16(record.startState);
		out.U16(record.type);
		out.U16(record.group);
		out.Vec3(record.origin);
		out.Vec3(record.forward);
		out.Vec3(record.up);
		out.F32(record.outerStrength);
		out.F32(record.innerStrength);
		out.F32(record.extra1);
		out.F32(record.extra2);
		out.F32(record.range);
		out.U16(record.zoneType);
		out.Vec3(record.zoneCentre);
		out.Vec3(record.zoneHalfSize);
		// A box zone (type 0) ends at its half size, with no plane data after it.
		if (record.zoneType != 0) {
			WriteZonePlanes(out, record.planes);
		}
	}
	return bytes;
}

// With the default half size of 32, the zone spans x 672 to 736.
gfFile FixtureGF() {
	gfFile file;
	gfRecord push;
	push.group = 1;
	push.origin = mxvVec3{704.0f, 128.0f, 64.0f};
	push.forward = mxvVec3{0.0f, 0.0f, 1.0f};
	push.innerStrength = 10.0f;
	push.zoneCentre = push.origin;
	file.records.push_back(push);
	return file;
}

}
