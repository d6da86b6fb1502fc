/*
 * Turns path nodes into one byte buffer, a header and then records whose length varies with their
 * links.
 */
#include "zoxNODWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteNOD(const std::vector<nodRecord_s>& nodes) {
	std::vector<uint8_t> bytes = {'Q', 'M', 'L', 'D'};
	byteWriter out(bytes);
	out.U32(1);
	out.U32(static_cast<uint32_t>(nodes.size()));
	for (const nodRecord_s& node : nodes) {
		out.U16(node.group);
		out.Vec3(node.origin);
		out.U32(node.value);
		out.U32(node.networkMask);
		out.U16(node.flags);
		out.U16(static_cast<uint16_t>(node.links.size()));
		// The link count before these marks the record's end; a link of -1 becomes 0xFFFFFFFF.
		for (const int32_t link : node.links) {
			out.U32(static_cast<uint32_t>(link));
		}
	}
	return bytes;
}

}
