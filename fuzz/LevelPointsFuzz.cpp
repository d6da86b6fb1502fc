// Feeds arbitrary bytes to the readers of the level's placed points (restart
// points, goals, pickup points) as a level's files could hand them over. The first byte picks the
// reader; the rest is the file. Each must stay inside the bytes, keep no
// records from a file it refuses, say what is wrong with a damaged one, and
// place nothing it keeps at a point that is not one or outside the world.
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneGoal.h"
#include "game/level/zoxMorvaneRegenPoint.h"
#include "game/level/zoxMorvaneRestartPoint.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace LevelPointsFuzz {

namespace {

// The fuzzed level has this many groups.
constexpr uint32_t GROUPS = 4;

enum reader_e : uint8_t {
	READER_RESTART_POINTS,
	READER_GOALS,
	READER_PICKUPS,
	READER_COUNT,
};

void RestartPoints(const uint8_t* data, size_t size) {
	zoxArray<zoxMorvaneRestartPointFile::record_s> records;
	zoxStr error;
	const stpResult_e result = zoxMorvaneRestartPointFile::Read(data, size, "levels/fuzz/fuzz.stp", GROUPS, records, error);
	if ((result == STP_DAMAGED) == error.IsEmpty()) {
		std::abort();
	}
	if (result != STP_OK && records.Length() != 0) {
		std::abort();
	}
	if (records.Length() != 0 && 10 + records.Length() * zoxMorvaneRestartPointFile::RECORD_SIZE > size) {
		std::abort();
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		if (records[i].group >= GROUPS || !zoxMorvaneFieldCheck::IsPosition(records[i].origin) ||
			!zoxMorvaneFieldCheck::IsDirection(records[i].forward) || !zoxMorvaneFieldCheck::IsDirection(records[i].up)) {
			std::abort();
		}
	}
}

void Goals(const uint8_t* data, size_t size) {
	zoxStaticArray<zoxMorvaneGoal> goals;
	zoxStr error;
	const golResult_e result = zoxMorvaneGoalFile::Read(data, size, "levels/fuzz/fuzz.gol", GROUPS, goals, error);
	if ((result == GOL_DAMAGED) == error.IsEmpty()) {
		std::abort();
	}
	if (result != GOL_OK && goals.Length() != 0) {
		std::abort();
	}
	for (uint32_t i = 0; i < goals.Length(); ++i) {
		if (goals[i].group >= GROUPS || goals[i].index != i || goals[i].team != -1 || goals[i].active != 0 ||
			(goals[i].zoneType == 0 && goals[i].zone.Count() != 0) || !zoxMorvaneFieldCheck::IsPosition(goals[i].origin)) {
			std::abort();
		}
	}
}

void Pickups(const uint8_t* data, size_t size) {
	zoxArray<zoxMorvanePickupFile::record_s> records;
	zoxStr error;
	const picResult_e result = zoxMorvanePickupFile::Read(data, size, "levels/fuzz/fuzz.pic", GROUPS, records, error);
	if ((result == PIC_DAMAGED) == error.IsEmpty()) {
		std::abort();
	}
	if (result != PIC_OK && records.Length() != 0) {
		std::abort();
	}
	if (records.Length() != 0 && 10 + records.Length() * zoxMorvanePickupFile::RECORD_SIZE > size) {
		std::abort();
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		if (records[i].group >= GROUPS || !zoxMorvaneFieldCheck::IsPosition(records[i].origin) ||
			!std::isfinite(records[i].delay) || !std::isfinite(records[i].life)) {
			std::abort();
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	switch (data[0] % READER_COUNT) {
	case READER_PICKUPS:
		Pickups(data + 1, size - 1);
		break;
	case READER_GOALS:
		Goals(data + 1, size - 1);
		break;
	case READER_RESTART_POINTS:
	default:
		RestartPoints(data + 1, size - 1);
		break;
	}
	return 0;
}

} // namespace LevelPointsFuzz
