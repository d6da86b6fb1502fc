// Feeds arbitrary bytes to the LAN lobbies' datagram reader, which every
// instance runs on whatever another machine on the network sent. A datagram
// it accepts must be written back byte for byte with every count and text
// in bounds; one it refuses must say why.
#include "social/online/zoxOnlineLanWire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxOnline::lanDatagram_s record;
	std::string error;
	if (!zoxOnline::ParseLanDatagram(data, size, record, error)) {
		if (error.empty()) {
			__builtin_trap();
		}
		return 0;
	}
	if (record.members.size() > zoxOnline::LAN_MAX_MEMBERS || record.data.size() > zoxOnline::LAN_MAX_DATA ||
		record.memberData.size() > zoxOnline::LAN_MAX_MEMBER_DATA || record.bytes.size() > zoxOnline::LAN_MAX_PACKET ||
		record.name.size() > zoxOnline::LAN_MAX_TEXT) {
		__builtin_trap();
	}
	if (zoxOnline::WriteLanDatagram(record) != std::vector<uint8_t>(data, data + size)) {
		__builtin_trap();
	}
	return 0;
}
