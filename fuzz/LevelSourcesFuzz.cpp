// Feeds arbitrary bytes to the level tool's source readers: the rooms text
// (ParseRooms, then GenerateRoomsObj when it parsed) and the level sidecar
// (ParseSidecar). The bytes up to the first zero byte are the rooms text,
// the rest the sidecar. Both are pure: bytes in, records or diagnostics out.
#include "zoxLevelSidecar.h"
#include "zoxRoomsGenerator.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	const size_t zero = bytes.find('\0');
	const std::string rooms = bytes.substr(0, zero);
	const std::string sidecar = zero == std::string::npos ? std::string() : bytes.substr(zero + 1);

	levelbuild::diagnostics_s diagnostics;
	levelbuild::roomsFile_s parsed;
	if (levelbuild::ParseRooms(rooms, "fuzz.rooms", parsed, diagnostics)) {
		std::string obj, mtl;
		levelbuild::GenerateRoomsObj(parsed, "fuzz.rooms", "fuzz.mtl", obj, mtl, diagnostics);
	}
	levelbuild::levelSidecar_s level;
	levelbuild::ParseSidecar(sidecar, "fuzz.lvl", level, diagnostics);
	// Every report names its file.
	for (const levelbuild::diagnostic_s& item : diagnostics.items) {
		if (item.file.empty()) {
			__builtin_trap();
		}
	}
	return 0;
}
