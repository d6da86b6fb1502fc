// Restart points: the stp reader and the points' archives; the level loads
// them (zoxMorvaneLevelRestartPoints.cpp).
#include "game/level/zoxMorvaneRestartPoint.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

zoxMorvaneRestartPoint::zoxMorvaneRestartPoint() = default;
zoxMorvaneRestartPoint::~zoxMorvaneRestartPoint() = default;

stpResult_e zoxMorvaneRestartPointFile::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxArray<record_s>& records, zoxStr& error) {
	records.Empty();
	error.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	if (size < 8 || std::memcmp(data, "QMLD", 4) != 0) {
		return STP_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return STP_INCOMPATIBLE;
	}
	uint16_t count = 0;
	if (!in.ReadU16(count, "the restart point count")) {
		return STP_DAMAGED;
	}
	if (count > MAX_COUNT) {
		in.Fail("%u restart points are more than %u", count, MAX_COUNT);
		return STP_DAMAGED;
	}
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("restart point %u of %u: ", i, count);
		// Origin, forward and up take 36 bytes, the group 2 and the unused word 2: 40 in all, so
		// one check covers the reads below.
		if (!in.Need(RECORD_SIZE, "the record")) {
			records.Empty();
			return STP_DAMAGED;
		}
		record_s record;
		record.origin = in.Vec3();
		record.forward = in.Vec3();
		record.up = in.Vec3();
		record.group = in.U16();
		// The unused word still has to be stepped over, or the next record would start two bytes
		// early.
		in.Skip(2);
		// The group later indexes the level's groups, so valid numbers run from 0 to groupCount -
		// 1.
		if (record.group >= groupCount) {
			in.Fail("group %u is not one of the level's %u groups", record.group, groupCount);
			records.Empty();
			return STP_DAMAGED;
		}
		// A player is placed and turned by the point: a black screen otherwise.
		if (!in.Position(record.origin, "origin") || !in.Direction(record.forward, "forward") ||
			!in.Direction(record.up, "up")) {
			records.Empty();
			return STP_DAMAGED;
		}
		// The bike is turned by forward and up: with either of no length, or
		// the two along one line, it faces nowhere.
		const float forwardSq = record.forward.UnitSq();
		const float upSq = record.up.UnitSq();
		// The squared cross product is forwardSq x upSq x the squared sine of the angle between
		// them, so scaling the limit by both tests the angle alone: it must exceed about 0.06
		// degrees. With lengths 2 and 3 at right angles, 36 is compared with 0.000036. Negating
		// the whole test also refuses NaN, for which > is false.
		if (!(forwardSq > MIN_FACING_SQ && upSq > MIN_FACING_SQ &&
				record.forward.Cross(record.up).UnitSq() > MIN_FACING_SQ * forwardSq * upSq)) {
			in.Fail("forward and up give no facing (each needs a length, and the two must not lie along one line)");
			records.Empty();
			return STP_DAMAGED;
		}
		records.Add(record);
	}
	return STP_OK;
}

// Archives ------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRestartPoint& point) {
	zoxArchive nested;
	nested.Init();
	// The nine values are told apart by position here, so operator>>= must take them in this same
	// order.
	nested.AddValue(point.origin);
	nested.AddValue(point.forward);
	nested.AddValue(point.up);
	nested.AddValue(point.rotation);
	nested.AddValue(point.group);
	nested.AddValue(point.index);
	nested.AddValue(point.reserved1);
	nested.AddValue(point.reserved2);
	nested.AddValue(point.reserved3);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneRestartPoint& point, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	if (!nested.NextValue(point.origin) || !nested.NextValue(point.forward) || !nested.NextValue(point.up) ||
		!nested.NextValue(point.rotation) || !nested.NextValue(point.group) || !nested.NextValue(point.index) ||
		!nested.NextValue(point.reserved1) || !nested.NextValue(point.reserved2) ||
		!nested.NextValue(point.reserved3)) {
		return false;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// The group is used as an index next, so the saved one is checked against the loaded level;
	// without a level the restore fails too, so the level has to come first.
	if (!level || point.group >= level->GroupCount()) {
		zoxPlatform::Warn("zoxMorvaneRestartPoint - a saved restart point names group %u, which the level lacks\n",
			point.group);
		return false;
	}
	// The list is given the point's own address, so the point must stay in place while it is
	// listed.
	level->Group(point.group).restartPointList.Add(&point);
	return true;
}

