// The level's real-time lights: made from the level's light file.
#include "game/entities/zoxMorvaneRealTimeLight.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "platform/zoxPlatformApp.h"

bool zoxMorvaneRealTimeLight::LoadLevelLights(zoxMorvaneLevel& level, const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || !data) {
		zoxPlatform::Warn("LoadRTLights: No real-time light actors for map '%s'\n", path.c_str());
		return false;
	}
	zoxArray<rtlRecord_s> records;
	zoxArray<zoxStr> dropped;
	zoxStr error;
	const rtlFileResult_e result =
		zoxMorvaneRTLFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error, &dropped);
	zoxFree(data);
	if (result == RTL_INCOMPATIBLE) {
		zoxPlatform::Warn("LoadRTLights: Incompatible RTL file %s\n", path.c_str());
		return false;
	}
	if (result != RTL_OK) {
		zoxPlatform::Warn("LoadRTLights: %s, no lights\n", error.c_str());
		return false;
	}
	for (const zoxStr& why : dropped) {
		zoxPlatform::Warn("LoadRTLights: %s; the light is left out\n", why.c_str());
	}
	if (records.Length() == 0) {
		return true;
	}
	// The logic names a light by its place in the file: every place keeps
	// its slot, empty for a light left out.
	level.m_cRTLights.Empty();
	const uint32_t slots = records.Length() ? records[records.Length() - 1].index + 1 : 0;
	for (uint32_t i = 0; i < slots; ++i) {
		level.m_cRTLights.Add(nullptr);
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const rtlRecord_s& record = records[i];
		// Outside every room an object belongs to no group, and past the
		// world's radius the object update removes it at its first tick.
		if (!level.PlacementInside(record.position)) {
			zoxPlatform::Warn("LoadRTLights: %s: light %u: position (%g, %g, %g) lies outside every room; the light is "
							  "left out\n",
				path.c_str(), record.index, static_cast<double>(record.position.x),
				static_cast<double>(record.position.y), static_cast<double>(record.position.z));
			continue;
		}
		if (record.group >= level.GroupCount()) {
			zoxPlatform::Warn("LoadRTLights: %s: light %u: group %u is not one of the level's %u groups; the light is "
							  "left out\n",
				path.c_str(), record.index, record.group, level.GroupCount());
			continue;
		}
		auto* light = static_cast<zoxMorvaneRealTimeLight*>(zoxObject::Create(g_pLightTypes[record.type]));
		level.m_cRTLights[record.index] = light;
		light->m_type = record.type;
		light->ReadFromFile(record);
		light->Spawn();
		light->m_index = record.index;
	}
	return true;
}
