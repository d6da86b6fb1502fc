// The level's water file reader: bytes in, records or an error out, through
// the level files' shared cursor. Every record is checked against the end of
// the file before it is read, so a count that lies costs nothing.
#include "game/entities/zoxMorvaneWater.h"

#include "game/framework/zoxMorvaneFileCursor.h"

#include <cmath>
#include <cstring>

// One node each 32 units plus the one at the start: an extent of 100 gives 3 + 1 = 4 nodes, and an
// extent of 0 still gives 1.
uint32_t zoxMorvaneWaterFile::NodesAlong(float extent) {
	// Truncation toward zero; only called with extents the reader accepted.
	return static_cast<uint32_t>(static_cast<int64_t>(extent * 0.03125f) + 1);
}

namespace {

// The largest extent whose grid still fits 16-bit indices along one axis.
constexpr float MAX_EXTENT = 32.0f * zoxMorvaneWaterFile::MAX_NODES;

// Runs before NodesAlong, whose cast to an integer is undefined for a NaN or a value out of range.
// The upper bound is exclusive, so no accepted extent gives more than MAX_NODES along its axis.
bool Extent(zoxMorvaneFileCursor& in, float value, const char* field) {
	if (!std::isfinite(value) || value < 0.0f || value >= MAX_EXTENT) {
		return in.Fail("%s %g is not a size", field, static_cast<double>(value));
	}
	return true;
}

// The surface moves between its levels by its speeds every tick, drawn
// with its texture's corners.
bool Values(zoxMorvaneFileCursor& in, const waterRecord_s& record, uint32_t groupCount) {
	constexpr float height = zoxMorvaneFieldCheck::MAX_SIZE;
	// The sign is tested first, since a negative group would turn into a huge unsigned number. The
	// limit is the file's own group count; LoadLevelWater compares with the level's count later.
	if (record.group < 0 || static_cast<uint32_t>(record.group) >= groupCount) {
		return in.Fail("group %d is not one of the file's %u groups", record.group, groupCount);
	}
	// The chain stops at the first field that fails. The speeds are checked as ReadWater leaves
	// them, already divided down to ticks.
	return in.Position(record.origin, "origin") && in.Finite(record.uvMin[0], "uv min u") &&
		in.Finite(record.uvMin[1], "uv min v") && in.Finite(record.uvMax[0], "uv max u") &&
		in.Finite(record.uvMax[1], "uv max v") && in.Within(record.fullLevel, -height, height, "full level") &&
		in.Within(record.emptyLevel, -height, height, "empty level") && in.Extent(record.fillSpeed, "fill speed") &&
		in.Extent(record.drainSpeed, "drain speed");
}

bool ReadWater(zoxMorvaneFileCursor& in, waterRecord_s& record, uint32_t groupCount) {
	// One check covers the whole record, so the reads below go without their own. Their order is
	// the record's layout and must not change.
	if (!in.Need(zoxMorvaneWaterFile::WATER_RECORD_SIZE, "the record")) {
		return false;
	}
	record.group = in.S16();
	record.origin = in.Vec3();
	record.width = in.F32();
	record.depth = in.F32();
	record.uvMin[0] = in.F32();
	record.uvMin[1] = in.F32();
	record.uvMax[0] = in.F32();
	record.uvMax[1] = in.F32();
	record.color = in.ColorBGRA();
	record.fullLevel = in.F32();
	record.emptyLevel = in.F32();
	record.fillSpeed = in.F32() / zoxMorvaneWaterFile::SECONDS_TO_TICKS;
	record.drainSpeed = in.F32() / zoxMorvaneWaterFile::SECONDS_TO_TICKS;
	// Stored without a check; reading them also moves the cursor on to the fields that follow.
	record.reserved = in.F32();
	record.dwReserved = in.U32();
	record.fillDoneMod = in.U16();
	record.drainDoneMod = in.U16();
	record.damage = static_cast<float>(in.S16()) / zoxMorvaneWaterFile::SECONDS_TO_TICKS;
	if (!Extent(in, record.width, "width") || !Extent(in, record.depth, "depth") || !Values(in, record, groupCount)) {
		return false;
	}
	// Widened before multiplying so that the product cannot wrap. A width of 320 and a depth of
	// 640 give 11 * 21 = 231 nodes.
	const uint64_t nodes = static_cast<uint64_t>(zoxMorvaneWaterFile::NodesAlong(record.width)) *
		zoxMorvaneWaterFile::NodesAlong(record.depth);
	if (nodes > zoxMorvaneWaterFile::MAX_NODES) {
		return in.Fail("%llu nodes, more than %u", static_cast<unsigned long long>(nodes),
			zoxMorvaneWaterFile::MAX_NODES);
	}
	return true;
}

}

waterFileResult_e zoxMorvaneWaterFile::Read(const uint8_t* data, size_t size, const char* fileName, bool groupsOnly,
	waterFile_s& file, zoxStr& error) {
	// Cleared first, so a file or error object used before carries nothing over into this result.
	file.textureName.Clear();
	file.groups.Empty();
	file.waters.Empty();
	error.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, fileName, error);
	// Eight bytes hold the tag and the version, which makes the Skip and the U32 below safe to do
	// unchecked.
	if (size < 8 || !data || std::memcmp(data, "QMLD", 4) != 0) {
		return WATER_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return WATER_INCOMPATIBLE;
	}
	uint16_t waterCount = 0;
	uint16_t groupCount = 0;
	if (!in.ReadU16(waterCount, "water count") || !in.ReadName(file.textureName, "texture name") ||
		!in.ReadU16(groupCount, "group count")) {
		return WATER_DAMAGED;
	}
	if (!in.Need(static_cast<uint64_t>(groupCount) * GROUP_RECORD_SIZE, "group records")) {
		file.textureName.Clear();
		return WATER_DAMAGED;
	}
	for (uint32_t g = 0; g < groupCount; ++g) {
		waterGroupRecord_s record;
		record.waterType = in.S16();
		record.color = in.ColorBGRA();
		file.groups.Add(record);
	}
	// The water records are left unread here, so damage in them does not fail a groups-only read.
	if (groupsOnly) {
		return WATER_OK;
	}
	for (uint32_t i = 0; i < waterCount; ++i) {
		in.Context("water %u of %u: ", i, static_cast<uint32_t>(waterCount));
		waterRecord_s record;
		if (!ReadWater(in, record, file.groups.Length())) {
			// One bad water discards everything read so far, so the caller gets no partial list.
			file.textureName.Clear();
			file.groups.Empty();
			file.waters.Empty();
			return WATER_DAMAGED;
		}
		file.waters.Add(record);
	}
	return WATER_OK;
}
