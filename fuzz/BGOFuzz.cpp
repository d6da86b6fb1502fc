// Feeds arbitrary bytes to the level's scenery reader as a level's bgo file
// could hand them over: it must stay inside the bytes, allocate records only
// as far as they reach, say what is wrong with a refused file, and hand out
// only records of known kinds with their model under the level's folder.
#include "game/level/zoxMorvaneBGOFile.h"
#include "game/framework/zoxMorvaneFieldCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxArray<bgObjectInfo_t> records;
	zoxStr error;
	const bgoResult_e result = zoxMorvaneBGOFile::Read(data, size, "levels/fuzz/fuzz.bgo", records, error);
	if ((result == BGO_DAMAGED || result == BGO_INVALID_TYPE || result == BGO_INCOMPATIBLE) && error.IsEmpty()) {
		std::abort();
	}
	if (static_cast<size_t>(records.Length()) * zoxMorvaneBGOFile::MIN_RECORD_SIZE > size) {
		std::abort();
	}
	if (result != BGO_OK) {
		return 0;
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const bgObjectInfo_t& record = records[i];
		if (record.index != static_cast<int32_t>(i) || record.type > 5 ||
			!record.fileName.StartsWith("levels/fuzz/bgobjects/") || !(record.levelPath == zoxStr("levels/fuzz/")) ||
			!zoxMorvaneFieldCheck::IsPosition(record.origin) || !zoxMorvaneFieldCheck::IsDirection(record.forward) ||
			!zoxMorvaneFieldCheck::IsDirection(record.up)) {
			std::abort();
		}
	}
	return 0;
}
