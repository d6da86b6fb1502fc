#include "zoxEmptyEntityFiles.h"

#include "zoxMSGWriter.h"
#include "zoxRTLWriter.h"

namespace levelbuild {

namespace {

// "QMLD", the version, then countBytes zero bytes of counts.
std::vector<uint8_t> Empty(uint32_t version, size_t countBytes) {
	std::vector<uint8_t> bytes = {'Q', 'M', 'L', 'D', static_cast<uint8_t>(version), static_cast<uint8_t>(version >> 8),
		static_cast<uint8_t>(version >> 16), static_cast<uint8_t>(version >> 24)};
	bytes.resize(bytes.size() + countBytes, 0);
	return bytes;
}

}

std::vector<emptyEntityFile_s> EmptyEntityFiles() {
	return {
		{"zon", Empty(2, 2)},   // u16 area count
		{"trg", Empty(1, 20)},  // u32 variables, triggers, mods, events, conditions
		{"msg", WriteMSG(msgFile())},
		{"fx", Empty(4, 4)},    // u32 effect count
		{"rtl", WriteRTL(rtlFile())},
	};
}

}
