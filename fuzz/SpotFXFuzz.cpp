// Feeds arbitrary bytes to the level's spot-effect reader as a level's fx
// file could hand them over: it must stay inside the bytes, grow its record
// list only as far as they reach, say what is wrong with a damaged file,
// and keep no effect placed outside the world or timed by what is not a time.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/effects/zoxMorvaneSpotFX.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxArray<zoxMorvaneSpotFX::spawnData_t> records;
	zoxStr error;
	const spotFXFileResult_e result = zoxMorvaneSpotFXFile::Read(data, size, "levels/fuzz/fuzz.fx", records, error);
	if (result == SPOTFX_DAMAGED && error.IsEmpty()) {
		std::abort();
	}
	if (result != SPOTFX_OK && records.Length() != 0) {
		std::abort();
	}
	if (records.Length() * zoxMorvaneSpotFXFile::MIN_RECORD_SIZE > size) {
		std::abort();
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const zoxMorvaneSpotFX::spawnData_t& record = records[i];
		// A sound is always a shader path; no pitch is left at 0.
		if (record.index != i || record.soundPitch == 0.0f ||
			(!record.soundName.IsEmpty() && !record.soundName.StartsWith("sounds/shaders/")) ||
			!zoxMorvaneFieldCheck::IsPosition(record.position) || !std::isfinite(record.onTime) ||
			!std::isfinite(record.offTime) || !std::isfinite(record.startDelay)) {
			std::abort();
		}
	}
	return 0;
}
