// Restart points: the stp reader and the players' checkpoint status; the
// level loads them (level/zoxMorvaneLevelRestartPoints.cpp).
#include "game/entities/zoxMorvaneRestartPoint.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneRider.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstring>

// Reads a level's restart points from bytes, tracks which one a single-player game is at, and
// saves and restores both. UpdateCheckpoint compares a position with the points listed for its
// group and moves the current point on; SendPlayerToCheckpoint puts the rider's bike back there. A
// saved status holds indices, not pointers, and RestoreSerializedCheckpoints turns them into
// pointers into the current level's m_restartPoints. That array must therefore be filled before
// they are resolved, and must not move its elements while the status points into them.
zoxMorvaneRestartPoint::zoxMorvaneRestartPoint() = default;
zoxMorvaneRestartPoint::~zoxMorvaneRestartPoint() = default;

// All or nothing, unlike the light reader: one bad record empties the list and fails the file. A
// wrong magic or version returns before any Fail call.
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
		// Checks the whole record at once, because the reads below have no result to test.
		if (!in.Need(RECORD_SIZE, "the record")) {
			records.Empty();
			return STP_DAMAGED;
		}
		record_s record;
		record.origin = in.Vec3();
		record.forward = in.Vec3();
		record.up = in.Vec3();
		record.group = in.U16();
		in.Skip(2);
		// Groups count from 0, so with 12 groups 11 passes and 12 fails.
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
		records.Add(record);
	}
	return STP_OK;
}

// The status ---------------------------------------------------------------------------

namespace {

// Without a local game this is false, so the callers that test it do nothing.
bool SinglePlayer() {
	return zoxGame::cLocal && zoxGame::cLocal->GetGameMode() == 0;
}

// The restart point a saved index names; null, with a warning, when the
// loaded level has no such point.
zoxMorvaneRestartPoint* Resolve(zoxMorvaneLevel& level, uint32_t index) {
	if (index < level.m_restartPoints.Length()) {
		return &level.m_restartPoints[index];
	}
	zoxPlatform::Warn("zoxMorvaneCheckpointStatus - restart point %u of a save is not among the level's %u\n", index,
		static_cast<uint32_t>(level.m_restartPoints.Length()));
	return nullptr;
}

}

void zoxMorvaneCheckpointStatus::Reset() {
	current = nullptr;
	previous = nullptr;
}

void zoxMorvaneCheckpointStatus::SetCurrentCheckpoint(unsigned n) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!SinglePlayer() || !level || n >= level->m_restartPoints.Length()) {
		return;
	}
	previous = current;
	current = &level->m_restartPoints[n];
}

// Each index is used once and then set to NONE, so repeated calls change nothing. Without a level
// the indices stay pending for a later call. An index beyond the level's points, such as 7 of 5,
// leaves a null pointer.
void zoxMorvaneCheckpointStatus::RestoreSerializedCheckpoints() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!level) {
		return;
	}
	if (serializedCurrent != NONE) {
		current = Resolve(*level, serializedCurrent);
		serializedCurrent = NONE;
	}
	if (serializedPrevious != NONE) {
		previous = Resolve(*level, serializedPrevious);
		serializedPrevious = NONE;
	}
}

void zoxMorvaneCheckpointStatus::UpdateCheckpoint(zoxPlayer* player, const zoxVec3& position, unsigned group) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	if (!SinglePlayer() || !level || group >= level->GroupCount()) {
		return;
	}
	// Must come before the loop: with a saved point still pending, current could be null and any
	// point in reach would activate as if new.
	RestoreSerializedCheckpoints();
	const zoxArray<zoxMorvaneRestartPoint*>& points = level->Group(group).restartPointList;
	for (uint32_t i = 0; i < points.Length(); ++i) {
		zoxMorvaneRestartPoint* point = points[i];
		// Without a current point any point of the group may take over.
		if (point == current || (current && point->group == current->group)) {
			continue;
		}
		const zoxVec3 d = point->origin - position;
		// The reach is a box, not a sphere: an offset of 0.9 REACH on all three axes still counts,
		// though the straight distance is about 1.56 REACH.
		if (std::fabs(d.x) > REACH || std::fabs(d.y) > REACH || std::fabs(d.z) > REACH) {
			continue;
		}
		zoxMorvaneGame::SFX().PlaySound(SOUND_ACTIVATED, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
		zoxMorvaneGame::AddTopMessage(player, "$RESTART_ACTIVATED", zoxColor::green, MESSAGE_TICKS);
		previous = current;
		current = point;
	}
}

void zoxMorvaneCheckpointStatus::SendPlayerToCheckpoint(zoxMorvaneRider* rider) {
	if (!SinglePlayer()) {
		return;
	}
	// Right after a load current may exist only as a saved index, and the bike would otherwise
	// stay where it is.
	RestoreSerializedCheckpoints();
	zoxMorvaneBike* bike = rider ? rider->Bike() : nullptr;
	if (!current || !bike) {
		return;
	}
	bike->m_vOrigin = current->origin;
	bike->SetRotation(current->rotation);
	bike->SetAndLinkGroup(current->group);
}

// Archives ------------------------------------------------------------------------------

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneRestartPoint& point) {
	zoxArchive nested;
	nested.Init();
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

// The group's list keeps this point's address, so the point must already be in its final place. On
// false it is not listed, but fields read before the failure keep their new values.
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
	// Tested before Group() is indexed with a number from the save; having no level fails the same
	// way.
	if (!level || point.group >= level->GroupCount()) {
		zoxPlatform::Warn("zoxMorvaneRestartPoint - a saved restart point names group %u, which the level lacks\n",
			point.group);
		return false;
	}
	level->Group(point.group).restartPointList.Add(&point);
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneCheckpointStatus& status) {
	zoxArchive nested;
	nested.Init();
	// Resolve later takes this index as a position in m_restartPoints, so a point's index must
	// equal its slot there.
	const uint32_t current = status.current ? status.current->index : zoxMorvaneCheckpointStatus::NONE;
	const uint32_t previous = status.previous ? status.previous->index : zoxMorvaneCheckpointStatus::NONE;
	nested.AddValue(current);
	nested.AddValue(previous);
	archive.AddArchive(nested);
	return archive;
}

zoxMorvaneCheckpointStatus& operator>>=(zoxMorvaneCheckpointStatus& status, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return status;
	}
	uint32_t current = zoxMorvaneCheckpointStatus::NONE;
	uint32_t previous = zoxMorvaneCheckpointStatus::NONE;
	// Both values must be read before either is stored; a short chunk leaves the status as it was.
	// The pointers change only when the indices are resolved.
	if (nested.NextValue(current) && nested.NextValue(previous)) {
		status.serializedCurrent = current;
		status.serializedPrevious = previous;
	}
	return status;
}
