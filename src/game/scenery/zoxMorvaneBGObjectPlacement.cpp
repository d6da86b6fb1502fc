// The level's scenery objects: made from the records of the level's scenery
// file and met by its casts.
#include "game/scenery/zoxMorvaneBGObject.h"

#include "framework/zoxAssert.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"

void zoxMorvaneBGObject::PlaceLevelScenery(zoxMorvaneLevel& level) {
	for (uint32_t i = 0; i < level.m_bgObjectInfos.Length(); ++i) {
		bgObjectInfo_t& record = level.m_bgObjectInfos[i];
		zoxMorvaneBGObjectTypeBase* type = zoxMorvaneGame::GetBGObjectType(record.type);
		zoxAssert(type && "pBGOType");
		// A record whose type has no registry entry or class record, or whose class is not
		// scenery, makes no object: the loop goes on and its slot is not written.
		zoxObject* made = type && type->m_pClassInfo ? type->m_pClassInfo->Factory()() : nullptr;
		auto* object = made && made->InstanceOf(zoxMorvaneBGObject::info) ? static_cast<zoxMorvaneBGObject*>(made) : nullptr;
		if (!object) {
			delete made;
			continue;
		}
		const uint32_t slot = static_cast<uint32_t>(record.index);
		zoxAssert(slot < level.m_pBGObjectActors.Length() && "index < m_dwLength");
		level.m_pBGObjectActors[slot] = object;
		// The record is linked before Spawn so that Spawn can read it. The pointer aims into
		// m_bgObjectInfos, so that array must not move while the object lives.
		object->m_pBGOInfo = &record;
		object->Spawn();
	}
}

bool zoxMorvaneBGObject::CastHit(const zoxVec3& start, const zoxVec3& end, zoxVec3& point, zoxVec3& normal,
	bool& zone) {
	zoxMorvaneComponentedObject::cobTraceResult_t trace;
	if (!m_cCOB.Raytrace(start, end, 0.0f, trace)) {
		return false;
	}
	point = trace.hitPoint;
	normal = trace.normal;
	// A hit zone with its flag clear and no side gives true; the same zone with a flagged side
	// gives false.
	zone = trace.zone && !trace.zone->flag && !(trace.side && trace.side->flag);
	return true;
}
