// The level's restart points, loaded from its restart file.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

// A missing file answers true and keeps the present points. A bad file answers false and keeps
// them too, since nothing is replaced until the records have been read.
bool zoxMorvaneLevel::LoadRestartPoints(const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxArray<zoxMorvaneRestartPointFile::record_s> records;
	zoxStr error;
	const stpResult_e result = zoxMorvaneRestartPointFile::Read(data, static_cast<size_t>(size), path.c_str(),
		GroupCount(), records, error);
	zoxFree(data);
	if (result == STP_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadRestartPoints - Incompatible STP file %s\n", path.c_str());
		return false;
	}
	if (result != STP_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadRestartPoints - %s\n", error.c_str());
		return false;
	}
	// The group lists point into the array being replaced.
	for (uint32_t g = 0; g < GroupCount(); ++g) {
		m_groups[g].restartPointList.Empty();
	}
	// Sized once, before the loop: the group lists keep pointers to these elements, so the array
	// must not be resized later without emptying those lists first.
	m_restartPoints.Init(records.Length());
	for (uint32_t i = 0; i < records.Length(); ++i) {
		zoxMorvaneRestartPoint& point = m_restartPoints[i];
		point.origin = records[i].origin;
		point.forward = records[i].forward;
		point.up = records[i].up;
		// Needs forward and up, so both are set first.
		point.rotation = point.forward.ToRotationFromUpVector(point.up);
		point.group = records[i].group;
		point.index = i;
		// The group indexes m_groups unchecked here; Read was given the group count.
		m_groups[point.group].restartPointList.Add(&point);
	}
	return true;
}
