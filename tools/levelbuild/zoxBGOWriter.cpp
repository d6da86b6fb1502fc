/*
 * Turns scenery records into the bytes of one file: magic, version and a 16-bit count, then for
 * each record a shared part followed by what KindPart adds for its kind. Both append through one
 * byteWriter, so the order of the calls is the byte layout.
 */
#include "zoxBGOWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

namespace {

void KindPart(byteWriter& out, const bgoRecord& record) {
	switch (record.kind) {
	case 1:
		for (int slot = 0; slot < 4; ++slot) {
			out.U16(record.mods[slot]);
		}
		out.U32(static_cast<uint32_t>(record.keyIndex));
		out.U16(record.activateFlags);
		out.U16(record.locked);
		out.U16(record.doorSound);
		break;
	case 2:
	// Kinds 2 and 4 share a layout; the closing flag makes kind 4's part 14 bytes against 12.
	case 4:
		for (int slot = 2; slot < 5; ++slot) {
			out.U16(record.mods[slot]);
		}
		out.U16(record.startMode);
		out.F32(record.delay);
		if (record.kind == 4) {
			out.U16(record.explodeAtEnd);
		}
		break;
	case 3:
		for (int slot = 2; slot < 5; ++slot) {
			out.U16(record.mods[slot]);
		}
		out.U16(record.explodeAtEnd);
		out.U16(record.activateFlags);
		out.U16(record.numSteps);
		out.F32(record.stepSpeed);
		break;
	default:
		break;
	}
}

}

std::vector<uint8_t> WriteBGO(const bgoFile& file) {
	std::vector<uint8_t> bytes;
	byteWriter out(bytes);
	for (char c : file.magic) {
		out.U8(static_cast<uint8_t>(c));
	}
	out.U32(file.version);
	// A forced count changes this number alone; the loop below still writes every record.
	out.S16(file.count.value_or(static_cast<int16_t>(file.records.size())));
	for (const bgoRecord& record : file.records) {
		out.Name(record.cob);
		out.U16(record.kind);
		out.U16(record.group);
		out.Vec3(record.origin);
		out.Vec3(record.forward);
		out.Vec3(record.up);
		KindPart(out, record);
	}
	return bytes;
}

}
