/*
 * Reads a level's teleporters from its file, tests movement against their zones, and saves and
 * restores them. Read takes the header and count, lets ReadTeleporter fill one array element at a
 * time from a shared cursor, and checks the links last; a damaged file leaves the array empty. The
 * archive operators depend on one common field order, and restoring puts the teleporter into a
 * list of the loaded level, so the level has to be there first.
 */
#include "game/level/zoxMorvaneTeleporter.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"

#include <cstring>

namespace {

// Group, state, link count, four vectors and the zone type.
constexpr uint64_t RECORD_MIN_BYTES = 2 + 2 + 2 + 4 * 12 + 2;

// Two parts vary in length, the links and the planes, so the bytes are checked stage by stage,
// each count before what it counts. On false the cursor holds the reason for Read's warning.
bool ReadTeleporter(zoxMorvaneFileCursor& in, uint32_t groupCount, zoxMorvaneTeleporter& teleporter) {
	if (!in.Need(6, "group, state and link count")) {
		return false;
	}
	teleporter.group = in.U16();
	if (teleporter.group >= groupCount) {
		return in.Fail("group %u is not a group of the level (%u groups)", teleporter.group, groupCount);
	}
	teleporter.disabled = in.U16();
	const uint16_t linkCount = in.U16();
	if (!in.Need(uint64_t(linkCount) * 2, "links")) {
		return false;
	}
	for (uint16_t l = 0; l < linkCount; ++l) {
		teleporter.links.Add(in.U16());
	}
	if (!in.Need(4 * 12 + 2, "origin, forward, up, half size and zone type")) {
		return false;
	}
	teleporter.origin = in.Vec3();
	teleporter.forward = in.Vec3();
	teleporter.up = in.Vec3();
	const float hx = in.F32();
	const float hy = in.F32();
	const float hz = in.F32();
	zoxVec3 half(hx, hy, hz);
	// An arrival takes the origin and the facing: they must be places and
	// directions, and the box a size, before anything is sent there. The
	// size is tested as read (in engine axes): its turn into them rounds.
	if (!in.Position(teleporter.origin, "origin") || !in.Direction(teleporter.forward, "forward") ||
		!in.Direction(teleporter.up, "up") || !in.Extent(zoxVec3(hx, hz, hy), "half size")) {
		return false;
	}
	zoxMorvaneGame::ConvertHalfSizeToZox(half);
	// The box is kept as two corners around the origin: an origin x of 10 with a half size of 2
	// spans 8 to 12.
	teleporter.bounds = zoxBound(teleporter.origin - half, teleporter.origin + half);
	teleporter.zoneType = in.U16();
	// Type 0 uses the box alone and has no plane count in the file; otherwise a count follows,
	// then 16 bytes a plane, so 6 planes need 96.
	if (teleporter.zoneType != 0) {
		uint16_t planes = 0;
		if (!in.ReadU16(planes, "plane count") || !in.Need(uint64_t(planes) * 16, "planes")) {
			return false;
		}
		teleporter.zone.Init(planes);
		for (uint16_t p = 0; p < planes; ++p) {
			teleporter.zone.Plane(p) = in.Plane();
			if (!in.Side(teleporter.zone.Plane(p), zoxMorvaneFieldName("plane %u", p))) {
				return false;
			}
		}
	}
	return true;
}

}

telReadResult_e zoxMorvaneTeleporter::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxStaticArray<zoxMorvaneTeleporter>& teleporters, zoxStr& warning) {
	teleporters.Empty();
	warning.Clear();
	zoxStr error;
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// The order matters: the header size is checked before memcmp touches the data, and the comma
	// steps over the tag before the version is read.
	if (!in.Need(8, "header") || std::memcmp(data, "QMLD", 4) != 0 || (in.Skip(4), in.U32()) != VERSION) {
		warning = zoxStr::Format("zoxMorvaneLevel::LoadTeleporters - Incompatible TEL file %s\n", path);
		return TEL_INCOMPATIBLE;
	}
	// Needs the cursor's error set first, since the warning is built from it.
	const auto damaged = [&] {
		teleporters.Empty();
		warning = zoxStr::Format("zoxMorvaneLevel::LoadTeleporters - %s\n", error.c_str());
		return TEL_DAMAGED;
	};
	int32_t count = 0;
	if (!in.ReadCount(count, "teleporter count")) {
		return damaged();
	}
	// A record takes at least 56 bytes, so 1000 teleporters need 56000 left; a count the file
	// cannot hold is refused before Init makes room for it.
	if (!in.Need(uint64_t(count) * RECORD_MIN_BYTES, "teleporters")) {
		return damaged();
	}
	teleporters.Init(static_cast<uint64_t>(count));
	zoxStr unlinked;
	for (int32_t i = 0; i < count; ++i) {
		zoxMorvaneTeleporter& teleporter = teleporters[i];
		teleporter.index = static_cast<uint32_t>(i);
		in.Context("teleporter %d: ", i);
		if (!ReadTeleporter(in, groupCount, teleporter)) {
			return damaged();
		}
		// Missing links are no damage: these lines gather aside and become the warning of a TEL_OK
		// result.
		if (teleporter.links.IsEmpty()) {
			unlinked += zoxStr::Format(
				"zoxMorvaneLevel::LoadTeleporters: %s: teleporter %d has no links; it only receives\n", path, i);
		}
	}
	// Links may name teleporters further on: checked once all are read.
	for (int32_t i = 0; i < count; ++i) {
		const zoxArray<uint32_t>& links = teleporters[i].links;
		for (uint32_t l = 0; l < links.Length(); ++l) {
			// Links are array indexes: with 4 teleporters, 3 is the last valid one and 4 is
			// refused.
			if (links[l] >= static_cast<uint32_t>(count)) {
				in.Context("teleporter %d: ", i);
				in.Fail("link %u names teleporter %u of %d", l, links[l], count);
				return damaged();
			}
		}
	}
	warning = unlinked;
	return TEL_OK;
}

zoneCollisionResult_s zoxMorvaneTeleporter::TeleportZoneCheck(const zoxVec3& start, const zoxVec3& end) const {
	if (zoneType != 0) {
		zoneCollisionResult_s result;
		zone.RayToHull(result, start, end);
		return result;
	}
	return BoundZoneCheck(bounds, start, end);
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTeleporter& teleporter) {
	zoxArchive nested;
	nested.Init();
	nested.AddValue(teleporter.disabled);
	nested.AddValue(teleporter.group);
	nested.AddValue(teleporter.reserved);
	nested.AddValue(teleporter.zoneType);
	nested.AddValue(teleporter.origin);
	nested.AddValue(teleporter.forward);
	nested.AddValue(teleporter.up);
	nested.AddValue(teleporter.bounds);
	SaveZonePlanes(nested, teleporter.zone);
	// The links get a chunk of their own with no count; the restore reads values until the chunk
	// runs out.
	zoxArchive links;
	links.Init();
	for (uint32_t l = 0; l < teleporter.links.Length(); ++l) {
		links.AddValue(teleporter.links[l]);
	}
	nested.AddArchive(links);
	nested.AddValue(teleporter.index);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneTeleporter& teleporter, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	if (!(nested.NextValue(teleporter.disabled) && nested.NextValue(teleporter.group) &&
			nested.NextValue(teleporter.reserved) && nested.NextValue(teleporter.zoneType) &&
			nested.NextValue(teleporter.origin) && nested.NextValue(teleporter.forward) &&
			nested.NextValue(teleporter.up) && nested.NextValue(teleporter.bounds) &&
			RestoreZonePlanes(teleporter.zone, nested))) {
		return false;
	}
	zoxArchive links;
	if (nested.OpenNextChunk(links) != ARCHIVE_OK) {
		return false;
	}
	if (links.GetBlockCount() > 0) {
		teleporter.links.Empty();
		uint32_t link = 0;
		while (links.NextValue(link)) {
			teleporter.links.Add(link);
		}
	}
	if (!nested.NextValue(teleporter.index)) {
		return false;
	}
	// Back at the head of its group's list in the loaded level.
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// Without a level, or with a group beyond its count, the teleporter is restored but joins no
	// list.
	if (level && teleporter.group < level->GroupCount()) {
		teleporter.listLink.AddToList(level->Group(teleporter.group).teleporterList);
	}
	return true;
}
