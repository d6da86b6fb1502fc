// Feeds arbitrary bytes to the lobby broker's line reader, which both the
// broker program and its client back end run on whatever the other end
// sent. A line it accepts must be written back byte for byte (one spelling
// per line, so both ends agree on its meaning) with every field in bounds;
// a line it refuses must say why.
#include "social/online/zoxOnlineBrokerWire.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::string_view line(reinterpret_cast<const char*>(data), size);
	zoxOnline::brokerLine_s record;
	std::string error;
	if (!zoxOnline::ParseBrokerLine(line, record, error)) {
		if (error.empty()) {
			__builtin_trap();
		}
		return 0;
	}
	for (const zoxOnline::brokerField_s& field : record.fields) {
		if (field.text.size() > zoxOnline::BROKER_MAX_PACKET) {
			__builtin_trap();
		}
	}
	if (zoxOnline::WriteBrokerLine(record) != std::string(line) + "\n") {
		__builtin_trap();
	}
	return 0;
}
