// Feeds arbitrary bytes to the level's water-file reader as a level's wat
// file could hand them over: it must stay inside the bytes, grow its lists
// only as far as they reach, refuse surfaces beyond 16-bit indices, and say
// what is wrong with a damaged file.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/entities/zoxMorvaneWater.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	for (const bool groupsOnly : {false, true}) {
		waterFile_s file;
		zoxStr error;
		const waterFileResult_e result =
			zoxMorvaneWaterFile::Read(data, size, "levels/fuzz/fuzz.wat", groupsOnly, file, error);
		if (result == WATER_DAMAGED && error.IsEmpty()) {
			std::abort();
		}
		if (result != WATER_OK && (file.waters.Length() != 0 || file.groups.Length() != 0)) {
			std::abort();
		}
		if (file.waters.Length() * zoxMorvaneWaterFile::WATER_RECORD_SIZE +
				file.groups.Length() * zoxMorvaneWaterFile::GROUP_RECORD_SIZE >
			size) {
			std::abort();
		}
		if (groupsOnly && file.waters.Length() != 0) {
			std::abort();
		}
		for (uint32_t i = 0; i < file.waters.Length(); ++i) {
			const waterRecord_s& water = file.waters[i];
			if (!std::isfinite(water.width) || !std::isfinite(water.depth) || water.width < 0.0f ||
				water.depth < 0.0f || water.group < 0 || static_cast<uint32_t>(water.group) >= file.groups.Length() ||
				!zoxMorvaneFieldCheck::IsPosition(water.origin) || !std::isfinite(water.fillSpeed) ||
				!std::isfinite(water.drainSpeed) || !std::isfinite(water.fullLevel) ||
				static_cast<uint64_t>(zoxMorvaneWaterFile::NodesAlong(water.width)) *
						zoxMorvaneWaterFile::NodesAlong(water.depth) >
					zoxMorvaneWaterFile::MAX_NODES) {
				std::abort();
			}
		}
	}
	return 0;
}
