// The level's scenery: its file read and checked here, the objects made by
// the scenery's folder and animated by the logic.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scenery/zoxMorvaneBGObject.h"
#include "platform/zoxPlatformApp.h"

bool zoxMorvaneLevel::LoadBGObjects(const zoxStr& path) {
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxStr error;
	const bgoResult_e result =
		zoxMorvaneBGOFile::Read(data, static_cast<size_t>(size), path.c_str(), m_bgObjectInfos, error);
	zoxFree(data);
	switch (result) {
	case BGO_NO_RECORDS:
		return true;
	case BGO_INCOMPATIBLE:
		zoxPlatform::Warn("zoxMorvaneLevel::LoadBGObjects - Incompatible BGO file %s\n", path.c_str());
		return false;
	case BGO_OK:
		break;
	default:
		zoxPlatform::Warn("zoxMorvaneLevel::LoadBGObjects - %s\n", error.c_str());
		return false;
	}
	// Outside every room an object belongs to no group, and past the world's
	// radius the object update removes it at its first tick.
	for (uint32_t i = 0; i < m_bgObjectInfos.Length(); ++i) {
		const zoxVec3& origin = m_bgObjectInfos[i].origin;
		if (!PlacementInside(origin)) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadBGObjects - %s: record %u: origin (%g, %g, %g) lies outside every "
							  "room\n",
				path.c_str(), i, static_cast<double>(origin.x), static_cast<double>(origin.y),
				static_cast<double>(origin.z));
			m_bgObjectInfos.Empty();
			return false;
		}
	}

	for (uint32_t i = 0; i < m_bgObjectInfos.Length(); ++i) {
		if (m_bgObjectInfos[i].group >= GroupCount()) {
			zoxPlatform::Warn("zoxMorvaneLevel::LoadBGObjects - %s: record %u: group %u is not one of the level's %u "
							  "groups\n",
				path.c_str(), i, m_bgObjectInfos[i].group, GroupCount());
			m_bgObjectInfos.Empty();
			return false;
		}
	}
	// The objects link into the game's level: a file without records needs none.
	zoxAssert(zoxMorvaneGame::GetLevel().IsValid() && "zoxMorvaneGame::GetLevel().IsValid()");
	m_pBGObjectActors.Empty();
	for (uint32_t i = 0; i < m_bgObjectInfos.Length(); ++i) {
		m_pBGObjectActors.Add(nullptr);
	}
	zoxMorvaneBGObject::PlaceLevelScenery(*this);
	return true;
}

void zoxMorvaneLevel::StartBGOAnim(uint32_t index) {
	if (index < m_pBGObjectActors.Length() && m_pBGObjectActors[index]) {
		m_pBGObjectActors[index]->StartAnim();
	}
}

void zoxMorvaneLevel::StopBGOAnim(uint32_t index) {
	if (index < m_pBGObjectActors.Length() && m_pBGObjectActors[index]) {
		m_pBGObjectActors[index]->StopAnim();
	}
}
