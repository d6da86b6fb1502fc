// Feeds arbitrary bytes to the level's enemy file reader as a level's nme
// file could hand them over: it must stay inside the bytes, keep no more
// placements than whole records, keep only placements the game can use
// (a room of the level, a position, a facing and an up with a direction,
// a path-node mask naming some networks but not all), leave every leader a
// kept placement and no leader cycle, and name the file in every warning and
// error.
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/framework/zoxMorvaneFieldCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	constexpr uint32_t ROOMS = 4;
	constexpr const char* FILE_NAME = "levels/fuzz/fuzz.nme";
	zoxArray<enemyFileRecord_s> records;
	zoxArray<enemyFileWarning_s> warnings;
	zoxStr error;
	const enemyFileResult_e result = zoxMorvaneEnemyFile::Read(data, size, FILE_NAME, ROOMS, records, warnings, error);
	if (result != ENEMYFILE_OK) {
		if (records.Length() != 0 || !error.StartsWith(FILE_NAME)) {
			std::abort();
		}
		return 0;
	}
	if (size < zoxMorvaneEnemyFile::HEADER_SIZE ||
		records.Length() > (size - zoxMorvaneEnemyFile::HEADER_SIZE) / zoxMorvaneEnemyFile::RECORD_SIZE) {
		std::abort();
	}
	for (const enemyFileWarning_s& warning : warnings) {
		if (!warning.text.StartsWith(FILE_NAME)) {
			std::abort();
		}
	}
	// Kept placements by record number, for the leaders.
	std::vector<int32_t> kept;
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const enemyFileRecord_s& record = records[i];
		if (i > 0 && record.index <= records[i - 1].index) {
			std::abort();
		}
		if (record.group >= ROOMS || !zoxMorvaneFieldCheck::IsPosition(record.position) ||
			!zoxMorvaneFieldCheck::IsDirection(record.direction) || !zoxMorvaneFieldCheck::IsDirection(record.up) ||
			record.direction.x * record.direction.x + record.direction.y * record.direction.y +
					record.direction.z * record.direction.z ==
				0.0f ||
			record.up.x * record.up.x + record.up.y * record.up.y + record.up.z * record.up.z == 0.0f ||
			record.nodeMask == 0 || record.nodeMask == 0xFFFFFFFFu) {
			std::abort();
		}
		if (kept.size() <= record.index) {
			kept.resize(record.index + 1, -1);
		}
		kept[record.index] = static_cast<int32_t>(i);
	}
	for (const enemyFileRecord_s& record : records) {
		// Following the leaders ends within as many steps as there are placements.
		int32_t at = static_cast<int32_t>(record.index);
		for (uint32_t steps = 0; at >= 0; ++steps) {
			if (steps > records.Length() || static_cast<size_t>(at) >= kept.size() || kept[at] < 0) {
				std::abort();
			}
			at = records[static_cast<uint32_t>(kept[at])].leader;
		}
	}
	return 0;
}
