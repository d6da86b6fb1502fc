// The level's real-time lights: loading them from the level's light file and switching them by the
// logic.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/entities/zoxMorvaneRealTimeLight.h"

// A file is taken whole or refused whole: the records are all checked before m_cRTLights is
// touched, so a refused file leaves the list as it was. A file with no records also leaves it
// alone, but answers true.
bool zoxMorvaneLevel::LoadRTLights(const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || !data) {
		zoxPlatform::Warn("LoadRTLights: No real-time light actors for map '%s'\n", path.c_str());
		return false;
	}
	zoxArray<rtlRecord_s> records;
	zoxStr error;
	const rtlFileResult_e result = zoxMorvaneRTLFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error);
	// Freed before the result is looked at, so none of the returns below has to release the
	// buffer.
	zoxFree(data);
	if (result == RTL_INCOMPATIBLE) {
		zoxPlatform::Warn("LoadRTLights: Incompatible RTL file %s\n", path.c_str());
		return false;
	}
	if (result != RTL_OK) {
		zoxPlatform::Warn("LoadRTLights: %s, no lights\n", error.c_str());
		return false;
	}
	// Outside every room an object belongs to no group, and past the world's
	// radius the object update removes it at its first tick.
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const zoxVec3& position = records[i].position;
		if (!PlacementInside(position)) {
			zoxPlatform::Warn("LoadRTLights: %s: light %u of %u: position (%g, %g, %g) lies outside every room, no "
							  "lights\n",
				path.c_str(), i, records.Length(), static_cast<double>(position.x), static_cast<double>(position.y),
				static_cast<double>(position.z));
			return false;
		}
	}
	if (records.Length() == 0) {
		return true;
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		// Groups count from 0: with 12 groups, 11 passes and 12 refuses the file.
		if (records[i].group >= GroupCount()) {
			zoxPlatform::Warn("LoadRTLights: %s: light %u of %u: group %u is not one of the level's %u groups, no "
							  "lights\n",
				path.c_str(), i, records.Length(), records[i].group, GroupCount());
			return false;
		}
	}
	m_cRTLights.Empty();
	// The list gets its full length in null entries first, so slot i exists before light i is
	// made; the two switches below skip null entries.
	for (uint32_t i = 0; i < records.Length(); ++i) {
		m_cRTLights.Add(nullptr);
	}
	for (uint32_t i = 0; i < records.Length(); ++i) {
		const rtlRecord_s& record = records[i];
		// record.type picks the class to create, so it must be a valid index into g_pLightTypes by
		// now.
		auto* light = static_cast<zoxMorvaneRealTimeLight*>(zoxObject::Create(g_pLightTypes[record.type]));
		m_cRTLights[i] = light;
		light->m_type = record.type;
		light->ReadFromFile(record);
		// The type and the record's values are in place before Spawn; the index is set only after
		// it.
		light->Spawn();
		light->m_index = i;
	}
	return true;
}

void zoxMorvaneLevel::EnableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index]) {
		m_cRTLights[index]->Enable();
	}
}

void zoxMorvaneLevel::DisableRTLight(uint32_t index) {
	if (index < m_cRTLights.Length() && m_cRTLights[index]) {
		m_cRTLights[index]->Disable();
	}
}
