// The level's spot effects: made from the level's effect file.
#include "game/effects/zoxMorvaneSpotFX.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "platform/zoxPlatformApp.h"

bool zoxMorvaneSpotFX::LoadLevelSpotFX(zoxMorvaneLevel& level, const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		zoxPlatform::Warn("LoadSpotFX: No SpotFX for map '%s'\n", path.c_str());
		return false;
	}
	zoxArray<zoxMorvaneSpotFX::spawnData_t> records;
	zoxArray<zoxStr> dropped;
	zoxStr error;
	const spotFXFileResult_e result =
		zoxMorvaneSpotFXFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error, &dropped);
	zoxFree(data);
	if (result == SPOTFX_INCOMPATIBLE) {
		zoxPlatform::Warn("LoadSpotFX: Incompatible FX file %s\n", path.c_str());
		return false;
	}
	if (result != SPOTFX_OK) {
		zoxPlatform::Warn("LoadSpotFX: %s, no spot effects\n", error.c_str());
		return false;
	}
	for (const zoxStr& why : dropped) {
		zoxPlatform::Warn("LoadSpotFX: %s; the effect is left out\n", why.c_str());
	}
	// The logic names an effect by its place in the file: every place keeps
	// its slot, empty for an effect left out.
	level.m_pSpotFXActors.Empty();
	const uint32_t slots = records.Length() ? records[records.Length() - 1].index + 1 : 0;
	for (uint32_t i = 0; i < slots; ++i) {
		level.m_pSpotFXActors.Add(nullptr);
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		// Outside every room an object belongs to no group, and past the
		// world's radius the object update removes it at its first tick.
		const zoxVec3& position = records[i].position;
		if (!level.PlacementInside(position)) {
			zoxPlatform::Warn("LoadSpotFX: %s: record %u: position (%g, %g, %g) lies outside every room; the effect "
							  "is left out\n",
				path.c_str(), records[i].index, static_cast<double>(position.x), static_cast<double>(position.y),
				static_cast<double>(position.z));
			continue;
		}
		if (records[i].group >= level.GroupCount()) {
			zoxPlatform::Warn("LoadSpotFX: %s: record %u: group %u is not one of the level's %u groups; the effect is "
							  "left out\n",
				path.c_str(), records[i].index, records[i].group, level.GroupCount());
			continue;
		}
		auto* effect = static_cast<zoxMorvaneSpotFX*>(zoxObject::Create("zoxMorvaneSpotFX"));
		level.m_pSpotFXActors[records[i].index] = effect;
		effect->m_spawnData = records[i];
		effect->Spawn();
	}
	return true;
}
