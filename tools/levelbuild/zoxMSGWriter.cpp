/*
 * Writes the magic, version and count, then every flag, even when a set count disagrees with how
 * many follow.
 */
#include "zoxMSGWriter.h"

#include "zoxByteWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteMSG(const msgFile& file) {
	std::vector<uint8_t> bytes(file.magic, file.magic + 4);
	byteWriter out(bytes);
	out.U32(file.version);
	out.U16(file.hasCount ? file.count : static_cast<uint16_t>(file.showOnce.size()));
	for (const int16_t flag : file.showOnce) {
		out.S16(flag);
	}
	return bytes;
}

}
