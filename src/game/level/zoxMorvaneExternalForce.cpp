/*
 * Reads external forces from bytes, tests moves against their zones, works out their strength by
 * distance, and saves and restores them. Read calls ReadForce once per record and is all or
 * nothing: one refused force empties the array. The cursor writes into Read's error string, so a
 * check that fails inside ReadForce becomes the warning the caller prints. The two archive
 * operators are paired by field order and must change together.
 */
#include "game/level/zoxMorvaneExternalForce.h"

#include "core/zoxArchive.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMath.h"

#include <cstring>

namespace {

// State, type, group, three vectors, five floats, the zone type and the box.
constexpr uint64_t RECORD_MIN_BYTES = 3 * 2 + 3 * 12 + 5 * 4 + 2 + 2 * 12;

bool ReadForce(zoxMorvaneFileCursor& in, uint32_t groupCount, zoxMorvaneExternalForce& force) {
	// These 88 bytes (6 + 36 + 20 + 2 + 24) cover the fixed fields, so the reads down to the half
	// size need no check of their own. A new fixed field must be added to RECORD_MIN_BYTES as
	// well.
	if (!in.Need(RECORD_MIN_BYTES, "record")) {
		return false;
	}
	force.disabled = in.U16();
	force.type = in.U16();
	force.group = in.U16();
	if (force.type > zoxMorvaneExternalForce::FORCE_VIEWSHAKE) {
		return in.Fail("type %u is none of push (0), scalar (1) and view shake (2)", force.type);
	}
	if (force.group >= groupCount) {
		return in.Fail("group %u is not a group of the level (%u groups)", force.group, groupCount);
	}
	force.origin = in.Vec3();
	force.forward = in.Vec3();
	force.up = in.Vec3();
	force.outerStrength = in.F32();
	force.innerStrength = in.F32();
	force.extra1 = in.F32();
	force.extra2 = in.F32();
	const float range = in.F32();
	// StrengthAt multiplies by this instead of dividing: a range of 50 gives 0.02. The range
	// itself is kept only for the check below.
	force.falloff = 1.0f / range;
	force.zoneType = in.U16();
	force.zoneCentre = in.Vec3();
	force.zoneHalfSize = in.Vec3();
	// Centre 10 and half size 4 on an axis give 6 to 14. A hull gets the box too, but ZoneCheck
	// then tests the planes instead.
	force.bounds = zoxBound(force.zoneCentre - force.zoneHalfSize, force.zoneCentre + force.zoneHalfSize);
	// The push, damage or shake goes into the bike's motion: a strength
	// beyond MAX_STRENGTH (or not a number) throws it out of the world.
	constexpr float limit = zoxMorvaneExternalForce::MAX_STRENGTH;
	if (!in.Position(force.origin, "origin") || !in.Direction(force.forward, "forward") ||
		!in.Direction(force.up, "up") || !in.Within(force.outerStrength, -limit, limit, "outer strength") ||
		!in.Within(force.innerStrength, -limit, limit, "inner strength") ||
		!in.Within(force.extra1, -limit, limit, "extra 1") || !in.Within(force.extra2, -limit, limit, "extra 2") ||
		!in.Extent(range, "range") || !in.Position(force.zoneCentre, "zone centre") ||
		!in.Extent(force.zoneHalfSize, "zone half size")) {
		return false;
	}
	if (force.zoneType != 0) {
		uint16_t planes = 0;
		// A plane takes 16 bytes. Asking for them before Init keeps a false plane count from
		// costing an allocation.
		if (!in.ReadU16(planes, "plane count") || !in.Need(uint64_t(planes) * 16, "planes")) {
			return false;
		}
		force.zone.Init(planes);
		for (uint16_t p = 0; p < planes; ++p) {
			force.zone.Plane(p) = in.Plane();
			if (!in.Side(force.zone.Plane(p), zoxMorvaneFieldName("plane %u", p))) {
				return false;
			}
		}
	}
	return true;
}

}

gfReadResult_e zoxMorvaneExternalForce::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxStaticArray<zoxMorvaneExternalForce>& forces, zoxStr& warning) {
	forces.Empty();
	warning.Clear();
	zoxStr error;
	zoxMorvaneFileCursor in(data, data ? size : 0, path, error);
	// The order of the tests matters: the size first, as memcmp and U32 need the 8 bytes, and null
	// data counts as size 0 and stops here. The comma steps over the magic before the version is
	// read.
	if (!in.Need(8, "header") || std::memcmp(data, "QMLD", 4) != 0 || (in.Skip(4), in.U32()) != VERSION) {
		warning = zoxStr::Format("zoxMorvaneLevel::LoadExternalForce - Incompatible GF file %s\n", path);
		return GF_INCOMPATIBLE;
	}
	// error is captured by reference, so the lambda sees the text of whichever check has just
	// failed.
	const auto damaged = [&] {
		forces.Empty();
		warning = zoxStr::Format("zoxMorvaneLevel::LoadExternalForce - %s\n", error.c_str());
		return GF_DAMAGED;
	};
	if (!in.Need(4, "force count")) {
		return damaged();
	}
	// The product below is taken in 64 bits: in 32, a count of 48806447 times 88 would wrap to 40
	// and pass.
	const uint32_t count = in.U32();
	// A count the bytes cannot hold costs no allocation.
	if (!in.Need(uint64_t(count) * RECORD_MIN_BYTES, "forces")) {
		return damaged();
	}
	forces.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		forces[i].index = i;
		in.Context("force %u: ", i);
		if (!ReadForce(in, groupCount, forces[i])) {
			return damaged();
		}
	}
	return GF_OK;
}

zoneCollisionResult_s zoxMorvaneExternalForce::ZoneCheck(const zoxVec3& start, const zoxVec3& end) const {
	if (zoneType != 0) {
		zoneCollisionResult_s result;
		zone.RayToHull(result, start, end);
		return result;
	}
	return BoundZoneCheck(bounds, start, end);
}

// With inner strength 10, outer 2 and range 50, a point 25 away has along 0.5 and gets 8 * 0.5 + 2
// = 6. Past the range t is 0, which leaves the outer strength.
float zoxMorvaneExternalForce::StrengthAt(const zoxVec3& point) const {
	const float d2 = origin.DistanceSq(point);
	const float d = d2 * zoxMath::InvSqrt(d2);
	// A range of 0 gives an infinite falloff, and 0 x infinity at the origin
	// must not count as inside the range either.
	const float along = 1.0f - d * falloff;
	const float t = along > 0.0f ? along : 0.0f;
	return (innerStrength - outerStrength) * t + outerStrength;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneExternalForce& force) {
	// Each force is a chunk of its own, which the restore opens with OpenNextChunk. listLink is
	// not saved; the restore links the force anew.
	zoxArchive nested;
	nested.Init();
	nested.AddValue(force.disabled);
	nested.AddValue(force.group);
	nested.AddValue(force.type);
	nested.AddValue(force.zoneType);
	nested.AddValue(force.origin);
	nested.AddValue(force.forward);
	nested.AddValue(force.up);
	nested.AddValue(force.bounds);
	SaveZonePlanes(nested, force.zone);
	nested.AddValue(force.innerStrength);
	nested.AddValue(force.outerStrength);
	nested.AddValue(force.extra1);
	nested.AddValue(force.extra2);
	nested.AddValue(force.falloff);
	nested.AddValue(force.zoneCentre);
	nested.AddValue(force.zoneHalfSize);
	nested.AddValue(force.index);
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneExternalForce& force, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	// The fields must come in the order they were added above. A short chunk stops at the first
	// missing one, leaving the force partly overwritten but not linked.
	if (!(nested.NextValue(force.disabled) && nested.NextValue(force.group) && nested.NextValue(force.type) &&
			nested.NextValue(force.zoneType) && nested.NextValue(force.origin) && nested.NextValue(force.forward) &&
			nested.NextValue(force.up) && nested.NextValue(force.bounds) && RestoreZonePlanes(force.zone, nested) &&
			nested.NextValue(force.innerStrength) && nested.NextValue(force.outerStrength) &&
			nested.NextValue(force.extra1) && nested.NextValue(force.extra2) && nested.NextValue(force.falloff) &&
			nested.NextValue(force.zoneCentre) && nested.NextValue(force.zoneHalfSize) &&
			nested.NextValue(force.index))) {
		return false;
	}
	// Back at the head of its group's list in the loaded level.
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// The saved group is compared with the loaded level before it is used as an index. With no
	// level, or a group it lacks, the force stays unlinked and the result is still true.
	if (level && force.group < level->GroupCount()) {
		force.listLink.AddToList(level->Group(force.group).externalForceList);
	}
	return true;
}
