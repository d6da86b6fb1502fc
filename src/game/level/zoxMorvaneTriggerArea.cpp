/*
 * Turns ZON bytes into trigger areas, classifies movement segments against spheres, hulls and
 * boxes, and saves and restores areas. LoadTriggerAreas opens the file and hands its bytes to
 * Read, which checks the header and the total size and then has ReadArea fill one area at a time;
 * one bad area drops them all. Process picks the sphere or the hull test by zoneType, and
 * RayToHull uses ClassifyPointInHull to tell a real crossing from one beside the hull. No test
 * here looks at bEnabled, so that is left to the caller.
 */
#include "game/level/zoxMorvaneTriggerArea.h"

#include "core/zoxArchive.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "platform/zoxPlatformApp.h"

#include <cstring>

namespace {

// Group, mode, delay, zone type, centre and half size: what every area has
// before its optional planes and its twelve mod and filter fields.
constexpr uint64_t AREA_HEAD_BYTES = 2 + 2 + 4 + 2 + 12 + 12;
// The smallest area takes 34 + 24 = 58 bytes. A hull puts its plane count and planes between head
// and tail: with 6 planes, 34 + 2 + 96 + 24 = 156.
constexpr uint64_t AREA_TAIL_BYTES = 12 * 2;

bool ReadArea(zoxMorvaneFileCursor& in, uint32_t groupCount, zoxMorvaneTriggerArea& area) {
	// One check covers the whole head, so the reads after it are not tested one by one; a field
	// added to the head must be added to AREA_HEAD_BYTES as well.
	if (!in.Need(AREA_HEAD_BYTES, "group, mode, delay, zone, centre and half size")) {
		return false;
	}
	area.group = in.U16();
	if (area.group >= groupCount) {
		return in.Fail("group %u is not a group of the level (%u groups)", area.group, groupCount);
	}
	area.enableMode = in.U16();
	area.bEnabled = area.enableMode == 0 ? 1 : 0;
	// Ticks as they stand in the file.
	area.enableDelay = in.F32();
	area.zoneType = in.U16();
	area.center = in.Vec3();
	area.halfSize = in.Vec3();
	// Built before the values are checked; if a check fails, Read empties the areas, so a box made
	// from refused values is not kept.
	area.bounds = zoxBound(area.center - area.halfSize, area.center + area.halfSize);
	if (!in.Ticks(area.enableDelay, "enable delay") || !in.Position(area.center, "centre") ||
		!in.Extent(area.halfSize, "half size")) {
		return false;
	}
	if (area.zoneType != 0) {
		uint16_t planes = 0;
		// The planes' bytes must be there before zone.Init allocates for them. A count of 0 is
		// accepted and leaves an empty hull, which RayToHull treats as holding every point.
		if (!in.ReadU16(planes, "plane count") || !in.Need(uint64_t(planes) * 16, "planes")) {
			return false;
		}
		area.zone.Init(planes);
		for (uint16_t p = 0; p < planes; ++p) {
			area.zone.Plane(p) = in.Plane();
			if (!in.Side(area.zone.Plane(p), zoxMorvaneFieldName("plane %u", p))) {
				return false;
			}
		}
	}
	if (!in.Need(AREA_TAIL_BYTES, "mods and weapon filters")) {
		return false;
	}
	area.playerInsideMod = in.U16();
	area.playerEnterMod = in.U16();
	area.playerLeaveMod = in.U16();
	area.playerShootMod = in.U16();
	area.playerWeaponFilter0 = in.S16();
	area.playerWeaponFilter1 = in.S16();
	area.enemyInsideMod = in.U16();
	area.enemyEnterMod = in.U16();
	area.enemyLeaveMod = in.U16();
	area.enemyShootMod = in.U16();
	area.enemyWeaponFilter0 = in.S16();
	area.enemyWeaponFilter1 = in.S16();
	return true;
}

}

// Each link is given its owner's address, so an area must stay where it was constructed.
zoxMorvaneTriggerArea::zoxMorvaneTriggerArea()
	: playerLink(this), playerShootLink(this), enemyLink(this), enemyShootLink(this) {}

bool zoxMorvaneTriggerZoneArray::ClassifyPointInHull(const zoxVec3& p, size_t skipPlane) const {
	for (uint64_t i = 0; i < m_planes.Length(); ++i) {
		// The crossing point that RayToHull computes may land slightly in front of its own plane
		// through rounding, hence the plane to skip.
		if (i != skipPlane && m_planes[i].Distance(p) > 0.0f) {
			return false;
		}
	}
	return true;
}

bool zoxMorvaneTriggerZoneArray::RayToHull(zoneCollisionResult_s& out, const zoxVec3& start,
	const zoxVec3& end) const {
	out = zoneCollisionResult_s();
	const uint64_t count = m_planes.Length();
	if (count == 0) {
		out.inside = true;
		return true;
	}
	uint64_t behind = 0;
	// Counts down with the test before the decrement, so the unsigned index ends cleanly after
	// plane 0.
	for (uint64_t c = count; c-- > 0;) {
		const zoxPlane& plane = m_planes[c];
		const float sa = plane.Distance(start);
		const float sb = plane.Distance(end);
		const bool inward = sa >= 0.0f && sb <= 0.0f && sa > sb;
		const bool outward = sb >= 0.0f && sa <= 0.0f && sb > sa;
		if (!inward && !outward) {
			// With no crossing, a start behind or on the plane means the end is too, so testing sa
			// alone is enough.
			if (sa <= 0.0f) {
				behind += 1;
			}
			continue;
		}
		const zoxVec3& outer = inward ? start : end;
		const zoxVec3& inner = inward ? end : start;
		const float sOuter = inward ? sa : sb;
		const float sInner = inward ? sb : sa;
		// The share of the way from the outer to the inner end: distances 3 and -1 give 3 / 4 =
		// 0.75. The strict sa > sb or sb > sa above keeps the divisor from being zero.
		const float t = sOuter / (sOuter - sInner);
		const zoxVec3 crossing = outer + (inner - outer) * t;
		if (!ClassifyPointInHull(crossing, static_cast<size_t>(c))) {
			continue;
		}
		// An end on the plane is a touch, not a crossing.
		if (sOuter > 0.0f && sInner < 0.0f) {
			(inward ? out.entered : out.exited) = true;
		}
	}
	// A crossed or touched plane is not counted, so inside means that the segment stays within
	// every plane. A segment right through the hull sets entered and exited but not inside.
	if (behind == count) {
		out.inside = true;
	}
	return out.entered || out.exited || out.inside;
}

zoneCollisionResult_s BoundZoneCheck(const zoxBound& bounds, const zoxVec3& start, const zoxVec3& end) {
	const auto in = [&bounds](const zoxVec3& p) {
		return p.x >= bounds.m_vMin.x && p.x <= bounds.m_vMax.x && p.y >= bounds.m_vMin.y &&
			p.y <= bounds.m_vMax.y && p.z >= bounds.m_vMin.z && p.z <= bounds.m_vMax.z;
	};
	// Only the ends are tested: a segment that passes through the box with both ends outside
	// reports nothing, unlike RayToHull.
	const bool a = in(start);
	const bool b = in(end);
	zoneCollisionResult_s result;
	result.entered = !a && b;
	result.exited = a && !b;
	result.inside = a && b;
	return result;
}

zonReadResult_e zoxMorvaneTriggerArea::Read(const uint8_t* data, size_t size, const char* path, uint32_t groupCount,
	zoxStaticArray<zoxMorvaneTriggerArea, 16>& areas, zoxStr& warning) {
	warning.Clear();
	zoxMorvaneFileCursor in(data, data ? size : 0, path, warning);
	// Need fails first on null or short data, which keeps memcmp off it. The cursor writes its own
	// error into warning, replaced here by the plain refusal.
	if (!in.Need(8, "header") || std::memcmp(data, "QMLD", 4) != 0) {
		warning = zoxStr::Format("LoadTriggerAreas: Incompatible ZON file %s\n", path);
		return ZON_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		warning = zoxStr::Format("LoadTriggerAreas: Incompatible ZON file %s\n", path);
		return ZON_INCOMPATIBLE;
	}
	uint16_t count = 0;
	if (!in.ReadU16(count, "area count")) {
		areas.Empty();
		// Format builds the new string from the cursor's error before the assignment replaces it.
		warning = zoxStr::Format("LoadTriggerAreas: %s\n", warning.c_str());
		return ZON_DAMAGED;
	}
	// A count the bytes cannot hold costs no allocation.
	if (!in.Need(uint64_t(count) * (AREA_HEAD_BYTES + AREA_TAIL_BYTES), "areas")) {
		areas.Empty();
		warning = zoxStr::Format("LoadTriggerAreas: %s (%u areas)\n", warning.c_str(), count);
		return ZON_DAMAGED;
	}
	areas.Init(count);
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("area %u: ", i);
		if (!ReadArea(in, groupCount, areas[i])) {
			areas.Empty();
			warning = zoxStr::Format("LoadTriggerAreas: %s\n", warning.c_str());
			return ZON_DAMAGED;
		}
	}
	return ZON_OK;
}

bool zoxMorvaneTriggerArea::LoadTriggerAreas(const zoxStr& path, zoxStaticArray<zoxMorvaneTriggerArea, 16>& areas,
	uint32_t groupCount) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		zoxPlatform::Warn("LoadTriggerAreas: No trigger areas for map '%s'\n", path.c_str());
		return false;
	}
	zoxStr warning;
	const zonReadResult_e result = Read(data, static_cast<size_t>(size), path.c_str(), groupCount, areas, warning);
	zoxFree(data);
	if (result != ZON_OK) {
		// Printed through "%s" because the text contains the path, where a percent sign would be
		// taken as a format.
		zoxPlatform::Warn("%s", warning.c_str());
	}
	return result == ZON_OK;
}

zoneCollisionResult_s zoxMorvaneTriggerArea::Process(const zoxVec3& a, const zoxVec3& b) const {
	zoneCollisionResult_s result;
	if (zoneType != 0) {
		zone.RayToHull(result, a, b);
		return result;
	}
	const float radius = halfSize.x;
	const float da = center.Distance(a);
	const float db = center.Distance(b);
	// A distance equal to the radius counts as outside, while the box and hull tests count their
	// surface as inside. As with the box, a segment through the sphere with both ends outside sets
	// nothing.
	result.entered = da >= radius && db < radius;
	result.exited = db >= radius && da < radius;
	result.inside = da < radius && db < radius;
	return result;
}

void zoxMorvaneTriggerArea::DecrementDelay() {
	// A delay of 3 goes to 2, 1 and 0 and enables on the third call; 0.5 enables on the first.
	// Further calls set bEnabled again.
	enableDelay -= 1.0f;
	if (enableDelay <= 0.0f) {
		bEnabled = 1;
	}
}

void SaveZonePlanes(zoxArchive& archive, const zoxMorvaneTriggerZoneArray& zone) {
	zoxArchive planes;
	planes.Init();
	for (uint64_t p = 0; p < zone.Count(); ++p) {
		planes.AddValue(zone.Plane(p));
	}
	archive.AddArchive(planes);
}

bool RestoreZonePlanes(zoxMorvaneTriggerZoneArray& zone, zoxArchive& archive) {
	zoxArchive planes;
	if (archive.OpenNextChunk(planes) != ARCHIVE_OK) {
		return false;
	}
	const int32_t count = planes.GetBlockCount();
	// An area saved without planes comes back here with success, the zone left as it was.
	if (count <= 0) {
		return true;
	}
	zone.Init(static_cast<uint64_t>(count));
	for (int32_t p = 0; p < count; ++p) {
		if (!planes.NextValue(zone.Plane(static_cast<uint64_t>(p)))) {
			return false;
		}
	}
	return true;
}

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneTriggerArea& area) {
	zoxArchive nested;
	nested.Init();
	// The values carry no names, so this order is the format: operator>>= must read the same
	// fields in the same sequence, planes between bounds and mods.
	nested.AddValue(area.bEnabled);
	nested.AddValue(area.group);
	nested.AddValue(area.enableMode);
	nested.AddValue(area.enableDelay);
	nested.AddValue(area.zoneType);
	nested.AddValue(area.center);
	nested.AddValue(area.halfSize);
	nested.AddValue(area.bounds);
	SaveZonePlanes(nested, area.zone);
	for (uint16_t* field : {&area.playerInsideMod, &area.playerEnterMod, &area.playerLeaveMod, &area.playerShootMod,
			 &area.enemyInsideMod, &area.enemyEnterMod, &area.enemyLeaveMod, &area.enemyShootMod}) {
		nested.AddValue(*field);
	}
	for (int16_t* field : {&area.playerWeaponFilter0, &area.playerWeaponFilter1, &area.enemyWeaponFilter0,
			 &area.enemyWeaponFilter1}) {
		nested.AddValue(*field);
	}
	archive.AddArchive(nested);
	return archive;
}

bool operator>>=(zoxMorvaneTriggerArea& area, zoxArchive& archive) {
	zoxArchive nested;
	if (archive.OpenNextChunk(nested) != ARCHIVE_OK) {
		return false;
	}
	bool ok = nested.NextValue(area.bEnabled) && nested.NextValue(area.group) && nested.NextValue(area.enableMode) &&
		nested.NextValue(area.enableDelay) && nested.NextValue(area.zoneType) && nested.NextValue(area.center) &&
		nested.NextValue(area.halfSize) && nested.NextValue(area.bounds) && RestoreZonePlanes(area.zone, nested);
	// Once a read has failed, ok stops the later ones, so the remaining fields keep their values.
	for (uint16_t* field : {&area.playerInsideMod, &area.playerEnterMod, &area.playerLeaveMod, &area.playerShootMod,
			 &area.enemyInsideMod, &area.enemyEnterMod, &area.enemyLeaveMod, &area.enemyShootMod}) {
		ok = ok && nested.NextValue(*field);
	}
	for (int16_t* field : {&area.playerWeaponFilter0, &area.playerWeaponFilter1, &area.enemyWeaponFilter0,
			 &area.enemyWeaponFilter1}) {
		ok = ok && nested.NextValue(*field);
	}
	return ok;
}
