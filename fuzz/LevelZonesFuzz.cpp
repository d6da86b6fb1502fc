// Feeds arbitrary bytes to the level's trigger-area, teleporter and force
// readers as a level's zon, tel and gf files could hand them over, then
// runs what was read: segments through every zone, the strengths, and a
// save that must restore. Nothing may read past the bytes, keep a record
// naming a group or teleporter that is not there, keep a place that is not
// one or lies outside the world, or refuse without a word.
#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneExternalForce.h"
#include "game/framework/zoxMorvaneFieldCheck.h"
#include "game/level/zoxMorvaneTeleporter.h"
#include "game/level/zoxMorvaneTriggerArea.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace LevelZonesFuzz {

namespace {

constexpr uint32_t GROUPS = 4;

const zoxVec3 segments[][2] = {
	{zoxVec3(-100, 0, 0), zoxVec3(100, 0, 0)},
	{zoxVec3(0, 0, 0), zoxVec3(0, 0, 0)},
	{zoxVec3(1e30f, -1e30f, 0), zoxVec3(0, 1e30f, 5)},
};

void Restore(zoxArchive& archive) {
	archive.m_nCurrentBlock = -1;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxStr warning;
	zoxStaticArray<zoxMorvaneTriggerArea, 16> areas;
	if (zoxMorvaneTriggerArea::Read(data, size, "levels/fuzz/fuzz.zon", GROUPS, areas, warning) != ZON_OK &&
		warning.IsEmpty()) {
		std::abort();
	}
	zoxArchive archive;
	archive.Init();
	for (uint64_t i = 0; i < areas.Length(); ++i) {
		if (areas[i].group >= GROUPS || !zoxMorvaneFieldCheck::IsPosition(areas[i].center) ||
			!std::isfinite(areas[i].enableDelay)) {
			std::abort();
		}
		for (const auto& segment : segments) {
			areas[i].Process(segment[0], segment[1]);
		}
		areas[i].DecrementDelay();
		archive <<= areas[i];
	}
	Restore(archive);
	for (uint64_t i = 0; i < areas.Length(); ++i) {
		zoxMorvaneTriggerArea restored;
		if (!(restored >>= archive) || restored.zone.Count() != areas[i].zone.Count()) {
			std::abort();
		}
	}

	zoxStaticArray<zoxMorvaneTeleporter> teleporters;
	if (zoxMorvaneTeleporter::Read(data, size, "levels/fuzz/fuzz.tel", GROUPS, teleporters, warning) != TEL_OK &&
		warning.IsEmpty()) {
		std::abort();
	}
	zoxArchive saved;
	saved.Init();
	for (uint64_t i = 0; i < teleporters.Length(); ++i) {
		const zoxMorvaneTeleporter& teleporter = teleporters[i];
		if (teleporter.group >= GROUPS || !zoxMorvaneFieldCheck::IsPosition(teleporter.origin) ||
			!zoxMorvaneFieldCheck::IsDirection(teleporter.forward)) {
			std::abort();
		}
		for (uint32_t l = 0; l < teleporter.links.Length(); ++l) {
			if (teleporter.links[l] >= teleporters.Length()) {
				std::abort();
			}
		}
		for (const auto& segment : segments) {
			teleporter.TeleportZoneCheck(segment[0], segment[1]);
		}
		saved <<= teleporters[i];
	}
	Restore(saved);
	for (uint64_t i = 0; i < teleporters.Length(); ++i) {
		zoxMorvaneTeleporter restored;
		if (!(restored >>= saved) || restored.links.Length() != teleporters[i].links.Length()) {
			std::abort();
		}
	}

	zoxStaticArray<zoxMorvaneExternalForce> forces;
	if (zoxMorvaneExternalForce::Read(data, size, "levels/fuzz/fuzz.gf", GROUPS, forces, warning) != GF_OK &&
		warning.IsEmpty()) {
		std::abort();
	}
	zoxArchive kept;
	kept.Init();
	for (uint64_t i = 0; i < forces.Length(); ++i) {
		if (forces[i].group >= GROUPS || forces[i].type > zoxMorvaneExternalForce::FORCE_VIEWSHAKE ||
			!zoxMorvaneFieldCheck::IsPosition(forces[i].origin) || !std::isfinite(forces[i].innerStrength) ||
			!std::isfinite(forces[i].outerStrength)) {
			std::abort();
		}
		for (const auto& segment : segments) {
			forces[i].ZoneCheck(segment[0], segment[1]);
			forces[i].StrengthAt(segment[1]);
		}
		kept <<= forces[i];
	}
	Restore(kept);
	for (uint64_t i = 0; i < forces.Length(); ++i) {
		zoxMorvaneExternalForce restored;
		if (!(restored >>= kept) || restored.index != forces[i].index) {
			std::abort();
		}
	}
	return 0;
}

} // namespace LevelZonesFuzz
